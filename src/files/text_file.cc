#include "files/text_file.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

namespace {

constexpr char kEndMark = '\x1A';
constexpr size_t kAheadSize = 16384;

// The bytes that may stand behind an end mark without keeping it from
// ending the text.
bool IsEndPadding(char c) {
  return c == kEndMark || c == '\r' || c == '\n' || c == '\0';
}

}  // namespace

bool LineReader::Fill(int* dos_error) {
  if (eof_) return false;
  buffer_offset_ += static_cast<int64_t>(end_);
  pos_ = 0;
  end_ = 0;
  next_cr_ = next_lf_ = next_mark_ = kNotSearched;
  size_t got = 0;
  int err = file_->Read(buffer_, sizeof(buffer_), &got);
  if (err != 0) {
    *dos_error = err;
    eof_ = true;
    return false;
  }
  end_ = got;
  // A short read is the end (InputFile::Read): no call is made to hear it.
  if (got < sizeof(buffer_)) eof_ = true;
  if (!started_) {
    started_ = true;
    if (std::string_view(buffer_, got).substr(0, kByteOrderMark.size()) ==
        kByteOrderMark) {
      byte_order_mark_ = true;
      pos_ = kByteOrderMark.size();
    }
  }
  return got > 0;
}

size_t LineReader::NextOf(char byte, size_t* found) {
  if (*found == kNotSearched || *found < pos_) {
    const void* at = std::memchr(buffer_ + pos_, byte, end_ - pos_);
    *found =
        at ? static_cast<size_t>(static_cast<const char*>(at) - buffer_) : end_;
  }
  return *found;
}

bool LineReader::TextFollows(size_t from, int* dos_error) {
  for (size_t i = from; i < end_; ++i) {
    if (!IsEndPadding(buffer_[i])) {
      text_at_ = buffer_offset_ + static_cast<int64_t>(i);
      return true;
    }
  }
  if (eof_) return false;
  // Past the buffer: read on, then put the file back where the buffer
  // ends, so that the next fill goes on from there.
  if (!ahead_) ahead_ = std::make_unique<char[]>(kAheadSize);
  const int64_t resume = buffer_offset_ + static_cast<int64_t>(end_);
  int64_t offset = resume;
  for (;;) {
    size_t got = 0;
    if (int err = file_->Read(ahead_.get(), kAheadSize, &got)) {
      *dos_error = err;
      return false;
    }
    const char* text =
        std::find_if_not(ahead_.get(), ahead_.get() + got, IsEndPadding);
    if (text != ahead_.get() + got) {
      text_at_ = offset + (text - ahead_.get());
      if (int err = file_->Seek(resume)) {
        *dos_error = err;
        return false;
      }
      return true;
    }
    if (got == 0) return false;
    offset += static_cast<int64_t>(got);
  }
}

bool LineReader::Next(std::string* line, int* dos_error) {
  *dos_error = 0;
  line->clear();
  if (ended_) return false;
  bool have_bytes = false;  // any byte of this line was seen
  for (;;) {
    // (A fill may leave nothing to read when it skips the byte-order
    // mark.)
    while (pos_ == end_) {
      if (!Fill(dos_error)) {
        ended_ = true;
        // A last line without its line end, or one ended by a CR alone.
        if (have_bytes || skip_lf_) altered_ = true;
        if (*dos_error != 0) return false;
        return have_bytes;
      }
    }
    const char c = buffer_[pos_];
    if (c == kEndMark) {
      altered_ = true;
      // The end of the text, unless something follows that is more than
      // end marks, line ends and padding.  A run is dropped byte by byte;
      // only its first byte needs the look ahead.
      if (buffer_offset_ + static_cast<int64_t>(pos_) > text_at_ &&
          !TextFollows(pos_, dos_error)) {
        ended_ = true;
        if (*dos_error != 0) return false;
        return have_bytes;
      }
      ++pos_;
      after_marks_ = true;
      continue;
    }
    // A CR and its LF are one line end even with 1Ah between them.
    if (skip_lf_) {
      skip_lf_ = false;
      if (c == '\n') {
        ++pos_;
        continue;
      }
      altered_ = true;
    }
    if (after_marks_) {
      after_marks_ = false;
      // Dropped marks that stood between two bytes of a line end it there:
      // what follows was appended behind the end of the text.
      if (have_bytes && c != '\r' && c != '\n') return true;
    }
    // The line's bytes up to the next CR, LF or 1Ah in the buffer are taken
    // in one piece.
    const size_t stop =
        std::min({NextOf('\r', &next_cr_), NextOf('\n', &next_lf_),
                  NextOf(kEndMark, &next_mark_)});
    if (stop > pos_) {
      line->append(buffer_ + pos_, stop - pos_);
      have_bytes = true;
    }
    pos_ = stop;
    if (stop == end_ || buffer_[stop] == kEndMark) continue;
    ++pos_;  // the CR or LF
    if (buffer_[stop] == '\n') altered_ = true;
    if (buffer_[stop] == '\r') {
      // Its LF, when the buffer holds it; otherwise the next call looks.
      if (pos_ < end_ && buffer_[pos_] == '\n')
        ++pos_;
      else
        skip_lf_ = true;
    }
    return true;
  }
}

namespace {

Status WriteAndClose(std::unique_ptr<OutputFile> file, int open_error,
                     const std::string& path, std::string_view bytes,
                     const char* opening) {
  if (!file) return Status::IoError(open_error, opening, path);
  if (int err = file->Write(bytes))
    return Status::IoError(err, "writing", path);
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
