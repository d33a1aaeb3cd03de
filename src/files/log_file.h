// The host file a run appends its change record to.  It is a plain file
// and never the board's (the caller checks where it lies); the run holds
// an exclusive lock on it for its whole record, so that two runs sharing
// a log never mix their lines, and what is written goes to the file at
// each flush, so that a failed write is seen when it happens.
#ifndef VANTREL_FILES_LOG_FILE_H_
#define VANTREL_FILES_LOG_FILE_H_

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace vantrel {

class LogFile {
 public:
  enum class Outcome { kOpen, kBusy, kFailed };

  LogFile();
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Opens `path` for appending, creating it (mode 0666 less the umask)
  // when missing: as the host path is located (files/host_output_path.h),
  // without blocking, closed on exec, and only when it is a regular file.
  // kBusy when another run holds its lock; kFailed with the error's text
  // in *cause.  A log that does not end at a line end gets one first, so
  // that the record begins on a line of its own.
  Outcome Open(const std::string& path, std::string* cause);
  bool is_open() const;

  // Where the record is written; it goes to the file at each flush and
  // whenever 64 KB wait.  Before Open, or after a failed write, what is
  // written is dropped.
  std::ostream& stream();
  // Writes what waits and waits until the record is on the disk, the
  // log's name in its directory included; 0, or the errno of what failed
  // (a file system that cannot sync counts as done).
  int Sync();
  // Called once, with the error's text, at the first write that fails.
  void OnWriteFailure(std::function<void(const std::string&)> told);
  bool failed() const;
  // A record that could not be made durable counts as a failed write.
  void MarkFailed();

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

// The local date and time as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimestamp();

}  // namespace vantrel

#endif  // VANTREL_FILES_LOG_FILE_H_
