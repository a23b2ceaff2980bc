// A hardware device's audio as the disc carries it: a reader of the device's sectors that
// can be replaced or let go while the audio thread reads through it.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "platform/audio/disc_audio.h"
#include "platform/result.h"

namespace tondel::platform {

// What reads the device's audio sectors, and whether it met another disc as it read.
class DeviceReader : public DiscAudio {
  public:
    virtual bool discChanged() const = 0;
};
// A reader for the disc now in the drive, or one line on why none can be opened (the disc
// reads as silence then).
using DeviceReaderOpener = std::function<Result<std::unique_ptr<DeviceReader>>()>;

// The disc's audio as the audio thread holds it: the reader can be let go at any time (the
// kernel ejects only a drive open once), after which the disc reads as silence. read() is
// the audio thread's; discChanged() and release() are the drive's, so only release() waits
// (for a read under way, which the reader bounds).
class DeviceAudio final : public DiscAudio {
  public:
    explicit DeviceAudio(std::unique_ptr<DeviceReader> reader) : reader_(std::move(reader)) {}
    bool read(std::int64_t sector, std::span<std::uint8_t> out) override;
    bool discChanged() const { return reader_ && reader_->discChanged(); }
    void release();
    // The same disc read afresh by another reader.
    void replace(std::unique_ptr<DeviceReader> reader);

  private:
    std::mutex reading_;  // held for each read, so the reader never goes while one runs
    std::unique_ptr<DeviceReader> reader_;
};

}  // namespace tondel::platform
