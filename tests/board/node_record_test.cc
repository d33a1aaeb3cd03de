/*
 * Checks how two directory names are read out of a 512-byte binary record. Each name is a counted
 * string at a fixed place, offset 47 or 105, and the tests build such records by hand on a disk
 * that can be told to fail. They cover what is taken from the record, how long it must be, the
 * sharing mode it is opened with, and which error a failing disk call gives.
 */
#include "board/node_record.h"

#include <gtest/gtest.h>

#include <string>

#include "files/disk_interface.h"
#include "fixtures/faulty_disk.h"

namespace vantrel {
namespace {

const char kNodePath[] = "C:\\SF\\SFNode.Dat";

// Puts a counted string (length byte, then the characters) into the record.
void PutCountedString(std::string* record, size_t offset,
                      const std::string& text, size_t stated_length) {
  (*record)[offset] = static_cast<char>(stated_length);
  // Overwrites as many characters as it inserts, so the record keeps its length. stated_length is
  // written separately so that it may disagree with the text.
  record->replace(offset + 1, text.size(), text);
}

// A node record of `size` bytes with the two directories at their places.
std::string NodeRecordBytes(const std::string& text_dir,
                            const std::string& msg_ptr_dir, size_t size = 512) {
  // 600 bytes leave room to place both strings before the cut; resize then keeps 512 bytes, or 511
  // for a record one byte short.
  std::string record(600, '\0');
  PutCountedString(&record, 47, text_dir, text_dir.size());
  PutCountedString(&record, 105, msg_ptr_dir, msg_ptr_dir.size());
  record.resize(size);
  return record;
}

void ExpectNodeError(const Status& status, const std::string& message) {
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(Failure::Type::kErrorBox, status.failure().type);
  EXPECT_EQ(ErrorKind::FileError, status.failure().kind);
  EXPECT_EQ(message, status.failure().message);
}

struct NodeTest : testing::Test {
  FaultyDisk disk;
};

TEST_F(NodeTest, ReadsBothDirectoriesSharedForReading) {
  // The second record must not matter.
  disk.AddFile(kNodePath, NodeRecordBytes("C:\\SF\\TEXT\\", "C:\\SF\\MSGS\\") +
                              std::string(512, 'x'));
  Result<NodeRecord> node = ReadNodeRecord(disk, kNodePath);
  ASSERT_TRUE(node.ok());
  EXPECT_EQ("C:\\SF\\TEXT\\", node.value.TextDir);
  EXPECT_EQ("C:\\SF\\MSGS\\", node.value.MsgPtrDir);

  ASSERT_EQ(1u, disk.opens().size());
  EXPECT_EQ(kNodePath, disk.opens()[0].path);
  EXPECT_EQ(OpenModeFor(SharingKind::ShareReadDenyNone),
            disk.opens()[0].open_mode);
  // The disk's mode is back at read-write sharing once the call is over; the mode checked above
  // applied to that one open.
  EXPECT_EQ(OpenModeFor(SharingKind::ShareReadWrite), disk.open_mode());
}

TEST_F(NodeTest, PathsAreCutTo28AndTakenAsStored) {
  std::string long_dir = "C:\\A_VERY_LONG\\DIRECTORY_NAME\\TEXT\\";
  ASSERT_GT(long_dir.size(), 28u);
  disk.AddFile(kNodePath, NodeRecordBytes(long_dir, "C:\\SF\\MSGS"));
  Result<NodeRecord> node = ReadNodeRecord(disk, kNodePath);
  ASSERT_TRUE(node.ok());
  EXPECT_EQ(long_dir.substr(0, 28), node.value.TextDir);
  EXPECT_EQ("C:\\SF\\MSGS", node.value.MsgPtrDir);  // no backslash added

  // A length byte larger than the text it stands for still yields only
  // 28 characters of the record.
  std::string record = NodeRecordBytes("", "D:\\");
  PutCountedString(&record, 47, "E:\\", 200);
  disk.AddFile(kNodePath, record);
  node = ReadNodeRecord(disk, kNodePath);
  ASSERT_TRUE(node.ok());
  // The stated 200 is capped at 28: three characters of text and the 25 zero bytes that follow
  // them in the record. The zeros are not trimmed.
  EXPECT_EQ(std::string("E:\\") + std::string(25, '\0'), node.value.TextDir);
  EXPECT_EQ("D:\\", node.value.MsgPtrDir);
}

TEST_F(NodeTest, RecordOfExactly512BytesOnly) {
  disk.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\", 512));
  EXPECT_TRUE(ReadNodeRecord(disk, kNodePath).ok());
  disk.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\", 511));
  ExpectNodeError(ReadNodeRecord(disk, kNodePath).status,
                  "Error Reading SFNode.Dat");
  disk.AddFile(kNodePath, "");
  ExpectNodeError(ReadNodeRecord(disk, kNodePath).status,
                  "Error Reading SFNode.Dat");
}

TEST_F(NodeTest, FailuresOfOpenReadSeekAndClose) {
  // No file has been added yet, so the open itself fails, and even then the sharing mode must be
  // back at read-write.
  ExpectNodeError(ReadNodeRecord(disk, kNodePath).status,
                  "Error Resetting SFNode.Dat");
  EXPECT_EQ(OpenModeFor(SharingKind::ShareReadWrite), disk.open_mode());

  disk.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\"));
  disk.FailReads(kNodePath, dos::kAccessDenied);
  ExpectNodeError(ReadNodeRecord(disk, kNodePath).status,
                  "Error Reading SFNode.Dat");

  FaultyDisk seek;
  seek.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\"));
  seek.FailSeeks(kNodePath, dos::kAccessDenied);
  Status status = ReadNodeRecord(seek, kNodePath).status;
  ASSERT_FALSE(status.ok());
  // A failed seek comes back as an I/O error with DOS code and path, while the other failures in
  // this test give an error box with a fixed message.
  EXPECT_EQ(Failure::Type::kIoError, status.failure().type);
  EXPECT_EQ(dos::kAccessDenied, status.failure().dos_error);
  EXPECT_EQ(kNodePath, status.failure().path);

  FaultyDisk close;
  close.AddFile(kNodePath, NodeRecordBytes("T\\", "M\\"));
  close.FailCloses(kNodePath, dos::kAccessDenied);
  ExpectNodeError(ReadNodeRecord(close, kNodePath).status,
                  "Error Closing SFNode.Dat");
}

}  // namespace
}  // namespace vantrel
