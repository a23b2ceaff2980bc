// The WAV file back end: a 44-byte canonical RIFF header ("RIFF", "WAVE", a 16-byte "fmt "
// chunk for PCM, "data"), then the samples as they are written.
#include "platform/audio/output/wav_file_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tondel::platform {
namespace {

constexpr std::int64_t kHeaderBytes = 44;
constexpr std::int64_t kFrameBytes = 4;
// As a sound card's buffer: 50 ms, refilled once it has played down to 10 ms.
constexpr std::int64_t kBufferFrames = kOutputRate / 20;
constexpr std::int64_t kLowFrames = kOutputRate / 100;
constexpr std::int64_t kHeaderIntervalNs = 1'000'000'000;

void putLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, kHeaderBytes> wavHeader(std::uint32_t dataBytes) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    putLe(&h[4], 36 + dataBytes, 4);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    putLe(&h[16], 16, 4);                         // fmt chunk size
    putLe(&h[20], 1, 2);                          // PCM
    putLe(&h[22], kOutputChannels, 2);            //
    putLe(&h[24], kOutputRate, 4);                //
    putLe(&h[28], kOutputRate * kFrameBytes, 4);  // bytes a second
    putLe(&h[32], kFrameBytes, 2);                // block align
    putLe(&h[34], 16, 2);                         // bits a sample
    std::memcpy(&h[36], "data", 4);
    putLe(&h[40], dataBytes, 4);
    return h;
}

// A header as this back end writes it, whatever sizes it holds.
bool isOurHeader(const std::array<std::uint8_t, kHeaderBytes>& header) {
    const auto ours = wavHeader(0);
    const auto same = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
        return std::equal(header.begin() + from, header.begin() + to, ours.begin() + from);
    };
    return same(0, 4) && same(8, 40);
}

std::string_view kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "something else";
}

std::string notRegular(mode_t mode) {
    return "it is " + std::string(kindOf(mode)) + ", not a regular file";
}

// What a path names other than a regular file is not opened at all: a FIFO would wait for
// a reader, a device would be written to.
std::string kindRefusal(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    return "";
}

// Why the file open on `fd` is not ours to write, or "": a regular file, empty or begun by
// this back end. Anything else is someone's, and is left as it is.
std::string ownershipRefusal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    if (st.st_size == 0) return "";
    std::array<std::uint8_t, kHeaderBytes> header{};
    if (st.st_size >= kHeaderBytes &&
        ::pread(fd, header.data(), header.size(), 0) == kHeaderBytes && isOurHeader(header)) {
        return "";
    }
    return "it is no WAV file of Tondel's (44,100 Hz 16-bit stereo), and is left as it is";
}

// Why a file cannot be made at `path`: its folder must let us in and write.
std::string folderRefusal(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    return ::access(folder.c_str(), W_OK | X_OK) == 0 ? "" : std::strerror(errno);
}

class WavFileOutput : public SoundOutput {
  public:
    WavFileOutput(std::string path, PaceClock clock, std::uint32_t maxDataBytes, FileWrites writes)
        : path_(std::move(path)),
          pacer_(std::move(clock), kBufferFrames, kLowFrames),
          maxDataBytes_(maxDataBytes - maxDataBytes % kFrameBytes),
          writes_(std::move(writes)) {}
    ~WavFileOutput() override { close(); }

    Done open() override {
        if (fd_ >= 0) return {};
        std::string why = kindRefusal(path_);
        if (why.empty()) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
            why = fd_ < 0 ? std::strerror(errno) : ownershipRefusal(fd_);
        }
        if (why.empty()) why = continueRecording();
        if (!why.empty()) {
            closeFile();
            return Failure{cannotWrite(why)};
        }
        pacer_.start();
        return {};
    }

    // Looks only: the file is read, never made, written or cut short, so a path another
    // drive records to is safe.
    Done check() override {
        if (fd_ >= 0) return {};
        std::string why = kindRefusal(path_);
        if (why.empty()) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
            if (fd >= 0) {
                why = ownershipRefusal(fd);
                ::close(fd);
                if (why.empty() && ::access(path_.c_str(), W_OK) != 0) why = std::strerror(errno);
            } else {
                why = errno == ENOENT ? folderRefusal(path_) : std::strerror(errno);
            }
        }
        if (why.empty()) return {};
        return Failure{cannotWrite(why)};
    }

    bool write(std::span<const std::int16_t> samples) override {
        if (fd_ < 0) return false;
        const std::int64_t bytes = static_cast<std::int64_t>(samples.size_bytes());
        if (samples.size() % kOutputChannels != 0) return fail("samples of half a frame");
        if (dataBytes_ + bytes > maxDataBytes_) return fail("the file holds as much as a WAV can");
        if (!writeSamples(samples)) return fail(std::strerror(errno));
        if (pacer_.nowNs() - headerNs_ >= kHeaderIntervalNs && !updateHeader()) {
            return fail(std::strerror(errno));
        }
        pacer_.wrote(static_cast<std::int64_t>(samples.size()) / kOutputChannels);
        return true;
    }

    std::int64_t delayFrames() override { return fd_ < 0 ? 0 : pacer_.aheadFrames(); }

    void close() override {
        if (fd_ < 0) return;
        updateHeader();
        closeFile();
    }

    std::string writeError() const override { return writeError_; }

    std::string_view name() const override { return "file"; }

  private:
    std::string cannotWrite(const std::string& why) const {
        return "cannot write " + path_ + ": " + why;
    }

    bool fail(const std::string& why) {
        writeError_ = cannotWrite(why);
        close();
        return false;
    }

    void closeFile() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Appends after the whole frames the file holds, whoever cut it short or left its header
    // behind meanwhile; the header is brought up to date at once. "" or why it cannot be.
    std::string continueRecording() {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return std::strerror(errno);
        const std::int64_t held = std::max<std::int64_t>(0, st.st_size - kHeaderBytes);
        dataBytes_ = std::min(held - held % kFrameBytes, maxDataBytes_);
        if (!updateHeader() || ::lseek(fd_, kHeaderBytes + dataBytes_, SEEK_SET) < 0) {
            return std::strerror(errno);
        }
        return "";
    }

    // Writes every byte; false with errno set when a write failed. The whole frames that
    // reached the file before then stay part of the recording.
    bool writeAll(const std::uint8_t* bytes, std::size_t size) {
        std::int64_t done = 0;
        while (size > 0) {
            const ssize_t n = writes_.append(fd_, bytes, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                dataBytes_ += done - done % kFrameBytes;
                return false;
            }
            bytes += n;
            size -= static_cast<std::size_t>(n);
            done += n;
        }
        dataBytes_ += done;
        return true;
    }

    bool writeSamples(std::span<const std::int16_t> samples) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
        if constexpr (std::endian::native == std::endian::little) {
            return writeAll(bytes, samples.size_bytes());
        } else {
            std::vector<std::uint8_t> le(samples.size_bytes());
            for (std::size_t i = 0; i < samples.size(); ++i) {
                putLe(&le[2 * i], static_cast<std::uint16_t>(samples[i]), 2);
            }
            return writeAll(le.data(), le.size());
        }
    }

    bool updateHeader() {
        headerNs_ = pacer_.nowNs();
        const auto header = wavHeader(static_cast<std::uint32_t>(dataBytes_));
        const ssize_t n = writes_.writeAt(fd_, header.data(), header.size(), 0);
        if (n >= 0 && n != kHeaderBytes) errno = EIO;
        return n == kHeaderBytes;
    }

    std::string path_;
    Pacer pacer_;
    std::int64_t maxDataBytes_;
    FileWrites writes_;
    int fd_ = -1;
    std::int64_t dataBytes_ = 0;
    std::int64_t headerNs_ = 0;
    std::string writeError_;
};

}  // namespace

FileWrites systemFileWrites() {
    return {[](int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); },
            [](int fd, const void* bytes, std::size_t size, off_t at) {
                return ::pwrite(fd, bytes, size, at);
            }};
}

std::unique_ptr<SoundOutput> makeWavFileOutput(std::string path, PaceClock clock,
                                               std::uint32_t maxDataBytes, FileWrites writes) {
    return std::make_unique<WavFileOutput>(std::move(path), std::move(clock), maxDataBytes,
                                           std::move(writes));
}

}  // namespace tondel::platform
