// Terminal input bytes to key codes and mouse reports: plain bytes, the cursor keys in
// their CSI and SS3 forms, SGR (1006) and X10 mouse reports (ECMA-48 and xterm control
// sequences). A pure function of the bytes and the times they arrive at.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/front_end.h"

namespace tondel::platform {

// Where the text screen sits in the terminal, in terminal cells from 0.
struct ScreenArea {
    int top = 0;
    int left = 0;
    int rows = 25;
    int columns = 80;
};

class InputDecoder {
  public:
    // How long an ESC waits for the rest of a sequence before it counts as the Esc key.
    static constexpr std::int64_t kEscapeTimeoutMs = 50;
    // Longest control sequence kept; a longer one is skipped up to its final byte.
    static constexpr std::size_t kMaxSequence = 32;

    // Arrow keys give the console's arrow key codes (console.h); Esc gives this one.
    static constexpr int kEscape = 27;

    // Mouse positions are reported relative to this area; an empty area takes none.
    void setArea(ScreenArea area) { area_ = area; }

    // Decodes bytes that arrived at nowMs. A sequence left incomplete is kept for the next
    // call; if that comes after the timeout, the sequence is settled first.
    std::vector<InputEvent> feed(std::string_view bytes, std::int64_t nowMs);
    // Settles an incomplete sequence whose timeout has passed by nowMs: a lone ESC becomes
    // the Esc key, anything longer is dropped.
    std::vector<InputEvent> expire(std::int64_t nowMs);
    // When the incomplete sequence times out, if there is one.
    std::optional<std::int64_t> deadline() const;

  private:
    enum class State { Ground, Escape, Csi, Ss3, X10, Skip, Utf8 };
    void byte(std::uint8_t b, std::vector<InputEvent>& out);
    void ground(std::uint8_t b, std::vector<InputEvent>& out);
    void escape(std::uint8_t b, std::vector<InputEvent>& out);
    void csi(std::uint8_t b, std::vector<InputEvent>& out);
    void utf8(std::uint8_t b, std::vector<InputEvent>& out);
    void finishCsi(std::uint8_t final, std::vector<InputEvent>& out);
    void sgrMouse(bool release, std::vector<InputEvent>& out);
    void x10Mouse(std::vector<InputEvent>& out);
    void mouse(int code, bool release, int column, int row, std::vector<InputEvent>& out);
    void reset();

    ScreenArea area_;
    State state_ = State::Ground;
    std::string sequence_;  // bytes of the sequence after its introducer
    int utf8Remaining_ = 0;
    std::int64_t lastByteMs_ = 0;
    int buttons_ = 0;                   // buttons held, as last reported
    int lastColumn_ = 0, lastRow_ = 0;  // the cell of the last report
};

}  // namespace tondel::platform
