#include "run/driver.h"

#include "board/node_record.h"
#include "fileareas/file_area_pass.h"
#include "msglists/message_pass.h"
#include "run/run_context.h"
#include "run/settings.h"
#include "run/status_screen.h"
#include "support/screen.h"

namespace vantrel {

std::string UsageText() {
  return R"(Usage: vantrel CONFIG [UPDATEFROMCDROM]
       vantrel --help | --version

Reads a Spitfire board's data files and writes the message-area and
file-area bulletins, the framed headers of the file listings and the master
list of all files, as the 16-line configuration file CONFIG asks.
UPDATEFROMCDROM (exactly so) refreshes the local listings of CD-ROM areas
from the CD-ROM.

Board paths are DOS paths: "\" separates directories and names are matched
without regard to letter case.  A path beginning with a drive letter X: lies
in the host directory named by the environment variable VANTREL_DRIVE_X
(e.g. VANTREL_DRIVE_C=/srv/bbs/c); while it is unset such a path is not
found.  A path beginning with "\" lies on drive C: when VANTREL_DRIVE_C is
set, otherwise under the host root.  Relative paths are relative to the
current directory; host paths such as /srv/bbs/ work as typed.

The board's files are read without locks, so the board may keep running.
Listings are rewritten into a new file that replaces the old one only when
complete.

Listing lines end at CR LF, CR or LF and are written with CR LF.  A 1Ah
ends a listing only when nothing but 1Ah, CR, LF or NUL follows it; lines
appended behind an earlier 1Ah are read like any other.  A UTF-8 byte-order
mark in front is kept in SFFILES.BAK, not in the new listing.  A size too
wide for its nine columns is written whole and read back (see vantrel(1)).

When standard output is not a terminal (cron, a pipe) nothing is drawn and
each error is reported as one line on standard error.

Exit status: 0 after a complete run, 1 after a fatal error, otherwise the
DOS error number of a failed file operation (2 file not found, 3 path not
found, 4 too many open files, 5 access denied, 100 short read, 101 write
failure).
)";
}

void ReportIoError(std::ostream& err, int dos_error,
                   const std::string& operation, const std::string& path) {
  err << "vantrel: runtime error " << dos_error << " " << operation << " "
      << path << ": " << DosErrorText(dos_error) << "\n";
  err.flush();
}

namespace {

// Ends the run for a failed status: the fatal error box, or the run-time
// I/O error line.
int EndRun(RunContext& ctx, const Status& status) {
  const Failure& f = status.failure();
  if (f.type == Failure::Type::kErrorBox) {
    ShowError(ctx, f.kind, f.message, /*fatal=*/true);
    return 1;
  }
  ReportIoError(ctx.err, f.dos_error, f.operation, f.path);
  return f.dos_error != 0 ? f.dos_error : 1;
}

Status RunPasses(RunContext& ctx, const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty())
    return Status::Fatal(ErrorKind::ConfigError,
                         "No Config File Specified on CmdLine");
  ctx.settings.UpdateFromCdRom = words.size() > 1 && words[1] == "UPDATEFROMCDROM";
  ctx.screen.HideCursor();
  VANTREL_RETURN_IF_FAILED(ReadSettings(ctx, words[0]));
  VANTREL_RETURN_IF_FAILED(ReadNodeRecord(ctx));
  if (ctx.settings.MakeMessageLists)
    VANTREL_RETURN_IF_FAILED(RunMessageAreaPass(ctx));
  return RunFileAreaPass(ctx);
}

}  // namespace

int RunVantrel(RunContext& ctx, const std::vector<std::string>& words) {
  Status status = RunPasses(ctx, words);
  if (!status.ok()) return EndRun(ctx, status);
  ctx.screen.RestoreCursor();
  ctx.screen.MoveCursor(1, 25);
  return 0;
}

}  // namespace vantrel
