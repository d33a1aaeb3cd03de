#include "run/settings.h"

#include "run/run_context.h"

namespace vantrel {

bool ParseAreaList(const std::string&, AreaFlagList* list) {
  list->Clear();
  return true;
}

Status ReadSettings(RunContext&, const std::string&) { return Status(); }

}  // namespace vantrel
