#include "support/host_names.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(HostNameTextTest, KeepsUtf8AndEscapesEverythingElse) {
  const struct {
    std::string name, text;
  } kCases[] = {
      {"PLAIN.ZIP", "PLAIN.ZIP"},
      {"CAF\xC3\x89.ZIP", "CAF\xC3\x89.ZIP"},            // UTF-8 É
      {"CAF\x90.ZIP", "CAF\\x90.ZIP"},                   // CP437 É
      {"\xC3\x89\x90", "\\xC3\\x89\\x90"},               // UTF-8, then a stray
      {"\xE0\x80\x80", "\\xE0\\x80\\x80"},               // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},               // surrogate
      {"\xF0\x9F\x98\x80.ZIP", "\xF0\x9F\x98\x80.ZIP"},  // beyond the BMP
      {"A\x1B[2JB\x7F", "A\\x1B[2JB\\x7F"},              // control bytes
      {"\xC3", "\\xC3"},                                 // cut short
  };
  for (const auto& c : kCases) EXPECT_EQ(c.text, HostNameText(c.name));
}

}  // namespace
}  // namespace vantrel
