#include "fileareas/listing_lines.h"

#include "run/settings.h"
#include "support/disk_interface.h"

namespace vantrel {

namespace {

constexpr size_t kNameColumns = 12;

}  // namespace

bool IsEntryStartChar(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b == 0x21 || (b >= 0x23 && b <= 0x29) || b == 0x2D ||
         (b >= 0x30 && b <= 0x39) || (b >= 0x40 && b <= 0x5A) ||
         (b >= 0x5E && b <= 0x7B) || b == 0x7D || b == 0x7E;
}

bool IsEntryLine(std::string_view line) {
  return !line.empty() && IsEntryStartChar(line[0]);
}

bool HasByteAt(std::string_view line, size_t column, char byte) {
  std::string_view tested = TestedPart(line);
  return column >= 1 && column <= tested.size() && tested[column - 1] == byte;
}

std::optional<int64_t> ListedSize(std::string_view line) {
  std::string_view tested = TestedPart(line);
  std::string joined;
  if (tested.size() > 13) joined.append(tested.substr(13, 4));  // 14 to 17
  if (tested.size() > 18) joined.append(tested.substr(18, 3));  // 19 to 21
  size_t i = 0;
  while (i < joined.size() && joined[i] == ' ') ++i;
  bool negative = false;
  if (i < joined.size() && (joined[i] == '+' || joined[i] == '-')) {
    negative = joined[i] == '-';
    ++i;
  }
  if (i == joined.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < joined.size(); ++i) {
    char c = joined[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

bool CommaInSizeColumn(std::string_view line) {
  size_t comma = TestedPart(line).find(',');
  return comma == 17;
}

std::string_view ListedFileName(std::string_view line) {
  const size_t limit = line.size() < kNameColumns ? line.size() : kNameColumns;
  size_t end = 0;
  for (; end < limit && line[end] != ' '; ++end) {
    switch (line[end]) {
      case '\\': case '/': case ':': case '*': case '?':
        return {};
      default:
        break;
    }
  }
  return line.substr(0, end);
}

ListedFile LookUpListedFile(DiskInterface& disk, const std::string& dir,
                            std::string_view line) {
  ListedFile found;
  std::string_view name = ListedFileName(line);
  if (name.empty()) return found;
  std::string path = dir + std::string(name);
  // A measurable file answers both questions at once; only a name that
  // gives no size needs the existence query.
  found.size = disk.FileSizeOf(path);
  found.exists = found.size >= 0 || disk.FileExists(path);
  if (!found.exists) found.size = -1;
  return found;
}

void ListedFileLookups::Start(const std::string& dir) {
  dir_ = dir;
  seen_.clear();
}

ListedFile ListedFileLookups::LookUp(DiskInterface& disk,
                                     const std::string& dir,
                                     std::string_view line) {
  if (dir != dir_) Start(dir);
  std::string_view name = ListedFileName(line);
  ListedFile file;
  if (name.empty()) return file;
  key_.assign(name);
  auto it = seen_.find(key_);
  if (it != seen_.end()) return it->second;
  path_.assign(dir).append(name);
  file.size = disk.FileSizeOf(path_);
  file.exists = file.size >= 0 || disk.FileExists(path_);
  if (!file.exists) file.size = -1;
  if (seen_.size() < kRemembered) seen_.emplace(key_, file);
  return file;
}

void ListedFileLookups::LookUpAll(DiskInterface& disk, const std::string& dir,
                                  const std::vector<std::string_view>& lines) {
  if (dir != dir_) Start(dir);
  batch_names_.clear();
  for (std::string_view line : lines) {
    if (seen_.size() + batch_names_.size() >= kRemembered) break;
    std::string_view name = ListedFileName(line);
    if (name.empty()) continue;
    key_.assign(name);
    if (seen_.count(key_)) continue;
    batch_names_.push_back(key_);
  }
  disk.ProbeFilesIn(dir, batch_names_, &batch_probes_);
  for (size_t i = 0; i < batch_names_.size(); ++i) {
    ListedFile file;
    file.exists = batch_probes_[i].exists;
    file.size = file.exists ? batch_probes_[i].size : -1;
    seen_.emplace(std::move(batch_names_[i]), file);
  }
}

bool ListingIsRewritten(const Settings& settings, const CurrentArea& area) {
  return !settings.HeaderSkipAreas.IsNamed(area.number) &&
         (!area.record.onCdRom || settings.ProcessCdRomAreas);
}

int ListingWriter::Write(std::string_view bytes) {
  if (error_ != 0) return error_;
  buffer_.append(bytes);
  if (buffer_.size() >= kBlockSize) return Flush();
  return 0;
}

int ListingWriter::WriteLine(std::string_view line) {
  if (error_ != 0) return error_;
  buffer_.append(line);
  buffer_.append(kLineEnd);
  if (buffer_.size() >= kBlockSize) return Flush();
  return 0;
}

int ListingWriter::Flush() {
  if (error_ != 0) return error_;
  if (buffer_.empty()) return 0;
  error_ = file_->Write(buffer_);
  buffer_.clear();
  return error_;
}

}  // namespace vantrel
