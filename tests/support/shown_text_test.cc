#include "support/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

TEST(ShownTextTest, Utf8TextKeepsWhatIsPrintable) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"C:\\BBS\\VANTREL.CFG", "C:\\BBS\\VANTREL.CFG"},
      {"/srv/caf\xC3\xA9/\xE2\x82\xAC.cfg",
       "/srv/caf\xC3\xA9/\xE2\x82\xAC.cfg"},
      {"a\x1b[2Jb\tc\x7f", "a\\x1B[2Jb\\x09c\\x7F"},
      {"\xC2\x9B"
       "1m",
       "\\xC2\\x9B1m"},                 // C1 control (CSI)
      {"caf\x82.cfg", "caf\\x82.cfg"},  // CP437, not UTF-8
      {"\xC0\xAF\xED\xA0\x80",
       "\\xC0\\xAF\\xED\\xA0\\x80"},  // overlong, surrogate
      {"\xE2\x82", "\\xE2\\x82"},     // cut short
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shown, EscapedUtf8Text(c.bytes)) << c.shown;
}

TEST(ShownTextTest, BoardTextDecodedOrEscapedButNeverAControlByte) {
  const std::string name = "Caf\x82\x1b[31m\x01\x7f";
  EXPECT_EQ("Caf\xC3\xA9\\x1B[31m\\x01\\x7F",
            BoardTextForErrorLine(name, true));
  EXPECT_EQ("Caf\\x82\\x1B[31m\\x01\\x7F", BoardTextForErrorLine(name, false));
}

// Whatever the bytes, the text shown holds no control byte, and no byte
// from 80h up unless it is part of well-formed UTF-8.
TEST(ShownTextTest, NoInputGivesAControlByte) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 3) {
      const std::string bytes = {static_cast<char>(a), static_cast<char>(b),
                                 '\xBF'};
      for (const std::string& shown :
           {EscapedUtf8Text(bytes), BoardTextForErrorLine(bytes, true),
            BoardTextForErrorLine(bytes, false)}) {
        for (char ch : shown) {
          const unsigned char c = static_cast<unsigned char>(ch);
          ASSERT_TRUE(c >= 0x20 && c != 0x7F) << a << " " << b;
        }
        ASSERT_EQ(std::string::npos, shown.find("\xC2\x9B")) << a << " " << b;
      }
      ASSERT_EQ(std::string::npos,
                BoardTextForErrorLine(bytes, false)
                    .find_first_of(std::string("\x80\xBF\xC2\xFF", 4)));
    }
  }
}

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
