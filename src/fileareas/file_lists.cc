#include "fileareas/file_lists.h"

#include <string>

#include "core/bulletin_levels.h"
#include "core/run_context.h"
#include "fileareas/file_list_styles.h"
#include "files/disk_hints.h"
#include "files/text_file.h"
#include "support/format.h"
#include "support/line_template.h"

namespace vantrel {

namespace {

// Bulletin levels run from 1 to 1000 (1000 being the list of security level
// 0).  ListLevels may also name numbers up to 9998; those name no bulletin
// and are passed over without a report: nothing is written for them and no
// other list is affected, so there is nothing for the sysop to act on.
constexpr int kFirstLevel = 1;
constexpr int kLastLevel = kLevelZeroList;

bool IsRequested(const Settings& settings, int level) {
  return settings.ListLevels.IsNamed(level);
}

std::string PlainPath(const NodeRecord& node, int level) {
  return node.TextDir + "Filst" + LevelText(level) + ".BBS";
}

std::string ColourPath(const NodeRecord& node, int level) {
  return node.TextDir + "Filst" + LevelText(level) + ".CLR";
}

// Renders one part of the selected style, or nothing when no style is set.
std::string Render(const TemplateLines* lines, const TemplateValues& values) {
  return lines ? RenderTemplateLines(*lines, values) : std::string();
}

const FileListStyle* SelectedFileListStyle(const Settings& settings) {
  return FindFileListStyle(
      SelectedStyle(settings.FileListStyle, kFileListStyleCount));
}

}  // namespace

// An ordinary area is shown from its own level up to 999 (a negative level
// counts as below all of them), an exact-level area only in the list of
// its level, with level 0 meaning list 1000, and an all-levels area in
// every list from 1 to 999.  The caller visits each list once, so an area
// that several clauses accept still gets one row.
bool ListTakesArea(int level, const FileAreaRecord& record) {
  if (record.allLevels && level <= kLastSecurityList) return true;
  if (record.exactLevel) {
    if (level == record.securityLevel) return true;
    return level == kLevelZeroList && record.securityLevel == 0;
  }
  return record.securityLevel <= level && level <= kLastSecurityList;
}

Status CreateFileLists(RunContext& ctx) {
  const FileListStyle* style = SelectedFileListStyle(ctx.settings());
  for (int level = kFirstLevel; level <= kLastLevel; ++level) {
    if (!IsRequested(ctx.settings(), level)) continue;
    TemplateValues values = LevelValues(ctx.settings(), level);
    // Written for the callers: the run never reads a bulletin back.
    ctx.hints.NotReadBack(PlainPath(ctx.node, level));
    ctx.hints.NotReadBack(ColourPath(ctx.node, level));
    VANTREL_RETURN_IF_FAILED(
        CreateTextFile(ctx.disk, PlainPath(ctx.node, level),
                       Render(style ? &style->plain.header : nullptr, values)));
    VANTREL_RETURN_IF_FAILED(CreateTextFile(
        ctx.disk, ColourPath(ctx.node, level),
        Render(style ? &style->colour.header : nullptr, values)));
  }
  return Status();
}

Status AddAreaToFileLists(RunContext& ctx, BulletinRows& rows,
                          FileListTotals& totals, const CurrentArea& area,
                          const ListingCounts& counts) {
  const FileListStyle* style = SelectedFileListStyle(ctx.settings());
  // The area's values are the same in every list; only the level changes.
  // The numbers are written whole, however many digits they have, and
  // never run into the number or name before them.
  TemplateValues values = LevelValues(ctx.settings(), kFirstLevel);
  values.SetNumber("area", NumberText(area.number));
  values.Set("desc", area.record.areaName);
  values.SetNumber("files", NumberText(counts.fileCount));
  values.SetNumber("bytes", GroupedNumber(counts.byteTotal));
  // A row that does not show its list's level is rendered once for all
  // the lists that take the area.
  std::string_view plain_row, colour_row;
  bool rendered = false;
  bool shows_level = false;
  for (int level = kFirstLevel; level <= kLastLevel; ++level) {
    if (!IsRequested(ctx.settings(), level) ||
        !ListTakesArea(level, area.record))
      continue;
    size_t index = static_cast<size_t>(level);
    AddToByteTotal(&totals.bytes[index], counts.byteTotal);
    totals.files[index] += counts.fileCount;

    if (style) {
      if (!rendered || shows_level) {
        values.SetNumber("level", LevelText(level));
        plain_row = rows.plain.Render(style->plain.row, values);
        colour_row = rows.colour.Render(style->colour.row, values);
        rendered = true;
        shows_level = rows.plain.Uses("level") || rows.colour.Uses("level");
      }
    }
    VANTREL_RETURN_IF_FAILED(rows.Append(
        level, false, [&] { return PlainPath(ctx.node, level); }, plain_row));
    VANTREL_RETURN_IF_FAILED(rows.Append(
        level, true, [&] { return ColourPath(ctx.node, level); }, colour_row));
  }
  return Status();
}

Status FinishFileLists(RunContext& ctx, BulletinRows& rows,
                       const FileListTotals& totals) {
  const FileListStyle* style = SelectedFileListStyle(ctx.settings());
  const TemplateLines closing = {kBulletinClosingLine};
  for (int level = kFirstLevel; level <= kLastLevel; ++level) {
    if (!IsRequested(ctx.settings(), level)) continue;
    size_t index = static_cast<size_t>(level);
    TemplateValues values = LevelValues(ctx.settings(), level);
    values.SetNumber("totalFiles", GroupedNumber(totals.files[index]));
    values.SetNumber("totalBytes", GroupedNumber(totals.bytes[index]));
    VANTREL_RETURN_IF_FAILED(rows.Append(
        level, false, [&] { return PlainPath(ctx.node, level); },
        Render(style ? &style->plain.footer : nullptr, values)));
    VANTREL_RETURN_IF_FAILED(rows.Append(
        level, true, [&] { return ColourPath(ctx.node, level); },
        Render(style ? &style->colour.footer : nullptr, values) +
            RenderTemplateLines(closing, values)));
  }
  return rows.appends.Flush();
}

}  // namespace vantrel
