// Times case-blind probes in one large directory, as a listing scan of a
// big file area does them: the files are stored in lower case and looked
// up by the upper-case names a listing holds.
//
// Usage: case_lookup_bench [number of files]   (default 30000)

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/real_disk_interface.h"

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 30000;
  char tmpl[] = "/tmp/vantrel-bench-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string root = tmpl;
  std::filesystem::create_directory(root + "/files");
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof(name), "/files/file%05d.zip", i);
    std::ofstream(root + name) << "x";
  }

  vantrel::DriveMap drives;
  drives.drives['C'] = root;
  vantrel::RealDiskInterface disk(drives);

  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  long found = 0;
  int64_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof(name), "C:\\FILES\\FILE%05d.ZIP", i);
    if (disk.FileExists(name)) ++found;
    bytes += disk.FileSizeOf(name);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::printf("%d files: %d case-blind FileExists + FileSizeOf pairs in "
              "%.3f s (%.2f us per pair), %ld found, %lld bytes\n",
              count, count, seconds, seconds * 1e6 / count, found,
              static_cast<long long>(bytes));
  std::filesystem::remove_all(root);
  return found == count ? 0 : 1;
}
