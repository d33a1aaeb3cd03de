// Fields of the board's fixed-size records: little-endian integers and
// counted strings (a length byte, then the characters).
#ifndef VANTREL_BOARD_RECORD_FIELDS_H_
#define VANTREL_BOARD_RECORD_FIELDS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel {

inline int16_t Int16At(const char* record, size_t offset) {
  const auto* b = reinterpret_cast<const unsigned char*>(record + offset);
  return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

// The counted string at `offset`, of at most `limit` characters: a length
// byte that claims more keeps only what the field holds.
inline std::string CountedTextAt(const char* record, size_t offset,
                                 size_t limit) {
  size_t length = static_cast<unsigned char>(record[offset]);
  return std::string(record + offset + 1, std::min(length, limit));
}

}  // namespace vantrel

#endif  // VANTREL_BOARD_RECORD_FIELDS_H_
