/*
 * Reads memory through one position that Read advances and Seek moves; at the end Read succeeds
 * with *got 0.
 */
#include "files/byte_files.h"

#include <algorithm>
#include <cstring>

#include "support/status.h"

namespace vantrel {

int BytesInput::Size(int64_t* size) {
  *size = static_cast<int64_t>(bytes_.size());
  return 0;
}

int BytesInput::Read(char* buffer, size_t n, size_t* got) {
  *got = std::min(n, bytes_.size() - at_);
  if (*got > 0) std::memcpy(buffer, bytes_.data() + at_, *got);
  at_ += *got;
  return 0;
}

int BytesInput::Seek(int64_t offset) {
  if (offset < 0) return dos::kAccessDenied;
  // Stops at the end, so the subtraction in Read cannot wrap.
  at_ = std::min(static_cast<size_t>(offset), bytes_.size());
  return 0;
}

}  // namespace vantrel
