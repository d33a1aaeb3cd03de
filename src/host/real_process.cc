#include "host/real_process.h"

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "host/stop_signals.h"
#include "support/format.h"
#include "support/unique_fd.h"

namespace vantrel {

namespace {

// A file the process may run: a regular file it has execute permission
// for (as its effective ids; root needs one execute bit).
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// The first regular file called `name` (any letter case) in `dir`: the
// exact name when it is there, else the smallest of the case variants.
std::string FindInDirectory(const std::string& dir, const std::string& name) {
  std::string prefix = dir.empty() ? "./" : dir;
  if (prefix.back() != '/') prefix += '/';
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::vector<std::string> matches;
  while (struct dirent* e = ::readdir(d)) {
    if (SameIgnoringAsciiCase(e->d_name, name)) matches.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(matches.begin(), matches.end(),
            [&name](const std::string& a, const std::string& b) {
              if ((a == name) != (b == name)) return a == name;
              return a < b;
            });
  for (const std::string& m : matches) {
    std::string path = prefix + m;
    if (IsExecutableFile(path)) return path;
  }
  return "";
}

// The directories of a PATH value; an empty entry stands for the current
// directory, as for execvp.
std::vector<std::string> PathDirectories(const std::string& path) {
  std::vector<std::string> dirs;
  size_t start = 0;
  for (;;) {
    size_t colon = path.find(':', start);
    dirs.push_back(path.substr(
        start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return dirs;
}

int64_t MonotonicMilliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The program's name and its arguments as execv takes them, made before
// the fork.
struct CommandWords {
  CommandWords(const std::string& program,
               const std::vector<std::string>& arguments) {
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
  }
  CommandWords(const CommandWords&) = delete;  // argv points into words
  CommandWords& operator=(const CommandWords&) = delete;
  std::vector<std::string> words;
  std::vector<char*> argv;
};

// A pipe whose ends close on exec.
bool OpenPipe(UniqueFd* read_end, UniqueFd* write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end->reset(fds[0]);
  write_end->reset(fds[1]);
  return true;
}

// How long a child that was passed a stop signal has to end before it is
// killed.
constexpr int64_t kStopGraceMilliseconds = 5000;

// Waits for the child, without letting a stop signal pass unnoticed: the
// signal is passed on to the child (which a signal sent to this process
// alone does not reach), and a child that has not ended after the grace
// time is killed.  The wait sleeps on the child's pidfd, which wakes it
// when the child ends; the sleep is also cut short by a signal, and
// limited to a tenth of a second, since a signal may be taken by another
// thread.  Returns waitpid's result.
pid_t WaitForChild(pid_t pid, int* status) {
  UniqueFd pidfd;
#ifdef SYS_pidfd_open
  pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
  int passed_on = 0;
  bool killed = false;
  int64_t deadline = 0;
  pid_t waited;
  for (;;) {
    waited = ::waitpid(pid, status, WNOHANG);
    if (waited != 0 && !(waited < 0 && errno == EINTR)) break;
    if (passed_on == 0) {
      passed_on = ReceivedStopSignal();
      if (passed_on != 0) {
        ::kill(pid, passed_on);
        deadline = MonotonicMilliseconds() + kStopGraceMilliseconds;
      }
    } else if (!killed && MonotonicMilliseconds() >= deadline) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    struct pollfd ended = {pidfd.get(), POLLIN, 0};
    ::poll(&ended, pidfd.valid() ? 1 : 0, pidfd.valid() ? 100 : 20);
  }
  return waited;
}

// Between fork and exec: every descriptor above standard error is closed
// on exec, whoever opened it (the log root opened, one this process was
// given by its own parent), so that the archiver gets nothing to write
// to but its standard streams.  Only calls that are safe there.
void KeepOnlyStandardDescriptors() {
#if defined(SYS_close_range) && defined(CLOSE_RANGE_CLOEXEC)
  if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
  long most = ::sysconf(_SC_OPEN_MAX);
  if (most < 0 || most > (1 << 16)) most = 1 << 16;
  for (int fd = 3; fd < most; ++fd) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// Runs `argv` in the child just forked, as every host tool is started:
// the signals as a program expects them, not as this program keeps them
// for itself, and no descriptor of this program's but the standard
// streams.  A failed exec writes its errno to `exec_errno_fd` and ends the
// child with 127.  Only calls that are safe after fork.
[[noreturn]] void ExecInChild(std::vector<char*>& argv, int exec_errno_fd) {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  KeepOnlyStandardDescriptors();
  ::execv(argv[0], argv.data());
  int err = errno;
  ssize_t ignored = ::write(exec_errno_fd, &err, sizeof(err));
  (void)ignored;
  ::_exit(127);
}

}  // namespace

RealProcessRunner::RealProcessRunner(std::string path)
    : path_(std::move(path)) {}

std::string RealProcessRunner::FindProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return "";
  // The current directory first, then PATH.  A file that cannot be run is
  // passed over, as DOS passes over what is not a program.
  std::vector<std::string> dirs = {""};
  for (std::string& dir : PathDirectories(path_)) dirs.push_back(dir);
  for (const std::string& dir : dirs) {
    std::string found = FindInDirectory(dir, name);
    if (!found.empty()) return found;
  }
  return "";
}

// Not the current directory first, and not another letter case: a file
// called "Zip" in the board's directory is not the host's zip.
std::string RealProcessRunner::FindHostProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return "";
  for (const std::string& dir : PathDirectories(path_)) {
    std::string path = dir.empty()         ? "./" + name
                       : dir.back() == '/' ? dir + name
                                           : dir + "/" + name;
    if (IsExecutableFile(path)) return path;
  }
  return "";
}

std::string ProgramSearchPath(const char* path_variable) {
  if (path_variable) return path_variable;
  size_t size = ::confstr(_CS_PATH, nullptr, 0);
  if (size == 0) return "/bin:/usr/bin";
  std::string path(size, '\0');
  ::confstr(_CS_PATH, path.data(), size);
  path.resize(size - 1);
  return path;
}

int RealProcessRunner::Run(const std::string& program,
                           const std::vector<std::string>& arguments) {
  // A run that is stopping starts nothing more.
  if (ReceivedStopSignal() != 0) return -1;
  // Everything the child needs is built before the fork: between fork and
  // exec it only calls functions that are safe there.
  CommandWords command(program, arguments);

  // The pipe closes on a successful exec; a failed one writes its errno
  // into it, which tells "could not be started" from an exit status.
  UniqueFd exec_read, exec_write;
  if (!OpenPipe(&exec_read, &exec_write)) return -1;
  std::fflush(nullptr);  // no buffered output is written twice or late

  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    exec_read.reset();
    ExecInChild(command.argv, exec_write.get());
  }

  exec_write.reset();
  int exec_errno = 0;
  ssize_t got;
  do {
    got = ::read(exec_read.get(), &exec_errno, sizeof(exec_errno));
  } while (got < 0 && errno == EINTR);
  exec_read.reset();

  int status = 0;
  pid_t waited = WaitForChild(pid, &status);
  if (got > 0 || waited != pid) return -1;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

RealProcessRunner::Captured RealProcessRunner::RunCapturing(
    const std::string& program, const std::vector<std::string>& arguments,
    size_t max_output, int64_t milliseconds) {
  Captured captured;
  if (ReceivedStopSignal() != 0) return captured;
  CommandWords command(program, arguments);

  // As for Run, a failed exec writes its errno into exec_write.
  UniqueFd out_read, out_write, exec_read, exec_write;
  if (!OpenPipe(&out_read, &out_write) || !OpenPipe(&exec_read, &exec_write))
    return captured;
  UniqueFd null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  std::fflush(nullptr);
  pid_t pid = null_fd.valid() ? ::fork() : -1;
  if (pid < 0) return captured;
  if (pid == 0) {
    // Its own process group, so that whatever it starts is killed with it.
    ::setpgid(0, 0);
    if (::dup2(null_fd.get(), 0) < 0 || ::dup2(out_write.get(), 1) < 0 ||
        ::dup2(null_fd.get(), 2) < 0)
      ::_exit(127);
    ExecInChild(command.argv, exec_write.get());
  }
  out_write.reset();
  exec_write.reset();
  null_fd.reset();
  int exec_errno = 0;
  ssize_t exec_failed;
  do {
    exec_failed = ::read(exec_read.get(), &exec_errno, sizeof(exec_errno));
  } while (exec_failed < 0 && errno == EINTR);
  exec_read.reset();
  if (exec_failed > 0) {
    out_read.reset();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return captured;
  }

  const int64_t deadline = MonotonicMilliseconds() + milliseconds;
  bool killed = false;
  char chunk[4096];
  for (;;) {
    const int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0 || ReceivedStopSignal() != 0) {
      killed = true;
      break;
    }
    struct pollfd readable = {out_read.get(), POLLIN, 0};
    int ready =
        ::poll(&readable, 1, static_cast<int>(std::min<int64_t>(left, 100)));
    if (ready < 0 && errno != EINTR) {
      killed = true;
      break;
    }
    if (ready <= 0) continue;
    ssize_t got = ::read(out_read.get(), chunk, sizeof(chunk));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the program closed its output
    if (captured.output.size() + static_cast<size_t>(got) > max_output) {
      captured.over_limit = true;
      killed = true;
      break;
    }
    captured.output.append(chunk, static_cast<size_t>(got));
  }
  out_read.reset();
  if (killed) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    captured.over_limit = true;
  } else {
    // The output is closed; one that keeps running regardless is ended
    // at the deadline all the same.
    int status = 0;
    for (;;) {
      pid_t waited = ::waitpid(pid, &status, WNOHANG);
      if (waited == pid) {
        if (WIFEXITED(status)) captured.status = WEXITSTATUS(status);
        return captured;
      }
      if (waited < 0 && errno != EINTR) return captured;
      if (MonotonicMilliseconds() >= deadline) break;
      struct timespec pause = {0, 5 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    captured.over_limit = true;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return captured;
}

// A damaged executable shows in the first read.  Without a mounted /proc
// the program cannot look at itself and takes itself as readable; so it
// does when it may not read itself (installed execute-only, mode 0711):
// only a file that is read and found wrong counts as damaged.
bool ExecutableIsReadable() {
  UniqueFd fd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
  if (!fd.valid())
    return errno == EACCES ||
           (errno == ENOENT && ::access("/proc/self", F_OK) != 0);
  char byte;
  ssize_t got;
  do {
    got = ::read(fd.get(), &byte, 1);
  } while (got < 0 && errno == EINTR);
  fd.reset();
  return got == 1;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace vantrel
