// What the message-area and the file-area bulletins share: the variables
// every line of a level may use, and the line every colour file ends with.
#ifndef VANTREL_CORE_BULLETIN_LEVELS_H_
#define VANTREL_CORE_BULLETIN_LEVELS_H_

#include <string_view>

#include "support/line_template.h"

namespace vantrel {

struct Settings;

// The board name, the level as its file names write it, and the version
// title.
TemplateValues LevelValues(const Settings& settings, int level);

// Every colour file ends with this line, written after the footer (and,
// with no style, as the file's only line), so that the caller's terminal is
// left in its normal colours.
inline constexpr std::string_view kBulletinClosingLine = R"~(`ESC[0m` " ")~";

}  // namespace vantrel

#endif  // VANTREL_CORE_BULLETIN_LEVELS_H_
