/*
 * Checks how conference records are decoded, counted and read by position, and how message counts
 * follow from the size of an area's pointer file. The files live on an in-memory disk: the fixture
 * makes the message directory, and each test adds the files it needs before it calls the board
 * functions. Failures are compared by type and details, and the last test follows the open mode
 * through successful and failed opens.
 */
#include "board/conferences.h"

#include <gtest/gtest.h>

#include "fixtures/conference_records.h"
#include "fixtures/memory_disk.h"

namespace vantrel {
namespace {

const char kConferencesPath[] = "C:\\SF\\SFMConf.DAT";

const char kMsgPtrDir[] = "C:\\SF\\MSGS\\";

struct ConferencesTest : testing::Test {
  ConferencesTest() { disk.AddDirectory("C:\\SF\\MSGS"); }
  MemoryDisk disk;
};

// Level -1 checks that the sign survives, and flag bytes of 255 must read as true just as 1 does.
// The optional last number is the stated length: 3 cuts "Trimmed" to "Tri", and 50 falls back to
// 40 characters.
TEST(ConferenceRecordTest, DecodesFieldsAsStored) {
  struct Case {
    ConferenceFields fields;
    int16_t level;
    bool echo;
    std::string desc;
    bool exact;
  };
  // Fills the whole capacity, so that a stated length of 50 has 40 real characters to give back.
  const std::string forty(40, 'd');
  const Case cases[] = {
      {{10, "General", 0, 0}, 10, false, "General", false},
      {{-1, "Negative", 1, 1}, -1, true, "Negative", true},
      {{1000, "Bytes of 255", 255, 255}, 1000, true, "Bytes of 255", true},
      {{0, "", 0, 0}, 0, false, "", false},
      // Only the stored length counts; the capacity's rest is ignored.
      {{5, "Trimmed", 0, 0, 3}, 5, false, "Tri", false},
      // A length byte beyond the capacity is taken as the whole capacity.
      {{5, forty, 0, 0, 50}, 5, false, forty, false},
  };
  for (const Case& c : cases) {
    ConferenceRecord r =
        DecodeConferenceRecord(ConferenceRecordBytes(c.fields).data());
    EXPECT_EQ(c.level, r.securityLevel) << c.desc;
    EXPECT_EQ(c.echo, r.echoMail) << c.desc;
    EXPECT_EQ(c.desc, r.description);
    EXPECT_EQ(c.exact, r.exactLevel) << c.desc;
  }
}

TEST_F(ConferencesTest, CountsWholeRecordsAndReadsByPosition) {
  std::string file = ConferenceFileBytes({{10, "One"}, {20, "Two"}});
  // The name differs in letter case from kConferencesPath, so the open also relies on the disk
  // matching names without regard to case.
  disk.AddFile("c:\\sf\\sfmconf.dat", file + std::string(44, 'x'));
  ConferencesFile conferences;
  ASSERT_TRUE(OpenConferences(disk, kConferencesPath, &conferences).ok());
  Result<int64_t> count = ConferenceCount(conferences);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(2, count.value);

  // Positions count from 0, so 1 is the second record and 2 would be the third.
  Result<ConferenceRecord> second = ReadConference(conferences, 1);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ("Two", second.value.description);
  EXPECT_EQ(20, second.value.securityLevel);

  // The 44 bytes after the last record are no record.
  Result<ConferenceRecord> partial = ReadConference(conferences, 2);
  ASSERT_FALSE(partial.ok());
  EXPECT_EQ(Failure::Type::kIoError, partial.status.failure().type);
  // An incomplete record ends as an I/O error carrying a code, not as the error box that a failed
  // open gives.
  EXPECT_EQ(100, partial.status.failure().dos_error);
  EXPECT_TRUE(CloseConferences(conferences).ok());
}

TEST_F(ConferencesTest, MissingConferenceFileIsFatal) {
  ConferencesFile conferences;
  Status s = OpenConferences(disk, kConferencesPath, &conferences);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kErrorBox, s.failure().type);
  EXPECT_EQ(ErrorKind::FileError, s.failure().kind);
  EXPECT_EQ("Error Reseting SFMConf.Dat", s.failure().message);
}

// The number is padded to two digits but not cut, so 1 becomes 01 and 100 stays 100. The directory
// is put in front as it stands and must bring its own backslash.
TEST(MessagePointerPathTest, AreaNumberHasAtLeastTwoDigits) {
  EXPECT_EQ("D:\\P\\SFMSG01.PTR", MessagePointerPath("D:\\P\\", 1));
  EXPECT_EQ("D:\\P\\SFMSG10.PTR", MessagePointerPath("D:\\P\\", 10));
  EXPECT_EQ("D:\\P\\SFMSG100.PTR", MessagePointerPath("D:\\P\\", 100));
  EXPECT_EQ("SFMSG07.PTR", MessagePointerPath("", 7));
}

TEST_F(ConferencesTest, MessageCountIsWholePointerRecords) {
  const struct {
    int bytes;
    int64_t messages;
  } cases[] = {{0, 0}, {255, 0}, {256, 1}, {511, 1}, {512, 2}};
  // Each pass replaces the file under the same name. The count is the size divided by 256 and
  // rounded down, so 511 bytes still hold one message.
  for (const auto& c : cases) {
    disk.AddFile("C:\\SF\\MSGS\\SFMSG12.PTR",
                 std::string(static_cast<size_t>(c.bytes), '\0'));
    Result<int64_t> count = MessageCount(disk, kMsgPtrDir, 12);
    ASSERT_TRUE(count.ok()) << c.bytes;
    EXPECT_EQ(c.messages, count.value) << c.bytes;
  }
  // Opened afresh on every call.
  EXPECT_EQ(5, disk.OpenCount("C:\\SF\\MSGS\\SFMSG12.PTR"));
}

// 32768 is one more than a signed 16-bit number holds; kept in one it would come back as -32768.
TEST_F(ConferencesTest, CountsBeyondSixteenBitsStayWhole) {
  disk.AddFile("C:\\SF\\MSGS\\SFMSG01.PTR", PointerFileBytes(32768));
  Result<int64_t> count = MessageCount(disk, kMsgPtrDir, 1);
  ASSERT_TRUE(count.ok());
  EXPECT_EQ(32768, count.value);
}

// The fixture has made the directory, so what is missing here is the pointer file alone.
TEST_F(ConferencesTest, MissingPointerFileIsFatalWithTheBoardsMessage) {
  Result<int64_t> count = MessageCount(disk, kMsgPtrDir, 3);
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(Failure::Type::kErrorBox, count.status.failure().type);
  EXPECT_EQ(ErrorKind::FileError, count.status.failure().kind);
  EXPECT_EQ("Error reading SFMSGxx File", count.status.failure().message);
}

// Records the open mode in force at every open for reading.
class ModeRecordingDisk : public MemoryDisk {
 public:
  std::vector<uint8_t> modes;
  std::unique_ptr<InputFile> OpenForReading(const std::string& path,
                                            int* dos_error) override {
    // Noted before the base class opens the file, so an open that fails is recorded too.
    modes.push_back(open_mode());
    return MemoryDisk::OpenForReading(path, dos_error);
  }
};

TEST(ConferenceSharingTest, BoardFilesAreOpenedDenyNoneAndTheDefaultRestored) {
  ModeRecordingDisk disk;
  disk.AddFile("C:\\SF\\SFMConf.DAT", ConferenceFileBytes({{1, "A"}}));
  disk.AddFile("C:\\SF\\SFMSG01.PTR", PointerFileBytes(1));

  ConferencesFile conferences;
  ASSERT_TRUE(OpenConferences(disk, "C:\\SF\\SFMConf.DAT", &conferences).ok());
  // The mode belongs to the disk and not to one file, so a 0x40 left behind would govern later
  // opens.
  EXPECT_EQ(0x02, disk.open_mode());
  ASSERT_TRUE(MessageCount(disk, "C:\\SF\\", 1).ok());
  EXPECT_EQ(0x02, disk.open_mode());
  // A failed open restores the default too.
  EXPECT_FALSE(MessageCount(disk, "C:\\SF\\", 2).ok());
  EXPECT_EQ(0x02, disk.open_mode());
  // One entry each for the conference file, pointer file 1 and the missing pointer file 2.
  EXPECT_EQ((std::vector<uint8_t>{0x40, 0x40, 0x40}), disk.modes);
}

}  // namespace
}  // namespace vantrel
