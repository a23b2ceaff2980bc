// Test doubles for the CD access tests: a drive that records every decoded request and
// answers with scripted replies, and a tap on interrupt 2Fh that copies the request header
// and control block out of conventional memory before the extension answers, so tests read
// the bytes the program really sent. CdMachine installs them on a machine of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cdrom/drive.h"
#include "platform/cdrom/extension/cd_extension.h"
#include "platform/machine/machine_state.h"

namespace tondel::testing {

using platform::DeviceError;

class RecordingDrive : public platform::Drive {
  public:
    // Every request but Device Status gets this answer.
    DeviceError reply = DeviceError::None;
    bool playing = false;
    std::uint32_t status = 0;
    platform::DiskInfo disk;
    platform::TrackInfo track;
    platform::QChannelInfo q;
    platform::AudioStatusInfo audio;
    // The decoded requests, e.g. "play 150 4350", "track 3", "lock 1".
    std::vector<std::string> calls;

    std::uint32_t deviceStatus() override {
        calls.push_back("status");
        return status;
    }
    bool audioPlaying() override { return playing; }
    DeviceError diskInfo(platform::DiskInfo& info) override {
        return answer("disk", [&] { info = disk; });
    }
    DeviceError trackInfo(int number, platform::TrackInfo& info) override {
        return answer("track " + std::to_string(number), [&] { info = track; });
    }
    DeviceError qChannel(platform::QChannelInfo& info) override {
        return answer("q", [&] { info = q; });
    }
    DeviceError audioStatus(platform::AudioStatusInfo& info) override {
        return answer("audio", [&] { info = audio; });
    }
    DeviceError play(std::int64_t startFrame, std::int64_t count) override {
        return answer("play " + std::to_string(startFrame) + " " + std::to_string(count), [] {});
    }
    DeviceError stopAudio() override {
        return answer("stop", [] {});
    }
    DeviceError resumeAudio() override {
        return answer("resume", [] {});
    }
    DeviceError eject() override {
        return answer("eject", [] {});
    }
    DeviceError lockDoor(bool lock) override {
        return answer(std::string("lock ") + (lock ? "1" : "0"), [] {});
    }
    DeviceError closeTray() override {
        return answer("close", [] {});
    }

  private:
    template <typename Fill>
    DeviceError answer(std::string call, Fill fill) {
        calls.push_back(std::move(call));
        if (reply == DeviceError::None) fill();
        return reply;
    }
};

// The bytes of one device request as they lay in memory when the interrupt was raised.
struct SentRequest {
    RegisterBlock registers;
    std::array<std::uint8_t, 26> header{};
    std::vector<std::uint8_t> block;  // IOCTL requests: as many bytes as the header's count
    std::uint32_t blockLinear = 0;
};

class RequestTap : public platform::InterruptHandler {
  public:
    explicit RequestTap(platform::InterruptHandler& next) : next_(next) {}

    void interrupt(RegisterBlock& registers, platform::Machine& machine) override {
        if (registers.ax != 0x1510) {
            next_.interrupt(registers, machine);
            return;
        }
        sent.push_back(copy(registers, machine.memory));
        next_.interrupt(registers, machine);
        if (statusAfter) {
            machine.memory.writeWord(
                platform::ConventionalMemory::linear({registers.es, registers.bx}) + 3,
                *statusAfter);
        }
    }

    std::vector<SentRequest> sent;
    // Replaces the status word after the extension answered (its output bytes stay).
    std::optional<std::uint16_t> statusAfter;

  private:
    static SentRequest copy(const RegisterBlock& registers,
                            const platform::ConventionalMemory& memory) {
        SentRequest request;
        request.registers = registers;
        const std::uint32_t at = platform::ConventionalMemory::linear({registers.es, registers.bx});
        for (std::uint32_t i = 0; i < request.header.size(); ++i)
            request.header[i] = memory.read(at + i);
        const std::uint8_t command = request.header[2];
        if (command == 3 || command == 12) {
            request.blockLinear = platform::ConventionalMemory::linear(
                {memory.readWord(at + 16), memory.readWord(at + 14)});
            const std::uint16_t count = memory.readWord(at + 18);
            for (std::uint32_t i = 0; i < count; ++i) {
                request.block.push_back(memory.read(request.blockLinear + i));
            }
        }
        return request;
    }

    platform::InterruptHandler& next_;
};

// A machine with the CD extension on interrupt 2Fh serving `drive` as E:, behind the tap.
class CdMachine {
  public:
    explicit CdMachine(platform::Drive* drive) : extension(drive), tap(extension) {
        machine.setInterrupt(0x2F, &tap);
        platform::installMachine(&machine);
    }
    ~CdMachine() { platform::installMachine(nullptr); }
    CdMachine(const CdMachine&) = delete;
    CdMachine& operator=(const CdMachine&) = delete;

    const SentRequest& last() const { return tap.sent.back(); }

    platform::Machine machine;
    platform::CdExtension extension;
    RequestTap tap;
};

}  // namespace tondel::testing
