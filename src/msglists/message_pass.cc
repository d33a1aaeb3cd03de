#include "msglists/message_pass.h"

#include "run/run_context.h"

namespace vantrel {

Status RunMessageAreaPass(RunContext&) { return Status(); }

}  // namespace vantrel
