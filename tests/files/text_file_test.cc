#include "files/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// A file over a string, which can fail its reads from a given offset on.
class StringInput : public InputFile {
 public:
  explicit StringInput(std::string bytes) : bytes_(std::move(bytes)) {}
  int Size(int64_t* size) override {
    *size = static_cast<int64_t>(bytes_.size());
    return 0;
  }
  int Read(char* buffer, size_t n, size_t* got) override {
    *got = 0;
    if (pos_ >= fail_from) return 30;  // read fault
    *got = std::min(n, bytes_.size() - std::min(pos_, bytes_.size()));
    std::copy_n(bytes_.data() + pos_, *got, buffer);
    pos_ += *got;
    return 0;
  }
  int Seek(int64_t offset) override {
    ++seeks;
    pos_ = static_cast<size_t>(offset);
    return 0;
  }
  int Close() override { return 0; }

  size_t fail_from = static_cast<size_t>(-1);
  int seeks = 0;

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

struct ReadLines {
  std::vector<std::string> lines;
  bool byte_order_mark = false;
  int error = 0;
};

ReadLines ReadAll(StringInput* file) {
  auto reader = std::make_unique<LineReader>(file);
  ReadLines result;
  std::string line;
  while (reader->Next(&line, &result.error)) result.lines.push_back(line);
  result.byte_order_mark = reader->began_with_byte_order_mark();
  // The end stays the end.
  int error = 0;
  EXPECT_FALSE(reader->Next(&line, &error));
  return result;
}

ReadLines ReadAll(const std::string& bytes) {
  StringInput file(bytes);
  return ReadAll(&file);
}

using Lines = std::vector<std::string>;

TEST(LineReaderTest, LineEnds) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      // A last line without a line end counts; an empty line is a line.
      {"a\r\n\r\nlast", {"a", "", "last"}},
      {"\n\n", {"", ""}},
      // LF CR is two line ends, CR LF one.
      {"a\n\rb\r\n\nc", {"a", "", "b", "", "c"}},
      {"mixed\r\nends\nin\rone\r\n", {"mixed", "ends", "in", "one"}},
      // NUL and every other byte belong to the line.
      {std::string("a\0b\x02"
                   "c\xFF\r\n",
                   8),
       {std::string("a\0b\x02"
                    "c\xFF",
                    6)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ReadLines read = ReadAll(c.bytes);
    EXPECT_EQ(0, read.error);
    EXPECT_EQ(c.lines, read.lines);
  }
}

TEST(LineReaderTest, EndMarks) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      // 1Ah ends the text when only end marks, line ends and NUL follow.
      {"a\r\n\x1A", {"a"}},
      {"a\x1A", {"a"}},
      {std::string("a\r\n\x1A\x1A\r\n\0\0\x1A\n", 11), {"a"}},
      {"\x1A"
       "a\r\n",
       {"a"}},
      // Otherwise the run is dropped and reading goes on; between two
      // bytes of a line it ends the line.
      {"last\x1A"
       "NEW.ZIP\r\n",
       {"last", "NEW.ZIP"}},
      {"last\x1A\x1A\x1A"
       "NEW.ZIP",
       {"last", "NEW.ZIP"}},
      {"old\r\n\x1A"
       "NEW.ZIP\n",
       {"old", "NEW.ZIP"}},
      {"old\x1A\r\nNEW.ZIP\r\n", {"old", "NEW.ZIP"}},
      // A CR and its LF stay one line end across a dropped run.
      {"old\r\x1A\nNEW.ZIP", {"old", "NEW.ZIP"}},
      // Line ends behind a dropped run are lines like any other.
      {"old\r\n\x1A\r\n\r\nNEW\x1A\r\n", {"old", "", "", "NEW"}},
      {std::string("old\x1A\0NEW", 8), {"old", std::string("\0NEW", 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ReadLines read = ReadAll(c.bytes);
    EXPECT_EQ(0, read.error);
    EXPECT_EQ(c.lines, read.lines);
  }
}

TEST(LineReaderTest, ByteOrderMarkAtTheVeryStartOnly) {
  struct Case {
    std::string bytes;
    bool mark;
    Lines lines;
  } cases[] = {
      {"\xEF\xBB\xBF"
       "ONE.ZIP\r\n",
       true,
       {"ONE.ZIP"}},
      {"\xEF\xBB\xBF", true, {}},
      {"\xEF\xBB\xBF\r\n", true, {""}},
      {"\xEF\xBB\xBF\x1A"
       "A\n",
       true,
       {"A"}},
      {"\xEF\xBB", false, {"\xEF\xBB"}},
      {"A\r\n\xEF\xBB\xBF"
       "B",
       false,
       {"A", "\xEF\xBB\xBF"
             "B"}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", true, {"\xEF\xBB\xBF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    ReadLines read = ReadAll(c.bytes);
    EXPECT_EQ(c.mark, read.byte_order_mark);
    EXPECT_EQ(c.lines, read.lines);
  }
  // Told that the file has none, the reader keeps such bytes in the line.
  StringInput file("\xEF\xBB\xBF"
                   "ONE.ZIP\r\n");
  LineReader reader(&file, /*takes_byte_order_mark=*/false);
  std::string line;
  int error = 0;
  ASSERT_TRUE(reader.Next(&line, &error));
  EXPECT_EQ("\xEF\xBB\xBF"
            "ONE.ZIP",
            line);
  EXPECT_FALSE(reader.began_with_byte_order_mark());
}

// Whatever the buffer holds at the moment, the same lines: line ends,
// marks and runs of padding on both sides of every refill, and runs of
// padding far longer than the buffer, with text behind them or not.
TEST(LineReaderTest, LooksAheadAcrossRefills) {
  constexpr size_t kBuffer = 65536;
  for (size_t at : {kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1}) {
    SCOPED_TRACE(at);
    std::string head(at - 1, 'x');
    ReadLines crlf = ReadAll(head + "\r\nB");
    EXPECT_EQ((Lines{head, "B"}), crlf.lines);
    ReadLines split = ReadAll(head + "a\x1A"
                                     "B");
    EXPECT_EQ((Lines{head + "a", "B"}), split.lines);
    ReadLines end = ReadAll(head + "a\x1A\r\n");
    EXPECT_EQ((Lines{head + "a"}), end.lines);
  }
  const std::string padding = std::string(3 * kBuffer + 17, '\0') + "\r\n";
  StringInput behind("A\r\n\x1A" + padding + "B\r\n\x1A" + padding);
  ReadLines read = ReadAll(&behind);
  ASSERT_EQ(3u, read.lines.size());
  EXPECT_EQ("A", read.lines[0]);
  EXPECT_EQ(std::string(3 * kBuffer + 17, '\0'), read.lines[1]);
  EXPECT_EQ("B", read.lines[2]);
  EXPECT_EQ(1, behind.seeks);  // back once, after the one look past the buffer
  StringInput final_run("A\r\n\x1A" + padding + "\x1A" + padding);
  EXPECT_EQ(Lines{"A"}, ReadAll(&final_run).lines);
}

// read_as_written() says whether the lines, each with CR LF behind it (and
// the mark in front where the file began with it), give the file's bytes
// back: on every input, drawn from the bytes that matter to the reader,
// and across the buffer's end.
TEST(LineReaderTest, ReadAsWrittenExactlyWhenTheLinesGiveTheBytesBack) {
  auto check = [](const std::string& bytes) {
    StringInput file(bytes);
    auto reader = std::make_unique<LineReader>(&file);
    std::string line, rebuilt;
    int error = 0;
    while (reader->Next(&line, &error)) rebuilt += line + "\r\n";
    ASSERT_EQ(0, error);
    if (reader->began_with_byte_order_mark())
      rebuilt.insert(0, std::string(kByteOrderMark));
    EXPECT_EQ(rebuilt == bytes, reader->read_as_written())
        << testing::PrintToString(bytes);
  };
  const char kBytes[] = {'a', '\r', '\n', '\x1A', '\0', '\xEF', '\xBB', '\xBF'};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    if (next() % 4 == 0) bytes = std::string(kByteOrderMark);
    const size_t length = next() % 12;
    for (size_t i = 0; i < length; ++i)
      bytes.push_back(next() % 3 == 0 ? kBytes[next() % sizeof(kBytes)] : 'a');
    // Often whole lines, which is where the answer is yes.
    if (next() % 2 == 0) bytes += "\r\n";
    check(bytes);
    if (HasFailure()) return;
  }
  constexpr size_t kBuffer = 65536;
  for (size_t at : {kBuffer - 2, kBuffer - 1, kBuffer, kBuffer + 1}) {
    SCOPED_TRACE(at);
    const std::string head(at - 1, 'x');
    for (const char* tail : {"\r\nB\r\n", "\rB\r\n", "\r\n", "\r", "\n\r\n",
                             "\x1A\r\n", "\r\x1A\n"})
      check(head + tail);
  }
}

TEST(LineReaderTest, ReadErrorsEndTheLines) {
  StringInput file("A\r\n" + std::string(70000, 'b') + "\r\n");
  file.fail_from = 65536;
  ReadLines read = ReadAll(&file);
  EXPECT_EQ(30, read.error);
  EXPECT_EQ(Lines{"A"}, read.lines);
  // Also when the error comes while looking past an end mark.
  StringInput ahead("A\r\n\x1A" + std::string(70000, '\0') + "B");
  ahead.fail_from = 65536;
  read = ReadAll(&ahead);
  EXPECT_EQ(30, read.error);
  EXPECT_EQ(Lines{"A"}, read.lines);
}

}  // namespace
}  // namespace vantrel
