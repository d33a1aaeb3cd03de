#include "msglists/message_lists.h"

#include "msglists/message_list_styles.h"
#include "run/run_context.h"
#include "run/settings.h"
#include "support/format.h"
#include "support/line_template.h"
#include "support/text_file.h"

namespace vantrel {

namespace {

// Every colour bulletin ends by resetting the colours, whatever the style
// (also with no style at all).
constexpr std::string_view kClosingLine = R"~(`ESC[0m` " ")~";

const MessageListStyle* ConfiguredStyle(const RunContext& ctx) {
  return MessageListStyleLines(SelectedStyle(ctx.settings.MessageListStyle));
}

// The variables every line of a level may use.
TemplateValues LevelValues(const RunContext& ctx, int level) {
  TemplateValues values;
  values.Set("name", ctx.settings.BoardName);
  values.Set("level", LevelText(level));
  return values;
}

// Writes the plain lines, then the colour lines, each file in one
// operation.  `create` starts both files afresh.
Status WriteBoth(RunContext& ctx, int level, bool create,
                 const std::string& plain, const std::string& colour) {
  auto write = create ? CreateTextFile : AppendTextFile;
  VANTREL_RETURN_IF_FAILED(
      write(ctx.disk, MessageListPlainPath(ctx, level), plain));
  return write(ctx.disk, MessageListColourPath(ctx, level), colour);
}

}  // namespace

std::string MessageListPlainPath(const RunContext& ctx, int level) {
  return ctx.node.TextDir + "MGlst" + LevelText(level) + ".BBS";
}

std::string MessageListColourPath(const RunContext& ctx, int level) {
  return ctx.node.TextDir + "MGLst" + LevelText(level) + ".CLR";
}

Status CreateMessageList(RunContext& ctx, int level) {
  std::string plain, colour;
  if (const MessageListStyle* style = ConfiguredStyle(ctx)) {
    TemplateValues values = LevelValues(ctx, level);
    plain = RenderTemplateLines(style->plain->header, values);
    colour = RenderTemplateLines(style->colour->header, values);
  }
  return WriteBoth(ctx, level, /*create=*/true, plain, colour);
}

Status AppendMessageRow(RunContext& ctx, int level, int area,
                        const ConferenceRecord& record, int64_t count) {
  std::string plain, colour;
  if (const MessageListStyle* style = ConfiguredStyle(ctx)) {
    TemplateValues values = LevelValues(ctx, level);
    // The area number is padded to four but never cut: a five-digit number
    // widens its row rather than losing a digit.
    values.Set("area", std::to_string(area), /*never_cut=*/true);
    values.Set("desc", record.description);
    values.Set("type", record.echoMail ? "EchoMail" : "Local");
    values.Set("count", GroupedNumber(count));
    plain = RenderTemplateLines(style->plain->row, values);
    colour = RenderTemplateLines(style->colour->row, values);
  }
  return WriteBoth(ctx, level, /*create=*/false, plain, colour);
}

Status FinishMessageList(RunContext& ctx, int level, int64_t total) {
  TemplateValues values = LevelValues(ctx, level);
  values.Set("total", GroupedNumber(total));
  std::string plain, colour;
  if (const MessageListStyle* style = ConfiguredStyle(ctx)) {
    plain = RenderTemplateLines(style->plain->footer, values);
    colour = RenderTemplateLines(style->colour->footer, values);
  }
  colour += RenderTemplateLines({kClosingLine}, values);
  return WriteBoth(ctx, level, /*create=*/false, plain, colour);
}

}  // namespace vantrel
