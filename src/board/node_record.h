// SFNode.Dat: the node record, of which the program needs two directories.
#ifndef VANTREL_BOARD_NODE_RECORD_H_
#define VANTREL_BOARD_NODE_RECORD_H_

#include <string>

#include "support/status.h"

namespace vantrel {

struct RunContext;

struct NodeRecord {
  std::string TextDir;    // where bulletins go, at most 28 characters
  std::string MsgPtrDir;  // where SFMSGnn.PTR lie, at most 28 characters
};

// Reads record 0 of SpitfireDir + "SFNode.Dat" into ctx.node.
Status ReadNodeRecord(RunContext& ctx);

}  // namespace vantrel

#endif  // VANTREL_BOARD_NODE_RECORD_H_
