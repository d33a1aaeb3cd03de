/*
 * Checks the helpers that justify, fold, strip and format text and numbers. The tabled tests trace
 * each row's input, so a failure names its row. No state passes between the calls, so rows can be
 * added or reordered freely.
 */
#include "support/format.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

// Left and right justifying both keep the start of text that is too long. Centring halves the
// difference, rounding down at the front: "ab" in 5 has 3 spare, so 1 fill goes before and 2
// after; "abcdef" in 3 has 3 too many, so 1 is cut before and 2 after.
TEST(JustifyTest, FieldsOfExactWidth) {
  struct Case {
    std::string text;
    int width;
    char fill;
    std::string left, right, centre;
  } cases[] = {
      {"ab", 5, '*', "ab***", "***ab", "*ab**"},
      {"abcdef", 4, ' ', "abcd", "abcd", "bcde"},
      {"abcdef", 3, ' ', "abc", "abc", "bcd"},
      {"abcde", 2, ' ', "ab", "ab", "bc"},
      {"abc", 3, ' ', "abc", "abc", "abc"},
      {"abc", 0, ' ', "", "", ""},
      {"", 3, '-', "---", "---", "---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    EXPECT_EQ(c.left, LeftJustify(c.text, c.width, c.fill));
    EXPECT_EQ(c.right, RightJustify(c.text, c.width, c.fill));
    EXPECT_EQ(c.centre, CentreText(c.text, c.width, c.fill));
  }
}

TEST(TextTest, UpperCaseLeavesHighBytes) {
  EXPECT_EQ("ABC-Z\x82\xE1", AsciiUpperCaseText("abc-z\x82\xE1"));
}

// The ASCII rule folds a to z and nothing else: not the CP437 letters with
// a capital (82h and 90h, é and É), nor the bytes next to the letters.
TEST(TextTest, TheAsciiRuleFoldsOnlyAsciiLetters) {
  EXPECT_EQ("abc-z\x82\xE1@[`{", AsciiLowerCaseText("ABC-Z\x82\xE1@[`{"));
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"SFFILES.BBS", "sffiles.bbs", true},
      {"Zip", "zIP", true},
      {"\x82.ZIP", "\x90.ZIP", false},
      {"@", "`", false},
      {"[", "{", false},
      {"ab", "abc", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.same, SameIgnoringAsciiCase(c.a, c.b));
  }
  // The first argument is the text searched, the second the part sought.
  EXPECT_TRUE(ContainsIgnoringAsciiCase("en_US.UTF-8", "utf-8"));
  EXPECT_FALSE(ContainsIgnoringAsciiCase("utf", "utf-8"));
}

// The mode letter works in either case: L strips the start, R the end, B both, and A every
// occurrence, inner ones too. An unknown mode such as Q leaves the text unchanged.
TEST(TextTest, StripCharModes) {
  EXPECT_EQ("a b  ", StripChar('L', ' ', "  a b  "));
  EXPECT_EQ("  a b", StripChar('r', ' ', "  a b  "));
  EXPECT_EQ("a b", StripChar('B', ' ', "  a b  "));
  EXPECT_EQ("ab", StripChar('a', ' ', "  a b  "));
  EXPECT_EQ("", StripChar('A', ' ', "    "));
  EXPECT_EQ("", StripChar('L', ' ', ""));
  EXPECT_EQ(" x ", StripChar('Q', ' ', " x "));
}

// The size form has one comma, before the last three digits, and pads to four digits: 5 gives
// "0,005" and 1234567 gives "1234,567". INT64_MIN is a row because its magnitude does not fit in
// int64_t, so plain negation would overflow.
TEST(NumberTest, GroupedAndSizeForms) {
  struct Case {
    int64_t value;
    std::string plain, grouped, size;
  } cases[] = {
      {0, "0", "0", "0,000"},
      {5, "5", "5", "0,005"},
      {12, "12", "12", "0,012"},
      {512, "512", "512", "0,512"},
      {999, "999", "999", "0,999"},
      {1000, "1000", "1,000", "1,000"},
      {4500, "4500", "4,500", "4,500"},
      {250000, "250000", "250,000", "250,000"},
      {1234567, "1234567", "1,234,567", "1234,567"},
      {2147483647, "2147483647", "2,147,483,647", "2147483,647"},
      {-1, "-1", "-1", "-0,001"},
      {-1234, "-1234", "-1,234", "-1,234"},
      {INT64_MAX, "9223372036854775807", "9,223,372,036,854,775,807",
       "9223372036854775,807"},
      {INT64_MIN, "-9223372036854775808", "-9,223,372,036,854,775,808",
       "-9223372036854775,808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.plain, NumberText(c.value));
    EXPECT_EQ(c.grouped, GroupedNumber(c.value));
    EXPECT_EQ(c.size, SizeText(c.value));
  }
}

}  // namespace
}  // namespace vantrel
