#include "fileareas/archiver.h"

#include <gtest/gtest.h>

#include <deque>

#include "fixtures/test_context.h"

namespace vantrel {
namespace {

using Args = std::vector<std::string>;

const std::string kDir = "C:\\MASTER\\";

// What the host archiver did with its work directory.
struct WorkLog {
  std::vector<std::string> made_beside;
  std::vector<Args> brought;  // {host file, name}
  std::vector<Args> moved;    // {name, host file}
  int removed = 0;
  // The errors to give: no directory, a failed link or copy, a failed move.
  int make_error = 0, bring_error = 0, move_error = 0;
};

class RecordingWorkDirectory : public WorkDirectory {
 public:
  RecordingWorkDirectory(WorkLog* log, std::string path)
      : log_(log), path_(std::move(path)) {}
  ~RecordingWorkDirectory() override { ++log_->removed; }
  std::string PathOf(const std::string& name) const override {
    return path_ + name;
  }
  int Bring(const std::string& host_file, const std::string& name) override {
    log_->brought.push_back({host_file, name});
    return log_->bring_error;
  }
  int MoveOut(const std::string& name, const std::string& host_file) override {
    log_->moved.push_back({name, host_file});
    return log_->move_error;
  }

 private:
  WorkLog* log_;
  std::string path_;
};

// Board paths under C:\MASTER\ stand for host paths under /srv/bbs/master/,
// and those under -M\ for the relative host directory -M/.
class MappedDisk : public MemoryDisk {
 public:
  std::string HostPath(const std::string& path) override {
    if (path.rfind(kDir, 0) == 0)
      return "/srv/bbs/master/" + path.substr(kDir.size());
    if (path.rfind("-M\\", 0) == 0) return "-M/" + path.substr(3);
    return std::string();
  }
  std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string& host_file, int* dos_error) override {
    work.made_beside.push_back(host_file);
    *dos_error = work.make_error;
    if (work.make_error != 0) return nullptr;
    std::string dir = host_file.substr(0, host_file.rfind('/') + 1);
    return std::make_unique<RecordingWorkDirectory>(&work, dir + ".work/");
  }
  WorkLog work;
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

struct ArchiverTest : public ::testing::Test {
  ArchiverTest() {
    Settings& s = ctx.mutable_settings();
    s.MasterListName = "ALLFILES.TXT";
    s.MasterArchiveName = "ALLFILES.ZIP";
    s.ArchiverOptions = " -ex ";
    disk.AddFile(kDir + "ALLFILES.TXT", "list\r\n");
  }

  ArchiveOutcome Run(char letter) {
    return RunArchiver(ctx, letter, ArchiverCommandTail(ctx.settings(), kDir),
                       kDir + ctx.settings().MasterArchiveName,
                       kDir + ctx.settings().MasterListName);
  }

  MappedDisk disk;
  DiskHints hints;
  Screen screen;
  ScriptedRunner processes;
  FixedClock clock;
  std::ostringstream err;
  RunContext ctx{screen, disk, hints, disk, processes, clock, err};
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
    ctx.mutable_settings().ArchiverOptions = c.options;
    ctx.mutable_settings().MasterArchiveName = c.archive;
    ArchiverChoice choice =
        ChooseArchiver(c.letter, ArchiverCommandTail(ctx.settings(), kDir));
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
  ctx.mutable_settings().MasterArchiveName = "ALLFILES.ARJ";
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
  ctx.mutable_settings().ArchiverOptions = " " + std::string(38, 'o') + " ";
  std::string tail = ArchiverCommandTail(ctx.settings(), dir);
  ASSERT_GT(tail.size(), kMaxCommandTail);
  RunArchiver(ctx, 'Z', tail, dir + "ALLFILES.ZIP", dir + "ALLFILES.TXT");
  ASSERT_EQ(1u, processes.calls.size());
  EXPECT_EQ(program, processes.calls[0].program);
  EXPECT_EQ(SplitCommandTail(tail.substr(0, 126)),
            processes.calls[0].arguments);
}

// The host's zip and arj get host paths and none of the DOS options: the
// list is linked into a work directory beside the archive, the new archive
// is made there under the archive's name, and moved over the old one; the
// directory is removed.  An old archive is never handed to the tool.
TEST_F(ArchiverTest, HostArchiversMakeTheArchiveAnewBesideTheOldOne) {
  const std::string work = "/srv/bbs/master/.work/";
  processes.programs = {{"zip", "/usr/bin/zip"}, {"arj", "/usr/bin/arj"}};
  disk.AddFile(kDir + "ALLFILES.ZIP", "old archive");
  EXPECT_EQ(ArchiveOutcome::kMade, Run('Z'));
  ASSERT_EQ(1u, processes.calls.size());
  EXPECT_EQ("/usr/bin/zip", processes.calls[0].program);
  EXPECT_EQ(
      (Args{"-j", "-q", "-X", work + "ALLFILES.ZIP", work + "ALLFILES.TXT"}),
      processes.calls[0].arguments);
  EXPECT_EQ(std::vector<std::string>{"/srv/bbs/master/ALLFILES.ZIP"},
            disk.work.made_beside);
  EXPECT_EQ(
      (std::vector<Args>{{"/srv/bbs/master/ALLFILES.TXT", "ALLFILES.TXT"}}),
      disk.work.brought);
  EXPECT_EQ(
      (std::vector<Args>{{"ALLFILES.ZIP", "/srv/bbs/master/ALLFILES.ZIP"}}),
      disk.work.moved);
  EXPECT_EQ(1, disk.work.removed);
  EXPECT_EQ("vantrel: archiver zip (/usr/bin/zip) exited with status 0\n",
            err.str());

  ctx.mutable_settings().MasterArchiveName = "ALLFILES.ARJ";
  processes.calls.clear();
  EXPECT_EQ(ArchiveOutcome::kMade, Run('a'));
  ASSERT_EQ(1u, processes.calls.size());
  EXPECT_EQ("/usr/bin/arj", processes.calls[0].program);
  EXPECT_EQ(
      (Args{"a", "-e", "-y", work + "ALLFILES.ARJ", work + "ALLFILES.TXT"}),
      processes.calls[0].arguments);
  EXPECT_EQ((Args{"ALLFILES.ARJ", "/srv/bbs/master/ALLFILES.ARJ"}),
            disk.work.moved.back());
  EXPECT_EQ(2, disk.work.removed);
}

// Whatever goes wrong, the old archive is left as it was (nothing is moved
// over it), the work directory goes, and the outcome says it was not made.
// The line on the error stream gives the tool's status as before.
TEST_F(ArchiverTest, HostArchiverFailureLeavesTheOldArchive) {
  processes.programs = {{"zip", "/usr/bin/zip"}};
  processes.statuses = {3};
  EXPECT_EQ(ArchiveOutcome::kNotMade, Run('Z'));
  EXPECT_EQ(1u, processes.calls.size());
  EXPECT_TRUE(disk.work.moved.empty());
  EXPECT_EQ(1, disk.work.removed);
  EXPECT_EQ("vantrel: archiver zip (/usr/bin/zip) exited with status 3\n",
            err.str());

  struct Case {
    const char* what;
    int WorkLog::*error;
    size_t runs;
    const char* says;
  } cases[] = {
      {"no work directory", &WorkLog::make_error, 0,
       "not run: no work directory beside /srv/bbs/master/ALLFILES.ZIP: "},
      {"no link or copy", &WorkLog::bring_error, 0,
       "not run: /srv/bbs/master/ALLFILES.TXT cannot be linked or copied: "},
      {"no move", &WorkLog::move_error, 1,
       "the new archive cannot replace /srv/bbs/master/ALLFILES.ZIP: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk.work = WorkLog();
    disk.work.*c.error = dos::kAccessDenied;
    processes.calls.clear();
    err.str("");
    EXPECT_EQ(ArchiveOutcome::kNotMade, Run('Z'));
    EXPECT_EQ(c.runs, processes.calls.size());
    EXPECT_NE(std::string::npos, err.str().find(c.says)) << err.str();
    EXPECT_EQ(c.error == &WorkLog::make_error ? 0 : 1, disk.work.removed);
  }
}

TEST_F(ArchiverTest, NothingFoundOrNothingToTell) {
  EXPECT_EQ(ArchiveOutcome::kNotExamined, Run('Z'));
  EXPECT_TRUE(processes.calls.empty());
  EXPECT_EQ("vantrel: no archiver found (neither the DOS archiver nor zip); "
            "the master list is not packed\n",
            err.str());

  // A path the host cannot map is not handed to the host's archiver.
  err.str("");
  processes.programs = {{"zip", "/usr/bin/zip"}};
  EXPECT_EQ(
      ArchiveOutcome::kNotMade,
      RunArchiver(ctx, 'Z', "tail", "X:\\ALLFILES.ZIP", "X:\\ALLFILES.TXT"));
  EXPECT_TRUE(processes.calls.empty());
  EXPECT_NE(std::string::npos, err.str().find("has no host path"));

  // On a terminal the archiver's own output is seen; no extra line.
  err.str("");
  ctx.screen_on_terminal = [] { return true; };
  processes.programs = {{"PKZIP.EXE", "/opt/dos/pkzip"}};
  processes.statuses = {3};
  EXPECT_EQ(ArchiveOutcome::kNotExamined, Run('Z'));
  EXPECT_EQ(1u, processes.calls.size());
  EXPECT_EQ("", err.str());
}

// A master-list directory taken from the area record that begins with "-"
// reaches the host's tools as a path, never as an option.
TEST_F(ArchiverTest, PathBeginningWithDashIsNoOption) {
  processes.programs = {{"zip", "/usr/bin/zip"}};
  EXPECT_EQ(
      ArchiveOutcome::kMade,
      RunArchiver(ctx, 'Z', "tail", "-M\\ALLFILES.ZIP", "-M\\ALLFILES.TXT"));
  ASSERT_EQ(1u, processes.calls.size());
  EXPECT_EQ((Args{"-j", "-q", "-X", "./-M/.work/ALLFILES.ZIP",
                  "./-M/.work/ALLFILES.TXT"}),
            processes.calls[0].arguments);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A runner that starts nothing (the dry run's) is asked for no program,
// whatever the letter, and nothing is said on the error stream: the record
// alone says the archiver was not run.
TEST_F(ArchiverTest, ARunnerThatStartsNothingIsNotAsked) {
  struct StartsNothing : ScriptedRunner {
    std::string RunsNothingBecause() const override { return "dry run"; }
  } none;
  none.programs = {{"PKZIP.EXE", "/opt/dos/pkzip"}, {"zip", "/usr/bin/zip"}};
  RunContext dry(ctx, disk, hints, disk, none);
  for (char letter : {'Z', 'A', 'X'}) {
    SCOPED_TRACE(letter);
    EXPECT_EQ(ArchiveOutcome::kNotRun,
              RunArchiver(dry, letter, "tail", kDir + "ALLFILES.ZIP",
                          kDir + "ALLFILES.TXT"));
  }
  EXPECT_TRUE(none.calls.empty());
  EXPECT_EQ("", err.str());
}

}  // namespace
}  // namespace vantrel
