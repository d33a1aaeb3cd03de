#include "files/withholding_disk.h"

#include <algorithm>
#include <cstring>

#include "support/format.h"

namespace vantrel {

namespace {

// Reads a held file's bytes as they were when it was opened: a file made
// anew meanwhile gets bytes of its own.
class HeldInput : public InputFile {
 public:
  explicit HeldInput(std::shared_ptr<const std::string> bytes)
      : bytes_(std::move(bytes)) {}
  int Size(int64_t* size) override {
    *size = static_cast<int64_t>(bytes_->size());
    return 0;
  }
  int Read(char* buffer, size_t n, size_t* got) override {
    *got = std::min(n, bytes_->size() - at_);
    std::memcpy(buffer, bytes_->data() + at_, *got);
    at_ += *got;
    return 0;
  }
  int Seek(int64_t offset) override {
    if (offset < 0) return dos::kAccessDenied;
    at_ = std::min(static_cast<size_t>(offset), bytes_->size());
    return 0;
  }
  int Close() override { return 0; }

 private:
  std::shared_ptr<const std::string> bytes_;
  size_t at_ = 0;
};

// Collects the new content and puts it in place only on Close(), as a
// replacement does.
class HeldReplacement : public OutputFile {
 public:
  explicit HeldReplacement(std::function<int(std::string)> done)
      : done_(std::move(done)) {}
  int Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return 0;
  }
  int Close() override {
    int err = done_ ? done_(std::move(bytes_)) : 0;
    done_ = nullptr;
    return err;
  }

 private:
  std::string bytes_;
  std::function<int(std::string)> done_;
};

// Collects a file made beside its name and puts it in place on Close();
// with `size_only` it counts the bytes and keeps none.
class HeldBeside : public OutputFile {
 public:
  HeldBeside(bool size_only, std::function<int(std::string, int64_t)> done)
      : size_only_(size_only), done_(std::move(done)) {}
  int Write(std::string_view bytes) override {
    size_ += static_cast<int64_t>(bytes.size());
    if (!size_only_) bytes_.append(bytes);
    return 0;
  }
  int Close() override {
    int err = done_ ? done_(std::move(bytes_), size_) : 0;
    done_ = nullptr;
    return err;
  }

 private:
  bool size_only_;
  std::string bytes_;
  int64_t size_ = 0;
  std::function<int(std::string, int64_t)> done_;
};

std::string DirOfKey(const std::string& key) {
  size_t slash = key.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

// The directory's part is looked up on the host once; the run creates no
// directory, so the answer stays true.
std::string WithholdingDisk::KeyOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  auto it = dir_keys_.find(dir);
  if (it == dir_keys_.end()) {
    std::string host = dir.empty() ? "" : inner_host().HostPath(dir);
    it = dir_keys_.emplace(dir, AsciiUpperCaseText(host.empty() ? dir : host))
             .first;
  }
  std::string key = it->second;
  if (!key.empty() && key.back() != '/') key += '/';
  return key + AsciiUpperCaseText(
                   path.substr(cut == std::string::npos ? 0 : cut + 1));
}

// Writes straight into a held file (the map's nodes stay where they are).
class WithholdingDisk::HeldOutput : public OutputFile {
 public:
  explicit HeldOutput(HeldFile* file) : file_(file) {}
  int Write(std::string_view bytes) override {
    if (file_->size_only)
      file_->size += static_cast<int64_t>(bytes.size());
    else
      file_->bytes->append(bytes);
    return 0;
  }
  int Close() override { return 0; }

 private:
  HeldFile* file_;
};

WithholdingDisk::HeldFile* WithholdingDisk::Find(const std::string& path) {
  if (held_.empty()) return nullptr;
  auto it = held_.find(KeyOf(path));
  return it == held_.end() ? nullptr : &it->second;
}

const std::string* WithholdingDisk::Held(const std::string& path) {
  const HeldFile* file = Find(path);
  return file && !file->size_only ? file->bytes.get() : nullptr;
}

int WithholdingDisk::ReadInner(const std::string& path, std::string* bytes) {
  bytes->clear();
  int err = 0;
  std::unique_ptr<InputFile> file = inner().OpenForReading(path, &err);
  if (!file) return -1;
  err = ReadWholeFile(*file, bytes);
  file->Close();
  return err;
}

WithholdingDisk::HeldFile* WithholdingDisk::Hold(const std::string& path,
                                                 bool keep_old,
                                                 int* dos_error) {
  const std::string key = KeyOf(path);
  auto it = held_.find(key);
  if (it == held_.end()) {
    HeldFile file;
    file.size_only = not_read_back_.count(key) > 0;
    if (keep_old && file.size_only) {
      file.size = std::max<int64_t>(0, inner().FileSizeOf(path));
    } else if (keep_old) {
      const int err = ReadInner(path, file.bytes.get());
      if (err > 0) {
        *dos_error = err;
        return nullptr;
      }
    }
    it = held_.emplace(key, std::move(file)).first;
    held_dirs_.insert(DirOfKey(key));
  } else if (!keep_old) {
    // A reader of the old bytes keeps them.  A listing made anew is read
    // again.
    it->second.bytes = std::make_shared<std::string>();
    it->second.size = 0;
    it->second.size_only = not_read_back_.count(key) > 0;
  }
  return &it->second;
}

void WithholdingDisk::NotReadBack(const std::string& path) {
  not_read_back_.insert(KeyOf(path));
  if (HeldFile* file = Find(path)) {
    file->size = file->Size();
    file->size_only = true;
    file->bytes = std::make_shared<std::string>();
  }
}

void WithholdingDisk::DoneWithListing(const std::string& dir,
                                      const std::string& name) {
  for (const std::string& path : {dir + name, dir + "SFFILES.BAK"})
    if (HeldFile* file = Find(path)) {
      file->size = file->Size();
      file->size_only = true;
      file->bytes = std::make_shared<std::string>();
    }
}

std::unique_ptr<InputFile> WithholdingDisk::OpenForReading(
    const std::string& path, int* dos_error) {
  if (HeldFile* file = Find(path)) {
    if (!file->size_only) return std::make_unique<HeldInput>(file->bytes);
    // The pass said no read would come: the bytes are gone.  (A bulletin
    // made twice is looked at by the change record, which knows it.)
    if (!not_read_back_.count(KeyOf(path)))
      Notice("the dry run no longer holds what it would have written to " +
             path);
    *dos_error = dos::kAccessDenied;
    return nullptr;
  }
  return inner().OpenForReading(path, dos_error);
}

std::unique_ptr<OutputFile> WithholdingDisk::Create(const std::string& path,
                                                    int* dos_error) {
  if ((*dos_error = inner().CheckWrite(path, WriteKind::kCreate)) != 0)
    return nullptr;
  return std::make_unique<HeldOutput>(Hold(path, false, dos_error));
}

// A file the run holds already was made by it: it can be written to again.
std::unique_ptr<OutputFile> WithholdingDisk::OpenForAppend(
    const std::string& path, int* dos_error) {
  if (!Find(path) &&
      (*dos_error = inner().CheckWrite(path, WriteKind::kAppend)) != 0)
    return nullptr;
  HeldFile* file = Hold(path, true, dos_error);
  if (!file) return nullptr;
  return std::make_unique<HeldOutput>(file);
}

std::unique_ptr<OutputFile> WithholdingDisk::CreateBeside(
    const std::string& path, int* dos_error) {
  if ((*dos_error = inner().CheckWrite(path, WriteKind::kCreate)) != 0)
    return nullptr;
  // Whatever stood at the name stays until Close(); a file no read will
  // come for is only counted, however large.
  const bool size_only = not_read_back_.count(KeyOf(path)) > 0;
  return std::make_unique<HeldBeside>(
      size_only, [this, path](std::string bytes, int64_t size) {
        int err = 0;
        HeldFile* file = Hold(path, false, &err);
        if (!file) return err;
        if (file->size_only)
          file->size = size;
        else
          file->bytes = std::make_shared<std::string>(std::move(bytes));
        return 0;
      });
}

std::unique_ptr<OutputFile> WithholdingDisk::CreateReplacement(
    const std::string& path, int* dos_error) {
  if ((*dos_error = inner().CheckWrite(path, WriteKind::kReplace)) != 0)
    return nullptr;
  return std::make_unique<HeldReplacement>([this, path](std::string bytes) {
    // The old content is read only for whoever is told of the
    // replacement, before the new one takes its place.
    std::string old;
    if (replaced_) {
      if (const std::string* held = Held(path)) {
        old = *held;
      } else if (!Find(path)) {
        const int err = ReadInner(path, &old);
        if (err > 0) return err;
      }
    }
    int err = 0;
    HeldFile* file = Hold(path, false, &err);
    file->bytes = std::make_shared<std::string>(std::move(bytes));
    if (replaced_) replaced_(path, std::move(old), file->bytes);
    return 0;
  });
}

bool WithholdingDisk::FileExists(const std::string& path) {
  return Find(path) != nullptr || inner().FileExists(path);
}

int64_t WithholdingDisk::FileSizeOf(const std::string& path) {
  if (const HeldFile* file = Find(path)) return file->Size();
  return inner().FileSizeOf(path);
}

void WithholdingDisk::ProbeFilesIn(const std::string& dir,
                                   const std::vector<std::string>& names,
                                   std::vector<FileProbe>* probes) {
  inner().ProbeFilesIn(dir, names, probes);
  // Only a directory the run would have written to has answers of its own.
  if (held_dirs_.empty() || held_dirs_.count(DirOfKey(KeyOf(dir + "X"))) == 0)
    return;
  for (size_t i = 0; i < names.size(); ++i) {
    if (const HeldFile* file = Find(dir + names[i])) {
      (*probes)[i].exists = true;
      (*probes)[i].size = file->Size();
    }
  }
}

}  // namespace vantrel
