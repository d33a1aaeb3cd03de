// SFNode.Dat: the node record, of which the program needs two directories.
#ifndef VANTREL_BOARD_NODE_RECORD_H_
#define VANTREL_BOARD_NODE_RECORD_H_

#include <string>

#include "files/disk_interface.h"
#include "support/status.h"

namespace vantrel {

struct NodeRecord {
  std::string TextDir;    // where bulletins go, at most 28 characters
  std::string MsgPtrDir;  // where SFMSGnn.PTR lie, at most 28 characters
};

// The node record's name in SpitfireDir.
constexpr char kNodeRecordFile[] = "SFNode.Dat";

// Reads record 0 of the node record at `path`.
Result<NodeRecord> ReadNodeRecord(DiskInterface& disk, const std::string& path);

}  // namespace vantrel

#endif  // VANTREL_BOARD_NODE_RECORD_H_
