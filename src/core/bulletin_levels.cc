#include "core/bulletin_levels.h"

#include "core/settings.h"

namespace vantrel {

TemplateValues LevelValues(const Settings& settings, int level) {
  TemplateValues values;
  values.Set("name", settings.BoardName);
  values.SetNumber("level", LevelText(level));
  return values;
}

}  // namespace vantrel
