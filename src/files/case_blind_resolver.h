// Board paths to the host names they stand for, letter case aside.
//
// Every component is matched without regard to letter case as DOS compares
// names (a to z and the CP437 letters with a capital; a host name in UTF-8
// also stands for the CP437 name it spells: see name_index.h).  A directory
// is the exact name first.  A file of which the host has several names
// (FOO.ZIP and foo.zip) is always the same one, whatever case the board
// writes: the name in capitals, else the lowest in byte order, so that a
// listing rewritten in capitals measures the same file on the next run.
//
// Lookups are answered from an index of each directory's names, read once
// per directory and kept up to date as the program creates files, so no
// query scans a directory.  A run looks up the files of one area at a time,
// so the indexes and descriptors of a few directories are kept and the
// least recently used one is dropped: memory stays the same however many
// areas and files the board has.  The resolver is the main thread's alone;
// a directory read ahead on a helper (look_ahead.h) is handed to it there.
#ifndef VANTREL_FILES_CASE_BLIND_RESOLVER_H_
#define VANTREL_FILES_CASE_BLIND_RESOLVER_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/board_paths.h"
#include "files/disk_interface.h"
#include "files/name_index.h"
#include "support/unique_fd.h"

namespace vantrel {

// Whether a name holds no small letter and no byte from 80h up: no other
// host name for it is preferred to it (see name_index.h).
bool InPlainCapitals(const std::string& name);

// The names on disk a listed name is tried as, in the order FindEntry
// tries them.  They point into the index or at the name itself.
struct Candidates {
  const char* first = nullptr;   // null: looked up another way
  const char* second = nullptr;  // null: no second try
};

// A name that is empty or holds a separator gets no candidates: such a
// name is looked up through the whole path.  The name the index gives is
// tried first, whatever the letter case asked for (of several names that
// stand for it, the index gives the same one every time); the name as
// asked is tried when the index has none, or the one it has is gone: the
// file may have come or been renamed since the index was read.
Candidates CandidatesFor(const NameIndex& index, const std::string& name);

// Measures the candidates in the directory open as `dir_fd` (AT_FDCWD:
// through the whole path `dir`).  Safe on any thread.
DiskInterface::FileProbe Measure(int dir_fd, const std::string& dir,
                                 const Candidates& candidates);

// What reads directories ahead of the resolver, on another thread: asked
// to finish with a directory before the resolver reads it itself, so that
// the index read ahead is the one kept.
class DirectoryReadAhead {
 public:
  virtual ~DirectoryReadAhead() = default;
  virtual void FinishReading(const std::string& dir) = 0;
};

class CaseBlindResolver {
 public:
  // The indexes, and the directory descriptors, kept at once.
  static constexpr size_t kKeptIndexes = 4;

  explicit CaseBlindResolver(DriveMap drives) : drives_(std::move(drives)) {}
  CaseBlindResolver(const CaseBlindResolver&) = delete;
  CaseBlindResolver& operator=(const CaseBlindResolver&) = delete;

  void SetReadAhead(DirectoryReadAhead* read_ahead) {
    read_ahead_ = read_ahead;
  }
  const DriveMap& drives() const { return drives_; }

  // Maps a board path and splits it into its resolved host directory and
  // its last name as written (empty for a path ending in a separator).
  // Fails with DOS error 3 for an unmapped drive or a missing directory.
  bool Locate(const std::string& board_path, std::string* dir,
              std::string* name, int* dos_error);
  // Locate for a board directory path (an area's, ending in its
  // separator): the resolved host directory it names.
  bool LocateDirectory(const std::string& board_dir, std::string* dir,
                       int* dos_error);
  // Locate for a path in the directory located last: gives that
  // directory without copying it.  False when the path lies elsewhere.
  bool LocateInLastDir(const std::string& board_path, const std::string** dir,
                       std::string* name);
  // Resolves a mapped directory path component by component.  Returns
  // false when a component does not exist; *resolved then holds the path
  // resolved as far as it exists, the rest as written.
  bool ResolveDir(const std::string& dir, std::string* resolved);
  // Finds `name` in the resolved directory `dir`: its name on disk and
  // what stat() says of it.  With `want_directory` only a directory counts.
  bool FindEntry(const std::string& dir, const std::string& name,
                 bool want_directory, std::string* on_disk, struct stat* st);
  // The name the index of `dir` gives for `name`; false when it has none.
  bool CaseBlindName(const std::string& dir, const std::string& name,
                     std::string* on_disk);

  // The index of `dir`, read now when it is not kept.
  NameIndex& IndexOf(const std::string& dir);
  // The index of `dir` if it is kept, made the most recently used; else
  // null.
  NameIndex* KeptIndexOf(const std::string& dir);
  // Keeps `index` as the index of `dir` (which has none kept), dropping
  // the least recently used one to make room.
  void KeepIndex(const std::string& dir, NameIndex index);

  // A descriptor of `dir`, or AT_FDCWD for the current directory or one
  // that cannot be opened (the lookup then takes the whole path).
  int DirFd(const std::string& dir);
  // Takes *fd, a descriptor of `dir`, to serve DirFd; leaves it when one
  // is kept for `dir` already.  With `dropped`, the descriptor it no
  // longer keeps to make room goes there instead of being closed.
  void KeepDirFd(const std::string& dir, UniqueFd* fd,
                 std::vector<UniqueFd>* dropped = nullptr);

  // The program created `name` in `dir`: a kept index learns it (one not
  // read yet will see the file when it is).
  void NoteCreated(const std::string& dir, const std::string& name);

  // The letters of the drives that board paths named without a host
  // directory, those not taken before, in alphabetical order.
  std::string TakeUnmappedDrives();

  // Forgets every directory learnt: another program may have changed them.
  void Forget();

 private:
  DriveMap drives_;
  DirectoryReadAhead* read_ahead_ = nullptr;
  // Directory path as mapped -> the same directory with on-disk names.
  // At most kMaxResolvedDirs are kept: a board of many areas visits each
  // directory once or twice, and a forgotten one costs a few stats.
  static constexpr size_t kMaxResolvedDirs = 1024;
  std::unordered_map<std::string, std::string> resolved_dirs_;
  // Keeps `resolved` for `dir`, forgetting all others when full.
  void KeepResolvedDir(const std::string& dir, const std::string& resolved);
  // Resolved directory -> its index; the most recently used first.
  std::list<std::pair<std::string, NameIndex>> indexes_;
  // Descriptors (O_PATH) of the directories most recently looked in, so
  // that a lookup is a stat() relative to its directory and the kernel
  // need not walk the whole path again for every file of an area.
  std::list<std::pair<std::string, UniqueFd>> dir_fds_;
  // The board directory Locate resolved last, and what it resolved to.
  std::string last_board_dir_;
  std::string last_host_dir_;
  // Bit n: a board path named drive 'A' + n, which has no host directory;
  // the drives told of already.
  uint32_t unmapped_drives_ = 0;
  uint32_t told_drives_ = 0;
};

}  // namespace vantrel

#endif  // VANTREL_FILES_CASE_BLIND_RESOLVER_H_
