/*
 * Turns Dockerfile text into a list of checked instructions and reads the parts of a FROM line.
 * ParseDockerfile only splits and joins lines and leaves the arguments unexpanded; variables are
 * replaced later, in ParseFrom, with the arguments the caller has gathered by then. Both parsers
 * stop at the first problem and describe it in the error string.
 */
#include "dockerfile.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace qc::sim {
namespace {

// Carriage returns count as blanks, so in a file with CRLF line ends the closing backslash is
// still the last character of its line.
std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::string upper(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// $NAME and ${NAME} replaced by the argument's value (empty when undeclared).
std::string expanded(const std::string& text, const std::map<std::string, std::string>& args) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    bool braced = text[i + 1] == '{';
    size_t start = i + (braced ? 2 : 1), end = start;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    auto it = args.find(text.substr(start, end - start));
    if (it != args.end()) out += it->second;
    // Leaves i on the last character consumed, since the loop adds one. For "${TAG}" that is the
    // brace; for "$TAG-x" it is the G, so the dash is copied next.
    i = (braced && end < text.size() && text[end] == '}' ? end : end - 1);
  }
  return out;
}

}  // namespace

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool ParseDockerfile(const std::string& text, std::vector<Instruction>& out, std::string& error) {
  static const std::set<std::string> known = {"ADD",    "ARG",   "CMD",         "COPY",  "ENTRYPOINT", "ENV",
                                              "EXPOSE", "FROM",  "HEALTHCHECK", "LABEL", "MAINTAINER", "ONBUILD",
                                              "RUN",    "SHELL", "STOPSIGNAL",  "USER",  "VOLUME",     "WORKDIR"};
  std::istringstream in(text);
  std::string raw, pending;
  int lineNo = 0, startLine = 0;
  // Turns the joined text into one instruction. Clearing the pending text first is what lets the
  // next line set a new start line; a text of blanks alone is passed over as success.
  auto finish = [&]() {
    std::string joined = trimmed(pending);
    pending.clear();
    if (joined.empty()) return true;
    size_t gap = joined.find_first_of(" \t");
    Instruction ins{startLine, upper(joined.substr(0, gap)),
                    gap == std::string::npos ? "" : trimmed(joined.substr(gap))};
    if (!known.count(ins.keyword)) {
      error = "dockerfile parse error on line " + std::to_string(ins.line) +
              ": unknown instruction: " + joined.substr(0, gap);
      return false;
    }
    out.push_back(ins);
    return true;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;  // also within a continued instruction
    if (pending.empty()) startLine = lineNo;
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1) + " ";
      continue;
    }
    pending += line;
    if (!finish()) return false;
  }
  // Handles a last line that ends in a backslash. Otherwise nothing is pending and this returns
  // true.
  return finish();
}

bool ParseFrom(const std::string& text, const std::map<std::string, std::string>& args, FromLine& out,
               std::string& error) {
  std::vector<std::string> words;
  // Flags are dropped before counting, so "--platform=linux/amd64 alpine AS build" has three
  // words.
  for (const auto& w : Words(text))
    if (w.rfind("--", 0) != 0) words.push_back(w);
  if (words.size() != 1 && !(words.size() == 3 && upper(words[1]) == "AS")) {
    error = "FROM requires either one or three arguments";
    return false;
  }
  out.image = expanded(words[0], args);
  out.stage = words.size() == 3 ? words[2] : "";
  // Reached for a name such as "$BASE" when BASE is undeclared or empty. The message shows the
  // word as written, because the expanded one is blank.
  if (out.image.empty()) {
    error = "base name (" + words[0] + ") should not be blank";
    return false;
  }
  return true;
}

}  // namespace qc::sim
