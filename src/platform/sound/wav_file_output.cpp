// The WAV file back end: a 44-byte canonical RIFF header ("RIFF", "WAVE", a 16-byte "fmt "
// chunk for PCM, "data"), then the samples as they are written.
#include "platform/sound/wav_file_output.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tondel::platform {
namespace {

// Streams samples into a WAV file while a Pacer keeps count of how many frames would still be
// waiting in a sound card's buffer. open() creates or reopens the file, write() appends samples
// and now and then refreshes the header, and close() stamps the final sizes. They share
// dataBytes_, the count of sample bytes accepted so far: it survives a close and gives both the
// header's sizes and the place where a reopened file continues. A failed write closes the output,
// so open() must succeed again before more samples are taken.
constexpr std::int64_t kHeaderBytes = 44;
constexpr std::int64_t kFrameBytes = 4;
// As a sound card's buffer: 50 ms, refilled once it has played down to 10 ms.
constexpr std::int64_t kBufferFrames = kOutputRate / 20;
// At 44,100 Hz the buffer is 2,205 frames and this low mark 441.
constexpr std::int64_t kLowFrames = kOutputRate / 100;
constexpr std::int64_t kHeaderIntervalNs = 1'000'000'000;

// Low byte first whatever the host's order: 44,100 is 0xAC44 and is stored as 44 AC 00 00.
void putLe(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::array<std::uint8_t, kHeaderBytes> wavHeader(std::uint32_t dataBytes) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    std::memcpy(&h[0], "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file, hence 44 - 8 = 36 on top of the
    // samples. At kWavMaxDataBytes the sum is 0xFFFFFFFC, which still fits in 32 bits.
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

bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 counts as failure too, or the loop could spin without progress.
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

class WavFileOutput : public SoundOutput {
  public:
    WavFileOutput(std::string path, PaceClock clock, std::uint32_t maxDataBytes)
        : path_(std::move(path)),
          pacer_(std::move(clock), kBufferFrames, kLowFrames),
          maxDataBytes_(maxDataBytes - maxDataBytes % kFrameBytes) {}
    ~WavFileOutput() override { close(); }

    bool open(std::string& error) override {
        if (fd_ >= 0) return true;
        // The file is truncated only until it has been opened once; from then on its samples are
        // kept.
        const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (created_ ? 0 : O_TRUNC);
        fd_ = ::open(path_.c_str(), flags, 0644);
        if (fd_ < 0) {
            error = "cannot write " + path_ + ": " + std::strerror(errno);
            return false;
        }
        created_ = true;
        // Must come before the header and the seek, since both use the count it may lower.
        keepOnlyWhatIsThere();
        if (!updateHeader() || ::lseek(fd_, kHeaderBytes + dataBytes_, SEEK_SET) < 0) {
            error = "cannot write " + path_ + ": " + std::strerror(errno);
            close();
            return false;
        }
        pacer_.start();
        return true;
    }

    bool write(std::span<const std::int16_t> samples) override {
        if (fd_ < 0) return false;
        const std::int64_t bytes = static_cast<std::int64_t>(samples.size_bytes());
        // Samples of a write that fails part way are not added to dataBytes_, so after a reopen
        // the next samples overwrite them.
        if (samples.size() % kOutputChannels != 0 || dataBytes_ + bytes > maxDataBytes_ ||
            !writeSamples(samples)) {
            close();
            return false;
        }
        dataBytes_ += bytes;
        if (pacer_.nowNs() - headerNs_ >= kHeaderIntervalNs && !updateHeader()) {
            close();
            return false;
        }
        pacer_.wrote(static_cast<std::int64_t>(samples.size()) / kOutputChannels);
        return true;
    }

    std::int64_t delayFrames() override { return fd_ < 0 ? 0 : pacer_.aheadFrames(); }

    void close() override {
        if (fd_ < 0) return;
        // Needs the descriptor, so it runs before the file is closed; its result is ignored.
        updateHeader();
        ::close(fd_);
        fd_ = -1;
    }

    std::string_view name() const override { return "file"; }

  private:
    // Reopened after a close: append after the samples the file still holds (someone may
    // have truncated or removed it meanwhile).
    void keepOnlyWhatIsThere() {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return;
        const std::int64_t held = st.st_size > kHeaderBytes ? st.st_size - kHeaderBytes : 0;
        // The count only ever goes down here. A file cut to 1,047 bytes holds 1,003 after the
        // header, which gives 1,000, or 250 whole frames.
        if (held < dataBytes_) dataBytes_ = held - held % kFrameBytes;
    }

    bool writeSamples(std::span<const std::int16_t> samples) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
        if constexpr (std::endian::native == std::endian::little) {
            return writeAll(fd_, bytes, samples.size_bytes());
        } else {
            std::vector<std::uint8_t> le(samples.size_bytes());
            for (std::size_t i = 0; i < samples.size(); ++i) {
                putLe(&le[2 * i], static_cast<std::uint16_t>(samples[i]), 2);
            }
            return writeAll(fd_, le.data(), le.size());
        }
    }

    bool updateHeader() {
        headerNs_ = pacer_.nowNs();
        const auto header = wavHeader(static_cast<std::uint32_t>(dataBytes_));
        // pwrite leaves the file offset alone, so the next samples still go to the end of the
        // data. A short write counts as failure.
        return ::pwrite(fd_, header.data(), header.size(), 0) == kHeaderBytes;
    }

    std::string path_;
    Pacer pacer_;
    std::int64_t maxDataBytes_;
    int fd_ = -1;
    bool created_ = false;
    std::int64_t dataBytes_ = 0;
    std::int64_t headerNs_ = 0;
};

}  // namespace

std::unique_ptr<SoundOutput> makeWavFileOutput(std::string path, PaceClock clock,
                                               std::uint32_t maxDataBytes) {
    return std::make_unique<WavFileOutput>(std::move(path), std::move(clock), maxDataBytes);
}

}  // namespace tondel::platform
