// A file of a disc image, opened read-only and read with pread, so the audio thread and
// the drive read it side by side and nothing of it is held in memory.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/result.h"

namespace tondel::platform {

class ImageFile {
  public:
    // The file at `path`, or a one-line reason ("a.bin: No such file or directory", "a.bin:
    // is a directory").
    static Result<ImageFile> open(const std::string& path);
    ImageFile(ImageFile&& other) noexcept;
    ImageFile& operator=(ImageFile&& other) noexcept;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    // The size now (a file may shrink or grow while it is open).
    std::uint64_t size() const;
    // Reads from `offset` into `out`; returns the bytes read, fewer at the end of the file.
    // nullopt on a read error.
    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

  private:
    explicit ImageFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace tondel::platform
