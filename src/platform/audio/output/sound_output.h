// Where the drive's audio goes: a stream of 44,100 Hz 16-bit stereo samples, kept as small
// as the output plug-ins players keep (open, write, delay, close). Each back end lives in a
// file of its own: a sound server, an ALSA device, a WAV file, or nothing at all.
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tondel::platform {

inline constexpr int kOutputRate = 44100;  // frames a second
inline constexpr int kOutputChannels = 2;  // left, right

class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    // Opens the stream, or says in one line why it cannot.
    virtual Done open() = 0;
    // Writes interleaved samples (left, right, ...), blocking until the output has taken
    // them, so the thread that writes is paced by the output's own clock. False when the
    // stream failed; it is then closed.
    virtual bool write(std::span<const std::int16_t> samples) = 0;
    // Frames written but not yet heard.
    virtual std::int64_t delayFrames() = 0;
    virtual void close() = 0;
    // Whether open() would succeed, as far as can be told without changing anything outside
    // (a file is neither made nor written), or a one-line reason. By default the stream is
    // opened and closed once.
    virtual Done check() {
        Done opened = open();
        if (opened) close();
        return opened;
    }
    // Why the last write failed, one line, or empty when the back end cannot say.
    virtual std::string writeError() const { return {}; }
    // The back end's name as the --audio option spells it ("pulse", "alsa", "file", "none").
    virtual std::string_view name() const = 0;

    // An output that holds a deep buffer (a sound server's) answers what is heard promptly
    // through the calls below: the writer takes back what is not yet heard at every change,
    // and corks the stream while nothing sounds rather than writing silence. The others keep
    // short buffers and hear every sample written.
    virtual bool deep() const { return false; }
    // Takes back the last `frames` frames handed over and not yet heard, so that what is
    // written next takes their place. False when it cannot (nothing is taken back then).
    virtual bool withdraw(std::int64_t /*frames*/) { return false; }
    // Holds the stream where it is heard (nothing more is played, nothing is dropped), or
    // lets it play on.
    virtual void cork(bool /*corked*/) {}
    // Sleeps until wake(), watching the connection meanwhile; false once the stream failed
    // (it is then closed).
    virtual bool sleepUntilWoken() { return true; }
    // Ends a sleep in write() or sleepUntilWoken() at once. Any thread.
    virtual void wake() {}
};

}  // namespace tondel::platform
