// The status screen, its status line and the error box.
#ifndef VANTREL_CORE_STATUS_SCREEN_H_
#define VANTREL_CORE_STATUS_SCREEN_H_

#include <string>
#include <string_view>

#include "support/status.h"

namespace vantrel {

struct RunContext;
class Screen;

// The program's name and version as every output shows it.
inline constexpr std::string_view kVersionTitle = "Vantrel Ver 1.14a";

// Where problems with the program are reported.  The status screen's
// maker's notice and contact line and the master list's credit line all
// name it, so they never disagree.
inline constexpr std::string_view kProblemReports =
    "the Vantrel project's issue tracker";

// The title the error box shows for a kind.
const char* ErrorTitle(ErrorKind kind);

// Draws the whole status screen with the board and sysop names.
void ShowStatusScreen(RunContext& ctx);

// Blanks the status line (row 19 from column 11, 60 columns, cyan on blue)
// and writes the text there.
void ShowStatus(Screen& screen, std::string_view text);

// Draws the red error box with the kind's title and the message.  A fatal
// report adds "Program Terminated...." and restores the cursor; the caller
// then ends the run with exit code 1.  When no terminal shows the screen,
// the report is also written as one plain line to the error stream.
void ShowError(RunContext& ctx, ErrorKind kind, std::string_view message,
               bool fatal);

// One line on the error stream for each drive that a board path named but
// that has no host directory, each drive once in a run, so that the sysop
// learns which variable to set.  ShowError calls it after its report.
void NameUnmappedDrives(RunContext& ctx);

}  // namespace vantrel

#endif  // VANTREL_CORE_STATUS_SCREEN_H_
