#include "msglists/message_pass.h"

#include <array>
#include <cstdint>

#include "board/conferences.h"
#include "core/run_context.h"
#include "core/settings.h"
#include "core/status_screen.h"
#include "msglists/message_lists.h"

namespace vantrel {

namespace {

bool Requested(const Settings& settings, int level) {
  return settings.ListLevels.IsNamed(level);
}

}  // namespace

bool ListTakesConference(int level, const ConferenceRecord& record) {
  if (record.exactLevel) {
    return level == record.securityLevel ||
           (level == kLevelZeroList && record.securityLevel == 0);
  }
  return record.securityLevel <= level && level <= kLastSecurityList;
}

Status RunMessageAreaPass(RunContext& ctx) {
  // The conference file is opened before any list is touched, so a board
  // without one keeps its old bulletins.
  ConferencesFile conferences;
  VANTREL_RETURN_IF_FAILED(OpenConferences(
      ctx.disk, ctx.settings().SpitfireDir + kConferencesFile, &conferences));

  // The sums of the counts written into each list.  The board keeps 32-bit
  // sums; 64 bits cannot overflow with any number of conferences.
  std::array<int64_t, kLevelZeroList + 1> totals{};
  // Rows and footers wait here and are written in batches; whatever waits
  // when the pass returns early is written on the way out.
  BulletinRows rows(ctx.disk);
  MessagePointers pointers;
  for (int level = 1; level <= kLevelZeroList; ++level) {
    if (Requested(ctx.settings(), level))
      VANTREL_RETURN_IF_FAILED(CreateMessageList(ctx, level));
  }

  // Record 0 is read whatever the file's length: the count is asked only
  // after a record has been listed.
  int64_t k = 0;
  for (;;) {
    Result<ConferenceRecord> record = ReadConference(conferences, k);
    if (!record.ok()) return record.status;
    const int area = static_cast<int>(k + 1);
    bool shown = false;
    for (int level = 1; level <= kLevelZeroList; ++level) {
      if (!Requested(ctx.settings(), level) ||
          !ListTakesConference(level, record.value))
        continue;
      // Measured afresh for every list: the board may be adding messages.
      Result<int64_t> count =
          HeldMessageCount(ctx.disk, ctx.node.MsgPtrDir, area, &pointers);
      if (!count.ok()) return count.status;
      VANTREL_RETURN_IF_FAILED(
          AppendMessageRow(ctx, rows, level, area, record.value, count.value));
      // The line names the conference for each list that takes it; drawn
      // again with the same text it would change no cell, so it is drawn
      // once per conference.
      if (!shown) {
        ShowStatus(ctx.screen, "Message Area: " + record.value.description);
        shown = true;
      }
      totals[static_cast<size_t>(level)] += count.value;
    }
    VANTREL_RETURN_IF_FAILED(CloseMessagePointers(&pointers));
    ++k;
    Result<int64_t> count = ConferenceCount(conferences);
    if (!count.ok()) return count.status;
    if (k == count.value) break;
  }

  for (int level = 1; level <= kLevelZeroList; ++level) {
    if (Requested(ctx.settings(), level))
      VANTREL_RETURN_IF_FAILED(FinishMessageList(
          ctx, rows, level, totals[static_cast<size_t>(level)]));
  }
  VANTREL_RETURN_IF_FAILED(rows.appends.Flush());
  return CloseConferences(conferences);
}

}  // namespace vantrel
