// Files the run writes outside the board, under host paths the sysop gave
// on the command line: a web site's pages, a JSON document.  Unlike the
// board's files these are named as the host names them, and each one is
// replaced whole: written beside its final name and renamed over it, so a
// reader never sees half of it.  Errors are errno values, 0 for success.
#ifndef VANTREL_SUPPORT_HOST_OUTPUT_H_
#define VANTREL_SUPPORT_HOST_OUTPUT_H_

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The text of an errno value ("No space left on device").
std::string HostErrorText(int error);

// A file written under a temporary name beside `path` and renamed over
// it by Commit.  Destroyed without a successful Commit, it removes the
// temporary file and leaves `path` as it was.
class HostReplacement {
 public:
  HostReplacement() = default;
  ~HostReplacement();
  HostReplacement(const HostReplacement&) = delete;
  HostReplacement& operator=(const HostReplacement&) = delete;

  // Creates the temporary file (mode 0644 less the umask).
  int Open(const std::string& path);
  // Buffers the bytes; the first error is kept and later writes do
  // nothing.
  int Write(std::string_view bytes);
  // Writes what waits, closes and renames.  Returns the first error of
  // the file.
  int Commit();
  // Gives the file up: the temporary one is removed.
  void Abandon();
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int FlushBuffer();

  int fd_ = -1;
  int error_ = 0;
  std::string path_;
  std::string temp_path_;
  std::string buffer_;
};

// Creates the directory and those above it that are missing.
int MakeHostDirectories(const std::string& dir);
// The names in a directory (no "." and ".."); *error set when it cannot be
// read.
std::vector<std::string> HostDirectoryNames(const std::string& dir, int* error);
// Removes a file; a missing one is no error.
int RemoveHostFile(const std::string& path);
// Whether `path` is `dir` or lies below it, after links and "." and ".."
// are resolved as far as the two exist.
bool HostPathIsWithin(const std::string& path, const std::string& dir);

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_HOST_OUTPUT_H_
