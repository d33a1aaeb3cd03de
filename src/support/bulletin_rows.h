// The rows of a family of bulletins on their way to the files.  Every
// requested level has a plain and a colour file, and an area's (or a
// conference's) row is the same in every list that takes it: the row is
// rendered once for each file kind, and the appends wait in one buffer that
// writes them in batches.
#ifndef VANTREL_SUPPORT_BULLETIN_ROWS_H_
#define VANTREL_SUPPORT_BULLETIN_ROWS_H_

#include "support/append_buffer.h"
#include "support/disk_interface.h"
#include "support/line_template.h"

namespace vantrel {

struct BulletinRows {
  explicit BulletinRows(DiskInterface& disk) : appends(disk) {}

  AppendBuffer appends;
  TemplateMemo plain;
  TemplateMemo colour;
};

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_BULLETIN_ROWS_H_
