#include "files/append_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/memory_disk.h"

namespace vantrel {
namespace {

// Rows of many files, interleaved as the bulletins get them, end up in
// each file in order, and each file is opened once per batch, not per row.
TEST(AppendBufferTest, InterleavedRowsArriveInOrderInFewOpens) {
  MemoryDisk disk;
  disk.AddDirectory("C:\\T");
  const int kFiles = 50, kRows = 400;
  std::string expected[kFiles];
  {
    AppendBuffer buffer(disk);
    for (int row = 0; row < kRows; ++row) {
      for (int f = 0; f < kFiles; ++f) {
        std::string line = "row " + std::to_string(row) + " of file " +
                           std::to_string(f) + std::string(200, '.') + "\r\n";
        expected[f] += line;
        ASSERT_TRUE(buffer.Append("C:\\T\\F" + std::to_string(f), line).ok());
      }
    }
    ASSERT_TRUE(buffer.Flush().ok());
  }
  for (int f = 0; f < kFiles; ++f) {
    const std::string path = "C:\\T\\F" + std::to_string(f);
    EXPECT_EQ(expected[f], disk.Contents(path)) << path;
    // About 90 KB per file in whole batches: one open a batch, and one for
    // the rest.
    const int batches =
        static_cast<int>(expected[f].size() / AppendBuffer::kFileBatch);
    EXPECT_LE(disk.OpenCount(path), batches + 1) << path;
  }
}

// What waits when the buffer goes away (a pass returning with an error)
// is written all the same, after what the file already held.
TEST(AppendBufferTest, WaitingRowsAreWrittenWhenTheBufferEnds) {
  MemoryDisk disk;
  disk.AddFile("C:\\LIST.BBS", "header\r\n");
  {
    AppendBuffer buffer(disk);
    ASSERT_TRUE(buffer.Append("C:\\LIST.BBS", "one\r\n").ok());
    ASSERT_TRUE(buffer.Append("C:\\LIST.BBS", "two\r\n").ok());
    EXPECT_EQ("header\r\n", disk.Contents("C:\\LIST.BBS"));
  }
  EXPECT_EQ("header\r\none\r\ntwo\r\n", disk.Contents("C:\\LIST.BBS"));
}

TEST(AppendBufferTest, FailedWriteNamesTheFile) {
  MemoryDisk disk;
  disk.AddDirectory("C:\\T");
  AppendBuffer buffer(disk);
  ASSERT_TRUE(buffer.Append("C:\\T\\A.BBS", "fits\r\n").ok());
  ASSERT_TRUE(buffer.Append("C:\\T\\B.BBS", "does not fit\r\n").ok());
  disk.SetWriteBudget(6);
  Status s = buffer.Flush();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(Failure::Type::kIoError, s.failure().type);
  EXPECT_EQ(dos::kWriteFailure, s.failure().dos_error);
  EXPECT_EQ("C:\\T\\B.BBS", s.failure().path);
  EXPECT_EQ("fits\r\n", disk.Contents("C:\\T\\A.BBS"));
}

}  // namespace
}  // namespace vantrel
