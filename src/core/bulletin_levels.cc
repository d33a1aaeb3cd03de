/*
 * Fills the name, level and version variables for a level's template lines, the level worded by
 * LevelText.
 */
#include "core/bulletin_levels.h"

#include "core/settings.h"
#include "core/status_screen.h"

namespace vantrel {

TemplateValues LevelValues(const Settings& settings, int level) {
  TemplateValues values;
  values.Set("name", settings.BoardName);
  values.SetNumber("level", LevelText(level));
  values.Set("version", kVersionTitle);
  return values;
}

}  // namespace vantrel
