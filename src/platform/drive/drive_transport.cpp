// The transport buttons' logic over the Drive interface: frames are absolute (75 a second),
// tracks span from their start to the next track's start or the lead-out.
#include "platform/drive/drive_transport.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/cdrom/disc/disc.h"

namespace tondel::platform {
namespace {

// The player's own keys for the buttons, and the length of its seek step.
constexpr char kKeyPlay = 'P';
constexpr char kKeyPause = 'A';
constexpr char kKeyStop = 'S';
constexpr char kKeyNext = 'N';
constexpr char kKeyPrevious = 'V';
constexpr char kKeyForward = 'F';
constexpr char kKeyRewind = 'R';
constexpr std::int64_t kPlayerStepMs = 15000;
// No more steps than the player's keyboard buffer holds with room to spare.
constexpr std::int64_t kMostSteps = 8;

struct TrackSpan {
    int number = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool audio = false;
};

// The disc's tracks; empty when the drive has no readable disc.
std::vector<TrackSpan> trackSpans(Drive& drive) {
    DiskInfo disk;
    if (drive.diskInfo(disk) != DeviceError::None) return {};
    const std::optional<std::int64_t> leadOut = redBookFrame(disk.leadOut);
    std::vector<TrackSpan> spans;
    for (int number = disk.lowestTrack; number >= 1 && number <= disk.highestTrack; ++number) {
        TrackInfo info;
        if (drive.trackInfo(number, info) != DeviceError::None) return {};
        const std::optional<std::int64_t> start = redBookFrame(info.start);
        if (!start || !leadOut) return {};
        if (!spans.empty()) spans.back().end = *start;
        spans.push_back({number, *start, *leadOut, (info.control & 0x40) == 0});
    }
    return spans;
}

const TrackSpan* spanOf(const std::vector<TrackSpan>& spans, int number) {
    for (const TrackSpan& span : spans) {
        if (span.number == number) return &span;
    }
    return nullptr;
}

const TrackSpan* firstAudio(const std::vector<TrackSpan>& spans) {
    for (const TrackSpan& span : spans) {
        if (span.audio) return &span;
    }
    return nullptr;
}

// The audio track after (step 1) or before (step -1) `number`; nullptr when none.
const TrackSpan* audioBeside(const std::vector<TrackSpan>& spans, int number, int step) {
    for (int at = number + step; spanOf(spans, at) != nullptr; at += step) {
        if (spanOf(spans, at)->audio) return spanOf(spans, at);
    }
    return nullptr;
}

TransportStatus statusOf(AudioMode mode) {
    switch (mode) {
        case AudioMode::Playing: return TransportStatus::Playing;
        case AudioMode::Paused: return TransportStatus::Paused;
        case AudioMode::Idle: break;
    }
    return TransportStatus::Stopped;
}

// The track the view is at: the one under the pickup while a play runs or is paused (the
// last in the lead-out), else the one selected, else the first audio track.
const TrackSpan* currentSpan(DriveHolding& holding, const std::vector<TrackSpan>& spans,
                             const PanelStatus& panel) {
    if (panel.audio != AudioMode::Idle) {
        for (auto at = spans.rbegin(); at != spans.rend(); ++at) {
            if (panel.position >= at->start) return &*at;
        }
    }
    const TrackSpan* selected = spanOf(spans, holding.selectedTrack);
    return selected != nullptr && selected->audio ? selected : firstAudio(spans);
}

struct Situation {
    TransportView view;
    std::vector<TrackSpan> spans;
    std::int64_t leadOut = 0;
};

Situation situation(DriveHolding& holding) {
    Situation now;
    const PanelStatus panel = holding.panel.status();
    now.spans = panel.trayOpen ? std::vector<TrackSpan>{} : trackSpans(holding.drive);
    const TrackSpan* span = currentSpan(holding, now.spans, panel);
    TransportView& view = now.view;
    if (span == nullptr) return now;
    now.leadOut = now.spans.back().end;
    view.playable = true;
    view.status = statusOf(panel.audio);
    view.track = span->number;
    view.trackStart = span->start;
    view.trackFrames = span->end - span->start;
    if (view.status != TransportStatus::Stopped) {
        view.positionFrames =
            std::clamp<std::int64_t>(panel.position - span->start, 0, view.trackFrames);
        AudioStatusInfo audio;
        if (holding.drive.audioStatus(audio) == DeviceError::None) {
            view.playEnd = redBookFrame(audio.end).value_or(now.leadOut);
        }
    }
    if (view.playEnd <= 0) view.playEnd = now.leadOut;
    view.canNext = audioBeside(now.spans, span->number, 1) != nullptr;
    view.canPrevious = true;  // before the first track, previous plays it from its start
    return now;
}

PanelResult refused(std::string why) {
    return Failure{std::move(why)};
}

PanelResult checked(DeviceError error) {
    if (error == DeviceError::None) return PanelResult{};
    return refused(error == DeviceError::NotReady ? "the drive is not ready"
                                                  : "the drive refused the play");
}

// Plays from the absolute frame to `end`, paused there again when the play was paused.
PanelResult playAt(Drive& drive, std::int64_t from, std::int64_t end, bool paused) {
    const PanelResult played = checked(drive.play(from, std::max<std::int64_t>(end - from, 1)));
    if (played && paused) drive.stopAudio();
    return played;
}

// Plays the track from its start to the end of the disc, stopping what plays first.
PanelResult playTrack(DriveHolding& holding, const Situation& now, const TrackSpan& span) {
    if (now.view.status != TransportStatus::Stopped) holding.drive.stopAudio();
    holding.selectedTrack = span.number;
    return checked(holding.drive.play(span.start, now.leadOut - span.start));
}

// A seek to `frames` from the track's start: before it, to its start; past its end, to the
// next track (or a stop after the last).
PanelResult seekWithin(DriveHolding& holding, const Situation& now, std::int64_t frames) {
    const TransportView& view = now.view;
    if (frames >= view.trackFrames) {
        const TrackSpan* next = audioBeside(now.spans, view.track, 1);
        if (next != nullptr) return playTrack(holding, now, *next);
        holding.drive.stopAudio();
        if (view.status == TransportStatus::Playing) holding.drive.stopAudio();
        return PanelResult{};
    }
    const std::int64_t from = view.trackStart + std::max<std::int64_t>(frames, 0);
    return playAt(holding.drive, from, std::max(view.playEnd, from + 1),
                  view.status == TransportStatus::Paused);
}

std::int64_t framesOfMs(std::int64_t ms) {
    return ms * kFramesPerSecond / 1000;
}

// What the drive does when no player is attached.
PanelResult actAlone(DriveHolding& holding, const Situation& now, TransportAction action,
                     std::int64_t argument) {
    const TransportView& view = now.view;
    Drive& drive = holding.drive;
    const TrackSpan* here = spanOf(now.spans, view.track);
    switch (action) {
        case TransportAction::Play:
            if (argument > 0)
                return playTrack(holding, now, *spanOf(now.spans, static_cast<int>(argument)));
            if (view.status == TransportStatus::Paused) return checked(drive.resumeAudio());
            if (view.status == TransportStatus::Playing) return PanelResult{};
            return playTrack(holding, now, *here);
        case TransportAction::Pause:
            if (view.status == TransportStatus::Playing) return checked(drive.stopAudio());
            return PanelResult{};
        case TransportAction::Stop:
            holding.selectedTrack = view.track;
            if (view.status != TransportStatus::Stopped) drive.stopAudio();
            if (view.status == TransportStatus::Playing) drive.stopAudio();
            return PanelResult{};
        case TransportAction::Next:
        case TransportAction::Previous: {
            const int step = action == TransportAction::Next ? 1 : -1;
            const TrackSpan* to = audioBeside(now.spans, view.track, step);
            if (to == nullptr) to = here;  // previous at the first track: from its start
            if (view.status == TransportStatus::Stopped) {
                holding.selectedTrack = to->number;
                return PanelResult{};
            }
            return playTrack(holding, now, *to);
        }
        case TransportAction::SeekBy:
            return seekWithin(holding, now, view.positionFrames + framesOfMs(argument));
        case TransportAction::SeekTo: return seekWithin(holding, now, framesOfMs(argument));
        case TransportAction::PlayPause: break;
    }
    return refused("unknown button");
}

// Why the button cannot be pressed now; "" when it can.
std::string refusal(const Situation& now, TransportAction action, std::int64_t argument) {
    const TransportView& view = now.view;
    if (!view.playable) return "no disc to play (the tray is open or empty, or no audio track)";
    const bool seek = action == TransportAction::SeekBy || action == TransportAction::SeekTo;
    if (seek && view.status == TransportStatus::Stopped) return "nothing plays";
    if (action == TransportAction::Pause && view.status == TransportStatus::Stopped)
        return "nothing plays";
    if (action == TransportAction::Next && !view.canNext)
        return "track " + std::to_string(view.track) + " is the last";
    if (action == TransportAction::SeekTo &&
        (argument < 0 || framesOfMs(argument) >= view.trackFrames))
        return "the position lies outside the track";
    if (action == TransportAction::Play && argument != 0) {
        const TrackSpan* span = spanOf(now.spans, static_cast<int>(argument));
        if (span == nullptr) return "the disc has no track " + std::to_string(argument);
        if (!span->audio) return "track " + std::to_string(argument) + " is a data track";
    }
    return "";
}

// The player's keys for the button; empty when the drive is to act itself (a seek the
// player's steps cannot make).
std::string playerKeys(const TransportView& view, TransportAction action, std::int64_t argument) {
    switch (action) {
        case TransportAction::Play: {
            if (argument == 0) return std::string(1, kKeyPlay);
            // A typed track number; the player takes no digits while paused.
            const std::string digits = std::to_string(argument);
            return view.status == TransportStatus::Paused ? kKeyStop + digits : digits;
        }
        case TransportAction::Pause:
            return view.status == TransportStatus::Playing ? std::string(1, kKeyPause) : "";
        case TransportAction::Stop: return std::string(1, kKeyStop);
        case TransportAction::Next: return std::string(1, kKeyNext);
        case TransportAction::Previous: return std::string(1, kKeyPrevious);
        case TransportAction::SeekBy: {
            const std::int64_t steps = argument / kPlayerStepMs;
            if (argument % kPlayerStepMs != 0 || steps == 0 || std::abs(steps) > kMostSteps)
                return "";
            return std::string(static_cast<std::size_t>(std::abs(steps)),
                               steps > 0 ? kKeyForward : kKeyRewind);
        }
        case TransportAction::SeekTo:
        case TransportAction::PlayPause: break;
    }
    return "";
}

}  // namespace

std::optional<TransportAction> transportAction(std::string_view name) {
    using A = TransportAction;
    constexpr std::array<std::pair<std::string_view, A>, 6> names{{{"play", A::Play},
                                                                   {"pause", A::Pause},
                                                                   {"stop", A::Stop},
                                                                   {"next", A::Next},
                                                                   {"previous", A::Previous},
                                                                   {"seek", A::SeekBy}}};
    for (const auto& [text, action] : names) {
        if (text == name) return action;
    }
    return std::nullopt;
}

TransportView transportView(DriveHolding& holding) {
    return situation(holding).view;
}

TransportOutcome pressTransport(DriveHolding& holding, TransportAction action,
                                std::int64_t argument, bool playerAttached) {
    const Situation now = situation(holding);
    if (action == TransportAction::PlayPause) {
        action = now.view.status == TransportStatus::Playing ? TransportAction::Pause
                                                             : TransportAction::Play;
        argument = 0;
    }
    TransportOutcome outcome;
    if (std::string why = refusal(now, action, argument); !why.empty()) {
        outcome.result = refused(std::move(why));
        return outcome;
    }
    const bool byDrive =
        action == TransportAction::SeekTo ||
        (action == TransportAction::SeekBy && playerKeys(now.view, action, argument).empty()) ||
        (action == TransportAction::Pause && now.view.status != TransportStatus::Playing);
    if (playerAttached && !byDrive) {
        outcome.presses = playerKeys(now.view, action, argument);
        outcome.result = PanelResult{};
        return outcome;
    }
    outcome.result = actAlone(holding, now, action, argument);
    outcome.acted = outcome.result.ok();
    return outcome;
}

}  // namespace tondel::platform
