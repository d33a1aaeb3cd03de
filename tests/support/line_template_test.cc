#include "support/line_template.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(LineTemplateTest, BytesRunsLiteralsAndEscapes) {
  TemplateValues v;
  EXPECT_EQ("\x0C", RenderTemplateLine("`0C`", v));
  EXPECT_EQ("\xD6" + std::string(3, '\xC4') + "\xB7",
            RenderTemplateLine("`D6 C4×3 B7`", v));
  EXPECT_EQ("\x1B[1;37m\xBA Area \xBA",
            RenderTemplateLine("`ESC[1;37m BA` \" Area \" `BA`", v));
  EXPECT_EQ("==  ==", RenderTemplateLine("\"==\" `20×2` \"==\"", v));
}

TEST(LineTemplateTest, FieldsJustifyCentreAndFill) {
  TemplateValues v;
  v.Set("name", "ab").Set("total", "1,234");
  EXPECT_EQ("[*ab**]", RenderTemplateLine("\"[\" {C5/*: name} \"]\"", v));
  EXPECT_EQ("   ab", RenderTemplateLine("{R5: name}", v));
  EXPECT_EQ("ab---", RenderTemplateLine("{L5/-: name}", v));
  EXPECT_EQ("\xCD"
            "ab"
            "\xCD\xCD",
            RenderTemplateLine("{C5/CD: name}", v));
  EXPECT_EQ("00ab", RenderTemplateLine("{R4/0: name}", v));
  EXPECT_EQ("  T: 1,234", RenderTemplateLine("{R10: \"T: \" total}", v));
  EXPECT_EQ("ab", RenderTemplateLine("{name}", v));
}

TEST(LineTemplateTest, EscapesCountTowardFieldWidth) {
  TemplateValues v;
  v.Set("total", "7");
  std::string line = RenderTemplateLine("{R12: \"T: \" `ESC[37m` total}", v);
  EXPECT_EQ("   T: \x1B[37m"
            "7",
            line);
  EXPECT_EQ(12u, line.size());
  EXPECT_EQ(7, ScreenColumns(line));
}

TEST(LineTemplateTest, TextIsCutNumbersAreNot) {
  TemplateValues v;
  v.Set("desc", "abcdef").SetNumber("area", "12345");
  EXPECT_EQ("abcd", RenderTemplateLine("{R4: desc}", v));
  EXPECT_EQ("bcd", RenderTemplateLine("{C3: desc}", v));
  EXPECT_EQ("12345", RenderTemplateLine("{R4: area}", v));
  // The same digits set as text are cut like any text.
  v.Set("area", "12345");
  EXPECT_EQ("1234", RenderTemplateLine("{R4: area}", v));
}

// A number field that its number fills or overflows is written whole, and
// after one blank when text stands right before it; with room to spare it
// is laid out as any field.  `t` is a text, `m` and `n` are numbers.
TEST(LineTemplateTest, FullNumberFieldsNeverRunIntoTheTextBeforeThem) {
  struct Case {
    const char* what;
    const char* line;
    const char* number;
    std::string expected;
  };
  const Case cases[] = {
      // Room to spare: as any field, whatever stands before it.
      {"right, room", R"~({L4: t} {R6: n})~", "1,234", "Mail 1,234"},
      {"left, room", R"~("x" {L6: n} "|")~", "1,234", "x1,234 |"},
      {"centred, room", R"~("x" {C7: n} "|")~", "1,234", "x 1,234 |"},
      {"centred, one to spare", R"~("x" {C6: n} "|")~", "1,234", "x1,234 |"},
      // Full: no fill is left between the text and the number.
      {"right, full", R"~({L4: t} {R5: n})~", "1,234", "Mail 1,234"},
      {"left, full", R"~("x" {L5: n} "|")~", "1,234", "x 1,234|"},
      {"centred, full", R"~("x" {C5: n} "|")~", "1,234", "x 1,234|"},
      // One over and far over: whole, never cut.
      {"right, one over", R"~({L4: t} {R4: n})~", "12345", "Mail 12345"},
      {"left, one over", R"~("x" {L4: n} "|")~", "12345", "x 12345|"},
      {"centred, one over", R"~("x" {C4: n} "|")~", "12345", "x 12345|"},
      {"right, far over", R"~({L4: t} {R9: n})~", "3,000,000,000",
       "Mail 3,000,000,000"},
      {"left, far over", R"~("x" {L9: n} "|")~", "3,000,000,000",
       "x 3,000,000,000|"},
      {"centred, far over", R"~("x" {C9: n} "|")~", "3,000,000,000",
       "x 3,000,000,000|"},
      // What counts as text: a number, a label, an accented letter, text
      // behind an escape sequence (which takes no column).
      {"after a number", R"~({R4: m} {R5: n})~", "1,234", "  12 1,234"},
      {"labelled", R"~("1.14a" {R9: "Totals: " n})~", "9", "1.14a Totals: 9"},
      {"after an accented letter", R"~("caf" `82` {R4: n})~", "1234",
       "caf\x82 1234"},
      {"text behind an escape", R"~("x" `ESC[37m` {R5: n})~", "1,234",
       "x\x1B[37m 1,234"},
      // A blank, a frame character or nothing before it: nothing to part.
      {"after a blank", R"~("x " {R4: n})~", "12345", "x 12345"},
      {"after fill", R"~({L6: t} {R4: n})~", "12345", "Mail  12345"},
      {"after a frame edge", R"~(`B3` {R4: n})~", "1234",
       "\xB3"
       "1234"},
      {"after a frame edge and an escape", R"~(`DD ESC[37;40m` {R4: n})~",
       "12345",
       "\xDD\x1B[37;40m"
       "12345"},
      {"at the start", R"~({R4: n} "|")~", "12345", "12345|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemplateValues v;
    v.Set("t", "Mail").SetNumber("m", "12").SetNumber("n", c.number);
    EXPECT_EQ(c.expected, RenderTemplateLine(c.line, v));
  }
}

TEST(LineTemplateTest, TextOnlyLinesAndLineEnds) {
  TemplateValues v;
  v.Set("text", "hi");
  TemplateLines lines = {"\"a\"", "*(text)* {L3: text}", "\"b\""};
  EXPECT_EQ("a\r\nb\r\n", RenderTemplateLines(lines, v, false));
  EXPECT_EQ("a\r\nhi \r\nb\r\n", RenderTemplateLines(lines, v, true));
}

TEST(LineTemplateTest, CheckFindsMalformedLines) {
  EXPECT_EQ("", CheckTemplateLine("`D6 C4×77 B7` {C77: name} \"x\""));
  EXPECT_NE("", CheckTemplateLine("`D6 C4x77`"));
  EXPECT_NE("", CheckTemplateLine("\"unclosed"));
  EXPECT_NE("", CheckTemplateLine("{X4: name}"));
  EXPECT_NE("", CheckTemplateLine("{L4 name}"));
  EXPECT_NE("", CheckTemplateLine("name"));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The memo gives back its last rendering only while every value the lines
// use is the same; a value the lines do not use does not matter.
TEST(TemplateMemoTest, RendersAnewOnlyWhenAUsedValueChanges) {
  const TemplateLines row = {R"~({R4: area} " " {L6: desc})~"};
  const TemplateLines other = {R"~("<" {desc} ">")~"};
  EXPECT_EQ((std::vector<std::string>{"area", "desc"}),
            TemplateVariableNames(row));
  TemplateMemo memo;
  TemplateValues values;
  values.SetNumber("area", "7").Set("desc", "Files").Set("level", "10");
  EXPECT_EQ("   7 Files \r\n", memo.Render(row, values));
  values.Set("level", "20");
  EXPECT_EQ("   7 Files \r\n", memo.Render(row, values));
  values.Set("desc", "Games");
  EXPECT_EQ("   7 Games \r\n", memo.Render(row, values));
  // Being a number matters: the same text may render wider.
  values.Set("area", "12345");
  EXPECT_EQ("1234 Games \r\n", memo.Render(row, values));
  values.SetNumber("area", "12345");
  EXPECT_EQ("12345 Games \r\n", memo.Render(row, values));
  EXPECT_EQ("<Games>\r\n", memo.Render(other, values));
  EXPECT_TRUE(memo.Uses("desc"));
  EXPECT_FALSE(memo.Uses("area"));
  EXPECT_FALSE(memo.Uses("level"));
}

}  // namespace
}  // namespace vantrel
