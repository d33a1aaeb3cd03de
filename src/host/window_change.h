// SIGWINCH: the terminal's window changed its size.  The handler only
// notes it; the terminal mirror asks at its next change of the screen.
#ifndef VANTREL_HOST_WINDOW_CHANGE_H_
#define VANTREL_HOST_WINDOW_CHANGE_H_

namespace vantrel {

// The size of a terminal's window; 0 for what it does not tell.
struct WindowSize {
  int columns = 0;
  int rows = 0;
};

// Installs the handler of SIGWINCH (system calls it interrupts are
// restarted).
void InstallWindowChangeHandler();

// True when the window changed since the last call.
bool TakeWindowChange();

// The window of the terminal on the descriptor; 0 by 0 when it cannot be
// asked.
WindowSize WindowSizeOf(int fd);

}  // namespace vantrel

#endif  // VANTREL_HOST_WINDOW_CHANGE_H_
