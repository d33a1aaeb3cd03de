/*
 * Reads descriptions out of archives and checks which member is taken, how much of it is read and
 * what form its text ends up in. Archives are built in a scratch directory, read back as plain
 * bytes and handed to the reader through a MemoryDisk, so a test can cut or alter the bytes in
 * between. The later tests need no archive: they give member names, raw text and arj output
 * straight to the functions that rank, clean and parse them.
 */
#include "files/archive_description.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "fixtures/archive_maker.h"
#include "fixtures/memory_disk.h"
#include "fixtures/program_run.h"

namespace vantrel {
namespace {

// Binary mode keeps CR, LF and 1Ah bytes as they are, which archive data needs. A file that cannot
// be opened gives an empty string, not an error.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each call builds a disk of its own with the bytes as its single file, so nothing carries over
// from one case to the next. The disk is declared before the file and therefore outlives it.
ArchiveDescription Describe(const std::string& bytes,
                            const ArchiveReadLimits& limits = {}) {
  MemoryDisk disk;
  disk.AddFile("C:\\A", bytes);
  int err = 0;
  std::unique_ptr<InputFile> file = disk.OpenForReading("C:\\A", &err);
  EXPECT_TRUE(file);
  return ReadArchiveDescription(*file, limits);
}

const std::string kTenLines =
    "Line 1\r\nLine 2\r\nLine 3\r\nLine 4\r\nLine 5\r\n"
    "Line 6\r\nLine 7\r\nLine 8\r\nLine 9\r\nLine 10\r\n";

// Archives made by the tools, each read back: which member is taken (at
// the top of the archive, any letter case, FILE_ID.DIZ before DESC.SDI)
// and what of it.
TEST(ArchiveDescriptionTest, FindsTheDescriptionAtTheTopOfRealArchives) {
  // The description comes behind 2,000 other members, so a search that stopped after the first few
  // would miss it.
  std::vector<ArchiveMember> many;
  for (int i = 0; i < 2000; ++i)
    many.push_back({"M" + std::to_string(i) + ".TXT", "x"});
  many.push_back({"FILE_ID.DIZ", "Last of many\r\n"});
  struct Case {
    ArchiveTool tool;
    std::vector<ArchiveMember> members;
    std::string member;  // empty: none found
    std::string bytes;
  } cases[] = {
      {ArchiveTool::kZip,
       {{"TOOL.EXE", "MZ"}, {"FILE_ID.DIZ", kTenLines}},
       "FILE_ID.DIZ",
       kTenLines},
      {ArchiveTool::kZip,
       {{"DESC.SDI", "From the SDI\r\n"}, {"TOOL.EXE", "MZ"}},
       "DESC.SDI",
       "From the SDI\r\n"},
      {ArchiveTool::kZip,
       {{"DESC.SDI", "second choice"}, {"file_id.diz", "lower case"}},
       "file_id.diz",
       "lower case"},
      {ArchiveTool::kZip, {{"DOCS/FILE_ID.DIZ", "in a folder"}}, "", ""},
      {ArchiveTool::kZip, {{"README.TXT", "no description"}}, "", ""},
      {ArchiveTool::kZip, many, "FILE_ID.DIZ", "Last of many\r\n"},
      {ArchiveTool::kSevenZip,
       {{"DOCS/FILE_ID.DIZ", "in a folder"}, {"File_Id.Diz", "7z top"}},
       "File_Id.Diz",
       "7z top"},
      {ArchiveTool::kTarGz,
       {{"FILE_ID.DIZ", kTenLines}, {"A.EXE", "MZ"}},
       "FILE_ID.DIZ",
       kTenLines},
      {ArchiveTool::kTarXz, {{"desc.sdi", "xz"}}, "desc.sdi", "xz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ArchiveToolName(c.tool)) + " " +
                 c.members.front().path);
    ScratchDirectory dir;
    const std::string archive = dir.path() + "/a" + ArchiveExtension(c.tool);
    ASSERT_EQ("", MakeArchive(c.tool, archive, c.members));
    ArchiveDescription found = Describe(ReadHostFile(archive));
    // Finding no description is not an error: the two cases with an empty member still count as
    // archives and leave the note empty.
    EXPECT_TRUE(found.archive);
    EXPECT_EQ("", found.note);
    EXPECT_EQ(!c.member.empty(), found.found);
    EXPECT_EQ(c.member, found.member);
    EXPECT_EQ(c.bytes, found.bytes);
  }
}

TEST(ArchiveDescriptionTest, DamagedLargeAndForeignInputGiveNoDescription) {
  ScratchDirectory dir;
  // Both blocks are 3 MiB, but the repeated letter packs to almost nothing while the noise hardly
  // shrinks. That keeps t.tgz well above the 1 MiB limit set below, with its description behind
  // the noise. The fixed seed gives the same noise in every run.
  const std::string big(3 << 20, 'B');
  std::mt19937 random(7);
  std::string noise(3 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  ASSERT_EQ("", MakeArchive(ArchiveTool::kZip, dir.path() + "/z.zip",
                            {{"FILE_ID.DIZ", "whole"}, {"BIG.DAT", big}}));
  ASSERT_EQ("", MakeArchive(ArchiveTool::kTarGz, dir.path() + "/t.tgz",
                            {{"NOISE.DAT", noise}, {"FILE_ID.DIZ", "behind"}}));
  ASSERT_EQ("", MakeArchive(ArchiveTool::kZip, dir.path() + "/long.zip",
                            {{"FILE_ID.DIZ", big}}));
  const std::string zip = ReadHostFile(dir.path() + "/z.zip");
  const std::string tar = ReadHostFile(dir.path() + "/t.tgz");

  // Cut short: the local header and the central directory are gone.
  ArchiveDescription cut = Describe(zip.substr(0, 30));
  EXPECT_FALSE(cut.found);
  EXPECT_NE(std::string::npos, cut.note.find("damaged archive")) << cut.note;

  // The description lies behind more than the archive bytes allowed.
  ArchiveReadLimits small;
  small.archive_bytes = 1 << 20;
  ArchiveDescription behind = Describe(tar, small);
  EXPECT_FALSE(behind.found);
  EXPECT_NE(std::string::npos, behind.note.find("given up")) << behind.note;
  // With the default limits the same bytes do yield the description, so it was the smaller limit
  // alone that stopped the read above.
  EXPECT_TRUE(Describe(tar).found);

  // A long member is read only so far.
  ArchiveDescription lengthy = Describe(ReadHostFile(dir.path() + "/long.zip"));
  EXPECT_TRUE(lengthy.found);
  EXPECT_EQ(kDescriptionMemberLimit, lengthy.bytes.size());

  // Input that is no archive leaves the note empty, unlike the cut zip above, which is reported as
  // damaged. "PK" is only the first half of a zip signature and must not pass for one.
  for (const std::string& other :
       {std::string("Just text\r\n"), std::string(), std::string("PK")}) {
    ArchiveDescription none = Describe(other);
    EXPECT_FALSE(none.found);
    EXPECT_FALSE(none.archive);
    EXPECT_EQ("", none.note);
  }
}

// Whatever bytes an archive holds, the reader ends, within its limits,
// with at most kDescriptionMemberLimit bytes.
TEST(ArchiveDescriptionTest, DamagedArchivesOfEveryKindEndWithinLimits) {
  ScratchDirectory dir;
  std::vector<std::string> archives;
  for (ArchiveTool tool : {ArchiveTool::kZip, ArchiveTool::kSevenZip,
                           ArchiveTool::kTarGz, ArchiveTool::kTarXz}) {
    const std::string path = dir.path() + "/a" + ArchiveExtension(tool);
    ASSERT_EQ("", MakeArchive(tool, path,
                              {{"A.TXT", std::string(5000, 'a')},
                               {"FILE_ID.DIZ", kTenLines},
                               {"B.TXT", "b"}}));
    archives.push_back(ReadHostFile(path));
  }
  // The fixed seed repeats the same sequence of numbers, so a failing round, printed by the last
  // check, can be looked at again.
  std::mt19937 random(26);
  ArchiveReadLimits limits;
  limits.milliseconds = 2000;
  for (int round = 0; round < 400; ++round) {
    // The four kinds take turns, 100 rounds each: round 0 damages the zip, round 1 the 7z, round 5
    // the 7z again. The copy leaves the original whole for later rounds.
    std::string bytes = archives[round % archives.size()];
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int k = 0; k < changes; ++k) {
      size_t at = random() % bytes.size();
      // One to eight changes are made, and each overwrites a byte, drops everything from the
      // position on, or inserts a run of up to 63 equal bytes.
      switch (random() % 3) {
        case 0: bytes[at] = static_cast<char>(random()); break;
        case 1: bytes.resize(at); break;
        default:
          bytes.insert(at,
                       std::string(random() % 64, static_cast<char>(random())));
      }
      // Cutting at position 0 leaves nothing, and the next change would then take a remainder by
      // zero. This break stands outside the switch, so it ends the loop over the changes.
      if (bytes.empty()) break;
    }
    ArchiveDescription found = Describe(bytes, limits);
    EXPECT_LE(found.bytes.size(), kDescriptionMemberLimit);
    // Bytes may come back only together with a found member, however the archive was damaged.
    EXPECT_TRUE(found.found || found.bytes.empty()) << round;
  }
}

// Rank 0 is preferred to rank 1, and -1 means the member is no description. Letter case and a
// leading "./" make no difference, but a folder before the name, with either separator, or
// anything after it gives -1.
TEST(ArchiveDescriptionTest, DescriptionRank) {
  struct Case {
    const char* path;
    int rank;
  } cases[] = {
      {"FILE_ID.DIZ", 0},     {"file_id.diz", 0},      {"./FILE_ID.DIZ", 0},
      {"DESC.SDI", 1},        {"Desc.Sdi", 1},         {"DOCS/FILE_ID.DIZ", -1},
      {"DOCS\\DESC.SDI", -1}, {"FILE_ID.DIZ.BAK", -1}, {"", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.rank, DescriptionRank(c.path)) << c.path;
}

// CR, LF and the pair each end a line. Blank lines go at both ends but stay in the middle, and
// blanks go at the end of a line but not at its start. A tab becomes one blank; the escape byte is
// dropped while the "[1m" behind it stays, and bytes from 80h up pass unchanged.
TEST(ArchiveDescriptionTest, CleaningKeepsTheBoardsForm) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    bool cut;
  } cases[] = {
      {"One\r\nTwo\r\n", {"One", "Two"}, false},
      {"LF\nCR\rboth\r\n", {"LF", "CR", "both"}, false},
      {"\r\n\r\n  Centred  \r\n\r\nafter a gap\r\n\r\n\x1A",
       {"  Centred", "", "after a gap"},
       false},
      {"a\tb\x01\x1B[1mc\x7F\x02d", {"a b[1mc\x02d"}, false},
      {"caf\x82 \xB0\xB1", {"caf\x82 \xB0\xB1"}, false},
      {"   \r\n\t\r\n", {}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    CleanedDescription cleaned = CleanDescription(c.bytes);
    EXPECT_EQ(c.lines, cleaned.lines) << c.bytes;
    EXPECT_EQ(c.cut, cleaned.cut) << c.bytes;
  }

  std::string many;
  // Of 25 lines the first 20 are kept, and the cut flag tells that the rest were dropped.
  for (int i = 1; i <= 25; ++i) many += "line " + std::to_string(i) + "\r\n";
  CleanedDescription lines = CleanDescription(many);
  EXPECT_EQ(kDescriptionLines, lines.lines.size());
  EXPECT_EQ("line 20", lines.lines.back());
  EXPECT_TRUE(lines.cut);

  // 1,000 bytes as the board keeps them: the lines joined with 02h.
  std::string wide;
  for (int i = 0; i < 12; ++i) wide += std::string(98, 'a' + i) + "\r\n";
  CleanedDescription bytes = CleanDescription(wide);
  // One separator byte lies between two lines, so 11 lines add 10.
  size_t joined = bytes.lines.size() - 1;
  for (const std::string& line : bytes.lines) joined += line.size();
  EXPECT_EQ(kDescriptionBytes, joined);
  EXPECT_EQ(11u, bytes.lines.size());
  // Ten whole lines take 980 bytes and their separators 10, which leaves 10 of the 1,000 for the
  // eleventh line. So the last line is shortened, not dropped whole, and the twelfth is lost.
  EXPECT_EQ(1000u - 10 * 98 - 10, bytes.lines.back().size());
  EXPECT_TRUE(bytes.cut);
}

// What the host's arj writes, as Debian's arj 3.10 writes it.
TEST(ArchiveDescriptionTest, ReadsTheHostArjsOutput) {
  // Names stand only on the numbered lines between the two rules. The listing also has a detail
  // line, a four-digit number, a name with a blank and a closing total that starts with a number
  // but names no member.
  const std::string listing =
      "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n\n"
      "Processing archive: s.arj\n"
      "Sequence/Pathname/Comment/Chapters\n"
      "------------ ---------- ---------- ----- -----------------\n"
      "001) sub/FILE_ID.DIZ\n"
      " 11 UNIX              5          5 1.000 27-01-02 06:10:36\n"
      "002) FILE_ID.DIZ\n"
      "1000) a b.txt\n"
      "------------ ---------- ---------- -----\n"
      "     2 files         11         11 1.000 \n";
  EXPECT_EQ(
      (std::vector<std::string>{"sub/FILE_ID.DIZ", "FILE_ID.DIZ", "a b.txt"}),
      ArjMemberNames(listing));
  // The member's text starts after the banner and one empty line, and its CR LF pairs are kept.
  // Output without the banner gives an empty string.
  EXPECT_EQ("Line one\r\nLine two\r\n",
            ArjPrintedMember("ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ "
                             "Software Russia.\n\nLine one\r\nLine two\r\n"));
  EXPECT_EQ("", ArjPrintedMember("something else\n\nLine"));
  EXPECT_TRUE(LooksLikeArj("\x60\xEA\x29"));
  EXPECT_FALSE(LooksLikeArj("PK\x03\x04"));
}

}  // namespace
}  // namespace vantrel
