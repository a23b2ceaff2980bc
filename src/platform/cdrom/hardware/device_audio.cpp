// The device's audio: one lock around each read, so the reader is never let go mid-read.
#include "platform/cdrom/hardware/device_audio.h"

#include <algorithm>
#include <utility>

namespace tondel::platform {

bool DeviceAudio::read(std::int64_t sector, std::span<std::uint8_t> out) {
    const std::lock_guard lock(reading_);
    if (!reader_) {
        std::ranges::fill(out, std::uint8_t{0});
        return true;
    }
    return reader_->read(sector, out);
}

void DeviceAudio::release() {
    const std::lock_guard lock(reading_);
    reader_.reset();
}

void DeviceAudio::replace(std::unique_ptr<DeviceReader> reader) {
    const std::lock_guard lock(reading_);
    reader_ = std::move(reader);
}

}  // namespace tondel::platform
