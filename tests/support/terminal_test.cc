/*
 * Checks how CP437 bytes become UTF-8 and what a TerminalMirror sends to a terminal as a Screen is
 * drawn on. Screen calls go through the attached mirror into a Capture, an in-memory stream, and
 * Take() hands each test just the bytes added since its previous call. The expected strings
 * therefore depend on the order of the drawing calls.
 */
#include "support/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace colour;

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

// Collects what a mirror writes.
class Capture {
 public:
  Capture() : file_(open_memstream(&data_, &size_)) {}
  ~Capture() {
    std::fclose(file_);
    std::free(data_);
  }
  FILE* file() { return file_; }
  // What was written since the last call.
  std::string Take() {
    // data_ and size_ are only brought up to date by a flush or close.
    std::fflush(file_);
    std::string all(data_, size_);
    std::string fresh = all.substr(taken_);
    taken_ = all.size();
    return fresh;
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t taken_ = 0;
  // Declared last so that the initialisers above run before open_memstream gets the addresses of
  // data_ and size_.
  FILE* file_;
};

TEST(TerminalMirrorTest, DrawsEverythingOnceThenOnlyChanges) {
  Capture out;
  Screen screen;
  {
    TerminalMirror mirror(out.file(), /*utf8=*/true);
    screen.SetMirror(&mirror);
    screen.DrawBox(1, 1, 80, 3, kLightCyan, kBlue, 2);
    std::string first = out.Take();
    EXPECT_EQ(0u, first.find("\x1b[0m\x1b[2J"));
    EXPECT_NE(std::string::npos, first.find("\x1b[1;1H"));
    EXPECT_NE(std::string::npos, first.find("\x1b[25;1H"));  // all rows
    EXPECT_NE(std::string::npos, first.find("\x1b[0;96;44m╔═══"));
    EXPECT_NE(std::string::npos, first.find("║"));

    // WriteAt takes column then row, while the escape takes row first: (10, 2) gives 2;10H.
    screen.WriteAt(10, 2, kRed, kLightGrey, "Hi");
    std::string second = out.Take();
    // One positioned run of two cells, red on light grey, then the cursor.
    EXPECT_EQ("\x1b[2;10H\x1b[0;31;47mHi\x1b[1;1H", second);

    screen.WriteAt(10, 2, kRed, kLightGrey, "Hi");
    EXPECT_EQ("", out.Take());

    screen.HideCursor();
    EXPECT_EQ("\x1b[?25l", out.Take());
    screen.MoveCursor(5, 7);
    EXPECT_EQ("\x1b[7;5H", out.Take());
    // The screen outlives the mirror, so it must drop its pointer before the block ends.
    screen.SetMirror(nullptr);
  }
  EXPECT_EQ("\x1b[0m\x1b[?25h\x1b[25;1H\n", out.Take());
}

TEST(TerminalMirrorTest, RawBytesWhenNotUtf8) {
  Capture out;
  Screen screen;
  TerminalMirror mirror(out.file(), /*utf8=*/false);
  screen.SetMirror(&mirror);
  // Without UTF-8, C4h and BAh pass through unchanged, but control byte 01h becomes a space.
  screen.WriteAt(1, 1, kLightGrey, kBlack, "\xC4\xBA\x01");
  std::string shown = out.Take();
  EXPECT_NE(std::string::npos, shown.find("\x1b[0;37;40m\xC4\xBA "));
  screen.SetMirror(nullptr);
}

}  // namespace
}  // namespace vantrel
