// File layers that hand every operation to another one, one for each of
// the layer's interfaces: the bases of the layers that watch or hold back
// what a run does with the disk.  A layer derives from the forwarders of
// the interfaces it changes something in, and hands on the others of the
// layer below as they are.
#ifndef VANTREL_FILES_FORWARDING_DISK_H_
#define VANTREL_FILES_FORWARDING_DISK_H_

#include <memory>
#include <string>
#include <vector>

#include "files/disk_hints.h"
#include "files/disk_interface.h"
#include "files/host_tools.h"

namespace vantrel {

// Passes each virtual operation of DiskInterface to the layer below, so a derived layer overrides
// only what it changes. Many of these operations have a default body in the base: one added there
// and not forwarded here would still compile, but would answer with that default instead of asking
// the inner layer.
class ForwardingDisk : public DiskInterface {
 public:
  // Keeps a reference and owns nothing: the inner layer must outlive this one.
  explicit ForwardingDisk(DiskInterface& inner) : inner_(inner) {}

  std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                            int* dos_error) override {
    return inner_.OpenForReading(path, dos_error);
  }
  // The inner layer's file object is handed back as it is, so later writes and Close() do not pass
  // through this layer. A layer that watches or holds back the bytes must wrap or replace the
  // object it returns.
  std::unique_ptr<OutputFile> Create(const std::string& path,
                                     int* dos_error) override {
    return inner_.Create(path, dos_error);
  }
  // The base version would call Create, which empties the old file at once; forwarding keeps the
  // inner layer's own way of writing beside it.
  std::unique_ptr<OutputFile> CreateBeside(const std::string& path,
                                           int* dos_error) override {
    return inner_.CreateBeside(path, dos_error);
  }
  std::unique_ptr<OutputFile> OpenForAppend(const std::string& path,
                                            int* dos_error) override {
    return inner_.OpenForAppend(path, dos_error);
  }
  std::unique_ptr<OutputFile> CreateReplacement(const std::string& path,
                                                int* dos_error) override {
    return inner_.CreateReplacement(path, dos_error);
  }
  // Without this the base would answer 0, hiding an error that the inner layer would report.
  int CheckWrite(const std::string& path, WriteKind kind) override {
    return inner_.CheckWrite(path, kind);
  }
  void RemoveLeftovers(const std::string& dir,
                       const std::string& name) override {
    inner_.RemoveLeftovers(dir, name);
  }
  bool RefusesLink(const std::string& path) override {
    return inner_.RefusesLink(path);
  }
  // The base version returns 0 without waiting for anything, so the request has to reach the inner
  // layer to have an effect.
  int SyncToDisk(const std::string& path) override {
    return inner_.SyncToDisk(path);
  }
  // The base refuses with 5, which would make the caller copy the backup even where the inner
  // layer can link it.
  int KeepListingAsBackup(const std::string& listing,
                          const std::string& backup) override {
    return inner_.KeepListingAsBackup(listing, backup);
  }
  int KeepAlsoAs(const std::string& path, const std::string& kept) override {
    return inner_.KeepAlsoAs(path, kept);
  }
  int WriteNote(const std::string& path, std::string_view bytes) override {
    return inner_.WriteNote(path, bytes);
  }
  int RenameOver(const std::string& from, const std::string& to) override {
    return inner_.RenameOver(from, to);
  }
  int DeleteFile(const std::string& path) override {
    return inner_.DeleteFile(path);
  }
  bool FileExists(const std::string& path) override {
    return inner_.FileExists(path);
  }
  int64_t FileSizeOf(const std::string& path) override {
    return inner_.FileSizeOf(path);
  }
  // The batch goes straight to the inner layer and does not call this object's FileExists or
  // FileSizeOf. A derived layer that changes those answers must override this as well, for example
  // with ProbeEachFile, which does call them.
  void ProbeFilesIn(const std::string& dir,
                    const std::vector<std::string>& names,
                    std::vector<FileProbe>* probes) override {
    inner_.ProbeFilesIn(dir, names, probes);
  }
  int64_t FileModifiedAt(const std::string& path) override {
    return inner_.FileModifiedAt(path);
  }
  std::vector<HostFile> FilesIn(const std::string& dir) override {
    return inner_.FilesIn(dir);
  }

 protected:
  // How a derived layer reaches the layer below once it has overridden an operation; calling its
  // own override again would recurse.
  DiskInterface& inner() { return inner_; }

 private:
  DiskInterface& inner_;
};

// A class apart from ForwardingDisk, with its own reference, so a layer can derive from either or
// both. The hints go down unchanged unless overridden.
class ForwardingHints : public DiskHints {
 public:
  explicit ForwardingHints(DiskHints& inner) : inner_(inner) {}

  void NotReadBack(const std::string& path) override {
    inner_.NotReadBack(path);
  }
  void DoneWithListing(const std::string& dir,
                       const std::string& name) override {
    inner_.DoneWithListing(dir, name);
  }
  void PrepareDirectory(const std::string& dir) override {
    inner_.PrepareDirectory(dir);
  }
  // `names_of` is a plain function pointer and carries no state of this layer, so it can be passed
  // on as it stands.
  void PrepareLookups(const std::string& dir, const std::string& listing_name,
                      ListingNames names_of, bool replaced) override {
    inner_.PrepareLookups(dir, listing_name, names_of, replaced);
  }

 protected:
  // Named differently from inner() and inner_host(), so a layer deriving from several forwarders
  // can call each without ambiguity.
  DiskHints& inner_hints() { return inner_; }

 private:
  DiskHints& inner_;
};

// The same forwarding for HostTools; the object given here may be the very one given to the other
// forwarders, seen through another interface.
class ForwardingHostTools : public HostTools {
 public:
  explicit ForwardingHostTools(HostTools& inner) : inner_(inner) {}

  std::string HostPath(const std::string& path) override {
    return inner_.HostPath(path);
  }
  std::unique_ptr<WorkDirectory> MakeWorkDirectoryBeside(
      const std::string& host_file, int* dos_error) override {
    return inner_.MakeWorkDirectoryBeside(host_file, dos_error);
  }
  std::string TakeUnmappedDrives() override {
    return inner_.TakeUnmappedDrives();
  }
  // The returned DirectoryLock alone carries the hold: this layer keeps no copy, so the lock's
  // life is up to the caller.
  DirectoryLock LockDirectory(const std::string& dir) override {
    return inner_.LockDirectory(dir);
  }
  void FilesChangedByOthers() override { inner_.FilesChangedByOthers(); }

 protected:
  HostTools& inner_host() { return inner_; }

 private:
  HostTools& inner_;
};

}  // namespace vantrel

#endif  // VANTREL_FILES_FORWARDING_DISK_H_
