#include "fileareas/archiver.h"

#include <gtest/gtest.h>

#include <deque>

#include "fixtures/test_context.h"

namespace vantrel {
namespace {

using Args = std::vector<std::string>;

const std::string kDir = "C:\\MASTER\\";

// Board paths under C:\MASTER\ stand for host paths under /srv/bbs/master/.
class MappedDisk : public MemoryDisk {
 public:
  std::string HostPath(const std::string& path) override {
    if (path.rfind(kDir, 0) != 0) return std::string();
    return "/srv/bbs/master/" + path.substr(kDir.size());
  }
};

// Answers each run with the next scripted exit status (0 when none left).
class ScriptedRunner : public RecordingProcessRunner {
 public:
  std::deque<int> statuses;
  int Run(const std::string& program, const Args& arguments) override {
    RecordingProcessRunner::Run(program, arguments);
    if (statuses.empty()) return 0;
    int status = statuses.front();
    statuses.pop_front();
    return status;
  }
};

class ArchiverTest : public ::testing::Test {
 protected:
  ArchiverTest() {
    Settings& s = ctx.settings;
    s.MasterListName = "ALLFILES.TXT";
    s.MasterArchiveName = "ALLFILES.ZIP";
    s.ArchiverOptions = " -ex ";
    disk.AddFile(kDir + "ALLFILES.TXT", "list\r\n");
  }

  void Run(char letter) {
    RunArchiver(ctx, letter, ArchiverCommandTail(ctx.settings, kDir),
                kDir + ctx.settings.MasterArchiveName,
                kDir + ctx.settings.MasterListName);
  }

  MappedDisk disk;
  Screen screen;
  ScriptedRunner processes;
  FixedClock clock;
  std::ostringstream err;
  RunContext ctx{{}, {}, screen, disk, processes, clock, err, false};
};

TEST_F(ArchiverTest, CommandTailsByteForByte) {
  struct Case {
    char letter;
    std::string options, archive, program, tail;
  } cases[] = {
      {'Z', "", "ALLFILES.ZIP", "PKZIP.EXE",
       "C:\\MASTER\\ALLFILES.ZIP C:\\MASTER\\ALLFILES.TXT <E:\\COMMENT.FIL"},
      {'z', " -ex ", "ALLFILES.ZIP", "PKZIP.EXE",
       "C:\\MASTER\\ALLFILES.ZIP  -ex C:\\MASTER\\ALLFILES.TXT "
       "<E:\\COMMENT.FIL"},
      {'a', " -ex ", "ALLFILES.ARJ", "ARJ.EXE",
       " a C:\\MASTER\\ALLFILES.ARJ  -ex C:\\MASTER\\ALLFILES.TXT "
       "<E:\\COMMENT.FIL"},
      {'A', "", "ALLFILES.ARJ", "ARJ.EXE",
       " a C:\\MASTER\\ALLFILES.ARJ C:\\MASTER\\ALLFILES.TXT "
       "<E:\\COMMENT.FIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    ctx.settings.ArchiverOptions = c.options;
    ctx.settings.MasterArchiveName = c.archive;
    ArchiverChoice choice =
        ChooseArchiver(c.letter, ArchiverCommandTail(ctx.settings, kDir));
    EXPECT_EQ(c.program, choice.dos_program);
    EXPECT_EQ(c.tail, choice.dos_tail);
  }
  EXPECT_EQ("", ChooseArchiver('X', "tail").dos_program);
}

TEST_F(ArchiverTest, TailIsSplitAtBlanks) {
  EXPECT_EQ((Args{"a", "C:\\A.ARJ", "-ex", "C:\\A.TXT", "<E:\\COMMENT.FIL"}),
            SplitCommandTail(" a C:\\A.ARJ  -ex C:\\A.TXT <E:\\COMMENT.FIL"));
  EXPECT_EQ(Args{}, SplitCommandTail("   "));
  EXPECT_EQ(Args{}, SplitCommandTail(""));
}

TEST_F(ArchiverTest, RunsTheDosArchiverWithItsTail) {
  ctx.settings.MasterArchiveName = "ALLFILES.ARJ";
  processes.programs = {{"ARJ.EXE", "/usr/local/bin/arj.exe"}};
  processes.statuses = {7};
  Run('a');
  ASSERT_EQ(1u, processes.calls.size());
  EXPECT_EQ("/usr/local/bin/arj.exe", processes.calls[0].program);
  EXPECT_EQ((Args{"a", "C:\\MASTER\\ALLFILES.ARJ", "-ex",
                  "C:\\MASTER\\ALLFILES.TXT", "<E:\\COMMENT.FIL"}),
            processes.calls[0].arguments);
  EXPECT_EQ("vantrel: archiver ARJ.EXE (/usr/local/bin/arj.exe) exited with "
            "status 7\n",
            err.str());
}

TEST_F(ArchiverTest, TailIsCutToDosLimitAndProgramPathRunsWhole) {
  const std::string program = "/" + std::string(99, 'p');
  processes.programs = {{"PKZIP.EXE", program}};
  // 40-character directory and options: the tail runs past 126.
  const std::string dir = "C:\\" + std::string(36, 'D') + "\\";
  ctx.settings.ArchiverOptions = " " + std::string(38, 'o') + " ";
  std::string tail = ArchiverCommandTail(ctx.settings, dir);
  ASSERT_GT(tail.size(), kMaxCommandTail);
  RunArchiver(ctx, 'Z', tail, dir + "ALLFILES.ZIP", dir + "ALLFILES.TXT");
  ASSERT_EQ(1u, processes.calls.size());
  EXPECT_EQ(program, processes.calls[0].program);
  EXPECT_EQ(SplitCommandTail(tail.substr(0, 126)),
            processes.calls[0].arguments);
}

TEST_F(ArchiverTest, HostArchiversGetHostPathsAndNoDosOptions) {
  const std::string archive = "/srv/bbs/master/ALLFILES.ZIP";
  const std::string list = "/srv/bbs/master/ALLFILES.TXT";
  processes.programs = {{"zip", "/usr/bin/zip"}, {"arj", "/usr/bin/arj"}};

  // No old archive: just packed.
  Run('Z');
  ASSERT_EQ(1u, processes.calls.size());
  EXPECT_EQ("/usr/bin/zip", processes.calls[0].program);
  EXPECT_EQ((Args{"-j", "-q", "-X", archive, list}),
            processes.calls[0].arguments);
  EXPECT_EQ("vantrel: archiver zip (/usr/bin/zip) exited with status 0\n",
            err.str());

  // An old archive is emptied first, so nothing of it survives.
  disk.AddFile(kDir + "ALLFILES.ZIP", "old archive");
  processes.calls.clear();
  Run('Z');
  ASSERT_EQ(2u, processes.calls.size());
  EXPECT_EQ((Args{"-q", "-d", archive, "*"}), processes.calls[0].arguments);
  EXPECT_EQ((Args{"-j", "-q", "-X", archive, list}),
            processes.calls[1].arguments);

  ctx.settings.MasterArchiveName = "ALLFILES.ARJ";
  disk.AddFile(kDir + "ALLFILES.ARJ", "old archive");
  processes.calls.clear();
  Run('a');
  ASSERT_EQ(2u, processes.calls.size());
  EXPECT_EQ("/usr/bin/arj", processes.calls[0].program);
  EXPECT_EQ((Args{"d", "-y", "/srv/bbs/master/ALLFILES.ARJ", "*"}),
            processes.calls[0].arguments);
  EXPECT_EQ((Args{"a", "-e", "-y", "/srv/bbs/master/ALLFILES.ARJ", list}),
            processes.calls[1].arguments);
}

TEST_F(ArchiverTest, HostZipPacksOnlyWhenTheOldArchiveWasEmptied) {
  disk.AddFile(kDir + "ALLFILES.ZIP", "old archive");
  processes.programs = {{"zip", "/usr/bin/zip"}};

  // 12 is zip's "nothing to do": the old archive held no entries.
  processes.statuses = {12, 0};
  Run('Z');
  EXPECT_EQ(2u, processes.calls.size());
  EXPECT_NE(std::string::npos, err.str().find("exited with status 0"));

  // An old file zip cannot read is left alone, and the status is told.
  processes.calls.clear();
  err.str("");
  processes.statuses = {3};
  Run('Z');
  EXPECT_EQ(1u, processes.calls.size());
  EXPECT_EQ("vantrel: archiver zip (/usr/bin/zip) exited with status 3\n",
            err.str());
}

TEST_F(ArchiverTest, NothingFoundOrNothingToTell) {
  Run('Z');
  EXPECT_TRUE(processes.calls.empty());
  EXPECT_EQ("vantrel: no archiver found (neither the DOS archiver nor zip); "
            "the master list is not packed\n",
            err.str());

  // A path the host cannot map is not handed to the host's archiver.
  err.str("");
  processes.programs = {{"zip", "/usr/bin/zip"}};
  RunArchiver(ctx, 'Z', "tail", "X:\\ALLFILES.ZIP", "X:\\ALLFILES.TXT");
  EXPECT_TRUE(processes.calls.empty());
  EXPECT_NE(std::string::npos, err.str().find("has no host path"));

  // On a terminal the archiver's own output is seen; no extra line.
  err.str("");
  ctx.console_is_terminal = true;
  processes.programs = {{"PKZIP.EXE", "/opt/dos/pkzip"}};
  Run('Z');
  EXPECT_EQ(1u, processes.calls.size());
  EXPECT_EQ("", err.str());
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A master-list directory taken from the area record that begins with "-"
// reaches the host's tools as a path, never as an option.
TEST(HostArchiverOperandTest, PathBeginningWithDashIsNoOption) {
  TestContext t;
  t.processes.programs = {{"zip", "/usr/bin/zip"}};
  t.disk.AddFile("-M\\ALLFILES.TXT", "list\r\n");
  RunArchiver(t.ctx, 'Z', "tail", "-M\\ALLFILES.ZIP", "-M\\ALLFILES.TXT");
  ASSERT_EQ(1u, t.processes.calls.size());
  EXPECT_EQ((std::vector<std::string>{"-j", "-q", "-X", "./-M\\ALLFILES.ZIP",
                                      "./-M\\ALLFILES.TXT"}),
            t.processes.calls[0].arguments);
}

}  // namespace
}  // namespace vantrel
