#include "board/node_record.h"

#include <algorithm>
#include <memory>

#include "run/run_context.h"
#include "support/disk_interface.h"

namespace vantrel {

namespace {

constexpr size_t kNodeRecordSize = 512;
constexpr size_t kTextDirOffset = 47;
constexpr size_t kMsgPtrDirOffset = 105;
constexpr size_t kDirLimit = 28;

// A counted string of the record: the length byte, then the characters.
// Only the first 28 are kept; a length running past the record is cut there.
std::string DirAt(const std::string& record, size_t offset) {
  size_t length = static_cast<unsigned char>(record[offset]);
  size_t available = record.size() - offset - 1;
  length = std::min({length, available, kDirLimit});
  return record.substr(offset + 1, length);
}

Status NodeError(const char* message) {
  return Status::Fatal(ErrorKind::FileError, message);
}

}  // namespace

Status ReadNodeRecord(RunContext& ctx) {
  const std::string path = ctx.settings.SpitfireDir + "SFNode.Dat";
  // The board may have the file open: read it with deny-none sharing and
  // go back to the default mode at once.
  ctx.disk.SelectSharing(SharingKind::ShareReadDenyNone);
  int open_error = 0;
  std::unique_ptr<InputFile> file = ctx.disk.OpenForReading(path, &open_error);
  ctx.disk.SelectSharing(SharingKind::ShareReadWrite);
  if (!file) return NodeError("Error Resetting SFNode.Dat");

  if (int err = file->Seek(0)) return Status::IoError(err, "seeking", path);
  std::string record(kNodeRecordSize, '\0');
  size_t got = 0;
  int read_error = file->Read(record.data(), record.size(), &got);
  if (read_error != 0 || got < kNodeRecordSize)
    return NodeError("Error Reading SFNode.Dat");
  if (file->Close() != 0) return NodeError("Error Closing SFNode.Dat");

  ctx.node.TextDir = DirAt(record, kTextDirOffset);
  ctx.node.MsgPtrDir = DirAt(record, kMsgPtrDirOffset);
  return Status();
}

}  // namespace vantrel
