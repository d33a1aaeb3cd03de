/*
 * Splits a file listing's text lines into file names and sizes, asks the disk about the files
 * named, and buffers the lines of the listing written in its place. The name and size functions
 * keep no state and work by fixed columns. ListedFileLookups carries answers from one pass to the
 * next: LookUpAll stores them in line order, and LookUp consumes them in that order, asking the
 * disk for what it does not find. ListingWriter holds text back until a block is full, so its last
 * Flush is left to the caller.
 */
#include "fileareas/listing_lines.h"

#include <array>
#include <limits>
#include <memory>

#include "core/settings.h"
#include "support/disk_interface.h"
#include "support/name_index.h"
#include "support/text_file.h"

namespace vantrel {

namespace {

// Room for a DOS name of eight characters, the dot and a three-character extension.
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

namespace {

// The size in the nine size columns.
std::optional<int64_t> NineColumnSize(std::string_view line) {
  std::string_view tested = TestedPart(line);
  std::string joined;
  // The length tests matter because substr throws when it starts past the end. A blank in column
  // 13 followed by "1234,567" joins to "1234567", seven characters at most, so the sum below
  // cannot overflow.
  if (tested.size() > 13) joined.append(tested.substr(13, 4));  // 14 to 17
  if (tested.size() > 18) joined.append(tested.substr(18, 3));  // 19 to 21
  size_t i = 0;
  while (i < joined.size() && joined[i] == ' ') ++i;
  bool negative = false;
  if (i < joined.size() && (joined[i] == '+' || joined[i] == '-')) {
    negative = joined[i] == '-';
    ++i;
  }
  // Only blanks, or a sign with no digit after it, list no size.
  if (i == joined.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < joined.size(); ++i) {
    char c = joined[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<WideSize> WideListedSize(std::string_view line) {
  constexpr size_t kSizeStart = 12;  // column 13
  constexpr size_t kSizeColumns = 9;
  std::string_view tested = TestedPart(line);
  if (tested.size() <= kSizeStart + kSizeColumns) return std::nullopt;
  if (tested[kSizeStart] < '0' || tested[kSizeStart] > '9') return std::nullopt;
  size_t end = tested.find_first_not_of("0123456789,", kSizeStart);
  if (end == std::string_view::npos) end = tested.size();
  // "100,000,000" is eleven characters and goes on; a run of nine or fewer is left to
  // NineColumnSize.
  if (end - kSizeStart <= kSizeColumns) return std::nullopt;
  std::string_view run = tested.substr(kSizeStart, end - kSizeStart);
  const std::string_view last4 = run.substr(run.size() - 4);
  if (last4[0] != ',' || last4.find(',', 1) != std::string_view::npos)
    return std::nullopt;
  WideSize wide;
  // Compared with the whole line, not the tested part: a run cut off at byte 255 has not really
  // ended, and fails the test for two blanks as well.
  if (end == line.size()) {
    wide.rest = end;
  } else if (tested.substr(end, 2) == "  ") {
    wide.rest = end + 2;
  } else {
    return std::nullopt;
  }
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (char c : run) {
    if (c == ',') continue;
    const int digit = c - '0';
    // Tested before multiplying, as signed overflow is undefined. With value 922337203685477580 a
    // digit 7 still fits and gives the maximum, while an 8 returns with `rest` set but no value.
    if (value > (kMost - digit) / 10) return wide;  // too large: no value
    value = value * 10 + digit;
  }
  wide.value = value;
  return wide;
}

std::optional<int64_t> ListedSize(std::string_view line) {
  // A wide size without a value ends the search too; the nine columns would hold only a piece of
  // its digits.
  if (std::optional<WideSize> wide = WideListedSize(line)) return wide->value;
  return NineColumnSize(line);
}

bool CommaInSizeColumn(std::string_view line) {
  size_t comma = TestedPart(line).find(',');
  return comma == 17 || WideListedSize(line).has_value();
}

bool NamesMasterListFile(std::string_view line, const Settings& settings) {
  std::string_view name = ListedFileName(line);
  // Without the test for an empty name, a line naming no file could match a setting left empty.
  return !name.empty() &&
         (SameNameIgnoringCase(name, settings.MasterListName) ||
          SameNameIgnoringCase(name, settings.MasterArchiveName));
}

std::string_view ListedFileName(std::string_view line) {
  // 1 for the byte that ends a name, 2 for one that makes it no name.
  static constexpr auto kStops = [] {
    std::array<unsigned char, 256> stops{};
    stops[' '] = 1;
    for (unsigned char c : {'\\', '/', ':', '*', '?'}) stops[c] = 2;
    return stops;
  }();
  const size_t limit = line.size() < kNameColumns ? line.size() : kNameColumns;
  size_t end = 0;
  for (; end < limit; ++end) {
    // The cast keeps bytes from 80h up from becoming negative indexes where char is signed.
    const unsigned char stop = kStops[static_cast<unsigned char>(line[end])];
    if (stop == 1) break;
    if (stop == 2) return {};
  }
  // The result points into `line` and is valid only as long as its text. Bytes after the first
  // blank are not checked, so "A B/C" names "A".
  return line.substr(0, end);
}

void ListedNamesOf(InputFile& listing, size_t most,
                   std::vector<std::string>* names) {
  auto reader = std::make_unique<LineReader>(&listing);
  std::string line;
  int err = 0;
  // The count is tested first, so no further line is read once `names` is full; names already in
  // it count towards `most`.
  while (names->size() < most && reader->Next(&line, &err))
    if (IsEntryLine(line)) names->emplace_back(ListedFileName(line));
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
  // Any negative size becomes -1 for a file that was not found.
  if (!found.exists) found.size = -1;
  return found;
}

void ListedFileLookups::Start(const std::string& dir) {
  dir_ = dir;
  used_ = 0;
  next_ = 0;
}

void ListedFileLookups::LookUpAll(DiskInterface& disk, const std::string& dir,
                                  const std::vector<std::string_view>& lines,
                                  std::vector<ListedFile>* found) {
  // Further batches for the same directory are added behind the earlier ones; a fresh pass over it
  // needs Start first, or LookUp meets the old answers.
  if (dir != dir_) Start(dir);
  batch_names_.resize(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    batch_names_[i].assign(ListedFileName(lines[i]));
  disk.ProbeFilesIn(dir, batch_names_, &batch_probes_);
  found->resize(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    ListedFile& file = (*found)[i];
    // A line that names no file is never found.
    file.exists = !batch_names_[i].empty() && batch_probes_[i].exists;
    file.size = file.exists ? batch_probes_[i].size : -1;
    if (used_ >= kRemembered) continue;
    if (used_ == seen_.size()) seen_.emplace_back();
    // The swap leaves an old string in batch_names_[i], so the name must not be read after this;
    // the next call assigns over it.
    seen_[used_].name.swap(batch_names_[i]);
    seen_[used_].file = file;
    ++used_;
  }
}

ListedFile ListedFileLookups::LookUp(DiskInterface& disk,
                                     const std::string& dir,
                                     std::string_view line) {
  std::string_view name = ListedFileName(line);
  if (name.empty()) return ListedFile();
  // The rewrite passes over some of the entries the scan looked up (those
  // kept without a check); the search goes on from the last answer, so
  // the whole listing costs one walk through what the scan remembered.
  if (dir == dir_) {
    // With A, B and C remembered, looking up C moves next_ past B, and a later B is asked of the
    // disk. Names must match byte for byte, letter case included.
    for (size_t i = next_; i < used_; ++i) {
      if (seen_[i].name != name) continue;
      next_ = i + 1;
      return seen_[i].file;
    }
    // Not among the rest: the listing has gone past what was remembered.
    next_ = used_;
  }
  return LookUpListedFile(disk, dir, line);
}

bool ListingIsRewritten(const Settings& settings, const CurrentArea& area) {
  return !settings.HeaderSkipAreas.IsNamed(area.number) &&
         (!area.record.onCdRom || settings.ProcessCdRomAreas);
}

int ListingWriter::Write(std::string_view bytes) {
  if (error_ != 0) return error_;
  buffer_.append(bytes);
  // A return of 0 may mean only that the bytes are waiting in the buffer.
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
  // Cleared after a failed write too; error_ stays set, so those bytes are not tried again.
  buffer_.clear();
  return error_;
}

}  // namespace vantrel
