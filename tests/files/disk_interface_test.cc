#include "files/disk_interface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/faulty_disk.h"
#include "fixtures/memory_disk.h"

namespace vantrel {
namespace {

// Whole files of every size around the read's chunk come back byte for
// byte, opened with the board's sharing and the default mode again after.
TEST(ReadWholeFileTest, ReadsEveryByteOfFilesOfAnySize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536},
                      size_t{65537}, size_t{200000}}) {
    SCOPED_TRACE(size);
    FaultyDisk disk;
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
    disk.AddFile("C:\\A\\FILE", bytes);
    std::string content = "left over";
    ASSERT_TRUE(ReadWholeFile(disk, "C:\\A\\FILE", &content));
    EXPECT_EQ(bytes, content);
    ASSERT_EQ(1u, disk.opens().size());
    EXPECT_EQ(0x40, disk.opens()[0].open_mode);
  }
}

// A failed read is an error, never the end of the file; so is a failed
// close, and a file that is not there.
TEST(ReadWholeFileTest, AFailedReadOrCloseIsAnError) {
  FaultyDisk disk;
  disk.AddFile("C:\\A\\READ", "bytes");
  disk.AddFile("C:\\A\\CLOSE", "bytes");
  disk.FailReads("C:\\A\\READ", 30);
  disk.FailCloses("C:\\A\\CLOSE", 5);
  std::string content;
  EXPECT_FALSE(ReadWholeFile(disk, "C:\\A\\READ", &content));
  EXPECT_FALSE(ReadWholeFile(disk, "C:\\A\\CLOSE", &content));
  EXPECT_FALSE(ReadWholeFile(disk, "C:\\A\\MISSING", &content));

  int err = 0;
  std::unique_ptr<InputFile> file = disk.OpenForReading("C:\\A\\READ", &err);
  ASSERT_TRUE(file);
  EXPECT_EQ(30, ReadWholeFile(*file, &content));
}

}  // namespace
}  // namespace vantrel
