#include "files/case_blind_resolver.h"

#include <dirent.h>
#include <fcntl.h>

#include "support/status.h"

namespace vantrel {

bool InPlainCapitals(const std::string& name) {
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

Candidates CandidatesFor(const NameIndex& index, const std::string& name) {
  if (name.empty() || name.find_first_of("\\/") != std::string::npos) return {};
  bool ambiguous = false;
  const std::string_view on_disk = index.Find(name, &ambiguous);
  if (on_disk.empty()) return {name.c_str(), nullptr};
  return {on_disk.data(), on_disk == name ? nullptr : name.c_str()};
}

DiskInterface::FileProbe Measure(int dir_fd, const std::string& dir,
                                 const Candidates& candidates) {
  DiskInterface::FileProbe result;
  auto measure = [&](const char* candidate) {
    struct stat st;
    const int r = dir_fd == AT_FDCWD
                      ? ::stat(JoinPath(dir, candidate).c_str(), &st)
                      : ::fstatat(dir_fd, candidate, &st, 0);
    if (r != 0) return false;
    result.exists = true;
    result.size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
    return true;
  };
  if (!measure(candidates.first) && candidates.second)
    measure(candidates.second);
  return result;
}

void CaseBlindResolver::Forget() {
  dir_fds_.clear();
  indexes_.clear();
  resolved_dirs_.clear();
  last_board_dir_.clear();
  last_host_dir_.clear();
}

int CaseBlindResolver::DirFd(const std::string& dir) {
  if (dir.empty()) return AT_FDCWD;
  for (auto it = dir_fds_.begin(); it != dir_fds_.end(); ++it) {
    if (it->first != dir) continue;
    if (it != dir_fds_.begin()) dir_fds_.splice(dir_fds_.begin(), dir_fds_, it);
    return dir_fds_.front().second.get();
  }
  UniqueFd fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return AT_FDCWD;
  const int kept = fd.get();
  KeepDirFd(dir, &fd);
  return kept;
}

void CaseBlindResolver::KeepDirFd(const std::string& dir, UniqueFd* fd,
                                  std::vector<UniqueFd>* dropped) {
  for (const auto& entry : dir_fds_)
    if (entry.first == dir) return;
  if (dir_fds_.size() >= kKeptIndexes) {
    if (dropped) dropped->push_back(std::move(dir_fds_.back().second));
    dir_fds_.pop_back();
  }
  dir_fds_.emplace_front(dir, std::move(*fd));
}

NameIndex* CaseBlindResolver::KeptIndexOf(const std::string& dir) {
  for (auto it = indexes_.begin(); it != indexes_.end(); ++it) {
    if (it->first != dir) continue;
    if (it != indexes_.begin()) indexes_.splice(indexes_.begin(), indexes_, it);
    return &indexes_.front().second;
  }
  return nullptr;
}

void CaseBlindResolver::KeepIndex(const std::string& dir, NameIndex index) {
  if (indexes_.size() >= kKeptIndexes) indexes_.pop_back();
  indexes_.emplace_front(dir, std::move(index));
}

NameIndex& CaseBlindResolver::IndexOf(const std::string& dir) {
  if (read_ahead_) read_ahead_->FinishReading(dir);
  if (NameIndex* kept = KeptIndexOf(dir)) return *kept;
  KeepIndex(dir, NameIndex());
  NameIndex& index = indexes_.front().second;
  // An unreadable directory gets an empty index: exact names still work.
  if (DIR* d = ::opendir(DirForOpen(dir))) {
    while (struct dirent* e = ::readdir(d)) index.Add(e->d_name);
    ::closedir(d);
  }
  return index;
}

bool CaseBlindResolver::CaseBlindName(const std::string& dir,
                                      const std::string& name,
                                      std::string* on_disk) {
  bool ambiguous = false;
  const std::string_view found = IndexOf(dir).Find(name, &ambiguous);
  if (found.empty()) return false;
  on_disk->assign(found);
  return true;
}

// A file is the one the directory's index gives (so that of names
// differing only in case the same one is found whatever case the board
// writes); a name the index lacks is still asked for exactly, since the
// file may have come since the index was read.  A directory is the exact
// name first, then the index's; once the index has been read a name is
// looked up there first, so that a path whose case differs from the disk's
// costs one stat() per component, not two.
bool CaseBlindResolver::FindEntry(const std::string& dir,
                                  const std::string& name, bool want_directory,
                                  std::string* on_disk, struct stat* st) {
  auto found = [&](int dir_fd, const std::string& candidate) {
    const int r = dir_fd == AT_FDCWD
                      ? ::stat(JoinPath(dir, candidate).c_str(), st)
                      : ::fstatat(dir_fd, candidate.c_str(), st, 0);
    if (r != 0) return false;
    if (want_directory && !S_ISDIR(st->st_mode)) return false;
    *on_disk = candidate;
    return true;
  };
  if (!want_directory) {
    // A name in plain capitals that is there as written is the index's
    // answer too, so a directory whose index is not read yet is not read
    // for it (the board's own names: listings, backups).
    if (InPlainCapitals(name) && !KeptIndexOf(dir) && found(DirFd(dir), name))
      return true;
    // Reading the index may finish the look-ahead, which keeps
    // descriptors: the directory's descriptor is taken after it.
    const NameIndex& index = IndexOf(dir);
    const int dir_fd = DirFd(dir);
    bool ambiguous = false;
    const std::string_view indexed = index.Find(name, &ambiguous);
    if (indexed.empty()) return found(dir_fd, name);
    const std::string on_disk_name(indexed);
    if (found(dir_fd, on_disk_name)) return true;
    return on_disk_name != name && found(dir_fd, name);
  }
  const int dir_fd = DirFd(dir);
  if (NameIndex* kept = KeptIndexOf(dir)) {
    bool ambiguous = false;
    const std::string_view indexed = kept->Find(name, &ambiguous);
    if (!indexed.empty() && !ambiguous) {
      const std::string on_disk_name(indexed);
      if (found(dir_fd, on_disk_name)) return true;
      return on_disk_name != name && found(dir_fd, name);
    }
  }
  if (found(dir_fd, name)) return true;
  std::string other;
  if (!CaseBlindName(dir, name, &other) || other == name) return false;
  return found(DirFd(dir), other);
}

bool CaseBlindResolver::ResolveDir(const std::string& dir,
                                   std::string* resolved) {
  auto cached = resolved_dirs_.find(dir);
  if (cached != resolved_dirs_.end()) {
    *resolved = cached->second;
    return true;
  }
  std::string out = (!dir.empty() && dir[0] == '/') ? "/" : "";
  size_t start = 0;
  // The board's directories share their parents: the walk starts below
  // the longest parent resolved before.
  for (size_t slash = dir.size() < 2 ? std::string::npos
                                     : dir.rfind('/', dir.size() - 2);
       slash != std::string::npos && slash > 0;
       slash = dir.rfind('/', slash - 1)) {
    auto parent = resolved_dirs_.find(dir.substr(0, slash + 1));
    if (parent == resolved_dirs_.end()) continue;
    out = parent->second;
    start = slash + 1;
    break;
  }
  bool found_all = true;
  while (start <= dir.size()) {
    size_t slash = dir.find('/', start);
    if (slash == std::string::npos) slash = dir.size();
    std::string part = dir.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (!found_all || part == "..") {
      out = JoinPath(out, part);
      continue;
    }
    std::string on_disk;
    struct stat st;
    if (FindEntry(out, part, /*want_directory=*/true, &on_disk, &st)) {
      out = JoinPath(out, on_disk);
      if (slash < dir.size()) KeepResolvedDir(dir.substr(0, slash + 1), out);
    } else {
      found_all = false;
      out = JoinPath(out, part);
    }
  }
  if (found_all) KeepResolvedDir(dir, out);
  *resolved = out;
  return found_all;
}

void CaseBlindResolver::KeepResolvedDir(const std::string& dir,
                                        const std::string& resolved) {
  if (resolved_dirs_.size() >= kMaxResolvedDirs &&
      resolved_dirs_.find(dir) == resolved_dirs_.end())
    resolved_dirs_.clear();
  resolved_dirs_[dir] = resolved;
}

bool CaseBlindResolver::Locate(const std::string& board_path, std::string* dir,
                               std::string* name, int* dos_error) {
  const std::string* last_dir = nullptr;
  if (LocateInLastDir(board_path, &last_dir, name)) {
    *dir = *last_dir;
    *dos_error = 0;
    return true;
  }
  const size_t last_separator = board_path.find_last_of("\\/");
  std::string mapped;
  if (!MapBoardPath(board_path, drives_, &mapped)) {
    // A drive letter without its host directory.
    if (board_path.size() >= 2 && board_path[1] == ':' &&
        IsDriveLetter(board_path[0]))
      unmapped_drives_ |= 1u << ((board_path[0] & ~0x20) - 'A');
    *dos_error = dos::kPathNotFound;
    return false;
  }
  size_t slash = mapped.rfind('/');
  std::string dir_part =
      slash == std::string::npos ? std::string() : mapped.substr(0, slash + 1);
  *name = slash == std::string::npos ? mapped : mapped.substr(slash + 1);
  if (!ResolveDir(dir_part, dir)) {
    *dos_error = dos::kPathNotFound;
    return false;
  }
  if (last_separator != std::string::npos) {
    last_board_dir_ = board_path.substr(0, last_separator + 1);
    last_host_dir_ = *dir;
  }
  *dos_error = 0;
  return true;
}

bool CaseBlindResolver::LocateDirectory(const std::string& board_dir,
                                        std::string* dir, int* dos_error) {
  // As the directory of a name in it, so that the directory is the one
  // located last for the names that follow.
  std::string name;
  return Locate(board_dir + "X", dir, &name, dos_error);
}

// Most lookups name a file in the directory of the one before (an area's
// files one after another): the board directory that was resolved last is
// taken again without mapping it anew.
bool CaseBlindResolver::LocateInLastDir(const std::string& board_path,
                                        const std::string** dir,
                                        std::string* name) {
  if (last_board_dir_.empty() || board_path.size() <= last_board_dir_.size() ||
      board_path.compare(0, last_board_dir_.size(), last_board_dir_) != 0)
    return false;
  const size_t rest = last_board_dir_.size();
  if (board_path.find_first_of("\\/", rest) != std::string::npos) return false;
  *dir = &last_host_dir_;
  name->assign(board_path, rest, std::string::npos);
  return true;
}

void CaseBlindResolver::NoteCreated(const std::string& dir,
                                    const std::string& name) {
  if (NameIndex* index = KeptIndexOf(dir)) index->Add(name);
}

std::string CaseBlindResolver::TakeUnmappedDrives() {
  std::string letters;
  for (int n = 0; n < 26; ++n) {
    if ((unmapped_drives_ & ~told_drives_) & (1u << n))
      letters.push_back(static_cast<char>('A' + n));
  }
  told_drives_ |= unmapped_drives_;
  return letters;
}

}  // namespace vantrel
