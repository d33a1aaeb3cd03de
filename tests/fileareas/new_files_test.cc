/*
 * Covers the steps from a host file name to a new listing entry: the name is put into DOS form or
 * refused, the board's own files are told apart, and the line is laid out in the listing's
 * columns. The last test reads an old listing and new entries as one run of lines. Names and lines
 * are also checked with the listing's own parsing functions, so writer and reader must agree.
 */
#include "fileareas/new_files.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "fileareas/listing_lines.h"
#include "fixtures/memory_disk.h"

namespace vantrel {
namespace {

TEST(NewFilesTest, DosNamesAsTheListingWritesThem) {
  struct Case {
    std::string host;
    std::optional<std::string> written;
  } cases[] = {
      {"tool10.zip", "TOOL10.ZIP"},
      {"README", "README"},
      {"A.B", "A.B"},
      {"L&DV10.ZIP", "L&DV10.ZIP"},
      {"caf\xC3\xA9.zip", "CAF\x82.ZIP"},  // UTF-8 for CP437 82h
      {"caf\x82.zip", "CAF\x82.ZIP"},      // CP437 as the host has it
      {"12345678.123", "12345678.123"},
      {"123456789.ZIP", std::nullopt},
      {"TOOL.ZIPX", std::nullopt},
      {"two.dots.zip", std::nullopt},
      {"long name.txt", std::nullopt},
      {"NOEXT.", std::nullopt},
      {".hidden", std::nullopt},
      {"a+b.zip", std::nullopt},
      {"a[1].zip", std::nullopt},
      {"\xC3\x89T\xC3\x89.ZIP", std::nullopt},  // begins with no entry byte
      {"\xE2\x82\xAC.ZIP", std::nullopt},       // the euro is not in CP437
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.written, DosNameOf(c.host)) << c.host;
    if (c.written) {
      EXPECT_TRUE(IsEntryLine(*c.written)) << c.host;
    }
  }
}

TEST(NewFilesTest, BoardFilesAreNeverEntered) {
  Settings settings;
  settings.MasterListName = "ALLFILES.TXT";
  settings.MasterArchiveName = "ALLFILES.ZIP";
  for (const char* name :
       {"SFFILES.BBS", "sffiles.bak", "SFFILES.12", "ALLFILES.TXT",
        "allfiles.zip", "MGLST10.BBS", "FILST0.CLR", "SFNODE.DAT",
        "SFMCONF.DAT", "SFFAREA.DAT", "SFMSG01.PTR"})
    EXPECT_TRUE(IsBoardFile(settings, name)) << name;
  // Near misses: the right stem without an extension, a letter where the number belongs, or a
  // known stem with another extension is not enough.
  for (const char* name : {"SFFILES", "MGLSTX.BBS", "FILST10.TXT",
                           "ALLFILES.ARJ", "TOOL.ZIP", "SFMSG01.TXT"})
    EXPECT_FALSE(IsBoardFile(settings, name)) << name;
}

TEST(NewFilesTest, EntryLinesTakeTheBoardsColumns) {
  // The size's comma in column 18 and the date from column 24, as the
  // rewrite writes an entry; a wide size is written whole.
  EXPECT_EQ("TOOL.ZIP        1,234  12-01-26  One\x02Two",
            NewEntryLine("TOOL.ZIP", 1234, "12-01-26", {"One", "Two"}));
  EXPECT_EQ("A               0,000  01-02-27",
            NewEntryLine("A", 0, "01-02-27", {}));
  // Only the last three digits are set off by a comma. The seven digits before it overrun the size
  // field, so the comma and the date move two columns to the right.
  EXPECT_EQ("BIG.ISO     5000000,000  01-02-27",
            NewEntryLine("BIG.ISO", 5000000000, "01-02-27", {}));
  const std::string line =
      NewEntryLine("TOOL.ZIP", 1234, "12-01-26", {"One", "Two"});
  EXPECT_EQ(',', line[17]);
  EXPECT_EQ(std::optional<int64_t>(1234), ListedSize(line));
  EXPECT_EQ("TOOL.ZIP", ListedFileName(line));
}

TEST(NewFilesTest, TheRewriteReadsTheListingThenTheNewEntries) {
  MemoryDisk disk;
  // The 1Ah ends the text, so the last old line counts without a CR LF and the mark must not reach
  // the lines handed out.
  disk.AddFile("C:\\L", "OLD.ZIP   1  x\r\n\x02more\x1A");
  NewFiles found;
  found.entries.resize(2);
  found.entries[0].line = "A.ZIP";
  found.entries[1].line = "B.ZIP";
  int err = 0;
  std::unique_ptr<InputFile> file = disk.OpenForReading("C:\\L", &err);
  // The reader gets a plain pointer while file keeps ownership, so file must outlive it.
  ListingThenNewEntries reader(file.get(), true, found);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(&line, &err)) lines.push_back(line);
  // Still 0 after the loop, which shows that Next stopped for want of lines and not on a read
  // error.
  EXPECT_EQ(0, err);
  EXPECT_EQ((std::vector<std::string>{"OLD.ZIP   1  x", "\x02more", "A.ZIP",
                                      "B.ZIP"}),
            lines);
}

}  // namespace
}  // namespace vantrel
