/*
 * Draws the status screen, its one-line status field and the error box, and turns errors into
 * plain text lines. Everything drawn goes through the context's Screen, with the column given
 * before the row. An error passes through the waiting-output hook, the box, then either the
 * terminal's box callback or the error stream, and last the unmapped drives.
 */
#include "core/status_screen.h"

#include <string>

#include "core/run_context.h"
#include "files/host_tools.h"
#include "host/screen.h"
#include "support/shown_text.h"

namespace vantrel {

namespace {

// Row 25 and row 13 of the status screen: the maker's notice and the
// contact line, both sending the sysop to where problems are reported.
std::string MakersNotice() {
  // At 71 characters this fits the 80 columns of row 25, but not the box, whose inside is 61 wide.
  return "Report problems to " + std::string(kProblemReports) +
         " (see the README)";
}
std::string ContactLine() {
  return std::string(kProblemReports) + " (see the README)";
}

constexpr int kStatusColumn = 11;
constexpr int kStatusRow = 19;
// Columns 11 to 70, which stops just short of the box's right border at column 71.
constexpr int kStatusWidth = 60;

}  // namespace

const char* ErrorTitle(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::ConfigError: return "Error With Config File...";
    case ErrorKind::FileError: return "File Error....";
    case ErrorKind::CompressionError: return "Compression Type Error.....";
    case ErrorKind::GeneralError: return "Error ....";
  }
  // Reached only by a value outside the cases above; without it such a value would run off the
  // function's end.
  return "Error ....";
}

void ShowStatusScreen(RunContext& ctx) {
  using namespace colour;
  Screen& s = ctx.screen;
  s.ClearScreen();
  s.FillArea(1, 1, 80, 24, kRed, kBlack, 0xB0);
  // The box's area moved one column right and one row down. The box must be drawn after it,
  // leaving column 72 and row 21 as its shadow.
  s.FillArea(10, 6, 72, 21, kDarkGrey, kBlack, 0xB0);
  s.DrawBox(9, 5, 71, 20, kLightCyan, kBlue, 2);
  s.WriteCentered(6, kLightGrey, kBlue, kVersionTitle);
  s.WriteCentered(25, kLightGrey, kBlack, MakersNotice());
  s.WriteCentered(8, kCyan, kBlue,
                  "Vantrel - A multi-purpose utility for the Spitfire Sysop.");
  s.WriteCentered(9, kCyan, kBlue,
                  "All ideas for updates to this program are welcome.");
  s.WriteCentered(10, kCyan, kBlue,
                  "Also if you would like to be notified of future");
  s.WriteCentered(11, kCyan, kBlue,
                  "Releases and updates to Vantrel, EMail me at:");
  s.WriteAt(11, 13, kCyan, kBlue, ContactLine());
  s.WriteAt(11, 16, kCyan, kBlue, ctx.settings().BoardName);
  s.WriteAt(11, 17, kCyan, kBlue, "Sysop: " + ctx.settings().SysopName);
}

void ShowStatus(Screen& screen, std::string_view text) {
  using namespace colour;
  // Blanking first keeps the tail of a longer earlier text from showing behind a shorter one.
  screen.WriteAt(kStatusColumn, kStatusRow, kCyan, kBlue,
                 std::string(kStatusWidth, ' '));
  screen.WriteAt(kStatusColumn, kStatusRow, kCyan, kBlue, text);
}

void ShowError(RunContext& ctx, ErrorKind kind, std::string_view message,
               bool fatal) {
  // Tested because calling an empty std::function throws; the two callbacks used below have
  // defaults instead.
  if (ctx.before_error_line) ctx.before_error_line();
  using namespace colour;
  Screen& s = ctx.screen;
  const char* title = ErrorTitle(kind);
  s.DrawBox(21, 8, 67, 15, kBlack, kBlack, 0);
  s.DrawBox(20, 7, 66, 14, kBlack, kRed, 2);
  s.WriteAt(22, 10, kCyan, kRed, title);
  s.WriteAt(22, 11, kCyan, kRed, message);
  if (fatal) {
    s.WriteCentered(8, kBlack, kRed, "Program Terminated....");
    s.RestoreCursor();
  }
  // The message names board paths and names: CP437, and never a raw
  // control byte on the sysop's terminal.
  std::string line = "vantrel: " + std::string(title) + " " +
                     BoardTextForErrorLine(message, ctx.error_lines_utf8) +
                     (fatal ? " Program Terminated....\n" : "\n");
  if (ctx.screen_on_terminal()) {
    ctx.shown_in_box(line);
  } else {
    ctx.err << line;
    ctx.err.flush();
  }
  NameUnmappedDrives(ctx);
}

void NameUnmappedDrives(RunContext& ctx) {
  for (char drive : ctx.host.TakeUnmappedDrives()) {
    // Goes to the error stream even while a terminal shows the screen, unlike the report in
    // ShowError. Drive D yields VANTREL_DRIVE_D.
    ctx.err << "vantrel: drive " << drive
            << ": is not mapped: set VANTREL_DRIVE_" << drive
            << " to its host directory\n";
    ctx.err.flush();
  }
}

}  // namespace vantrel
