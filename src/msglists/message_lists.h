// The message-area bulletins of one list level: the plain file
// TextDir + "MGlst" + level text + ".BBS" and the colour file
// TextDir + "MGLst" + level text + ".CLR", in the style the configuration
// selects.  The header is written when the files are created; rows and
// footers go through the pass's BulletinRows, which writes them in batches
// and whatever still waits when the pass ends, however it ends, so the
// files hold exactly what separate appends would have left.
#ifndef VANTREL_MSGLISTS_MESSAGE_LISTS_H_
#define VANTREL_MSGLISTS_MESSAGE_LISTS_H_

#include <cstdint>
#include <string>

#include "board/conferences.h"
#include "files/bulletin_rows.h"
#include "support/status.h"

namespace vantrel {

struct NodeRecord;
struct RunContext;

std::string MessageListPlainPath(const NodeRecord& node, int level);
std::string MessageListColourPath(const NodeRecord& node, int level);

// Creates (or empties) both files of the level and writes the header.
Status CreateMessageList(RunContext& ctx, int level);
// Appends one conference's row to both files.
Status AppendMessageRow(RunContext& ctx, BulletinRows& rows, int level,
                        int area, const ConferenceRecord& record,
                        int64_t count);
// Appends the footer with the level's total, and the closing colour reset
// line to the colour file.
Status FinishMessageList(RunContext& ctx, BulletinRows& rows, int level,
                         int64_t total);

}  // namespace vantrel

#endif  // VANTREL_MSGLISTS_MESSAGE_LISTS_H_
