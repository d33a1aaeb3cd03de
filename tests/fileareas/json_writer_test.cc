#include "fileareas/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace vantrel {
namespace {

using nlohmann::json;

// Text of any bytes: control bytes, quotes, backslashes, UTF-8 and bytes
// that are no UTF-8 at all (the library writes U+FFFD for them).
std::string RandomText(std::mt19937& random) {
  static const std::string kPieces[] = {"a",
                                        "Z",
                                        "~",
                                        " ",
                                        "\"",
                                        "\\",
                                        "/",
                                        "\n",
                                        "\t",
                                        "\x01",
                                        "\x1F",
                                        "\x7F",
                                        "\xC3\xA9",
                                        "\xE2\x94\x80",
                                        "\x80",
                                        "\xFF",
                                        "\xC3",
                                        "\xF0\x9F\x98\x80",
                                        "\xED\xA0\x80",
                                        "\x02"};
  std::string text;
  const int pieces = static_cast<int>(random() % 8);
  for (int i = 0; i < pieces; ++i)
    text += kPieces[random() % std::size(kPieces)];
  return text;
}

json RandomValue(std::mt19937& random, int depth) {
  switch (random() % (depth < 4 ? 6 : 3)) {
    case 0: return RandomText(random);
    case 1:
      return static_cast<int64_t>(random()) - (int64_t{1} << 31) +
             (random() % 2 ? int64_t{1} << 40 : 0);
    case 2: return nullptr;
    case 3:
    case 4: {
      json object = json::object();
      const int members = static_cast<int>(random() % 4);
      for (int i = 0; i < members; ++i)
        object[RandomText(random)] = RandomValue(random, depth + 1);
      return object;
    }
    default: {
      json array = json::array();
      const int elements = static_cast<int>(random() % 4);
      for (int i = 0; i < elements; ++i)
        array.push_back(RandomValue(random, depth + 1));
      return array;
    }
  }
}

// Writes `value` piece by piece, or (at random) a part of it whole, and
// hands on and empties the text between calls, as a streaming caller does.
// In the compact layout a part may also come written by another writer.
void WriteValue(const json& value, std::mt19937& random, JsonWriter* writer,
                std::string* text, std::string* handed_on, bool compact) {
  handed_on->append(*text);
  text->clear();
  if (compact && random() % 5 == 0) {
    std::string part, part_handed_on;
    JsonWriter other(&part, JsonWriter::Layout::kCompact);
    WriteValue(value, random, &other, &part, &part_handed_on, compact);
    writer->Raw(part_handed_on + part);
    return;
  }
  if (!value.is_structured() || random() % 4 == 0) {
    if (value.is_string())
      writer->String(value.get<std::string>());
    else if (value.is_number_integer())
      writer->Number(value.get<int64_t>());
    else if (value.is_null())
      writer->Null();
    else
      writer->Value(value);
    return;
  }
  if (value.is_object()) {
    writer->BeginObject();
    for (const auto& [key, member] : value.items()) {
      writer->Key(key);
      WriteValue(member, random, writer, text, handed_on, compact);
    }
    writer->EndObject();
  } else {
    writer->BeginArray();
    for (const json& element : value)
      WriteValue(element, random, writer, text, handed_on, compact);
    writer->EndArray();
  }
}

// Whatever the value, piece by piece or whole (or, compact, parts written
// by another writer), the writer gives the bytes the library's own dump
// gives: compact as dump(), indented as dump(2).
TEST(JsonWriterTest, WritesTheBytesOfTheLibrarysDump) {
  std::mt19937 random(20270102);
  for (int round = 0; round < 3000; ++round) {
    const json value = RandomValue(random, 0);
    for (JsonWriter::Layout layout :
         {JsonWriter::Layout::kCompact, JsonWriter::Layout::kIndented}) {
      const bool indented = layout == JsonWriter::Layout::kIndented;
      std::string text, written;
      JsonWriter writer(&text, layout);
      WriteValue(value, random, &writer, &text, &written, !indented);
      writer.EndDocument();
      written += text;
      ASSERT_EQ(value.dump(indented ? 2 : -1, ' ', false,
                           json::error_handler_t::replace) +
                    "\n",
                written)
          << "round " << round << (indented ? ", indented" : ", compact");
    }
  }
}

// A line break asked for goes behind the comma before what follows, or
// before the closing bracket.
TEST(JsonWriterTest, LineBreaksGoBehindTheComma) {
  std::string text;
  JsonWriter w(&text, JsonWriter::Layout::kCompact);
  w.BeginObject();
  w.Key("a");
  w.BeginArray();
  for (int i = 1; i <= 2; ++i) {
    w.LineBreak();
    w.Number(i);
  }
  w.EndArray();
  w.Key("b");
  w.BeginArray();
  w.LineBreak();
  w.EndArray();
  w.EndObject();
  w.EndDocument();
  EXPECT_EQ("{\"a\":[\n1,\n2],\"b\":[\n]}\n", text);
}

}  // namespace
}  // namespace vantrel
