// The file layer of a run that keeps a change record: every bulletin and
// the master list it creates or appends to is noted, with its size and
// whether its bytes are the ones it had before.
#ifndef VANTREL_CORE_RECORDING_DISK_H_
#define VANTREL_CORE_RECORDING_DISK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/forwarding_disk.h"

namespace vantrel {

class ChangeRecord;

class RecordingDisk : public ForwardingDisk {
 public:
  explicit RecordingDisk(DiskInterface& inner) : ForwardingDisk(inner) {}

  std::unique_ptr<OutputFile> Create(const std::string& path,
                                     int* dos_error) override;
  std::unique_ptr<OutputFile> CreateBeside(const std::string& path,
                                           int* dos_error) override;
  std::unique_ptr<OutputFile> OpenForAppend(const std::string& path,
                                            int* dos_error) override;

  // Tells the record of every file noted, in the order first written.
  void TellRecord(ChangeRecord& record) const;

  // What is known of one file: its old bytes' size and digest, and those
  // of what the run has written to it.
  struct Written {
    bool had_old = false;
    int64_t old_size = 0;
    uint64_t old_digest = 0;
    int64_t size = 0;
    uint64_t digest = 0;
    bool failed = false;
  };

 private:
  // Notes the old bytes of a file the run is about to write whole.
  void NoteOld(const std::string& path);
  std::unique_ptr<OutputFile> Watch(const std::string& path,
                                    std::unique_ptr<OutputFile> file);

  std::vector<std::string> order_;
  std::map<std::string, std::unique_ptr<Written>> files_;
};

// A running digest of bytes (FNV-1a, 64 bits): enough to tell a rewritten
// bulletin from an unchanged one, not a defence against anyone.
uint64_t DigestMore(uint64_t digest, std::string_view bytes);
constexpr uint64_t kDigestStart = 0xcbf29ce484222325ull;

}  // namespace vantrel

#endif  // VANTREL_CORE_RECORDING_DISK_H_
