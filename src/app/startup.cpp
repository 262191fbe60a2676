// Process-wide values, set once before any command runs.
#include "app/startup.h"

#include <iostream>

#include "support/process.h"
#include "support/local_time.h"
#include "support/process_setup.h"
#include "terminal/color.h"
#include "terminal/console.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {

void InitProcess() {
  // Before anything is opened: a closed standard output must not become a socket's slot.
  HoldClosedStandardDescriptors();
  // A write beyond the file-size limit then fails with EFBIG and is reported like a full disk,
  // instead of the signal ending the process half-way through replacing a file.
  IgnoreFileSizeLimitSignal();
  UseBinaryStandardStreams();
  // The time zone is read once, before any thread starts (connections opened ahead, info's
  // requests, the version-file fetch): reading it later in one thread while the TLS library
  // reads it in another races on the zone's names.
  LoadTimeZone();
  // Standard output is held in a buffer: programs started and writers of standard error
  // (std::cerr included, through its tie) first write what it holds.
  SetBeforeProgramStarts(FlushStdoutQuietly);
  std::cerr.tie(&StdoutStream());
  TerminalSupportsColors = StdoutIsTerminal();
  WriteStdoutLineByLine(TerminalSupportsColors);
  StdUI();  // built before the colour decision, as the terminal expects
  InitColorSupport();
  InitLogger();
}

}  // namespace qc
