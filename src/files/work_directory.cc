#include "files/work_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "files/board_paths.h"
#include "files/name_index.h"
#include "support/unique_fd.h"

namespace vantrel {

namespace {

constexpr std::string_view kTagEnd = ".vantrel-";
constexpr std::string_view kRandomPart = "XXXXXX";

// The names in the directory open as `fd`, "." and ".." left out.  The
// descriptor is closed.
std::vector<std::string> NamesAndClose(UniqueFd fd) {
  std::vector<std::string> names;
  DIR* d = ::fdopendir(fd.get());
  if (!d) return names;
  fd.release();  // closedir closes it
  while (struct dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  return names;
}

// Removes the directory `name` in the directory open as `parent` with all
// it holds.  Symbolic links are removed, never followed.
void RemoveTreeAt(int parent, const std::string& name) {
  UniqueFd fd(::openat(parent, name.c_str(),
                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.valid()) {
    UniqueFd keep(::dup(fd.get()));  // NamesAndClose closes fd
    for (const std::string& entry : NamesAndClose(std::move(fd))) {
      if (!keep.valid()) break;
      if (::unlinkat(keep.get(), entry.c_str(), 0) != 0 && errno == EISDIR)
        RemoveTreeAt(keep.get(), entry);
    }
  }
  ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

// Copies the file whole into a new file, readable by its owner only.
int CopyFile(const std::string& from, const std::string& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return DosErrorFromErrno(errno);
  UniqueFd out(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!out.valid()) return DosErrorFromErrno(errno);
  int err = 0;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(in.get(), buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) err = errno;
      break;
    }
    for (ssize_t done = 0; done < got && err == 0;) {
      ssize_t n =
          ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        err = n < 0 ? errno : EIO;
      else
        done += n;
    }
    if (err != 0) break;
  }
  in.reset();
  if (const int closed = out.Close(); closed != 0 && err == 0) err = closed;
  if (err != 0) {
    ::unlink(to.c_str());
    return DosErrorFromErrno(err);
  }
  return 0;
}

class HostWorkDirectory : public WorkDirectory {
 public:
  HostWorkDirectory(std::string parent, std::string name)
      : parent_(std::move(parent)),
        name_(std::move(name)),
        path_(JoinPath(parent_, name_)) {}
  ~HostWorkDirectory() override {
    const UniqueFd parent(::open(parent_.empty() ? "." : parent_.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.valid()) RemoveTreeAt(parent.get(), name_);
  }

  std::string PathOf(const std::string& name) const override {
    return path_ + "/" + name;
  }

  // The link is made by the program in a directory only its user can
  // enter, so the name the tool opens cannot be swapped for another file.
  int Bring(const std::string& host_file, const std::string& name) override {
    const std::string target = PathOf(name);
    if (::link(host_file.c_str(), target.c_str()) == 0) return 0;
    return CopyFile(host_file, target);
  }

  int MoveOut(const std::string& name, const std::string& host_file) override {
    const std::string source = PathOf(name);
    // The tool's writes reach the disk before the archive takes the old
    // one's name; its directory is synced by the caller.
    UniqueFd data(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!data.valid()) return DosErrorFromErrno(errno);
    const int synced = ::fdatasync(data.get()) == 0 ? 0 : errno;
    data.reset();
    if (synced != 0) return DosErrorFromErrno(synced);
    struct stat old;
    if (::stat(host_file.c_str(), &old) == 0 && S_ISREG(old.st_mode))
      ::chmod(source.c_str(), old.st_mode & 07777);
    if (::rename(source.c_str(), host_file.c_str()) != 0)
      return DosErrorFromErrno(errno);
    return 0;
  }

 private:
  std::string parent_;
  std::string name_;
  std::string path_;
};

// Removes the work directories of `prefix` that a killed run left in
// `dir`: directories of this user, named the prefix (in any letter case)
// and the six characters mkdtemp adds.
void RemoveLeftovers(const std::string& dir, const std::string& prefix) {
  UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(),
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return;
  const UniqueFd keep(::dup(fd.get()));
  const size_t length = prefix.size() + kRandomPart.size();
  for (const std::string& name : NamesAndClose(std::move(fd))) {
    if (!keep.valid()) break;
    if (name.size() != length ||
        !SameNameIgnoringCase(std::string_view(name).substr(0, prefix.size()),
                              prefix))
      continue;
    struct stat st;
    if (::fstatat(keep.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
      RemoveTreeAt(keep.get(), name);
  }
}

}  // namespace

std::unique_ptr<WorkDirectory> MakeHostWorkDirectory(
    const std::string& host_file, int* dos_error) {
  const size_t slash = host_file.rfind('/');
  std::string dir, file = host_file;
  if (slash != std::string::npos) {
    dir = host_file.substr(0, slash == 0 ? 1 : slash);
    file = host_file.substr(slash + 1);
  }
  const std::string prefix = "." + file + std::string(kTagEnd);
  RemoveLeftovers(dir, prefix);
  std::string name = JoinPath(dir, prefix + std::string(kRandomPart));
  if (!::mkdtemp(name.data())) {
    *dos_error = DosErrorFromErrno(errno);
    return nullptr;
  }
  *dos_error = 0;
  return std::make_unique<HostWorkDirectory>(
      dir, name.substr(name.size() - prefix.size() - kRandomPart.size()));
}

}  // namespace vantrel
