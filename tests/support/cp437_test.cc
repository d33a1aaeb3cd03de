#include "support/cp437.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Byte 00h must give a blank, not an empty string, and FFh the two-byte UTF-8 no-break space.
TEST(Cp437Test, PcGlyphs) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {{0x00, " "}, {0x01, "☺"}, {0x41, "A"}, {0x7F, "⌂"},
               {0x80, "Ç"}, {0xB0, "░"}, {0xBA, "║"}, {0xC4, "─"},
               {0xC9, "╔"}, {0xDB, "█"}, {0xE1, "ß"}, {0xFF, "\xC2\xA0"}};
  for (const Case& c : cases)
    EXPECT_STREQ(c.utf8, Cp437ToUtf8(c.byte)) << int(c.byte);
}

TEST(Cp437Test, AsciiStandIns) {
  struct Case {
    unsigned char byte;
    char ascii;
  } cases[] = {{'A', 'A'},  {0x7E, '~'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'},
               {0xCD, '-'}, {0xC9, '+'}, {0xBC, '+'}, {0xDA, '+'}, {0xC5, '+'},
               {0xB0, '#'}, {0xB2, '#'}, {0xDB, '#'}, {0xDF, '#'}, {0x80, '?'},
               {0xE1, '?'}, {0xFF, '?'}, {0xAF, '?'}};
  for (const Case& c : cases)
    EXPECT_EQ(c.ascii, Cp437ToAscii(c.byte)) << int(c.byte);
}

}  // namespace
}  // namespace vantrel
