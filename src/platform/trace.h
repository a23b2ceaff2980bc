// The call trace behind the internal-error report: each traced procedure of the program
// opens with PROC(), which names the frame after the function itself; when an exception
// unwinds through it, that name is recorded, so the report can list one "Called from" line
// per procedure that was active.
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

// The name comes from the function, so a trace cannot drift from the code it names.
#define PROC() const ::tondel::ProcedureFrame procedureFrame(__func__)
