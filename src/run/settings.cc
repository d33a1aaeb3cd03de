/*
 * Turns a level into decimal text, except that kLevelZeroList gives "0" whatever number the
 * constant holds.
 */
#include "run/settings.h"

#include "run/run_context.h"

namespace vantrel {

std::string LevelText(int level) {
  return level == kLevelZeroList ? std::string("0") : std::to_string(level);
}

bool ParseAreaList(const std::string&, AreaFlagList* list) {
  list->Clear();
  return true;
}

Status ReadSettings(RunContext&, const std::string&) { return Status(); }

}  // namespace vantrel
