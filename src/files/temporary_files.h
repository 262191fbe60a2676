// The temporary files a replacement writes beside the file it replaces, named
// ".<name>.tmp<process number>-<counter>", and the removal of those a process left behind
// when it was ended in the middle of a replacement.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qc {

// The start of this process's temporary names for `target`, in the directory of `target`:
// "<dir>/.<name>.tmp<process number>-"; a counter completes it.
std::string TemporaryPrefix(const std::string& target);

// The process number in `entry` when it is a temporary name of the file called `name`
// (exactly ".<name>.tmp<digits>-<digits>"); nothing for any other entry.
std::optional<unsigned long> TemporaryOwner(std::string_view entry, std::string_view name);

// Removes the temporary files of `target` whose process is gone. A temporary file of a process
// that still runs (another replacement of the same file at this moment, or this process's
// own) is kept. Failures are ignored: a leftover that stays does no harm.
void RemoveLeftoverTemporaries(const std::string& target);

}  // namespace qc
