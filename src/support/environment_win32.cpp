// The environment through the C runtime's wide copy, which also updates the process's own
// block that child processes inherit; UTF-8 names and values are widened first.
#include <stdlib.h>

#include "support/environment.h"
#include "support/utf16.h"

namespace qc {

void SetEnvironmentVariable(const std::string& name, const std::string& value) {
  const std::u16string wideName = Utf8ToUtf16(name), wideValue = Utf8ToUtf16(value);
  ::_wputenv_s(reinterpret_cast<const wchar_t*>(wideName.c_str()), reinterpret_cast<const wchar_t*>(wideValue.c_str()));
}

}  // namespace qc
