// Times whole runs of the vantrel binary on large boards against the cost
// of their own I/O, and shows the peak memory of each run.
//
// For each board the bench
//   1. writes the board with the board builder (bench/large_board.h),
//   2. runs vantrel once untimed, to learn which files a run writes and
//      what goes into them,
//   3. then, RUNS times, puts every listing back as it was built (and
//      waits until the disk holds all of it) and times
//      a) the baseline: a plain loop that reads every byte the run must
//         read and writes every byte it must write: the configuration and
//         the record files; every listing read and written twice, as the
//         run does (read and copied to SFFILES.BAK, the backup read and
//         written as a new file moved over the listing); and the bulletins'
//         and the master list's bytes as the untimed run wrote them, and
//      b) vantrel itself, in a child process, whose peak resident memory
//         is read from wait4.
// The quickest of the runs of each kind are compared.  All files are in
// the page cache for both, so the ratio shows how much the program costs
// beyond copying its bytes.
//
// Boards:
//   small   2,000 areas of 100 entries, 300 conferences, ListLevels
//           "10..100 1000" (92 bulletin pairs)
//   large   the same with 1,000 entries in each area
//   levels  500 areas of 100 entries, ListLevels "1..999 1000" (1,000
//           bulletin pairs)
//   spread  the small board with file sizes spread: only one file in a
//           hundred has a size (and content) of another area's file
//   many    the small board ten times over: 20,000 areas of 100 entries
// Targets: every board within 2.0 times its baseline; peak memory at most
// 32 MB and the same for small and large; large at most 11 times small;
// small, spread and many within 12 MiB at any --scale, so that memory does
// not grow with the number of areas.
// With --modes, on every board as built: the peak memory of --dry-run and of
// --dry-run --diff at most 32 MB and twice the largest listing.  And on the
// spread board: --dry-run within 1.2 times
// the run, --report within 1.5 times and at most 200 bytes per entry of
// memory beyond the run's.  (On the other boards every area's files have
// the sizes of every other's, so the report would hash them all.)
//
// With --web each board is also run with --html and --json for level 999,
// every area shown (into a directory beside the board), which must stay
// within 1.3 times the run without them, with peak memory within 32 MB as well.
//
// With --against PATH another vantrel binary (the build before a change)
// is run beside this one: its untimed run must leave every file of the
// board as this one's did, and in each round both are timed, in turns, so
// that both see the same machine.  The paired figures are the medians of
// both binaries' times and of the ratios of each round, and the medians of
// their peak memory.  --against-env NAME=VALUE (repeatable) sets a variable
// for the other binary's runs only: --against with this very binary and
// --against-env VANTREL_HELPER_THREADS=0 compares the look-ahead with a run
// on the main thread alone.  With --web as well, both binaries are also
// timed in turns with --log, --html and --json, every output the run can
// write (the log begun anew each run), paired in the same way.
//
// Usage: board_run_bench [--vantrel PATH] [--work DIR] [--runs N]
//                        [--boards small,large,levels,spread,many] [--scale F]
//                        [--modes] [--web]
//                        [--against PATH [--against-env NAME=VALUE]...]
//   --scale F multiplies the number of areas (e.g. 0.1 for a quick look).
// The boards are written into the work directory (default
// /tmp/vantrel-board-bench) and left there as built, so that the next
// bench uses them again; the large board takes about 2 GB (sparse files
// count at their real size) and a minute to write.  Exit status 0 when every
// target is met, 1 otherwise.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "large_board.h"

namespace fs = std::filesystem;

namespace {

double Now() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool ReadAll(const std::string& path, std::string* bytes) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bytes->clear();
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0;
}

bool IsListingName(const std::string& name) {
  return strcasecmp(name.c_str(), "SFFILES.BBS") == 0;
}

bool IsBackupName(const std::string& name) {
  return strcasecmp(name.c_str(), "SFFILES.BAK") == 0;
}

struct FileStamp {
  uintmax_t size = 0;
  fs::file_time_type time;
};

std::map<std::string, FileStamp> Snapshot(const std::string& root) {
  std::map<std::string, FileStamp> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
  }
  return files;
}

// What a board's run reads and writes, learnt from the untimed run.
struct BoardIo {
  std::vector<std::string> inputs;  // read whole by the baseline
  std::vector<std::pair<std::string, std::string>>
      listings;  // path, bytes as built
  std::vector<std::pair<std::string, std::string>> outputs;  // path, bytes
  uintmax_t bytes_read = 0;
  uintmax_t bytes_written = 0;
};

// Puts every listing back as built, then writes everything out to the
// disk and waits for it, so that each timed run starts from a board at
// rest: its files in the page cache but none of them still to be written,
// as on a board whose listings were written the day before.  Without the
// wait, the blocks the previous run left unwritten or uncommitted would be
// freed (and, on a file system mounted with discard, discarded) on the
// timed run's clock.
bool RestoreListings(const BoardIo& io, const std::string& root) {
  for (const auto& [path, bytes] : io.listings)
    if (!WriteAll(path, bytes)) return false;
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool synced = syncfs(fd) == 0;
  close(fd);
  return synced;
}

// Puts back what the untimed run wrote besides the listings, as it wrote
// it.
bool RestoreOutputs(const BoardIo& io) {
  for (const auto& [path, bytes] : io.outputs)
    if (!WriteAll(path, bytes)) return false;
  return true;
}

// The baseline: every byte read and written once as the run must.
bool RunBaseline(const BoardIo& io) {
  std::string bytes;
  for (const std::string& path : io.inputs)
    if (!ReadAll(path, &bytes)) return false;
  for (const auto& listing : io.listings) {
    const std::string& path = listing.first;
    if (!ReadAll(path, &bytes)) return false;
    const std::string dir = fs::path(path).parent_path().string();
    const std::string backup = dir + "/SFFILES.BAK";
    if (!WriteAll(backup, bytes)) return false;
    if (!ReadAll(backup, &bytes)) return false;
    const std::string fresh = dir + "/.SFFILES.BBS.baseline";
    if (!WriteAll(fresh, bytes)) return false;
    if (rename(fresh.c_str(), path.c_str()) != 0) return false;
  }
  for (const auto& [path, content] : io.outputs)
    if (!WriteAll(path, content)) return false;
  return true;
}

struct ProgramRun {
  bool ok = false;
  int exit_code = -1;
  double seconds = 0;
  double cpu_seconds = 0;  // user and system
  long peak_kb = 0;
};

double CpuSeconds(const struct rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) /
             1e6;
}

double OwnCpuSeconds() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

// The requests for a run that also writes the web outputs, and for one
// that also appends its change record to a log beside them.
constexpr const char* kWebOutputs = "web";
constexpr const char* kLoggedWebOutputs = "web+log";

// Runs vantrel on the board in `root` and waits for it.  Called only in
// the launcher (below), so the child starts from a small process.
// `option` is the options before CONFIG, separated by blanks ("--dry-run
// --diff", "--report"), or
// kWebOutputs: the run also writes the site and the JSON document into
// root-web/, outside the board, for level 999, which shows every area;
// kLoggedWebOutputs: and its change record into root-web/run.log, which
// each run begins anew (so that every run appends the same bytes).
ProgramRun RunVantrelNow(const std::string& binary,
                         const std::vector<std::string>& extra_env,
                         const std::string& root, const std::string& option) {
  ProgramRun result;
  const std::string config = root + "/VANTREL.CFG";
  const std::string site = root + "-web/site";
  const std::string json = root + "-web/files.json";
  const std::string log = root + "-web/run.log";
  const bool web = option == kWebOutputs || option == kLoggedWebOutputs;
  if (option == kLoggedWebOutputs) ::unlink(log.c_str());
  const std::string drive = "VANTREL_DRIVE_C=" + root;
  const std::string no_path = "PATH=" + root + "/no-programs";
  std::vector<std::string> words;
  double start = Now();
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    if (web) {
      if (option == kLoggedWebOutputs)
        for (const char* word : {"--log", log.c_str()})
          argv.push_back(const_cast<char*>(word));
      for (const char* word :
           {"--html", site.c_str(), "--json", json.c_str(), "--level=999"})
        argv.push_back(const_cast<char*>(word));
    } else {
      // Several options are given separated by blanks.
      for (size_t at = 0; at < option.size();) {
        size_t blank = option.find(' ', at);
        if (blank == std::string::npos) blank = option.size();
        if (blank > at) words.push_back(option.substr(at, blank - at));
        at = blank + 1;
      }
      for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(const_cast<char*>(config.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp = {const_cast<char*>(drive.c_str()),
                               const_cast<char*>(no_path.c_str()),
                               const_cast<char*>("LANG=C")};
    for (const std::string& setting : extra_env)
      envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return result;
  result.seconds = Now() - start;
  result.peak_kb = usage.ru_maxrss;
  result.cpu_seconds = CpuSeconds(usage);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.ok = result.exit_code == 0;
  return result;
}

// The launcher: a process forked before the bench holds any board in
// memory, which starts every run of vantrel.  A child's peak resident
// memory (ru_maxrss) counts the process it was forked from up to its
// exec, so a run forked straight from the bench would show the bench's
// own memory.  Requests and answers go through two pipes.
class Launcher {
 public:
  // `extra_env`: NAME=VALUE settings added to every run's environment.
  explicit Launcher(std::string binary, std::vector<std::string> extra_env = {})
      : binary_(std::move(binary)), extra_env_(std::move(extra_env)) {
    int to_child[2], to_parent[2];
    if (pipe(to_child) != 0 || pipe(to_parent) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(to_child[1]);
      close(to_parent[0]);
      Serve(to_child[0], to_parent[1]);
      _exit(0);
    }
    close(to_child[0]);
    close(to_parent[1]);
    requests_ = to_child[1];
    answers_ = to_parent[0];
  }

  ~Launcher() {
    if (requests_ >= 0) close(requests_);
    if (answers_ >= 0) close(answers_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  // `option` is the one option before CONFIG ("--dry-run"), or empty.
  ProgramRun Run(const std::string& root, const std::string& option = "") {
    ProgramRun result;
    const std::string request = option + '\n' + root;
    uint32_t length = static_cast<uint32_t>(request.size());
    if (write(requests_, &length, sizeof(length)) != sizeof(length) ||
        write(requests_, request.data(), length) !=
            static_cast<ssize_t>(length))
      return result;
    if (read(answers_, &result, sizeof(result)) != sizeof(result))
      return ProgramRun();
    return result;
  }

 private:
  void Serve(int requests, int answers) {
    for (;;) {
      uint32_t length = 0;
      if (read(requests, &length, sizeof(length)) != sizeof(length)) return;
      std::string request(length, '\0');
      if (read(requests, request.data(), length) !=
          static_cast<ssize_t>(length))
        return;
      const size_t newline = request.find('\n');
      ProgramRun result =
          RunVantrelNow(binary_, extra_env_, request.substr(newline + 1),
                        request.substr(0, newline));
      if (write(answers, &result, sizeof(result)) != sizeof(result)) return;
    }
  }

  std::string binary_;
  std::vector<std::string> extra_env_;
  pid_t pid_ = -1;
  int requests_ = -1;
  int answers_ = -1;
};

// A file's size and a hash of its bytes (64-bit FNV-1a): enough to tell
// whether two runs left the same file, without holding a board's files.
struct FileContent {
  bool exists = false;
  uintmax_t size = 0;
  uint64_t hash = 0;
  bool operator==(const FileContent& other) const {
    return exists == other.exists && size == other.size && hash == other.hash;
  }
};

FileContent ContentOf(const std::string& path) {
  FileContent content;
  std::string bytes;
  if (!ReadAll(path, &bytes)) return content;
  content.exists = true;
  content.size = bytes.size();
  content.hash = 14695981039346656037ull;
  for (unsigned char c : bytes)
    content.hash = (content.hash ^ c) * 1099511628211ull;
  return content;
}

// The files that are new, gone or of another size or time in `now`.
std::vector<std::string> ChangedFiles(
    const std::map<std::string, FileStamp>& earlier,
    const std::map<std::string, FileStamp>& now) {
  std::vector<std::string> changed;
  for (const auto& [path, stamp] : now) {
    auto old = earlier.find(path);
    if (old == earlier.end() || old->second.size != stamp.size ||
        old->second.time != stamp.time)
      changed.push_back(path);
  }
  for (const auto& [path, stamp] : earlier)
    if (now.find(path) == now.end()) changed.push_back(path);
  return changed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle]
                                : (values[middle - 1] + values[middle]) / 2;
}

struct BoardResult {
  std::string name;
  long long entries = 0;
  double build_seconds = 0;
  double baseline = 0;
  double program = 0;
  double baseline_cpu = 0;
  double program_cpu = 0;
  long peak_kb = 0;
  // The runs with --html and --json (when measured).
  double web_program = 0;
  long web_peak_kb = 0;
  // With --web beside --against: each round's time of both binaries with
  // --log, --html and --json.
  std::vector<double> paired_web_program;
  std::vector<double> paired_web_against;
  uintmax_t bytes_read = 0;
  uintmax_t bytes_written = 0;
  // The quickest --dry-run and --report runs and their peak memory; 0 when
  // not measured.
  double dry_run = 0;
  long dry_run_peak_kb = 0;
  double report = 0;
  long report_peak_kb = 0;
  // With --modes on every board: the dry run's peak memory without and
  // with --diff, and the largest listing as built, which its target allows
  // for twice.
  long dry_peak_kb = 0;
  long dry_diff_peak_kb = 0;
  uintmax_t largest_listing = 0;
  // Beside --against: each round's time and peak memory of both binaries,
  // and the first file their untimed runs left differently ("" for none).
  std::vector<double> paired_program;
  std::vector<double> paired_against;
  std::vector<double> paired_peak_kb;
  std::vector<double> paired_against_peak_kb;
  std::string against_difference;
  bool ok = false;
};

// The quickest of `runs` runs with `option`, and the largest peak memory.
bool MeasureMode(Launcher& launcher, const std::string& root,
                 const std::string& option, int runs, double* seconds,
                 long* peak_kb) {
  *seconds = 1e300;
  for (int r = 0; r < runs; ++r) {
    ProgramRun run = launcher.Run(root, option);
    if (!run.ok) {
      std::fprintf(stderr, "board_run_bench: vantrel %s ended with %d on %s\n",
                   option.c_str(), run.exit_code, root.c_str());
      return false;
    }
    *seconds = std::min(*seconds, run.seconds);
    *peak_kb = std::max(*peak_kb, run.peak_kb);
  }
  return true;
}

BoardResult MeasureBoard(const std::string& name,
                         const vantrel::LargeBoardShape& shape,
                         Launcher& launcher, Launcher* against,
                         const std::string& work, int runs, bool modes,
                         bool web) {
  BoardResult result;
  result.name = name;
  result.entries = static_cast<long long>(shape.areas) * shape.entries_per_area;
  const std::string root = work + "/" + name;
  // A board this bench built before, and left as built, is used again when
  // its shape is the same (the large one takes a minute to write).
  const std::string marker = root + "/bench-shape.txt";
  const std::string shape_text = std::to_string(shape.areas) + " " +
                                 std::to_string(shape.entries_per_area) + " " +
                                 std::to_string(shape.conferences) + " " +
                                 shape.list_levels +
                                 (shape.spread_sizes ? " spread" : "") + "\n";
  std::string old_shape;
  double start = Now();
  if (ReadAll(marker, &old_shape) && old_shape == shape_text) {
    std::printf("%-7s using the board built before in %s\n", name.c_str(),
                root.c_str());
  } else {
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root + "/no-programs");
    std::printf("%-7s building %d areas x %d entries ...\n", name.c_str(),
                shape.areas, shape.entries_per_area);
    std::fflush(stdout);
    std::string error;
    vantrel::BoardDescription board = vantrel::MakeLargeBoard(shape);
    if (!vantrel::BuildBoard(board, root, &error)) {
      std::fprintf(stderr, "board_run_bench: %s\n", error.c_str());
      return result;
    }
  }
  result.build_seconds = Now() - start;
  // Until the board is as built again at the end, it is not to be reused.
  fs::remove(marker);

  // The listings as built, and the files every run reads whole.
  BoardIo io;
  auto before = Snapshot(root);
  for (const auto& [path, stamp] : before) {
    std::string file = fs::path(path).filename().string();
    if (IsListingName(file)) {
      std::string bytes;
      ReadAll(path, &bytes);
      io.bytes_read += 2 * bytes.size();
      io.bytes_written += 2 * bytes.size();
      result.largest_listing =
          std::max<uintmax_t>(result.largest_listing, bytes.size());
      io.listings.emplace_back(path, std::move(bytes));
    } else if (file == "bench-shape.txt") {
      continue;
    } else if (file == "VANTREL.CFG" || file == "SFNode.Dat" ||
               file == "SFMConf.DAT" || file == "SFFArea.DAT") {
      io.inputs.push_back(path);
      io.bytes_read += stamp.size;
    }
  }

  // The untimed run: what it writes besides the listings and backups.
  ProgramRun first = launcher.Run(root);
  if (!first.ok) {
    std::fprintf(stderr, "board_run_bench: vantrel ended with %d on %s\n",
                 first.exit_code, root.c_str());
    return result;
  }
  for (const auto& [path, stamp] : Snapshot(root)) {
    std::string file = fs::path(path).filename().string();
    if (IsListingName(file) || IsBackupName(file)) continue;
    auto old = before.find(path);
    if (old != before.end() && old->second.size == stamp.size &&
        old->second.time == stamp.time)
      continue;
    std::string bytes;
    ReadAll(path, &bytes);
    io.bytes_written += bytes.size();
    io.outputs.emplace_back(path, std::move(bytes));
  }
  result.bytes_read = io.bytes_read;
  result.bytes_written = io.bytes_written;

  // The other binary must leave the board as this one did: the files this
  // one wrote (or removed) as it left them, and no other file touched.
  // Both start from the same board: the listings as built, and what the
  // untimed run wrote besides them as it wrote it (a run reads last
  // night's master list, so the first run after another board's bench
  // may differ from the next one).
  if (against) {
    if (!RestoreListings(io, root) || !RestoreOutputs(io)) return result;
    const std::map<std::string, FileStamp> before_ours = Snapshot(root);
    if (!launcher.Run(root).ok) return result;
    const std::map<std::string, FileStamp> after_ours = Snapshot(root);
    std::map<std::string, FileContent> ours;
    for (const std::string& path : ChangedFiles(before_ours, after_ours))
      ours[path] = ContentOf(path);
    if (!RestoreListings(io, root) || !RestoreOutputs(io)) return result;
    const std::map<std::string, FileStamp> before_other = Snapshot(root);
    ProgramRun other = against->Run(root);
    if (!other.ok) {
      std::fprintf(stderr,
                   "board_run_bench: the other vantrel ended with %d on %s\n",
                   other.exit_code, root.c_str());
      return result;
    }
    for (const auto& [path, content] : ours)
      if (!(ContentOf(path) == content)) {
        result.against_difference = path + " (other bytes)";
        break;
      }
    for (const std::string& path : ChangedFiles(before_other, Snapshot(root)))
      if (result.against_difference.empty() && ours.find(path) == ours.end())
        result.against_difference = path + " (written by the other only)";
  }

  result.baseline = 1e300;
  result.program = 1e300;
  for (int r = 0; r < runs; ++r) {
    if (!RestoreListings(io, root)) return result;
    double t = Now();
    double cpu = OwnCpuSeconds();
    if (!RunBaseline(io)) {
      std::fprintf(stderr, "board_run_bench: the baseline failed on %s\n",
                   root.c_str());
      return result;
    }
    if (Now() - t < result.baseline) {
      result.baseline = Now() - t;
      result.baseline_cpu = OwnCpuSeconds() - cpu;
    }
    // Beside another binary both run in each round, in turns, so that
    // neither always finds the machine as the other left it.
    ProgramRun run;
    ProgramRun other;
    for (int turn = 0; turn < (against ? 2 : 1); ++turn) {
      const bool ours = !against || (turn + r) % 2 == 0;
      if (!RestoreListings(io, root)) return result;
      ProgramRun timed = ours ? launcher.Run(root) : against->Run(root);
      if (!timed.ok) {
        std::fprintf(stderr, "board_run_bench: %s ended with %d on %s\n",
                     ours ? "vantrel" : "the other vantrel", timed.exit_code,
                     root.c_str());
        return result;
      }
      (ours ? run : other) = timed;
    }
    if (against) {
      result.paired_program.push_back(run.seconds);
      result.paired_against.push_back(other.seconds);
      result.paired_peak_kb.push_back(static_cast<double>(run.peak_kb));
      result.paired_against_peak_kb.push_back(
          static_cast<double>(other.peak_kb));
    }
    if (run.seconds < result.program) {
      result.program = run.seconds;
      result.program_cpu = run.cpu_seconds;
    }
    result.peak_kb = std::max(result.peak_kb, run.peak_kb);
    if (!web) continue;
    if (!RestoreListings(io, root)) return result;
    ProgramRun web_run = launcher.Run(root, kWebOutputs);
    if (!web_run.ok) {
      std::fprintf(stderr,
                   "board_run_bench: vantrel --html --json ended with %d on "
                   "%s\n",
                   web_run.exit_code, root.c_str());
      return result;
    }
    if (result.web_program == 0 || web_run.seconds < result.web_program)
      result.web_program = web_run.seconds;
    result.web_peak_kb = std::max(result.web_peak_kb, web_run.peak_kb);
    if (!against) continue;
    // Both binaries with every output, in turns as above.
    ProgramRun logged;
    ProgramRun other_logged;
    for (int turn = 0; turn < 2; ++turn) {
      const bool ours = (turn + r) % 2 == 0;
      if (!RestoreListings(io, root)) return result;
      ProgramRun timed = ours ? launcher.Run(root, kLoggedWebOutputs)
                              : against->Run(root, kLoggedWebOutputs);
      if (!timed.ok) {
        std::fprintf(stderr,
                     "board_run_bench: %s --log --html --json ended with %d "
                     "on %s\n",
                     ours ? "vantrel" : "the other vantrel", timed.exit_code,
                     root.c_str());
        return result;
      }
      (ours ? logged : other_logged) = timed;
    }
    result.paired_web_program.push_back(logged.seconds);
    result.paired_web_against.push_back(other_logged.seconds);
  }
  if (web) {
    std::error_code ec;
    fs::remove_all(root + "-web", ec);
  }
  // The modes that write nothing, on the board as built: the dry run does
  // what the timed runs did, the report looks at every file.
  if (!RestoreListings(io, root)) return result;
  double unused_seconds = 0;
  if (modes && (!MeasureMode(launcher, root, "--dry-run", 1, &unused_seconds,
                             &result.dry_peak_kb) ||
                !MeasureMode(launcher, root, "--dry-run --diff", 1,
                             &unused_seconds, &result.dry_diff_peak_kb)))
    return result;
  if (modes && shape.spread_sizes &&
      (!MeasureMode(launcher, root, "--dry-run", runs, &result.dry_run,
                    &result.dry_run_peak_kb) ||
       !MeasureMode(launcher, root, "--report", runs, &result.report,
                    &result.report_peak_kb)))
    return result;
  // Left as built, for the next bench.
  if (!WriteAll(marker, shape_text)) return result;
  for (const auto& [path, bytes] : io.outputs) fs::remove(path);
  result.ok = true;
  return result;
}

// This binary's time over the other's, round by round.
std::vector<double> PairedRatios(const BoardResult& r) {
  std::vector<double> ratios;
  for (size_t i = 0; i < r.paired_program.size(); ++i)
    ratios.push_back(r.paired_program[i] / r.paired_against[i]);
  return ratios;
}

// The same with every output (--web beside --against).
std::vector<double> PairedWebRatios(const BoardResult& r) {
  std::vector<double> ratios;
  for (size_t i = 0; i < r.paired_web_program.size(); ++i)
    ratios.push_back(r.paired_web_program[i] / r.paired_web_against[i]);
  return ratios;
}

// The report's memory beyond the run's, per listed entry.
double ReportBytesPerEntry(const BoardResult& r) {
  if (r.entries == 0) return 0;
  return std::max(0L, r.report_peak_kb - r.peak_kb) * 1024.0 /
         static_cast<double>(r.entries);
}

// What the dry run may hold at most, with or without its diffs.
double DryRunPeakTargetKb(const BoardResult& r) {
  return 32 * 1024 + 2 * static_cast<double>(r.largest_listing) / 1024.0;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = VANTREL_BINARY_PATH;
  std::string work = "/tmp/vantrel-board-bench";
  std::string boards = "small,large,levels";
  int runs = 3;
  double scale = 1.0;
  bool modes = false;
  bool web = false;
  std::string against_binary;
  std::vector<std::string> against_env;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--vantrel" && has_value)
      binary = argv[++i];
    else if (arg == "--work" && has_value)
      work = argv[++i];
    else if (arg == "--runs" && has_value)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--boards" && has_value)
      boards = argv[++i];
    else if (arg == "--scale" && has_value)
      scale = std::atof(argv[++i]);
    else if (arg == "--modes")
      modes = true;
    else if (arg == "--web")
      web = true;
    else if (arg == "--against" && has_value)
      against_binary = argv[++i];
    else if (arg == "--against-env" && has_value &&
             std::strchr(argv[i + 1], '=') != nullptr)
      against_env.push_back(argv[++i]);
    else if (arg == "--help") {
      std::printf(
          "usage: board_run_bench [--vantrel PATH] [--work DIR] [--runs N]\n"
          "                       [--boards small,large,levels,spread,many]\n"
          "                       [--scale F] [--modes] [--web]\n"
          "                       [--against PATH [--against-env NAME=VALUE]...]\n"
          "Times whole runs of vantrel on large boards against a baseline of\n"
          "their own I/O; prints the ratios, the peak memory and the growth\n"
          "from the small board to the large one, and exits 1 when a target\n"
          "is missed (small, spread and many: peak memory <= 12 MiB).\n"
          "--scale multiplies the number of areas.  --modes also\n"
          "shows on every board the peak memory of --dry-run and --dry-run\n"
          "--diff (target <= 32 MB and twice the largest listing), and\n"
          "times, on the spread board, --dry-run (target <= 1.2 times the run)\n"
          "and --report (<= 1.5 times, at most 200 bytes of memory per entry\n"
          "beyond the run's).  --web also times runs with --html and --json\n"
          "(target <= 1.3 times), and beside --against both binaries\n"
          "with --log, --html and --json in turns.  --against also runs\n"
          "the vantrel at PATH\n"
          "(with the --against-env settings): its output must be the same,\n"
          "and in each round both are timed in turns; the medians of both,\n"
          "of the rounds' ratios and of the peak memory are shown (target:\n"
          "this binary at most 1.10 times the other).\n");
      return 0;
    } else {
      std::fprintf(stderr,
                   "usage: board_run_bench [--vantrel PATH] [--work DIR] "
                   "[--runs N] [--boards small,large,levels,spread,many] "
                   "[--scale F] [--modes] [--web] [--against PATH "
                   "[--against-env NAME=VALUE]...]\n");
      return 2;
    }
  }
  work = fs::absolute(work).string();
  Launcher launcher(binary);
  std::unique_ptr<Launcher> against;
  if (!against_binary.empty())
    against = std::make_unique<Launcher>(against_binary, against_env);

  std::map<std::string, BoardResult> results;
  for (const std::string& name : Split(boards)) {
    vantrel::LargeBoardShape shape;
    if (name == "large") {
      shape.entries_per_area = 1000;
    } else if (name == "levels") {
      shape.areas = 500;
      shape.list_levels = "1..999 1000";
    } else if (name == "spread") {
      shape.spread_sizes = true;
    } else if (name == "many") {
      shape.areas = 20000;
    } else if (name != "small") {
      std::fprintf(stderr, "board_run_bench: no board \"%s\"\n", name.c_str());
      return 2;
    }
    shape.areas = std::max(1, static_cast<int>(shape.areas * scale));
    BoardResult r = MeasureBoard(name, shape, launcher, against.get(), work,
                                 runs, modes, web);
    if (!r.ok) return 1;
    std::printf(
        "%-7s %9lld entries  built in %6.1f s  read %7.1f MB  written %7.1f MB\n"
        "        baseline %7.3f s (cpu %.3f)   vantrel %7.3f s (cpu %.3f)   "
        "ratio %5.2f (target <= 2.0)   peak %6.1f MB (target <= 32)\n",
        name.c_str(), r.entries, r.build_seconds, r.bytes_read / 1e6,
        r.bytes_written / 1e6, r.baseline, r.baseline_cpu, r.program,
        r.program_cpu, r.program / r.baseline, r.peak_kb / 1024.0);
    if (modes)
      std::printf(
          "        --dry-run peak %6.1f MB, --dry-run --diff peak %6.1f MB "
          "(target <= %.1f: 32 MB and twice the largest listing)\n",
          r.dry_peak_kb / 1024.0, r.dry_diff_peak_kb / 1024.0,
          DryRunPeakTargetKb(r) / 1024.0);
    if (modes && shape.spread_sizes)
      std::printf(
          "        --dry-run %7.3f s ratio %5.2f (target <= 1.2)   peak %6.1f "
          "MB\n"
          "        --report  %7.3f s ratio %5.2f (target <= 1.5)   peak %6.1f "
          "MB, %.0f bytes per entry beyond the run's (target <= 200)\n",
          r.dry_run, r.dry_run / r.program, r.dry_run_peak_kb / 1024.0,
          r.report, r.report / r.program, r.report_peak_kb / 1024.0,
          ReportBytesPerEntry(r));
    if (web)
      std::printf(
          "        with --html --json %7.3f s   ratio %5.2f (target <= 1.3)   "
          "peak %6.1f MB (target <= 32)\n",
          r.web_program, r.web_program / r.program, r.web_peak_kb / 1024.0);
    if (against) {
      const std::vector<double> ratios = PairedRatios(r);
      std::string settings;
      for (const std::string& setting : against_env) settings += " " + setting;
      std::printf(
          "        against%s %s: output %s\n"
          "        paired medians of %zu rounds: vantrel %7.3f s, against "
          "%7.3f s, ratio %5.3f (target <= 1.10)   peak %6.1f MB, against "
          "%6.1f MB\n",
          settings.c_str(), against_binary.c_str(),
          r.against_difference.empty()
              ? "the same"
              : ("DIFFERS at " + r.against_difference).c_str(),
          ratios.size(), Median(r.paired_program), Median(r.paired_against),
          Median(ratios), Median(r.paired_peak_kb) / 1024.0,
          Median(r.paired_against_peak_kb) / 1024.0);
      if (!r.paired_web_program.empty())
        std::printf(
            "        with --log --html --json, paired medians: vantrel %7.3f "
            "s, against %7.3f s, ratio %5.3f (target <= 1.10)\n",
            Median(r.paired_web_program), Median(r.paired_web_against),
            Median(PairedWebRatios(r)));
    }
    std::fflush(stdout);
    results[name] = r;
  }

  bool met = true;
  for (const auto& [name, r] : results) {
    if (r.program > 2.0 * r.baseline) met = false;
    if (r.peak_kb > 32 * 1024) met = false;
    // A board of many small areas needs no more memory than one of few:
    // nothing is kept per area once it is done.
    if ((name == "small" || name == "spread" || name == "many") &&
        r.peak_kb > 12 * 1024)
      met = false;
    if (modes && (r.dry_peak_kb > DryRunPeakTargetKb(r) ||
                  r.dry_diff_peak_kb > DryRunPeakTargetKb(r)))
      met = false;
    if ((r.report > 0 &&
         (r.dry_run > 1.2 * r.program || r.report > 1.5 * r.program ||
          ReportBytesPerEntry(r) > 200)) ||
        (web && (r.web_program > 1.3 * r.program || r.web_peak_kb > 32 * 1024)))
      met = false;
    if (against) {
      const std::vector<double> ratios = PairedRatios(r);
      if (!r.paired_web_program.empty() && Median(PairedWebRatios(r)) > 1.10)
        met = false;
      if (!r.against_difference.empty() || Median(ratios) > 1.10 ||
          Median(r.paired_peak_kb) > 1.10 * Median(r.paired_against_peak_kb))
        met = false;
    }
  }
  auto small = results.find("small");
  auto large = results.find("large");
  if (small != results.end() && large != results.end()) {
    const double growth = large->second.program / small->second.program;
    const double memory = static_cast<double>(large->second.peak_kb) /
                          static_cast<double>(small->second.peak_kb);
    std::printf("large / small: time %.2f (target <= 11), peak memory %.2f "
                "(target: the same)\n",
                growth, memory);
    if (growth > 11.0) met = false;
    // "The same" allows for the allocator's and the page tables' noise.
    if (memory > 1.10 || memory < 0.90) met = false;
  }
  std::printf("%s\n", met ? "every target met" : "TARGET MISSED");
  return met ? 0 : 1;
}
