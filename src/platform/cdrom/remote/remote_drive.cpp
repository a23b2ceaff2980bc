// Requests of the remote drive, and the replies turned back into the Drive interface's
// records. Reply words: the device error (or done flag), whether audio plays, then the
// request's own values.
#include "platform/cdrom/remote/remote_drive.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cdrom/disc/disc_answers.h"
#include "platform/console/wakeups.h"

namespace tondel::platform {
namespace {

std::uint8_t byteOf(std::int64_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}

Msf unpackMsf(std::int64_t word) {
    return Msf{byteOf(word >> 16), byteOf(word >> 8), byteOf(word)};
}

DeviceError errorOf(const Message& reply) {
    switch (reply.words[0]) {
        case 0x00: return DeviceError::None;
        case 0x02: return DeviceError::NotReady;
        case 0x03: return DeviceError::UnknownCommand;
        default: return DeviceError::GeneralFailure;
    }
}

Message ask0(MessageKind kind) {
    return makeMessage(kind);
}

// The lines of a reply's text; always at least one.
std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// What a query's answer says went wrong: not ready when the drive did not answer.
DeviceError answerError(const std::optional<Message>& reply) {
    return reply ? errorOf(*reply) : DeviceError::NotReady;
}

}  // namespace

void RemoteDrive::tellPlayMarks() {
    const std::uint64_t announced = playMarksAnnounced();
    if (link_.connected() && marksTold_ == std::pair(link_.connections(), announced)) return;
    // The request connects when the link is not: the count is the connection it went on.
    if (link_.request(encodePlayMarks(playMarks()))) {
        marksTold_ = std::pair(link_.connections(), announced);
    }
}

std::optional<Message> RemoteDrive::ask(const Message& request, std::size_t words) {
    tellPlayMarks();
    std::optional<Message> reply = link_.request(request);
    if (!reply || reply->wordCount < kReplyHead + words) {
        playing_ = false;
        return std::nullopt;
    }
    playing_ = reply->words[1] != 0;
    return reply;
}

DeviceError RemoteDrive::command(const Message& request) {
    return answerError(ask(request, 0));
}

std::uint32_t RemoteDrive::deviceStatus() {
    if (const std::optional<std::uint32_t> status = heldStatus()) return *status;
    const std::optional<Message> reply = ask(ask0(MessageKind::DeviceStatus), 1);
    return reply ? static_cast<std::uint32_t>(reply->words[2]) : kStatusGone;
}

DeviceError RemoteDrive::diskInfo(DiskInfo& info) {
    tracks_.reset();
    const std::optional<Message> reply = ask(ask0(MessageKind::DiskInfo), 3);
    if (const DeviceError error = answerError(reply); error != DeviceError::None) return error;
    info.lowestTrack = byteOf(reply->words[2]);
    info.highestTrack = byteOf(reply->words[3]);
    info.leadOut = static_cast<std::uint32_t>(reply->words[4]);
    holdTracks(info, reply->text);
    return DeviceError::None;
}

// The reply's track list, when it has a well-formed line for every track; a drive of an
// older build sends none, and each track is then asked for.
void RemoteDrive::holdTracks(const DiskInfo& disk, const std::string& lines) {
    HeldTracks held{disk.lowestTrack, {}, link_.changes()};
    std::istringstream text(lines);
    for (std::string line; std::getline(text, line);) {
        unsigned long start = 0;
        unsigned control = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%lu %u%c", &start, &control, &rest) != 2 ||
            start > UINT32_MAX || control > 0xFF) {
            return;
        }
        held.tracks.push_back(
            TrackInfo{static_cast<std::uint32_t>(start), static_cast<std::uint8_t>(control)});
    }
    const int count = disk.highestTrack - disk.lowestTrack + 1;
    if (count > 0 && held.tracks.size() == static_cast<std::size_t>(count)) tracks_ = held;
}

std::optional<TrackInfo> RemoteDrive::heldTrack(int track) {
    link_.takeNotices();
    if (!tracks_ || tracks_->changes != link_.changes()) return std::nullopt;
    const int at = track - tracks_->lowestTrack;
    if (at < 0 || at >= static_cast<int>(tracks_->tracks.size())) return std::nullopt;
    return tracks_->tracks[static_cast<std::size_t>(at)];
}

DeviceError RemoteDrive::trackInfo(int track, TrackInfo& info) {
    if (const std::optional<TrackInfo> held = heldTrack(track)) {
        info = *held;
        return DeviceError::None;
    }
    const std::optional<Message> reply = ask(makeMessage(MessageKind::TrackInfo, {track}), 2);
    if (const DeviceError error = answerError(reply); error != DeviceError::None) return error;
    info.start = static_cast<std::uint32_t>(reply->words[2]);
    info.control = byteOf(reply->words[3]);
    return DeviceError::None;
}

DeviceError RemoteDrive::qChannel(QChannelInfo& info) {
    if (const std::optional<QChannelInfo> held = heldQChannel()) {
        info = *held;
        return DeviceError::None;
    }
    qChannel_.reset();
    const std::optional<Message> reply = ask(ask0(MessageKind::QChannel), 5);
    if (const DeviceError error = answerError(reply); error != DeviceError::None) return error;
    info.controlAdr = byteOf(reply->words[2]);
    info.track = byteOf(reply->words[3]);
    info.index = byteOf(reply->words[4]);
    info.trackTime = unpackMsf(reply->words[5]);
    info.discTime = unpackMsf(reply->words[6]);
    const std::optional<DriveLink::Held> held = link_.held();
    if (held && held->moments.steady && held->moments.play) {
        qChannel_ = HeldQChannel{info, link_.changes()};
    }
    return DeviceError::None;
}

DeviceError RemoteDrive::audioStatus(AudioStatusInfo& info) {
    const std::optional<Message> reply = ask(ask0(MessageKind::AudioStatus), 3);
    if (const DeviceError error = answerError(reply); error != DeviceError::None) return error;
    info.paused = reply->words[2] != 0;
    info.start = static_cast<std::uint32_t>(reply->words[3]);
    info.end = static_cast<std::uint32_t>(reply->words[4]);
    return DeviceError::None;
}

DeviceError RemoteDrive::play(std::int64_t startFrame, std::int64_t count) {
    return command(makeMessage(MessageKind::Play, {startFrame, count}));
}

DeviceError RemoteDrive::stopAudio() {
    return command(ask0(MessageKind::StopAudio));
}

DeviceError RemoteDrive::resumeAudio() {
    return command(ask0(MessageKind::ResumeAudio));
}

DeviceError RemoteDrive::eject() {
    return command(ask0(MessageKind::Eject));
}

DeviceError RemoteDrive::lockDoor(bool lock) {
    return command(makeMessage(MessageKind::LockDoor, {lock ? 1 : 0}));
}

DeviceError RemoteDrive::closeTray() {
    return command(ask0(MessageKind::CloseTray));
}

// Nothing was sent that changes the drive, it sent no notice, neither its next event nor its
// next step has come, and either it is steady or it answered less than kHoldMs ago. Past a
// step the drive is asked again, so that the moments name the step after it.
std::optional<DriveLink::Held> RemoteDrive::stillHeld() {
    link_.takeNotices();
    std::optional<DriveLink::Held> held = link_.held();
    if (!held) return std::nullopt;
    const std::int64_t since = link_.nowMs() - held->askedMs;
    for (const std::optional<std::int64_t>& moment :
         {held->moments.eventMs, held->moments.stepMs}) {
        if (moment && since >= *moment) return std::nullopt;
    }
    if (!held->moments.steady && since >= kHoldMs) return std::nullopt;
    return held;
}

// The Device Status answer the last reply carried, while it holds.
std::optional<std::uint32_t> RemoteDrive::heldStatus() {
    const std::optional<DriveLink::Held> held = stillHeld();
    if (!held) return std::nullopt;
    playing_ = held->moments.playing;
    return held->moments.status;
}

// Before its next event the play stays in the track and index of the last answer, so the
// answer now is that one moved on to where the anchor has carried the play. The anchor is
// counted from when the request was sent, as the waits count it, so the frame is the one
// the wait was set for.
std::optional<QChannelInfo> RemoteDrive::heldQChannel() {
    if (!qChannel_) return std::nullopt;
    const std::optional<DriveLink::Held> held = stillHeld();
    if (!held || qChannel_->changes != link_.changes() || !held->moments.steady ||
        !held->moments.play) {
        return std::nullopt;
    }
    const PlayAnchor& play = *held->moments.play;
    const std::int64_t frame = framePlayedAt(
        PlayAnchor{play.frame, held->askedMs + play.ms, play.endFrame}, link_.nowMs());
    if (frame >= play.endFrame) return std::nullopt;
    playing_ = true;
    return qChannelMovedTo(qChannel_->info, frame);
}

namespace {

// A delay noted in the drive's clock, counted on the player's from when it was asked for.
std::int64_t remaining(const DriveLink& link, const DriveLink::Held& held, std::int64_t delayMs) {
    return std::max<std::int64_t>(0, held.askedMs + delayMs - link.nowMs());
}

}  // namespace

std::optional<std::int64_t> RemoteDrive::msUntilEvent() {
    const std::optional<DriveLink::Held> held = link_.held();
    if (!held) return 0;
    const std::optional<std::int64_t>& event = held->moments.eventMs;
    return event ? std::optional(remaining(link_, *held, *event)) : std::nullopt;
}

std::optional<std::int64_t> RemoteDrive::msUntilStep() {
    const std::optional<DriveLink::Held> held = link_.held();
    if (!held) return 0;
    const std::optional<std::int64_t>& step = held->moments.stepMs;
    return step ? std::optional(remaining(link_, *held, *step)) : std::nullopt;
}

std::optional<std::int64_t> RemoteDrive::msUntilFrame(std::int64_t frame) {
    const std::optional<DriveLink::Held> held = link_.held();
    if (!held) return 0;
    const std::optional<PlayAnchor>& play = held->moments.play;
    if (!play || frame >= play->endFrame) return std::nullopt;
    return remaining(link_, *held, msWhenPlayed(*play, frame));
}

void RemoteMixerPorts::attach(Machine& machine) {
    machine.attachPorts(static_cast<std::uint16_t>(base_ + 4), 2, this);
}

std::uint8_t RemoteMixerPorts::readPort(std::uint16_t port) {
    const std::optional<Message> reply =
        link_.request(makeMessage(MessageKind::PortRead, {port - base_}));
    if (!reply || reply->wordCount < kReplyHead + 1) return 0xFF;
    return byteOf(reply->words[2]);
}

void RemoteMixerPorts::writePort(std::uint16_t port, std::uint8_t value) {
    link_.request(makeMessage(MessageKind::PortWrite, {port - base_, value}));
}

PanelResult RemotePanel::press(const Message& request) {
    const std::optional<Message> reply = link_.request(request);
    if (!reply) return Failure{"the drive does not answer"};
    if (reply->words[0] != 1) return Failure{reply->text};
    return {};
}

PanelResult RemotePanel::eject() {
    return press(ask0(MessageKind::PanelEject));
}

PanelResult RemotePanel::close() {
    return press(ask0(MessageKind::PanelClose));
}

// A path the message cannot carry is refused here: sent, it would read as a drive that
// does not answer.
PanelResult RemotePanel::insert(std::string_view disc) {
    if (disc.size() > kMaxText) {
        return Failure{"the disc's path is too long (" + std::to_string(disc.size()) +
                       " bytes, at most " + std::to_string(kMaxText) + ")"};
    }
    return press(makeMessage(MessageKind::PanelInsert, {}, std::string(disc)));
}

PanelResult RemotePanel::remove() {
    return press(ask0(MessageKind::PanelRemove));
}

PanelStatus RemotePanel::status() {
    PanelStatus status;
    const std::optional<Message> reply = link_.request(ask0(MessageKind::PanelStatus));
    if (!reply || reply->wordCount < kReplyHead + 5) return status;
    status.trayOpen = reply->words[2] != 0;
    status.locked = reply->words[3] != 0;
    status.ready = reply->words[4] != 0;
    const std::int64_t mode = reply->words[5];
    status.audio = mode == 1 ? AudioMode::Playing : mode == 2 ? AudioMode::Paused : AudioMode::Idle;
    status.position = reply->words[6];
    // A drive of an older build sends no track and no titles.
    if (reply->wordCount >= kReplyHead + 7 + kOlderMomentWords) {
        status.track = static_cast<int>(reply->words[8]);
    }
    const std::vector<std::string> lines = textLines(reply->text);
    if (!lines[0].empty()) status.disc = lines[0];
    if (lines.size() >= 6) {
        status.discTitle = lines[2];
        status.discPerformer = lines[3];
        status.trackTitle = lines[4];
        status.trackPerformer = lines[5];
    }
    return status;
}

std::optional<std::string> RemotePanel::statusLine() {
    const std::optional<Message> reply = link_.request(ask0(MessageKind::PanelStatus));
    if (!reply) return std::nullopt;
    const std::vector<std::string> lines = textLines(reply->text);
    return lines.size() > 1 ? lines[1] : lines[0];
}

}  // namespace tondel::platform

namespace tondel::platform {
namespace {

// A disc swapped this often while its lines were asked is not waited for.
constexpr int kDiscAttempts = 3;

struct DiscPage {
    std::int64_t total = 0;
    std::int64_t disc = 0;
    std::vector<std::string> lines;
};

// One reply's lines; nullopt when it is out of shape, a refusal in `refusal`.
std::optional<DiscPage> askPage(const DriveAsker& ask, std::size_t from, std::string& refusal) {
    const std::optional<Message> reply =
        ask(makeMessage(MessageKind::DiscLines, {static_cast<std::int64_t>(from)}));
    if (!reply || reply->wordCount < kReplyHead + 2) return std::nullopt;
    if (reply->words[0] == 0) {
        refusal = reply->text.empty() ? "refused" : reply->text;
        return DiscPage{};
    }
    if (reply->words[0] != 1) return std::nullopt;
    DiscPage page{reply->words[2], reply->words[3], {}};
    if (!reply->text.empty()) page.lines = textLines(reply->text);
    return page;
}

}  // namespace

DiscLinesAnswer askDiscLines(const DriveAsker& ask) {
    DiscLinesAnswer answer;
    for (int attempt = 0; attempt < kDiscAttempts; ++attempt) {
        answer.lines.clear();
        std::optional<std::int64_t> disc;
        std::int64_t total = 0;
        do {
            const std::optional<DiscPage> page = askPage(ask, answer.lines.size(), answer.refusal);
            if (!page) return DiscLinesAnswer{};
            if (!answer.refusal.empty()) {
                answer.answered = true;
                answer.lines.clear();
                return answer;
            }
            if (disc && *disc != page->disc) break;  // another disc: from its first line
            // A page that brings nothing, or more than the drive said there are, is no answer.
            const std::size_t after = answer.lines.size() + page->lines.size();
            if (page->lines.empty() || after > static_cast<std::size_t>(page->total)) {
                return DiscLinesAnswer{};
            }
            disc = page->disc;
            total = page->total;
            answer.lines.insert(answer.lines.end(), page->lines.begin(), page->lines.end());
        } while (answer.lines.size() < static_cast<std::size_t>(total));
        if (answer.lines.size() == static_cast<std::size_t>(total) && total > 0) {
            answer.answered = true;
            return answer;
        }
    }
    answer.lines.clear();
    answer.answered = true;
    answer.refusal = "the disc changed again and again while it was read";
    return answer;
}

DiscLinesAnswer RemotePanel::discLines() {
    return askDiscLines([this](const Message& request) { return link_.request(request); });
}

}  // namespace tondel::platform
