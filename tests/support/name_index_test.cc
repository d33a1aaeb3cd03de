#include "support/name_index.h"

#include <gtest/gtest.h>

#include <string>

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
      {"DOOM2.ZIP", "Doom2.Zip"}, {"doom2.zip", "Doom2.Zip"},
      {"README.TXT", "readme.txt"}, {"x", "X"},
      {"DOOM2.ZI", ""}, {"DOOM2.ZIPX", ""}, {".", ""}, {"", ""},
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

// Names differing only in case are one ambiguous entry giving the smallest,
// whatever order they come in; the same name twice is not ambiguous.
TEST(NameIndexTest, NamesDifferingInCaseGiveTheSmallest) {
  for (bool reversed : {false, true}) {
    NameIndex index;
    const char* names[] = {"twice.txt", "TWICE.TXT", "Twice.Txt"};
    for (int i = 0; i < 3; ++i) index.Add(names[reversed ? 2 - i : i]);
    index.Add("once.txt");
    index.Add("once.txt");
    bool ambiguous = false;
    EXPECT_EQ("TWICE.TXT", index.Find("twice.TXT", &ambiguous));
    EXPECT_TRUE(ambiguous);
    EXPECT_EQ("once.txt", index.Find("ONCE.TXT", &ambiguous));
    EXPECT_FALSE(ambiguous);
    EXPECT_EQ(2u, index.size());
  }
}

// The table grows as names come, and every name is found again.
TEST(NameIndexTest, ManyNamesAreAllFound) {
  NameIndex index;
  for (int i = 0; i < 20000; ++i) index.Add("File_" + std::to_string(i) + ".Zip");
  EXPECT_EQ(20000u, index.size());
  bool ambiguous = false;
  for (int i = 0; i < 20000; ++i) {
    const std::string asked = "FILE_" + std::to_string(i) + ".ZIP";
    ASSERT_EQ("File_" + std::to_string(i) + ".Zip", index.Find(asked, &ambiguous));
  }
  EXPECT_TRUE(index.Find("FILE_20000.ZIP", &ambiguous).empty());
}

}  // namespace
}  // namespace vantrel
