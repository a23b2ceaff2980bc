// The drive's moments: a few words of the drive's state that end every reply of the drive's
// process, so that one round trip answers the request and tells the player when to look
// again. They say what Device Status answers, when the drive's next event is due (a play
// reaching its end, the tray done moving: the status may change then) and its next step (the
// Q-channel's position moving on), the running play's anchor (where its position counts
// from), whether the drive is steady, and its count of media changes.
//
// Steady: until its next event the drive's answers change only as its own clock runs, and
// anything else that changes them reaches the player as a notice. A steady drive's answers
// can then be worked out by the player from the moments and its own clock, without asking;
// a drive playing by the sound's clock, or a hardware device's, is not steady.
// Held: an answer the player keeps from the last reply and gives again instead of asking,
// for as long as the moments say it still holds (RemoteDrive, DriveLink::held()).
//
// A reply without the moments comes from a drive of an older build: the player then looks
// again at the next tick and holds no answer.
#pragma once

#include "platform/internal.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/audio/play_state.h"
#include "platform/drive_protocol/message.h"

namespace tondel::platform {

inline constexpr std::size_t kReplyHead = 2;  // how it went, whether audio plays
// Status, event, step, anchor (3), steady and media changes in one word (Panel Status's
// reply has room for no more).
inline constexpr std::size_t kMomentWords = 7;
// A drive of the build before sent its moments without the word on whether it is steady.
inline constexpr std::size_t kOlderMomentWords = 6;

struct DriveMoments {
    bool playing = false;
    std::uint32_t status = 0;  // what Device Status answers
    // Delays from the answer, in the drive's clock; nullopt: none until it is asked.
    std::optional<std::int64_t> eventMs;
    std::optional<std::int64_t> stepMs;
    // While it plays: its anchor, the time counted from the answer (0 or less).
    std::optional<PlayAnchor> play;
    // The drive's answers move on by its clock alone until its next event (Drive::steady),
    // and any other change reaches the player as a notice: the player may work them out.
    bool steady = false;
    // The drive's count of changes of its disc (Drive::mediaChanges).
    std::uint64_t mediaChanges = 0;
};

// The values a reply to `request` carries between its head and the moments.
std::size_t replyValueCount(MessageKind request);
// A request of this kind may change what the drive answers (or, like an unknown kind, is
// taken to): the player's held answers no longer hold, and other players are told.
bool changesDrive(MessageKind request);

// Fills the reply's values up to its request's count and appends the moments; false when
// they do not fit.
bool appendMoments(Message& reply, MessageKind request, const DriveMoments& moments);
// The moments at the end of a reply to `request`; nullopt for a reply without them, or
// whose words do not make sense as moments.
std::optional<DriveMoments> readMoments(const Message& reply, MessageKind request);

}  // namespace tondel::platform
