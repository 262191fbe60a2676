// Deferred interruptions on Windows: Ctrl-C, Ctrl-Break and the console's close request reach a
// console control handler, which runs on a thread of its own. While deferred, the handler notes
// the request and keeps the process running; when the deferral ends, a noted request ends the
// process the way the system's default handler does (exit code STATUS_CONTROL_C_EXIT).
#include <windows.h>

#include <atomic>
#include <mutex>

#include "support/interruptions.h"

namespace qc {
namespace {

constexpr UINT kControlCExit = 0xC000013AU;

std::mutex depthMutex;
int depth = 0;
std::atomic<bool> deferring{false};
std::atomic<bool> pending{false};

BOOL WINAPI noteRequest(DWORD) {
  if (!deferring.load()) return FALSE;  // the next handler (the system's) ends the process
  pending.store(true);
  return TRUE;
}

}  // namespace

InterruptionsDeferred::InterruptionsDeferred() {
  std::lock_guard<std::mutex> lock(depthMutex);
  if (depth++ > 0) return;
  deferring.store(true);
  ::SetConsoleCtrlHandler(noteRequest, TRUE);
}

InterruptionsDeferred::~InterruptionsDeferred() {
  std::lock_guard<std::mutex> lock(depthMutex);
  if (--depth > 0) return;
  deferring.store(false);
  ::SetConsoleCtrlHandler(noteRequest, FALSE);
  if (pending.exchange(false)) ::ExitProcess(kControlCExit);
}

}  // namespace qc
