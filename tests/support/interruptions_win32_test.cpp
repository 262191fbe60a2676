// Requests to stop on Windows (a console's Ctrl-C) while interruptions are deferred: noted by
// the console control handler, then acted on when the last deferral ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "support/interruptions.h"

namespace qc {
namespace {

HANDLE handlerRan = nullptr;

// Registered after the deferral's handler, so the system calls it first; it lets the request go
// on to the deferral's handler.
BOOL WINAPI seeRequest(DWORD) {
  ::SetEvent(handlerRan);
  return FALSE;
}

// Sends Ctrl-C to this process inside nested deferrals (on a console of its own), reporting on
// standard error how far the process got.
void stopWhileDeferred() {
  ::FreeConsole();
  if (!::AllocConsole()) {
    std::fputs("no console", stderr);
    std::_Exit(2);
  }
  handlerRan = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  {
    InterruptionsDeferred outer;
    {
      InterruptionsDeferred inner;
      ::SetConsoleCtrlHandler(seeRequest, TRUE);
      ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
      if (::WaitForSingleObject(handlerRan, 10000) != WAIT_OBJECT_0) std::fputs("no request;", stderr);
      ::SetConsoleCtrlHandler(seeRequest, FALSE);
      ::Sleep(100);  // the handlers' thread goes on to the deferral's handler
      std::fputs("survived the request;", stderr);
    }
    std::fputs("inner deferral ended;", stderr);
  }
  std::fputs("outer deferral ended", stderr);
  std::_Exit(0);
}

TEST(InterruptionsDeferred, ACtrlCTakesEffectWhenTheLastDeferralEnds) {
  EXPECT_EXIT(stopWhileDeferred(), ::testing::ExitedWithCode(static_cast<int>(0xC000013AU)),
              "^survived the request;inner deferral ended;$");
}

}  // namespace
}  // namespace qc
