// Reading the board's text files line by line.  A line ends at CR LF, at a
// CR alone or at an LF alone.  The byte 1Ah ends the text when nothing but
// 1Ah, CR, LF and NUL bytes follow it (a DOS editor's end mark, transfer
// padding); a run of 1Ah bytes followed by anything else is dropped and
// reading goes on, so that lines appended behind an old end mark are read,
// and where such a run stands between two bytes of a line it ends the line
// there.  A UTF-8 byte-order mark at the very start belongs to no line.
// The end of the file ends the text; a last line without a line end still
// counts.  Lines are returned whole however long they are (the callers
// decide what to look at), and the file is streamed through a fixed
// buffer.
#ifndef VANTREL_FILES_TEXT_FILE_H_
#define VANTREL_FILES_TEXT_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/disk_interface.h"
#include "support/status.h"

namespace vantrel {

// The UTF-8 byte-order mark an editor on another system may put in front.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class LineReader {
 public:
  // Reads `file` from its start (offset 0).  With `takes_byte_order_mark`
  // false, bytes that look like the mark are part of the first line (a
  // backup whose first line began with them).
  explicit LineReader(InputFile* file, bool takes_byte_order_mark = true)
      : file_(file), started_(!takes_byte_order_mark) {}

  // Returns true with the next line, false at the end of the text or on a
  // read error (then *dos_error is set, otherwise it is 0).
  bool Next(std::string* line, int* dos_error);

  // Whether the file begins with kByteOrderMark; known once Next has been
  // called.
  bool began_with_byte_order_mark() const { return byte_order_mark_; }

  // Whether the bytes read so far are, after the byte-order mark, exactly
  // the lines returned each followed by CR LF: no other line end, no 1Ah,
  // no last line without its end.  Known for the whole file once Next has
  // returned false without an error.
  bool read_as_written() const { return !altered_; }

 private:
  bool Fill(int* dos_error);
  // Whether a byte other than 1Ah, CR, LF and NUL stands at or after
  // buffer_[from] in the file.  What the buffer does not hold is read ahead
  // and the file put back where the buffer ends, so memory stays bounded
  // however long the run of such bytes.
  bool TextFollows(size_t from, int* dos_error);
  // The position of the next `byte` at or after pos_ in the buffer, or
  // end_; `*found` keeps the answer until pos_ passes it, so that a buffer
  // without CR (a file with LF line ends) is searched for CR once.
  size_t NextOf(char byte, size_t* found);

  InputFile* file_;
  char buffer_[65536];
  size_t pos_ = 0;
  size_t end_ = 0;
  static constexpr size_t kNotSearched = static_cast<size_t>(-1);
  size_t next_cr_ = kNotSearched;
  size_t next_lf_ = kNotSearched;
  size_t next_mark_ = kNotSearched;
  int64_t buffer_offset_ = 0;  // where buffer_[0] stands in the file
  // Where a byte other than 1Ah, CR, LF and NUL was found ahead: every 1Ah
  // before it is dropped without looking ahead again.
  int64_t text_at_ = -1;
  std::unique_ptr<char[]> ahead_;  // for reading ahead, made when needed
  bool started_ = false;  // the first bytes were looked at for the mark
  bool byte_order_mark_ = false;
  bool eof_ = false;          // the file has no more bytes
  bool ended_ = false;        // the text's end was reached
  bool skip_lf_ = false;      // the last line ended with CR
  bool after_marks_ = false;  // a run of 1Ah was just dropped
  bool altered_ = false;      // see read_as_written()
};

// Whole-operation writes of the bulletins: each opens the file, writes the
// bytes and closes it again.  Any failure is a run-time I/O error naming the
// file.
Status CreateTextFile(DiskInterface& disk, const std::string& path,
                      std::string_view bytes);
Status AppendTextFile(DiskInterface& disk, const std::string& path,
                      std::string_view bytes);

}  // namespace vantrel

#endif  // VANTREL_FILES_TEXT_FILE_H_
