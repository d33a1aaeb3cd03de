// The rows of a family of bulletins on their way to the files.  Every
// requested level has a plain and a colour file, and an area's (or a
// conference's) row is the same in every list that takes it: the row is
// rendered once for each file kind, and the appends wait in one buffer that
// writes them in batches.
#ifndef VANTREL_FILES_BULLETIN_ROWS_H_
#define VANTREL_FILES_BULLETIN_ROWS_H_

#include <string_view>
#include <vector>

#include "files/append_buffer.h"
#include "files/disk_interface.h"
#include "support/line_template.h"

namespace vantrel {

struct BulletinRows {
  explicit BulletinRows(DiskInterface& disk) : appends(disk) {}

  // Appends to the plain (or colour) file of a level 1 to 1000; `path`
  // gives the file's name and is called the first time only.
  template <typename PathOf>
  Status Append(int level, bool colour_file, PathOf path,
                std::string_view bytes) {
    std::vector<int>& slots = colour_file ? colour_slots : plain_slots;
    if (slots.empty()) slots.assign(kLevels + 1, -1);
    int& slot = slots[static_cast<size_t>(level)];
    if (slot < 0) slot = static_cast<int>(appends.SlotOf(path()));
    return appends.AppendTo(static_cast<size_t>(slot), bytes);
  }

  static constexpr int kLevels = 1000;

  AppendBuffer appends;
  TemplateMemo plain;
  TemplateMemo colour;
  TemplateValues values;  // a row's values, set afresh for every row
  // The last row appended, for a family whose row does not depend on the
  // list: `key` names what the row was made of, and a row of the same key
  // is appended again without being made anew.
  std::string last_key;
  std::string last_plain;
  std::string last_colour;
  std::vector<int> plain_slots;  // level -> slot in `appends`, or -1
  std::vector<int> colour_slots;
};

}  // namespace vantrel

#endif  // VANTREL_FILES_BULLETIN_ROWS_H_
