// The vantrel binary: builds the host's file layer, screen, processes and
// clock, and hands them to the driver.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/run_context.h"
#include "run/status_screen.h"
#include "support/clock.h"
#include "support/real_disk_interface.h"
#include "support/real_process.h"
#include "support/screen.h"
#include "support/terminal.h"

extern char** environ;

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!words.empty() && words[0] == "--help") {
    std::cout << vantrel::UsageText();
    return 0;
  }
  if (!words.empty() && words[0] == "--version") {
    std::cout << vantrel::kVersionTitle << "\n";
    return 0;
  }

  vantrel::IgnoreFileSizeSignal();
  vantrel::Screen screen;
  bool terminal = vantrel::TerminalMirror::StdoutIsTerminal();
  std::unique_ptr<vantrel::TerminalMirror> mirror;
  if (terminal) {
    mirror = std::make_unique<vantrel::TerminalMirror>(
        stdout, vantrel::TerminalMirror::LocaleIsUtf8());
    screen.SetMirror(mirror.get());
  }

  if (!vantrel::ExecutableIsReadable()) {
    mirror.reset();
    std::cerr << "vantrel: warning: the program's own executable cannot be "
                 "read; it may be damaged\n";
    return 1;
  }

  const char* path = std::getenv("PATH");
  vantrel::RealDiskInterface disk(vantrel::DriveMap::FromEnvironment(environ));
  vantrel::RealProcessRunner processes(path ? path : "");
  vantrel::SystemClock clock;
  // While the screen is drawn on the terminal, error lines wait until the
  // terminal has been handed back, so they are not drawn over.
  std::ostringstream held_errors;
  std::ostream& err = terminal ? static_cast<std::ostream&>(held_errors)
                               : std::cerr;
  vantrel::RunContext ctx{{}, {}, screen, disk, processes, clock, err,
                          terminal};
  int code = vantrel::RunVantrel(ctx, words);
  screen.SetMirror(nullptr);
  mirror.reset();
  std::cerr << held_errors.str();
  return code;
}
