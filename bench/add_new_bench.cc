// What --add-new costs: one area whose directory holds 1,000 new zip files
// of 1 MiB (a FILE_ID.DIZ and 1 MiB of data each, written with libarchive)
// beside a listing of 200 entries, run with --add-new and without, in
// turns.  Before each run the listing is put back as it was, so that every
// run with the option enters all the files anew.  Prints the median wall
// time and the peak resident memory of each, and the cost per new file.
//
//   add_new_bench [--files N] [--runs N] [--dir DIR]
//
// Only the new files are opened: the listed ones are measured, not read,
// as in any run.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/board_builder.h"

namespace fs = std::filesystem;

namespace {

struct Run {
  double seconds = 0;
  long peak_kb = 0;
  int exit_code = -1;
};

Run RunVantrel(const std::string& root, bool add_new) {
  Run result;
  const std::string config = root + "/VANTREL.CFG";
  const std::string drive = "VANTREL_DRIVE_C=" + root;
  const std::string log = root + "/run.log";
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    std::vector<const char*> argv = {VANTREL_BINARY_PATH, "--log", log.c_str()};
    if (add_new) argv.push_back("--add-new");
    argv.push_back(config.c_str());
    argv.push_back(nullptr);
    const char* envp[] = {drive.c_str(), "PATH=/nonexistent", "LANG=C",
                          nullptr};
    execve(argv[0], const_cast<char**>(argv.data()), const_cast<char**>(envp));
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return result;
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  result.peak_kb = usage.ru_maxrss;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A zip of FILE_ID.DIZ and `size` bytes that do not compress, written
// straight to the file.
bool WriteZip(const std::string& path, size_t size, std::mt19937_64* random) {
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // Stored: the data would not shrink, and deflating it only slows the
  // setting up.
  archive_write_set_format_option(a, "zip", "compression", "store");
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
    archive_write_free(a);
    return false;
  }
  const std::string diz = "A new upload\r\nof one megabyte\r\n";
  struct Member {
    const char* name;
    size_t size;
  } members[] = {{"FILE_ID.DIZ", diz.size()}, {"DATA.BIN", size}};
  std::vector<uint64_t> chunk(8192);
  for (const Member& m : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, m.name);
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(m.size));
    archive_write_header(a, entry);
    if (std::string(m.name) == "FILE_ID.DIZ") {
      archive_write_data(a, diz.data(), diz.size());
    } else {
      for (size_t done = 0; done < m.size;) {
        for (uint64_t& word : chunk) word = (*random)();
        size_t n = std::min(m.size - done, chunk.size() * sizeof(uint64_t));
        archive_write_data(a, chunk.data(), n);
        done += n;
      }
    }
    archive_entry_free(entry);
  }
  bool ok = archive_write_close(a) == ARCHIVE_OK;
  archive_write_free(a);
  return ok;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int files = 1000, runs = 5;
  std::string root = "/tmp/vantrel-add-new-bench";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string name = argv[i];
    if (name == "--files")
      files = std::atoi(argv[i + 1]);
    else if (name == "--runs")
      runs = std::atoi(argv[i + 1]);
    else if (name == "--dir")
      root = argv[i + 1];
  }
  std::ostringstream text;
  text << "[config]\nline1 = Bench Board\nline2 = Sysop\nline3 = Y Y\n"
          "line4 = C:\\SF\\\nline5 = N\nline6 = N 1\nline7 = ALLFILES.TXT\n"
          "line8 = Z\nline9 = Y 1\nline10 = N 1\nline11 = N 1\n"
          "line12 = All files\nline16 = N\n"
          "[node]\ntext_dir = C:\\SF\\TEXT\\\nmsg_ptr_dir = C:\\SF\\MSGS\\\n"
          "[conference 1]\nlevel = 10\ndescription = Main\n"
          "[area 1]\nlevel = 10\nname = Uploads\n"
          "directory = C:\\FILES\\UP\\\nfiles_from_listing = yes\nlisting:\n";
  for (int i = 0; i < 200; ++i) {
    char line[80];
    std::snprintf(line, sizeof(line),
                  "|OLD%05d.ZIP     1,000  01-01-96  Listed", i);
    text << line << "\n";
  }
  vantrel::BoardDescription board;
  std::string error;
  fs::remove_all(root);
  if (!vantrel::ParseBoardDescription(text.str(), ".", &board, &error) ||
      !vantrel::BuildBoard(board, root, &error)) {
    std::fprintf(stderr, "add_new_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string dir = root + "/FILES/UP/";
  std::mt19937_64 random(26);
  const time_t week_ago = time(nullptr) - 7 * 86400;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "NEW%05d.ZIP", i);
    const std::string path = dir + name;
    if (!WriteZip(path, 1 << 20, &random)) {
      std::fprintf(stderr, "add_new_bench: cannot write %s\n", path.c_str());
      return 1;
    }
    struct utimbuf times = {week_ago, week_ago};
    utime(path.c_str(), &times);
  }
  std::ifstream in(dir + "SFFILES.BBS", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string listing = bytes.str();

  std::vector<double> with, without;
  long with_kb = 0, without_kb = 0;
  for (int r = 0; r < runs; ++r) {
    for (bool add_new : {false, true}) {
      std::ofstream(dir + "SFFILES.BBS", std::ios::binary | std::ios::trunc)
          << listing;
      Run run = RunVantrel(root, add_new);
      if (run.exit_code != 0) {
        std::fprintf(stderr, "add_new_bench: the run ended with %d\n",
                     run.exit_code);
        return 1;
      }
      (add_new ? with : without).push_back(run.seconds);
      long& peak = add_new ? with_kb : without_kb;
      peak = std::max(peak, run.peak_kb);
    }
  }
  const double a = Median(with), b = Median(without);
  std::printf(
      "%d new zip files of 1 MiB beside 200 listed entries, %d runs each\n",
      files, runs);
  std::printf("without --add-new: %.3f s median, %ld KiB peak memory\n", b,
              without_kb);
  std::printf("with --add-new:    %.3f s median, %ld KiB peak memory\n", a,
              with_kb);
  std::printf("cost: %.3f s (%.0f us per new file)\n", a - b,
              files > 0 ? (a - b) * 1e6 / files : 0.0);
  return 0;
}
