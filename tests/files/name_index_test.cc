#include "files/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantrel {
namespace {

TEST(NameIndexTest, FindsNamesWithoutRegardToCase) {
  NameIndex index;
  for (const char* name : {"Doom2.Zip", "readme.txt", ".", "..", "", "X"})
    index.Add(name);
  EXPECT_EQ(3u, index.size());
  struct Case {
    const char* asked;
    const char* found;  // "" for none
  } cases[] = {
      {"DOOM2.ZIP", "Doom2.Zip"},
      {"doom2.zip", "Doom2.Zip"},
      {"README.TXT", "readme.txt"},
      {"x", "X"},
      {"DOOM2.ZI", ""},
      {"DOOM2.ZIPX", ""},
      {".", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    bool ambiguous = true;
    std::string_view found = index.Find(c.asked, &ambiguous);
    EXPECT_EQ(c.found, found) << c.asked;
    EXPECT_FALSE(ambiguous) << c.asked;
    if (!found.empty()) {
      EXPECT_EQ('\0', found.data()[found.size()]);
    }
  }
}

// Names that stand for one DOS name are one ambiguous entry, and it gives
// the name in capitals, else the lowest in byte order, whatever order the
// directory lists them in and whatever case is asked for.  A UTF-8
// spelling is judged by the CP437 name it spells.  The same name twice is
// not ambiguous.
TEST(NameIndexTest, NamesStandingForOneDosNameGiveOneByAFixedRule) {
  struct Case {
    std::vector<std::string> on_disk;
    std::vector<std::string> asked;
    std::string found;
  } cases[] = {
      {{"twice.txt", "TWICE.TXT", "Twice.Txt"},
       {"twice.txt", "Twice.TXT"},
       "TWICE.TXT"},
      {{"foo.zip", "Foo.Zip", "fOO.zip"}, {"FOO.ZIP", "foo.zip"}, "Foo.Zip"},
      {{"caf\x82.zip", "CAF\x90.ZIP"},
       {"caf\x82.zip", "CAF\x82.ZIP"},
       "CAF\x90.ZIP"},
      // The UTF-8 spelling in capitals wins over CP437 in small letters...
      {{"caf\x82.zip", "CAF\xC3\x89.ZIP"},
       {"caf\x82.zip", "CAF\x90.ZIP"},
       "CAF\xC3\x89.ZIP"},
      // ...and of two in capitals the lower bytes win.
      {{"CAF\xC3\x89.ZIP", "CAF\x90.ZIP"}, {"caf\x82.zip"}, "CAF\x90.ZIP"},
      {{"caf\xC3\xA9.zip", "Caf\xC3\xA9.zip"},
       {"CAF\x90.ZIP"},
       "Caf\xC3\xA9.zip"},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(c.found + (reversed ? " reversed" : ""));
      NameIndex index;
      std::vector<std::string> names = c.on_disk;
      if (reversed) std::reverse(names.begin(), names.end());
      for (const std::string& name : names) index.Add(name);
      index.Add("once.txt");
      index.Add("once.txt");
      for (const std::string& asked : c.asked) {
        bool ambiguous = false;
        EXPECT_EQ(c.found, index.Find(asked, &ambiguous)) << asked;
        EXPECT_TRUE(ambiguous) << asked;
      }
      bool ambiguous = true;
      EXPECT_EQ("once.txt", index.Find("ONCE.TXT", &ambiguous));
      EXPECT_FALSE(ambiguous);
    }
  }
}

// DOS upper-cases a to z and the eight CP437 letters that have a capital;
// a letter without one (â, 83h) and every other byte stay as they are.
TEST(NameIndexTest, FoldsTheCp437LettersWithACapital) {
  const unsigned char pairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                    {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92},
                                    {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& pair : pairs) {
    const std::string small =
        std::string("x") + static_cast<char>(pair[0]) + ".zip";
    const std::string capital =
        std::string("X") + static_cast<char>(pair[1]) + ".ZIP";
    EXPECT_TRUE(SameNameIgnoringCase(small, capital)) << small;
    NameIndex index;
    index.Add(capital);
    bool ambiguous = false;
    EXPECT_EQ(capital, index.Find(small, &ambiguous)) << small;
  }
  int folded = 0;
  for (int c = 0; c < 256; ++c)
    if (DosUpperCase(static_cast<unsigned char>(c)) != c) ++folded;
  EXPECT_EQ(26 + 8, folded);
  EXPECT_EQ(0x83, DosUpperCase(0x83));
  EXPECT_FALSE(SameNameIgnoringCase("\x83.ZIP", "\x8E.ZIP"));  // â is not Ä
  EXPECT_FALSE(SameNameIgnoringCase("\x9A.ZIP", "U.ZIP"));
}

// A host name in UTF-8 stands for the CP437 name it spells as well as for
// its own bytes; a name that is not UTF-8, or spells a character CP437
// lacks, stands for its bytes only.
TEST(NameIndexTest, Utf8SpellingsStandForTheirCp437Name) {
  std::string cp437;
  EXPECT_TRUE(Cp437FromUtf8("CAF\xC3\x89.ZIP", &cp437));
  EXPECT_EQ("CAF\x90.ZIP", cp437);
  EXPECT_TRUE(Cp437FromUtf8("\xE2\x96\x91\xC3\xA7\xCE\xB1", &cp437));  // ░ç α
  EXPECT_EQ("\xB0\x87\xE0", cp437);
  for (const char* not_cp437 :
       {"PLAIN.ZIP", "CAF\xC3.ZIP", "CAF\x90.ZIP", "\xE2\x82\xAC.ZIP",
        "\xC0\x80.ZIP", "\xF0\x9F\x98\x80"})
    EXPECT_FALSE(Cp437FromUtf8(not_cp437, &cp437)) << not_cp437;

  NameIndex index;
  index.Add("CAF\xC3\x89.ZIP");
  index.Add("EURO\xE2\x82\xAC.ZIP");
  bool ambiguous = false;
  for (const char* asked :
       {"caf\x82.zip", "CAF\x90.ZIP", "CAF\xC3\x89.ZIP", "caf\xC3\x89.zip"})
    EXPECT_EQ("CAF\xC3\x89.ZIP", index.Find(asked, &ambiguous)) << asked;
  EXPECT_EQ("EURO\xE2\x82\xAC.ZIP",
            index.Find("euro\xE2\x82\xAC.zip", &ambiguous));
  EXPECT_TRUE(index.Find("CAFE.ZIP", &ambiguous).empty());
  EXPECT_EQ('\0', index.Find("caf\x82.zip", &ambiguous).end()[0]);
}

// The table grows as names come, and every name is found again.
TEST(NameIndexTest, ManyNamesAreAllFound) {
  NameIndex index;
  for (int i = 0; i < 20000; ++i)
    index.Add("File_" + std::to_string(i) + ".Zip");
  EXPECT_EQ(20000u, index.size());
  bool ambiguous = false;
  for (int i = 0; i < 20000; ++i) {
    const std::string asked = "FILE_" + std::to_string(i) + ".ZIP";
    ASSERT_EQ("File_" + std::to_string(i) + ".Zip",
              index.Find(asked, &ambiguous));
  }
  EXPECT_TRUE(index.Find("FILE_20000.ZIP", &ambiguous).empty());
}

}  // namespace
}  // namespace vantrel
