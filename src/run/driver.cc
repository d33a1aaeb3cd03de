#include "run/driver.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/node_record.h"
#include "core/board_places.h"
#include "core/change_record.h"
#include "core/listing_diff.h"
#include "core/recording_disk.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "core/status_screen.h"
#include "fileareas/board_report.h"
#include "fileareas/file_area_pass.h"
#include "fileareas/web_lists.h"
#include "files/directory_lock.h"
#include "files/disk_interface.h"
#include "files/host_output.h"
#include "files/host_tools.h"
#include "files/log_file.h"
#include "files/withholding_disk.h"
#include "host/privileges.h"
#include "host/process.h"
#include "host/screen.h"
#include "host/stop_signals.h"
#include "msglists/message_pass.h"
#include "run/options.h"
#include "support/shown_text.h"

namespace vantrel {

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
  ReportIoError(ctx.err, f.dos_error, f.operation,
                BoardTextForErrorLine(f.path, ctx.error_lines_utf8));
  return f.dos_error != 0 ? f.dos_error : 1;
}

// A run as root takes the account of the board's owner, the owner of the
// Spitfire directory, once the configuration (the sysop's own file) is
// read and before anything of the board is opened.  What the file layer
// learned of directories as root is learned anew as that account.
Status TakeBoardAccount(RunContext& ctx) {
  if (!ctx.privileges) return Status();
  VANTREL_RETURN_IF_FAILED(ctx.privileges->BecomeOwnerOf(
      ctx.host.HostPath(ctx.settings().SpitfireDir)));
  ctx.host.FilesChangedByOthers();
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
  *lock = ctx.host.LockDirectory(ctx.settings().SpitfireDir);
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

// A usage error found once the board is known.
Status UsageStatus(const std::string& message) {
  // The reporter puts the program's name in front and the line end after.
  std::string line = UsageErrorLine(message);
  return Status::EndedEarly(kExitUsageError, line.substr(9, line.size() - 10));
}

// The web outputs' check, before anything of the board is written: a
// usage error, or one line naming what cannot be written.
Status PrepareWebLists(RunContext& ctx, WebLists& web) {
  WebOutputFault fault = web.Prepare(ctx);
  switch (fault.kind) {
    case WebOutputFault::Kind::kNone: return Status();
    case WebOutputFault::Kind::kUsage: return UsageStatus(fault.message);
    case WebOutputFault::Kind::kUnwritable:
      return Status::EndedEarly(1, fault.message);
  }
  return Status();
}

// A real run's log and what the run learned for it.
struct RunLog {
  explicit RunLog(const std::string& path) : path(path) {}
  const std::string& path;
  LogFile file;
  // What the log is checked against: the configuration file alone until
  // the board's records are read.
  BoardPlaces places;
  // The log is not to be written: refused, busy, or the board busy.
  bool left_alone = false;
};

// The outputs named on the command line lie outside the board's places;
// a usage error, before any of them is created, names the first that does
// not.
Status KeepOutputsOutOfTheBoard(RunContext& ctx, const Options& options,
                                RunLog* log) {
  if (options.log_path.empty() && options.html_dir.empty() &&
      options.json_path.empty())
    return Status();
  BoardPlaces places = BoardPlacesOf(ctx, options.words[0]);
  const ResolvedPlaces resolved = ResolvePlaces(places);
  for (const std::string* output :
       {&options.log_path, &options.html_dir, &options.json_path}) {
    if (output->empty() || *output == "-") continue;
    std::string where = WhereInBoard(resolved, *output);
    if (where.empty()) continue;
    if (log) log->left_alone = true;
    return UsageStatus(where);
  }
  if (log) log->places = std::move(places);
  return Status();
}

// The log is opened with the rights the run was started with (a root
// crontab's log under /var/log), located as files/host_output_path.h
// says, and locked; then the run gives up root for good, whatever came of
// the log (`board_known`: a run that ended before has nothing more to do).
// Its first line names the run.
Status OpenLog(RunContext& ctx, const Options& options, RunLog* log,
               bool board_known) {
  if (ctx.privileges) VANTREL_RETURN_IF_FAILED(ctx.privileges->ActAsRoot());
  std::string cause;
  const LogFile::Outcome outcome = log->file.Open(log->path, &cause);
  Status account = board_known ? TakeBoardAccount(ctx) : Status();
  if (outcome != LogFile::Outcome::kOpen) log->left_alone = true;
  if (outcome == LogFile::Outcome::kFailed)
    return Status::EndedEarly(
        1,
        "the log " + log->path + " cannot be opened for appending: " + cause);
  if (outcome == LogFile::Outcome::kBusy)
    return Status::EndedEarly(kExitBoardBusy,
                              "another Vantrel run is writing to the log " +
                                  log->path + "; this one wrote nothing to it");
  VANTREL_RETURN_IF_FAILED(account);
  log->file.stream() << "vantrel run " << LocalTimestamp() << " "
                     << EscapedUtf8Text(options.words.empty()
                                            ? std::string()
                                            : options.words[0])
                     << "\n"
                     << std::flush;
  return Status();
}

// *busy is set when another run works on the board; this one then writes
// nothing.  With a log, a run started as root works with the board
// owner's ids as its effective ones until the log is open.
Status RunPasses(RunContext& ctx, const Options& options, WebLists* web,
                 bool* busy, RunLog* log) {
  const std::vector<std::string>& words = options.words;
  if (words.empty() || words[0].empty())
    return Status::Fatal(ErrorKind::ConfigError,
                         "No Config File Specified on CmdLine");
  ctx.mutable_settings().UpdateFromCdRom =
      words.size() > 1 && words[1] == "UPDATEFROMCDROM";
  ctx.screen.HideCursor();
  VANTREL_RETURN_IF_FAILED(ReadSettings(ctx, words[0]));
  if (log && ctx.privileges) {
    VANTREL_RETURN_IF_FAILED(ctx.privileges->ActAsOwnerOf(
        ctx.host.HostPath(ctx.settings().SpitfireDir)));
    ctx.host.FilesChangedByOthers();
  } else {
    VANTREL_RETURN_IF_FAILED(TakeBoardAccount(ctx));
  }
  VANTREL_RETURN_IF_FAILED(StopPoint(ctx));
  DirectoryLock lock;
  if (!LockBoard(ctx, &lock)) {
    *busy = true;
    if (log) log->left_alone = true;
    return Status();
  }
  Result<NodeRecord> node =
      ReadNodeRecord(ctx.disk, ctx.settings().SpitfireDir + kNodeRecordFile);
  if (!node.ok()) return node.status;
  ctx.node = node.value;
  VANTREL_RETURN_IF_FAILED(KeepOutputsOutOfTheBoard(ctx, options, log));
  if (log) VANTREL_RETURN_IF_FAILED(OpenLog(ctx, options, log, true));
  if (web) VANTREL_RETURN_IF_FAILED(PrepareWebLists(ctx, *web));
  VANTREL_RETURN_IF_FAILED(StopPoint(ctx));
  if (ctx.settings().MakeMessageLists) {
    VANTREL_RETURN_IF_FAILED(RunMessageAreaPass(ctx));
    VANTREL_RETURN_IF_FAILED(StopPoint(ctx));
  }
  return RunFileAreaPass(ctx, web);
}

// The passes and the exit code they end with.
int RunToTheEnd(RunContext& ctx, const Options& options, RunLog* log) {
  bool busy = false;
  std::unique_ptr<WebLists> web;
  if (!options.html_dir.empty() || !options.json_path.empty())
    web = std::make_unique<WebLists>(
        WebListOptions{options.html_dir, options.json_path, options.level});
  Status status = RunPasses(ctx, options, web.get(), &busy, log);
  // A pass cut short leaves the web outputs' last areas to be told.
  if (web) web->Settle(ctx);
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
int RunAndNameDrives(RunContext& ctx, const Options& options,
                     RunLog* log = nullptr) {
  int code = RunToTheEnd(ctx, options, log);
  NameUnmappedDrives(ctx);
  return code;
}

// A real run that appends its change record to a log.  The log is opened
// once the board's places are known and before anything of the board is
// written, so that nothing is done that the log would not hold; a run that
// ends before (its configuration unreadable) is recorded all the same.  A
// line that cannot be written to the log is a failed write.
int RunWithLog(RunContext& ctx, const Options& options) {
  RunLog log(options.log_path);
  if (!options.words.empty())
    log.places.config_file = ctx.host.HostPath(options.words[0]);
  RecordingDisk disk(ctx.disk);
  RunContext recorded(ctx, disk);
  ChangeRecord record(log.file.stream());
  recorded.record = &record;
  log.file.OnWriteFailure([&](const std::string& cause) {
    // Written with the rights it was opened with: no account to name.
    ctx.err << "vantrel: cannot write the log " << options.log_path << ": "
            << cause << "\n";
    ctx.err.flush();
    recorded.write_failed = true;
  });
  int code = RunAndNameDrives(recorded, options, &log);
  if (!log.file.is_open() && !log.left_alone) {
    std::string where = WhereInBoard(log.places, options.log_path);
    if (!where.empty()) return code;
    Status opened = OpenLog(recorded, options, &log, false);
    if (!opened.ok()) {
      ctx.err << "vantrel: " << opened.failure().message << "\n";
      ctx.err.flush();
    }
  }
  if (!log.file.is_open()) return code;
  disk.TellRecord(record);
  record.Finish();
  if (code == 0 && log.file.failed()) code = dos::kWriteFailure;
  log.file.stream() << "exit code " << code << "\n" << std::flush;
  // The record is on the disk before the run ends.
  if (!log.file.failed()) {
    if (int err = log.file.Sync()) {
      ctx.err << "vantrel: cannot write the log " << options.log_path << ": "
              << HostErrorText(err) << "\n";
      ctx.err.flush();
      log.file.MarkFailed();
    }
  }
  if (code == 0 && log.file.failed()) code = dos::kWriteFailure;
  return code;
}

// A dry run: the same run on a file layer that holds back every write,
// its change record (and the diffs) on `out`.
// The dry run's child processes: none is started, so the archiver is
// reported as not run.
class StartsNothing : public ProcessRunner {
 public:
  std::string FindProgram(const std::string&) override { return ""; }
  std::string FindHostProgram(const std::string&) override { return ""; }
  int Run(const std::string&, const std::vector<std::string>&) override {
    return -1;
  }
  std::string RunsNothingBecause() const override { return "dry run"; }
};

int RunDry(RunContext& ctx, const Options& options, std::ostream& out) {
  WithholdingDisk held(ctx.disk, ctx.hints, ctx.host);
  RecordingDisk disk(held);
  ChangeRecord record(out);
  StartsNothing no_processes;
  RunContext dry(ctx, disk, held, held, no_processes);
  dry.record = &record;
  dry.dry_run = true;
  // Each listing's diff follows its area's lines, so that no more than an
  // area's listings are held for it.  The master-list area's listing is
  // replaced twice and gets one diff, from what is on the disk to what the
  // run would leave, after its last pass.
  struct Diff {
    std::string path;
    std::string old_bytes;
    std::shared_ptr<const std::string> new_bytes;
  };
  std::vector<Diff> diffs;
  auto write_diffs = [&](const std::string& keep) {
    std::vector<Diff> kept;
    for (Diff& diff : diffs) {
      if (diff.path == keep) {
        kept.push_back(std::move(diff));
        continue;
      }
      WriteListingDiff(out, diff.path, diff.old_bytes, *diff.new_bytes);
    }
    diffs.swap(kept);
  };
  std::string master_listing;  // once the master-list area is met
  int master_area = 0;
  if (options.diff) {
    held.SetReplacedCallback([&](const std::string& path, std::string old_bytes,
                                 std::shared_ptr<const std::string> new_bytes) {
      // Asked while the pass runs: its end switches the master list off.
      if (dry.settings().MakeMasterList)
        master_area = dry.settings().MasterListArea;
      for (Diff& diff : diffs)
        if (diff.path == path) {
          diff.new_bytes = std::move(new_bytes);
          return;
        }
      diffs.push_back({path, std::move(old_bytes), std::move(new_bytes)});
    });
    record.SetAreaWritten([&](int number, bool with_master_entries) {
      // The area's own listing is the first replaced in its block (the
      // archive may follow).
      if (number == master_area && !with_master_entries && !diffs.empty())
        master_listing = diffs.front().path;
      write_diffs(with_master_entries ? std::string() : master_listing);
    });
  }
  int code = RunAndNameDrives(dry, options);
  disk.TellRecord(record);
  record.Finish();
  write_diffs(std::string());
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
  WithholdingDisk held(ctx.disk, ctx.hints, ctx.host);
  RunContext looking(ctx, held, held, held);
  Status status = MakeReport(looking, options, out);
  int code = status.ok() ? 0 : EndRun(looking, status);
  NameUnmappedDrives(looking);
  return code;
}

}  // namespace

int RunVantrel(RunContext& ctx, const Options& options, std::ostream& out) {
  ctx.disk.SetNoticeStream(&ctx.err, ctx.error_lines_utf8);
  ctx.add_new = options.add_new;
  ctx.run_began = ctx.clock.Now();
  ctx.join_continuations = options.join_continuations;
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
  if (parsed.options.help || parsed.options.version) {
    ctx.err << (parsed.options.help ? UsageText()
                                    : std::string(kVersionTitle) + "\n");
    return 0;
  }
  return RunVantrel(ctx, parsed.options, ctx.err);
}

}  // namespace vantrel
