// The real binary where the host is not kind to it: run by root over a
// board that another account owns, installed execute-only, with standard
// error on a closed pipe, stopped by a signal while the archiver runs,
// with a PATH that holds a broken zip or no PATH at all, and with standard
// output full or closed.  Every run here has a time limit: a run that
// hangs is killed and fails its test instead of holding up the whole
// suite.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/child_run.h"
#include "fixtures/other_users.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

ProgramOutput RunToTheEnd(const Launch& launch) {
  Child child(launch);
  EXPECT_TRUE(child.started());
  ProgramOutput output = child.Wait();
  EXPECT_FALSE(child.timed_out())
      << (launch.program.empty() ? "vantrel" : launch.program)
      << " ran past its time limit";
  return output;
}

bool IsRoot() { return ::geteuid() == 0; }

// Every entry below `root` whose owner is not `user`, by relative path.
std::vector<std::string> NotOwnedBy(const std::string& root, uid_t user) {
  std::vector<std::string> others;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) == 0 && st.st_uid != user)
      others.push_back(fs::relative(entry.path(), root).string() + " (uid " +
                       std::to_string(st.st_uid) + ")");
  }
  return others;
}

void WriteScript(const std::string& path, const std::string& body,
                 mode_t mode = 0755) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), mode);
}

// Message lists, file lists, headers and the master list (in area 2), all
// on; area 3's listing is missing, which gives a line on standard error
// early in the file areas.
BoardDescription WorkingBoard() {
  BoardDescription board = BoardWithConfig(
      {"Test Board", "Test Sysop", "Y", "C:\\SF\\", "N", "Y 2", "ALLFILES.TXT",
       "Z", "Y 1", "Y 1", "Y 1", "Every file on the board", "10", "", "", "N"});
  board.conferences[0].message_count = 3;
  FileAreaDescription uploads =
      Area("Uploads", "C:\\FILES\\UPLOADS\\",
           {"NEW.ZIP        0,004  03-01-96  A new file",
            "OLD.ZIP        0,009  03-01-96  An old file"});
  uploads.files = {{"NEW.ZIP", 40}, {"OLD.ZIP", 90}};
  FileAreaDescription master =
      Area("Master Lists", "C:\\FILES\\MASTER\\",
           {"NEWFILES.TXT   0,100  03-04-96  New this week"});
  master.files = {{"NEWFILES.TXT", 100}};
  FileAreaDescription missing = Area("Missing", "C:\\FILES\\MISSING\\");
  missing.has_listing = false;
  board.areas = {uploads, master, missing};
  return board;
}

// The board's run: its configuration, its drives, in its root.
Launch BoardLaunch(const BuiltBoard& board,
                   std::vector<std::string> path = {}) {
  Launch launch;
  launch.arguments = board.Arguments();
  launch.environment = board.Environment();
  launch.environment.insert(launch.environment.end(), path.begin(), path.end());
  launch.working_dir = board.root();
  return launch;
}

// A PKZIP.EXE in the board's own directory (the run's current directory),
// which the DOS search takes first.
std::string PlantArchiver(const BuiltBoard& board, const std::string& body) {
  const std::string path = board.root() + "/PKZIP.EXE";
  WriteScript(path, body);
  return path;
}

// Root over a board that another account owns works as that account: the
// files it creates belong to it, and a PKZIP.EXE that account put in the
// board's directory runs with that account's user, group and groups, not
// root's.  An owner without a passwd entry gets the directory's group.
TEST(RootRunTest, WorksAsTheBoardsOwner) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to hand the board to another user";
  struct Case {
    const char* what;
    int owner;
  } cases[] = {
      {"owner with a passwd entry (nobody)", 65534},
      {"owner known by number only", 54321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltBoard board(WorkingBoard());
    ASSERT_TRUE(board.built()) << board.error();
    if (std::string why = WhyOthersCannotReach(board.root()); !why.empty())
      GTEST_SKIP() << why;
    PlantArchiver(board,
                  "PATH=/usr/bin:/bin\n{ id -u; id -g; id -G; } >RAN-AS.TXT\n");
    GiveTo(board.root(), c.owner);

    ProgramOutput run = RunToTheEnd(BoardLaunch(board, {"PATH=/usr/bin:/bin"}));
    ASSERT_EQ(0, run.exit_code) << run.err;
    EXPECT_EQ(
        "vantrel: File Error.... C:\\FILES\\MISSING\\SFFILES.BBS Not Found\n"
        "vantrel: File Error.... C:\\FILES\\MISSING\\SFFILES.BAK Cannot Open\n"
        "vantrel: archiver PKZIP.EXE (./PKZIP.EXE) exited with status 0\n",
        run.err);
    const std::string id = std::to_string(c.owner) + "\n";
    EXPECT_EQ(id + id + id, ReadWholeFile(board.root() + "/RAN-AS.TXT"));
    // What the run wrote is there, and nothing of the board is root's.
    for (const char* written :
         {"C:\\SF\\TEXT\\MGlst10.BBS", "C:\\SF\\TEXT\\Filst10.CLR",
          "C:\\FILES\\UPLOADS\\SFFILES.BAK", "C:\\FILES\\MASTER\\ALLFILES.TXT"})
      EXPECT_TRUE(fs::exists(board.Host(written))) << written;
    EXPECT_EQ(std::vector<std::string>{},
              NotOwnedBy(board.root(), static_cast<uid_t>(c.owner)));
  }
}

// A root run's log is root's: opened with root's rights in a directory
// only root may enter, once the board's directories are known.  An
// archiver the board's account planted finds no descriptor of it (nor any
// other beyond its standard streams) to write forged lines into.  The site
// is written as the board's owner, and the line that says it cannot be
// names that account.
TEST(RootRunTest, TheLogIsRootsAndNoChildInheritsADescriptor) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to hand the board to another user";
  BuiltBoard board(WorkingBoard());
  ASSERT_TRUE(board.built()) << board.error();
  if (std::string why = WhyOthersCannotReach(board.root()); !why.empty())
    GTEST_SKIP() << why;
  PlantArchiver(board, "PATH=/usr/bin:/bin\nexec >FDS.TXT\nls -l /proc/$$/fd\n"
                       "for fd in 3 4 5 6 7 8 9 10 11 12; do\n"
                       "  (echo forged >&$fd) 2>/dev/null\ndone\n");
  GiveTo(board.root(), kNobody);
  ScratchDirectory private_dir;
  ::chmod(private_dir.path().c_str(), 0700);
  const std::string log = private_dir.path() + "/run.log";

  Launch launch = BoardLaunch(board, {"PATH=/usr/bin:/bin"});
  launch.arguments.insert(launch.arguments.begin(), {"--log", log});
  ProgramOutput run = RunToTheEnd(launch);
  EXPECT_EQ(0, run.exit_code) << run.err;
  struct stat st;
  ASSERT_EQ(0, ::stat(log.c_str(), &st));
  EXPECT_EQ(0u, st.st_uid);
  const std::string record = ReadWholeFile(log);
  EXPECT_EQ(0u, record.find("vantrel run "));
  EXPECT_NE(std::string::npos, record.find("\nexit code 0\n"));
  EXPECT_EQ(std::string::npos, record.find("forged"));
  // The shell's descriptors: the standard three and its own script.
  const std::string fds = ReadWholeFile(board.root() + "/FDS.TXT");
  std::istringstream lines(fds);
  for (std::string line; std::getline(lines, line);) {
    size_t arrow = line.find(" -> ");
    if (arrow == std::string::npos) continue;
    size_t number = line.rfind(' ', arrow - 1) + 1;
    int fd = std::stoi(line.substr(number, arrow - number));
    EXPECT_TRUE(fd <= 2 || line.find("PKZIP.EXE") != std::string::npos) << fds;
  }

  const std::string site = private_dir.path() + "/site";
  launch.arguments.insert(launch.arguments.begin(), {"--html", site});
  run = RunToTheEnd(launch);
  EXPECT_EQ(1, run.exit_code);
  EXPECT_EQ("vantrel: cannot write the site into " + site +
                " as user nobody (uid 65534): Permission denied\n",
            run.err);
  EXPECT_FALSE(fs::exists(site));
}

// A link at the Spitfire directory's name that another account owns gives
// that account's rights, though root owns the directory it leads to: the
// run may read the board but not write root's bulletins.
TEST(RootRunTest, AnotherAccountsLinkAtTheBoardsNameGivesThatAccountsRights) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to hand the link to another user";
  BuiltBoard board(WorkingBoard());
  ASSERT_TRUE(board.built()) << board.error();
  ::chmod(board.root().c_str(), 0755);
  if (std::string why = WhyOthersCannotReach(board.root()); !why.empty())
    GTEST_SKIP() << why;
  const std::string dir = board.root() + "/SF";
  fs::rename(dir, board.root() + "/SF.REAL");
  fs::create_directory_symlink("SF.REAL", dir);
  ::lchown(dir.c_str(), 54321, 54321);
  const BoardTree before = ReadBoardTree(board.root());

  ProgramOutput run = RunToTheEnd(BoardLaunch(board));
  EXPECT_EQ(5, run.exit_code) << run.err;
  EXPECT_EQ(
      "vantrel: runtime error 5 creating C:\\SF\\TEXT\\MGlst10.BBS: access denied\n",
      run.err);
  EXPECT_EQ("", TreeDifferences(before, ReadBoardTree(board.root())));
}

// Root that cannot take the owner's account (here it lacks the right to
// change its ids) refuses the run with one line and exit code 77, before
// it has read or written anything of the board.
TEST(RootRunTest, FailedSwitchEndsTheRunBeforeTheBoard) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to hand the board to another user";
  const std::string setpriv = "/usr/bin/setpriv";
  Launch probe;
  probe.program = setpriv;
  probe.arguments = {"--bounding-set", "-setuid,-setgid", "/bin/true"};
  if (::access(setpriv.c_str(), X_OK) != 0 || RunToTheEnd(probe).exit_code != 0)
    GTEST_SKIP() << "setpriv cannot drop capabilities here";
  BuiltBoard board(WorkingBoard());
  ASSERT_TRUE(board.built()) << board.error();
  GiveTo(board.root(), kNobody);
  const BoardTree before = ReadBoardTree(board.root());

  Launch launch = BoardLaunch(board);
  launch.program = setpriv;
  launch.arguments.insert(
      launch.arguments.begin(),
      {"--bounding-set", "-setuid,-setgid", VANTREL_BINARY});
  ProgramOutput run = RunToTheEnd(launch);
  EXPECT_EQ(77, run.exit_code) << run.err;
  EXPECT_EQ("vantrel: cannot switch to user 65534, the owner of " +
                board.Host("C:\\SF\\") +
                ": initgroups: Operation not permitted\n",
            run.err);
  EXPECT_EQ("", TreeDifferences(before, ReadBoardTree(board.root())));
}

// A binary installed execute-only (0711) cannot read itself for its
// self-check when another user runs it; that is no damage, and the run
// goes on.
TEST(SelfCheckTest, ExecuteOnlyBinaryRunsForOtherUsers) {
  if (!IsRoot())
    GTEST_SKIP() << "needs root to run the program as another user";
  ScratchDirectory install;
  ::chmod(install.path().c_str(), 0755);
  if (std::string why = WhyOthersCannotReach(install.path() + "/x");
      !why.empty())
    GTEST_SKIP() << why;
  const std::string binary = install.path() + "/vantrel";
  fs::copy_file(VANTREL_BINARY, binary);
  ::chmod(binary.c_str(), 0711);
  BuiltBoard board(WorkingBoard());
  ASSERT_TRUE(board.built()) << board.error();
  ::chmod(board.root().c_str(), 0755);
  PlantArchiver(board, "exit 0\n");
  GiveTo(board.root(), kNobody);

  Launch launch = BoardLaunch(board);
  launch.program = binary;
  launch.user_id = 65534;
  ProgramOutput run = RunToTheEnd(launch);
  EXPECT_EQ(0, run.exit_code) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("damaged")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("archiver PKZIP.EXE")) << run.err;
}

// With standard output and standard error on a pipe that nobody reads
// (`vantrel CFG 2>&1 | head -0`), every line on standard error fails to
// be written, and the run still does all its work: the board ends exactly
// as after a run whose lines were read.
TEST(ClosedPipeTest, EveryOutputIsCompleteWhenStandardErrorIsClosed) {
  BuiltBoard reference(WorkingBoard());
  BuiltBoard board(WorkingBoard());
  ASSERT_TRUE(reference.built() && board.built());
  PlantArchiver(reference, "exit 0\n");
  PlantArchiver(board, "exit 0\n");

  ProgramOutput complete = RunToTheEnd(BoardLaunch(reference));
  ASSERT_EQ(0, complete.exit_code) << complete.err;
  ASSERT_NE(std::string::npos, complete.err.find("archiver PKZIP.EXE"))
      << complete.err;

  Launch launch = BoardLaunch(board);
  launch.out = Sink::kClosedPipe;
  launch.err = Sink::kClosedPipe;
  ProgramOutput run = RunToTheEnd(launch);
  EXPECT_EQ(0, run.exit_code);
  EXPECT_EQ(0, run.signal);
  EXPECT_EQ("", TreeDifferences(ReadBoardTree(reference.root()),
                                ReadBoardTree(board.root())));
  EXPECT_NE(std::string::npos,
            board.Read("C:\\FILES\\MASTER\\SFFILES.BBS").find("ALLFILES.TXT "));
}

// A stop signal while the archiver runs: the signal is passed on to the
// archiver (a signal sent to the program alone would not reach it), the
// run stops once the archiver has ended (killed after five seconds when
// it ignores the signal), the terminal is handed back with the cursor
// shown and the colours reset, and the exit code is 128 plus the
// signal's number.  Every listing is whole and no file is left that a
// complete run does not leave.
TEST(StopSignalTest, StopWhileTheArchiverRuns) {
  struct Case {
    const char* what;
    int signal_number;
    int exit_code;
    const char* line;
    bool archiver_ignores_it;
  } cases[] = {
      {"SIGTERM", SIGTERM, 143, "vantrel: stopped by SIGTERM\n", false},
      {"SIGINT", SIGINT, 130, "vantrel: stopped by SIGINT\n", false},
      {"SIGHUP", SIGHUP, 129, "vantrel: stopped by SIGHUP\n", false},
      {"SIGTERM, archiver ignores it", SIGTERM, 143,
       "vantrel: stopped by SIGTERM\n", true},
  };
  BuiltBoard reference(WorkingBoard());
  ASSERT_TRUE(reference.built());
  PlantArchiver(reference, "exit 0\n");
  ASSERT_EQ(0, RunToTheEnd(BoardLaunch(reference)).exit_code);
  const BoardTree complete = ReadBoardTree(reference.root());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltBoard board(WorkingBoard());
    ASSERT_TRUE(board.built());
    const std::string started = board.root() + "/STARTED";
    // The archiver notes its pid (exec keeps it for sleep) and blocks.
    PlantArchiver(board,
                  std::string("PATH=/usr/bin:/bin\n") +
                      (c.archiver_ignores_it ? "trap '' TERM INT HUP\n" : "") +
                      "echo $$ >STARTED.NEW && mv STARTED.NEW STARTED\n"
                      "exec /bin/sleep 20\n");
    Launch launch = BoardLaunch(board);
    launch.out = Sink::kTerminal;
    launch.environment.push_back("TERM=xterm");
    Child child(launch);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.PumpUntil([&] { return fs::exists(started); }))
        << "the archiver did not start";
    const pid_t archiver =
        static_cast<pid_t>(std::stoi(ReadWholeFile(started)));
    const auto signalled = Clock::now();
    child.Kill(c.signal_number);
    ProgramOutput run = child.Wait(std::chrono::seconds(30));
    const auto took = Clock::now() - signalled;
    ASSERT_FALSE(child.timed_out());

    EXPECT_EQ(c.exit_code, run.exit_code) << run.err;
    EXPECT_EQ(c.line, run.err);
    EXPECT_TRUE(::kill(archiver, 0) != 0 && errno == ESRCH)
        << "the archiver still runs";
    EXPECT_LT(took, std::chrono::seconds(c.archiver_ignores_it ? 15 : 4));
    if (c.archiver_ignores_it) {
      EXPECT_GE(took, std::chrono::seconds(4));
    }

    // The terminal: the cursor was hidden while the screen was drawn, and
    // the last bytes show it again and reset the colours.
    const std::string& bytes = child.terminal_bytes();
    ASSERT_NE(std::string::npos, bytes.find("\x1b[?25l"));
    EXPECT_GT(bytes.rfind("\x1b[?25h"), bytes.rfind("\x1b[?25l"));
    EXPECT_GT(bytes.rfind("\x1b[0m"), bytes.rfind("\x1b[0;"));

    // The areas' listings are those of a complete run; the master-list
    // area has not had its entries yet; nothing else was left behind.
    const BoardTree tree = ReadBoardTree(board.root());
    const std::string uploads = "FILES/UPLOADS/SFFILES.BBS";
    EXPECT_EQ(complete.at(uploads), tree.at(uploads));
    EXPECT_EQ(std::string::npos,
              tree.at("FILES/MASTER/SFFILES.BBS").find("ALLFILES.TXT "));
    for (const auto& [path, bytes_of_file] : tree)
      if (path != "STARTED") {
        EXPECT_TRUE(complete.count(path))
            << path << " is not left by a complete run";
      }
  }
}

// The host's zip is searched on PATH only, executable regular files only:
// a zip that cannot run earlier on PATH, and a script named Zip in the
// board's directory, are passed over.  A PKZIP.EXE that cannot run is
// passed over too (the DOS search still starts in the current directory).
// Without PATH the system's default path is searched, as execvp does.
TEST(ArchiverSearchTest, OnlyProgramsThatCanRunAreTaken) {
  std::string default_path;
  {
    size_t size = ::confstr(_CS_PATH, nullptr, 0);
    default_path.resize(size);
    ::confstr(_CS_PATH, default_path.data(), size);
    default_path.resize(size > 0 ? size - 1 : 0);
  }
  std::string default_zip;
  for (size_t start = 0; start <= default_path.size() && default_zip.empty();) {
    size_t colon = default_path.find(':', start);
    if (colon == std::string::npos) colon = default_path.size();
    const std::string candidate =
        default_path.substr(start, colon - start) + "/zip";
    if (::access(candidate.c_str(), X_OK) == 0) default_zip = candidate;
    start = colon + 1;
  }
  if (default_zip.empty())
    GTEST_SKIP() << "zip is not installed on the default path";

  struct Case {
    const char* what;
    bool path_set;
  } cases[] = {{"PATH with a broken zip first", true}, {"PATH unset", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuiltBoard board(WorkingBoard());
    ASSERT_TRUE(board.built());
    const std::string broken = board.root() + "/broken-bin";
    const std::string good = board.root() + "/good-bin";
    fs::create_directories(broken);
    fs::create_directories(good);
    WriteScript(broken + "/zip", "exit 9\n", 0644);
    fs::create_symlink(default_zip, good + "/zip");
    // Would run if the current directory were searched, or names matched
    // in any case.
    WriteScript(board.root() + "/Zip", ": >WRONG-ZIP-RAN\n");
    WriteScript(board.root() + "/zip", ": >WRONG-ZIP-RAN\n");
    WriteScript(board.root() + "/PKZIP.EXE", ": >PKZIP-RAN\n", 0644);

    std::vector<std::string> path;
    if (c.path_set) path.push_back("PATH=" + broken + ":" + good);
    ProgramOutput run = RunToTheEnd(BoardLaunch(board, path));
    ASSERT_EQ(0, run.exit_code) << run.err;
    const std::string zip = c.path_set ? good + "/zip" : default_zip;
    EXPECT_NE(std::string::npos, run.err.find("vantrel: archiver zip (" + zip +
                                              ") exited with status 0\n"))
        << run.err;
    EXPECT_TRUE(fs::exists(board.Host("C:\\FILES\\MASTER\\ALLFILES.ZIP")));
    EXPECT_FALSE(fs::exists(board.root() + "/WRONG-ZIP-RAN"));
    EXPECT_FALSE(fs::exists(board.root() + "/PKZIP-RAN"));
  }
}

// --help and --version whose text cannot be written end with exit code 1
// and one line on standard error.
TEST(CommandLineOutputTest, HelpAndVersionReportAFailedWrite) {
  struct Case {
    const char* option;
    Sink out;
    const char* line;
  } cases[] = {
      {"--version", Sink::kFull,
       "vantrel: cannot write to standard output: No space left on device\n"},
      {"--help", Sink::kFull,
       "vantrel: cannot write to standard output: No space left on device\n"},
      {"--version", Sink::kClosed,
       "vantrel: cannot write to standard output: Bad file descriptor\n"},
      {"--help", Sink::kClosedPipe,
       "vantrel: cannot write to standard output: Broken pipe\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Launch launch;
    launch.arguments = {c.option};
    launch.out = c.out;
    ProgramOutput run = RunToTheEnd(launch);
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(c.line, run.err);
  }
}

}  // namespace
}  // namespace vantrel
