#include "board/node_record.h"

#include "run/run_context.h"

namespace vantrel {

Status ReadNodeRecord(RunContext&) { return Status(); }

}  // namespace vantrel
