#include "fileareas/file_area_pass.h"

#include "run/run_context.h"
#include "run/status_screen.h"

namespace vantrel {

Status RunFileAreaPass(RunContext& ctx) {
  ShowStatus(ctx, "Thank You for using Vantrel Ver 1.14a");
  return Status();
}

}  // namespace vantrel
