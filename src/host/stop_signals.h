// The signals that ask a run to stop early (SIGTERM, SIGINT, SIGHUP) and
// SIGPIPE.  A stop signal does not end the process where it stands: its
// handler only notes the signal, and the run looks at the note between its
// steps and stops at the next point where every listing is whole, so that
// no listing is left half written and the terminal is handed back.
#ifndef VANTREL_HOST_STOP_SIGNALS_H_
#define VANTREL_HOST_STOP_SIGNALS_H_

#include "support/status.h"

namespace vantrel {

// Installs the handlers of the stop signals (system calls they interrupt
// are restarted) and ignores SIGPIPE, so that a closed pipe on standard
// error makes a write of a diagnostic line fail instead of ending the run.
void InstallSignalHandlers();

// The number of the first stop signal received since the handlers were
// installed; 0 while none was.
int ReceivedStopSignal();

// The name a stop signal is known by ("SIGTERM").
const char* StopSignalName(int signal_number);

// The exit code of a run stopped by the signal: 128 plus its number, as a
// shell reports a program that a signal ended.
int StoppedExitCode(int signal_number);

// Success for 0; otherwise the status that ends a run stopped by the
// signal, with its exit code and one line that names the signal.
Status StopStatus(int signal_number);

}  // namespace vantrel

#endif  // VANTREL_HOST_STOP_SIGNALS_H_
