// Files the run writes outside the board, under host paths the sysop gave
// on the command line: a web site's pages, a JSON document.  Unlike the
// board's files these are named as the host names them, and each one is
// replaced whole: written beside its final name and renamed over it, so a
// reader never sees half of it.  Errors are errno values, 0 for success.
#ifndef VANTREL_FILES_HOST_OUTPUT_H_
#define VANTREL_FILES_HOST_OUTPUT_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/unique_fd.h"

namespace vantrel {

// The text of an errno value ("No space left on device"), or of an error
// of files/host_output_path.h.
std::string HostErrorText(int error);

// A file written under a temporary name beside `path` and renamed over
// it by Commit.  Destroyed without a successful Commit, it removes the
// temporary file and leaves `path` as it was.
//
// Opened with `keep_unchanged`, the new bytes are first compared with
// the file already there, and the temporary file is made only at the
// first difference: a file that comes out the same is left alone, which
// spares the disk a rename (and the flush some file systems make for it)
// for every page that did not change overnight.
class HostReplacement {
 public:
  HostReplacement() = default;
  ~HostReplacement();
  HostReplacement(const HostReplacement&) = delete;
  HostReplacement& operator=(const HostReplacement&) = delete;

  // Creates the temporary file (mode 0644 less the umask), or with
  // `keep_unchanged` opens the file there for the comparison when it is a
  // regular file.
  // Anything at `path` but a regular file is refused (kNotRegularFile).
  int Open(const std::string& path, bool keep_unchanged = false);
  // Writes to standard output instead, as it comes: nothing is renamed.
  int OpenStandardOutput();
  // Buffers the bytes; the first error is kept and later writes do
  // nothing.
  int Write(std::string_view bytes);
  // Writes what waits, closes and renames.  Returns the first error of
  // the file.
  int Commit();
  // Gives the file up: the temporary one is removed.
  void Abandon();
  // A large file is on its way to the disk while it is written, `bytes`
  // at a time, so that Commit's wait is for the last part only.
  void StartWriteBackEvery(int64_t bytes) { write_back_every_ = bytes; }
  bool is_open() const { return fd_.valid() || old_fd_.valid(); }
  const std::string& path() const { return path_; }

 private:
  int FlushBuffer();
  // Leaves the comparison: the temporary file gets the old file's first
  // `same_` bytes, which the new content shares.
  int StartTemporary();

  UniqueFd fd_;
  UniqueFd old_fd_;   // the file there, while the new bytes still match it
  int64_t same_ = 0;  // bytes of it matched so far
  int error_ = 0;
  bool to_standard_output_ = false;
  std::string path_;
  std::string temp_path_;
  std::string buffer_;
  std::string compare_;           // scratch for the old file's bytes
  int64_t write_back_every_ = 0;  // 0: never before Commit
  int64_t written_ = 0;           // bytes written into fd_
  int64_t written_back_ = 0;      // of them, started on their way
};

// Creates a file in `dir` and removes it again: whether the directory
// takes new files.  The file is named kHostDirectoryProbe (behind it the
// temporary part of a replacement), so that what a run killed meanwhile
// leaves can be told and removed.
inline constexpr const char* kHostDirectoryProbe = ".vantrel-probe";
int ProbeHostDirectory(const std::string& dir);
// Creates the directory and those above it that are missing.
int MakeHostDirectories(const std::string& dir);
// The names in a directory (no "." and ".."); *error set when it cannot be
// read.
std::vector<std::string> HostDirectoryNames(const std::string& dir, int* error);
// Removes a file; a missing one is no error.
int RemoveHostFile(const std::string& path);
// Removes a regular file only, never a link or anything else (EPERM); a
// missing one is no error.
int RemoveHostPlainFile(const std::string& path);
// Removes from `dir` the temporary files that replacements of the names
// `ours` accepts left behind (a run killed while writing them).
void RemoveHostLeftovers(const std::string& dir,
                         const std::function<bool(const std::string&)>& ours);
// Whether `path` is `dir` or lies below it, both resolved as the kernel
// resolves them, as far as they exist (KernelResolvedPath).
bool HostPathIsWithin(const std::string& path, const std::string& dir);
// The same for a path and a directory resolved already.
bool ResolvedPathIsWithin(const std::string& path, const std::string& dir);

}  // namespace vantrel

#endif  // VANTREL_FILES_HOST_OUTPUT_H_
