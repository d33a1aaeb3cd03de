/*
 * Checks a stream that holds diagnostic lines back until one of two releases, after which writes
 * go straight to the output. ReleaseAtEnd leaves out the lines kept as already shown on the
 * screen, while ReleaseWithShownLines writes them along with the streamed ones.
 */
#include "host/held_lines.h"

#include <sstream>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(HeldLinesTest, HeldUntilTheEndWithoutTheShownLines) {
  std::ostringstream out;
  HeldLines held(out);
  // Even a flush on the held stream lets nothing through before the release.
  held.stream() << "vantrel: drive X: is not mapped\n" << std::flush;
  held.KeepShownLine("vantrel: File Error.... Error Reading SFNode.Dat\n");
  held.stream() << "vantrel: runtime error 5\n";
  EXPECT_EQ("", out.str());
  held.ReleaseAtEnd();
  EXPECT_EQ("vantrel: drive X: is not mapped\nvantrel: runtime error 5\n",
            out.str());
  held.stream() << "after\n";
  EXPECT_EQ("vantrel: drive X: is not mapped\nvantrel: runtime error 5\n"
            "after\n",
            out.str());
}

TEST(HeldLinesTest, ScreenGivenUpRepeatsTheShownLinesInTheirOrder) {
  std::ostringstream out;
  HeldLines held(out);
  held.KeepShownLine("vantrel: Error .... one\n");
  held.stream() << "vantrel: drive X: is not mapped\n";
  // Comes after a streamed line, as "one" came before it, so the release must merge both kinds by
  // arrival.
  held.KeepShownLine("vantrel: Error .... two\n");
  held.ReleaseWithShownLines();
  held.stream() << "vantrel: Error .... three\n";
  // A later box is shown nowhere but here; kept lines no longer wait.
  held.KeepShownLine("not repeated\n");
  held.ReleaseAtEnd();
  EXPECT_EQ("vantrel: Error .... one\n"
            "vantrel: drive X: is not mapped\n"
            "vantrel: Error .... two\n"
            "vantrel: Error .... three\n",
            out.str());
}

}  // namespace
}  // namespace vantrel
