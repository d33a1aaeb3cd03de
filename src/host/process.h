// Child processes: finding a DOS program the way DOS does (current
// directory, then each PATH directory, names matched without regard to
// case) or a host program the way the host does (PATH only), and running
// it directly, without a shell, with its output on the terminal.
#ifndef VANTREL_HOST_PROCESS_H_
#define VANTREL_HOST_PROCESS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // A DOS program: the host path of the first executable regular file
  // called `name` (any letter case) in the current directory and then in
  // the PATH directories; empty when there is none.
  virtual std::string FindProgram(const std::string& name) = 0;
  // A host program (zip, arj): the first executable regular file of
  // exactly that name in the PATH directories only, as execvp looks for
  // it; empty when there is none.
  virtual std::string FindHostProgram(const std::string& name) = 0;
  // Runs the program with the arguments and waits for it.  Returns its exit
  // status, or -1 when it could not be started or did not exit normally.
  virtual int Run(const std::string& program,
                  const std::vector<std::string>& arguments) = 0;
  // Why this runner starts nothing at all (a dry run's), for the reports
  // of what would have run; empty for a runner that runs what it is asked.
  virtual std::string RunsNothingBecause() const { return std::string(); }

  // Runs the program with its standard output taken, standard input and
  // error on /dev/null, within limits: a program that writes more than
  // `max_output` bytes or runs longer than `milliseconds` is killed.
  struct Captured {
    int status = -1;  // as Run's; -1 also when killed for a limit
    std::string output;
    bool over_limit = false;
  };
  virtual Captured RunCapturing(const std::string& program,
                                const std::vector<std::string>& arguments,
                                size_t max_output, int64_t milliseconds) {
    (void)program;
    (void)arguments;
    (void)max_output;
    (void)milliseconds;
    return Captured();
  }
};

}  // namespace vantrel

#endif  // VANTREL_HOST_PROCESS_H_
