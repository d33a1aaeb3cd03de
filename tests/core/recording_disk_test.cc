/*
 * Writes files through a recording disk laid over a memory disk, then has it tell a change record
 * which files differ from what they were before the run.
 */
#include "core/recording_disk.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/change_record.h"
#include "fixtures/memory_disk.h"

namespace vantrel {

namespace {

void Write(DiskInterface& disk, const std::string& path,
           const std::string& bytes, bool append) {
  int err = 0;
  std::unique_ptr<OutputFile> file =
      append ? disk.OpenForAppend(path, &err) : disk.Create(path, &err);
  ASSERT_TRUE(file) << path;
  ASSERT_EQ(0, file->Write(bytes));
  ASSERT_EQ(0, file->Close());
}

}  // namespace

// Created and appended to: a file is unchanged only when its bytes are
// those it had; backups are no output of the run's.
TEST(RecordingDiskTest, TellsWrittenAndUnchangedFilesInTheirOrder) {
  MemoryDisk memory;
  memory.AddFile("C:\\T\\SAME.BBS", "abcdef");
  memory.AddFile("C:\\T\\LONGER.BBS", "abc");
  memory.AddFile("C:\\T\\OTHER.BBS", "abcdef");
  memory.AddFile("C:\\A\\SFFILES.BAK", "old");
  RecordingDisk disk(memory);
  // The first half of the old bytes; the append of "def" below completes them, so the file ends up
  // unchanged. LONGER.BBS goes the other way: equal at first, then one byte longer.
  Write(disk, "C:\\T\\SAME.BBS", "abc", false);
  Write(disk, "C:\\T\\NEW.BBS", "x", false);
  Write(disk, "C:\\T\\LONGER.BBS", "abc", false);
  Write(disk, "C:\\T\\SAME.BBS", "def", true);
  Write(disk, "C:\\T\\LONGER.BBS", "d", true);
  // Same size with one letter in another case, so comparing sizes would not be enough.
  Write(disk, "C:\\T\\OTHER.BBS", "abcdeF", false);
  Write(disk, "C:\\A\\SFFILES.BAK", "new", false);
  // The writes do reach the disk underneath.
  EXPECT_EQ("abcdef", memory.Contents("C:\\T\\SAME.BBS"));

  std::ostringstream out;
  ChangeRecord record(out);
  disk.TellRecord(record);
  record.Finish();
  EXPECT_EQ("unchanged: C:\\T\\SAME.BBS, 6 bytes\n"
            "written: C:\\T\\NEW.BBS, 1 byte\n"
            "written: C:\\T\\LONGER.BBS, 4 bytes\n"
            "written: C:\\T\\OTHER.BBS, 6 bytes\n",
            out.str());
}

}  // namespace vantrel
