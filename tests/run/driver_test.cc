#include "run/driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <csignal>

#include "fixtures/faulty_disk.h"
#include "fixtures/program_run.h"
#include "host/privileges.h"
#include "host/screen.h"

namespace vantrel {
namespace {

const char kConfigPath[] = "C:\\VANTREL\\VANTREL.CFG";
const char kNodePath[] = "C:\\SF\\SFNode.Dat";

// A configuration with every list, header and the master list switched
// off: the run reads the board and writes nothing.
std::string QuietConfig() {
  const char* lines[] = {
      "The Board", "Jo Sysop", "N",   "C:\\SF", "N", "N 1", "allfiles.txt",
      "Z",         "N",        "N 1", "N 1",    "",  "",    "",
      "",          "N",
  };
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

std::string NodeRecordBytes(const std::string& text_dir,
                            const std::string& msg_ptr_dir) {
  std::string record(512, '\0');
  record[47] = static_cast<char>(text_dir.size());
  record.replace(48, text_dir.size(), text_dir);
  record[105] = static_cast<char>(msg_ptr_dir.size());
  record.replace(106, msg_ptr_dir.size(), msg_ptr_dir);
  return record;
}

struct DriverTest : testing::Test {
  DriverTest() {
    t.disk.AddFile(kConfigPath, QuietConfig());
    t.disk.AddFile(kNodePath,
                   NodeRecordBytes("C:\\SF\\TEXT\\", "C:\\SF\\MSGS\\"));
    // One file area, on CD-ROM: with CD-ROM areas, lists and the master list
    // all off, the pass reads it and leaves it alone.
    std::string area(256, '\0');
    area[167] = 1;
    t.disk.AddFile("C:\\SF\\SFFArea.DAT", area);
    t.disk.AddDirectory("C:\\SF\\TEXT");
    t.disk.AddDirectory("C:\\SF\\MSGS");
    files_before = t.disk.FileNames();
  }
  int Run(const std::vector<std::string>& words) {
    return RunVantrel(t.ctx, words);
  }
  std::vector<std::string> OpenedPaths() const {
    std::vector<std::string> paths;
    for (const FaultyDisk::Open& open : t.disk.opens())
      paths.push_back(open.path);
    return paths;
  }

  FaultyTestContext t;
  std::vector<std::string> files_before;
};

TEST_F(DriverTest, NoConfigNameEndsBeforeAnythingIsRead) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    FaultyTestContext fresh;
    EXPECT_EQ(1, RunVantrel(fresh.ctx, words));
    EXPECT_TRUE(fresh.disk.opens().empty());
    EXPECT_EQ("No Config File Specified on CmdLine",
              fresh.screen.TextAt(22, 11, 35));
    EXPECT_EQ("Program Terminated....", fresh.screen.TextAt(29, 8, 22));
    // Drawn over whatever was there: no status screen behind the box.
    EXPECT_EQ(' ', fresh.screen.At(1, 1).character);
    EXPECT_EQ(
        "vantrel: Error With Config File... No Config File Specified on CmdLine "
        "Program Terminated....\n",
        fresh.err.str());
  }
}

TEST_F(DriverTest, CompleteRunLeavesTheCursorOnTheBottomRow) {
  EXPECT_EQ(0, Run({kConfigPath}));
  EXPECT_TRUE(t.screen.cursor_visible());
  EXPECT_EQ(1, t.screen.cursor_column());
  EXPECT_EQ(25, t.screen.cursor_row());
  EXPECT_EQ("Thank You for using Vantrel Ver 1.14a",
            t.screen.TextAt(11, 19, 37));
  EXPECT_EQ("The Board", t.screen.TextAt(11, 16, 9));
  EXPECT_EQ("C:\\SF\\TEXT\\", t.ctx.node.TextDir);
  EXPECT_EQ("", t.err.str());
  EXPECT_EQ(files_before, t.disk.FileNames());
  // Message lists are off: SFMConf.DAT is never opened.
  for (const std::string& path : OpenedPaths())
    EXPECT_EQ(std::string::npos, path.find("SFMConf")) << path;
}

TEST_F(DriverTest, UpdateSwitchOnlyExactlyAsWritten) {
  struct Case {
    std::vector<std::string> words;
    bool update;
  } cases[] = {
      {{kConfigPath}, false},
      {{kConfigPath, "UPDATEFROMCDROM"}, true},
      {{kConfigPath, "UPDATEFROMCDROM", "extra"}, true},
      {{kConfigPath, "updatefromcdrom"}, false},
      {{kConfigPath, "UPDATEFROMCDROMX"}, false},
      {{kConfigPath, "UPDATEFROMCD"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : "(none)");
    t.ctx.mutable_settings() = Settings();
    EXPECT_EQ(0, Run(c.words));
    EXPECT_EQ(c.update, t.ctx.settings().UpdateFromCdRom);
  }
}

TEST_F(DriverTest, ConfigErrorEndsBeforeTheBoardIsRead) {
  t.disk.AddFile(kConfigPath, "The Board\r\nJo Sysop\r\n");
  files_before = t.disk.FileNames();
  EXPECT_EQ(1, Run({kConfigPath}));
  EXPECT_EQ("Error in line 6", t.screen.TextAt(22, 11, 15));
  EXPECT_EQ(std::vector<std::string>{kConfigPath}, OpenedPaths());
  EXPECT_EQ(files_before, t.disk.FileNames());
}

TEST_F(DriverTest, MissingNodeRecordEndsTheRun) {
  t.disk.RemoveFile(kNodePath);
  files_before = t.disk.FileNames();
  EXPECT_EQ(1, Run({kConfigPath}));
  EXPECT_EQ("File Error....", t.screen.TextAt(22, 10, 14));
  EXPECT_EQ("Error Resetting SFNode.Dat", t.screen.TextAt(22, 11, 26));
  EXPECT_EQ("Program Terminated....", t.screen.TextAt(29, 8, 22));
  EXPECT_EQ((std::vector<std::string>{kConfigPath, kNodePath}), OpenedPaths());
  EXPECT_EQ(files_before, t.disk.FileNames());
  EXPECT_EQ(std::string::npos, t.screen.RowText(19).find("Thank You"));
}

// The lock on the board's directory is asked for right after the
// configuration is read.  Held by another run: nothing more is read or
// written, one line says so, and the run ends as one to be tried again.
// A directory that takes no lock is worked on without one, and one line
// says that.
TEST_F(DriverTest, BoardLockedByAnotherRunIsLeftAlone) {
  t.disk.lock_answer.state = DirectoryLock::State::kBusy;
  t.disk.lock_answer.host_dir = "/srv/bbs/sf";
  EXPECT_EQ(75, Run({kConfigPath}));
  EXPECT_EQ((std::vector<std::string>{"C:\\SF\\"}), t.disk.locked_dirs);
  EXPECT_EQ(std::vector<std::string>{kConfigPath}, OpenedPaths());
  EXPECT_EQ(files_before, t.disk.FileNames());
  EXPECT_EQ("another Vantrel run is working on this board: /srv/bbs/sf\n",
            t.err.str());
  EXPECT_EQ("The Board", t.screen.TextAt(11, 16, 9));
  EXPECT_TRUE(t.screen.cursor_visible());
  EXPECT_EQ(25, t.screen.cursor_row());

  FaultyTestContext unlockable;
  unlockable.disk.AddFile(kConfigPath, QuietConfig());
  unlockable.disk.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\"));
  unlockable.disk.AddFile("C:\\SF\\SFFArea.DAT",
                          t.disk.Contents("C:\\SF\\SFFArea.DAT"));
  unlockable.disk.lock_answer.state = DirectoryLock::State::kNotLockable;
  unlockable.disk.lock_answer.host_dir = "/srv/bbs/sf";
  unlockable.disk.lock_answer.reason = "No locks available";
  EXPECT_EQ(0, RunVantrel(unlockable.ctx, {kConfigPath}));
  EXPECT_EQ("vantrel: the board directory /srv/bbs/sf cannot be locked (No "
            "locks available); the run goes on without the lock\n",
            unlockable.err.str());
  EXPECT_EQ("Thank You for using Vantrel Ver 1.14a",
            unlockable.screen.TextAt(11, 19, 37));
}

// A dry run and the report hold back every write, so they never stand in
// a real run's way: the lock another run holds is not even asked for.
TEST_F(DriverTest, DryRunAndReportAskNoLock) {
  for (const char* option : {"--dry-run", "--report"}) {
    SCOPED_TRACE(option);
    FaultyTestContext looking;
    for (const std::string& path : files_before)
      looking.disk.AddFile(path, t.disk.Contents(path));
    looking.disk.AddDirectory("C:\\SF\\TEXT");
    looking.disk.AddDirectory("C:\\SF\\MSGS");
    looking.disk.lock_answer.state = DirectoryLock::State::kBusy;
    EXPECT_EQ(0, RunVantrel(looking.ctx, {option, kConfigPath}));
    EXPECT_TRUE(looking.disk.locked_dirs.empty());
    EXPECT_EQ(files_before, looking.disk.FileNames());
    EXPECT_EQ(std::string::npos, looking.err.str().find("another Vantrel run"));
  }
}

TEST_F(DriverTest, IoErrorGivesOneLineAndItsNumber) {
  t.disk.FailReads(kConfigPath, dos::kAccessDenied);
  EXPECT_EQ(dos::kAccessDenied, Run({kConfigPath}));
  EXPECT_EQ(std::string("vantrel: runtime error 5 reading ") + kConfigPath +
                ": access denied\n",
            t.err.str());
  // No box, and the cursor stays hidden on this path.
  EXPECT_EQ(std::string::npos, t.screen.RowText(8).find("Program Terminated"));
  EXPECT_FALSE(t.screen.cursor_visible());

  FaultyTestContext seek;
  seek.disk.AddFile(kConfigPath, QuietConfig());
  seek.disk.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\"));
  seek.disk.FailSeeks(kNodePath, dos::kShortRead);
  EXPECT_EQ(dos::kShortRead, RunVantrel(seek.ctx, {kConfigPath}));
  EXPECT_EQ(std::string("vantrel: runtime error 100 seeking ") + kNodePath +
                ": short read\n",
            seek.err.str());
}

// Notes the switch to the board owner's account instead of making it:
// which directory it was asked for and how many files were opened by then.
class NotedPrivileges : public Privileges {
 public:
  explicit NotedPrivileges(const FaultyDisk& disk) : disk_(disk) {}
  Status BecomeOwnerOf(const std::string& host_dir) override {
    dirs.push_back(host_dir);
    opens_before = disk_.opens().size();
    return result;
  }
  Status ActAsOwnerOf(const std::string& host_dir) override {
    acted_for.push_back(host_dir);
    return Status();
  }
  Status ActAsRoot() override { return Status(); }
  std::string AccountTaken() const override { return ""; }
  std::vector<std::string> dirs;
  std::vector<std::string> acted_for;
  size_t opens_before = 0;
  Status result;

 private:
  const FaultyDisk& disk_;
};

// The account is taken once, for the Spitfire directory, when only the
// configuration has been opened; a switch that fails ends the run there
// with its own line and exit code, the terminal handed back.
TEST_F(DriverTest, BoardOwnersAccountIsTakenRightAfterTheConfiguration) {
  NotedPrivileges privileges(t.disk);
  t.ctx.privileges = &privileges;
  EXPECT_EQ(0, Run({kConfigPath}));
  EXPECT_EQ(std::vector<std::string>{"C:\\SF\\"}, privileges.dirs);
  EXPECT_EQ(1u, privileges.opens_before);

  FaultyTestContext refused;
  refused.disk.AddFile(kConfigPath, QuietConfig());
  refused.disk.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\"));
  NotedPrivileges failing(refused.disk);
  failing.result =
      Status::EndedEarly(kAccountSwitchFailed, "cannot switch to user 7");
  refused.ctx.privileges = &failing;
  EXPECT_EQ(kAccountSwitchFailed, RunVantrel(refused.ctx, {kConfigPath}));
  EXPECT_EQ("vantrel: cannot switch to user 7\n", refused.err.str());
  EXPECT_EQ(1u, refused.disk.opens().size());
  EXPECT_TRUE(refused.screen.cursor_visible());
  EXPECT_EQ(25, refused.screen.cursor_row());
}

// With a log, the board owner's ids are taken for a while after the
// configuration; the account is taken for good only once the node record
// and the file areas (where the board lies) are read and the log is open.
TEST_F(DriverTest, WithALogTheAccountIsTakenForGoodOnceTheLogIsOpen) {
  ScratchDirectory dir;
  NotedPrivileges privileges(t.disk);
  t.ctx.privileges = &privileges;
  const std::string log = dir.path() + "/run.log";
  EXPECT_EQ(0, Run({"--log", log, kConfigPath}));
  EXPECT_EQ(std::vector<std::string>{"C:\\SF\\"}, privileges.acted_for);
  EXPECT_EQ(std::vector<std::string>{"C:\\SF\\"}, privileges.dirs);
  std::vector<std::string> opened = OpenedPaths();
  opened.resize(privileges.opens_before);
  EXPECT_EQ(
      (std::vector<std::string>{kConfigPath, kNodePath, "C:\\SF\\SFFArea.DAT"}),
      opened);
  EXPECT_EQ(0u, ReadWholeFile(log).find("vantrel run "));
}

// A stop signal is looked at between the steps: one that came while the
// configuration was read ends the run before the node record is opened,
// with 128 plus its number and one line.
TEST_F(DriverTest, StopSignalEndsTheRunAtTheNextStep) {
  struct Case {
    int signal_number;
    int exit_code;
    const char* line;
  } cases[] = {
      {SIGTERM, 143, "vantrel: stopped by SIGTERM\n"},
      {SIGINT, 130, "vantrel: stopped by SIGINT\n"},
      {SIGHUP, 129, "vantrel: stopped by SIGHUP\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FaultyTestContext stopped;
    stopped.disk.AddFile(kConfigPath, QuietConfig());
    stopped.disk.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\"));
    stopped.ctx.stop_signal = [&c] { return c.signal_number; };
    EXPECT_EQ(c.exit_code, RunVantrel(stopped.ctx, {kConfigPath}));
    EXPECT_EQ(c.line, stopped.err.str());
    ASSERT_EQ(1u, stopped.disk.opens().size());
    EXPECT_EQ(kConfigPath, stopped.disk.opens()[0].path);
    EXPECT_TRUE(stopped.screen.cursor_visible());
    EXPECT_EQ(1, stopped.screen.cursor_column());
    EXPECT_EQ(25, stopped.screen.cursor_row());
  }
}

}  // namespace
}  // namespace vantrel
