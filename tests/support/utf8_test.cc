#include "support/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(Utf8Test, WellFormedSequencesAndNothingElse) {
  const struct {
    std::string bytes;
    size_t length;
    uint32_t code_point;  // when length > 0
  } kCases[] = {
      {"A", 1, 0x41},
      {"\xC3\x89", 2, 0xC9},             // É
      {"\xE2\x96\x91", 3, 0x2591},       // a shade block
      {"\xF0\x9F\x98\x80", 4, 0x1F600},  // beyond the BMP
      {"\xC2\x80", 2, 0x80},             // a C1 control is well formed
      {"\x80", 0, 0},                    // a stray continuation byte
      {"\xC0\x80", 0, 0},                // overlong, two bytes
      {"\xE0\x80\x80", 0, 0},            // overlong, three bytes
      {"\xF0\x80\x80\x80", 0, 0},        // overlong, four bytes
      {"\xED\xA0\x80", 0, 0},            // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},        // beyond Unicode
      {"\xE2\x96", 0, 0},                // cut short
      {"\xC3\x41", 0, 0},                // not a continuation byte
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes);
    uint32_t code_point = 0;
    EXPECT_EQ(c.length, Utf8SequenceAt(c.bytes, 0, &code_point));
    if (c.length > 0) {
      EXPECT_EQ(c.code_point, code_point);
    }
  }
}

}  // namespace
}  // namespace vantrel
