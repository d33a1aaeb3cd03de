// Times the listing scan and rewrite of one large file area with
// VerifyFiles on, on the host's file system, and shows the peak memory of
// each run: the rewrite streams, so the peak should not grow with the
// listing.
//
// The area's directory holds FILES files (stored in lower case, so every
// lookup of a listed upper-case name goes through the case-blind index);
// its listing holds LINES entry lines cycling over those names, one in ten
// naming a missing file, and a 02h continuation line after every fourth
// entry.  Each LINES value runs in a child process of its own, so that its
// peak resident memory (ru_maxrss) is its own.
//
// Usage: listing_rewrite_bench [FILES [LINES...]]
//        (default 30000 files; 10000 100000 300000 lines)

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "fileareas/file_area_types.h"
#include "fileareas/listing_rewrite.h"
#include "fileareas/listing_scan.h"
#include "files/real_disk_interface.h"
#include "host/real_process.h"
#include "host/screen.h"
#include "support/clock.h"

namespace {

// What a child reports back through its pipe.
struct Measurement {
  double seconds = 0;
  long long lines = 0;
  long long entries = 0;
  long long counted = 0;
  long long bytes = 0;
  long long listing_size = 0;
  int ok = 0;
};

// Writes the listing line by line, so that making it costs no memory.
long long WriteListing(const std::string& path, long long entries, int files) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return -1;
  long long lines = 0;
  char line[128];
  for (long long i = 0; i < entries; ++i) {
    // One in ten names a file that is not there.
    if (i % 10 == 9)
      std::snprintf(line, sizeof(line), "GONE%04lld.ZIP", i % 10000);
    else
      std::snprintf(line, sizeof(line), "F%05lld.ZIP", i % files);
    std::fprintf(
        out, "%-12s    1,000  03-01-96  Entry %lld of the bench listing\r\n",
        line, i);
    ++lines;
    if (i % 4 == 0) {
      std::fprintf(out,
                   "\x02"
                   "a second description line for entry %lld\r\n",
                   i);
      ++lines;
    }
  }
  std::fclose(out);
  return lines;
}

Measurement RunOnce(const std::string& root, long long entries, int files) {
  Measurement m;
  const std::string host_dir = root + "/files/big";
  m.lines = WriteListing(host_dir + "/SFFILES.BBS", entries, files);
  m.entries = entries;
  if (m.lines < 0) return m;

  vantrel::DriveMap drives;
  drives.drives['C'] = root;
  vantrel::RealDiskInterface disk(drives);
  vantrel::Screen screen;
  vantrel::RealProcessRunner processes("");
  vantrel::SystemClock clock;
  vantrel::RunContext ctx(screen, disk, disk, disk, processes, clock,
                          std::cerr);
  vantrel::Settings& s = ctx.mutable_settings();
  s.BoardName = "Bench Board";
  s.VerifyFiles = true;
  s.DropMissingFiles = true;
  s.WriteHeaders = true;
  s.HeaderStyle = 1;
  s.MasterListName = "ALLFILES.TXT";
  s.MasterArchiveName = "ALLFILES.ZIP";

  auto pass = std::make_unique<vantrel::FileAreaPass>();
  vantrel::CurrentArea& area = pass->area;
  area.number = 1;
  area.numberText = "1";
  area.record.areaName = "Bench Area";
  area.record.fileDirectory = "C:\\FILES\\BIG\\";
  area.listingDir = area.record.fileDirectory;
  area.listingName = "SFFILES.BBS";

  auto start = std::chrono::steady_clock::now();
  vantrel::Status scan = vantrel::ScanListing(ctx, area, &pass->counts);
  vantrel::Status rewrite =
      scan.ok() ? vantrel::RewriteListing(ctx, *pass) : scan;
  m.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  m.ok = scan.ok() && rewrite.ok();
  m.counted = pass->counts.fileCount;
  m.bytes = pass->counts.byteTotal;
  std::error_code ec;
  m.listing_size = static_cast<long long>(
      std::filesystem::file_size(host_dir + "/SFFILES.BBS", ec));
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int files = argc > 1 ? std::atoi(argv[1]) : 30000;
  std::vector<long long> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
  if (sizes.empty()) sizes = {10000, 100000, 300000};

  char tmpl[] = "/tmp/vantrel-rewrite-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string root = tmpl;
  const std::string host_dir = root + "/files/big";
  std::filesystem::create_directories(host_dir);
  char name[64];
  for (int i = 0; i < files; ++i) {
    std::snprintf(name, sizeof(name), "/f%05d.zip", i);
    int fd =
        ::open((host_dir + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Sparse files: the sizes are what the rewrite reads, not the bytes.
    if (fd < 0 || ::ftruncate(fd, 1000 + i) != 0) {
      std::perror("creating the area's files");
      return 1;
    }
    ::close(fd);
  }

  std::printf(
      "%d files in the area's directory, VerifyFiles and DropMissingFiles on\n",
      files);
  std::printf("%10s %10s %10s %12s %10s %14s %14s\n", "entries", "lines",
              "counted", "listing", "seconds", "us per entry", "peak RSS (KB)");
  int status_all = 0;
  for (long long entries : sizes) {
    int report[2];
    if (::pipe(report) != 0) return 1;
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(report[0]);
      // The run lives in the upper-case board path C:\FILES\BIG\ of the
      // lower-case host directory.
      Measurement m = RunOnce(root, entries, files);
      ssize_t written = ::write(report[1], &m, sizeof(m));
      _exit(written == static_cast<ssize_t>(sizeof(m)) && m.ok ? 0 : 1);
    }
    ::close(report[1]);
    Measurement m;
    ssize_t got = ::read(report[0], &m, sizeof(m));
    ::close(report[0]);
    int status = 0;
    struct rusage usage;
    ::wait4(pid, &status, 0, &usage);
    if (got != static_cast<ssize_t>(sizeof(m)) || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "the run for %lld entries failed\n", entries);
      status_all = 1;
      continue;
    }
    std::printf("%10lld %10lld %10lld %12lld %10.3f %14.3f %14ld\n", m.entries,
                m.lines, m.counted, m.listing_size, m.seconds,
                m.seconds * 1e6 / static_cast<double>(m.entries),
                usage.ru_maxrss);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return status_all;
}
