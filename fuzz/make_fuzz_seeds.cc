// Writes the seed inputs of the fuzz targets: make_fuzz_seeds SOURCE_DIR
// OUT_DIR fills OUT_DIR/settings, OUT_DIR/listing, OUT_DIR/records and
// OUT_DIR/description (the layout of fuzz/corpus/).  The seeds are small real
// inputs: the sample configuration and variants of its lines, the sample
// listings (the long ones cut to their first lines) behind the settings bytes
// of listing_fuzzer.cc, record images made by the board builder, and small
// archives written with libarchive.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

#include "fixtures/board_builder.h"

namespace fs = std::filesystem;

namespace {

// The listing seeds keep at most this many bytes of a sample listing, cut
// at a line end, so that the corpus stays small.
constexpr size_t kListingSeedBytes = 4096;

bool Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) {
    std::cerr << "make_fuzz_seeds: cannot write " << path << "\n";
    return false;
  }
  return true;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Crlf(const std::vector<std::string>& lines,
                 const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

// The sixteen lines of examples/vantrel.cfg without their comments, to be
// varied one at a time.
std::vector<std::string> BaseConfig() {
  return {"The Vantrel Sample Board",
          "Sample Sysop",
          "Y Y",
          "C:\\SF\\",
          "Y",
          "Y 6",
          "ALLFILES.TXT",
          "Z -ex",
          "Y 5",
          "Y 4",
          "Y 7",
          "Every file on the board, one list",
          "10 20 100 1000",
          "4",
          "",
          "Y Files are checked nightly"};
}

bool WriteSettingsSeeds(const fs::path& source, const fs::path& dir) {
  bool ok =
      Write(dir / "example.cfg", ReadFile(source / "examples" / "vantrel.cfg"));
  struct Variant {
    const char* name;
    int line;  // 1 to 16
    std::string value;
  } variants[] = {
      {"hex-and-ranges", 13, "0..3 $10 9999 20..22"},
      {"bad-range", 14, "5..1"},
      {"arj-no-headers", 8, "a"},
      {"headers-off", 9, "N"},
      {"style-wraps", 10, "Y 258"},
      {"long-list-name", 7, "masterlist.text"},
      {"leading-point", 7, ".TXT"},
      {"verify-only", 3, "YY"},
      {"text-blanks", 16, "Y   Hello"},
      {"no-text", 16, "N"},
      {"blank-cd-line", 5, " Y"},
      {"negative-area", 6, "Y -1"},
  };
  for (const Variant& v : variants) {
    std::vector<std::string> lines = BaseConfig();
    lines[static_cast<size_t>(v.line - 1)] = v.value;
    ok = Write(dir / (std::string(v.name) + ".cfg"), Crlf(lines)) && ok;
  }
  std::vector<std::string> lines = BaseConfig();
  ok = Write(dir / "lf-ends.cfg", Crlf(lines, "\n")) && ok;
  lines.resize(5);
  ok = Write(dir / "ends-after-line-5.cfg", Crlf(lines)) && ok;
  lines = BaseConfig();
  lines[0] = std::string(300, 'B');
  lines[1] = "Sysop ; comment" + std::string(1, '\x1A') + "after the end";
  ok = Write(dir / "long-line-and-eof.cfg", Crlf(lines)) && ok;
  return ok;
}

// The settings bytes and texts in front of a listing seed (see
// listing_fuzzer.cc).
std::string Prefix(int flags, int style, int more, int share = 0) {
  const std::string area = "Games and Utilities";
  const std::string board = "The Vantrel Sample Board";
  const std::string text = "Files are checked nightly";
  std::string prefix = {
      static_cast<char>(flags),       static_cast<char>(style),
      static_cast<char>(more),        static_cast<char>(share),
      static_cast<char>(area.size()), static_cast<char>(board.size()),
      static_cast<char>(text.size())};
  return prefix + area + board + text;
}

bool WriteListingSeeds(const fs::path& source, const fs::path& dir) {
  bool ok = true;
  // The files listing_fuzzer.cc puts in the area's directory, and the
  // kinds of lines the rewrite tells apart.
  const std::string own =
      Crlf({"\xC9\xCD\xCD an old header", "\xBA Total Files: 3", "",
            "ONE.ZIP         0,001  03-05-96  refreshed to 5 bytes",
            "\x02"
            "                                its second line",
            "two.zip         1,000  03-05-96  upper-cased",
            "GONE.ZIP        2,000  03-05-96  missing",
            "\x02"
            "                                dropped with it",
            "MISSING.ZIP   O 0,100  03-05-96  O in column 15, never checked",
            "DISC.ISO        0,000  03-05-96  too large for its columns",
            "SUBDIR          0,007  03-05-96  a directory of that name",
            "ALLFILES.TXT   30,356  12-22-26  the master list's own entry",
            "  indented line", "EMPTY.TXT"});
  struct Own {
    const char* name;
    std::string prefix;
  } own_seeds[] = {
      {"own-verify-drop-style1", Prefix(0x47, 1, 0x03)},
      {"own-verify-style5-text", Prefix(0x05, 5, 0x01)},
      {"own-no-headers-drop", Prefix(0x03, 0, 0x00)},
      {"own-plain", Prefix(0x00, 0, 0x02)},
      {"own-cd-rom-update", Prefix(0x5D, 7, 0x06)},
      {"own-header-skip", Prefix(0x65, 2, 0x00)},
      {"own-master-area-last-pass", Prefix(0x05, 3, 0x08)},
      {"own-full-disk", Prefix(0x45, 4, 0x10, 180)},
  };
  for (const Own& seed : own_seeds)
    ok = Write(dir / seed.name, seed.prefix + own) && ok;

  // A listing as sysops keep it with other systems' tools: a byte-order
  // mark, LF line ends, sizes too wide for their columns, names that begin
  // like the master list's, lines appended behind an old 1Ah (one of them
  // right after a line's last byte), and padding after the end mark.
  const std::string kept =
      "\xEF\xBB\xBF"
      "ONE.ZIP         0,001  03-05-96  LF line ends\n"
      "HUGE.ISO        0,001  02-02-96  refreshed to a wide size\n"
      "DISC.ISO    10000000,000  02-02-96  a wide size read back\r"
      "GONE.ISO    123456789,012  02-02-96  missing, wide\n"
      "ALLFILES.TXT2   0,001  03-05-96  begins like the master list\r\n"
      "allfiles.zip    0,001  03-05-96  the archive's own entry\r\n\x1A"
      "two.zip         0,001  03-05-96  appended behind the mark\n"
      "GONE.ZIP        0,001  03-05-96  missing\x1A\x1A"
      "EMPTY.TXT       0,001  03-05-96  behind a mark inside a line\n"
      "\x1A\x1A\r\n" +
      std::string(8, '\0') + "\x1A";
  const Own kept_seeds[] = {
      {"own-kept-verify-drop", Prefix(0x47, 1, 0x03)},
      {"own-kept-verify", Prefix(0x05, 6, 0x01)},
      {"own-kept-plain", Prefix(0x00, 0, 0x02)},
      {"own-kept-master-area-last-pass", Prefix(0x05, 3, 0x08)},
  };
  for (const Own& seed : kept_seeds)
    ok = Write(dir / seed.name, seed.prefix + kept) && ok;

  // The sample listings of other boards, each under other settings.
  const fs::path listings = source / "tests" / "fixtures" / "listings";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(listings))
    if (entry.path().extension() == ".bbs") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const int flags[] = {0x45, 0x07, 0x04, 0x01, 0x4D, 0x00, 0x47, 0x05};
  int i = 0;
  for (const fs::path& file : files) {
    const std::string whole = ReadFile(file);
    std::string text = whole;
    if (whole.size() > kListingSeedBytes) {
      size_t end = whole.rfind('\r', kListingSeedBytes);
      size_t keep = end == std::string::npos ? kListingSeedBytes : end + 1;
      if (keep < whole.size() && whole[keep] == '\n') ++keep;
      text = whole.substr(0, keep);
    }
    std::string name = file.stem().string();
    ok = Write(dir / name, Prefix(flags[i % 8], i % 8, i % 4) + text) && ok;
    ++i;
  }
  return ok;
}

bool WriteRecordSeeds(const fs::path& dir) {
  using namespace vantrel;
  std::string error;
  bool ok = true;

  NodeDescription node;
  node.text_dir = "C:\\SF\\TEXT\\";
  node.msg_ptr_dir = "C:\\SF\\MSGS\\";
  std::string bytes;
  ok = EncodeNodeRecord(node, &bytes, &error) && ok;
  ok = Write(dir / "node", bytes) && ok;
  ok = Write(dir / "node-short", bytes.substr(0, 511)) && ok;
  node.text_dir = "C:\\A\\VERY\\LONG\\TEXT\\DIRECTORY\\NAME\\";
  ok = EncodeNodeRecord(node, &bytes, &error) && ok;
  ok = Write(dir / "node-long-dir", bytes) && ok;

  std::string conferences;
  const ConferenceDescription conference_list[] = {
      {10, true, "EchoMail conference", false, 0, true},
      {-1, false, "Negative level", true, 0, true},
      {0, false, "Level zero", false, 0, true},
  };
  for (const ConferenceDescription& c : conference_list) {
    ok = EncodeConferenceRecord(c, &bytes, &error) && ok;
    conferences += bytes;
  }
  conferences[128 + 3] = '\x50';  // a length byte above 40
  ok = Write(dir / "conferences", conferences + std::string(44, 'x')) && ok;

  std::string areas;
  FileAreaDescription area;
  area.level = 10;
  area.name = "Utilities";
  area.directory = "C:\\FILES\\UTIL\\";
  ok = EncodeFileAreaRecord(area, &bytes, &error) && ok;
  areas += bytes;
  area.level = -1;
  area.name = "CD-ROM";
  area.directory = "D:\\ETEXT91\\";
  area.on_cd_rom = true;
  area.all_levels = true;
  area.exact_level = true;
  ok = EncodeFileAreaRecord(area, &bytes, &error) && ok;
  bytes[43] = '\x3C';  // a directory length byte of 60
  areas += bytes;
  ok = Write(dir / "file-areas", areas + std::string(88, 'x')) && ok;
  if (!error.empty()) std::cerr << "make_fuzz_seeds: " << error << "\n";
  return ok;
}

}  // namespace

// An archive of the members written with libarchive in the given format
// and filter (ARCHIVE_FORMAT_*, ARCHIVE_FILTER_*).
std::string ArchiveOf(
    int format, int filter,
    const std::vector<std::pair<std::string, std::string>>& members) {
  std::string bytes;
  struct archive* a = archive_write_new();
  archive_write_set_format(a, format);
  archive_write_add_filter(a, filter);
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open(
      a, &bytes, nullptr,
      [](struct archive*, void* out, const void* data, size_t n) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data),
                                               n);
        return static_cast<la_ssize_t>(n);
      },
      nullptr);
  for (const auto& [path, content] : members) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, path.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
    archive_entry_set_mtime(entry, 1781524800, 0);
    archive_write_header(a, entry);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return bytes;
}

// The description target's seeds: small archives of the formats a board
// holds, with FILE_ID.DIZ, DESC.SDI, one in a folder, or none.
bool WriteDescriptionSeeds(const fs::path& dir) {
  const std::string diz =
      "Tool v1.0 - does things\r\n\tby someone\r\n\r\nline 4   \r\n\x1A";
  struct Seed {
    const char* name;
    int format, filter;
    std::vector<std::pair<std::string, std::string>> members;
  } seeds[] = {
      {"zip-diz",
       ARCHIVE_FORMAT_ZIP,
       ARCHIVE_FILTER_NONE,
       {{"TOOL.EXE", "MZ"}, {"FILE_ID.DIZ", diz}}},
      {"zip-sdi-and-lower-diz",
       ARCHIVE_FORMAT_ZIP,
       ARCHIVE_FILTER_NONE,
       {{"DESC.SDI", "sdi"}, {"file_id.diz", diz}}},
      {"zip-diz-in-folder",
       ARCHIVE_FORMAT_ZIP,
       ARCHIVE_FILTER_NONE,
       {{"DOCS/FILE_ID.DIZ", diz}, {"README", "x"}}},
      {"7z-diz",
       ARCHIVE_FORMAT_7ZIP,
       ARCHIVE_FILTER_NONE,
       {{"A.TXT", "aaaa"}, {"FILE_ID.DIZ", diz}}},
      {"tgz-sdi",
       ARCHIVE_FORMAT_TAR_USTAR,
       ARCHIVE_FILTER_GZIP,
       {{"DESC.SDI", diz}}},
      {"txz-none",
       ARCHIVE_FORMAT_TAR_PAX_RESTRICTED,
       ARCHIVE_FILTER_XZ,
       {{"NOTES.TXT", "no description"}}},
      {"tbz2-diz",
       ARCHIVE_FORMAT_TAR_GNUTAR,
       ARCHIVE_FILTER_BZIP2,
       {{"./FILE_ID.DIZ", diz}}},
  };
  bool ok = true;
  for (const Seed& seed : seeds)
    ok = Write(dir / seed.name,
               ArchiveOf(seed.format, seed.filter, seed.members)) &&
         ok;
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_fuzz_seeds SOURCE_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path source = argv[1];
  const fs::path out = argv[2];
  for (const char* target : {"settings", "listing", "records", "description"})
    fs::create_directories(out / target);
  bool ok = WriteSettingsSeeds(source, out / "settings");
  ok = WriteListingSeeds(source, out / "listing") && ok;
  ok = WriteRecordSeeds(out / "records") && ok;
  ok = WriteDescriptionSeeds(out / "description") && ok;
  return ok ? 0 : 1;
}
