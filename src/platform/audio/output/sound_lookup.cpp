// The look-up's thread: openSoundOutput, then one count on an eventfd.
#include "platform/audio/output/sound_lookup.h"

#include <cstdint>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace tondel::platform {

SoundLookup::SoundLookup(AudioSetting setting) : ended_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this, setting = std::move(setting)] {
        found_ = openSoundOutput(setting);
        if (ended_ < 0) return;
        const std::uint64_t one = 1;
        // A count that could not be written only leaves the poller to take() later.
        [[maybe_unused]] const ssize_t written = ::write(ended_, &one, sizeof one);
    });
}

SoundLookup::~SoundLookup() {
    if (thread_.joinable()) thread_.join();
    if (ended_ >= 0) ::close(ended_);
}

Result<std::unique_ptr<SoundOutput>> SoundLookup::take() {
    if (thread_.joinable()) thread_.join();
    return std::exchange(found_, Failure{"the sound output was taken already"});
}

}  // namespace tondel::platform
