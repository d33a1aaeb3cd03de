// The message-area pass: the message-area bulletins of every requested
// level, from SFMConf.DAT and the message pointer files.
#ifndef VANTREL_MSGLISTS_MESSAGE_PASS_H_
#define VANTREL_MSGLISTS_MESSAGE_PASS_H_

#include "support/status.h"

namespace vantrel {

struct RunContext;

Status RunMessageAreaPass(RunContext& ctx);

}  // namespace vantrel

#endif  // VANTREL_MSGLISTS_MESSAGE_PASS_H_
