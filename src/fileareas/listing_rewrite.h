// The listing rewrite: reads the backup back and writes the new listing
// under its header, cleaned; hands the area to the master list and the
// file-area bulletins on the way.
#ifndef VANTREL_FILEAREAS_LISTING_REWRITE_H_
#define VANTREL_FILEAREAS_LISTING_REWRITE_H_

#include <functional>
#include <string_view>

#include "fileareas/file_area_types.h"
#include "support/status.h"

namespace vantrel {

struct RunContext;

Status RewriteListing(RunContext& ctx, FileAreaPass& pass);

// Waits for the listing handed over last to be in place (or given up) and
// lets out what waited for it, in order: its " Cannot Write" line and its
// record block, then what came after it.  With `pass.commitsLater` the
// rewrite hands each new listing over and settles the one before first.
void SettleCommit(RunContext& ctx, FileAreaPass& pass);

// Runs `output` now, or once the listing handed over is settled when one
// is: an area's outputs that must follow the error line of the area before.
void AfterPendingCommit(FileAreaPass& pass, std::function<void()> output);

// Where the rewrite hands an area on: the master list and the file-area
// bulletins.  RewriteListing above uses the real ones; tests record them.
class AreaHandOvers {
 public:
  virtual ~AreaHandOvers() = default;
  virtual Status BeginMasterListArea(RunContext& ctx, FileAreaPass& pass) = 0;
  virtual Status AddAreaToFileLists(RunContext& ctx, FileAreaPass& pass) = 0;
  virtual Status CopyToMasterList(RunContext& ctx, FileAreaPass& pass,
                                  std::string_view line) = 0;
};

Status RewriteListing(RunContext& ctx, FileAreaPass& pass,
                      AreaHandOvers& hand_overs);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_LISTING_REWRITE_H_
