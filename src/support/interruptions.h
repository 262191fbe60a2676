// Holding back the requests to stop (Ctrl-C, a polite kill) while files are replaced, so that a
// replacement is never left half-done with its temporary files beside the real ones.
// One implementation per platform (interruptions_posix.cpp: SIGINT, SIGTERM and SIGHUP;
// interruptions_win32.cpp: the console's Ctrl-C, Ctrl-Break and close).
#pragma once

namespace qc {

// While at least one object of this type lives anywhere in the process, a request to stop is
// noted instead of ending the process; when the last one goes, the noted request takes effect
// as if it had just arrived (the process ends the way it would have without the deferral).
// A request the process ignores stays ignored. Meant for short steps on local files (a request
// to stop waits for them): never around network calls, child programs or questions.
class InterruptionsDeferred {
 public:
  InterruptionsDeferred();
  ~InterruptionsDeferred();
  InterruptionsDeferred(const InterruptionsDeferred&) = delete;
  InterruptionsDeferred& operator=(const InterruptionsDeferred&) = delete;
};

}  // namespace qc
