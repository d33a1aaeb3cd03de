// The line tables of the seven message-area bulletin styles: for each
// style a plain and a colour line set, each with its header (written once
// when the list is created), its row (one line per conference) and its
// footer (written once with the total).
//
// Variables: name, desc, type, and the numbers level, area, count, total.
#ifndef VANTREL_MSGLISTS_MESSAGE_LIST_STYLES_H_
#define VANTREL_MSGLISTS_MESSAGE_LIST_STYLES_H_

#include "support/line_template.h"

namespace vantrel {

struct MessageListLines {
  TemplateLines header;
  TemplateLines row;
  TemplateLines footer;
};

struct MessageListStyle {
  MessageListLines plain;   // Msgst<level>.BBS
  MessageListLines colour;  // Msgst<level>.CLR
};

constexpr int kMessageListStyleCount = 7;

// Style 1 to kMessageListStyleCount, as SelectedStyle() gives it with that
// count; nullptr for 0 (no style) or any other number.
const MessageListStyle* FindMessageListStyle(int style);

}  // namespace vantrel

#endif  // VANTREL_MSGLISTS_MESSAGE_LIST_STYLES_H_
