/*
 * Turns the signal of a resized terminal into a flag that the program polls; the size itself is
 * read by a separate call, not in the handler.
 */
#include "host/window_change.h"

#include <signal.h>
#include <sys/ioctl.h>

namespace vantrel {

namespace {

// Set by the handler, cleared by the one who asks.
volatile sig_atomic_t window_changed = 0;

void NoteWindowChange(int) { window_changed = 1; }

}  // namespace

void InstallWindowChangeHandler() {
  struct sigaction action = {};
  action.sa_handler = NoteWindowChange;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, nullptr);
}

bool TakeWindowChange() {
  if (!window_changed) return false;
  // Cleared before the caller can act on the change, so a later signal counts for the next call.
  window_changed = 0;
  return true;
}

WindowSize WindowSizeOf(int fd) {
  struct winsize size = {};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return WindowSize();
  return WindowSize{size.ws_col, size.ws_row};
}

}  // namespace vantrel
