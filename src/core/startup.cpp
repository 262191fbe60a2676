// Process-wide values, set once before any command runs.
#include "core/startup.h"

#include "core/help.h"
#include "core/utils.h"
#include "terminal/color.h"
#include "terminal/console.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {

void InitProcess() {
  TerminalSupportsColors = StdoutIsTerminal();
  StdUI();  // built before the colour decision, as the terminal expects
  InitColorSupport();
  InitLogger();
  InitHelpContent();
  debugValue = GetDefaultDebugValue();
}

}  // namespace qc
