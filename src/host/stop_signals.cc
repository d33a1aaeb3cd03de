#include "host/stop_signals.h"

#include <signal.h>

#include <string>

namespace vantrel {

namespace {

// The one piece of state a signal handler may share with the program.
volatile sig_atomic_t received_stop_signal = 0;

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

void NoteStopSignal(int signal_number) {
  // A second signal keeps the first one's number: the run is already
  // stopping.
  if (received_stop_signal == 0) received_stop_signal = signal_number;
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action = {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls: no read or write of the run has to expect
  // EINTR.  The archiver's wait polls, so it sees the signal all the same.
  action.sa_flags = SA_RESTART;
  for (int signal_number : kStopSignals)
    ::sigaction(signal_number, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

int ReceivedStopSignal() { return received_stop_signal; }

const char* StopSignalName(int signal_number) {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

int StoppedExitCode(int signal_number) { return 128 + signal_number; }

Status StopStatus(int signal_number) {
  if (signal_number == 0) return Status();
  return Status::EndedEarly(
      StoppedExitCode(signal_number),
      std::string("stopped by ") + StopSignalName(signal_number));
}

}  // namespace vantrel
