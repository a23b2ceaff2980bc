// The messages between a player and the drive's process, one to a datagram of a
// sequenced-packet socket: a kind, up to sixteen signed 64-bit words and a short text.
// Every message is checked against its kind's shape when it is decoded.
#pragma once

#include "platform/internal.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/result.h"

namespace tondel::platform {

enum class MessageKind : std::uint8_t {
    // The Drive interface, for the CD extension of a player.
    DeviceStatus = 1,
    DiskInfo,
    TrackInfo,  // track
    QChannel,
    AudioStatus,
    Play,  // start frame, frame count
    StopAudio,
    ResumeAudio,
    Eject,
    LockDoor,  // 1 locks, 0 unlocks
    CloseTray,
    // The mixer chip's ports, as an offset from its base port.
    PortRead,   // offset
    PortWrite,  // offset, value
    // The drive's front panel.
    PanelEject,
    PanelClose,
    PanelInsert,  // text: the disc
    PanelRemove,
    PanelStatus,
    Off,
    // 20 was a request for the drive's moments, which now end every reply (drive_moments.h).
    // Which drive it serves ("virtual" or a device's path) and why it cannot, if it cannot.
    Source = 21,
    // The first request on every connection: the asker's protocol version. Every build
    // answers it alike: done, playing, its own version, whether it plays or is paused.
    Hello = 22,
    // Text: an --audio value the drive's sound is to go to from now on.
    SwitchAudio = 23,
    // The drive's transport buttons (play, pause, stop, next, previous, seek): an action
    // (TransportAction) and its argument. Pressed from the panel or the session bus alike.
    Transport = 24,
    // The play mode a player shows (ShownPlayMode), for the media controls.
    PlayMode = 25,
    // What the disc in the drive is, as the lines `tondel-drive disc` prints, from line
    // word 0 on: as many as fit the reply, whose words say how many there are in all and
    // which disc they are of (its count of media changes).
    DiscLines = 32,
    // Words: the frames of the track at which the asker's play modes act (its play marks),
    // each as frames after the track's start, or as -1 - frames before its end.
    PlayMarks = 36,
    // The drive's answer to any of the above: its first word says how it went.
    Reply = 64,
    // Sent by the drive unasked: its state changed through the panel; it is going off.
    Changed,
    Leaving,
    // Sent by the drive unasked to each attached player: a transport button was pressed,
    // which the player is to take as this key of its own (the word: the key's code).
    Press = 67,
};

// Raised whenever a message kind is added, removed or changes its shape. A drive of the
// build before it dropped a connection on the Hello it did not know.
inline constexpr std::int64_t kProtocolVersion = 3;

// The Source answer's line on how the drive treats tracks flagged as pre-emphasised, as its
// option says it.
inline std::string deemphasisWords(bool on) {
    return on ? "--deemphasis auto" : "--deemphasis off";
}

inline constexpr std::size_t kMaxWords = 16;
inline constexpr std::size_t kMaxText = 4096;   // a disc image's path
inline constexpr std::size_t kHeaderBytes = 4;  // kind, word count, text length
inline constexpr std::size_t kMaxMessageBytes = kHeaderBytes + kMaxWords * 8 + kMaxText;

struct Message {
    MessageKind kind = MessageKind::Reply;
    std::uint8_t wordCount = 0;
    std::array<std::int64_t, kMaxWords> words{};
    std::string text;
};

// A PlayMarks request for the marks (those past kMaxWords left out), and the marks it
// carries; nullopt when a word is no mark.
Message encodePlayMarks(std::span<const PlayMark> marks);
std::optional<std::vector<PlayMark>> decodePlayMarks(const Message& request);

// A message of `kind` carrying `words` and `text`.
Message makeMessage(MessageKind kind, std::initializer_list<std::int64_t> words = {},
                    std::string text = "");

using MessageBuffer = std::array<std::uint8_t, kMaxMessageBytes>;

// Writes the datagram for a message into `out`; its length, or 0 when the message does not
// fit its kind's shape. Nothing is allocated, so a request costs the heap nothing.
std::size_t encodeMessage(const Message& message, MessageBuffer& out);
// The same as a vector; empty when the message does not fit.
std::vector<std::uint8_t> encodeMessage(const Message& message);

// The message in a datagram, or why not for a datagram that is short, too long, of an unknown
// kind, or whose counts or text do not fit the kind.
Result<Message> decodeMessage(std::span<const std::uint8_t> bytes);

}  // namespace tondel::platform
