// The drive's log as lines that each begin with a stamp: the local time in drive.log, or
// the journal's priority under systemd, which stamps the time itself (sd-daemon(3)).
#pragma once

#include "platform/internal.h"

#include <ctime>
#include <functional>
#include <streambuf>
#include <string>

namespace tondel::platform {

// Passes what is written on to `out`, putting stamp() before the first byte of each line.
class StampedLines : public std::streambuf {
  public:
    StampedLines(std::streambuf& out, std::function<std::string()> stamp);

  protected:
    int overflow(int byte) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

  private:
    std::streambuf& out_;
    std::function<std::string()> stamp_;
    bool atLineStart_ = true;
};

// "2027-01-02 16:03:12 " for the local time `when`.
std::string timeStamp(std::time_t when);

// The stamp for this process's log: the journal's "<6>" (information) when its standard
// error is the journal's stream (JOURNAL_STREAM names it), the local time otherwise.
std::function<std::string()> logStamp();

}  // namespace tondel::platform
