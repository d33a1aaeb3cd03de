// What every pass works with, handed down explicitly: the settings, the node
// record, the screen, the file layer, the clock, child processes and the
// console's error stream.
#ifndef VANTREL_CORE_RUN_CONTEXT_H_
#define VANTREL_CORE_RUN_CONTEXT_H_

#include <functional>
#include <ostream>
#include <string>

#include "board/node_record.h"
#include "core/settings.h"
#include "host/stop_signals.h"
#include "support/clock.h"

namespace vantrel {

class ChangeRecord;
class DiskHints;
class DiskInterface;
class HostTools;
class Privileges;
class ProcessRunner;
class Screen;

// What a run carries besides the devices it works through.  A run that
// goes on over another file layer (the log's, the dry run's, the report's)
// copies it whole, so a member added here goes along without more ado.
class RunState {
 public:
  // The configuration as ReadSettings and the command line left it.  The
  // passes only read it.
  const Settings& settings() const { return settings_; }
  // For filling the settings before the passes run: ReadSettings, the
  // command line's update switch, and tests that set up a board.
  Settings& mutable_settings() { return settings_; }

  // The only write to the settings once the passes run, made at the end
  // of the file-area pass: the master list is packed and the file-area
  // bulletins have their footers, and the master-list area, then scanned
  // and rewritten once more with the two new entries, must go into neither
  // of them again.
  void EndMasterListAndFileLists() {
    settings_.MakeMasterList = false;
    settings_.MakeFileLists = false;
  }

  NodeRecord node;
  // Asked at each plain report: true while a terminal shows the screen.
  // Error boxes are then seen there and not written to the error stream;
  // their lines go to `shown_in_box`, which repeats them should the
  // terminal stop showing the screen (a window made too small).
  std::function<bool()> screen_on_terminal = [] { return false; };
  std::function<void(const std::string&)> shown_in_box =
      [](const std::string&) {};
  // Set when a listing could not be written or the host's archiver did not
  // make the archive: the run goes on and keeps the old file, and a
  // completed run then ends with the write-failure exit code.
  bool write_failed = false;
  // Called before an error line is shown: lets out first what waits for
  // an earlier area's listing to be put in place (its own error line), so
  // that error lines come in area order.  None outside the file-area pass.
  std::function<void()> before_error_line;
  // Takes the board owner's account when the run is root; none in tests
  // that never switch.
  Privileges* privileges = nullptr;
  // A dry run: the file layer holds every write back, and the archiver
  // is not run (the archive on the disk counts as made).
  bool dry_run = false;
  // --add-new: the files no listing line names are entered at its end
  // (fileareas/new_files.h).  `run_began` is when the run started, in
  // seconds since 1970: a file changed after it is left for the next run.
  bool add_new = false;
  int64_t run_began = 0;
  // Indented description lines of other boards' listings are joined onto
  // their entry line with 02h (--join-continuations).
  bool join_continuations = false;
  // Told what the run decided (removed lines, refreshed sizes, files
  // written); none when no change record is kept.
  ChangeRecord* record = nullptr;
  // Board bytes in error lines are decoded from CP437 to UTF-8 when the
  // locale's character set is UTF-8 (the screen's rule), otherwise shown
  // as \xNN from 80h up; control bytes are always escaped.
  bool error_lines_utf8 = true;
  // False with VANTREL_HELPER_THREADS=0: the passes start no thread of
  // their own either (the web outputs are then written on this thread).
  bool helper_threads = true;
  // Asked between the run's steps: the stop signal received, 0 while none.
  std::function<int()> stop_signal = ReceivedStopSignal;

 private:
  Settings settings_;
};

struct RunContext : RunState {
  // The file layer comes as its three interfaces (one object may be all
  // three, as the real layer is): its file operations, the hints the
  // passes give it, and what the host's own programs need of it.
  RunContext(Screen& screen, DiskInterface& disk, DiskHints& hints,
             HostTools& host, ProcessRunner& processes, Clock& clock,
             std::ostream& err)
      : screen(screen),
        disk(disk),
        hints(hints),
        host(host),
        processes(processes),
        clock(clock),
        err(err) {}
  // The same run over another file layer: the state is copied as it
  // stands, and what the run sets in the copy stays there.  This one
  // changes the file operations alone (the change record's layer).
  RunContext(const RunContext& run, DiskInterface& other_disk)
      : RunContext(run, other_disk, run.hints, run.host) {}
  RunContext(const RunContext& run, DiskInterface& other_disk,
             DiskHints& other_hints, HostTools& other_host)
      : RunContext(run, other_disk, other_hints, other_host, run.processes) {}
  // The same over other child processes too (the dry run's, which start
  // none).
  RunContext(const RunContext& run, DiskInterface& other_disk,
             DiskHints& other_hints, HostTools& other_host,
             ProcessRunner& other_processes)
      : RunState(run),
        screen(run.screen),
        disk(other_disk),
        hints(other_hints),
        host(other_host),
        processes(other_processes),
        clock(run.clock),
        err(run.err) {}

  Screen& screen;
  DiskInterface& disk;
  DiskHints& hints;
  HostTools& host;
  ProcessRunner& processes;
  Clock& clock;
  // Where plain one-line reports go: error boxes when no terminal shows the
  // screen, and the run-time I/O error line.
  std::ostream& err;
};

}  // namespace vantrel

#endif  // VANTREL_CORE_RUN_CONTEXT_H_
