/*
 * Resolves a path by hand, one component at a time, and returns an open directory with the name
 * and the link-free path that go with it. The three functions at the end differ only in the rule
 * they hand to Walk, which does the work. Walk keeps a queue of components still to visit; a link
 * puts its target's components at the front of it, and ".." steps back in both the descriptor and
 * the collected path.
 */
#include "files/host_output_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

namespace vantrel {

namespace {

constexpr int kMostLinks = 40;

// The components of a path, "." and empty ones left out.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

// No components means the root; otherwise the result has no trailing slash, which
// ResolvedPathIsWithin counts on.
std::string Joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

struct WalkRule {
  bool directory = false;  // the output is a directory
  bool make = false;       // missing directories are made
  bool as_kernel = false;  // every link followed, a missing part no error
};

// Until something is found missing, `dir` is open on the directory that `real` spells out, so the
// two must change together. real_path is filled even when the loop ends in an error, which
// KernelResolvedPath relies on.
HostOutputPlace Walk(const std::string& path, WalkRule rule) {
  HostOutputPlace r;
  if (path.empty()) {
    r.error = ENOENT;
    return r;
  }
  const uid_t me = ::geteuid();
  std::vector<std::string> real;
  UniqueFd dir;
  auto start_at_root = [&] {
    dir.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    real.clear();
  };
  if (path[0] == '/') {
    start_at_root();
  } else {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
      r.error = errno;
      return r;
    }
    real = Components(cwd);
    dir.reset(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (!dir.valid()) {
    r.error = errno;
    return r;
  }
  std::vector<std::string> parts = Components(path);
  std::deque<std::string> todo(parts.begin(), parts.end());
  bool missing = false;  // the rest no longer exists and is taken as written
  int hops = 0;
  while (!todo.empty() && r.error == 0) {
    const std::string c = todo.front();
    todo.pop_front();
    const bool last = todo.empty();
    if (c == "..") {
      // The directory above the real one: after a link, above its target.
      if (!real.empty()) real.pop_back();
      if (!missing)
        dir.reset(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!missing && !dir.valid()) r.error = errno;
      continue;
    }
    if (missing) {
      real.push_back(c);
      continue;
    }
    // O_PATH with O_NOFOLLOW opens a link itself, so the owner seen by fstat and the target read
    // by readlinkat belong to the same object, even if the name changes meanwhile.
    UniqueFd pin(
        ::openat(dir.get(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!pin.valid() && errno == ENOENT && rule.make) {
      if (::mkdirat(dir.get(), c.c_str(), 0755) != 0 && errno != EEXIST) {
        r.error = errno;
        break;
      }
      pin.reset(
          ::openat(dir.get(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    }
    struct stat st;
    if (!pin.valid() || ::fstat(pin.get(), &st) != 0) {
      const int error = errno;
      real.push_back(c);
      // A file output may be missing: its name is returned with exists false and no error, and
      // nothing is created.
      if (error == ENOENT && last && !rule.directory) {
        r.name = c;
        break;
      }
      if (error == ENOENT && rule.as_kernel) {
        missing = true;
        continue;
      }
      r.error = error;
      break;
    }
    if (S_ISLNK(st.st_mode)) {
      // At the last component only the caller's own link; on the way
      // there, as root only root's own, as any other user any link.
      const bool followed =
          rule.as_kernel ||
          (last ? st.st_uid == me : me != 0 || st.st_uid == 0);
      if (!followed) {
        real.push_back(c);
        r.error = kOthersLink;
        break;
      }
      char target[PATH_MAX];
      // The empty name reads the link pinned above. The 41st link gives ELOOP, and a target that
      // fills the buffer is refused, since it may have been cut off.
      const ssize_t n = ++hops <= kMostLinks
                            ? ::readlinkat(pin.get(), "", target, sizeof target)
                            : -1;
      if (n <= 0 || static_cast<size_t>(n) >= sizeof target) {
        r.error = hops > kMostLinks ? ELOOP : n < 0 ? errno : ENAMETOOLONG;
        break;
      }
      const std::string link(target, static_cast<size_t>(n));
      std::vector<std::string> more = Components(link);
      // With L a link to "b/c", the path "a/L/x" leaves b, c and x to visit, still from inside a.
      // An absolute target starts again at the root instead.
      todo.insert(todo.begin(), more.begin(), more.end());
      if (link[0] == '/') start_at_root();
      continue;
    }
    real.push_back(c);
    if (last && !rule.directory) {
      r.name = c;
      r.exists = true;
      r.st = st;
      if (!S_ISREG(st.st_mode))
        r.error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
      break;
    }
    if (!S_ISDIR(st.st_mode)) {
      r.error = ENOTDIR;
      break;
    }
    dir = std::move(pin);
  }
  r.real_path = Joined(real);
  // Paths such as "/" or "a/.." end on a directory without giving a name.
  if (r.error == 0 && !rule.directory && r.name.empty()) r.error = EISDIR;
  if (rule.directory && r.error == 0) {
    r.exists = true;
    if (::fstat(dir.get(), &r.st) != 0) r.error = errno;
  }
  r.dir = std::move(dir);
  return r;
}

}  // namespace

HostOutputPlace LocateHostFile(const std::string& path) {
  return Walk(path, WalkRule{});
}

HostOutputPlace LocateHostDirectory(const std::string& path, bool make) {
  WalkRule rule;
  rule.directory = true;
  rule.make = make;
  return Walk(path, rule);
}

std::string KernelResolvedPath(const std::string& path) {
  WalkRule rule;
  rule.directory = true;
  rule.as_kernel = true;
  return Walk(path, rule).real_path;
}

}  // namespace vantrel
