// Appends to many text files at once, gathered in memory and written in
// large pieces.  The bulletins of every requested level grow by one row
// for each area or conference; opening two files for every row would cost
// far more than the bytes themselves, so the rows wait here and each file
// is opened once for a whole batch of them.  What a file receives, and in
// which order, is exactly what the separate appends would have written.
#ifndef VANTREL_FILES_APPEND_BUFFER_H_
#define VANTREL_FILES_APPEND_BUFFER_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/disk_interface.h"
#include "support/status.h"

namespace vantrel {

class AppendBuffer {
 public:
  // A file's bytes are written once this many wait for it, and every
  // file's once this many wait in all, so memory stays bounded however
  // many files and rows a run has.  A file's string grows by doubling up
  // to its batch and no further, so that it does not hold twice its bytes
  // when nearly full: on a board of many areas every file's batch is
  // nearly full at once, and that is the run's memory.
  static constexpr size_t kFileBatch = 16 * 1024;
  static constexpr size_t kTotalBatch = 8 * 1024 * 1024;

  explicit AppendBuffer(DiskInterface& disk) : disk_(disk) {}
  // Writes whatever still waits.  A run that ends early (a fatal error on
  // its way to the error box) thus leaves every file as the separate
  // appends would have; a failure here is not reported, since the run is
  // already ending with the error that brought it here.
  ~AppendBuffer();
  AppendBuffer(const AppendBuffer&) = delete;
  AppendBuffer& operator=(const AppendBuffer&) = delete;

  // Appends `bytes` to the file `path` (created when missing).  Fails with
  // the run-time I/O error of the file whose write failed.
  Status Append(const std::string& path, std::string_view bytes);
  // The same through a file's number, which SlotOf gives once for a path,
  // so that a caller appending row after row need not name the file again.
  size_t SlotOf(const std::string& path);
  Status AppendTo(size_t slot, std::string_view bytes);
  // Writes everything that waits, file by file in the order the files were
  // first appended to.
  Status Flush();

 private:
  struct Waiting {
    std::string path;
    std::string bytes;
  };

  Status WriteOut(Waiting& file);

  DiskInterface& disk_;
  std::vector<Waiting> files_;
  std::unordered_map<std::string, size_t> index_;  // path -> files_ slot
  size_t waiting_ = 0;                             // bytes in all files
};

}  // namespace vantrel

#endif  // VANTREL_FILES_APPEND_BUFFER_H_
