#include "support/real_process.h"

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vantrel {

namespace {

bool SameNameIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0'; ++i) {
    if (i >= b.size()) return false;
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 0x20);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 0x20);
    if (x != y) return false;
  }
  return i == b.size();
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
    if (SameNameIgnoringCase(e->d_name, name)) matches.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(matches.begin(), matches.end(),
            [&name](const std::string& a, const std::string& b) {
              if ((a == name) != (b == name)) return a == name;
              return a < b;
            });
  for (const std::string& m : matches) {
    std::string path = prefix + m;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return "";
}

}  // namespace

RealProcessRunner::RealProcessRunner(std::string path)
    : path_(std::move(path)) {}

std::string RealProcessRunner::FindProgram(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return "";
  // The current directory first, then PATH, whose empty entries also stand
  // for the current directory.
  std::vector<std::string> dirs = {""};
  size_t start = 0;
  for (;;) {
    size_t colon = path_.find(':', start);
    dirs.push_back(path_.substr(start, colon == std::string::npos
                                           ? std::string::npos
                                           : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  for (const std::string& dir : dirs) {
    std::string found = FindInDirectory(dir, name);
    if (!found.empty()) return found;
  }
  return "";
}

int RealProcessRunner::Run(const std::string& program,
                           const std::vector<std::string>& arguments) {
  // Everything the child needs is built before the fork: between fork and
  // exec it only calls functions that are safe there.
  std::vector<std::string> words;
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The pipe closes on a successful exec; a failed one writes its errno
  // into it, which tells "could not be started" from an exit status.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);  // no buffered output is written twice or late

  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return -1;
  }
  if (pid == 0) {
    ::close(pipe_fds[0]);
    ::execv(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = ::write(pipe_fds[1], &err, sizeof(err));
    (void)ignored;
    ::_exit(127);
  }

  ::close(pipe_fds[1]);
  int exec_errno = 0;
  ssize_t got;
  do {
    got = ::read(pipe_fds[0], &exec_errno, sizeof(exec_errno));
  } while (got < 0 && errno == EINTR);
  ::close(pipe_fds[0]);

  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (got > 0 || waited != pid) return -1;
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A damaged or unreadable executable shows in the first read.  Without a
// mounted /proc the program cannot look at itself and takes itself as
// readable.
bool ExecutableIsReadable() {
  int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT && ::access("/proc/self", F_OK) != 0;
  char byte;
  ssize_t got;
  do {
    got = ::read(fd, &byte, 1);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  return got == 1;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace vantrel
