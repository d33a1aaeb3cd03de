// The message-area pass: the message-area bulletins of every requested
// level, from SFMConf.DAT and the message pointer files.
#ifndef VANTREL_MSGLISTS_MESSAGE_PASS_H_
#define VANTREL_MSGLISTS_MESSAGE_PASS_H_

#include "support/status.h"

namespace vantrel {

struct ConferenceRecord;
struct RunContext;

// Whether the list of `level` (1 to 1000, 1000 being the list of security
// level 0) takes the conference: an exact-level conference goes into the
// one list of its own level, an ordinary one into every list from its level
// up to 999, never into the list of level 0.
bool ListTakesConference(int level, const ConferenceRecord& record);

Status RunMessageAreaPass(RunContext& ctx);

}  // namespace vantrel

#endif  // VANTREL_MSGLISTS_MESSAGE_PASS_H_
