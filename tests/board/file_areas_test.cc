/*
 * Checks the decoding of 256-byte file area records and the opening, counting and reading of the
 * file that holds them. AreaRecord builds the bytes, a memory disk serves them, and a faulty disk
 * makes reads or seeks fail after a good open. Reading a record has three outcomes that the tests
 * keep apart: a record, no record with an ok status, and a failure.
 */
#include "board/file_areas.h"

#include <gtest/gtest.h>

#include "fixtures/faulty_disk.h"

namespace vantrel {
namespace {

const char kAreasPath[] = "C:\\SF\\SFFArea.DAT";

// One 256-byte record: level, name and directory as counted strings, flags.
std::string AreaRecord(int16_t level, const std::string& name,
                       const std::string& dir, char all = 0, char exact = 0,
                       char cd = 0, int name_length = -1, int dir_length = -1) {
  // Starts as zeros, and each replacement below has the length of what it replaces, so the record
  // keeps its size and the later fields their places.
  std::string r(kFileAreaRecordSize, '\0');
  // The level is stored low byte first: 300 is 12Ch and becomes 2C 01, and -1 becomes FF FF.
  r[0] = static_cast<char>(level & 0xFF);
  r[1] = static_cast<char>((level >> 8) & 0xFF);
  // A negative length stands for the text's own; any other is stored as given, so a test can state
  // 200 for a name of 40 characters.
  r[2] = static_cast<char>(name_length < 0 ? name.size() : name_length);
  r.replace(3, name.size(), name);
  r[43] = static_cast<char>(dir_length < 0 ? dir.size() : dir_length);
  r.replace(44, dir.size(), dir);
  r[165] = all;
  r[166] = exact;
  r[167] = cd;
  return r;
}

// A flag byte of FFh counts as set, just as 1 does. Level 300 needs both bytes, since its low byte
// alone would give 44.
TEST(FileAreasTest, DecodesFieldsAndFlags) {
  FileAreaRecord r = DecodeFileAreaRecord(
      AreaRecord(-1, "Games", "C:\\FILES\\GAMES\\", 1, '\xFF', 0).data());
  EXPECT_EQ(-1, r.securityLevel);
  EXPECT_EQ("Games", r.areaName);
  EXPECT_EQ("C:\\FILES\\GAMES\\", r.fileDirectory);
  EXPECT_TRUE(r.allLevels);
  EXPECT_TRUE(r.exactLevel);
  EXPECT_FALSE(r.onCdRom);

  r = DecodeFileAreaRecord(AreaRecord(300, "", "", 0, 0, 1).data());
  EXPECT_EQ(300, r.securityLevel);
  EXPECT_FALSE(r.allLevels);
  EXPECT_FALSE(r.exactLevel);
  EXPECT_TRUE(r.onCdRom);
}

TEST(FileAreasTest, OverlongLengthBytesTakeFortyCharacters) {
  std::string name(40, 'N');
  // All 60 characters are really in the record, so getting 40 back shows a cut and not the end of
  // the text.
  std::string dir(60, 'D');
  FileAreaRecord r =
      DecodeFileAreaRecord(AreaRecord(0, name, dir, 0, 0, 0, 200, 60).data());
  EXPECT_EQ(name, r.areaName);
  EXPECT_EQ(std::string(40, 'D'), r.fileDirectory);
}

TEST(FileAreasTest, CountsWholeRecordsAskedAfresh) {
  MemoryDisk disk;
  // The size is 256 + 256 + 88 = 600 bytes, which holds two whole records.
  std::string file = AreaRecord(10, "One", "C:\\ONE\\") +
                     AreaRecord(20, "Two", "C:\\TWO\\") + std::string(88, 'x');
  disk.AddFile("C:\\SF\\SFFArea.DAT", file);
  FileAreasFile areas;
  ASSERT_TRUE(OpenFileAreas(disk, kAreasPath, &areas).ok());
  EXPECT_EQ(0x02, disk.open_mode());  // the default mode is back
  EXPECT_EQ(2, FileAreaCount(areas).value);

  FileAreaRecord r;
  ASSERT_TRUE(ReadFileArea(areas, 1, &r).value);
  EXPECT_EQ("Two", r.areaName);
  Result<bool> partial = ReadFileArea(areas, 2, &r);
  EXPECT_TRUE(partial.ok());
  EXPECT_FALSE(partial.value);

  // The board appends a record while the file is open.
  disk.AddFile("C:\\SF\\SFFArea.DAT",
               file.substr(0, 512) + AreaRecord(30, "Three", "C:\\T\\"));
  // The 88 loose bytes have given way to a full record, so the size is now 768 and the count 3,
  // seen through the file opened before.
  EXPECT_EQ(3, FileAreaCount(areas).value);
  ASSERT_TRUE(ReadFileArea(areas, 2, &r).value);
  EXPECT_EQ("Three", r.areaName);
  EXPECT_TRUE(CloseFileAreas(areas).ok());
}

TEST(FileAreasTest, MissingFileIsFatal) {
  MemoryDisk disk;
  FileAreasFile areas;
  Status s = OpenFileAreas(disk, kAreasPath, &areas);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kErrorBox, s.failure().type);
  EXPECT_EQ(ErrorKind::FileError, s.failure().kind);
  EXPECT_EQ("Error Reading SFFArea.DAT", s.failure().message);
}

TEST(FileAreasTest, ShortFileGivesNoRecord) {
  MemoryDisk disk;
  // One byte short of a record: the file opens, but its count is 0.
  disk.AddFile("C:\\SF\\SFFArea.DAT", std::string(255, '\0'));
  FileAreasFile areas;
  ASSERT_TRUE(OpenFileAreas(disk, kAreasPath, &areas).ok());
  EXPECT_EQ(0, FileAreaCount(areas).value);
  FileAreaRecord r;
  Result<bool> read = ReadFileArea(areas, 0, &r);
  EXPECT_TRUE(read.ok());
  EXPECT_FALSE(read.value);
}

// A record that cannot be read is the caller's to report; a positioning
// that fails has no message of its own and ends the run as an I/O error.
TEST(FileAreasTest, FailedReadIsTheCallersFailedSeekIsAnIoError) {
  const std::string path = kAreasPath;
  FaultyDisk unreadable;
  unreadable.AddFile(path, AreaRecord(10, "One", "C:\\ONE\\"));
  // The open below still succeeds, so the false value comes from the read.
  unreadable.FailReads(path, dos::kAccessDenied);
  FileAreasFile areas;
  ASSERT_TRUE(OpenFileAreas(unreadable, kAreasPath, &areas).ok());
  FileAreaRecord r;
  Result<bool> read = ReadFileArea(areas, 0, &r);
  EXPECT_TRUE(read.ok());
  EXPECT_FALSE(read.value);

  FaultyDisk unseekable;
  unseekable.AddFile(path, AreaRecord(10, "One", "C:\\ONE\\"));
  unseekable.FailSeeks(path, dos::kAccessDenied);
  FileAreasFile seek_areas;
  ASSERT_TRUE(OpenFileAreas(unseekable, kAreasPath, &seek_areas).ok());
  read = ReadFileArea(seek_areas, 0, &r);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(Failure::Type::kIoError, read.status.failure().type);
  EXPECT_EQ(dos::kAccessDenied, read.status.failure().dos_error);
  EXPECT_EQ(path, read.status.failure().path);
}

}  // namespace
}  // namespace vantrel
