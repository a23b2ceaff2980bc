// The input decoder's state machine. Sequences follow ECMA-48 (CSI parameter bytes 30h-3Fh,
// intermediates 20h-2Fh, final byte 40h-7Eh) and xterm's mouse reports: SGR 1006
// "CSI < b ; x ; y M/m" and X10 "CSI M b x y" with each value offset by 32.
#include "platform/console/terminal/input_decoder.h"

#include <algorithm>
#include <array>

#include "platform/console/console.h"
#include "platform/console/cp437.h"

namespace tondel::platform {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDelete = 0x7F;
constexpr int kBackspace = 8;

bool isFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool isParameterOrIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}
bool isControl(std::uint8_t b) {
    return b < 0x20 || b == kDelete;
}

InputEvent keyEvent(int code) {
    InputEvent event;
    event.kind = InputEvent::Kind::Key;
    event.code = code;
    return event;
}

std::optional<int> arrowKey(std::uint8_t final) {
    switch (final) {
        case 'A': return kKeyUp;
        case 'B': return kKeyDown;
        case 'C': return kKeyRight;
        case 'D': return kKeyLeft;
        default: return std::nullopt;
    }
}

// "b;x;y" as three decimal numbers; none when malformed.
std::optional<std::array<int, 3>> threeNumbers(std::string_view text) {
    std::array<int, 3> numbers{};
    std::size_t field = 0;
    bool digits = false;
    for (char c : text) {
        if (c == ';') {
            if (!digits || ++field >= numbers.size()) return std::nullopt;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            if (numbers[field] > 99999) return std::nullopt;
            numbers[field] = numbers[field] * 10 + (c - '0');
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || field != numbers.size() - 1) return std::nullopt;
    return numbers;
}

int utf8Length(std::uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace

std::vector<InputEvent> InputDecoder::feed(std::string_view bytes, std::int64_t nowMs) {
    std::vector<InputEvent> out = expire(nowMs);
    for (char c : bytes) byte(static_cast<std::uint8_t>(c), out);
    if (!bytes.empty()) lastByteMs_ = nowMs;
    return out;
}

std::vector<InputEvent> InputDecoder::expire(std::int64_t nowMs) {
    std::vector<InputEvent> out;
    const auto due = deadline();
    if (!due || nowMs < *due) return out;
    if (state_ == State::Escape) out.push_back(keyEvent(kEscape));
    reset();
    return out;
}

std::optional<std::int64_t> InputDecoder::deadline() const {
    if (state_ == State::Ground) return std::nullopt;
    return lastByteMs_ + kEscapeTimeoutMs;
}

void InputDecoder::reset() {
    state_ = State::Ground;
    sequence_.clear();
    utf8Remaining_ = 0;
}

void InputDecoder::byte(std::uint8_t b, std::vector<InputEvent>& out) {
    switch (state_) {
        case State::Ground: ground(b, out); break;
        case State::Escape: escape(b, out); break;
        case State::Csi: csi(b, out); break;
        case State::Ss3:
            // Only the cursor keys are known in this form; anything else is dropped.
            if (isControl(b)) {
                reset();
                ground(b, out);
            } else if (isFinal(b)) {
                if (const auto key = arrowKey(b); key && sequence_.empty()) {
                    out.push_back(keyEvent(*key));
                }
                reset();
            } else if (sequence_.size() < kMaxSequence) {
                sequence_.push_back(static_cast<char>(b));
            } else {
                state_ = State::Skip;
            }
            break;
        case State::X10:
            if (b < 0x20) {
                reset();
                ground(b, out);
                break;
            }
            sequence_.push_back(static_cast<char>(b));
            if (sequence_.size() == 3) {
                x10Mouse(out);
                reset();
            }
            break;
        case State::Skip:
            if (isControl(b)) {
                reset();
                ground(b, out);
            } else if (isFinal(b)) {
                reset();
            }
            break;
        case State::Utf8: utf8(b, out); break;
    }
}

void InputDecoder::ground(std::uint8_t b, std::vector<InputEvent>& out) {
    if (b == kEsc) {
        state_ = State::Escape;
    } else if (b == kDelete) {
        out.push_back(keyEvent(kBackspace));
    } else if (b >= 0x80) {
        utf8Remaining_ = utf8Length(b) - 1;
        if (utf8Remaining_ > 0) {
            sequence_.assign(1, static_cast<char>(b));
            state_ = State::Utf8;
        }
    } else if (b != 0) {
        out.push_back(keyEvent(b));
    }
}

void InputDecoder::escape(std::uint8_t b, std::vector<InputEvent>& out) {
    if (b == '[') {
        state_ = State::Csi;
    } else if (b == 'O') {
        state_ = State::Ss3;
    } else if (b >= 0x20 && b < kDelete) {
        reset();  // Alt with a key: no key of this machine
    } else {
        // The ESC stood alone: it is the Esc key, and this byte starts afresh.
        out.push_back(keyEvent(kEscape));
        reset();
        ground(b, out);
    }
}

void InputDecoder::csi(std::uint8_t b, std::vector<InputEvent>& out) {
    if (isControl(b)) {
        reset();
        ground(b, out);
    } else if (b == 'M' && sequence_.empty()) {
        state_ = State::X10;
    } else if (isFinal(b)) {
        finishCsi(b, out);
        reset();
    } else if (isParameterOrIntermediate(b) && sequence_.size() < kMaxSequence) {
        sequence_.push_back(static_cast<char>(b));
    } else {
        state_ = State::Skip;
    }
}

void InputDecoder::utf8(std::uint8_t b, std::vector<InputEvent>& out) {
    if ((b & 0xC0) != 0x80) {
        reset();
        ground(b, out);
        return;
    }
    sequence_.push_back(static_cast<char>(b));
    if (--utf8Remaining_ > 0) return;
    const std::string converted = cp437(sequence_);
    if (converted.size() == 1 && static_cast<std::uint8_t>(converted[0]) >= 0x80) {
        out.push_back(keyEvent(static_cast<std::uint8_t>(converted[0])));
    }
    reset();
}

void InputDecoder::finishCsi(std::uint8_t final, std::vector<InputEvent>& out) {
    if (!sequence_.empty() && sequence_[0] == '<' && (final == 'M' || final == 'm')) {
        sgrMouse(final == 'm', out);
        return;
    }
    const auto key = arrowKey(final);
    if (key && (sequence_.empty() || sequence_ == "1")) out.push_back(keyEvent(*key));
}

void InputDecoder::sgrMouse(bool release, std::vector<InputEvent>& out) {
    const auto numbers = threeNumbers(std::string_view(sequence_).substr(1));
    if (!numbers) return;
    mouse((*numbers)[0], release, (*numbers)[1], (*numbers)[2], out);
}

void InputDecoder::x10Mouse(std::vector<InputEvent>& out) {
    const int code = static_cast<std::uint8_t>(sequence_[0]) - 32;
    const int column = static_cast<std::uint8_t>(sequence_[1]) - 32;
    const int row = static_cast<std::uint8_t>(sequence_[2]) - 32;
    // X10 reports a release as button 3 without saying which button went up.
    const bool release = (code & 0x23) == 3;
    mouse(release ? 3 : code, release, column, row, out);
}

// column and row are the terminal's, from 1.
void InputDecoder::mouse(int code, bool release, int column, int row,
                         std::vector<InputEvent>& out) {
    if ((code & (64 | 128)) != 0) return;  // the wheel and extra buttons
    if (column < 1 || row < 1) return;
    static constexpr std::array<int, 4> kButtonBit = {1, 4, 2, 0};  // left, middle, right
    const int bit = kButtonBit[static_cast<std::size_t>(code & 3)];
    const bool motion = (code & 32) != 0;
    const bool shown = area_.rows > 0 && area_.columns > 0;
    const int cellColumn = column - 1 - area_.left;
    const int cellRow = row - 1 - area_.top;
    const bool inside = shown && cellColumn >= 0 && cellColumn < area_.columns && cellRow >= 0 &&
                        cellRow < area_.rows;
    if (release) {
        // A release is passed on for a button we reported down, wherever it happens, even
        // while the terminal is too small to show the screen: otherwise the button would
        // stay held and the next click would be lost.
        const int releasing = bit == 0 ? buttons_ : (buttons_ & bit);
        if (releasing == 0) return;
        buttons_ &= ~releasing;
    } else if (!inside) {
        return;  // a press or move outside the screen is not on the screen
    } else if (!motion) {
        if (bit == 0) return;
        buttons_ |= bit;
    }
    // Without a screen shown, a release is placed where the pointer was last reported.
    if (shown) {
        lastColumn_ = std::clamp(cellColumn, 0, area_.columns - 1);
        lastRow_ = std::clamp(cellRow, 0, area_.rows - 1);
    }
    InputEvent event;
    event.kind = InputEvent::Kind::Mouse;
    event.column = lastColumn_;
    event.row = lastRow_;
    event.buttons = buttons_;
    out.push_back(event);
}

}  // namespace tondel::platform
