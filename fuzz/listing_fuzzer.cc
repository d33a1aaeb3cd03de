// Fuzzes the listing scan and the listing rewrite of one file area on an
// in-memory disk.  The first bytes of the input choose the settings the two
// steps read and the texts of the header; the rest is the area's listing.
// The area's directory holds a few files, so that sizes are refreshed,
// entries of missing files dropped and a size wider than its columns
// written.
//
// Input layout:
//   byte 0  bit 0 VerifyFiles, 1 DropMissingFiles (only with VerifyFiles),
//           2 WriteHeaders, 3 the area is on CD-ROM, 4 ProcessCdRomAreas,
//           5 the area is named in HeaderSkipAreas, 6 MakeMasterList,
//           7 the area is named in MasterSkipAreas
//   byte 1  HeaderStyle
//   byte 2  bit 0 ShowHeaderText, 1 MakeFileLists, 2 UpdateFromCdRom,
//           3 the last pass over the master-list area (its entries kept),
//           4 a full disk, after the share of byte 3 of what the two steps
//           would write, 5 indented lines joined onto their entry
//           (--join-continuations)
//   byte 3  that share, in 256ths
//   byte 4  the length of the area's name (0 to 40, modulo 41)
//   byte 5  the length of BoardName (modulo 41)
//   byte 6  the length of HeaderText (modulo 71)
//   then    the bytes of these three texts, in this order, and the rest
//           is the listing
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fileareas/listing_header_styles.h"
#include "fileareas/listing_lines.h"
#include "fileareas/listing_rewrite.h"
#include "fileareas/listing_scan.h"
#include "fixtures/test_context.h"
#include "fuzz_check.h"
#include "support/format.h"

namespace vantrel {
namespace {

constexpr int kAreaNumber = 4;
constexpr const char* kFilesDir = "C:\\FILES\\";
constexpr const char* kTextDir = "C:\\SF\\TEXT\\";
constexpr const char* kCdDir = "E:\\GAMES\\";

// A disk on which two files are far larger than the memory they take, so
// that sizes which do not fit the nine size columns are reached, one of
// them wider than columns 13 to 23.
class FuzzDisk : public MemoryDisk {
 public:
  int64_t FileSizeOf(const std::string& path) override {
    // Matched without regard to letter case, as the disk matches names.
    const std::string name = AsciiUpperCaseText(path);
    if (name == std::string(kFilesDir) + "DISC.ISO") return 4000000000;
    if (name == std::string(kFilesDir) + "HUGE.ISO") return 12345678901234;
    return MemoryDisk::FileSizeOf(path);
  }
};

class CountingHandOvers : public AreaHandOvers {
 public:
  Status BeginMasterListArea(RunContext&, FileAreaPass&) override {
    ++begins;
    return Status();
  }
  Status AddAreaToFileLists(RunContext&, FileAreaPass&) override {
    ++adds;
    return Status();
  }
  Status CopyToMasterList(RunContext&, FileAreaPass&,
                          std::string_view) override {
    ++master_lines;
    return Status();
  }
  int begins = 0;
  int adds = 0;
  size_t master_lines = 0;
};

// With VANTREL_FUZZ_SHOW set in the environment, every listing a run
// leaves is shown on standard error (bytes outside ASCII as \xHH), for
// looking at a finding: listing_fuzzer INPUT.
void Show(const char* what, const std::string& bytes) {
  if (!std::getenv("VANTREL_FUZZ_SHOW")) return;
  std::string text;
  for (unsigned char c : bytes) {
    char hex[8];
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text.push_back(static_cast<char>(c));
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
      if (c == '\n') text.push_back('\n');
    }
  }
  std::fprintf(stderr, "--- %s (%zu bytes)\n%s\n", what, bytes.size(),
               text.c_str());
}

bool BeginsWith(std::string_view line, std::string_view name) {
  return line.substr(0, name.size()) == name;
}

// Whether the line's file (its first 12 bytes up to the first blank) is
// the master list or its archive, letter case aside.
bool NamesMasterFile(std::string_view line, const Settings& s) {
  const std::string name =
      AsciiUpperCaseText(line.substr(0, std::min(line.find(' '), size_t{12})));
  return name == s.MasterListName || name == s.MasterArchiveName;
}

struct Board {
  TestContext t;
  FuzzDisk disk;
  RunContext ctx{t.screen, disk, t.hints, disk, t.processes, t.clock, t.err};
  FileAreaPass pass;
  std::string listing_path;
  std::string backup_path;
};

// What one scan and rewrite did.
struct Run {
  Status scan;
  Status rewrite;
  bool write_failed = false;  // "Cannot Write": the old listing stays
  bool complete() const { return scan.ok() && rewrite.ok() && !write_failed; }
};

Run ScanAndRewrite(Board& b, const std::vector<std::string>& source_lines,
                   bool full_disk_possible) {
  const Settings& s = b.ctx.settings();
  const CurrentArea& area = b.pass.area;
  const bool rewritten = ListingIsRewritten(s, area);
  const std::string before = b.disk.Contents(b.listing_path);
  const bool had_backup = b.disk.HasFile(b.backup_path);
  const std::vector<std::string> lines = TextLines(before);
  b.t.err.str("");

  Run run;
  run.scan = ScanListing(b.ctx, area, &b.pass.counts);
  size_t entries = 0;
  for (const std::string& line : lines) entries += IsEntryLine(line) ? 1 : 0;
  FuzzCheck(b.pass.counts.fileCount >= 0, "file count never negative");
  FuzzCheck(static_cast<size_t>(b.pass.counts.fileCount) <= entries,
            "file count at most the entry lines");
  FuzzCheck(b.disk.Contents(b.listing_path) == before,
            "the scan never changes the listing");
  if (!run.scan.ok()) {
    FuzzCheck(full_disk_possible &&
                  run.scan.failure().dos_error == dos::kWriteFailure,
              "the scan fails only on a full disk");
    return run;
  }
  if (rewritten) {
    std::string expected =
        StartsWithByteOrderMark(before) ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : lines) expected += line + "\r\n";
    FuzzCheck(
        b.disk.Contents(b.backup_path) == expected,
        "the backup holds every line as read, behind the byte-order mark");
  } else {
    FuzzCheck(b.disk.HasFile(b.backup_path) == had_backup,
              "no backup for a listing that is not rewritten");
  }

  CountingHandOvers hand_overs;
  run.rewrite = RewriteListing(b.ctx, b.pass, hand_overs);
  run.write_failed = b.t.err.str().find(" Cannot Write") != std::string::npos;
  const std::string after = b.disk.Contents(b.listing_path);
  Show("listing before the run", before);
  Show("listing after the run", after);
  if (!run.rewrite.ok() || run.write_failed) {
    FuzzCheck(full_disk_possible, "the rewrite fails only on a full disk");
    FuzzCheck(after == before, "a failed rewrite leaves the old listing");
    return run;
  }

  // The hand-overs: once, at the first line of the source; every line of
  // it to the master list.
  const bool to_master =
      s.MakeMasterList && !s.MasterSkipAreas.IsNamed(area.number);
  const bool any = !source_lines.empty();
  FuzzCheck(hand_overs.begins == (any && to_master && s.WriteHeaders ? 1 : 0),
            "the master list gets the area once, at its first line");
  FuzzCheck(hand_overs.adds == (any && s.MakeFileLists ? 1 : 0),
            "the bulletins get the area once, at its first line");
  FuzzCheck(hand_overs.master_lines == (to_master ? source_lines.size() : 0),
            "every source line reaches the master list");

  if (!rewritten) {
    FuzzCheck(after == before, "a listing not rewritten is only read");
    return run;
  }
  std::string header;
  if (any && s.WriteHeaders) header = AreaHeaderText(s, area, b.pass.counts);
  FuzzCheck(BeginsWith(after, header),
            "the new listing begins with its header");
  FuzzCheck(any || after.empty(), "an empty source gives an empty listing");
  size_t written_entries = 0;
  for (const std::string& line :
       TextLines(std::string_view(after).substr(header.size()), false)) {
    FuzzCheck(!line.empty(), "no empty lines in a rewritten listing");
    if (s.WriteHeaders)
      FuzzCheck(IsEntryStartChar(line[0]) || line[0] == kContinuation,
                "with headers only entries and continuations are kept");
    written_entries += IsEntryLine(line) ? 1 : 0;
  }
  // Unless entries of missing files are dropped, every entry line stays
  // (its size perhaps refreshed), but for the master list's own.
  if (!s.DropMissingFiles) {
    size_t kept_entries = 0;
    for (const std::string& line : source_lines)
      if (IsEntryLine(line) &&
          !(b.pass.leaveOutMasterEntries && NamesMasterFile(line, s)))
        ++kept_entries;
    FuzzCheck(written_entries == kept_entries,
              "without dropping every entry line is kept");
  }
  return run;
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  constexpr size_t kPrefix = 7;
  if (size < kPrefix) return 0;
  const uint8_t a = data[0];
  const uint8_t style = data[1];
  const uint8_t c = data[2];
  const uint8_t share = data[3];
  std::string_view rest(reinterpret_cast<const char*>(data) + kPrefix,
                        size - kPrefix);
  auto take = [&rest](size_t n) {
    std::string text(rest.substr(0, n));
    rest.remove_prefix(text.size());
    return text;
  };
  // The area's name comes from its record and may hold any byte; the
  // configuration's texts hold no line end and no 1Ah, which end their
  // lines.
  const std::string area_name = take(data[4] % 41);
  auto config_text = [&take](size_t n) {
    std::string text = take(n);
    for (char& ch : text)
      if (ch == '\r' || ch == '\n' || ch == '\x1A') ch = '_';
    return text;
  };
  const std::string board_name = config_text(data[5] % 41);
  const std::string header_text = config_text(data[6] % 71);
  const std::string listing(rest);

  Board b;
  Settings& s = b.ctx.mutable_settings();
  s.BoardName = board_name;
  s.VerifyFiles = a & 0x01;
  s.DropMissingFiles = s.VerifyFiles && (a & 0x02);
  s.WriteHeaders = a & 0x04;
  s.HeaderStyle = s.WriteHeaders ? style : 0;
  s.ProcessCdRomAreas = a & 0x10;
  if (a & 0x20) s.HeaderSkipAreas.Name(kAreaNumber);
  s.MakeMasterList = a & 0x40;
  if (a & 0x80) s.MasterSkipAreas.Name(kAreaNumber);
  s.ShowHeaderText = c & 0x01;
  if (s.ShowHeaderText) s.HeaderText = header_text;
  s.MakeFileLists = c & 0x02;
  s.UpdateFromCdRom = c & 0x04;
  b.ctx.join_continuations = c & 0x20;
  s.MasterListName = "ALLFILES.TXT";
  s.MasterArchiveName = "ALLFILES.ZIP";

  CurrentArea& area = b.pass.area;
  area.number = kAreaNumber;
  area.numberText = "4";
  area.record.areaName = area_name;
  area.record.onCdRom = a & 0x08;
  if (area.record.onCdRom) {
    area.record.fileDirectory = kCdDir;
    area.listingDir = kTextDir;
    area.listingName = "SFFILES.4";
    area.cdSourceDir = kCdDir;
    b.disk.AddFile(std::string(kCdDir) + "SFFILES.BBS", listing);
  } else {
    area.record.fileDirectory = kFilesDir;
    area.listingDir = kFilesDir;
    area.listingName = "SFFILES.BBS";
  }
  b.pass.leaveOutMasterEntries = !(c & 0x08);
  b.listing_path = area.listingDir + area.listingName;
  b.backup_path = area.listingDir + "SFFILES.BAK";

  b.disk.AddFile(b.listing_path, listing);
  b.disk.AddFile("C:\\FILES\\ONE.ZIP", "12345");
  b.disk.AddFile("C:\\FILES\\two.zip", std::string(1000, 'x'));
  b.disk.AddFile("C:\\FILES\\EMPTY.TXT", "");
  b.disk.AddFile("C:\\FILES\\DISC.ISO", "");
  b.disk.AddFile("C:\\FILES\\HUGE.ISO", "");
  b.disk.AddFile("C:\\FILES\\ALLFILES.TXT", "master list");
  b.disk.AddDirectory("C:\\FILES\\SUBDIR");

  const bool full_disk = c & 0x10;
  if (full_disk) {
    size_t whole = 2 * listing.size() + 2048;
    b.disk.SetWriteBudget(static_cast<long>(whole * share / 256));
  }

  const bool from_cd_rom = s.UpdateFromCdRom && area.record.onCdRom &&
                           s.ProcessCdRomAreas &&
                           !s.HeaderSkipAreas.IsNamed(kAreaNumber);
  const std::vector<std::string> lines = TextLines(listing);
  Run first = ScanAndRewrite(b, lines, full_disk);
  if (!first.complete() || !ListingIsRewritten(s, area) || from_cd_rom)
    return 0;

  // Run again on what the first run wrote, twice.  A line that names the
  // listing itself or its backup gets a new size on every run, as these
  // files change; such listings are left out.  Two things the rewrite does
  // on purpose can make the first rerun differ:
  // - a line that names the master list or its archive is counted by the
  //   scan before the rewrite leaves it out, so the totals of the header
  //   change again in the run after the one that left it out;
  // - when files are checked under a header, the header's lines are
  //   emptied like any stray line, so continuation lines at the top of the
  //   listing, which belong to no entry, go as the continuations of a
  //   dropped entry.
  // The listing the second run writes stays as it is.
  bool master_named = false;
  for (const std::string& line : lines)
    master_named = master_named || NamesMasterFile(line, s);
  if (master_named && b.pass.leaveOutMasterEntries) return 0;
  for (const std::string& line : lines) {
    const std::string name = AsciiUpperCaseText(ListedFileName(line));
    if (name == area.listingName || name == "SFFILES.BAK") return 0;
  }
  const bool header_checked =
      s.VerifyFiles && !area.record.onCdRom && s.WriteHeaders &&
      FindListingHeaderStyle(
          SelectedStyle(s.HeaderStyle, kListingHeaderStyleCount)) != nullptr;

  b.disk.SetWriteBudget(-1);
  const std::string once = b.disk.Contents(b.listing_path);
  // A first line that itself begins with the bytes of a byte-order mark
  // (a listing that had two) is written first when there is no header;
  // the next run takes them for the mark.
  if (StartsWithByteOrderMark(once)) return 0;
  Run second = ScanAndRewrite(b, TextLines(once), false);
  FuzzCheck(second.complete(), "the second run completes");
  const std::string twice = b.disk.Contents(b.listing_path);
  if (!header_checked)
    FuzzCheck(twice == once, "a rerun leaves a rewritten listing as it is");
  if (twice == once) return 0;  // the third run would read the same
  Run third = ScanAndRewrite(b, TextLines(twice), false);
  FuzzCheck(third.complete(), "the third run completes");
  FuzzCheck(b.disk.Contents(b.listing_path) == twice,
            "a rerun leaves a rerun listing as it is");
  return 0;
}
