// The audio of a disc image: each sector is read with pread from the file and place the
// CUE sheet's layout gives it; pregaps and postgaps no file holds, data tracks and whatever
// lies past a file's end read as silence. MOTOROLA files are swapped to little-endian.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <vector>

#include "platform/audio/disc_audio.h"
#include "platform/cdrom/image/cue/cue_sheet.h"
#include "platform/cdrom/image/image_file.h"

namespace tondel::platform {

class ImageAudio final : public DiscAudio {
  public:
    // Opens the sheet's files; a file that cannot be opened reads as silence.
    explicit ImageAudio(const CueSheet& sheet);
    bool read(std::int64_t sector, std::span<std::uint8_t> out) override;

  private:
    bool readSector(std::int64_t sector, std::span<std::uint8_t> out) const;

    std::vector<CueSpan> spans_;
    std::vector<std::optional<ImageFile>> files_;
};

}  // namespace tondel::platform
