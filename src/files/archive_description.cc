/*
 * Finds the description a packed file carries about itself and turns its bytes into lines fit for
 * a listing. ReadArchiveDescription lets libarchive walk the members through two callbacks that
 * share one Source, which ends the work once a byte or time limit is passed; DescriptionRank
 * chooses among the members. The ARJ functions start no program and read no file: they recognise
 * the signature and take names or text out of output handed to them. CleanDescription works on raw
 * bytes, wherever they came from, and bounds the lines and bytes that remain.
 */
#include "files/archive_description.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "support/format.h"

namespace vantrel {

namespace {

// What libarchive's callbacks share: the file, and the limits it is read
// within.  A limit that is reached fails the read, which libarchive then
// reports as a fatal error of the archive.
struct Source {
  InputFile* file = nullptr;
  const ArchiveReadLimits* limits = nullptr;
  std::chrono::steady_clock::time_point deadline;
  // Grows with every read and is never taken back by a seek, so stretches read twice count twice
  // against archive_bytes. The position below follows seeks instead.
  int64_t delivered = 0;
  int64_t position = 0;
  bool gave_up = false;
  std::unique_ptr<char[]> buffer;
  static constexpr size_t kBufferSize = 64 << 10;
};

// Once set, gave_up stays set, so every later read or seek fails too, and the caller can tell a
// reached limit from damage. The test comes before a read, so delivered can pass the limit by up
// to one buffer.
bool OverLimits(Source* source) {
  if (source->delivered > source->limits->archive_bytes ||
      std::chrono::steady_clock::now() > source->deadline)
    source->gave_up = true;
  return source->gave_up;
}

la_ssize_t ReadCallback(struct archive* a, void* data, const void** out) {
  auto* source = static_cast<Source*>(data);
  if (OverLimits(source)) {
    archive_set_error(a, -1, "given up");
    return -1;
  }
  size_t got = 0;
  if (source->file->Read(source->buffer.get(), Source::kBufferSize, &got) !=
      0) {
    archive_set_error(a, -1, "read error");
    return -1;
  }
  source->delivered += static_cast<int64_t>(got);
  source->position += static_cast<int64_t>(got);
  *out = source->buffer.get();
  // Zero bytes tells libarchive that the file has ended. The buffer must stay untouched until the
  // next read, since libarchive works in it directly.
  return static_cast<la_ssize_t>(got);
}

la_int64_t SeekCallback(struct archive*, void* data, la_int64_t offset,
                        int whence) {
  auto* source = static_cast<Source*>(data);
  if (OverLimits(source)) return -1;
  int64_t target = offset;
  if (whence == SEEK_CUR) {
    target = source->position + offset;
  } else if (whence == SEEK_END) {
    int64_t size = 0;
    if (source->file->Size(&size) != 0) return -1;
    target = size + offset;
  }
  if (target < 0 || source->file->Seek(target) != 0) return -1;
  source->position = target;
  return target;
}

// The text can be null when no error was set, and a std::string must not be built from null.
std::string ErrorOf(struct archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

// Reads the current member's first kDescriptionMemberLimit bytes.
bool ReadMember(struct archive* a, std::string* bytes) {
  bytes->clear();
  char chunk[8192];
  while (bytes->size() < kDescriptionMemberLimit) {
    size_t want =
        std::min(sizeof(chunk), kDescriptionMemberLimit - bytes->size());
    la_ssize_t got = archive_read_data(a, chunk, want);
    if (got < 0) return false;
    // The member ended before the limit. A longer one is cut there and still counts as a success;
    // only a failed read returns false, perhaps with part of the bytes already stored.
    if (got == 0) break;
    bytes->append(chunk, static_cast<size_t>(got));
  }
  return true;
}

void RightTrim(std::string* line) {
  while (!line->empty() && line->back() == ' ') line->pop_back();
}

}  // namespace

// The lower rank wins and -1 means no description. Only members at the top of the archive count:
// "./file_id.diz" gives 0, "docs/FILE_ID.DIZ" gives -1.
int DescriptionRank(std::string_view member_path) {
  while (member_path.substr(0, 2) == "./") member_path.remove_prefix(2);
  if (member_path.find_first_of("/\\") != std::string_view::npos) return -1;
  if (SameIgnoringAsciiCase(member_path, "FILE_ID.DIZ")) return 0;
  if (SameIgnoringAsciiCase(member_path, "DESC.SDI")) return 1;
  return -1;
}

ArchiveDescription ReadArchiveDescription(InputFile& file,
                                          const ArchiveReadLimits& limits) {
  ArchiveDescription result;
  if (file.Seek(0) != 0) return result;
  // Declared before the archive handle, so that it outlives it: libarchive keeps a pointer to it.
  Source source;
  source.file = &file;
  source.limits = &limits;
  source.deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(limits.milliseconds);
  source.buffer = std::make_unique<char[]>(Source::kBufferSize);

  std::unique_ptr<struct archive, int (*)(struct archive*)> a(
      archive_read_new(), archive_read_free);
  if (!a) return result;
  // The formats and filters are named one by one: "all" would take in
  // filters that run an outside program, and formats (mtree, raw) that
  // take plain text for an archive.
  archive_read_support_format_zip(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_cab(a.get());
  archive_read_support_format_tar(a.get());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_filter_bzip2(a.get());
  archive_read_support_filter_xz(a.get());
  archive_read_support_filter_lzma(a.get());
  archive_read_support_filter_zstd(a.get());
  archive_read_support_filter_compress(a.get());
  archive_read_set_callback_data(a.get(), &source);
  archive_read_set_read_callback(a.get(), ReadCallback);
  // Needed for formats such as 7-Zip, whose directory is found by seeking.
  archive_read_set_seek_callback(a.get(), SeekCallback);
  if (archive_read_open1(a.get()) != ARCHIVE_OK) {
    if (source.gave_up) result.note = "archive not read: given up";
    return result;
  }

  // One worse than the worst usable rank, so the first match of either name is taken. After a
  // DESC.SDI only a FILE_ID.DIZ can still replace it.
  int best = 2;
  int64_t members = 0;
  std::string bytes;
  for (;;) {
    struct archive_entry* entry = nullptr;
    int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // A header with a mere warning is still used. Any other failure ends the walk, and when no
    // format was recognised no note is left: the file is simply not an archive.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      if (source.gave_up)
        result.note = "archive given up after " +
                      std::to_string(source.delivered >> 20) + " MiB read";
      else if (result.archive || archive_format(a.get()) != 0)
        result.note = "damaged archive: " + ErrorOf(a.get());
      break;
    }
    result.archive = true;
    if (++members > limits.members) {
      result.note = "archive given up after " + std::to_string(limits.members) +
                    " members";
      break;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* path = archive_entry_pathname(entry);
    const int rank = path ? DescriptionRank(path) : -1;
    if (rank < 0 || rank >= best) continue;
    // Read into a scratch string, so that a FILE_ID.DIZ that fails halfway leaves an earlier
    // DESC.SDI intact.
    if (!ReadMember(a.get(), &bytes)) {
      if (!result.found)
        result.note = source.gave_up ? "archive not read: given up"
                                     : "damaged archive: " + ErrorOf(a.get());
      break;
    }
    result.found = true;
    result.member = path;
    result.bytes.swap(bytes);
    best = rank;
    if (rank == 0) break;
  }
  // A description in hand outweighs whatever stopped the walk afterwards.
  if (result.found) result.note.clear();
  return result;
}

bool LooksLikeArj(std::string_view first_bytes) {
  return first_bytes.size() >= 2 && first_bytes[0] == '\x60' &&
         first_bytes[1] == '\xEA';
}

// Takes lines made of at least three digits, ") " and a name: "001) READ.ME" gives "READ.ME",
// while "12) READ.ME" is passed over.
std::vector<std::string> ArjMemberNames(std::string_view listing) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t end = listing.find('\n', pos);
    if (end == std::string_view::npos) end = listing.size();
    std::string_view line = listing.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
      ++digits;
    if (digits >= 3 && line.substr(digits, 2) == ") " &&
        line.size() > digits + 2)
      names.emplace_back(line.substr(digits + 2));
  }
  return names;
}

// The member's text starts after the first blank line, which ends the banner. Output without the
// banner gives an empty string.
std::string ArjPrintedMember(std::string_view output) {
  size_t banner_end = output.find("\n\n");
  if (output.substr(0, 3) != "ARJ" || banner_end == std::string_view::npos)
    return std::string();
  return std::string(output.substr(banner_end + 2));
}

CleanedDescription CleanDescription(std::string_view bytes) {
  CleanedDescription cleaned;
  std::vector<std::string>& lines = cleaned.lines;
  std::string line;
  bool any = false;
  // Runs one step past the end, where a made-up '\n' closes a last line that has no line end. If
  // nothing followed the last real line end, no extra line is added.
  for (size_t i = 0; i <= bytes.size(); ++i) {
    const bool end = i == bytes.size();
    const char c = end ? '\n' : bytes[i];
    if (c == '\r' || c == '\n') {
      if (end && !any) break;
      RightTrim(&line);
      lines.push_back(std::move(line));
      line.clear();
      any = false;
      // CR LF is one line end; a lone CR or LF also counts as one.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    // Dropped control characters count here too, though they add nothing to the line.
    any = true;
    if (c == '\t')
      line.push_back(' ');
    else if ((static_cast<unsigned char>(c) >= 0x20 && c != '\x7F') ||
             c == '\x02')
      line.push_back(c);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(first));

  // Counts the text plus one separator between lines: lines of 10 and 5 bytes make 16. A line that
  // would pass kDescriptionBytes is shortened to fit, and one with no room for a single byte is
  // dropped with all after it.
  size_t used = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t separator = i == 0 ? 0 : 1;
    if (i == kDescriptionLines || used + separator >= kDescriptionBytes) {
      lines.resize(i);
      cleaned.cut = true;
      break;
    }
    used += separator;
    if (used + lines[i].size() > kDescriptionBytes) {
      lines[i].resize(kDescriptionBytes - used);
      RightTrim(&lines[i]);
      lines.resize(i + 1);
      cleaned.cut = true;
      break;
    }
    used += lines[i].size();
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return cleaned;
}

}  // namespace vantrel
