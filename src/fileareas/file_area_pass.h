// The file-area pass: every record of SFFArea.DAT in file order.
#ifndef VANTREL_FILEAREAS_FILE_AREA_PASS_H_
#define VANTREL_FILEAREAS_FILE_AREA_PASS_H_

#include "support/status.h"

namespace vantrel {

struct RunContext;

Status RunFileAreaPass(RunContext& ctx);

}  // namespace vantrel

#endif  // VANTREL_FILEAREAS_FILE_AREA_PASS_H_
