// The vantrel binary: builds the host's file layer, screen, processes and
// clock, and hands them to the driver.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "core/status_screen.h"
#include "files/real_disk_interface.h"
#include "host/held_lines.h"
#include "host/privileges.h"
#include "host/real_process.h"
#include "host/screen.h"
#include "host/stop_signals.h"
#include "host/terminal.h"
#include "host/window_change.h"
#include "run/driver.h"
#include "run/options.h"
#include "support/clock.h"

extern char** environ;

namespace {

// The text of --help or --version on standard output; a full or closed
// output is an error (exit code 1), not a silent success.
int PrintToStandardOutput(const std::string& text) {
  errno = 0;
  std::cout << text << std::flush;
  int error = errno;
  if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  if (error == 0) error = errno;
  std::cerr << "vantrel: cannot write to standard output"
            << (error != 0 ? std::string(": ") + std::strerror(error) : "")
            << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  vantrel::InstallSignalHandlers();
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  vantrel::ParsedOptions parsed = vantrel::ParseOptions(words);
  if (!parsed.ok()) {
    std::cerr << vantrel::UsageErrorLine(parsed.usage_error);
    return vantrel::kExitUsageError;
  }
  if (parsed.options.help) return PrintToStandardOutput(vantrel::UsageText());
  if (parsed.options.version)
    return PrintToStandardOutput(std::string(vantrel::kVersionTitle) + "\n");

  vantrel::IgnoreFileSizeSignal();
  vantrel::Screen screen;
  // The screen is drawn only on a terminal that can show it; otherwise
  // every message is a plain line, as without a terminal.
  const vantrel::ScreenDrawing drawing = vantrel::ChooseDrawing(
      vantrel::TerminalMirror::StdoutIsTerminal(), std::getenv("TERM"),
      std::getenv("NO_COLOR"), vantrel::WindowSizeOf(1));
  // A dry run, a report and a JSON document on standard output print
  // there and draw nothing.
  const bool terminal = drawing != vantrel::ScreenDrawing::kPlain &&
                        !parsed.options.dry_run && !parsed.options.report &&
                        parsed.options.json_path != "-";
  // While the screen is drawn on the terminal, error lines wait until the
  // terminal has been handed back, so they are not drawn over.
  vantrel::HeldLines held_errors(std::cerr);
  std::unique_ptr<vantrel::TerminalMirror> mirror;
  if (terminal) {
    vantrel::InstallWindowChangeHandler();
    mirror = std::make_unique<vantrel::TerminalMirror>(
        stdout,
        vantrel::ChooseCharset(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                               std::getenv("LANG")),
        drawing == vantrel::ScreenDrawing::kColour,
        vantrel::StdoutWindowWatch());
    mirror->OnGivenUp([&] { held_errors.ReleaseWithShownLines(); });
    screen.SetMirror(mirror.get());
  }

  if (!vantrel::ExecutableIsReadable()) {
    mirror.reset();
    std::cerr << "vantrel: warning: the program's own executable cannot be "
                 "read; it may be damaged\n";
    return 1;
  }

  // VANTREL_HELPER_THREADS=0 keeps the file layer and the web outputs on
  // this thread alone.
  const char* helpers = std::getenv("VANTREL_HELPER_THREADS");
  const bool helper_threads = !(helpers && std::string(helpers) == "0");
  vantrel::RealDiskInterface disk(vantrel::DriveMap::FromEnvironment(environ),
                                  helper_threads);
  vantrel::RealProcessRunner processes(
      vantrel::ProgramSearchPath(std::getenv("PATH")));
  vantrel::HostPrivileges privileges;
  vantrel::SystemClock clock;
  std::ostream& err = terminal ? held_errors.stream() : std::cerr;
  // The real layer is the run's file operations, hints and host tools.
  vantrel::RunContext ctx{screen, disk, disk, disk, processes, clock, err};
  ctx.screen_on_terminal = [&] { return mirror && mirror->showing(); };
  ctx.shown_in_box = [&](const std::string& line) {
    held_errors.KeepShownLine(line);
  };
  ctx.privileges = &privileges;
  ctx.helper_threads = helper_threads;
  ctx.error_lines_utf8 =
      vantrel::ChooseCharset(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                             std::getenv("LANG")) ==
      vantrel::ScreenCharset::kUtf8;
  int code = vantrel::RunVantrel(ctx, parsed.options, std::cout);
  // Whatever the run replaced is on the disk, names included, before it
  // ends.
  disk.SyncNewNames();
  screen.SetMirror(nullptr);
  mirror.reset();
  held_errors.ReleaseAtEnd();
  return code;
}
