#include "fileareas/listing_lines.h"

#include <gtest/gtest.h>

#include "fixtures/test_context.h"

namespace vantrel {
namespace {

TEST(ListingLinesTest, EntryStartCharacters) {
  std::string starts;
  for (int b = 0; b < 256; ++b)
    if (IsEntryStartChar(static_cast<char>(b)))
      starts.push_back(static_cast<char>(b));
  EXPECT_EQ("!#$%&'()-0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
            "^_`abcdefghijklmnopqrstuvwxyz{}~",
            starts);
}

TEST(ListingLinesTest, EntryLines) {
  struct Case {
    const char* line;
    bool entry;
  } cases[] = {
      {"FILE.ZIP", true},  {"_A", true},      {"~A", true},
      {"9LIVES", true},    {"", false},       {" FILE.ZIP", false},
      {".PROFILE", false}, {"[0] x", false},  {"\x02more", false},
      {"\xBA box", false}, {"\x1F  ", false}, {"*", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.entry, IsEntryLine(c.line)) << c.line;
}

TEST(ListingLinesTest, ListedSize) {
  struct Case {
    std::string line;
    std::optional<int64_t> size;
  } cases[] = {
      // name in 1-12, size right-justified in 13-21 with its comma in 18
      {"FILE.ZIP        0,005  03-05-96  x", 5},
      {"FILE.ZIP     1234,567  03-05-96", 1234567},
      {"FILE.ZIP      250,000", 250000},
      {"FILE.ZIP      +12,345", 12345},
      {"FILE.ZIP     -  0,001", std::nullopt},  // blank after the sign
      {"FILE.ZIP       -0,001", -1},
      {"FILE.ZIP        1,23 ", std::nullopt},  // trailing blank
      {"FILE.ZIP         ,   ", std::nullopt},  // no digits
      {"FILE.ZIP      12k,345", std::nullopt},
      {"FILE.ZIP", std::nullopt},  // no characters at all
      {"FILE.ZIP       12", 12},   // what the line has
      {"FILE.ZIP        1,2", 12},
      // Wider than the nine columns: from column 13, followed by two
      // blanks or the end of the line.
      {"DISC.ISO    100000,000  03-05-96", 100000000},
      {"DISC.ISO    10000000,000  03-05-96", 10000000000},
      {"DISC.ISO    10000000,000", 10000000000},
      {"DISC.ISO    10,000,000,000  x", 10000000000},
      {"DISC.ISO    9223372036854775,807  x", INT64_MAX},
      {"DISC.ISO    9223372036854775,808  x", std::nullopt},  // too large
      // Not in that form: the nine columns are read, as they always were.
      {"DISC.ISO    10000000,000 03-05-96", std::nullopt},  // one blank
      {"DISC.ISO    10000000,000x", std::nullopt},
      {"DISC.ISO    1000000000,00  x", 0},            // not ,ddd at its end
      {"DISC.ISO     10000000,000  x", 1000000},      // not from column 13
      {"DISC.ISO    ,10000000,000  x", 1000000},      // no digit first
      {"DISC.ISO    1,000  03-05-96", std::nullopt},  // not wider
      // Wider than nine columns even where columns 14 to 21 are digits.
      {"DISC.ISO    100000000000,000  x", 100000000000000},
      // Nine columns wide: the size fits, column 13 is not read.
      {"DISC.ISO    912345678  x", 1234678},
  };
  for (const Case& c : cases) EXPECT_EQ(c.size, ListedSize(c.line)) << c.line;
}

TEST(ListingLinesTest, WideSizeTellsWhereTheDateBegins) {
  std::optional<WideSize> wide =
      WideListedSize("BIG.ISO     10000000,000  02-02-96  x");
  ASSERT_TRUE(wide);
  EXPECT_EQ(26u, wide->rest);
  wide = WideListedSize("BIG.ISO     10000000,000");
  ASSERT_TRUE(wide);
  EXPECT_EQ(24u, wide->rest);
  // A wide size beyond the tested 255 bytes is not read.
  EXPECT_FALSE(
      WideListedSize("BIG.ISO     1" + std::string(300, '0') + ",000"));
}

TEST(ListingLinesTest, MasterListEntriesByTheirWholeName) {
  Settings settings;
  settings.MasterListName = "FILES";
  settings.MasterArchiveName = "FILES.ZIP";
  struct Case {
    const char* line;
    bool master;
  } cases[] = {
      {"FILES           0,100  03-05-96  the list", true},
      {"files.zip       0,100  03-05-96  the archive", true},
      {"Files.Zip", true},
      {"FILESCAN.ZIP    0,100  03-05-96  another file", false},
      {"FILES.ZIPPED    0,100", false},
      {"FILE            0,100", false},
      {" FILES.ZIP", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.master, NamesMasterListFile(c.line, settings)) << c.line;
}

TEST(ListingLinesTest, CommaColumnAndByteTestsSeeFirst255Bytes) {
  EXPECT_TRUE(CommaInSizeColumn("FILE.ZIP        0,005, more, commas"));
  EXPECT_FALSE(CommaInSizeColumn("FILE,ZIP        0,005"));
  EXPECT_FALSE(CommaInSizeColumn("FILE.ZIP     55475  x"));
  EXPECT_FALSE(CommaInSizeColumn(std::string(300, 'x') + ","));
  // A wide size is in the size form too.
  EXPECT_TRUE(CommaInSizeColumn("DISC.ISO    10000000,000  03-05-96"));

  std::string line = "ABCDEFGHIJKLMNO";
  EXPECT_TRUE(HasByteAt(line, 15, 'O'));
  EXPECT_FALSE(HasByteAt(line, 24, 'O'));  // beyond the line's end
  EXPECT_FALSE(HasByteAt(std::string(255, ' ') + "O", 256, 'O'));
}

TEST(ListingLinesTest, FileNameRule) {
  struct Case {
    const char* line;
    const char* name;
  } cases[] = {
      {"FILE.ZIP     0,005", "FILE.ZIP"},
      {"LONGFILENAME.ZIP", "LONGFILENAME"},  // first 12 only
      {"A", "A"},
      {"", ""},
      {" FILE.ZIP", ""},
      {"..\\CONFIG.SYS", ""},
      {"SUB/FILE.ZIP", ""},
      {"C:FILE.ZIP", ""},
      {"*.ZIP", ""},
      {"FILE?.ZIP", ""},
      {"GOOD.ZIP \\x", "GOOD.ZIP"},  // separators after the name do not count
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.name, ListedFileName(c.line)) << c.line;
}

TEST(ListingLinesTest, LookUpFindsFilesAsDosDoes) {
  MemoryDisk disk;
  disk.AddFile("C:\\FILES\\readme.txt", "12345");
  disk.AddDirectory("C:\\FILES\\SUBDIR");
  disk.AddFile("C:\\SECRET.TXT", "x");

  ListedFile f = LookUpListedFile(disk, "C:\\FILES\\", "README.TXT  0,001");
  EXPECT_TRUE(f.exists);
  EXPECT_EQ(5, f.size);
  f = LookUpListedFile(disk, "C:\\FILES\\", "SUBDIR");
  EXPECT_TRUE(f.exists);
  EXPECT_EQ(-1, f.size);
  EXPECT_FALSE(LookUpListedFile(disk, "C:\\FILES\\", "MISSING.ZIP").exists);
  EXPECT_FALSE(LookUpListedFile(disk, "C:\\FILES\\", "..\\SECRET.TXT").exists);
  EXPECT_FALSE(LookUpListedFile(disk, "C:\\FILES\\", "*.*").exists);
  EXPECT_FALSE(LookUpListedFile(disk, "C:\\FILES\\", "").exists);
}

// A TAB ends a name as a blank does; a word longer than 12 characters is
// a long name unless a blank, a TAB or a comma shows the board's layout.
TEST(ListingLinesTest, ShortAndLongNames) {
  struct Case {
    std::string line;
    const char* name;
    const char* long_name;
  } cases[] = {
      {"FOO.ZIP\tA description", "FOO.ZIP", ""},
      {"FOO.ZIP  1", "FOO.ZIP", ""},
      {"AmigaFax1_42.lha   502K Fax", "AmigaFax1_42", "AmigaFax1_42.lha"},
      {"Base64Coders.lha\t7K", "Base64Coders", "Base64Coders.lha"},
      {"TWELVECHARS1", "TWELVECHARS1", ""},
      {"TWELVECHARS1 x", "TWELVECHARS1", ""},
      {"TWELVECHARS11,234,567  x", "TWELVECHARS1", ""},
      {"ABC DEFGHIJKLMNOP", "ABC", ""},
      {"VERYLONGNAME\\..\\X", "VERYLONGNAME", ""},
      {"VERYLONGNAME1.ZIP\\x", "VERYLONGNAME", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, ListedFileName(c.line)) << c.line;
    EXPECT_EQ(c.long_name, LongListedFileName(c.line)) << c.line;
  }
}

TEST(ListingLinesTest, BoardLayout) {
  struct Case {
    std::string line;
    bool board;
  } cases[] = {
      // name to column 12, size in 13 to 21, blanks in 22 and 23
      {"FOO.ZIP         1,234  03-01-96  x", true},
      {"FOO.ZIP        -1,234  03-01-96  x", true},
      {"FOO.ZIP      1,234     03-01-96  x", true},
      {"FOO.ZIP           ---  x", true},
      {"FOO.ZIP             ?  x", true},
      {"FOO.ZIP           N/A", true},
      {"FOO.ZIP", true},
      {"FOO.ZIP     1,234,567,890  x", true},  // a wide size
      {"FOO.ZIP      01-15-96  x", false},
      {"FOO.ZIP\t        1,234  x", false},
      {"386.doc      80386 processor", false},
      {"FOO.ZIP        1,234x 03-01-96", false},
      {"FOO.ZIP           n/a  x", false},
      {"FOO.ZIP         12 34  x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.board, InBoardLayout(c.line, ListedFileName(c.line).size()))
        << c.line;
}

}  // namespace
}  // namespace vantrel
