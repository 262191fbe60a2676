/*
 * Normalises and joins paths as text alone, without looking at the disk. CleanPath splits a path
 * into segments, resolves them on a stack and puts them together again; JoinPath glues its parts
 * and passes the result through CleanPath.
 */
#include "files/path_join.h"

#include <vector>

namespace qc {

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = std::string_view(kPathSeparators).find(path.front()) != std::string_view::npos;
  std::vector<std::string_view> kept;
  size_t dotdots = 0;  // leading ".." segments of a relative path that cannot be resolved
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find_first_of(kPathSeparators, pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(pos, end - pos);
    pos = end + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // Only a real name above the kept ".." segments can be removed: "a/../../b" drops "a", keeps
      // the second ".." and gives "../b".
      if (kept.size() > dotdots) {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(seg);
        ++dotdots;
      }
      continue;
    }
    kept.push_back(seg);
  }
  std::string out = rooted ? std::string(1, kPathSeparator) : std::string();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += kPathSeparator;
    out += kept[i];
  }
  return out.empty() ? "." : out;
}

std::string JoinPath(std::initializer_list<std::string_view> parts) {
  std::string joined;
  bool any = false;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    // No separator before the first non-empty part, or {"", "a"} would become rooted.
    if (any) joined += kPathSeparator;
    joined += part;
    any = true;
  }
  return any ? CleanPath(joined) : std::string();
}

}  // namespace qc
