// The driver: the command line and the fixed order of the passes.
#ifndef VANTREL_RUN_DRIVER_H_
#define VANTREL_RUN_DRIVER_H_

#include <ostream>
#include <string>
#include <vector>

namespace vantrel {

struct Options;
struct RunContext;

// Runs the whole job for the parsed command line and returns the exit code:
// 0 after a complete run, 101 after a complete run that kept an old listing
// or archive for a failed write, 75 when another run holds the board, 1
// after a fatal error box, the DOS error number after a run-time I/O error.
// What a dry run prints goes to `out` (standard output).
int RunVantrel(RunContext& ctx, const Options& options, std::ostream& out);

// The same for the command-line words after the program name; a usage
// error is one line on the error stream and exit code 64.  What a dry run
// prints goes to the error stream.
int RunVantrel(RunContext& ctx, const std::vector<std::string>& words);

// Writes the one-line report of a run-time I/O error.
void ReportIoError(std::ostream& err, int dos_error,
                   const std::string& operation, const std::string& path);

}  // namespace vantrel

#endif  // VANTREL_RUN_DRIVER_H_
