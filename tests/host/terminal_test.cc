/*
 * Checks how a Screen is copied to a terminal as escape sequences, and how the drawing mode and
 * character set are chosen from the environment. Drawing calls go to the Screen, which passes
 * changes to the attached TerminalMirror; the mirror writes to a Capture, whose Take returns the
 * new bytes for comparison. A TestWindow stands in for the real window, so a resize can be staged
 * between two changes. Each test detaches the mirror with SetMirror(nullptr) before the mirror is
 * destroyed, so that the screen keeps no pointer to it.
 */
#include "host/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace colour;

// Collects what a mirror writes.
class Capture {
 public:
  Capture() : file_(open_memstream(&data_, &size_)) {}
  // Closing comes first because fclose still flushes into the buffer and updates data_; the buffer
  // that open_memstream allocated is then the caller's to free.
  ~Capture() {
    std::fclose(file_);
    std::free(data_);
  }
  FILE* file() { return file_; }
  // What was written since the last call.
  std::string Take() {
    // open_memstream brings data_ and size_ up to date only on a flush or close, so reading them
    // without this could miss output or use an old buffer.
    std::fflush(file_);
    std::string all(data_, size_);
    std::string fresh = all.substr(taken_);
    // The stream is never rewound, so the total length so far is where the next call's new text
    // begins.
    taken_ = all.size();
    return fresh;
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t taken_ = 0;
  // Must stay declared after data_ and size_: members are initialised in this order, and their
  // initialisers would otherwise overwrite what open_memstream stored in them.
  FILE* file_;
};

TEST(TerminalMirrorTest, DrawsEverythingOnceThenOnlyChanges) {
  Capture out;
  Screen screen;
  {
    TerminalMirror mirror(out.file(), ScreenCharset::kUtf8, /*colour=*/true);
    screen.SetMirror(&mirror);
    screen.DrawBox(1, 1, 80, 3, kLightCyan, kBlue, 2);
    std::string first = out.Take();
    // Found at offset 0: the reset and the clearing of the terminal come before any cell is drawn.
    EXPECT_EQ(0u, first.find("\x1b[0m\x1b[2J"));
    EXPECT_NE(std::string::npos, first.find("\x1b[1;1H"));
    EXPECT_NE(std::string::npos, first.find("\x1b[25;1H"));  // all rows
    EXPECT_NE(std::string::npos, first.find("\x1b[0;96;44m╔═══"));
    EXPECT_NE(std::string::npos, first.find("║"));

    screen.WriteAt(10, 2, kRed, kLightGrey, "Hi");
    std::string second = out.Take();
    // One positioned run of two cells, red on light grey, then the cursor.
    EXPECT_EQ("\x1b[2;10H\x1b[0;31;47mHi\x1b[1;1H", second);

    // The same text in the same colours changes no cell, so not even a cursor move is written.
    screen.WriteAt(10, 2, kRed, kLightGrey, "Hi");
    EXPECT_EQ("", out.Take());

    screen.HideCursor();
    EXPECT_EQ("\x1b[?25l", out.Take());
    // A hidden cursor is still followed: its new position is written, row before column, without
    // showing it.
    screen.MoveCursor(5, 7);
    EXPECT_EQ("\x1b[7;5H", out.Take());
    screen.SetMirror(nullptr);
  }
  // With the mirror detached and destroyed, the terminal is left with colours reset, the cursor
  // shown and the last row ended by a newline.
  EXPECT_EQ("\x1b[0m\x1b[?25h\x1b[25;1H\n", out.Take());
}

// The same six code page 437 bytes go through each set. kCp437 passes them on except the control
// code 0x01, which becomes a blank; kAscii uses lookalikes, turning both 0xB0 and 0xDB into # and
// the accented letter into a question mark.
TEST(TerminalMirrorTest, CharacterSets) {
  struct Case {
    ScreenCharset charset;
    const char* shown;
  } cases[] = {
      {ScreenCharset::kUtf8, "─║☺░█é"},
      {ScreenCharset::kCp437, "\xC4\xBA \xB0\xDB\x82"},
      {ScreenCharset::kAscii, "-| ##?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Capture out;
    Screen screen;
    TerminalMirror mirror(out.file(), c.charset, /*colour=*/true);
    screen.SetMirror(&mirror);
    screen.WriteAt(1, 1, kLightGrey, kBlack, "\xC4\xBA\x01\xB0\xDB\x82");
    EXPECT_NE(std::string::npos,
              out.Take().find(std::string("\x1b[0;37;40m") + c.shown));
    screen.SetMirror(nullptr);
  }
}

// Drawing needs a terminal, a TERM that is neither empty nor "dumb", and a window of at least 80
// by 25. A 0 in either dimension means the size is unknown and passes, so {0, 10} is drawn
// although 10 rows would be too few. A non-empty NO_COLOR then only turns colour into monochrome;
// it never brings back a screen that is already plain.
TEST(ChooseDrawingTest, TerminalTermNoColorAndWindow) {
  using D = ScreenDrawing;
  struct Case {
    const char* what;
    bool is_terminal;
    const char* term;
    const char* no_color;
    WindowSize size;
    ScreenDrawing drawing;
  } cases[] = {
      {"80x25", true, "xterm", nullptr, {80, 25}, D::kColour},
      {"larger", true, "xterm", nullptr, {200, 60}, D::kColour},
      {"size unknown", true, "xterm", nullptr, {0, 0}, D::kColour},
      {"0 rows", true, "vt100", nullptr, {132, 0}, D::kColour},
      {"0 columns", true, "vt100", nullptr, {0, 10}, D::kColour},
      {"79 columns", true, "xterm", nullptr, {79, 25}, D::kPlain},
      {"24 rows", true, "xterm", nullptr, {80, 24}, D::kPlain},
      {"60x18", true, "xterm", nullptr, {60, 18}, D::kPlain},
      {"no terminal", false, "xterm", nullptr, {80, 25}, D::kPlain},
      {"TERM unset", true, nullptr, nullptr, {80, 25}, D::kPlain},
      {"TERM empty", true, "", nullptr, {80, 25}, D::kPlain},
      {"TERM=dumb", true, "dumb", nullptr, {80, 25}, D::kPlain},
      {"TERM=dumb, NO_COLOR", true, "dumb", "1", {80, 25}, D::kPlain},
      {"NO_COLOR", true, "xterm", "1", {80, 25}, D::kMonochrome},
      {"NO_COLOR empty", true, "xterm", "", {80, 25}, D::kColour},
      {"NO_COLOR, small", true, "xterm", "yes", {40, 25}, D::kPlain},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.drawing,
              ChooseDrawing(c.is_terminal, c.term, c.no_color, c.size))
        << c.what;
}

// LC_ALL, LC_CTYPE and LANG are tried in that order, and an empty value counts as unset. With none
// set the answer is UTF-8; otherwise the deciding value is matched without regard to case, and one
// that names neither UTF-8 nor code page 437 gives ASCII. So {"", "C", "en_US.UTF-8"} is ASCII:
// LC_CTYPE decides and LANG is not looked at.
TEST(ChooseCharsetTest, FirstSetLocaleVariableDecides) {
  using C = ScreenCharset;
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    ScreenCharset charset;
  } cases[] = {
      {nullptr, nullptr, nullptr, C::kUtf8},
      {"", "", "", C::kUtf8},
      {nullptr, nullptr, "en_US.UTF-8", C::kUtf8},
      {nullptr, nullptr, "de_DE.utf8", C::kUtf8},
      {nullptr, nullptr, "C.Utf-8", C::kUtf8},
      {nullptr, nullptr, "C", C::kAscii},
      {nullptr, nullptr, "POSIX", C::kAscii},
      {nullptr, nullptr, "en_US.ISO-8859-1", C::kAscii},
      {nullptr, nullptr, "en_US", C::kAscii},
      {nullptr, nullptr, "CP437", C::kCp437},
      {nullptr, nullptr, "en_US.ibm437", C::kCp437},
      {"C", nullptr, "en_US.UTF-8", C::kAscii},
      {"", "C", "en_US.UTF-8", C::kAscii},
      {"", "", "C", C::kAscii},
      {"en_US.UTF-8", "C", "C", C::kUtf8},
      {nullptr, "IBM437", "C", C::kCp437},
  };
  for (const Case& c : cases) {
    // Keeps unset and empty apart in a failure message, and avoids building a std::string from a
    // null pointer.
    auto text = [](const char* v) {
      return v ? "\"" + std::string(v) + "\"" : std::string("unset");
    };
    EXPECT_EQ(c.charset, ChooseCharset(c.lc_all, c.lc_ctype, c.lang))
        << "LC_ALL " << text(c.lc_all) << ", LC_CTYPE " << text(c.lc_ctype)
        << ", LANG " << text(c.lang);
  }
}

TEST(TerminalMirrorTest, MonochromeWritesNoColour) {
  Capture out;
  Screen screen;
  {
    TerminalMirror mirror(out.file(), ScreenCharset::kUtf8, /*colour=*/false);
    screen.SetMirror(&mirror);
    screen.DrawBox(20, 7, 66, 14, kBlack, kRed, 2);
    screen.WriteAt(22, 10, kCyan, kRed, "File Error....");
    screen.SetMirror(nullptr);
  }
  std::string all = out.Take();
  EXPECT_NE(std::string::npos, all.find("╔═══"));
  EXPECT_NE(std::string::npos, all.find("File Error...."));
  // Every SGR sequence is the bare reset.
  for (size_t at = all.find("\x1b["); at != std::string::npos;
       at = all.find("\x1b[", at + 1)) {
    // The search starts after the two bytes of the introducer and skips digits, semicolons and
    // question marks, stopping at the letter that ends the sequence. For a bare reset that is at +
    // 3, giving a substring of 4 bytes.
    size_t end = all.find_first_of("ABCDEFGHJKSTfhlm", at + 2);
    ASSERT_NE(std::string::npos, end);
    if (all[end] == 'm') {
      EXPECT_EQ("\x1b[0m", all.substr(at, end - at + 1));
    }
  }
}

// The window as a test sets it, with the change the signal would note.
struct TestWindow {
  WindowSize size{80, 25};
  bool changed = false;
  // The first function reports a change once and clears it; the second gives the current size.
  // Both hold a pointer to this object, so it must outlive the mirror, and the tests declare it
  // first.
  WindowWatch Watch() {
    return WindowWatch{[this] { return std::exchange(changed, false); },
                       [this] { return size; }};
  }
  void Resize(int columns, int rows) {
    size = {columns, rows};
    changed = true;
  }
};

TEST(TerminalMirrorTest, ResizeThatFitsDrawsTheWholeScreenAnew) {
  Capture out;
  Screen screen;
  TestWindow window;
  TerminalMirror mirror(out.file(), ScreenCharset::kUtf8, true, window.Watch());
  screen.SetMirror(&mirror);
  screen.WriteAt(1, 1, kCyan, kBlue, "Status");
  // Discards the first full drawing, so that the next check sees an ordinary change, which must
  // not clear the terminal.
  out.Take();
  screen.WriteAt(1, 2, kCyan, kBlue, "x");
  EXPECT_EQ(std::string::npos, out.Take().find("\x1b[2J"));

  // Only sets the size and the flag; the mirror learns of it at the next change to the screen.
  window.Resize(120, 40);
  screen.WriteAt(1, 2, kCyan, kBlue, "y");
  std::string redrawn = out.Take();
  EXPECT_EQ(0u, redrawn.find("\x1b[0m\x1b[2J"));
  // "Status" was not touched by the last write, so finding it shows that old cells are sent again
  // too.
  EXPECT_NE(std::string::npos, redrawn.find("Status"));
  EXPECT_NE(std::string::npos, redrawn.find("\x1b[25;1H"));
  EXPECT_TRUE(mirror.showing());
  screen.SetMirror(nullptr);
}

// Whatever kind of change comes first after the resize, the mirror notices the small window and
// gives up.
TEST(TerminalMirrorTest, ResizeTooSmallHandsTheTerminalBackAtOnce) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> next_change;
  } cases[] = {
      {"a write", [](Screen& s) { s.WriteAt(1, 2, kCyan, kBlue, "y"); }},
      {"the cursor shown", [](Screen& s) { s.RestoreCursor(); }},
      {"the cursor moved", [](Screen& s) { s.MoveCursor(1, 25); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Capture out;
    Screen screen;
    TestWindow window;
    int given_up = 0;
    {
      TerminalMirror mirror(out.file(), ScreenCharset::kUtf8, true,
                            window.Watch());
      mirror.OnGivenUp([&] { ++given_up; });
      screen.SetMirror(&mirror);
      // Hidden beforehand, so that RestoreCursor is a real change in its case.
      screen.HideCursor();
      screen.WriteAt(1, 1, kCyan, kBlue, "Status");
      out.Take();

      window.Resize(60, 18);
      c.next_change(screen);
      // Just the closing sequence: the change that triggered it is not drawn.
      EXPECT_EQ("\x1b[0m\x1b[?25h\x1b[25;1H\n", out.Take());
      EXPECT_FALSE(mirror.showing());
      EXPECT_EQ(1, given_up);

      // Nothing more, not even when the window grows again.
      window.Resize(100, 30);
      screen.WriteAt(1, 3, kCyan, kBlue, "later");
      screen.HideCursor();
      screen.MoveCursor(5, 5);
      screen.SetMirror(nullptr);
    }
    // Checked after the mirror is destroyed: the closing sequence was written at the give-up and
    // must not come a second time.
    EXPECT_EQ("", out.Take());
    EXPECT_EQ(1, given_up);
  }
}

}  // namespace
}  // namespace vantrel
