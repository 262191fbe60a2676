// The instructions of a Dockerfile: continuation lines joined, comments and blank lines left
// out, each instruction word checked.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qc::sim {

struct Instruction {
  int line = 0;         // where it begins, from 1
  std::string keyword;  // upper case: "FROM", "RUN", ...
  std::string args;     // the rest, as written
};

// False with the engine's message in `error` for an unknown instruction.
bool ParseDockerfile(const std::string& text, std::vector<Instruction>& out, std::string& error);

struct FromLine {
  std::string image;  // with the build arguments declared before it put in
  std::string stage;  // the name after AS, or ""
};

// The image and stage name of a FROM instruction; `args` are the ARG defaults declared before
// the first FROM. False with the engine's message in `error`.
bool ParseFrom(const std::string& text, const std::map<std::string, std::string>& args, FromLine& out,
               std::string& error);

// The words of an instruction's arguments, split at blanks.
std::vector<std::string> Words(const std::string& text);

}  // namespace qc::sim
