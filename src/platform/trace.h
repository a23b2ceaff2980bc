// The call trace behind the internal-error report: each procedure of the program names
// itself with PROC; when an exception unwinds through it, its name is recorded, so the
// report can list one "Called from" line per procedure that was active.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace tondel {

class ProcedureFrame {
  public:
    explicit ProcedureFrame(const char* name) noexcept
        : name_(name), exceptions_(std::uncaught_exceptions()) {}
    ~ProcedureFrame();
    ProcedureFrame(const ProcedureFrame&) = delete;
    ProcedureFrame& operator=(const ProcedureFrame&) = delete;

  private:
    const char* name_;
    int exceptions_;
};

// The procedures an exception unwound through, innermost first; cleared by takeUnwound.
std::vector<std::string> takeUnwound();

}  // namespace tondel

#define TONDEL_CAT2(a, b) a##b
#define TONDEL_CAT(a, b) TONDEL_CAT2(a, b)
#define PROC(name) ::tondel::ProcedureFrame TONDEL_CAT(procedureFrame_, __LINE__)(name)
