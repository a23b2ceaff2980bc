// Image files through POSIX open, fstat and pread. Only a plain file is an image: a named
// pipe would block the open until something writes to it, so the open does not wait, and
// what it finds is checked before a byte is read.
#include "platform/cdrom/image/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tondel::platform {
namespace {

// What a file that is not a plain file is, for the message that refuses it.
std::string notPlain(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a named pipe, not a plain file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a plain file";
    if (S_ISSOCK(mode)) return "is a socket, not a plain file";
    return "is not a plain file";
}

}  // namespace

Result<ImageFile> ImageFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return Failure{path + ": " + std::strerror(errno)};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        Failure why{path + ": " + std::strerror(errno)};
        ::close(fd);
        return why;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Failure{path + ": " + notPlain(info.st_mode)};
    }
    // The flag was for the open alone: without it, reads go as they always have.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return ImageFile(fd);
}

ImageFile::ImageFile(ImageFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

ImageFile::~ImageFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::uint64_t ImageFile::size() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::size_t> ImageFile::readAt(std::uint64_t offset,
                                             std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // the end of the file
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace tondel::platform
