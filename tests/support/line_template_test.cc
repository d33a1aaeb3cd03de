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
  EXPECT_EQ("\xCD" "ab" "\xCD\xCD",
            RenderTemplateLine("{C5/CD: name}", v));
  EXPECT_EQ("00ab", RenderTemplateLine("{R4/0: name}", v));
  EXPECT_EQ("  T: 1,234", RenderTemplateLine("{R10: \"T: \" total}", v));
  EXPECT_EQ("ab", RenderTemplateLine("{name}", v));
}

TEST(LineTemplateTest, EscapesCountTowardFieldWidth) {
  TemplateValues v;
  v.Set("total", "7");
  std::string line = RenderTemplateLine("{R12: \"T: \" `ESC[37m` total}", v);
  EXPECT_EQ("   T: \x1B[37m" "7", line);
  EXPECT_EQ(12u, line.size());
  EXPECT_EQ(7, ScreenColumns(line));
}

TEST(LineTemplateTest, CutUnlessNeverCut) {
  TemplateValues v;
  v.Set("desc", "abcdef").Set("area", "12345", /*never_cut=*/true);
  EXPECT_EQ("abcd", RenderTemplateLine("{R4: desc}", v));
  EXPECT_EQ("bcd", RenderTemplateLine("{C3: desc}", v));
  EXPECT_EQ("12345", RenderTemplateLine("{R4: area}", v));
  v.Set("area", "7", true);
  EXPECT_EQ("   7", RenderTemplateLine("{R4: area}", v));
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
  values.Set("area", "7", true).Set("desc", "Files").Set("level", "10");
  EXPECT_EQ("   7 Files \r\n", memo.Render(row, values));
  values.Set("level", "20");
  EXPECT_EQ("   7 Files \r\n", memo.Render(row, values));
  values.Set("desc", "Games");
  EXPECT_EQ("   7 Games \r\n", memo.Render(row, values));
  // Never-cut matters: the same text may render wider.
  values.Set("area", "12345", false);
  EXPECT_EQ("1234 Games \r\n", memo.Render(row, values));
  values.Set("area", "12345", true);
  EXPECT_EQ("12345 Games \r\n", memo.Render(row, values));
  EXPECT_EQ("<Games>\r\n", memo.Render(other, values));
  EXPECT_TRUE(memo.Uses("desc"));
  EXPECT_FALSE(memo.Uses("area"));
  EXPECT_FALSE(memo.Uses("level"));
}

}  // namespace
}  // namespace vantrel
