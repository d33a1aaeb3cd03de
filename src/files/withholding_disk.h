// The file layer of a dry run: every write, creation, replacement and
// removal is held back in memory, and what the run would have written is
// served back to its own later reads, so that it decides exactly as a
// real run would.  Each create and replacement is first checked against
// what the real one would meet (CheckWrite), and a failure answered as the
// real layer answers it.  What no later read needs (NotReadBack,
// DoneWithListing) is held as its size only, so that the layer holds about
// one area's files at a time.  It takes no lock and makes no work
// directory.
#ifndef VANTREL_FILES_WITHHOLDING_DISK_H_
#define VANTREL_FILES_WITHHOLDING_DISK_H_

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/forwarding_disk.h"

namespace vantrel {

// The hints and the host's tools go down as they are, but for those the
// layer takes itself: the two hints on what it holds, the work directory
// and the lock, which it refuses and takes no part in.
class WithholdingDisk : public ForwardingDisk,
                        public ForwardingHints,
                        public ForwardingHostTools {
 public:
  // Told, for each listing a replacement would have replaced, its board
  // path, its old bytes and its new ones (held, not copied).
  using Replaced =
      std::function<void(const std::string& path, std::string old_bytes,
                         std::shared_ptr<const std::string> new_bytes)>;

  // `host` gives the host paths the layer knows a file by.
  WithholdingDisk(DiskInterface& inner, DiskHints& hints, HostTools& host)
      : ForwardingDisk(inner),
        ForwardingHints(hints),
        ForwardingHostTools(host) {}

  void SetReplacedCallback(Replaced replaced) {
    replaced_ = std::move(replaced);
  }

  std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                            int* dos_error) override;
  std::unique_ptr<OutputFile> Create(const std::string& path,
                                     int* dos_error) override;
  std::unique_ptr<OutputFile> OpenForAppend(const std::string& path,
                                            int* dos_error) override;
  std::unique_ptr<OutputFile> CreateReplacement(const std::string& path,
                                                int* dos_error) override;
  // Held as a replacement is, from its Close() on, but not told as one.
  std::unique_ptr<OutputFile> CreateBeside(const std::string& path,
                                           int* dos_error) override;
  void RemoveLeftovers(const std::string&, const std::string&) override {}
  int SyncToDisk(const std::string&) override { return 0; }
  // Names are put in place only by a run that writes: these are refused.
  int KeepAlsoAs(const std::string&, const std::string&) override { return 5; }
  // The backup is held as the copy it would be.
  int KeepListingAsBackup(const std::string&, const std::string&) override {
    return 5;
  }
  // The reading ahead goes down; nothing is made for a replacement.
  void PrepareLookups(const std::string& dir, const std::string& listing_name,
                      ListingNames names_of, bool) override {
    ForwardingHints::PrepareLookups(dir, listing_name, names_of, false);
  }
  int WriteNote(const std::string&, std::string_view) override { return 5; }
  int RenameOver(const std::string&, const std::string&) override { return 5; }
  int DeleteFile(const std::string&) override { return 5; }
  bool FileExists(const std::string& path) override;
  int64_t FileSizeOf(const std::string& path) override;
  void ProbeFilesIn(const std::string& dir,
                    const std::vector<std::string>& names,
                    std::vector<FileProbe>* probes) override;

  // The hints on what it holds (the look-ahead's go on down).
  void NotReadBack(const std::string& path) override;
  void DoneWithListing(const std::string& dir,
                       const std::string& name) override;

  // The host's tools it takes no part in (the host paths go on down).
  std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string&, int* dos_error) override {
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  // No lock is taken or probed: a dry run never stands in a real run's way.
  DirectoryLock LockDirectory(const std::string&) override {
    return DirectoryLock();
  }

  // The bytes held for a board path; nothing when none are (or only its
  // size is).
  const std::string* Held(const std::string& path);

 private:
  // A file as the run would have left it: its bytes, or only their number
  // once no read needs them.
  struct HeldFile {
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
    bool size_only = false;
    int64_t size = 0;  // while size_only
    int64_t Size() const {
      return size_only ? size : static_cast<int64_t>(bytes->size());
    }
  };
  HeldFile* Find(const std::string& path);
  class HeldOutput;
  // One name for every board path of a file: its host path, letter case
  // aside (the path itself on a drive without a host directory).
  std::string KeyOf(const std::string& path);
  // The held file for a path, emptied or (keep_old) with the disk's bytes
  // when it is new; null with the DOS error when they cannot be read.
  HeldFile* Hold(const std::string& path, bool keep_old, int* dos_error);
  // The bytes on the disk for a path that is not held: 0, the DOS error of
  // a failed read, or -1 when there is no such file.
  int ReadInner(const std::string& path, std::string* bytes);

  std::map<std::string, HeldFile> held_;         // by KeyOf
  std::set<std::string> not_read_back_;          // keys
  std::set<std::string> held_dirs_;              // their directories' keys
  std::map<std::string, std::string> dir_keys_;  // board dir -> its key
  Replaced replaced_;
};

}  // namespace vantrel

#endif  // VANTREL_FILES_WITHHOLDING_DISK_H_
