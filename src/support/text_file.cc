#include "support/text_file.h"

namespace vantrel {

bool LineReader::Fill(int* dos_error) {
  if (eof_) return false;
  size_t got = 0;
  int err = file_->Read(buffer_, sizeof(buffer_), &got);
  if (err != 0) {
    *dos_error = err;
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
    char c = buffer_[pos_];
    if (skip_lf_) {
      skip_lf_ = false;
      if (c == '\n') {
        ++pos_;
        continue;
      }
    }
    if (c == '\x1A') {
      ended_ = true;
      return have_bytes;
    }
    ++pos_;
    if (c == '\r') {
      skip_lf_ = true;
      return true;
    }
    line->push_back(c);
    have_bytes = true;
  }
}

namespace {

Status WriteAndClose(std::unique_ptr<OutputFile> file, int open_error,
                     const std::string& path, std::string_view bytes,
                     const char* opening) {
  if (!file) return Status::IoError(open_error, opening, path);
  if (int err = file->Write(bytes)) return Status::IoError(err, "writing", path);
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
