#include "fileareas/listing_header_styles.h"

#include <array>

#include "core/settings.h"
#include "core/status_screen.h"
#include "fileareas/listing_lines.h"
#include "support/format.h"

namespace vantrel {

namespace {

// clang-format off
// Style 1: double-line box.
const TemplateLines kStyle1 = {
    R"~(`C9 CD×77 BB`)~",
    R"~(`BA` " " {C76: name} `BA`)~",
    R"~(`BA` " " {C76: "File Area " area " - " desc} `BA`)~",
    R"~(*(text)* `BA` " " {C76: text} `BA`)~",
    R"~(`BA` " Total Files: " {L22: files} {R40: "Total Bytes: " bytes} " " `BA`)~",
    R"~(`CC CD×77 B9`)~",
    R"~(`BA` " Filename" `20×8` "Size" `20×4` "Date" `20×5` "File Description" `20×8` "(" {version} ")" `BA`)~",
    R"~(`C8 CD×77 BC`)~",
};

// Style 2: style 1 with single vertical lines and a single-line rule.
const TemplateLines kStyle2 = {
    R"~(`D5 CD×77 B8`)~",
    R"~(`B3` " " {C76: name} `B3`)~",
    R"~(`B3` " " {C76: "File Area " area " - " desc} `B3`)~",
    R"~(*(text)* `B3` " " {C76: text} `B3`)~",
    R"~(`B3` " Total Files: " {L22: files} {R40: "Total Bytes: " bytes} " " `B3`)~",
    R"~(`C3 C4×77 B4`)~",
    R"~(`B3` " Filename" `20×8` "Size" `20×4` "Date" `20×5` "File Description" `20×8` "(" {version} ")" `B3`)~",
    R"~(`D4 CD×77 BE`)~",
};

// Style 3: a small box around the board name in the frame's top edge; no
// totals and no column titles.  `rule` is n + 4 bytes C4 for a name of n
// bytes, so the small box is n + 6 columns wide and starts in column
// ((71 - n) div 2) + 2 on all three of its lines.
const TemplateLines kStyle3 = {
    R"~({C79: `DA` rule `BF`})~",
    R"~(`D5` {C77/CD: `B5` "  " name "  " `C6`} `B8`)~",
    R"~(`B3` {C77: `C0` rule `D9`} `B3`)~",
    R"~(`B3` " " {L58: desc} "File Area: " {L4: area} `20×3 B3`)~",
    R"~(*(text)* `B3` " " {C76: text} `B3`)~",
    R"~(`B3 20×58` "(" {version} ")" `B3`)~",
    R"~(`D4 CD×77 BE`)~",
};

// Style 4: two single-line boxes inside a solid block frame.
const TemplateLines kStyle4 = {
    R"~(`DC×79`)~",
    R"~(`DB DA C4×75 BF DB`)~",
    R"~(`DB B3` {C75: "File Area " area " - " desc} `B3 DB`)~",
    R"~(*(text)* `DB B3` {C75: text} `B3 DB`)~",
    R"~(`DB B3` " Total Files: " {L22: files} {R38: "Total Bytes: " bytes} " " `B3 DB`)~",
    R"~(`DB C0 C4×75 D9 DB`)~",
    R"~(`DB×79`)~",
    R"~(`DB DA C4×75 BF DB`)~",
    R"~(`DB B3` "  Filename" `20×6` "Size" `20×4` "Date" `20×5` "File Description" `20×7` "(" {version} ")" `B3 DB`)~",
    R"~(`DB C0 C4×75 D9 DB`)~",
    R"~(`DF×79`)~",
};

// Style 5: double horizontal rules and a shadow of shade bytes.
const TemplateLines kStyle5 = {
    R"~(`D5 CD×76 B8`)~",
    R"~(`B3` {C75: name} " " `B3 DB`)~",
    R"~(`B3` {C75: "File Area " area " - " desc} " " `B3 DB`)~",
    R"~(*(text)* `B3` {C75: text} " " `B3 DB`)~",
    R"~(`C6 CD×76 B5 DB`)~",
    R"~(`B3` " Total Files: " {L22: files} {R38: "Total Bytes: " bytes} "  " `B3 DB`)~",
    R"~(`C6 CD×76 B5 DB`)~",
    R"~(`B3` "  Filename" `20×6` "Size" `20×5` "Date" `20×5` "File Description" `20×6` "(" {version} ") " `B3 DB`)~",
    R"~(`D4 CD×76 BE DB`)~",
    R"~("  " `DF×77`)~",
};

// Style 6: style 5 without the board name and without the rule between
// the title lines and the totals.
const TemplateLines kStyle6 = {
    R"~(`D5 CD×76 B8`)~",
    R"~(`B3` {C75: "File Area " area " - " desc} " " `B3 DB`)~",
    R"~(*(text)* `B3` {C75: text} " " `B3 DB`)~",
    R"~(`B3` " Total Files: " {L22: files} {R38: "Total Bytes: " bytes} "  " `B3 DB`)~",
    R"~(`C6 CD×76 B5 DB`)~",
    R"~(`B3` "  Filename" `20×6` "Size" `20×5` "Date" `20×5` "File Description" `20×6` "(" {version} ") " `B3 DB`)~",
    R"~(`D4 CD×76 BE DB`)~",
    R"~("  " `DF×77`)~",
};

// Style 7: a shadowed box with the area and totals, then a tag-letter box
// whose line runs down the left edge to an arrow at the entries' first
// column.
const TemplateLines kStyle7 = {
    R"~(`D5 CD×76 B8`)~",
    R"~(`B3` {C75: "File Area " area " - " desc} " " `B3 DB`)~",
    R"~(*(text)* `B3` {C75: text} " " `B3 DB`)~",
    R"~(`B3` " Total Files: " {L22: files} {R38: "Total Bytes: " bytes} "  " `B3 DB`)~",
    R"~(`D4 CD×76 BE DB`)~",
    R"~("  " `DF×77`)~",
    R"~(`20×6 D5 CD×66 B8 20×4`)~",
    R"~(`D5 CD×5 B5` " Use This Letter To Tag Files For Download..NO Comma Is Necessary " `B3 DB 20×3`)~",
    R"~(`B3 20×5 D4 CD×66 BE DB 20×3`)~",
    R"~(`B3 20×6 DF×68 20×3`)~",
    R"~(`B3 D5 CD×75 B8`)~",
    R"~(`B3 B3` " Filename" `20×6` "Size" `20×5` "Date" `20×5` "File Description" `20×7` "(" {version} ")" `B3 DB`)~",
    R"~(`B3 D4 CD×75 BE DB`)~",
    R"~(`1F` "  " `DF×76`)~",
};
// clang-format on

// The one index of the styles.
const std::array<ListingHeaderStyle, kListingHeaderStyleCount>
    kListingHeaderStyles = {{
        {kStyle1},
        {kStyle2},
        {kStyle3},
        {kStyle4},
        {kStyle5},
        {kStyle6},
        {kStyle7},
    }};

// The area's name as the header shows it.  It comes from the board's record
// and may hold any byte, but the header is read back with the listing at
// the next run: a CR or LF in it would end the header line early and leave
// the rest to be kept as a listing line, one more on every run, and a 1Ah
// would end the line there too, or end the listing so that the next run
// lost every entry under the header.  They are shown as blanks.
std::string HeaderAreaName(std::string name) {
  for (char& c : name)
    if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';
  return name;
}

}  // namespace

const ListingHeaderStyle* FindListingHeaderStyle(int style) {
  if (style < 1 || style > kListingHeaderStyleCount) return nullptr;
  return &kListingHeaderStyles[static_cast<size_t>(style - 1)];
}

TemplateValues ListingHeaderValues(const Settings& settings,
                                   const CurrentArea& area,
                                   const ListingCounts& counts) {
  // With names and texts within their limits no field is cut; the numbers
  // are never cut, so style 3's four-column area field widens its line for
  // an area number of five digits.
  TemplateValues values;
  values.Set("name", settings.BoardName)
      .SetNumber("area", NumberText(area.number))
      .Set("desc", HeaderAreaName(area.record.areaName))
      .Set("text", settings.HeaderText)
      .SetNumber("files", NumberText(counts.fileCount))
      .SetNumber("bytes", GroupedNumber(counts.byteTotal))
      .Set("rule", std::string(settings.BoardName.size() + 4, '\xC4'))
      .Set("version", kVersionTitle);
  return values;
}

std::string AreaHeaderText(const Settings& settings, const CurrentArea& area,
                           const ListingCounts& counts) {
  const ListingHeaderStyle* style = FindListingHeaderStyle(
      SelectedStyle(settings.HeaderStyle, kListingHeaderStyleCount));
  if (style == nullptr) return std::string();
  return RenderTemplateLines(style->lines,
                             ListingHeaderValues(settings, area, counts),
                             settings.ShowHeaderText);
}

int WriteAreaHeader(ListingWriter& listing, const Settings& settings,
                    const CurrentArea& area, const ListingCounts& counts) {
  return listing.Write(AreaHeaderText(settings, area, counts));
}

}  // namespace vantrel
