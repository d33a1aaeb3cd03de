// Board (DOS) paths onto host paths, and DOS error numbers for the host's.
//
// Board paths are mapped like this:
//  - "\" is a directory separator;
//  - "X:..." lies in the host directory named by VANTREL_DRIVE_X (the letter
//    in capitals); while that variable is unset the path is not found (DOS
//    error 3);
//  - "\..." without a drive lies on the current drive: C: when
//    VANTREL_DRIVE_C is set, otherwise the host root;
//  - a relative path stays relative to the current directory, and a host
//    absolute path ("/srv/bbs/...") works as typed;
//  - a path on a drive never leaves it: ".." at the drive's root is the
//    root; and blanks that end a component of a DOS path (one with a drive
//    or a "\") are dropped, as DOS drops the padding of an 8.3 name.
// The mapping is on the names as written: which host names they stand for,
// letter case aside, is the case-blind resolver's work
// (case_blind_resolver.h).
#ifndef VANTREL_FILES_BOARD_PATHS_H_
#define VANTREL_FILES_BOARD_PATHS_H_

#include <map>
#include <string>

namespace vantrel {

// The host directories of the drive letters A to Z, from VANTREL_DRIVE_X.
struct DriveMap {
  std::map<char, std::string> drives;  // upper-case letter -> host directory
  static DriveMap FromEnvironment(char** environ_block);
};

// Maps a board path onto a host path as written (letter case not yet
// resolved).  Returns false (DOS error 3) for a drive that is not mapped.
bool MapBoardPath(const std::string& board_path, const DriveMap& drives,
                  std::string* host_path);

// MapBoardPath for the directory a board directory path (an area's, ending
// in its separator) names: the host directory as written, ending in '/'.
bool MapBoardDirectory(const std::string& board_dir, const DriveMap& drives,
                       std::string* host_dir);

// Whether `c` can be the letter of a drive in "X:".
inline bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Joins a host directory ("" for the current directory) and a name.
std::string JoinPath(const std::string& dir, const std::string& name);

// The name under which a host directory is opened.
inline const char* DirForOpen(const std::string& dir) {
  return dir.empty() ? "." : dir.c_str();
}

// The DOS error number for an errno value.
int DosErrorFromErrno(int errno_value);

}  // namespace vantrel

#endif  // VANTREL_FILES_BOARD_PATHS_H_
