// Requests of the remote drive, and the replies turned back into the Drive interface's
// records. Reply words: the device error (or done flag), whether audio plays, then the
// request's own values.
#include "platform/drive_process/remote_drive.h"

namespace tondel::platform {
namespace {

// The two head words come first, so a request's own value n, counted from 0, is words[2 + n].
constexpr std::size_t kReplyHead = 2;

// Only the low eight bits are kept, so a word past 255 is cut down, not refused: 0x1FF gives 0xFF.
std::uint8_t byteOf(std::int64_t word) {
    return static_cast<std::uint8_t>(word & 0xFF);
}

// Three bytes packed with the minute highest: 0x02030A is minute 2, second 3, frame 10.
Msf unpackMsf(std::int64_t word) {
    return Msf{byteOf(word >> 16), byteOf(word >> 8), byteOf(word)};
}

// A code not listed here becomes a general failure, so an unknown answer is never taken for
// success.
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

// What a query's answer says went wrong: not ready when the drive did not answer.
DeviceError answerError(const std::optional<Message>& reply) {
    return reply ? errorOf(*reply) : DeviceError::NotReady;
}

}  // namespace

// Sends one request and requires the head plus at least `words` values in the reply. The callers
// index the reply on the strength of this check: qChannel asks for 5, so 7 words are there and
// words[6] can be read. Further words, such as the moments at the end, are ignored here. A missing
// or short reply gives nullopt and clears playing_, so an old playing state does not outlive the
// connection.
std::optional<Message> RemoteDrive::ask(const Message& request, std::size_t words) {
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

// The error word is not looked at: kStatusGone is for a missing or short reply.
// DriveProcessCdrom::exitNotes tests for it before it asks whether audio plays.
std::uint32_t RemoteDrive::deviceStatus() {
    const std::optional<Message> reply = ask(ask0(MessageKind::DeviceStatus), 1);
    return reply ? static_cast<std::uint32_t>(reply->words[2]) : kStatusGone;
}

// On an error the caller's record stays untouched, since fields are filled only after the error
// word reads None. The three queries after this one keep the same rule.
DeviceError RemoteDrive::diskInfo(DiskInfo& info) {
    const std::optional<Message> reply = ask(ask0(MessageKind::DiskInfo), 3);
    if (const DeviceError error = answerError(reply); error != DeviceError::None) return error;
    info.lowestTrack = byteOf(reply->words[2]);
    info.highestTrack = byteOf(reply->words[3]);
    info.leadOut = static_cast<std::uint32_t>(reply->words[4]);
    return DeviceError::None;
}

DeviceError RemoteDrive::trackInfo(int track, TrackInfo& info) {
    const std::optional<Message> reply = ask(makeMessage(MessageKind::TrackInfo, {track}), 2);
    if (const DeviceError error = answerError(reply); error != DeviceError::None) return error;
    info.start = static_cast<std::uint32_t>(reply->words[2]);
    info.control = byteOf(reply->words[3]);
    return DeviceError::None;
}

DeviceError RemoteDrive::qChannel(QChannelInfo& info) {
    const std::optional<Message> reply = ask(ask0(MessageKind::QChannel), 5);
    if (const DeviceError error = answerError(reply); error != DeviceError::None) return error;
    info.controlAdr = byteOf(reply->words[2]);
    info.track = byteOf(reply->words[3]);
    info.index = byteOf(reply->words[4]);
    info.trackTime = unpackMsf(reply->words[5]);
    info.discTime = unpackMsf(reply->words[6]);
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

namespace {

// Longer than any play: a delay beyond it is no delay the drive meant.
constexpr std::int64_t kLongestDelayMs = std::int64_t{24} * 3600 * 1000;

// -1 means nothing is to come. A word that cannot be a delay becomes 0, due now, so that it is not
// mistaken for nothing to come: 250 stays 250, while -7 and 86400001 both give 0.
std::optional<std::int64_t> delayOf(std::int64_t word) {
    if (word == -1) return std::nullopt;
    return word >= 0 && word <= kLongestDelayMs ? word : 0;
}

}  // namespace

// One reply carries both delays. The step delay is kept in step_ for msUntilStep, so asking for
// the event first and the step second costs a single request. If the request fails, both read as
// due now.
std::optional<std::int64_t> RemoteDrive::msUntilEvent() {
    const std::optional<Message> reply = ask(makeMessage(MessageKind::Moments, {-1}), 3);
    if (!reply || errorOf(*reply) != DeviceError::None) {
        step_ = std::optional<std::int64_t>{0};
        return 0;
    }
    step_ = delayOf(reply->words[3]);
    return delayOf(reply->words[2]);
}

std::optional<std::int64_t> RemoteDrive::msUntilStep() {
    // step_ is an optional within an optional: the outer one empty means not asked yet, the inner
    // one empty means no step to come. msUntilEvent fills the outer one on both of its paths, so
    // it can be dereferenced below.
    if (!step_) msUntilEvent();
    const std::optional<std::int64_t> step = *step_;
    // The delay counts from the moment of its reply, so it is handed out once and the next call
    // asks afresh.
    step_.reset();
    return step;
}

// Unlike msUntilEvent this leaves step_ alone, so a step delay already kept is still there for
// msUntilStep.
std::optional<std::int64_t> RemoteDrive::msUntilFrame(std::int64_t frame) {
    const std::optional<Message> reply = ask(makeMessage(MessageKind::Moments, {frame}), 3);
    if (!reply || errorOf(*reply) != DeviceError::None) return 0;
    return delayOf(reply->words[4]);
}

// Only two ports are claimed: with a base of 0x220 they are 0x224 and 0x225.
void RemoteMixerPorts::attach(Machine& machine) {
    machine.attachPorts(static_cast<std::uint16_t>(base_ + 4), 2, this);
}

// The drive gets the offset from the base, 4 for port 0x224 on base 0x220, so it need not know the
// base. Without a usable reply the read gives 0xFF.
std::uint8_t RemoteMixerPorts::readPort(std::uint16_t port) {
    const std::optional<Message> reply =
        link_.request(makeMessage(MessageKind::PortRead, {port - base_}));
    if (!reply || reply->wordCount < kReplyHead + 1) return 0xFF;
    return byteOf(reply->words[2]);
}

// The reply has no use here but must still be read, which request() does: DriveLink::takeNotices
// drops the connection when it finds a reply nobody waits for.
void RemoteMixerPorts::writePort(std::uint16_t port, std::uint8_t value) {
    link_.request(makeMessage(MessageKind::PortWrite, {port - base_, value}));
}

// For panel requests the first word is a done flag, so 1 is success, whereas a device error of 0
// is success in errorOf.
PanelResult RemotePanel::press(const Message& request) {
    const std::optional<Message> reply = link_.request(request);
    if (!reply) return PanelResult{false, "the drive does not answer"};
    return PanelResult{reply->words[0] == 1, reply->text};
}

PanelResult RemotePanel::eject() {
    return press(ask0(MessageKind::PanelEject));
}

PanelResult RemotePanel::close() {
    return press(ask0(MessageKind::PanelClose));
}

PanelResult RemotePanel::insert(std::string_view disc) {
    return press(makeMessage(MessageKind::PanelInsert, {}, std::string(disc)));
}

PanelResult RemotePanel::remove() {
    return press(ask0(MessageKind::PanelRemove));
}

// Without a full reply the default status is returned. The reply's text holds the disc on its
// first line and the readable status after it.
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
    const std::size_t end = reply->text.find('\n');
    // An empty first line, or a text without a line break, leaves the disc unset.
    if (end != 0 && end != std::string::npos) status.disc = reply->text.substr(0, end);
    return status;
}

// Takes what follows the first line break, or the whole text if there is none: "\nidle" gives
// "idle".
std::optional<std::string> RemotePanel::statusLine() {
    const std::optional<Message> reply = link_.request(ask0(MessageKind::PanelStatus));
    if (!reply) return std::nullopt;
    const std::size_t end = reply->text.find('\n');
    return end == std::string::npos ? reply->text : reply->text.substr(end + 1);
}

}  // namespace tondel::platform
