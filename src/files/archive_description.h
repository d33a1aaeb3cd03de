// The description an archive carries for a file listing: FILE_ID.DIZ, else
// DESC.SDI, at the top of the archive in any letter case.  Archives are
// outside input: they are read through libarchive from the file layer's
// InputFile, never unpacked to the disk, and the reading is bounded in the
// bytes of the archive it reads, the bytes of the member it keeps and the
// time it takes.  A damaged or hostile archive gives no description and
// one note.
#ifndef VANTREL_FILES_ARCHIVE_DESCRIPTION_H_
#define VANTREL_FILES_ARCHIVE_DESCRIPTION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/disk_interface.h"

namespace vantrel {

// At most this much of the description member is read.
constexpr size_t kDescriptionMemberLimit = 64 << 10;

struct ArchiveReadLimits {
  // Bytes of the archive read before the search is given up: a solid
  // archive whose description lies far behind is not unpacked to find it.
  int64_t archive_bytes = int64_t{32} << 20;
  // Members looked at before the search is given up.
  int64_t members = 100000;
  // Milliseconds the search may take.
  int64_t milliseconds = 10000;
};

struct ArchiveDescription {
  // A description member was found; `bytes` holds its first
  // kDescriptionMemberLimit bytes.
  bool found = false;
  std::string member;  // its name in the archive
  std::string bytes;
  // The file is an archive libarchive reads (whether or not it holds a
  // description).
  bool archive = false;
  // Why there is no description although the file is (or looks like) an
  // archive: damaged, given up.  Empty otherwise.
  std::string note;
};

// 0 for FILE_ID.DIZ, 1 for DESC.SDI (any letter case, at the top of the
// archive: no directory in front, a leading "./" aside), -1 for any other
// member.
int DescriptionRank(std::string_view member_path);

// Searches the archive read from `file` (from offset 0).
ArchiveDescription ReadArchiveDescription(
    InputFile& file, const ArchiveReadLimits& limits = ArchiveReadLimits());

// Whether the bytes begin as an ARJ archive does (libarchive reads none).
bool LooksLikeArj(std::string_view first_bytes);

// The member names in the output of the host arj's "v" command: the
// "NNN) name" lines.
std::vector<std::string> ArjMemberNames(std::string_view listing);

// The member's bytes in the output of the host arj's "p" command run with
// its banner only (-i -*): what follows the banner line and the empty line
// after it.
std::string ArjPrintedMember(std::string_view output);

// A description as the board keeps it: its lines, cleaned.
struct CleanedDescription {
  std::vector<std::string> lines;
  // More than kDescriptionLines lines or kDescriptionBytes bytes: the rest
  // is left out.
  bool cut = false;
};
constexpr size_t kDescriptionLines = 20;
constexpr size_t kDescriptionBytes = 1000;

// Lines end at CR LF, CR or LF; a TAB becomes a blank; every other control
// byte but 02h (00h to 1Fh, 7Fh) is left out; blanks ending a line and
// empty lines at the start and the end are dropped.  The lines, joined
// with 02h, take at most kDescriptionBytes bytes.
CleanedDescription CleanDescription(std::string_view bytes);

}  // namespace vantrel

#endif  // VANTREL_FILES_ARCHIVE_DESCRIPTION_H_
