// What every pass works with, handed down explicitly: the settings, the node
// record, the screen, the file layer, the clock, child processes and the
// console's error stream.
#ifndef VANTREL_RUN_RUN_CONTEXT_H_
#define VANTREL_RUN_RUN_CONTEXT_H_

#include <ostream>
#include <string>

#include "board/node_record.h"
#include "run/settings.h"
#include "support/clock.h"

namespace vantrel {

class DiskInterface;
class ProcessRunner;
class Screen;

struct RunContext {
  Settings settings;
  NodeRecord node;
  Screen& screen;
  DiskInterface& disk;
  ProcessRunner& processes;
  Clock& clock;
  // Where plain one-line reports go: error boxes when no terminal shows the
  // screen, and the run-time I/O error line.
  std::ostream& err;
  // True when the screen is mirrored to a terminal; error boxes are then
  // seen there and not repeated on the error stream.
  bool console_is_terminal = false;
  // Set when a listing could not be written or the host's archiver did not
  // make the archive: the run goes on and keeps the old file, and a
  // completed run then ends with the write-failure exit code.
  bool write_failed = false;
};

}  // namespace vantrel

#endif  // VANTREL_RUN_RUN_CONTEXT_H_
