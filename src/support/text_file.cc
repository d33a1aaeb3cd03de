/*
 * Streams a text file as lines and writes whole texts in one call. Next() scans the buffer that
 * Fill() loads, and pos_, end_ and skip_lf_ carry over between calls, so a line or a CR LF pair
 * may cross buffers. Once ended_ is set, further calls return false with no error. The two write
 * functions open the file through the disk interface and share WriteAndClose().
 */
#include "support/text_file.h"

#include <cstring>

namespace vantrel {

bool LineReader::Fill(int* dos_error) {
  if (eof_) return false;
  size_t got = 0;
  int err = file_->Read(buffer_, sizeof(buffer_), &got);
  if (err != 0) {
    *dos_error = err;
    // An error ends the input just as the end of the file does: no further read is tried.
    eof_ = true;
    return false;
  }
  pos_ = 0;
  end_ = got;
  if (got == 0) eof_ = true;
  return got > 0;
}

bool LineReader::Next(std::string* line, int* dos_error) {
  *dos_error = 0;
  line->clear();
  if (ended_) return false;
  bool have_bytes = false;  // any byte of this line, or its CR, was seen
  for (;;) {
    if (pos_ == end_ && !Fill(dos_error)) {
      ended_ = true;
      if (*dos_error != 0) return false;
      return have_bytes;
    }
    // The LF is looked for only now, because the CR may have been the last byte of the previous
    // buffer.
    if (skip_lf_) {
      skip_lf_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    // The line's bytes up to the next CR or 1Ah in the buffer are taken in
    // one piece.
    const char* start = buffer_ + pos_;
    const size_t left = end_ - pos_;
    // A 1Ah counts only when it comes before the CR: with the bytes 'a' CR 'b' 1Ah, the first call
    // returns "a", the second "b", and the third false.
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', left));
    const char* eof = static_cast<const char*>(
        std::memchr(start, '\x1A', cr ? static_cast<size_t>(cr - start) : left));
    const char* stop = eof ? eof : cr;
    const size_t n = stop ? static_cast<size_t>(stop - start) : left;
    if (n > 0) {
      line->append(start, n);
      have_bytes = true;
    }
    pos_ += n;
    if (!stop) continue;  // the line goes on in the next buffer
    if (eof) {
      ended_ = true;
      return have_bytes;
    }
    ++pos_;  // the CR
    skip_lf_ = true;
    return true;
  }
}

namespace {

Status WriteAndClose(std::unique_ptr<OutputFile> file, int open_error,
                     const std::string& path, std::string_view bytes,
                     const char* opening) {
  if (!file) return Status::IoError(open_error, opening, path);
  if (int err = file->Write(bytes)) return Status::IoError(err, "writing", path);
  // Closing is checked too, since a write error may show only there.
  if (int err = file->Close()) return Status::IoError(err, "closing", path);
  return Status();
}

}  // namespace

Status CreateTextFile(DiskInterface& disk, const std::string& path,
                      std::string_view bytes) {
  int err = 0;
  auto file = disk.Create(path, &err);
  return WriteAndClose(std::move(file), err, path, bytes, "creating");
}

Status AppendTextFile(DiskInterface& disk, const std::string& path,
                      std::string_view bytes) {
  int err = 0;
  auto file = disk.OpenForAppend(path, &err);
  return WriteAndClose(std::move(file), err, path, bytes, "opening");
}

}  // namespace vantrel
