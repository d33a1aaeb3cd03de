/*
 * Keeps what a run writes in memory, while reads of files not held go to the inner disk. Each
 * writer ends in Hold(), which keeps one byte string per file in held_ under the key from KeyOf();
 * plain writers change it at once, replacements only on Close(). Opening, existence, size and
 * probe calls look there first or lay the held answers over the inner ones, so the run sees its
 * own writes. The opening calls for writing do not fail and leave their error argument untouched.
 */
#include "support/withholding_disk.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {

class HeldInput : public InputFile {
 public:
  // The reader owns a copy of the bytes, so later writes to the held file do not change what an
  // open reader returns.
  explicit HeldInput(std::string bytes) : bytes_(std::move(bytes)) {}
  int Size(int64_t* size) override {
    *size = static_cast<int64_t>(bytes_.size());
    return 0;
  }
  // Seek() clamps at_ to the size, so the subtraction cannot wrap; at the end the call succeeds
  // with *got at 0.
  int Read(char* buffer, size_t n, size_t* got) override {
    *got = std::min(n, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, *got);
    at_ += *got;
    return 0;
  }
  int Seek(int64_t offset) override {
    if (offset < 0) return dos::kAccessDenied;
    at_ = std::min(static_cast<size_t>(offset), bytes_.size());
    return 0;
  }
  int Close() override { return 0; }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

// Writes straight into the held bytes.
class HeldOutput : public OutputFile {
 public:
  // Keeps a reference to the entry in held_, so that entry must stay at its address for as long as
  // the writer is used.
  explicit HeldOutput(std::string& bytes) : bytes_(bytes) {}
  int Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return 0;
  }
  int Close() override { return 0; }

 private:
  std::string& bytes_;
};

// Collects the new content and puts it in place only on Close(), as a
// replacement does.
class HeldReplacement : public OutputFile {
 public:
  explicit HeldReplacement(std::function<void(std::string)> done)
      : done_(std::move(done)) {}
  int Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return 0;
  }
  // Dropping done_ makes a second Close() do nothing. A writer destroyed without Close() never
  // calls it, and the held content stays as it was.
  int Close() override {
    if (done_) done_(std::move(bytes_));
    done_ = nullptr;
    return 0;
  }

 private:
  std::string bytes_;
  std::function<void(std::string)> done_;
};

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return text;
}

std::string DirOfKey(const std::string& key) {
  size_t slash = key.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

// The directory's part is looked up on the host once; the run creates no
// directory, so the answer stays true.
std::string WithholdingDisk::KeyOf(const std::string& path) {
  // The name is split off so that only the directory goes to the host. If HostPath() gives
  // "/srv/bbs" for "C:\BBS\", then "C:\BBS\a.txt" and "c:\bbs\A.TXT" share the key
  // "/SRV/BBS/A.TXT" when both directories resolve alike. A directory without a host path uses its
  // own upper-cased spelling.
  size_t cut = path.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  auto it = dir_keys_.find(dir);
  if (it == dir_keys_.end()) {
    std::string host = dir.empty() ? "" : inner().HostPath(dir);
    it = dir_keys_.emplace(dir, Upper(host.empty() ? dir : host)).first;
  }
  std::string key = it->second;
  if (!key.empty() && key.back() != '/') key += '/';
  return key + Upper(path.substr(cut == std::string::npos ? 0 : cut + 1));
}

const std::string* WithholdingDisk::Held(const std::string& path) {
  // With nothing held, the key and its possible host lookup are spared.
  if (held_.empty()) return nullptr;
  auto it = held_.find(KeyOf(path));
  return it == held_.end() ? nullptr : &it->second;
}

// The result tells only whether the file could be opened; Hold() ignores it, so a file that is not
// there starts out empty.
bool WithholdingDisk::ReadInner(const std::string& path, std::string* bytes) {
  bytes->clear();
  int err = 0;
  std::unique_ptr<InputFile> file = inner().OpenForReading(path, &err);
  if (!file) return false;
  char buffer[65536];
  size_t got = 0;
  while (file->Read(buffer, sizeof buffer, &got) == 0 && got > 0)
    bytes->append(buffer, got);
  file->Close();
  return true;
}

// `keep_old` reads the inner disk only on the first write to a file. Later appends find the entry
// and add to it, while `keep_old` false empties it: Create() after an append starts from nothing.
std::string& WithholdingDisk::Hold(const std::string& path, bool keep_old) {
  const std::string key = KeyOf(path);
  auto it = held_.find(key);
  if (it == held_.end()) {
    std::string old;
    if (keep_old) ReadInner(path, &old);
    it = held_.emplace(key, std::move(old)).first;
    held_dirs_.insert(DirOfKey(key));
  } else if (!keep_old) {
    it->second.clear();
  }
  return it->second;
}

std::unique_ptr<InputFile> WithholdingDisk::OpenForReading(
    const std::string& path, int* dos_error) {
  if (const std::string* bytes = Held(path))
    return std::make_unique<HeldInput>(*bytes);
  return inner().OpenForReading(path, dos_error);
}

std::unique_ptr<OutputFile> WithholdingDisk::Create(const std::string& path,
                                                    int*) {
  return std::make_unique<HeldOutput>(Hold(path, false));
}

std::unique_ptr<OutputFile> WithholdingDisk::OpenForAppend(
    const std::string& path, int*) {
  return std::make_unique<HeldOutput>(Hold(path, true));
}

std::unique_ptr<OutputFile> WithholdingDisk::CreateBeside(
    const std::string& path, int*) {
  // The callback uses this disk at Close(), so the disk must outlive the writer. Unlike
  // CreateReplacement(), it does not tell replaced_.
  return std::make_unique<HeldReplacement>([this, path](std::string bytes) {
    Hold(path, false) = std::move(bytes);
  });
}

std::unique_ptr<OutputFile> WithholdingDisk::CreateReplacement(
    const std::string& path, int*) {
  return std::make_unique<HeldReplacement>([this, path](std::string bytes) {
    // The old content is read only for whoever is told of the replacement.
    if (replaced_) {
      std::string old;
      if (const std::string* held = Held(path))
        old = *held;
      else
        ReadInner(path, &old);
      // This has to run before Hold(), which empties the old content, and before `bytes` is moved
      // away.
      replaced_(path, old, bytes);
    }
    Hold(path, false) = std::move(bytes);
  });
}

bool WithholdingDisk::FileExists(const std::string& path) {
  return Held(path) != nullptr || inner().FileExists(path);
}

int64_t WithholdingDisk::FileSizeOf(const std::string& path) {
  if (const std::string* bytes = Held(path))
    return static_cast<int64_t>(bytes->size());
  return inner().FileSizeOf(path);
}

// `dir` must be empty or end with its separator, as names are joined straight onto it. The "X" is
// a filler name that lets KeyOf() yield the directory's key.
void WithholdingDisk::ProbeFilesIn(const std::string& dir,
                                   const std::vector<std::string>& names,
                                   std::vector<FileProbe>* probes) {
  inner().ProbeFilesIn(dir, names, probes);
  // Only a directory the run would have written to has answers of its own.
  if (held_dirs_.empty() || held_dirs_.count(DirOfKey(KeyOf(dir + "X"))) == 0)
    return;
  // The inner call must have left one probe per name in the same order, since held answers are
  // laid over them by index.
  for (size_t i = 0; i < names.size(); ++i) {
    if (const std::string* bytes = Held(dir + names[i])) {
      (*probes)[i].exists = true;
      (*probes)[i].size = static_cast<int64_t>(bytes->size());
    }
  }
}

}  // namespace vantrel
