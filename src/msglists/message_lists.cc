#include "msglists/message_lists.h"

#include "core/bulletin_levels.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "files/disk_hints.h"
#include "files/text_file.h"
#include "msglists/message_list_styles.h"
#include "support/format.h"
#include "support/line_template.h"

namespace vantrel {

namespace {

const MessageListStyle* ConfiguredStyle(const Settings& settings) {
  return FindMessageListStyle(
      SelectedStyle(settings.MessageListStyle, kMessageListStyleCount));
}

// Appends the plain lines, then the colour lines.
Status AppendBoth(const NodeRecord& node, BulletinRows& rows, int level,
                  std::string_view plain, std::string_view colour) {
  VANTREL_RETURN_IF_FAILED(rows.Append(
      level, false, [&] { return MessageListPlainPath(node, level); }, plain));
  return rows.Append(
      level, true, [&] { return MessageListColourPath(node, level); }, colour);
}

}  // namespace

std::string MessageListPlainPath(const NodeRecord& node, int level) {
  return node.TextDir + "MGlst" + LevelText(level) + ".BBS";
}

std::string MessageListColourPath(const NodeRecord& node, int level) {
  return node.TextDir + "MGLst" + LevelText(level) + ".CLR";
}

Status CreateMessageList(RunContext& ctx, int level) {
  std::string plain, colour;
  if (const MessageListStyle* style = ConfiguredStyle(ctx.settings())) {
    TemplateValues values = LevelValues(ctx.settings(), level);
    plain = RenderTemplateLines(style->plain.header, values);
    colour = RenderTemplateLines(style->colour.header, values);
  }
  // Written for the callers: the run never reads a bulletin back.
  ctx.hints.NotReadBack(MessageListPlainPath(ctx.node, level));
  ctx.hints.NotReadBack(MessageListColourPath(ctx.node, level));
  VANTREL_RETURN_IF_FAILED(
      CreateTextFile(ctx.disk, MessageListPlainPath(ctx.node, level), plain));
  return CreateTextFile(ctx.disk, MessageListColourPath(ctx.node, level),
                        colour);
}

Status AppendMessageRow(RunContext& ctx, BulletinRows& rows, int level,
                        int area, const ConferenceRecord& record,
                        int64_t count) {
  const MessageListStyle* style = ConfiguredStyle(ctx.settings());
  if (!style) return AppendBoth(ctx.node, rows, level, "", "");
  // A conference's row is the same in every list that takes it, as long as
  // its count is (the styles' rows name neither the level nor the board),
  // so it is made once.
  std::string key = std::to_string(reinterpret_cast<uintptr_t>(style)) + ":" +
                    std::to_string(area) + ":" + std::to_string(count);
  if (key == rows.last_key)
    return AppendBoth(ctx.node, rows, level, rows.last_plain, rows.last_colour);
  // The row's values are set into the same set again for every row, which
  // reuses its storage.
  TemplateValues& values = rows.values;
  values.Set("name", ctx.settings().BoardName);
  values.SetNumber("level", LevelText(level));
  // Numbers are never cut: a five-digit area number or a count wider than
  // its field widens the row rather than losing digits.
  values.SetNumber("area", std::to_string(area));
  values.Set("desc", record.description);
  values.Set("type", record.echoMail ? "EchoMail" : "Local");
  values.SetNumber("count", GroupedNumber(count));
  // The key has changed, so the row is made anew (no memo could hold it).
  rows.last_plain = RenderTemplateLines(style->plain.row, values);
  rows.last_colour = RenderTemplateLines(style->colour.row, values);
  rows.last_key = std::move(key);
  return AppendBoth(ctx.node, rows, level, rows.last_plain, rows.last_colour);
}

Status FinishMessageList(RunContext& ctx, BulletinRows& rows, int level,
                         int64_t total) {
  TemplateValues values = LevelValues(ctx.settings(), level);
  values.SetNumber("total", GroupedNumber(total));
  std::string plain, colour;
  if (const MessageListStyle* style = ConfiguredStyle(ctx.settings())) {
    plain = RenderTemplateLines(style->plain.footer, values);
    colour = RenderTemplateLines(style->colour.footer, values);
  }
  colour += RenderTemplateLines({kBulletinClosingLine}, values);
  return AppendBoth(ctx.node, rows, level, plain, colour);
}

}  // namespace vantrel
