// ProcessRunner on the host: fork and exec without a shell.
#ifndef VANTREL_SUPPORT_REAL_PROCESS_H_
#define VANTREL_SUPPORT_REAL_PROCESS_H_

#include <string>
#include <vector>

#include "support/process.h"

namespace vantrel {

class RealProcessRunner : public ProcessRunner {
 public:
  // `path` is the value of PATH (directories separated by ":").
  explicit RealProcessRunner(std::string path);
  std::string FindProgram(const std::string& name) override;
  int Run(const std::string& program,
          const std::vector<std::string>& arguments) override;

 private:
  std::string path_;
};

// Makes a write past the process's file-size limit fail as a write error
// (which the run reports) instead of killing the program.
void IgnoreFileSizeSignal();

// Whether the program's own executable can be opened and read.
bool ExecutableIsReadable();

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_REAL_PROCESS_H_
