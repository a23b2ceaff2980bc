// The message codec. Layout: kind (1 byte), word count (1), text length (2, little-endian),
// the words (8 bytes each, little-endian two's complement), then the text.
#include "platform/drive_protocol/message.h"

#include <algorithm>
#include <span>
#include <utility>

namespace tondel::platform {
namespace {

// How many words and how much text a kind carries.
struct Shape {
    // Both word bounds are inclusive, and the text limit is counted in bytes. A kind with equal
    // bounds takes exactly that many words.
    std::uint8_t minWords = 0;
    std::uint8_t maxWords = 0;
    std::size_t maxText = 0;
};

// The one table of shapes, which encodeMessage and decodeMessage both consult, so neither end can
// send what the other would refuse by its shape. A new kind needs a case here, or it can be
// neither sent nor received.
std::optional<Shape> shapeOf(MessageKind kind) {
    using K = MessageKind;
    switch (kind) {
        case K::DeviceStatus:
        case K::DiskInfo:
        case K::QChannel:
        case K::AudioStatus:
        case K::StopAudio:
        case K::ResumeAudio:
        case K::Eject:
        case K::CloseTray:
        case K::PanelEject:
        case K::PanelClose:
        case K::PanelRemove:
        case K::PanelStatus:
        case K::Off:
        case K::Source:
        case K::Changed:
        case K::Leaving: return Shape{0, 0, 0};
        case K::TrackInfo:
        case K::LockDoor:
        case K::Hello:
        case K::DiscLines:
        case K::PortRead:
        case K::PlayMode:
        case K::Press: return Shape{1, 1, 0};
        case K::Play:
        case K::Transport:
        case K::PortWrite: return Shape{2, 2, 0};
        case K::PlayMarks: return Shape{0, kMaxWords, 0};
        case K::PanelInsert:
        case K::SwitchAudio: return Shape{0, 0, kMaxText};
        case K::Reply: return Shape{1, kMaxWords, kMaxText};
    }
    // Reached for a value that no enumerator has. decodeMessage casts the datagram's first byte
    // unchecked, so a byte such as 20 ends here.
    return std::nullopt;
}

// A std::string can hold a NUL, so it is looked for before sending too; decodeMessage would turn
// such a text away at the other end.
bool fits(const Message& message, const Shape& shape) {
    return message.wordCount >= shape.minWords && message.wordCount <= shape.maxWords &&
           message.text.size() <= shape.maxText && message.text.find('\0') == std::string::npos;
}

}  // namespace

Message encodePlayMarks(std::span<const PlayMark> marks) {
    Message message;
    message.kind = MessageKind::PlayMarks;
    // The count is capped at the number of marks because first() must not be asked for more
    // elements than the span has.
    for (const PlayMark& mark : marks.first(std::min(marks.size(), kMaxWords))) {
        // The sign tells the two ends apart, and the offset of one keeps zero unambiguous: 150
        // frames after the start is 150, 150 before the end is -151, and 0 before the end is -1
        // rather than 0.
        message.words[message.wordCount++] = mark.beforeEnd ? -1 - mark.frames : mark.frames;
    }
    return message;
}

// Undoes encodePlayMarks word by word; one word out of range refuses the whole list, and no words
// give an empty list. The kind is not looked at, so the caller has to pass a PlayMarks request.
std::optional<std::vector<PlayMark>> decodePlayMarks(const Message& request) {
    // Longer than any track could be: 100 minutes.
    constexpr std::int64_t kLongest = std::int64_t{100} * 60 * 75;
    std::vector<PlayMark> marks;
    for (const std::int64_t word : std::span(request.words).first(request.wordCount)) {
        const bool beforeEnd = word < 0;
        // -151 gives 150 again. Subtracting from -1 cannot overflow: even the smallest 64-bit
        // value yields the largest one, which the next test refuses.
        const std::int64_t frames = beforeEnd ? -1 - word : word;
        // The limit is 450000 frames, so the narrowing to int below loses nothing.
        if (frames > kLongest) return std::nullopt;
        marks.push_back(PlayMark{beforeEnd, static_cast<int>(frames)});
    }
    return marks;
}

// Words past kMaxWords are dropped silently, and the kind's shape is not checked until
// encodeMessage.
Message makeMessage(MessageKind kind, std::initializer_list<std::int64_t> words, std::string text) {
    Message message;
    message.kind = kind;
    for (std::int64_t word : words) {
        if (message.wordCount == kMaxWords) break;
        message.words[message.wordCount++] = word;
    }
    message.text = std::move(text);
    return message;
}

std::size_t encodeMessage(const Message& message, MessageBuffer& out) {
    const std::optional<Shape> shape = shapeOf(message.kind);
    // Checked before anything is written: a refused message leaves `out` as it was, and an
    // accepted one is sure to fit the buffer, which is sized for the largest counts.
    if (!shape || !fits(message, *shape)) return 0;
    out[0] = static_cast<std::uint8_t>(message.kind);
    out[1] = message.wordCount;
    // Low byte first: a text of 4096 bytes is written as 0x00, 0x10.
    out[2] = static_cast<std::uint8_t>(message.text.size() & 0xFF);
    out[3] = static_cast<std::uint8_t>(message.text.size() >> 8);
    std::size_t at = kHeaderBytes;
    for (std::size_t i = 0; i < message.wordCount; ++i) {
        // As an unsigned value the word shifts without regard to its sign and keeps its two's
        // complement bits; -1 goes out as eight 0xFF bytes.
        const auto word = static_cast<std::uint64_t>(message.words[i]);
        for (int b = 0; b < 8; ++b) out[at++] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    std::copy(message.text.begin(), message.text.end(),
              out.begin() + static_cast<std::ptrdiff_t>(at));
    return at + message.text.size();
}

std::vector<std::uint8_t> encodeMessage(const Message& message) {
    MessageBuffer buffer;
    const std::size_t size = encodeMessage(message, buffer);
    return std::vector<std::uint8_t>(buffer.begin(),
                                     buffer.begin() + static_cast<std::ptrdiff_t>(size));
}

// The order of the checks matters: the header must be there before it is read, the counts must fit
// the kind before a length is worked out from them, and the length must agree before words and
// text are read.
Result<Message> decodeMessage(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderBytes) return Failure{"short message"};
    if (bytes.size() > kMaxMessageBytes) return Failure{"oversized message"};
    Message message;
    message.kind = static_cast<MessageKind>(bytes[0]);
    const std::optional<Shape> shape = shapeOf(message.kind);
    if (!shape) return Failure{"unknown message kind"};
    message.wordCount = bytes[1];
    const std::size_t textLength = bytes[2] | (std::size_t{bytes[3]} << 8);
    // This also keeps the word loop inside message.words, since no shape allows more than
    // kMaxWords.
    if (message.wordCount < shape->minWords || message.wordCount > shape->maxWords ||
        textLength > shape->maxText) {
        return Failure{"bad counts for the message kind"};
    }
    const std::size_t wordBytes = message.wordCount * std::size_t{8};
    // The length must match exactly, so trailing bytes are refused as well. A TrackInfo request,
    // with one word and no text, is 4 + 8 = 12 bytes.
    if (bytes.size() != kHeaderBytes + wordBytes + textLength) {
        return Failure{"bad message length"};
    }
    for (std::size_t i = 0; i < message.wordCount; ++i) {
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < 8; ++b) {
            // Each byte is widened to 64 bits before the shift; as a plain int it could not be
            // shifted by 32 or more.
            word |= std::uint64_t{bytes[kHeaderBytes + 8 * i + b]} << (8 * b);
        }
        message.words[i] = static_cast<std::int64_t>(word);
    }
    const auto* text = reinterpret_cast<const char*>(bytes.data() + kHeaderBytes + wordBytes);
    message.text.assign(text, textLength);
    if (message.text.find('\0') != std::string::npos) return Failure{"NUL in message text"};
    return message;
}

}  // namespace tondel::platform
