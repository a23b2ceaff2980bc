// The drive process's answers. Words from the socket are range-checked here before they
// reach the drive, which trusts its caller (the CD extension) to pass 32-bit values.
#include "platform/drive/drive_requests.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/cdrom/disc/disc_report.h"
#include "platform/cdrom/disc/disc_title.h"
#include "platform/cdrom/hardware/hardware_cdrom.h"
#include "platform/drive/drive_transport.h"
#include "platform/drive_protocol/drive_moments.h"
#include "platform/printable_text.h"

namespace tondel::platform {
namespace {

constexpr std::int64_t kMaxFrames = std::int64_t{1} << 32;

std::int64_t code(DeviceError error) {
    return static_cast<std::int64_t>(error);
}

std::int64_t packMsf(const Msf& time) {
    return (std::int64_t{time.minute} << 16) | (std::int64_t{time.second} << 8) | time.frame;
}

Message reply(DriveHolding& holding, std::int64_t first,
              std::initializer_list<std::int64_t> rest = {}, std::string text = "") {
    Message message = makeMessage(MessageKind::Reply, {first, holding.drive.audioPlaying()});
    for (std::int64_t word : rest) message.words[message.wordCount++] = word;
    message.text = std::move(text);
    return message;
}

Message failure(DriveHolding& holding) {
    return reply(holding, code(DeviceError::GeneralFailure));
}

bool inRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value < high;
}

// The disc's tracks, a line each ("start control", Red Book and control byte), so that the
// player can answer its Track Info requests without a round trip each.
std::string trackLines(Drive& drive, const DiskInfo& disk) {
    std::string lines;
    for (int track = disk.lowestTrack; track <= disk.highestTrack; ++track) {
        TrackInfo info;
        if (drive.trackInfo(track, info) != DeviceError::None) return "";
        lines += std::to_string(info.start) + ' ' + std::to_string(info.control) + '\n';
    }
    return lines;
}

Message answerQuery(DriveHolding& holding, MessageKind kind, const Message& request) {
    Drive& drive = holding.drive;
    switch (kind) {
        case MessageKind::DeviceStatus:
            return reply(holding, 0, {static_cast<std::int64_t>(drive.deviceStatus())});
        case MessageKind::DiskInfo: {
            DiskInfo info;
            const DeviceError error = drive.diskInfo(info);
            const std::string tracks = error == DeviceError::None ? trackLines(drive, info) : "";
            return reply(holding, code(error), {info.lowestTrack, info.highestTrack, info.leadOut},
                         tracks);
        }
        case MessageKind::TrackInfo: {
            if (!inRange(request.words[0], 0, 256)) return failure(holding);
            TrackInfo info;
            const DeviceError error = drive.trackInfo(static_cast<int>(request.words[0]), info);
            return reply(holding, code(error), {info.start, info.control});
        }
        case MessageKind::QChannel: {
            QChannelInfo info;
            const DeviceError error = drive.qChannel(info);
            return reply(holding, code(error),
                         {info.controlAdr, info.track, info.index, packMsf(info.trackTime),
                          packMsf(info.discTime)});
        }
        case MessageKind::AudioStatus: {
            AudioStatusInfo info;
            const DeviceError error = drive.audioStatus(info);
            return reply(holding, code(error), {info.paused, info.start, info.end});
        }
        default: return failure(holding);
    }
}

Message answerCommand(DriveHolding& holding, MessageKind kind, const Message& request) {
    Drive& drive = holding.drive;
    const std::int64_t a = request.words[0];
    const std::int64_t b = request.words[1];
    switch (kind) {
        case MessageKind::Play:
            if (!inRange(a, 0, kMaxFrames) || !inRange(b, 0, kMaxFrames)) return failure(holding);
            return reply(holding, code(drive.play(a, b)));
        case MessageKind::StopAudio: return reply(holding, code(drive.stopAudio()));
        case MessageKind::ResumeAudio: return reply(holding, code(drive.resumeAudio()));
        case MessageKind::Eject: return reply(holding, code(drive.eject()));
        case MessageKind::LockDoor:
            if (!inRange(a, 0, 2)) return failure(holding);
            return reply(holding, code(drive.lockDoor(a == 1)));
        case MessageKind::CloseTray: return reply(holding, code(drive.closeTray()));
        case MessageKind::PortRead:
            if (!inRange(a, 0, 16)) return failure(holding);
            return reply(holding, 0, {holding.mixer.readPort(static_cast<std::uint16_t>(a))});
        case MessageKind::PortWrite:
            if (!inRange(a, 0, 16) || !inRange(b, 0, 256)) return failure(holding);
            holding.mixer.writePort(static_cast<std::uint16_t>(a), static_cast<std::uint8_t>(b));
            followMixer(holding);
            return reply(holding, 0);
        default: return failure(holding);
    }
}

Answer answerPanel(DriveHolding& holding, MessageKind kind, const Message& request) {
    PanelResult result;
    switch (kind) {
        case MessageKind::PanelEject: result = holding.panel.eject(); break;
        case MessageKind::PanelClose: result = holding.panel.close(); break;
        case MessageKind::PanelInsert: result = holding.panel.insert(request.text); break;
        case MessageKind::PanelRemove: result = holding.panel.remove(); break;
        default: return Answer{failure(holding)};
    }
    return Answer{reply(holding, result ? 1 : 0, {}, result ? "" : result.error()), result.ok()};
}

// A title as one line of the status text: a line break of its own would split it.
std::string titleLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The status text: the disc's name, the status line, then the disc's and the track's title
// and performer, a line each. Titles that would not fit the message are left out.
std::string statusText(DriveHolding& holding, const PanelStatus& status) {
    std::string text = (status.disc ? titleLine(*status.disc) : "") + "\n" + statusLine(holding);
    std::string titles;
    for (const std::string* title :
         {&status.discTitle, &status.discPerformer, &status.trackTitle, &status.trackPerformer}) {
        titles += "\n" + titleLine(*title);
    }
    if (text.size() + titles.size() <= kMaxText) text += titles;
    return text;
}

Message answerStatus(DriveHolding& holding) {
    const PanelStatus status = titledStatus(holding);
    const VolumeRegisters volume = holding.mixer.volume();
    return reply(holding, 1,
                 {status.trayOpen, status.locked, status.ready, static_cast<int>(status.audio),
                  status.position, (volume.master << 8) | volume.cd, status.track},
                 statusText(holding, status));
}

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Left then right, each of the register's 15 steps: "12/15 9/15".
std::string levels(std::uint8_t reg) {
    return std::to_string(reg >> 4) + "/15 " + std::to_string(reg & 0x0F) + "/15";
}

// What is done with a track mastered with pre-emphasis, where the sound is ours to render
// (a drive that plays by itself de-emphasises as it plays).
std::string emphasisNote(DriveHolding& holding, const PanelStatus& status) {
    if (!status.trackPreEmphasis || holding.cdrom->playState() == nullptr) return "";
    return holding.deemphasis ? " (de-emphasised)" : " (pre-emphasised, played as stored)";
}

// What plays by its title, as the window's title names it: "; 3. Song — Artist".
std::string named(const PanelStatus& status) {
    const std::string title = nowNamed(status);
    return title.empty() ? "" : "; " + printableLine(title);
}

std::string playLine(DriveHolding& holding, const PanelStatus& status) {
    if (status.audio == AudioMode::Idle) return status.ready ? "stopped" : "not ready";
    QChannelInfo q;
    holding.drive.qChannel(q);
    const int track = (q.track >> 4) * 10 + (q.track & 0x0F);
    return std::string(status.audio == AudioMode::Playing ? "playing" : "paused") + " track " +
           std::to_string(track) + " at " + twoDigits(q.trackTime.minute) + ":" +
           twoDigits(q.trackTime.second) + emphasisNote(holding, status);
}

// The disc's report from line `from` on, as many lines as the text holds; refused with the
// reason while there is no disc to report.
Message answerDiscLines(DriveHolding& holding, std::int64_t from) {
    const PanelStatus status = holding.panel.status();
    const Disc* disc = holding.panel.heldDisc();
    if (status.trayOpen) return reply(holding, 0, {0, 0}, "the tray is open");
    if (disc == nullptr || !status.disc) {
        return reply(holding, 0, {0, 0}, "there is no disc in the drive");
    }
    const std::string what = holding.source == "virtual" ? disc->name : holding.source;
    const std::vector<std::string> lines =
        discReport(*disc, what, titlesFor(*disc, holding.titleCache));
    const auto total = static_cast<std::int64_t>(lines.size());
    // Past the end, only the count: the asker had the lines of a disc since swapped.
    if (from < 0) return failure(holding);
    std::string text;
    for (auto at = static_cast<std::size_t>(from); at < lines.size(); ++at) {
        const std::size_t grown = text.size() + (text.empty() ? 0 : 1) + lines[at].size();
        if (grown > kMaxText) break;
        text += (text.empty() ? "" : "\n") + lines[at];
    }
    const auto changes = static_cast<std::int64_t>(holding.drive.mediaChanges());
    return reply(holding, 1, {total, changes}, std::move(text));
}

}  // namespace

PanelStatus titledStatus(DriveHolding& holding) {
    PanelStatus status = holding.panel.status();
    if (const Disc* disc = holding.panel.heldDisc(); disc != nullptr && status.disc) {
        nameTracks(status, *disc, titlesFor(*disc, holding.titleCache));
    }
    return status;
}

void followMixer(DriveHolding& holding) {
    const VolumeRegisters levels = holding.mixer.volume();
    const std::uint8_t left = driveVolume(levels.master >> 4, levels.cd >> 4);
    const std::uint8_t right = driveVolume(levels.master & 0x0F, levels.cd & 0x0F);
    const auto both = static_cast<std::uint16_t>(left << 8 | right);
    if (holding.driveVolume == both) return;
    holding.driveVolume = both;
    if (DriveVolume* volume = holding.cdrom->driveVolume()) volume->set(left, right);
}

std::string statusLine(DriveHolding& holding) {
    const PanelStatus status = titledStatus(holding);
    const VolumeRegisters volume = holding.mixer.volume();
    // A file's name, shown as one line that cannot drive the terminal.
    const std::string note = status.discNote.empty() ? "" : " (" + status.discNote + ")";
    const std::string disc = status.disc ? "disc " + printableLine(*status.disc + note) : "no disc";
    return disc + ", tray " + (status.trayOpen ? "open" : "closed") + ", door " +
           (status.locked ? "locked" : "unlocked") + ", " + playLine(holding, status) + "; " +
           (status.silentWhy.empty() ? holding.soundNote : "silent: " + status.silentWhy) +
           "; master " + levels(volume.master) + ", CD " + levels(volume.cd) +
           (holding.busNote.empty() ? "" : "; " + holding.busNote) +
           (holding.lookupNote.empty() ? "" : "; lookup: " + printableLine(holding.lookupNote)) +
           named(status);
}

namespace {

// The source answer's lines: the source, why it cannot be served, how it plays, why its
// sound failed, its de-emphasis. A long path in the fault's line is cut rather than the
// answer lost.
std::string sourceText(const DriveHolding& holding) {
    const std::string head =
        holding.source + "\n" + holding.sourceError + "\n" + holding.playing + "\n";
    const std::string tail = "\n" + deemphasisWords(holding.deemphasis);
    const std::size_t room = kMaxText - std::min(kMaxText, head.size() + tail.size());
    return (head + holding.soundFault.substr(0, room) + tail).substr(0, kMaxText);
}

// A transport button, its words checked: an action and an argument of at most a day's
// milliseconds (a track number for a play).
Answer answerTransport(DriveHolding& holding, const Message& request) {
    constexpr std::int64_t kDayMs = std::int64_t{24} * 3600 * 1000;
    const std::int64_t action = request.words[0];
    const std::int64_t argument = request.words[1];
    const bool known = inRange(action, static_cast<std::int64_t>(TransportAction::Play),
                               static_cast<std::int64_t>(TransportAction::PlayPause) + 1);
    if (!known || !inRange(argument, -kDayMs, kDayMs + 1) ||
        (action == static_cast<std::int64_t>(TransportAction::Play) &&
         !inRange(argument, 0, 100))) {
        return Answer{failure(holding)};
    }
    const TransportOutcome outcome = pressTransport(holding, static_cast<TransportAction>(action),
                                                    argument, holding.playerAttached);
    holding.presses += outcome.presses;
    return Answer{
        reply(holding, outcome.result ? 1 : 0, {}, outcome.result ? "" : outcome.result.error()),
        outcome.acted};
}

// Every build answers a Hello alike: done, playing, its version, and whether the drive
// plays or is paused (a play a person would not want to lose).
Message answerHello(DriveHolding& holding) {
    AudioStatusInfo audio;
    const bool paused = holding.drive.audioStatus(audio) == DeviceError::None && audio.paused;
    const bool inUse = holding.drive.audioPlaying() || paused;
    return reply(holding, 1, {kProtocolVersion, inUse ? 1 : 0});
}

// The player's play marks, from which the drive counts its steps from now on.
Message answerPlayMarks(DriveHolding& holding, const Message& request) {
    const std::optional<std::vector<PlayMark>> marks = decodePlayMarks(request);
    if (marks) announcePlayMarks(*marks);
    return reply(holding, marks ? 1 : 0);
}

// The play mode the attached player shows, for the media controls.
Message answerPlayMode(DriveHolding& holding, const Message& request) {
    if (!inRange(request.words[0], 0, 3)) return failure(holding);
    holding.playerMode = request.words[0];
    return reply(holding, 1);
}

Answer answerAlone(DriveHolding& holding, const Message& request) {
    const MessageKind kind = request.kind;
    if (kind >= MessageKind::DeviceStatus && kind <= MessageKind::AudioStatus) {
        return Answer{answerQuery(holding, kind, request)};
    }
    if (kind >= MessageKind::Play && kind <= MessageKind::PortWrite) {
        Message answer = answerCommand(holding, kind, request);
        // Other players hear of a drive command that took effect, as of a panel press.
        const bool changed = kind <= MessageKind::CloseTray && answer.words[0] == 0;
        return Answer{std::move(answer), changed};
    }
    if (kind == MessageKind::PanelStatus) return Answer{answerStatus(holding)};
    if (kind == MessageKind::DiscLines) return Answer{answerDiscLines(holding, request.words[0])};
    if (kind == MessageKind::Transport) return answerTransport(holding, request);
    if (kind == MessageKind::Off) return Answer{reply(holding, 1), false, true};
    if (kind == MessageKind::Hello) return Answer{answerHello(holding)};
    if (kind == MessageKind::PlayMarks) return Answer{answerPlayMarks(holding, request)};
    if (kind == MessageKind::PlayMode) return Answer{answerPlayMode(holding, request)};
    if (kind == MessageKind::SwitchAudio) {
        const Done switched = holding.switchSound
                                  ? holding.switchSound(request.text)
                                  : Failure{
                                        "the drive plays by itself (--play analog): --audio "
                                        "does not reach its sound"};
        return Answer{reply(holding, switched ? 1 : 0, {}, switched ? "" : switched.error())};
    }
    if (kind == MessageKind::Source) {
        // A drive that could not open its device ends once it has said why.
        return Answer{reply(holding, 1, {}, sourceText(holding)), false,
                      !holding.sourceError.empty()};
    }
    return answerPanel(holding, kind, request);
}

// The drive's moments as they stand after the request, delays counted from now.
DriveMoments momentsOf(Drive& drive, std::int64_t nowMs) {
    DriveMoments moments;
    moments.playing = drive.audioPlaying();
    moments.status = drive.deviceStatus();
    moments.eventMs = drive.msUntilEvent();
    moments.stepMs = drive.msUntilStep();
    moments.play = drive.playAnchor();
    if (moments.play) moments.play->ms -= nowMs;
    moments.steady = drive.steady();
    moments.mediaChanges = drive.mediaChanges();
    return moments;
}

}  // namespace

Answer answerRequest(DriveHolding& holding, const Message& request) {
    Answer answer = answerAlone(holding, request);
    if (!appendMoments(answer.reply, request.kind, momentsOf(holding.drive, holding.clockMs()))) {
        answer.reply = failure(holding);  // cannot happen for a kind the drive answers
    }
    return answer;
}

}  // namespace tondel::platform
