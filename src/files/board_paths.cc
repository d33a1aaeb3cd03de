#include "files/board_paths.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "support/status.h"

namespace vantrel {

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

DriveMap DriveMap::FromEnvironment(char** environ_block) {
  DriveMap map;
  if (!environ_block) return map;
  static const char kPrefix[] = "VANTREL_DRIVE_";
  const size_t prefix_length = sizeof(kPrefix) - 1;
  for (char** e = environ_block; *e; ++e) {
    const char* entry = *e;
    if (std::strncmp(entry, kPrefix, prefix_length) != 0) continue;
    char letter = entry[prefix_length];
    if (letter < 'A' || letter > 'Z' || entry[prefix_length + 1] != '=')
      continue;
    std::string dir = entry + prefix_length + 2;
    // An empty value maps nothing, as if the variable were unset.
    if (!dir.empty()) map.drives[letter] = dir;
  }
  return map;
}

namespace {

// Blanks that end a component of a DOS path are the padding of an 8.3 name,
// which DOS ignores: "FILES\PICKS \" is FILES\PICKS.  `path` uses "/".
std::string WithoutPadding(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (size_t start = 0; start <= path.size();) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    size_t end = slash;
    while (end > start && path[end - 1] == ' ') --end;
    out.append(path, start, end - start);
    if (slash < path.size()) out += '/';
    start = slash + 1;
  }
  return out;
}

// A path on a drive below its root ("FILES/../OUT/"), with "." and ".."
// taken as DOS takes them: ".." at the root is the root itself, so the
// path never leaves the drive.
std::string OnDrive(const std::string& rest) {
  std::vector<std::string> parts;
  bool names_directory = true;  // what the last part leaves: a directory
  for (size_t start = 0; start <= rest.size();) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(start, slash - start);
    start = slash + 1;
    names_directory = part.empty() || part == "." || part == "..";
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!names_directory) {
      parts.push_back(std::move(part));
    }
  }
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += '/';
    out += part;
  }
  // A path that names a directory ends in "/" (the root's is "/").
  if (names_directory && !rest.empty()) out += '/';
  return out;
}

}  // namespace

bool MapBoardPath(const std::string& board_path, const DriveMap& drives,
                  std::string* host_path) {
  host_path->clear();
  std::string path = board_path;
  bool rooted_dos = !path.empty() && path[0] == '\\';
  const bool dos_form =
      path.find('\\') != std::string::npos ||
      (path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0]));
  for (char& c : path)
    if (c == '\\') c = '/';
  if (dos_form) path = WithoutPadding(path);

  char drive = 0;
  std::string rest;
  if (path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0])) {
    drive = static_cast<char>(path[0] & ~0x20);  // upper case
    rest = path.substr(2);
  } else if (rooted_dos) {
    // "\..." lies on the current drive, C:; the host root when C: is not
    // mapped.
    auto c = drives.drives.find('C');
    if (c == drives.drives.end()) {
      *host_path = path;
      return true;
    }
    drive = 'C';
    rest = path;
  } else {
    // Relative, or a host path such as "/srv/bbs/" typed as such.
    *host_path = path;
    return true;
  }

  auto it = drives.drives.find(drive);
  if (it == drives.drives.end()) return false;
  // "C:\X" and "C:X" both lie in the drive's directory (the drive has no
  // current directory of its own here).
  std::string dir = it->second;
  rest = OnDrive(rest);
  if (rest.empty()) {
    *host_path = dir;
  } else {
    if (rest[0] == '/') rest.erase(0, 1);
    *host_path = JoinPath(dir, rest);
  }
  return true;
}

bool MapBoardDirectory(const std::string& board_dir, const DriveMap& drives,
                       std::string* host_dir) {
  // The directory of a name in it, so that a board directory written
  // without its separator maps as the name's directory would.
  if (!MapBoardPath(board_dir + "X", drives, host_dir)) return false;
  const size_t slash = host_dir->rfind('/');
  if (slash == std::string::npos) return false;
  host_dir->resize(slash + 1);
  return true;
}

int DosErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case ENOENT: return dos::kFileNotFound;
    case ENOTDIR: return dos::kPathNotFound;
    case EMFILE:
    case ENFILE: return dos::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return dos::kAccessDenied;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EIO: return dos::kWriteFailure;
    default: return dos::kAccessDenied;
  }
}

}  // namespace vantrel
