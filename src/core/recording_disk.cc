/*
 * Passes file operations to an inner layer while keeping, for each path noted, the size and digest
 * of its old bytes and of its new ones. NoteOld has to run before the inner create, and Watch then
 * wraps the output so that successful writes update the path's entry. Later appends go on from
 * that entry, and TellRecord finally compares its two halves.
 */
#include "core/recording_disk.h"

#include "core/change_record.h"
#include "support/format.h"

namespace vantrel {

// Bytes fed in pieces give the same digest as bytes fed at once, so the read size in NoteOld need
// not match the sizes of the writes.
uint64_t DigestMore(uint64_t digest, std::string_view bytes) {
  for (char c : bytes) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 0x100000001b3ull;
  }
  return digest;
}

namespace {

// SFFILES.BAK is the listing's backup, no output of the run's own.
bool IsBackup(const std::string& path) {
  const std::string name = "SFFILES.BAK";
  if (path.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (AsciiUpperCase(path[path.size() - name.size() + i]) != name[i])
      return false;
  }
  // The name must be the whole last component: A:SFFILES.BAK matches, OLDSFFILES.BAK does not.
  // Comparing the sizes first keeps the index below from wrapping under zero.
  return path.size() == name.size() ||
         path[path.size() - name.size() - 1] == '\\' ||
         path[path.size() - name.size() - 1] == '/' ||
         path[path.size() - name.size() - 1] == ':';
}

// Refers to an entry owned by the RecordingDisk, so it must not be used after that object is gone.
// NoteOld overwrites an entry in place, which keeps the reference valid.
class WatchedOutput : public OutputFile {
 public:
  WatchedOutput(std::unique_ptr<OutputFile> file, RecordingDisk::Written& w)
      : file_(std::move(file)), written_(w) {}
  int Write(std::string_view bytes) override {
    int err = file_->Write(bytes);
    if (err != 0) {
      written_.failed = true;
      return err;
    }
    written_.size += static_cast<int64_t>(bytes.size());
    written_.digest = DigestMore(written_.digest, bytes);
    return 0;
  }
  int Close() override {
    int err = file_->Close();
    if (err != 0) written_.failed = true;
    return err;
  }
  void CloseInBackground() override { file_->CloseInBackground(); }
  int Sync() override {
    int err = file_->Sync();
    if (err != 0) written_.failed = true;
    return err;
  }
  bool WritesInPlace() const override { return file_->WritesInPlace(); }

 private:
  std::unique_ptr<OutputFile> file_;
  RecordingDisk::Written& written_;
};

}  // namespace

std::unique_ptr<OutputFile> RecordingDisk::Create(const std::string& path,
                                                  int* dos_error) {
  if (IsBackup(path)) return inner().Create(path, dos_error);
  NoteOld(path);
  return Watch(path, inner().Create(path, dos_error));
}

std::unique_ptr<OutputFile> RecordingDisk::CreateBeside(const std::string& path,
                                                        int* dos_error) {
  NoteOld(path);
  return Watch(path, inner().CreateBeside(path, dos_error));
}

void RecordingDisk::NoteOld(const std::string& path) {
  // The old bytes are read before they are replaced.
  auto written = std::make_unique<Written>();
  int err = 0;
  if (std::unique_ptr<InputFile> old = inner().OpenForReading(path, &err)) {
    written->had_old = true;
    written->old_digest = kDigestStart;
    char buffer[65536];
    size_t got = 0;
    while (old->Read(buffer, sizeof buffer, &got) == 0 && got > 0) {
      written->old_size += static_cast<int64_t>(got);
      written->old_digest =
          DigestMore(written->old_digest, std::string_view(buffer, got));
    }
    old->Close();
  }
  // Set even when there was no old file. An empty output over an empty old file then compares
  // equal: size 0 and this digest on both sides.
  written->digest = kDigestStart;
  auto it = files_.find(path);
  if (it == files_.end()) {
    order_.push_back(path);
    it = files_.emplace(path, std::move(written)).first;
  } else {
    // Created again: what it held before this run still counts as old.
    written->had_old = it->second->had_old;
    written->old_size = it->second->old_size;
    written->old_digest = it->second->old_digest;
    *it->second = *written;
  }
}

std::unique_ptr<OutputFile> RecordingDisk::OpenForAppend(
    const std::string& path, int* dos_error) {
  std::unique_ptr<OutputFile> file = inner().OpenForAppend(path, dos_error);
  // Only a file this run created is followed: its bytes so far are known.
  if (files_.find(path) == files_.end()) return file;
  return Watch(path, std::move(file));
}

std::unique_ptr<OutputFile> RecordingDisk::Watch(
    const std::string& path, std::unique_ptr<OutputFile> file) {
  // The path must already be in files_, or operator[] would insert a null pointer and this would
  // dereference it. NoteOld or the lookup in OpenForAppend ensures that.
  Written& written = *files_[path];
  if (!file) {
    written.failed = true;
    return file;
  }
  return std::make_unique<WatchedOutput>(std::move(file), written);
}

void RecordingDisk::TellRecord(ChangeRecord& record) const {
  for (const std::string& path : order_) {
    const Written& w = *files_.at(path);
    // A path with no old file counts as changed even at size 0; 500 bytes rewritten with the same
    // 500 do not.
    bool changed =
        !w.had_old || w.old_size != w.size || w.old_digest != w.digest;
    record.FileWritten(path, w.size, changed, w.failed);
  }
}

}  // namespace vantrel
