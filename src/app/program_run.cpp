/*
 * Runs the player's entry point inside one catch-all, so a normal return becomes status 0 and
 * anything thrown becomes a report on standard error and kInternalError.
 */
#include "app/program_run.h"

#include <exception>
#include <iostream>

#include "platform/error_report.h"
#include "platform/printable_text.h"
#include "platform/trace.h"
#include "player/player.h"

namespace tondel::app {

int runProgram(platform::TerminalFrontEnd& frontEnd) {
    using platform::internalErrorReport;
    try {
        tondel::MAIN();
    } catch (const std::exception& error) {
        // Comes before the report, which would otherwise be written while the front end still
        // holds the terminal.
        frontEnd.restore();
        std::cerr << internalErrorReport(platform::printableLine(error.what()),
                                         tondel::takeUnwound())
                  << std::flush;
        return kInternalError;
    } catch (...) {
        // What is thrown here does not derive from std::exception, so there is no what() to quote.
        frontEnd.restore();
        std::cerr << internalErrorReport("unknown exception", tondel::takeUnwound()) << std::flush;
        return kInternalError;
    }
    frontEnd.restore();
    return 0;
}

}  // namespace tondel::app
