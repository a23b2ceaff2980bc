// The double's log: one line for each intercepted call, appended to the file named by
// TONDEL_CDROM_DOUBLE_LOG, so that tests can check what was sent and benchmarks can count.
#pragma once

#include <string>
#include <utility>

namespace cdrom_double {

class Log {
  public:
    explicit Log(std::string file) : path(std::move(file)) {}
    void line(const std::string& text) const;

  private:
    std::string path;
};

}  // namespace cdrom_double
