// The framed header at the top of a rewritten file listing, in seven styles.
// Every style is one table of lines in the bulletin line notation; lines
// marked *(text)* appear only when the sysop's header text is shown.
#ifndef VANTREL_FILEAREAS_LISTING_HEADER_STYLES_H_
#define VANTREL_FILEAREAS_LISTING_HEADER_STYLES_H_

#include <string>

#include "fileareas/file_area_types.h"
#include "support/line_template.h"

namespace vantrel {

class ListingWriter;
struct Settings;

// One header style: its lines, the text line marked.
struct ListingHeaderStyle {
  TemplateLines lines;
};

constexpr int kListingHeaderStyleCount = 7;

// Style 1 to kListingHeaderStyleCount, as SelectedStyle() gives it with that
// count; nullptr for 0 (no style) or any other number.
const ListingHeaderStyle* FindListingHeaderStyle(int style);

// The variables the header lines use, for one area.
TemplateValues ListingHeaderValues(const Settings& settings,
                                   const CurrentArea& area,
                                   const ListingCounts& counts);

// The header's bytes, every line ended with CR LF, in the style HeaderStyle
// selects; empty when it selects no style.
std::string AreaHeaderText(const Settings& settings, const CurrentArea& area,
                           const ListingCounts& counts);

// Writes the header to the new listing.  Returns the writer's DOS error.
int WriteAreaHeader(ListingWriter& listing, const Settings& settings,
                    const CurrentArea& area, const ListingCounts& counts);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_LISTING_HEADER_STYLES_H_
