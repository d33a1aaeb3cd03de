#include "host/real_process.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class RealProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantrel-proc-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
    ASSERT_NE(nullptr, getcwd(old_cwd_, sizeof(old_cwd_)));
  }
  void TearDown() override {
    ASSERT_EQ(0, chdir(old_cwd_));
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string Make(const std::string& relative, const std::string& content,
                   mode_t mode = 0755) {
    std::string path = root_ + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
    return path;
  }

  std::string root_;
  char old_cwd_[4096];
};

TEST_F(RealProcessTest, FindProgramSearchesCwdThenPathIgnoringCase) {
  // The first PATH directory has only a directory of that name; the second
  // has the program in lower case.
  fs::create_directories(root_ + "/bin1/PKZIP.EXE");
  std::string in_path = Make("bin2/pkzip.exe", "");
  Make("bin2/Arj.Exe", "");
  Make("work/readme", "");
  ASSERT_EQ(0, chdir((root_ + "/work").c_str()));

  RealProcessRunner runner(root_ + "/bin1::" + root_ + "/bin2");
  EXPECT_EQ(in_path, runner.FindProgram("PKZIP.EXE"));
  EXPECT_EQ(root_ + "/bin2/Arj.Exe", runner.FindProgram("ARJ.EXE"));
  EXPECT_EQ("", runner.FindProgram("LHA.EXE"));
  EXPECT_EQ("", RealProcessRunner("").FindProgram("PKZIP.EXE"));

  // A copy in the current directory comes first.
  Make("work/PkZip.Exe", "");
  EXPECT_EQ("./PkZip.Exe", runner.FindProgram("PKZIP.EXE"));
}

// A file that cannot be run (no execute permission, a directory) is passed
// over by both searches; the host search looks on PATH only (an empty
// entry is the current directory, as for execvp), for the exact name.
TEST_F(RealProcessTest, SearchesTakeOnlyFilesThatCanRun) {
  Make("work/PKZIP.EXE", "text", 0644);
  std::string dos = Make("bin2/PkZip.Exe", "");
  Make("work/zip", "");
  Make("bin1/zip", "text", 0644);
  fs::create_directories(root_ + "/bin2/zip");
  Make("bin2/Zip", "");
  std::string host = Make("bin3/zip", "");
  ASSERT_EQ(0, chdir((root_ + "/work").c_str()));

  RealProcessRunner runner(root_ + "/bin1:" + root_ + "/bin2:" + root_ +
                           "/bin3");
  EXPECT_EQ(dos, runner.FindProgram("PKZIP.EXE"));
  EXPECT_EQ(host, runner.FindHostProgram("zip"));
  EXPECT_EQ("", runner.FindHostProgram("arj"));
  EXPECT_EQ("", runner.FindHostProgram("bin3/zip"));
  EXPECT_EQ("./zip", RealProcessRunner(root_ + "/bin1::" + root_ + "/bin3")
                         .FindHostProgram("zip"));
}

TEST(ProgramSearchPathTest, UnsetPathIsTheSystemDefault) {
  char value[4096];
  size_t size = confstr(_CS_PATH, value, sizeof(value));
  ASSERT_GT(size, 1u);
  EXPECT_EQ(std::string(value), ProgramSearchPath(nullptr));
  EXPECT_EQ("", ProgramSearchPath(""));
  EXPECT_EQ("/opt/bin", ProgramSearchPath("/opt/bin"));
}

TEST_F(RealProcessTest, RunPassesArgumentsVerbatimAndReturnsStatus) {
  std::string out = root_ + "/argv.txt";
  std::string script =
      Make("echo-args",
           "#!/bin/sh\n"
           "out=$1; shift\n"
           "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n"
           "exit 3\n");
  RealProcessRunner runner("");
  EXPECT_EQ(3, runner.Run(script, {out, "-a", "C:\\MASTER.ZIP C:\\MASTER.LST",
                                   "<E:\\COMMENT.FIL", "$HOME *"}));
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(
      "[-a]\n[C:\\MASTER.ZIP C:\\MASTER.LST]\n[<E:\\COMMENT.FIL]\n[$HOME *]\n",
      s.str());
}

TEST_F(RealProcessTest, RunFailuresAreMinusOne) {
  RealProcessRunner runner("");
  EXPECT_EQ(-1, runner.Run(root_ + "/missing", {}));
  // Found but not executable.
  EXPECT_EQ(-1, runner.Run(Make("plain.exe", "data", 0644), {}));
  // Killed by a signal.
  EXPECT_EQ(-1, runner.Run(Make("killer", "#!/bin/sh\nkill -9 $$\n"), {}));
  // An exit status of 127 from the program itself is still a status.
  EXPECT_EQ(127, runner.Run(Make("exits127", "#!/bin/sh\nexit 127\n"), {}));
}

// The captured run ends within its limits whatever the program does:
// writes too much, never ends, or leaves a child holding its output.
TEST_F(RealProcessTest, RunCapturingTakesTheOutputWithinItsLimits) {
  RealProcessRunner runner("");
  struct Case {
    const char* name;
    const char* script;
    int status;
    std::string output;
    bool over_limit;
  } cases[] = {
      {"prints", "#!/bin/sh\nprintf 'a\\r\\nb'; echo err >&2; exit 2\n", 2,
       "a\r\nb", false},
      {"reads-nothing", "#!/bin/sh\ncat; echo done\n", 0, "done\n", false},
      {"floods", "#!/bin/sh\nyes\n", -1, "", true},
      {"hangs", "#!/bin/sh\necho start; sleep 30\n", -1, "start\n", true},
      {"leaves-a-child", "#!/bin/sh\n(sleep 30) & echo bye\n", -1, "bye\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = std::chrono::steady_clock::now();
    ProcessRunner::Captured run =
        runner.RunCapturing(Make(c.name, c.script), {}, 1000, 500);
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              std::chrono::seconds(5));
    EXPECT_EQ(c.status, run.status);
    EXPECT_EQ(c.over_limit, run.over_limit);
    EXPECT_EQ(c.output, run.output.substr(0, c.output.size()));
    EXPECT_LE(run.output.size(), 1000u);
  }
  EXPECT_EQ(-1, runner.RunCapturing(root_ + "/missing", {}, 10, 500).status);
}

TEST(ExecutableTest, OwnExecutableIsReadable) {
  EXPECT_TRUE(ExecutableIsReadable());
}

}  // namespace
}  // namespace vantrel
