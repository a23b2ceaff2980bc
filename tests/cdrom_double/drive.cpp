/*
 * Models a CD drive: its disc, tray, door lock, audio play and media-change flag. No thread moves
 * the head; play notes the time it began, and settle later works out from the clock how far it has
 * come. Moving the tray or changing the disc ends play and puts the head back to 0. The methods
 * answer with errno values or, where they stand for commands to the drive itself, with a Sense.
 */
#include "drive.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "double_samples.h"
#include "real.h"

namespace cdrom_double {

namespace {

int64_t nowNs() {
    // The monotonic clock keeps a change of the system time from moving the head.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

Drive::Drive() = default;

void Drive::keepLockIn(std::string path) {
    lockPath = std::move(path);
    // The lock is the file's existence, so one that is already there holds the door at once.
    doorHeld = keptLock();
}

bool Drive::keptLock() const {
    struct stat st {};
    return lockPath.empty() ? keepLocked : real().stat(lockPath.c_str(), &st) == 0;
}

void Drive::setKeptLock(bool lock) {
    keepLocked = lock;
    if (lockPath.empty()) return;
    if (!lock) {
        ::unlink(lockPath.c_str());
        return;
    }
    // Creating the file is enough, since keptLock only asks whether it exists.
    const int fd = real().open(lockPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) real().close(fd);
}

const Disc* Drive::readyDisc() const {
    return disc && !trayIsOpen ? &*disc : nullptr;
}

void Drive::opened(bool forData) {
    ++openCount;
    if (forData) doorHeld = true;
}

void Drive::closed() {
    --openCount;
    // doorHeld is the door's state now, the kept lock what outlasts the last close; without a kept
    // lock the door comes free here.
    if (openCount == 0 && !keptLock()) doorHeld = false;
}

int Drive::openForData() {
    // Opening for data pulls an open tray in first, so only an empty drive fails.
    if (trayIsOpen) closeTray();
    return disc ? 0 : ENOMEDIUM;
}

int32_t Drive::positionNow() {
    settle();
    return position;
}

// Brings a running play up to now: the head moves 75 sectors a second and stops at the end.
void Drive::settle() {
    if (status != AudioStatus::playing) return;
    const int64_t now = nowNs();
    const int64_t moved = (now - playSince) * 75 / 1000000000;
    if (position + moved >= playEnd) {
        position = playEnd;
        status = AudioStatus::completed;
        return;
    }
    position += static_cast<int32_t>(moved);
    // Only the time of whole sectors is used up. After 100 ms the head has moved 7.5 sectors: 7
    // are added, about 93.3 ms are taken off, and the rest counts next time. Otherwise frequent
    // calls would slow the play down.
    playSince += moved * 1000000000 / 75;
}

int Drive::play(int32_t start, int32_t end) {
    const Disc* d = readyDisc();
    if (!d) return ENOMEDIUM;
    if (start < 0 || end > d->leadout || start >= end) return EIO;
    const int track = d->trackAt(start);
    if (track == 0 || d->track(track).data) return EIO;
    status = AudioStatus::playing;
    position = start;
    playEnd = end;
    playSince = nowNs();
    return 0;
}

int Drive::playTracks(int firstTrack, int lastTrack) {
    const Disc* d = readyDisc();
    if (!d) return ENOMEDIUM;
    if (firstTrack < 1 || firstTrack > d->lastTrack() || lastTrack < firstTrack) return EINVAL;
    // A last track beyond the disc is cut back: on three tracks, 2 to 99 plays 2 to 3.
    if (lastTrack > d->lastTrack()) lastTrack = d->lastTrack();
    return play(d->track(firstTrack).start, d->trackEnd(lastTrack));
}

void Drive::skip(int32_t frames) {
    // The jump has to start from where the head is now, not from where it was last worked out.
    settle();
    if (status != AudioStatus::playing) return;
    position = std::clamp(position + frames, 0, playEnd);
}

int Drive::pause() {
    if (!readyDisc()) return ENOMEDIUM;
    // Fixes the position at this moment, since settle leaves a paused drive alone. A play that has
    // just run out becomes completed here and gives EIO.
    settle();
    if (status == AudioStatus::paused) return 0;
    if (status != AudioStatus::playing) return EIO;
    status = AudioStatus::paused;
    return 0;
}

int Drive::resume() {
    if (!readyDisc()) return ENOMEDIUM;
    if (status == AudioStatus::playing) return 0;
    if (status != AudioStatus::paused) return EIO;
    status = AudioStatus::playing;
    // The clock starts afresh, so the time spent paused does not move the head.
    playSince = nowNs();
    return 0;
}

void Drive::stop() {
    settle();
    status = AudioStatus::none;
}

std::pair<AudioStatus, int32_t> Drive::subchannel() {
    const int32_t at = positionNow();
    const AudioStatus reported = status;
    // Completion is reported once; the next call says none.
    if (status == AudioStatus::completed) status = AudioStatus::none;
    return {reported, at};
}

// The kernel refuses an eject while the door is kept locked or the drive is open more than
// once, and unlocks the door itself before it opens the tray.
int Drive::eject() {
    if (openCount > 1 || keptLock()) return EBUSY;
    doorHeld = false;
    moveTray(true);
    return 0;
}

Sense Drive::loadOrEject(bool load) {
    // Only the door counts here, so a drive open once for data refuses this, while eject() would
    // unlock it and go ahead.
    if (!load && doorHeld) return removalPrevented;
    moveTray(!load);
    return noSense;
}

int Drive::closeTray() {
    moveTray(false);
    return 0;
}

// As the kernel: the lock is kept past the last close; unlocking needs the only open.
int Drive::lockDoor(bool lock) {
    // The kept lock changes even when EBUSY follows: the door then stays held for now, but the
    // last close frees it.
    setKeptLock(lock);
    if (openCount > 1 && !lock) return EBUSY;
    doorHeld = lock;
    return 0;
}

bool Drive::pressEject() {
    if (doorHeld) return false;
    moveTray(true);
    return true;
}

bool Drive::takeMediaChanged() {
    const bool changed = mediaChanged;
    mediaChanged = false;
    return changed;
}

void Drive::moveTray(bool open) {
    if (open == trayIsOpen) return;
    trayIsOpen = open;
    status = AudioStatus::none;
    position = 0;
    // Moving an empty tray is no media change.
    if (disc) noteMediaChange();
}

void Drive::changeDisc(std::optional<Disc> newDisc) {
    const bool same = disc && newDisc && disc->layout == newDisc->layout;
    if (same || (!disc && !newDisc)) return;
    disc = std::move(newDisc);
    status = AudioStatus::none;
    position = 0;
    noteMediaChange();
}

void Drive::noteMediaChange() {
    mediaChanged = true;
    ++changes;
}

Sense Drive::readSector(int32_t lba, bool audioOnly, uint8_t* out) const {
    const Disc* d = readyDisc();
    if (!d) return notReadyNoMedium;
    if (lba < 0 || lba >= d->leadout) return lbaOutOfRange;
    // Injected errors come before the track checks, so they hit audio and data sectors alike and
    // leave `out` untouched.
    for (const auto& [first, last] : readErrors) {
        if (lba >= first && lba <= last) return mediumReadError;
    }
    const int track = d->trackAt(lba);
    // A first track that starts above 0 leaves sectors before it that belong to no track.
    if (track == 0) return lbaOutOfRange;
    if (d->track(track).data) {
        if (audioOnly) return illegalModeForTrack;
        for (int64_t i = 0; i < bytesPerSector; ++i) out[i] = dataByteAt(lba, i);
        return noSense;
    }
    fillAudioSector(lba, out);
    return noSense;
}

}  // namespace cdrom_double
