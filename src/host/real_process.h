// ProcessRunner on the host: fork and exec without a shell.
#ifndef VANTREL_HOST_REAL_PROCESS_H_
#define VANTREL_HOST_REAL_PROCESS_H_

#include <string>
#include <vector>

#include "host/process.h"

namespace vantrel {

class RealProcessRunner : public ProcessRunner {
 public:
  // `path` is the value of PATH (directories separated by ":").
  explicit RealProcessRunner(std::string path);
  std::string FindProgram(const std::string& name) override;
  std::string FindHostProgram(const std::string& name) override;
  // Runs the program and waits for it.  A stop signal that comes meanwhile
  // is passed on to the program, which is killed if it has not ended
  // within five seconds; once a stop signal has come, nothing is started.
  int Run(const std::string& program,
          const std::vector<std::string>& arguments) override;
  // A stop signal kills the program at once: what it would write is of
  // no more use.
  Captured RunCapturing(const std::string& program,
                        const std::vector<std::string>& arguments,
                        size_t max_output, int64_t milliseconds) override;

 private:
  std::string path_;
};

// The directories to search for programs: the value of PATH, or when it
// is not set (null) the system's default path, as execvp takes it.
std::string ProgramSearchPath(const char* path_variable);

// Makes a write past the process's file-size limit fail as a write error
// (which the run reports) instead of killing the program.
void IgnoreFileSizeSignal();

// Whether the program's own executable can be opened and read.
bool ExecutableIsReadable();

}  // namespace vantrel

#endif  // VANTREL_HOST_REAL_PROCESS_H_
