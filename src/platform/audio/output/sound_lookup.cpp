// The look-up's thread: openSoundOutput, then one count on an eventfd.
#include "platform/audio/output/sound_lookup.h"

#include <cstdint>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace tondel::platform {

SoundLookup::SoundLookup(AudioSetting setting) : ended_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this, setting = std::move(setting)] {
        output_ = openSoundOutput(setting, error_);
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

std::unique_ptr<SoundOutput> SoundLookup::take(std::string& error) {
    if (thread_.joinable()) thread_.join();
    error = error_;
    return std::move(output_);
}

}  // namespace tondel::platform
