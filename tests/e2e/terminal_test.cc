// The real binary on a pseudo-terminal whose window size is set before it
// starts, with TERM, NO_COLOR and the locale variables as people have
// them.  The run without a configuration file ends at once with a fatal
// error box, which is enough to tell whether the screen was drawn, with
// which colours and which characters, and where the message went.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/child_run.h"

namespace vantrel {
namespace {

constexpr char kPlainLine[] =
    "vantrel: Error With Config File... No Config File Specified on CmdLine "
    "Program Terminated....\n";

struct TerminalRun {
  ProgramOutput output;
  std::string terminal;  // the bytes the program wrote to its terminal
};

TerminalRun RunOnTerminal(unsigned short columns, unsigned short rows,
                          std::vector<std::string> environment) {
  Launch launch;
  launch.environment = std::move(environment);
  launch.out = Sink::kTerminal;
  launch.window_columns = columns;
  launch.window_rows = rows;
  Child child(launch);
  EXPECT_TRUE(child.started());
  TerminalRun run{child.Wait(), child.terminal_bytes()};
  EXPECT_FALSE(run.output.timed_out) << "the run passed its time limit";
  return run;
}

// Whether every SGR sequence in the bytes is the bare reset.
bool OnlyResets(const std::string& bytes) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    size_t end = bytes.find_first_of("ABCDHJKfhlm", at + 2);
    if (end == std::string::npos) return false;
    if (bytes[end] == 'm' && bytes.compare(at, end - at + 1, "\x1b[0m") != 0)
      return false;
  }
  return true;
}

bool AllAscii(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

TEST(TerminalRunTest, DrawnOnlyWhereTheTerminalCanShowIt) {
  enum Look { kPlain, kColour, kMonochrome };
  struct Case {
    const char* what;
    unsigned short columns, rows;
    std::vector<std::string> environment;
    Look look;
  } cases[] = {
      {"80x25", 80, 25, {"TERM=xterm"}, kColour},
      {"larger", 132, 50, {"TERM=xterm"}, kColour},
      {"size unknown (0x0)", 0, 0, {"TERM=vt100"}, kColour},
      {"60x18", 60, 18, {"TERM=xterm"}, kPlain},
      {"79x25", 79, 25, {"TERM=xterm"}, kPlain},
      {"80x24", 80, 24, {"TERM=xterm"}, kPlain},
      {"TERM=dumb", 80, 25, {"TERM=dumb"}, kPlain},
      {"TERM unset", 80, 25, {}, kPlain},
      {"NO_COLOR", 80, 25, {"TERM=xterm", "NO_COLOR=1"}, kMonochrome},
      {"NO_COLOR empty", 80, 25, {"TERM=xterm", "NO_COLOR="}, kColour},
      {"NO_COLOR, small", 40, 25, {"TERM=xterm", "NO_COLOR=1"}, kPlain},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun run = RunOnTerminal(c.columns, c.rows, c.environment);
    EXPECT_EQ(1, run.output.exit_code);
    if (c.look == kPlain) {
      EXPECT_EQ(std::string::npos, run.terminal.find('\x1b'))
          << "escape sequences on a terminal that cannot show the screen";
      EXPECT_EQ(kPlainLine, run.output.err);
      continue;
    }
    // The box on the screen, the message not repeated on standard error,
    // the terminal handed back at the end.
    EXPECT_NE(std::string::npos, run.terminal.find("\x1b[2J"));
    EXPECT_NE(std::string::npos, run.terminal.find("╔═══"));
    EXPECT_NE(std::string::npos,
              run.terminal.find("No Config File Specified on CmdLine"));
    EXPECT_EQ("", run.output.err);
    EXPECT_NE(std::string::npos, run.terminal.rfind("\x1b[0m\x1b[?25h"));
    if (c.look == kColour) {
      EXPECT_NE(std::string::npos, run.terminal.find("\x1b[0;30;41m"));
    } else {
      EXPECT_TRUE(OnlyResets(run.terminal)) << run.terminal;
    }
  }
}

TEST(TerminalRunTest, CharacterSetFromTheLocaleVariables) {
  enum Charset { kUtf8, kCp437, kAscii };
  struct Case {
    std::vector<std::string> locale;
    Charset charset;
  } cases[] = {
      {{}, kUtf8},
      {{"LANG=en_US.UTF-8"}, kUtf8},
      {{"LANG=de_DE.utf8"}, kUtf8},
      // Whether the locale is generated on this host does not matter.
      {{"LC_ALL=xx_XX.UTF-8", "LANG=C"}, kUtf8},
      {{"LANG=en_US.CP437"}, kCp437},
      {{"LC_CTYPE=IBM437", "LANG=en_US.UTF-8"}, kCp437},
      {{"LANG=C"}, kAscii},
      {{"LANG=POSIX"}, kAscii},
      {{"LC_ALL=", "LC_CTYPE=en_US.ISO-8859-1", "LANG=en_US.UTF-8"}, kAscii},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& v : c.locale) what += v + " ";
    SCOPED_TRACE(what.empty() ? "no locale variable" : what);
    std::vector<std::string> environment = c.locale;
    environment.push_back("TERM=xterm");
    TerminalRun run = RunOnTerminal(80, 25, environment);
    EXPECT_EQ(1, run.output.exit_code);
    ASSERT_NE(std::string::npos, run.terminal.find("\x1b[2J"));
    switch (c.charset) {
      case kUtf8:
        EXPECT_NE(std::string::npos, run.terminal.find("╔═══"));
        break;
      case kCp437:
        EXPECT_NE(std::string::npos, run.terminal.find("\xC9\xCD\xCD\xCD"));
        break;
      case kAscii:
        EXPECT_NE(std::string::npos, run.terminal.find("+---"));
        EXPECT_TRUE(AllAscii(run.terminal));
        break;
    }
  }
}

}  // namespace
}  // namespace vantrel
