/*
 * Opens the node file, reads its first 512 bytes in one go and cuts two counted directory names
 * out of them; an early failure returns an error in place of the record.
 */
#include "board/node_record.h"

#include <algorithm>
#include <memory>

#include "board/record_fields.h"
#include "files/disk_interface.h"

namespace vantrel {

namespace {

constexpr size_t kNodeRecordSize = 512;
constexpr size_t kTextDirOffset = 47;
constexpr size_t kMsgPtrDirOffset = 105;
constexpr size_t kDirLimit = 28;

Status NodeError(const char* message) {
  return Status::Fatal(ErrorKind::FileError, message);
}

}  // namespace

Result<NodeRecord> ReadNodeRecord(DiskInterface& disk,
                                  const std::string& path) {
  int open_error = 0;
  std::unique_ptr<InputFile> file =
      OpenForSharedReading(disk, path, &open_error);
  if (!file) return NodeError("Error Resetting SFNode.Dat");

  if (int err = file->Seek(0)) return Status::IoError(err, "seeking", path);
  std::string record(kNodeRecordSize, '\0');
  size_t got = 0;
  int read_error = file->Read(record.data(), record.size(), &got);
  // A short read may come with no error code, so the byte count is checked too; both fields then
  // lie wholly inside the buffer, the later one ending at byte 133.
  if (read_error != 0 || got < kNodeRecordSize)
    return NodeError("Error Reading SFNode.Dat");
  if (file->Close() != 0) return NodeError("Error Closing SFNode.Dat");

  NodeRecord node;
  node.TextDir = CountedTextAt(record.data(), kTextDirOffset, kDirLimit);
  node.MsgPtrDir = CountedTextAt(record.data(), kMsgPtrDirOffset, kDirLimit);
  return node;
}

}  // namespace vantrel
