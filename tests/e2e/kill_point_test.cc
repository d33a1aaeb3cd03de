// The real binary on boards written by the builder, killed at any of its
// file operations: no listing is ever lost or left half-written, and the
// next run puts everything right.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/fault_helpers.h"
#include "fixtures/board_builder.h"
#include "fixtures/built_board.h"
#include "fixtures/byte_checks.h"
#include "fixtures/program_run.h"
#include "support/unique_fd.h"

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
// of that name by its thread (from 1, as strace counts for `when`, each
// thread on its own), and for a rename the file it replaced.
struct TracedCall {
  std::string name;
  int ordinal = 0;
  std::string renamed_to;  // host path, for rename calls
  std::string thread;      // with -f: the thread's number
  bool in_child = false;   // made by a child process before its exec
};

// With -f each line of a trace begins with the thread's number: taken off
// the line and returned ("" for a line without one).
std::string TakeThreadNumber(std::string* line) {
  if (line->empty() || !std::isdigit(static_cast<unsigned char>((*line)[0])))
    return std::string();
  const size_t space = line->find(' ');
  std::string thread = line->substr(0, space);
  *line =
      line->substr(std::min(line->size(), line->find_first_not_of(' ', space)));
  return thread;
}

std::vector<TracedCall> ParseTrace(const std::string& trace) {
  std::vector<TracedCall> calls;
  std::map<std::string, int> counts;
  std::set<std::string> children;
  std::set<std::string> cut_start;  // threads inside a start of a child
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string thread = TakeThreadNumber(&line);
    // A start of a process cut in two by another thread's call gives its
    // number where it resumes.
    if (line.rfind("<... ", 0) == 0 && cut_start.count(thread)) {
      const size_t equals = line.rfind(" = ");
      if (equals != std::string::npos) children.insert(line.substr(equals + 3));
      cut_start.erase(thread);
      continue;
    }
    size_t paren = line.find('(');
    if (paren == std::string::npos || paren == 0 ||
        !std::isalpha(static_cast<unsigned char>(line[0])))
      continue;  // signals, the exit, a call resumed
    TracedCall call;
    call.name = line.substr(0, paren);
    call.ordinal = ++counts[thread + " " + call.name];
    call.thread = thread;
    // A process started without CLONE_THREAD is a child, not a thread.
    if ((call.name == "clone" || call.name == "clone3" ||
         call.name == "vfork" || call.name == "fork") &&
        line.find("CLONE_THREAD") == std::string::npos) {
      const size_t equals = line.rfind(" = ");
      if (line.find("<unfinished ...>") != std::string::npos)
        cut_start.insert(thread);
      else if (equals != std::string::npos)
        children.insert(line.substr(equals + 3));
    }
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
  for (TracedCall& call : calls) call.in_child = children.count(call.thread);
  return calls;
}

// The sample board, whose master-list area's listing holds the entries an
// earlier run made.
BoardDescription KillBoard() {
  BoardDescription board;
  std::string error;
  EXPECT_TRUE(ReadSampleBoard(&board, &error)) << error;
  return board;
}

// Runs the program on the board under strace with `strace_options`; the
// trace goes where they say, never into the program's standard error.
// `words` go before the board's own arguments.
ProgramOutput RunTraced(const BuiltBoard& board,
                        std::vector<std::string> strace_options,
                        const std::vector<std::string>& words = {},
                        const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env = board.Environment();
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  // LeakSanitizer stops the program with ptrace at its end, which it cannot
  // while strace traces it.
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<std::string> arguments = {"-qq", "-y", "-s", "4096"};
  arguments.insert(arguments.end(), strace_options.begin(),
                   strace_options.end());
  arguments.push_back(VANTREL_BINARY);
  for (const std::string& a : words) arguments.push_back(a);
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
  // Every thread: the listings are put in place by a helper.  The archiver
  // is let go at its exec; what it does before is told apart by the clone
  // that started it.
  std::vector<std::string> traced = kChangingCalls;
  for (const char* start : {"clone", "clone3", "vfork", "fork"})
    traced.push_back(start);
  ProgramOutput first =
      RunTraced(board, {"-f", "-b", "execve", "-o", trace_path, "-e",
                        "trace=" + TracedSet(traced)});
  ASSERT_EQ(0, first.exit_code) << first.err;
  const BoardTree once = ComparableTree(board.root());
  const std::map<std::string, std::string> new_listings =
      Listings(board.root());
  ProgramOutput second = board.Run();
  ASSERT_EQ(0, second.exit_code) << second.err;
  const BoardTree twice = ComparableTree(board.root());
  const std::vector<TracedCall> calls = ParseTrace(ReadWholeFile(trace_path));
  ASSERT_GT(calls.size(), 100u);

  // Each listing's replacements, by the index of the rename in the run, and
  // the master list's.
  std::map<std::string, std::vector<size_t>> renames;
  const std::string master_list =
      TreePath(board, std::string(kMasterDir) + "ALLFILES.TXT");
  std::vector<size_t> list_renames;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].renamed_to.empty()) continue;
    ASSERT_EQ(0u, calls[i].renamed_to.rfind(board.root() + "/", 0));
    const std::string renamed =
        calls[i].renamed_to.substr(board.root().size() + 1);
    if (renamed == master_list) list_renames.push_back(i);
    // The new archive is moved into place too; only listings count here.
    if (new_listings.count(renamed) == 0) continue;
    renames[renamed].push_back(i);
  }
  // Every listing that changes is replaced once, the master-list area's
  // too (its entries with it), after the master list is in place.
  const std::string master_listing =
      TreePath(board, std::string(kMasterDir) + "SFFILES.BBS");
  for (const auto& [listing, bytes] : new_listings) {
    SCOPED_TRACE(listing);
    EXPECT_EQ(original.at(listing) == bytes ? 0u : 1u, renames[listing].size());
  }
  ASSERT_EQ(1u, renames[master_listing].size());
  ASSERT_EQ(1u, list_renames.size());
  const size_t list_renamed = list_renames[0];
  const size_t entries_added = renames[master_listing][0];
  ASSERT_LT(list_renamed, entries_added);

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
  // The calls around the master list's rename (last night's files kept
  // before it) and around the listing's (what was kept dropped after it),
  // and one between them.
  const size_t around = 8;
  for (size_t at : {list_renamed, entries_added})
    for (size_t i = at > around ? at - around : 0;
         i <= at + around && i < calls.size(); ++i)
      points.insert(i);
  points.insert((list_renamed + entries_added) / 2);

  // A kill comes at the call numbered so of whichever process or thread
  // makes it first: a point a child's call shares would kill the child.
  std::set<std::pair<std::string, int>> in_children;
  for (const TracedCall& call : calls)
    if (call.in_child) in_children.insert({call.name, call.ordinal});
  for (size_t point : points) {
    const TracedCall& call = calls[point];
    if (in_children.count({call.name, call.ordinal})) continue;
    SCOPED_TRACE("killed entering " + call.name + " number " +
                 std::to_string(call.ordinal) + " (call " +
                 std::to_string(point) + " of " + std::to_string(calls.size()) +
                 ")");
    ASSERT_TRUE(RestoreBoardTree(board.root(), original, &error)) << error;
    // The kill comes at the call numbered so of whichever thread makes it
    // first: the threads' calls interleave differently in every run, so
    // what the kill finds is read from the board, not from the trace.
    ProgramOutput killed = RunTraced(
        board, {"-f", "-b", "execve", "-o", "/dev/null", "-e",
                "trace=" + call.name, "-e",
                "inject=" + call.name +
                    ":signal=SIGKILL:when=" + std::to_string(call.ordinal)});
    reaper.ReapAll();
    ASSERT_EQ(SIGKILL, killed.signal) << killed.exit_code << " " << killed.err;

    // Every listing is the old one or a complete new one.
    const std::map<std::string, std::string> listings = Listings(board.root());
    std::set<std::string> replaced;
    for (const auto& [listing, bytes] : new_listings) {
      SCOPED_TRACE(listing);
      ASSERT_EQ(1u, listings.count(listing));
      const std::string& now = listings.at(listing);
      if (now == bytes && now != original.at(listing)) replaced.insert(listing);
      EXPECT_TRUE(now == bytes || SameBytes(original.at(listing), now));
    }
    const bool entries_in = replaced.count(master_listing) != 0;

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
    // Before that, tonight's master list and archive may be in place under
    // a listing that does not name them yet: the next run puts last
    // night's back and gives one run's board.
    ProgramOutput next = board.Run();
    EXPECT_EQ(0, next.exit_code) << next.err;
    EXPECT_EQ(first.err, next.err);
    BoardTree expected = entries_in ? twice : once;
    if (!entries_in) {
      for (const std::string& listing : replaced) {
        const std::string backup =
            (fs::path(listing).parent_path() / "SFFILES.BAK").string();
        expected[backup] = new_listings.at(listing);
      }
    }
    EXPECT_TRUE(SameTree(expected, ComparableTree(board.root())));
  }
}

// One call of a run traced with -y: its name, and the host paths of its
// descriptor arguments and of its quoted names, in order (a name given
// relative to a directory descriptor joined to it; one relative to the
// current directory joined to `cwd`).
struct PathCall {
  std::string name;
  std::vector<std::string> paths;
  bool for_writing = false;  // an open for writing
  bool made_anew = false;    // an open that made the file
};

std::vector<PathCall> ParsePathTrace(const std::string& trace,
                                     const std::string& cwd) {
  std::vector<PathCall> calls;
  std::istringstream lines(trace);
  std::string line;
  // A call another thread's call cut in two, by its thread, and where it
  // was cut: it counts where it returned.
  std::map<std::string, std::string> cut;
  const std::string unfinished = " <unfinished ...>";
  while (std::getline(lines, line)) {
    const std::string thread = TakeThreadNumber(&line);
    if (line.size() > unfinished.size() &&
        line.compare(line.size() - unfinished.size(), unfinished.size(),
                     unfinished) == 0) {
      cut[thread] = line.substr(0, line.size() - unfinished.size());
      continue;
    }
    if (line.rfind("<... ", 0) == 0) {
      const size_t resumed = line.find(" resumed>");
      if (resumed == std::string::npos || cut.count(thread) == 0) continue;
      line = cut[thread] + line.substr(resumed + 9);
      cut.erase(thread);
    }
    const size_t paren = line.find('(');
    if (paren == std::string::npos || paren == 0 ||
        !std::isalpha(static_cast<unsigned char>(line[0])) ||
        line.find(" = -1 ") != std::string::npos)
      continue;  // signals, the exit, failed calls
    PathCall call;
    call.name = line.substr(0, paren);
    call.for_writing = line.find("O_WRONLY") != std::string::npos ||
                       line.find("O_RDWR") != std::string::npos;
    call.made_anew = line.find("O_EXCL") != std::string::npos;
    std::string dir;  // the descriptor just before a name
    for (size_t at = paren + 1; at < line.size();) {
      if (line[at] == '"') {
        const size_t end = line.find('"', at + 1);
        if (end == std::string::npos) break;
        std::string name = line.substr(at + 1, end - at - 1);
        if (name.empty() || name[0] != '/')
          name = (dir.empty() ? cwd : dir) + "/" + name;
        call.paths.push_back(name);
        dir.clear();
        at = end + 1;
      } else if (line[at] == '<') {
        const size_t end = line.find('>', at);
        if (end == std::string::npos) break;
        dir = line.substr(at + 1, end - at - 1);
        call.paths.push_back(dir);
        at = end + 1;
      } else {
        ++at;
      }
    }
    calls.push_back(call);
  }
  return calls;
}

std::string ParentOf(const std::string& path) {
  return fs::path(path).parent_path().string();
}

// What a power cut may undo is only what no sync covered: every file the
// run puts in place under a name (listings, the master list, its archive,
// pages, the JSON document) has its data waited for before the rename, its
// directory synced after it and before the run ends, and the listing's
// backup is on the disk, name included, before the listing is replaced.
TEST(PowerCutOrderTest, DataBeforeEveryRenameAndEveryNameSyncedBeforeTheEnd) {
  std::string why;
  if (!StraceWorks(&why)) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    bool outputs;
    std::vector<std::string> env;
  } cases[] = {
      {"plain", false, {}},
      {"with --log --html --json", true, {}},
      {"without helper threads", false, {"VANTREL_HELPER_THREADS=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool outputs = c.outputs;
    BuiltBoard board(KillBoard());
    ASSERT_TRUE(board.built()) << board.error();
    ScratchDirectory scratch;
    std::vector<std::string> options;
    if (outputs)
      options = {"--log",  scratch.path() + "/run.log",
                 "--html", scratch.path() + "/site",
                 "--json", scratch.path() + "/board.json"};
    const std::string trace_path = scratch.path() + "/trace";
    ProgramOutput run = RunTraced(
        board,
        {"-f", "-o", trace_path, "-e",
         "trace=" + TracedSet({"openat", "rename", "renameat", "renameat2",
                               "fsync", "fdatasync", "link", "linkat"})},
        options, c.env);
    ASSERT_EQ(0, run.exit_code) << run.err;
    const std::vector<PathCall> calls =
        ParsePathTrace(ReadWholeFile(trace_path), board.root());

    size_t renames = 0, syncs = 0, new_backups = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      const PathCall& call = calls[i];
      if (call.name == "fsync" || call.name == "fdatasync") ++syncs;
      if (call.name.rfind("rename", 0) != 0 || call.paths.size() < 2) continue;
      const std::string& from = call.paths[call.name == "rename" ? 0 : 1];
      const std::string& to = call.paths.back();
      // The archiver's own work is not the program's.
      if (to.find(".vantrel-") != std::string::npos) continue;
      ++renames;
      SCOPED_TRACE(from + " -> " + to);
      auto synced = [&](const std::string& path, size_t begin, size_t end) {
        for (size_t j = begin; j < end; ++j)
          if ((calls[j].name == "fsync" || calls[j].name == "fdatasync") &&
              !calls[j].paths.empty() && calls[j].paths[0] == path)
            return true;
        return false;
      };
      // The data, since the file was made; a second name of a file that is
      // on the disk already (a backup that is the old listing itself) has
      // none to wait for.
      size_t made = 0;
      bool linked = false;
      for (size_t j = i; j-- > 0;) {
        if (calls[j].paths.empty() || calls[j].paths.back() != from) continue;
        if (calls[j].name == "openat") {
          made = j;
          break;
        }
        if (calls[j].name.rfind("link", 0) == 0) {
          linked = true;
          break;
        }
      }
      if (!linked) {
        EXPECT_TRUE(synced(from, made, i)) << "data not waited for";
      }
      EXPECT_TRUE(synced(ParentOf(to), i + 1, calls.size()))
          << "directory not synced after";
      // A listing's backup: its last open for writing before the listing
      // is replaced is followed by its sync.
      const std::string name = fs::path(to).filename().string();
      if (name.rfind("SFFILES.", 0) != 0) continue;
      const std::string backup = ParentOf(to) + "/SFFILES.BAK";
      size_t opened = calls.size();
      bool renamed_in = false;
      for (size_t j = i; j-- > 0;) {
        if (calls[j].paths.empty() || calls[j].paths.back() != backup) continue;
        renamed_in = calls[j].name.rfind("rename", 0) == 0;
        if (renamed_in || (calls[j].name == "openat" && calls[j].for_writing)) {
          opened = j;
          break;
        }
      }
      if (opened == calls.size()) continue;  // no backup this run
      // A second name of the old listing, renamed in: its name is on the
      // disk before the listing is replaced.
      if (renamed_in) {
        EXPECT_TRUE(synced(ParentOf(to), opened + 1, i))
            << "backup's name not on the disk";
        ++new_backups;
        continue;
      }
      EXPECT_TRUE(synced(backup, opened, i)) << "backup not on the disk";
      if (calls[opened].made_anew) {
        EXPECT_TRUE(synced(ParentOf(to), opened, i))
            << "new backup's name not on the disk";
        ++new_backups;
      }
    }
    EXPECT_GE(renames, 7u);
    EXPECT_GE(new_backups, 4u);
    // The figure for the record: the waits a run makes.
    std::cout << c.what << ": " << syncs << " fsync/fdatasync calls, "
              << renames << " renames\n";
  }
}

// Each SFFILES.BAK after a run holds its listing as it was, and the bytes
// are the same whether the backup is the old listing itself (a second name
// of it, the new listing renamed over it) or a copy: a run in which every
// link fails (strace makes linkat fail as another file system or protected
// hard links do) leaves the board byte for byte as one in which they work.
TEST(BackupLinkTest, SameBackupsLinkedOrCopied) {
  std::string why;
  if (!StraceWorks(&why)) GTEST_SKIP() << why;
  BoardTree linked_tree;
  for (const char* fails : {"", "EXDEV", "EPERM"}) {
    SCOPED_TRACE(*fails ? fails : "links");
    BuiltBoard board(KillBoard());
    ASSERT_TRUE(board.built()) << board.error();
    // The old listings are held open, so that no file the run makes takes
    // one's inode number.
    std::set<ino_t> old_listings;
    std::vector<UniqueFd> held;
    for (const auto& [path, bytes] : Listings(board.root())) {
      held.emplace_back(::open((board.root() + "/" + path).c_str(), O_RDONLY));
      struct stat st;
      ASSERT_EQ(0, ::fstat(held.back().get(), &st));
      old_listings.insert(st.st_ino);
    }
    std::vector<std::string> options = {"-f", "-o", "/dev/null"};
    if (*fails)
      options.insert(options.end(),
                     {"-e", "trace=linkat", "-e",
                      std::string("inject=linkat:error=") + fails});
    ProgramOutput run = RunTraced(board, options);
    ASSERT_EQ(0, run.exit_code) << run.err;
    size_t backups = 0, linked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(board.root())) {
      if (entry.path().filename() != "SFFILES.BAK") continue;
      ++backups;
      struct stat st;
      ASSERT_EQ(0, ::stat(entry.path().c_str(), &st));
      if (old_listings.count(st.st_ino)) ++linked;
    }
    EXPECT_GT(backups, 3u);
    if (*fails) {
      EXPECT_EQ(0u, linked);
      EXPECT_EQ("", TreeDifferences(linked_tree, ComparableTree(board.root())));
    } else {
      EXPECT_EQ(backups, linked);
      linked_tree = ComparableTree(board.root());
    }
  }
}

}  // namespace

// A listing whose rename fails is given up: the old one stays, and its
// " Cannot Write" line and its record's note come in the area's place, as
// when the listings are put in place on the main thread.  The first rename
// into the directory of area 2 (whichever thread makes it) fails; its
// backup is made as a copy there (no link), so that rename is the listing's.
TEST(CommitFailureTest, FailedRenameIsToldInItsAreasPlace) {
  std::string why;
  if (!StraceWorks(&why)) GTEST_SKIP() << why;
  struct Outcome {
    ProgramOutput run;
    std::string log;
    BoardTree tree;
  };
  auto run = [](const std::vector<std::string>& env, bool fail) {
    BuiltBoard board(KillBoard());
    EXPECT_TRUE(board.built()) << board.error();
    ScratchDirectory scratch;
    const std::string log = scratch.path() + "/run.log";
    std::vector<std::string> strace = {"-f", "-o", "/dev/null"};
    if (fail)
      strace.insert(strace.end(),
                    {"-P", board.Host("C:\\FILES\\PICKS\\"), "-e",
                     "trace=renameat,rename,renameat2,linkat", "-e",
                     "inject=linkat:error=EXDEV", "-e",
                     "inject=renameat,rename,renameat2:error=EIO:when=1"});
    Outcome outcome;
    outcome.run = RunTraced(board, strace, {"--log", log}, env);
    outcome.log = ReadWholeFile(log);
    outcome.tree = ComparableTree(board.root());
    return outcome;
  };
  const BuiltBoard built(KillBoard());
  const BoardTree original = ComparableTree(built.root());
  const Outcome reference = run({}, false);
  ASSERT_EQ(0, reference.run.exit_code) << reference.run.err;
  std::map<std::string, Outcome> failed;
  failed["threads"] = run({}, true);
  failed["no threads"] = run({"VANTREL_HELPER_THREADS=0"}, true);
  for (const auto& [what, outcome] : failed) {
    SCOPED_TRACE(what);
    EXPECT_EQ(101, outcome.run.exit_code) << outcome.run.err;
    // One listing is the old one; everything else as in the run that
    // failed nowhere.
    std::vector<std::string> kept;
    for (const auto& [path, bytes] : reference.tree)
      if (path.rfind("SFFILES.BBS") == path.size() - 11 &&
          bytes != original.at(path) &&
          outcome.tree.at(path) == original.at(path))
        kept.push_back(path);
    ASSERT_EQ(1u, kept.size());
    BoardTree expected = reference.tree;
    expected[kept[0]] = original.at(kept[0]);
    EXPECT_TRUE(SameTree(expected, outcome.tree));
    std::string dos = "C:\\" + kept[0];
    std::replace(dos.begin(), dos.end(), '/', '\\');
    EXPECT_EQ("vantrel: File Error.... " + dos + " Cannot Write\n" +
                  reference.run.err,
              outcome.run.err);
    // The area's block says so, in its place among the others.
    std::string log = reference.log;
    const size_t title = log.find(": " + dos + "\n");
    ASSERT_NE(std::string::npos, title);
    const size_t counts = log.find('\n', title + 2 + dos.size() + 1);
    ASSERT_NE(std::string::npos, counts);
    log.insert(counts + 1,
               "  the new listing could not be written; the old one is "
               "kept\n");
    // Not the first line (the run's time) nor the exit code's.
    auto body = [](const std::string& text) {
      const size_t begin = text.find('\n') + 1;
      return text.substr(begin, text.rfind("exit code ") - begin);
    };
    EXPECT_TRUE(body(log) == body(outcome.log)) << outcome.log.substr(0, 2000);
    EXPECT_EQ("exit code 101\n",
              outcome.log.substr(outcome.log.rfind("exit code ")));
  }
}

}  // namespace vantrel
