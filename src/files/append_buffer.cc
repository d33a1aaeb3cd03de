#include "files/append_buffer.h"

#include <algorithm>

#include "files/text_file.h"

namespace vantrel {

namespace {

// Room for the row that brings a batch past its size, so that it fits the
// reservation.
constexpr size_t kRowRoom = 1024;

}  // namespace

AppendBuffer::~AppendBuffer() {
  for (Waiting& file : files_) {
    if (!file.bytes.empty()) (void)WriteOut(file);
  }
}

Status AppendBuffer::Append(const std::string& path, std::string_view bytes) {
  return AppendTo(SlotOf(path), bytes);
}

size_t AppendBuffer::SlotOf(const std::string& path) {
  auto [slot, added] = index_.try_emplace(path, files_.size());
  if (added) files_.push_back({path, std::string()});
  return slot->second;
}

Status AppendBuffer::AppendTo(size_t slot, std::string_view bytes) {
  Waiting& file = files_[slot];
  const size_t needed = file.bytes.size() + bytes.size();
  if (needed > file.bytes.capacity())
    file.bytes.reserve(std::max(
        needed, std::min(kFileBatch + kRowRoom, 2 * file.bytes.capacity())));
  file.bytes.append(bytes);
  waiting_ += bytes.size();
  if (waiting_ >= kTotalBatch) return Flush();
  if (file.bytes.size() >= kFileBatch) return WriteOut(file);
  return Status();
}

Status AppendBuffer::Flush() {
  for (Waiting& file : files_) {
    if (file.bytes.empty()) continue;
    VANTREL_RETURN_IF_FAILED(WriteOut(file));
  }
  return Status();
}

Status AppendBuffer::WriteOut(Waiting& file) {
  // The bytes are dropped whether or not the write succeeds: a failed
  // write ends the run, and the file keeps what reached it.
  std::string bytes;
  bytes.swap(file.bytes);
  waiting_ -= bytes.size();
  return AppendTextFile(disk_, file.path, bytes);
}

}  // namespace vantrel
