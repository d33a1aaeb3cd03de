// Reading the board's text files line by line.  A line ends at CR; an LF
// right after the CR belongs to the line end.  The byte 1Ah, or the end of
// the file, ends the text; a last line without CR still counts.  Lines are
// returned whole however long they are (the callers decide what to look
// at), and the file is streamed through a fixed buffer.
#ifndef VANTREL_SUPPORT_TEXT_FILE_H_
#define VANTREL_SUPPORT_TEXT_FILE_H_

#include <string>

#include "support/disk_interface.h"
#include "support/status.h"

namespace vantrel {

class LineReader {
 public:
  explicit LineReader(InputFile* file) : file_(file) {}

  // Returns true with the next line, false at the end of the text or on a
  // read error (then *dos_error is set, otherwise it is 0).
  bool Next(std::string* line, int* dos_error);

 private:
  bool Fill(int* dos_error);

  InputFile* file_;
  char buffer_[65536];
  size_t pos_ = 0;
  size_t end_ = 0;
  bool eof_ = false;     // the file has no more bytes
  bool ended_ = false;   // 1Ah seen, or end reached
  bool skip_lf_ = false; // the last line ended with CR
};

// Whole-operation writes of the bulletins: each opens the file, writes the
// bytes and closes it again.  Any failure is a run-time I/O error naming the
// file.
Status CreateTextFile(DiskInterface& disk, const std::string& path,
                      std::string_view bytes);
Status AppendTextFile(DiskInterface& disk, const std::string& path,
                      std::string_view bytes);

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_TEXT_FILE_H_
