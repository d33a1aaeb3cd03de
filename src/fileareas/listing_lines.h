// The rules a file listing's lines are read by, shared by the listing scan
// and the listing rewrite: which lines are file entries, the size a line
// lists, the file a line names, and when an area's listing is rewritten.
//
// Lines are carried whole (a description joined with 02h bytes can run far
// beyond 255 bytes), but every test on a line looks at its first 255 bytes
// only.
#ifndef VANTREL_FILEAREAS_LISTING_LINES_H_
#define VANTREL_FILEAREAS_LISTING_LINES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileareas/file_area_types.h"

namespace vantrel {

class DiskInterface;
class OutputFile;
struct Settings;

constexpr size_t kTestedLineLength = 255;
// Bytes a listing line is ended with when it is written.
inline constexpr std::string_view kLineEnd = "\r\n";
// The byte that joins the lines of a multi-line description.
constexpr char kContinuation = '\x02';

// The part of a line that the tests look at.
inline std::string_view TestedPart(std::string_view line) {
  return line.substr(0, kTestedLineLength);
}

// A byte a DOS file name may begin with.
bool IsEntryStartChar(char c);

// Not empty and beginning with an entry-start character.
bool IsEntryLine(std::string_view line);

// True when the line has `byte` in `column` (counted from 1) within its
// tested part; a column beyond the line's end holds no byte.
bool HasByteAt(std::string_view line, size_t column, char byte);

// A listed size too wide for the nine size columns, as a rebuilt entry
// line carries a file of 100,000,000 bytes or more: the run of digits and
// commas from column 13 on when it is longer than nine characters (a size
// that fits leaves column 22 blank), begins with a digit, ends in a comma
// and three digits and is followed by two blanks or the end of the line.
// Its value is that of its digits (none when they exceed what a 64-bit
// size holds); the line's date begins after the two blanks.
struct WideSize {
  std::optional<int64_t> value;
  size_t rest = 0;  // where the text after the size and its blanks begins
};
std::optional<WideSize> WideListedSize(std::string_view line);

// The size a line lists: a wide size, or else the one in columns 14 to 17
// and 19 to 21 (column 18, the comma's, is skipped): after leading blanks
// an optional sign and digits that run to the end.  Nothing for any other
// text.
std::optional<int64_t> ListedSize(std::string_view line);

// True when the line carries its size in the size form: the first comma of
// its tested part is its 18th byte, or it lists a wide size.
bool CommaInSizeColumn(std::string_view line);

// The file a line names: its first 12 bytes up to the first blank or TAB
// (a DOS name holds neither).  Empty when it names no file: an empty line,
// one beginning with a blank or a TAB, and a name holding a path or drive
// separator ("\", "/", ":") or a wildcard ("*", "?"), which would reach
// outside the listing's directory or match files other than the one
// listed.
std::string_view ListedFileName(std::string_view line);

// The longer name a line may give a file of the host: when columns 1 to 12
// hold no blank or TAB and column 13 is neither a blank, a TAB nor the end
// of the line, the whole word up to the first blank or TAB, unless it holds
// a comma (a 12-character name followed by a 9-character size is the
// board's own layout).  Empty otherwise, and for a word that is no safe
// name by the rule of ListedFileName.  It is looked up first; the
// 12-character name stands when no file has it.
std::string_view LongListedFileName(std::string_view line);

// Whether an entry line's text after its file name (`name_length` bytes)
// is in the board's own layout: the columns up to 12 blank, columns 13 to
// 21 blank or one word of digits and commas (a sign before it allowed) or
// one of the stand-ins "---", "-", "N/A", "?", and columns 22 and 23 blank
// or beyond the line's end; or a wide size.  A line in another layout
// (a date or a description in the size columns, a TAB after the name) is
// re-laid out when it is rebuilt, so that none of its text is lost.
bool InBoardLayout(std::string_view line, size_t name_length);

// The names a scan of `listing` looks up, in its order (those of its entry
// lines), up to the first `most`.  The file layer measures them ahead with
// it; it is called on the layer's helper thread.  A read error ends the
// names there: the scan finds the error for itself.
void ListedNamesOf(InputFile& listing, size_t most,
                   std::vector<std::string>* names);

// Whether the line is an entry of the master list or its archive: the
// file it names is one of the two, letter case aside.
bool NamesMasterListFile(std::string_view line, const Settings& settings);

// Looks the line's file up in `dir` (joined as stored): its long name
// first, when it has one, then its 12-character name.  A line that names
// no file is never found.
ListedFile LookUpListedFile(DiskInterface& disk, const std::string& dir,
                            std::string_view line);

// An area's listing is rewritten (and backed up by the scan) when the area
// is not named in HeaderSkipAreas and either it is not on CD-ROM or
// ProcessCdRomAreas is on.
bool ListingIsRewritten(const Settings& settings, const CurrentArea& area);

// Collects written lines and hands them to the file in blocks, so that a
// long listing costs few writes.  Errors are DOS error numbers, 0 for
// success; after a failed write nothing more is written.
class ListingWriter {
 public:
  explicit ListingWriter(OutputFile* file) : file_(file) {}

  int Write(std::string_view bytes);
  // The line and CR LF.
  int WriteLine(std::string_view line);
  int Flush();
  // The first error any write met.
  int error() const { return error_; }

 private:
  static constexpr size_t kBlockSize = 32768;
  OutputFile* file_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_LISTING_LINES_H_
