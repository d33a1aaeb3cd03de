// The lines of the file-area bulletins' seven styles: for the plain file
// (.BBS, box drawing only) and the colour file (.CLR, with ANSI colours) a
// header written when the lists are created, a row per area and a footer
// with the totals.  The lines are in the notation of support/line_template.h
// and use the variables name, level, area, desc, files, bytes, totalFiles
// and totalBytes.
#ifndef VANTREL_FILEAREAS_FILE_LIST_STYLES_H_
#define VANTREL_FILEAREAS_FILE_LIST_STYLES_H_

#include "support/line_template.h"

namespace vantrel {

// The three parts of one bulletin file in one style.
struct FileListLines {
  TemplateLines header;
  TemplateLines row;
  TemplateLines footer;
};

struct FileListStyle {
  FileListLines plain;   // Filst<level>.BBS
  FileListLines colour;  // Filst<level>.CLR
};

constexpr int kFileListStyleCount = 7;

// Style 1 to kFileListStyleCount, as SelectedStyle() gives it with that
// count; nullptr for 0 (no style) or any other number.
const FileListStyle* FindFileListStyle(int style);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_FILE_LIST_STYLES_H_
