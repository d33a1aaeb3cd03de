#include "run/driver.h"

#include <map>
#include <memory>
#include <utility>

#include "board/node_record.h"
#include "core/change_record.h"
#include "core/listing_diff.h"
#include "core/recording_disk.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "core/status_screen.h"
#include "fileareas/board_report.h"
#include "fileareas/file_area_pass.h"
#include "fileareas/web_lists.h"
#include "msglists/message_pass.h"
#include "run/options.h"
#include "support/directory_lock.h"
#include "support/disk_interface.h"
#include "support/host_sync.h"
#include "support/log_file.h"
#include "support/privileges.h"
#include "support/screen.h"
#include "support/stop_signals.h"
#include "support/withholding_disk.h"

namespace vantrel {

std::string UsageText() {
  return R"(Usage: vantrel [--log FILE] [--html DIR] [--json FILE] [--level N] CONFIG
                      [UPDATEFROMCDROM]
       vantrel --dry-run [--diff] CONFIG [UPDATEFROMCDROM]
       vantrel --report[=json] CONFIG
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
found, and standard error names the drive and its variable once.  A path
beginning with "\" lies on drive C: when VANTREL_DRIVE_C is set, otherwise
under the host root.  Relative paths are relative to the current
directory; host paths such as /srv/bbs/ work as typed.  A path never
leaves its drive ("C:\..\OUT\" is C:\OUT\), and blanks that end a
component are ignored, as on DOS.

Only regular files are read (a named pipe or device counts as missing),
and nothing is written through a link.  A run as root follows only root's
own links; another account's link counts as a missing file.  A listing
that is a followed link stays one: the file it names is replaced.
Replaced listings keep their owner and group, or are written in place.

The board's files are read without locks, so the board may keep running.
Listings are rewritten into a new file that replaces the old one only when
complete; one that cannot be written is kept as it was.  One run at a time
works on a board: a run holds an flock on the Spitfire directory (line 4),
and a run that finds it held writes nothing and exits with status 75.

When neither PKZIP.EXE nor ARJ.EXE is found, the host's zip or arj packs
the master list into a new archive that replaces the old one only when the
archiver succeeds; otherwise the old archive is kept without an entry and
reported as "Not Made".

Listing lines end at CR LF, CR or LF and are written with CR LF.  A 1Ah
ends a listing only when nothing but 1Ah, CR, LF or NUL follows it; lines
appended behind an earlier 1Ah are read like any other.  A UTF-8 byte-order
mark in front is kept in SFFILES.BAK, not in the new listing.  A size too
wide for its nine columns is written whole and read back (see vantrel(1)).

The status screen is drawn only when standard output is a terminal, TERM
is set and not "dumb" and the window has at least 80x25 cells; otherwise
(cron, a pipe) nothing is drawn and each error is reported as one line on
standard error.  NO_COLOR (not empty) draws it without colour.  LC_ALL,
LC_CTYPE or LANG (the first one set) gives its characters: UTF-8 (also
when none is set), CP437 or IBM437 as raw bytes, anything else in ASCII.

Started as root, the program switches to the owner of the Spitfire
directory (configuration line 4) and that user's groups once the
configuration is read, and does all the board's work with that account's
rights.  SIGTERM, SIGINT and SIGHUP stop the run where every listing is
whole.

--log FILE (or --log=FILE) appends the run's change record to FILE, in
UTF-8: a line "vantrel run DATE TIME CONFIG"; per area processed its
counts, every removed line whole with its reason and every refreshed size;
each bulletin and the master list, written or unchanged; the archive's
line; and "exit code N".  A log that cannot be opened ends the run with
exit status 1 before the board is touched.

--dry-run does the whole run and writes nothing: no file, lock or child
process.  What it would write is held in memory for its own later reads;
it draws no screen and prints the change record on standard output, with
the exit status the real run would have if every write succeeded.  The
archiver is not run; the archive on the disk counts as made.  --diff adds
a unified diff of each listing it would rewrite, CP437 shown as UTF-8.

--report looks at the board and writes nothing: per area the files no
listing line names, the entries whose files are missing, names that match
several files in letter case only, the lines the cleaning would remove;
across areas the names listed twice and files of equal content (SHA-256).
--report=json gives it as one JSON document.  Exit status 0 when made.

Options come before CONFIG.  An unknown or repeated option, an option's
missing value, options that do not go together, or a word beginning with
"--" after CONFIG is a usage error: one line on standard error and exit
status 64.  Without CONFIG the run ends with "No Config File Specified on
CmdLine" and exit status 1.

--html DIR and --json FILE write the file areas once more, outside the
board, from the listings as the run leaves them: DIR gets a static site
(index.html with the areas, totals and the entries of the last 14 days,
and area-N.html for each area; CP437 text as UTF-8, no script, nothing
fetched), FILE one JSON document {"board", "date", "level", "areas":
[{"number", "name", "files", "bytes", "entries": [{"name", "size",
"date", "isoDate", "description"}]}]}.  The areas are those the file-area
list of level N shows (1 to 1000, 1000 being the list "0"); without
--level, the smallest level from 1 to 999 that configuration line 13
names, and when it names none, --level is a must.  --level without
--html or --json, or a DIR or FILE inside a board directory, is a usage
error.  Each page and FILE are written beside and renamed over the old
ones; pages of areas no longer shown are removed, nothing else in DIR is
touched.  DIR or FILE that cannot be written ends the run before the
board is touched (one line, exit status 1); a write that fails later is
one line, the run goes on, and it ends with 101.

Exit status: 0 after a complete run, 1 after a fatal error (or when
--help or --version cannot write their text), 64 for a usage error, 75
when another run is working on the board, otherwise the DOS error number
of a failed file operation (2 file not found, 3 path not found, 4 too
many open files, 5 access denied, 100 short read, 101 write failure); 101
is also a complete run that kept a listing or the archive as it was for a
failed write; 77 when a run as root cannot switch to the board owner's
account; 129, 130, 143 when SIGHUP, SIGINT, SIGTERM stopped the run.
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
  if (f.type == Failure::Type::kEndedEarly) {
    // The terminal is handed back as after a complete run.
    ctx.screen.RestoreCursor();
    ctx.screen.MoveCursor(1, 25);
    ctx.err << "vantrel: " << f.message << "\n";
    ctx.err.flush();
    return f.exit_code;
  }
  ReportIoError(ctx.err, f.dos_error, f.operation, f.path);
  return f.dos_error != 0 ? f.dos_error : 1;
}

// A run as root takes the account of the board's owner, the owner of the
// Spitfire directory, once the configuration (the sysop's own file) is
// read and before anything of the board is opened.  What the file layer
// learned of directories as root is learned anew as that account.
Status TakeBoardAccount(RunContext& ctx) {
  if (!ctx.privileges) return Status();
  VANTREL_RETURN_IF_FAILED(ctx.privileges->BecomeOwnerOf(
      ctx.disk.HostPath(ctx.settings().SpitfireDir)));
  ctx.disk.FilesChangedByOthers();
  return Status();
}

// Between the steps a stop signal ends the run; every listing is whole
// there.
Status StopPoint(RunContext& ctx) { return StopStatus(ctx.stop_signal()); }

// The exit code of a run that left the board to another one ("try again
// later").
constexpr int kExitBoardBusy = 75;

// One run at a time on a board: the lock on its Spitfire directory, held
// for as long as *lock lives.  False when another run holds it.  A
// directory that takes no lock is worked on without one; one that is not
// there is left to the node record's own report.
bool LockBoard(RunContext& ctx, DirectoryLock* lock) {
  *lock = ctx.disk.LockDirectory(ctx.settings().SpitfireDir);
  switch (lock->state) {
    case DirectoryLock::State::kBusy:
      ctx.err << "another Vantrel run is working on this board: "
              << lock->host_dir << "\n";
      return false;
    case DirectoryLock::State::kNotLockable:
      ctx.err << "vantrel: the board directory " << lock->host_dir
              << " cannot be locked (" << lock->reason
              << "); the run goes on without the lock\n";
      return true;
    case DirectoryLock::State::kHeld:
    case DirectoryLock::State::kNoDirectory: return true;
  }
  return true;
}

// The web outputs' check, before anything of the board is written: a
// usage error, or one line naming what cannot be written.
Status PrepareWebLists(RunContext& ctx, WebLists& web) {
  WebOutputFault fault = web.Prepare(ctx);
  switch (fault.kind) {
    case WebOutputFault::Kind::kNone: return Status();
    case WebOutputFault::Kind::kUsage: {
      // The reporter puts the program's name in front and the line end
      // after.
      std::string line = UsageErrorLine(fault.message);
      return Status::EndedEarly(kExitUsageError,
                                line.substr(9, line.size() - 10));
    }
    case WebOutputFault::Kind::kUnwritable:
      return Status::EndedEarly(1, fault.message);
  }
  return Status();
}

// *busy is set when another run works on the board; this one then writes
// nothing.
Status RunPasses(RunContext& ctx, const std::vector<std::string>& words,
                 WebLists* web, bool* busy) {
  if (words.empty() || words[0].empty())
    return Status::Fatal(ErrorKind::ConfigError,
                         "No Config File Specified on CmdLine");
  ctx.mutable_settings().UpdateFromCdRom =
      words.size() > 1 && words[1] == "UPDATEFROMCDROM";
  ctx.screen.HideCursor();
  VANTREL_RETURN_IF_FAILED(ReadSettings(ctx, words[0]));
  VANTREL_RETURN_IF_FAILED(TakeBoardAccount(ctx));
  VANTREL_RETURN_IF_FAILED(StopPoint(ctx));
  DirectoryLock lock;
  if (!LockBoard(ctx, &lock)) {
    *busy = true;
    return Status();
  }
  Result<NodeRecord> node =
      ReadNodeRecord(ctx.disk, ctx.settings().SpitfireDir + kNodeRecordFile);
  if (!node.ok()) return node.status;
  ctx.node = node.value;
  if (web) VANTREL_RETURN_IF_FAILED(PrepareWebLists(ctx, *web));
  VANTREL_RETURN_IF_FAILED(StopPoint(ctx));
  if (ctx.settings().MakeMessageLists) {
    VANTREL_RETURN_IF_FAILED(RunMessageAreaPass(ctx));
    VANTREL_RETURN_IF_FAILED(StopPoint(ctx));
  }
  return RunFileAreaPass(ctx, web);
}

// The passes and the exit code they end with.
int RunToTheEnd(RunContext& ctx, const Options& options) {
  bool busy = false;
  std::unique_ptr<WebLists> web;
  if (!options.html_dir.empty() || !options.json_path.empty())
    web = std::make_unique<WebLists>(
        WebListOptions{options.html_dir, options.json_path, options.level});
  Status status = RunPasses(ctx, options.words, web.get(), &busy);
  if (!status.ok()) return EndRun(ctx, status);
  ctx.screen.RestoreCursor();
  ctx.screen.MoveCursor(1, 25);
  if (busy) return kExitBoardBusy;
  // A completed run that kept an old listing or archive for a failed write
  // is no success.
  return ctx.write_failed ? dos::kWriteFailure : 0;
}

}  // namespace

namespace {

// The run, and a drive met only by a run-time error (which draws no box)
// named after it.
int RunAndNameDrives(RunContext& ctx, const Options& options) {
  int code = RunToTheEnd(ctx, options);
  NameUnmappedDrives(ctx);
  return code;
}

// A real run that appends its change record to a log: the log is opened
// before anything of the board is read, so that nothing is done that the
// log would not hold.
int RunWithLog(RunContext& ctx, const Options& options) {
  std::string cause;
  std::unique_ptr<std::ostream> log =
      OpenLogForAppend(options.log_path, &cause);
  if (!log) {
    ctx.err << "vantrel: the log " << options.log_path
            << " cannot be opened for appending: " << cause << "\n";
    ctx.err.flush();
    return 1;
  }
  *log << "vantrel run " << LocalTimestamp() << " "
       << (options.words.empty() ? "" : options.words[0]) << "\n"
       << std::flush;
  ChangeRecord record(*log);
  RecordingDisk disk(ctx.disk);
  RunContext recorded(ctx, disk);
  recorded.record = &record;
  int code = RunAndNameDrives(recorded, options);
  disk.TellRecord(record);
  record.Finish();
  *log << "exit code " << code << "\n" << std::flush;
  // The record is on the disk before the run ends.
  if (!*log || SyncHostFile(options.log_path) != 0)
    ctx.err << "vantrel: the log " << options.log_path
            << " could not be written to\n";
  return code;
}

// A dry run: the same run on a file layer that holds back every write,
// its change record (and the diffs) on `out`.
int RunDry(RunContext& ctx, const Options& options, std::ostream& out) {
  WithholdingDisk held(ctx.disk);
  // A listing replaced twice (the master-list area's) gets one diff, from
  // what is on the disk to what the run would leave.
  std::vector<std::string> replaced;
  std::map<std::string, std::pair<std::string, std::string>> versions;
  if (options.diff)
    held.SetReplacedCallback([&](const std::string& path,
                                 const std::string& old_bytes,
                                 const std::string& new_bytes) {
      auto [it, first] = versions.try_emplace(path, old_bytes, new_bytes);
      if (first)
        replaced.push_back(path);
      else
        it->second.second = new_bytes;
    });
  RecordingDisk disk(held);
  ChangeRecord record(out);
  RunContext dry(ctx, disk);
  dry.record = &record;
  dry.dry_run = true;
  int code = RunAndNameDrives(dry, options);
  disk.TellRecord(record);
  record.Finish();
  for (const std::string& path : replaced)
    WriteListingDiff(out, path, versions[path].first, versions[path].second);
  out.flush();
  return code;
}

// The board report: the configuration, the board owner's account and the
// node record as for a run, then the look at the areas; no lock, and a
// file layer that would hold back any write.
Status MakeReport(RunContext& ctx, const Options& options, std::ostream& out) {
  if (options.words.empty() || options.words[0].empty())
    return Status::Fatal(ErrorKind::ConfigError,
                         "No Config File Specified on CmdLine");
  VANTREL_RETURN_IF_FAILED(ReadSettings(ctx, options.words[0]));
  VANTREL_RETURN_IF_FAILED(TakeBoardAccount(ctx));
  Result<NodeRecord> node =
      ReadNodeRecord(ctx.disk, ctx.settings().SpitfireDir + kNodeRecordFile);
  if (!node.ok()) return node.status;
  ctx.node = node.value;
  Result<BoardReport> report = MakeBoardReport(ctx);
  if (!report.ok()) return report.status;
  if (options.report_json)
    WriteBoardReportJson(report.value, out);
  else
    WriteBoardReport(report.value, out);
  return Status();
}

int RunReport(RunContext& ctx, const Options& options, std::ostream& out) {
  WithholdingDisk held(ctx.disk);
  RunContext looking(ctx, held);
  Status status = MakeReport(looking, options, out);
  int code = status.ok() ? 0 : EndRun(looking, status);
  NameUnmappedDrives(looking);
  return code;
}

}  // namespace

int RunVantrel(RunContext& ctx, const Options& options, std::ostream& out) {
  ctx.disk.SetNoticeStream(&ctx.err);
  if (options.report) return RunReport(ctx, options, out);
  if (options.dry_run) return RunDry(ctx, options, out);
  if (!options.log_path.empty()) return RunWithLog(ctx, options);
  return RunAndNameDrives(ctx, options);
}

int RunVantrel(RunContext& ctx, const std::vector<std::string>& words) {
  ParsedOptions parsed = ParseOptions(words);
  if (!parsed.ok()) {
    ctx.err << UsageErrorLine(parsed.usage_error);
    ctx.err.flush();
    return kExitUsageError;
  }
  return RunVantrel(ctx, parsed.options, ctx.err);
}

}  // namespace vantrel
