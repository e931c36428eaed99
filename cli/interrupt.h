// Ctrl+C (SIGINT) and SIGTERM during a run. The first of them asks every
// round thread to stop at the end of its current round, so that the command
// can report what ran; a second one ends the program at once, by the
// signal's default action.
#pragma once

#include <atomic>

// Installs the handlers while it lives and puts back the ones before.
class InterruptHandlers {
 public:
  InterruptHandlers();
  ~InterruptHandlers();
  InterruptHandlers(const InterruptHandlers&) = delete;
  InterruptHandlers& operator=(const InterruptHandlers&) = delete;
};

// The number of the first signal received while handlers were installed, or
// 0. The round threads read it once per round.
std::atomic<int>& StopSignal();

// Keeps SIGINT and SIGTERM from the calling thread while it lives; a signal
// that arrives meanwhile takes effect afterwards. The command writes its
// report under it, so a second Ctrl+C cannot tear the output.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  unsigned char old_mask_[128];  // a sigset_t, kept opaque to the header's readers
};

// The exit status after a run stopped by `signal`: 128 + its number (130
// for SIGINT, 143 for SIGTERM), as a shell reports a program it ended.
int ExitStatusForSignal(int signal);
