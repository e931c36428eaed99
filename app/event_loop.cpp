#include "app/event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/shell_state.h"
#include "app/vector_state.h"

namespace {

struct QuitRequest {
  bool requested = false;
  int32_t code = 0;
};
QuitRequest g_quit;
QEventLoop* g_running_loop = nullptr;
int g_handler_depth = 0;

// Set by the ticker about once a millisecond, cleared by ProcessEvents when it
// hands control to Qt. Starts set, so that the first call always looks.
std::atomic<bool> g_events_may_wait{true};

// A background thread that sets g_events_may_wait about every millisecond.
class EventTicker {
 public:
  ~EventTicker() { Stop(); }

  void EnsureRunning() {
    if (thread_.joinable()) return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
  }

  void Stop() {
    if (!thread_.joinable()) return;
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(1), [this] { return stop_; })) {
      g_events_may_wait.store(true, std::memory_order_relaxed);
    }
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
};
EventTicker g_ticker;

[[gnu::noinline]] void HandleWaitingEvents() {
  g_events_may_wait.store(false, std::memory_order_relaxed);
  g_ticker.EnsureRunning();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  ClearUpperVectorState();
}

}  // namespace

void RunMessageLoop() {
  Shell().loop_started = true;
  if (!AnyWindowExists()) return;
  if (!g_quit.requested) {
    QEventLoop loop;
    g_running_loop = &loop;
    loop.exec();
    g_running_loop = nullptr;
  }
  g_quit.requested = false;  // taken from the queue
}

void PostQuitRequest(int32_t code) {
  g_quit = {true, code};
  // Ends only our own loop, once control gets back to it. A nested loop that
  // runs meanwhile (a message box) is not touched.
  if (g_running_loop != nullptr) g_running_loop->exit(code);
}

bool QuitRequested() { return g_quit.requested; }

int32_t QuitCode() { return g_quit.code; }

// The CPU test calls ProcessEvents about 208000 times per round, so the call
// with nothing to do must cost next to nothing, while Qt's own
// QCoreApplication::processEvents() costs several hundred nanoseconds even
// when nothing is pending. So the usual call makes one cheap look: a relaxed
// load of an atomic flag, no system call, no allocation. A background ticker
// sets the flag about once a millisecond ("events may be waiting"); only then
// does ProcessEvents clear it and let Qt handle, in one pass, everything that
// waits: X input, posted events, paint requests and timers. Input that arrives
// during a run is thus handled within about a millisecond of the next call.
// Qt's paint can leave the AVX registers' upper halves in use, which slows
// the core's SSE code after it, so that pass ends by clearing them.
// While the quit request waits, the call returns at once and leaves it there;
// RunMessageLoop takes it later.
//
// The ticker starts with the first call that hands control to Qt and stops
// when the outermost event handler returns, so an idle program has no thread
// waking every millisecond.
void ProcessEvents() {
  if (!g_events_may_wait.load(std::memory_order_relaxed) || g_quit.requested) return;
  HandleWaitingEvents();
}

void RunEventHandler(void (*handler)()) {
  ++g_handler_depth;
  handler();
  if (--g_handler_depth == 0) {
    g_ticker.Stop();
    // The next call to ProcessEvents looks again and restarts the ticker.
    g_events_may_wait.store(true, std::memory_order_relaxed);
  }
}

void StopEventTicker() { g_ticker.Stop(); }
