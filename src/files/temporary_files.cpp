/*
 * Names temporary files kept beside a target file, recognises such names again and deletes those
 * whose process has ended. TemporaryPrefix writes the form that TemporaryOwner parses, so the two
 * must change together. RemoveLeftoverTemporaries walks the target's directory, takes the process
 * number out of each matching entry and removes the file only once that process is gone.
 */
#include "files/temporary_files.h"

#include <filesystem>
#include <system_error>

#include "files/path_join.h"
#include "support/process_presence.h"

namespace qc {
namespace {

constexpr std::string_view kInfix = ".tmp";

// The directory of `target` and its last component.
std::pair<std::string, std::string> splitPath(const std::string& target) {
  const size_t slash = target.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return {".", target};
  // A separator at position 0 is kept as the directory, since an empty string would not name the
  // root: "/a" gives "/" and "a".
  return {slash == 0 ? target.substr(0, 1) : target.substr(0, slash), target.substr(slash + 1)};
}

// Reads a run of decimal digits at the front of `text` into `value`; false when there is
// none or it does not fit.
bool takeNumber(std::string_view& text, unsigned long& value) {
  size_t digits = 0;
  value = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    const unsigned long digit = static_cast<unsigned long>(text[digits] - '0');
    // Tested before multiplying, so `value` never wraps. With a 32-bit type, 429496729 followed by
    // 5 still fits, while followed by 6 it exceeds (4294967295 - 6) / 10 = 429496728 and is
    // refused.
    if (value > (static_cast<unsigned long>(-1) - digit) / 10) return false;
    value = value * 10 + digit;
  }
  text.remove_prefix(digits);
  return digits > 0;
}

// Paths in UTF-8, whatever the platform's narrow encoding.
std::filesystem::path pathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string TemporaryPrefix(const std::string& target) {
  const auto [dir, name] = splitPath(target);
  return dir + kPathSeparator + "." + name + std::string(kInfix) + std::to_string(CurrentProcessId()) + "-";
}

std::optional<unsigned long> TemporaryOwner(std::string_view entry, std::string_view name) {
  // The length test comes first, so front() never meets an empty entry. For the name "a",
  // ".a.tmp12-3" passes and yields 12.
  if (name.empty() || entry.size() <= 1 + name.size() + kInfix.size() || entry.front() != '.') return std::nullopt;
  entry.remove_prefix(1);
  if (!entry.starts_with(name)) return std::nullopt;
  entry.remove_prefix(name.size());
  if (!entry.starts_with(kInfix)) return std::nullopt;
  entry.remove_prefix(kInfix.size());
  unsigned long owner = 0, counter = 0;
  if (!takeNumber(entry, owner) || !entry.starts_with('-')) return std::nullopt;
  entry.remove_prefix(1);
  if (!takeNumber(entry, counter) || !entry.empty()) return std::nullopt;
  return owner;
}

void RemoveLeftoverTemporaries(const std::string& target) {
  const auto [dir, name] = splitPath(target);
  std::error_code ec;
  std::filesystem::directory_iterator entries(pathOf(dir), ec);
  if (ec) return;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(ec)) {
    if (ec) return;
    const std::optional<unsigned long> owner = TemporaryOwner(utf8Of(entries->path().filename()), name);
    // This process's own files are kept without asking, as one may be in use right now.
    if (!owner || *owner == CurrentProcessId() || !ProcessIsGone(*owner)) continue;
    std::error_code ignored;
    std::filesystem::remove(entries->path(), ignored);
  }
}

}  // namespace qc
