// The audio of an NRG image, read through libcdio's handle of the image. libcdio reads with
// a seek and a read on one stream, so reads are taken one at a time under a mutex (the
// audio thread reads, and so may any holder of a copy of the disc). The handle is
// destroyed, never ejected: libcdio's eject of an image frees it under its owner's feet.
#pragma once

#include "platform/internal.h"

#ifdef TONDEL_HAVE_CDIO

#include <cdio/cdio.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/disc_audio.h"

namespace tondel::platform {

struct CdioCloser {
    void operator()(CdIo_t* cdio) const { cdio_destroy(cdio); }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioCloser>;

// Absolute frames [start, end) of a disc that libcdio reads as audio.
struct AudioRange {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

class NrgAudio final : public DiscAudio {
  public:
    NrgAudio(CdioHandle cdio, std::vector<AudioRange> audio);
    bool read(std::int64_t sector, std::span<std::uint8_t> out) override;

  private:
    bool holdsAudio(std::int64_t sector) const;

    std::mutex mutex_;
    CdioHandle cdio_;
    std::vector<AudioRange> audio_;
};

}  // namespace tondel::platform

#endif  // TONDEL_HAVE_CDIO
