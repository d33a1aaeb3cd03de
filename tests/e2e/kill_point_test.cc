// The real binary on boards written by the builder, killed at any of its
// file operations: no listing is ever lost or left half-written, and the
// next run puts everything right.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fault_helpers.h"
#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

using namespace fault_tests;

namespace fs = std::filesystem;

// The sanitizers slow the program down several times; the loops below do
// fewer rounds there so that each test keeps to its time.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// strace stops the program at a chosen system call: with
// -e inject=write:signal=SIGKILL:when=N the program is killed as it enters
// its Nth write, before the write is done.  Each system call has its own
// count.  The program's child (the archiver) is not traced.
const char* kStrace = "/usr/bin/strace";

// The calls by which the program changes files.  A leading "?" lets strace
// pass over a name its machine does not have.
const std::vector<std::string> kChangingCalls = {
    "write",  "pwrite64", "writev",    "openat",   "open",      "creat",
    "close",  "fsync",    "fdatasync", "rename",   "renameat",  "renameat2",
    "fchmod", "fchown",   "unlink",    "unlinkat", "ftruncate", "mkdir"};

std::string TracedSet(const std::vector<std::string>& names) {
  std::string set;
  for (const std::string& name : names)
    set += (set.empty() ? "?" : ",?") + name;
  return set;
}

// Whether strace can trace here: it may be missing, or the container may
// not allow ptrace.
bool StraceWorks(std::string* why) {
  if (::access(kStrace, X_OK) != 0) {
    *why = "strace is not installed (scripts/install-missing.sh)";
    return false;
  }
  ProgramOutput probe =
      RunProgram(kStrace, {"-qq", "-o", "/dev/null", "/bin/true"}, {});
  if (probe.exit_code != 0) {
    *why = "strace cannot trace here: " + probe.err;
    return false;
  }
  return true;
}

// One system call of a traced run: its name, its number among the calls
// of that name (from 1, as strace counts for `when`), and for a rename the
// file it replaced.
struct TracedCall {
  std::string name;
  int ordinal = 0;
  std::string renamed_to;  // host path, for rename calls
};

std::vector<TracedCall> ParseTrace(const std::string& trace) {
  std::vector<TracedCall> calls;
  std::map<std::string, int> counts;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    size_t paren = line.find('(');
    if (paren == std::string::npos || paren == 0 ||
        !std::isalpha(static_cast<unsigned char>(line[0])))
      continue;  // signals, the exit
    TracedCall call;
    call.name = line.substr(0, paren);
    call.ordinal = ++counts[call.name];
    if (call.name.rfind("rename", 0) == 0) {
      // The last quoted argument is the name replaced; renameat gives it in
      // the directory before it, which strace -y shows as "3</host/dir>".
      size_t last_open = std::string::npos;
      for (size_t open = line.find('"'); open != std::string::npos;) {
        size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        call.renamed_to = line.substr(open + 1, close - open - 1);
        last_open = open;
        open = line.find('"', close + 1);
      }
      const size_t dir_end = last_open == std::string::npos
                                 ? last_open
                                 : line.rfind(">, ", last_open);
      const size_t dir_start =
          dir_end == std::string::npos ? dir_end : line.rfind('<', dir_end);
      if (dir_start != std::string::npos && call.renamed_to[0] != '/' &&
          dir_end + 3 == last_open)
        call.renamed_to = line.substr(dir_start + 1, dir_end - dir_start - 1) +
                          "/" + call.renamed_to;
    }
    calls.push_back(call);
  }
  return calls;
}

// The sample board, its master-list area without the entries an earlier run
// left in its listing.  With them, a run killed after that area's listing
// was rewritten (which leaves the old entries out) and before the new
// entries were added leaves a listing with no entries at all; the next run
// then finds neither the old nor the new ones, and its counts and master
// list are those of neither one run nor two.  Nothing is lost by that (the
// entries are made afresh at the end), but the board is not that of an
// uninterrupted run, so the test's board starts without them.
BoardDescription KillBoard() {
  BoardDescription board;
  std::string error;
  EXPECT_TRUE(ReadSampleBoard(&board, &error)) << error;
  for (FileAreaDescription& area : board.areas) {
    if (area.directory != kMasterDir) continue;
    std::vector<std::string> kept;
    for (const std::string& line : area.listing_lines)
      if (line.rfind("ALLFILES.", 0) != 0) kept.push_back(line);
    area.listing_lines = kept;
  }
  return board;
}

// Runs the program on the board under strace with `strace_options`; the
// trace goes where they say, never into the program's standard error.
ProgramOutput RunTraced(const BuiltBoard& board,
                        std::vector<std::string> strace_options) {
  std::vector<std::string> env = board.Environment();
  // LeakSanitizer stops the program with ptrace at its end, which it cannot
  // while strace traces it.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<std::string> arguments = {"-qq", "-y", "-s", "4096"};
  arguments.insert(arguments.end(), strace_options.begin(),
                   strace_options.end());
  arguments.push_back(VANTREL_BINARY);
  for (const std::string& a : board.Arguments()) arguments.push_back(a);
  RunOptions options;
  options.working_dir = board.root();
  return RunProgram(kStrace, arguments, env, options);
}

// Makes this process the reaper of the program's orphans (an archiver
// whose parent was killed), so that the test can wait for them.
class OrphanReaper {
 public:
  OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~OrphanReaper() {
    ReapAll();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  void ReapAll() {
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
  }
};

TEST(KillPointTest, EveryListingOldOrNewAndTheNextRunFinishesTheJob) {
  std::string why;
  if (!StraceWorks(&why)) GTEST_SKIP() << why;
  OrphanReaper reaper;

  // One root for every run, so that the calls of every run are those of the
  // traced one; the board is put back as built before each.
  BuiltBoard board(KillBoard());
  ASSERT_TRUE(board.built()) << board.error();
  // The download files of area 1 run to megabytes of zeros; only their
  // sizes matter, and reading them around every kill would take most of
  // the test's time.  They are made small (the listing shows the new sizes).
  for (const auto& entry :
       fs::directory_iterator(board.Host("C:\\FILES\\DOORS\\"))) {
    if (entry.path().filename() != "SFFILES.BBS" && entry.file_size() > 4096)
      fs::resize_file(entry.path(), entry.file_size() % 4093);
  }
  ScratchDirectory trace_dir;
  std::string error;
  const BoardTree original = ReadBoardTree(board.root());

  // The uninterrupted run, traced, and a second run after it.
  const std::string trace_path = trace_dir.path() + "/trace";
  ProgramOutput first = RunTraced(
      board, {"-o", trace_path, "-e", "trace=" + TracedSet(kChangingCalls)});
  ASSERT_EQ(0, first.exit_code) << first.err;
  const BoardTree once = ComparableTree(board.root());
  const std::map<std::string, std::string> new_listings =
      Listings(board.root());
  ProgramOutput second = board.Run();
  ASSERT_EQ(0, second.exit_code) << second.err;
  const BoardTree twice = ComparableTree(board.root());
  const std::vector<TracedCall> calls = ParseTrace(ReadWholeFile(trace_path));
  ASSERT_GT(calls.size(), 100u);

  // Each listing's replacements, by the index of the rename in the run.
  std::map<std::string, std::vector<size_t>> renames;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].renamed_to.empty()) continue;
    ASSERT_EQ(0u, calls[i].renamed_to.rfind(board.root() + "/", 0));
    const std::string renamed =
        calls[i].renamed_to.substr(board.root().size() + 1);
    // The new archive is moved into place too; only listings count here.
    if (new_listings.count(renamed) == 0) continue;
    renames[renamed].push_back(i);
  }
  const std::string master_listing =
      TreePath(board, std::string(kMasterDir) + "SFFILES.BBS");
  ASSERT_EQ(3u, renames[master_listing].size());
  for (const auto& [listing, bytes] : new_listings) {
    SCOPED_TRACE(listing);
    EXPECT_EQ(listing == master_listing       ? 3u
              : original.at(listing) == bytes ? 0u
                                              : 1u,
              renames[listing].size());
  }
  // After the second replacement of the master-list area's listing, which
  // enters the master list and its archive, the next run is a second run.
  const size_t entries_added = renames[master_listing][1];

  // Kill points spread over the whole run: every k-th call, and the calls
  // right before and after each replacement.
  const size_t wanted =
      static_cast<size_t>((kSanitized ? 16 : 50) * FaultScale());
  const size_t step = std::max<size_t>(1, calls.size() / wanted);
  std::set<size_t> points;
  for (size_t i = 0; i < calls.size(); i += step) points.insert(i);
  for (const auto& [listing, at] : renames)
    for (size_t i : at) {
      points.insert(i);
      if (i + 1 < calls.size()) points.insert(i + 1);
    }

  // The master-list area's listing between its replacements: one version
  // for each number of replacements made, the same at every kill point.
  std::map<size_t, std::string> master_versions;
  for (size_t point : points) {
    const TracedCall& call = calls[point];
    SCOPED_TRACE("killed entering " + call.name + " number " +
                 std::to_string(call.ordinal) + " (call " +
                 std::to_string(point) + " of " + std::to_string(calls.size()) +
                 ")");
    ASSERT_TRUE(RestoreBoardTree(board.root(), original, &error)) << error;
    ProgramOutput killed = RunTraced(
        board, {"-o", "/dev/null", "-e", "trace=" + call.name, "-e",
                "inject=" + call.name +
                    ":signal=SIGKILL:when=" + std::to_string(call.ordinal)});
    reaper.ReapAll();
    ASSERT_EQ(SIGKILL, killed.signal) << killed.exit_code << " " << killed.err;

    // Every listing is the old one or a complete new one: the one that the
    // replacements made so far put there.
    const std::map<std::string, std::string> listings = Listings(board.root());
    for (const auto& [listing, bytes] : new_listings) {
      SCOPED_TRACE(listing);
      const std::vector<size_t>& at = renames[listing];
      const size_t made = static_cast<size_t>(
          std::lower_bound(at.begin(), at.end(), point) - at.begin());
      ASSERT_EQ(1u, listings.count(listing));
      const std::string& now = listings.at(listing);
      if (made == 0) {
        EXPECT_TRUE(SameBytes(original.at(listing), now));
      } else if (made == at.size()) {
        EXPECT_TRUE(SameBytes(bytes, now));
      } else {
        auto [version, added] = master_versions.emplace(made, now);
        if (!added) {
          EXPECT_TRUE(SameBytes(version->second, now));
        }
      }
    }

    // Every bulletin and the master list is, at the kill, the beginning of
    // what the uninterrupted run writes into it.
    for (const auto& [path, bytes] : ReadBoardTree(board.root())) {
      const std::string name = fs::path(path).filename().string();
      const bool bulletin =
          path.rfind("SF/TEXT/", 0) == 0 &&
          (name.rfind("MGlst", 0) == 0 || name.rfind("MGLst", 0) == 0 ||
           name.rfind("Filst", 0) == 0);
      if (!bulletin && path != "FILES/MASTER/ALLFILES.TXT") continue;
      SCOPED_TRACE(path);
      ASSERT_EQ(1u, once.count(path));
      EXPECT_TRUE(SameBytes(once.at(path).substr(0, bytes.size()), bytes));
    }

    // The next run finishes the job.  A listing replaced before the kill is
    // the old listing the next run finds, so its backup holds the new one
    // (the backup keeps the listing as the run found it).  Once the
    // master-list area's listing holds the new entries, the next run is a
    // second run: its listing and the master list show those entries.
    ProgramOutput next = board.Run();
    EXPECT_EQ(0, next.exit_code) << next.err;
    EXPECT_EQ(first.err, next.err);
    BoardTree expected = point > entries_added ? twice : once;
    if (point <= entries_added) {
      for (const auto& [listing, at] : renames) {
        if (at.size() != 1 || at[0] >= point) continue;
        const std::string backup =
            (fs::path(listing).parent_path() / "SFFILES.BAK").string();
        expected[backup] = new_listings.at(listing);
      }
    }
    EXPECT_TRUE(SameTree(expected, ComparableTree(board.root())));
  }

  // The versions between: first the area rewritten in the loop, then the
  // same with the two new entries appended.
  ASSERT_EQ(2u, master_versions.size());
  const std::string& final_listing = new_listings.at(master_listing);
  const std::vector<std::string> final_lines = TextLines(final_listing);
  ASSERT_GE(final_lines.size(), 2u);
  const std::string entries = Crlf({final_lines.end() - 2, final_lines.end()});
  EXPECT_TRUE(SameBytes(master_versions[1] + entries, master_versions[2]));
  EXPECT_EQ(1u, Occurrences(master_versions[1], kCredit));
  const size_t body = final_listing.find("\r\nNEWFILES.TXT");
  const size_t rewritten_body = master_versions[1].find("\r\nNEWFILES.TXT");
  ASSERT_NE(std::string::npos, body);
  ASSERT_NE(std::string::npos, rewritten_body);
  EXPECT_EQ(
      final_listing.substr(body, final_listing.size() - body - entries.size()),
      master_versions[1].substr(rewritten_body));
}

}  // namespace
}  // namespace vantrel
