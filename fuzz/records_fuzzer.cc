// Fuzzes the readers of the board's record files.  The input is the bytes
// of a record file; each reader gets them as its own file (SFNode.Dat,
// SFMConf.DAT, SFFArea.DAT, and a message pointer file) and must read
// whole records only, keep every text within its field and report a
// record it cannot read in full.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/conferences.h"
#include "board/file_areas.h"
#include "board/node_record.h"
#include "fixtures/memory_disk.h"
#include "fuzz_check.h"

namespace vantrel {
namespace {

// Both directories end in a backslash because every path here, and the one MessagePointerPath
// makes, is plain concatenation.
constexpr const char* kDataDir = "C:\\SF\\";
constexpr const char* kMsgDir = "C:\\SF\\MSGS\\";

// Takes the bytes as SFNode.Dat. Only record 0 is read, so 511 bytes must fail, while 512 or any
// larger number must succeed whatever the bytes hold.
void FuzzNodeRecord(const std::string& bytes) {
  MemoryDisk disk;
  const std::string path = std::string(kDataDir) + kNodeRecordFile;
  disk.AddFile(path, bytes);
  Result<NodeRecord> node = ReadNodeRecord(disk, path);
  const Status& status = node.status;
  FuzzCheck(status.ok() == (bytes.size() >= 512),
            "the node record is read when the file holds 512 bytes");
  // The file is on the disk, so a failure to open or close it, which has another message, would
  // fail this check too.
  if (!status.ok()) {
    FuzzCheck(status.failure().type == Failure::Type::kErrorBox &&
                  status.failure().message == "Error Reading SFNode.Dat",
              "a short node record is its error box");
    return;
  }
  FuzzCheck(node.value.TextDir.size() <= 28, "text directory at most 28");
  FuzzCheck(node.value.MsgPtrDir.size() <= 28, "pointer directory at most 28");
}

// Takes the same bytes both as the conferences' file and as area 1's pointer file, SFMSG01.PTR.
// The record sizes differ, so 300 bytes must give two conferences (300 / 128) but one message (300
// / 256).
void FuzzConferences(const std::string& bytes) {
  MemoryDisk disk;
  const std::string path = std::string(kDataDir) + kConferencesFile;
  disk.AddFile(path, bytes);
  disk.AddFile(MessagePointerPath(kMsgDir, 1), bytes);
  ConferencesFile file;
  FuzzCheck(OpenConferences(disk, path, &file).ok(), "SFMConf.DAT opens");
  Result<int64_t> count = ConferenceCount(file);
  FuzzCheck(
      count.ok() && count.value == static_cast<int64_t>(bytes.size() / 128),
      "whole conference records only");
  for (int64_t k = 0; k < count.value; ++k) {
    Result<ConferenceRecord> record = ReadConference(file, k);
    FuzzCheck(record.ok(), "every whole conference record is read");
    FuzzCheck(record.value.description.size() <= 40, "description at most 40");
  }
  // Records count from 0, so the count is the first index past the whole ones. With 300 bytes that
  // is record 2, which starts at byte 256 and finds only 44 of its 128 bytes; with an empty file
  // it is record 0 and finds none.
  Result<ConferenceRecord> past = ReadConference(file, count.value);
  FuzzCheck(!past.ok() && past.status.failure().dos_error == dos::kShortRead,
            "a conference record past the end is a short read");
  FuzzCheck(CloseConferences(file).ok(), "SFMConf.DAT closes");

  Result<int64_t> messages = MessageCount(disk, kMsgDir, 1);
  FuzzCheck(messages.ok() &&
                messages.value == static_cast<int64_t>(bytes.size() / 256),
            "messages are whole pointer records");
}

// Takes the bytes as SFFArea.DAT. Unlike ReadConference, ReadFileArea reports a missing or partial
// record as an ok result holding false, so both the status and the value are checked.
void FuzzFileAreas(const std::string& bytes) {
  MemoryDisk disk;
  const std::string path = std::string(kDataDir) + kFileAreasFile;
  disk.AddFile(path, bytes);
  FileAreasFile file;
  FuzzCheck(OpenFileAreas(disk, path, &file).ok(), "SFFArea.DAT opens");
  Result<int64_t> count = FileAreaCount(file);
  FuzzCheck(
      count.ok() && count.value == static_cast<int64_t>(bytes.size() / 256),
      "whole file area records only");
  for (int64_t k = 0; k < count.value; ++k) {
    FileAreaRecord record;
    Result<bool> read = ReadFileArea(file, k, &record);
    FuzzCheck(read.ok() && read.value, "every whole file area record is read");
    FuzzCheck(record.areaName.size() <= 40, "area name at most 40");
    FuzzCheck(record.fileDirectory.size() <= 40, "file directory at most 40");
  }
  FileAreaRecord past;
  Result<bool> read_past = ReadFileArea(file, count.value, &past);
  FuzzCheck(read_past.ok() && !read_past.value,
            "a file area record past the end is not read");
  FuzzCheck(CloseFileAreas(file).ok(), "SFFArea.DAT closes");
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The length is passed along so that zero bytes in the input stay in the string instead of
  // ending it.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  vantrel::FuzzNodeRecord(bytes);
  vantrel::FuzzConferences(bytes);
  vantrel::FuzzFileAreas(bytes);
  return 0;
}
