/*
 * Lets a run stop cleanly on SIGINT or SIGTERM. While an InterruptHandlers lives, the handler
 * stores the first signal's number in g_stop_signal and puts back both default actions, so a
 * second signal ends the process. The constructor clears that number and saves the earlier actions
 * in file-scope globals, which the destructor restores. SignalsHeld blocks both signals on the
 * calling thread and keeps the earlier mask as raw bytes.
 */
#include "cli/interrupt.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free data");
// old_mask_ in the header is 128 bytes, so this keeps the memcpy into and out of it within bounds.
static_assert(sizeof(sigset_t) <= 128);

std::atomic<int> g_stop_signal{0};
struct sigaction g_old_int;
struct sigaction g_old_term;

void SetAction(int signal, void (*handler)(int), struct sigaction* old) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, old);
}

// Only async-signal-safe work: a lock-free store and sigaction. Putting the
// default actions back is what makes the next signal end the program.
extern "C" void OnStopSignal(int signal) {
  int none = 0;
  // Only a store over 0 succeeds, so the first signal's number stays.
  g_stop_signal.compare_exchange_strong(none, signal);
  SetAction(SIGINT, SIG_DFL, nullptr);
  SetAction(SIGTERM, SIG_DFL, nullptr);
}

}  // namespace

InterruptHandlers::InterruptHandlers() {
  // Cleared so that a signal caught under an earlier InterruptHandlers does not carry over.
  g_stop_signal.store(0);
  SetAction(SIGINT, &OnStopSignal, &g_old_int);
  SetAction(SIGTERM, &OnStopSignal, &g_old_term);
}

InterruptHandlers::~InterruptHandlers() {
  sigaction(SIGINT, &g_old_int, nullptr);
  sigaction(SIGTERM, &g_old_term, nullptr);
}

std::atomic<int>& StopSignal() { return g_stop_signal; }

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &held, &old);
  std::memcpy(old_mask_, &old, sizeof old);
}

SignalsHeld::~SignalsHeld() {
  sigset_t old;
  std::memcpy(&old, old_mask_, sizeof old);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int ExitStatusForSignal(int signal) { return 128 + signal; }
