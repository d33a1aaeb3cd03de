/*
 * Decides what a listing line says by the fixed columns and bytes it holds, and finds the files
 * that lines name on the disk. The scan and the rewrite share these rules, so a change to one
 * shifts what both take for an entry, a name or a size. LookUpAll remembers its answers in line
 * order, and LookUp later walks through them once in the same order, asking the disk only for what
 * is not there. ListingWriter gathers the output into blocks and needs a last Flush before its
 * file is closed.
 */
#include "fileareas/listing_lines.h"

#include <array>
#include <limits>
#include <memory>

#include "core/settings.h"
#include "fileareas/area_plan.h"
#include "files/disk_interface.h"
#include "files/name_index.h"
#include "files/text_file.h"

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
  // Column 0 is turned away first, because column - 1 would wrap round to a huge index.
  return column >= 1 && column <= tested.size() && tested[column - 1] == byte;
}

namespace {

// The size in the nine size columns.
std::optional<int64_t> NineColumnSize(std::string_view line) {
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
  // Blank columns, or a sign with nothing behind it, list no size, which is not the same as a size
  // of 0.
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

// With a 12-character name followed by "100000,000  " the run is ten characters long and ends at
// index 22, so the value is 100000000 and rest is 24, where the date begins.
std::optional<WideSize> WideListedSize(std::string_view line) {
  constexpr size_t kSizeStart = 12;  // column 13
  constexpr size_t kSizeColumns = 9;
  std::string_view tested = TestedPart(line);
  if (tested.size() <= kSizeStart + kSizeColumns) return std::nullopt;
  if (tested[kSizeStart] < '0' || tested[kSizeStart] > '9') return std::nullopt;
  size_t end = tested.find_first_not_of("0123456789,", kSizeStart);
  if (end == std::string_view::npos) end = tested.size();
  if (end - kSizeStart <= kSizeColumns) return std::nullopt;
  std::string_view run = tested.substr(kSizeStart, end - kSizeStart);
  // The run has at least ten characters here, so taking its last four is within bounds.
  const std::string_view last4 = run.substr(run.size() - 4);
  if (last4[0] != ',' || last4.find(',', 1) != std::string_view::npos)
    return std::nullopt;
  WideSize wide;
  // Compared with the whole line, not the tested part: a run cut off at 255 bytes has not reached
  // the line's end and is refused below.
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
    // Tested before multiplying, since signed overflow is undefined. With 922337203685477580 read
    // so far, a last digit of 7 still fits and an 8 does not. The caller still gets rest, with
    // value left empty.
    if (value > (kMost - digit) / 10) return wide;  // too large: no value
    value = value * 10 + digit;
  }
  wide.value = value;
  return wide;
}

std::optional<int64_t> ListedSize(std::string_view line) {
  // A wide size too large for a value ends here with nothing; falling through would read some of
  // its digits as a smaller size.
  if (std::optional<WideSize> wide = WideListedSize(line)) return wide->value;
  return NineColumnSize(line);
}

bool CommaInSizeColumn(std::string_view line) {
  size_t comma = TestedPart(line).find(',');
  return comma == 17 || WideListedSize(line).has_value();
}

bool NamesMasterListFile(std::string_view line, const Settings& settings) {
  std::string_view name = ListedFileName(line);
  return !name.empty() &&
         (SameNameIgnoringCase(name, settings.MasterListName) ||
          SameNameIgnoringCase(name, settings.MasterArchiveName));
}

namespace {

// 1 for the byte that ends a name, 2 for one that makes it no name.
constexpr std::array<unsigned char, 256> kNameStops = [] {
  std::array<unsigned char, 256> stops{};
  stops[' '] = 1;
  stops['\t'] = 1;
  for (unsigned char c : {'\\', '/', ':', '*', '?'}) stops[c] = 2;
  return stops;
}();

// The word of `line` up to its first blank or TAB, within `limit` bytes;
// empty when it holds a byte that makes it no name.
std::string_view NameWord(std::string_view line, size_t limit) {
  // The name ends at the first stop byte, so a colon or slash in the description behind a blank
  // does no harm, while one inside the word empties the name.
  if (line.size() < limit) limit = line.size();
  size_t end = 0;
  for (; end < limit; ++end) {
    const unsigned char stop =
        kNameStops[static_cast<unsigned char>(line[end])];
    if (stop == 1) break;
    if (stop == 2) return {};
  }
  return line.substr(0, end);
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view ListedFileName(std::string_view line) {
  return NameWord(line, kNameColumns);
}

std::string_view LongListedFileName(std::string_view line) {
  // The length test comes first, so that index 12 is there to be read.
  if (line.size() <= kNameColumns || IsBlankOrTab(line[kNameColumns]))
    return {};
  for (size_t i = 0; i < kNameColumns; ++i)
    if (IsBlankOrTab(line[i])) return {};
  std::string_view word = NameWord(line, line.size());
  // The comma tells a size that touches the name from a longer name: "ABCDEFGH.ZIP12345,678" is no
  // long name, and ListedFileName gives its first 12 characters.
  if (word.size() <= kNameColumns || word.find(',') != std::string_view::npos)
    return {};
  return word;
}

bool InBoardLayout(std::string_view line, size_t name_length) {
  std::string_view tested = TestedPart(line);
  for (size_t i = name_length; i < kNameColumns && i < tested.size(); ++i)
    if (tested[i] != ' ') return false;
  // Must precede the test of columns 22 and 23, which a wide size runs into.
  if (WideListedSize(line)) return true;
  if (tested.size() > 21) {
    for (size_t i = 21; i < 23 && i < tested.size(); ++i)
      if (tested[i] != ' ') return false;
  }
  std::string_view size = tested.size() > kNameColumns
                              ? tested.substr(kNameColumns, 9)
                              : std::string_view();
  const size_t first = size.find_first_not_of(' ');
  if (first == std::string_view::npos) return true;
  std::string_view word =
      size.substr(first, size.find_last_not_of(' ') + 1 - first);
  if (word == "---" || word == "-" || word == "N/A" || word == "?") return true;
  size_t i = 0;
  if (word[0] == '+' || word[0] == '-') i = 1;
  if (i == word.size()) return false;
  return word.find_first_not_of("0123456789,", i) == std::string_view::npos;
}

void ListedNamesOf(InputFile& listing, size_t most,
                   std::vector<std::string>* names) {
  auto reader = std::make_unique<LineReader>(&listing);
  std::string line;
  int err = 0;
  while (names->size() < most && reader->Next(&line, &err))
    if (IsEntryLine(line)) {
      std::string_view name = LongListedFileName(line);
      // Picks the name as FirstLookupName does; the two must stay alike, or the names measured
      // ahead are not those the scan asks for. An entry line that names no file adds an empty
      // name, which counts towards `most`.
      names->emplace_back(name.empty() ? ListedFileName(line) : name);
    }
}

namespace {

ListedFile LookUpName(DiskInterface& disk, const std::string& dir,
                      std::string_view name) {
  ListedFile found;
  if (name.empty()) return found;
  // No separator is put in between, so `dir` must already end with one.
  std::string path = dir + std::string(name);
  // A measurable file answers both questions at once; only a name that
  // gives no size needs the existence query.
  found.size = disk.FileSizeOf(path);
  found.exists = found.size >= 0 || disk.FileExists(path);
  if (!found.exists) found.size = -1;
  return found;
}

}  // namespace

ListedFile LookUpListedFile(DiskInterface& disk, const std::string& dir,
                            std::string_view line) {
  std::string_view long_name = LongListedFileName(line);
  if (!long_name.empty()) {
    ListedFile found = LookUpName(disk, dir, long_name);
    found.long_name = found.exists;
    if (found.exists) return found;
  }
  return LookUpName(disk, dir, ListedFileName(line));
}

// Only the counts are reset; the slots in seen_ stay allocated for the next listing, so used_, not
// the size of seen_, says how many are valid.
void ListedFileLookups::Start(const std::string& dir) {
  dir_ = dir;
  used_ = 0;
  next_ = 0;
}

namespace {

// The name a line is looked up by first: its long name, if it has one.
std::string_view FirstLookupName(std::string_view line) {
  std::string_view name = LongListedFileName(line);
  return name.empty() ? ListedFileName(line) : name;
}

}  // namespace

void ListedFileLookups::LookUpAll(DiskInterface& disk, const std::string& dir,
                                  const std::vector<std::string_view>& lines,
                                  std::vector<ListedFile>* found) {
  // Further batches for the same directory are added behind the earlier ones. A new listing in
  // that directory therefore needs a Start in between, which RewriteListing makes on its way out.
  if (dir != dir_) Start(dir);
  batch_names_.resize(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    batch_names_[i].assign(FirstLookupName(lines[i]));
  disk.ProbeFilesIn(dir, batch_names_, &batch_probes_);
  found->resize(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    ListedFile& file = (*found)[i];
    // A line that names no file is never found.
    file.exists = !batch_names_[i].empty() && batch_probes_[i].exists;
    file.size = file.exists ? batch_probes_[i].size : -1;
    file.long_name = false;
    if (!LongListedFileName(lines[i]).empty()) {
      // A long name no file has: the 12-character name stands.
      if (file.exists)
        file.long_name = true;
      else
        file = LookUpName(disk, dir, ListedFileName(lines[i]));
    }
    // Answers beyond the limit still go to the caller; LookUp asks the disk for them again.
    if (used_ >= kRemembered) continue;
    if (used_ == seen_.size()) seen_.emplace_back();
    // The name kept is the one looked up first, even where the 12-character name found the file,
    // because LookUp compares by that name. The swap must follow the last use of batch_names_[i].
    seen_[used_].name.swap(batch_names_[i]);
    seen_[used_].file = file;
    ++used_;
  }
}

ListedFile ListedFileLookups::LookUp(DiskInterface& disk,
                                     const std::string& dir,
                                     std::string_view line) {
  std::string_view name = FirstLookupName(line);
  if (name.empty()) return ListedFile();
  // The rewrite passes over some of the entries the scan looked up (those
  // kept without a check); the search goes on from the last answer, so
  // the whole listing costs one walk through what the scan remembered.
  if (dir == dir_) {
    // After a scan of A, B and C, a rewrite that passes over B finds C at index 2 and goes on from
    // 3. Lines must be asked for in the scan's order: a name already passed is not found, and that
    // ends the use of the memory for this listing.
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
  return PlanArea(settings, area, false).rewritten;
}

int ListingWriter::Write(std::string_view bytes) {
  if (error_ != 0) return error_;
  buffer_.append(bytes);
  // The whole buffer goes out at once, so a block may exceed kBlockSize and a line is not split
  // between two writes.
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
  // Emptied after a failure too: error_ blocks all later output, so nothing is tried again or
  // written behind a gap. RewriteListing ignores what WriteLine returns and relies on its last
  // Flush to report the first error.
  buffer_.clear();
  return error_;
}

}  // namespace vantrel
