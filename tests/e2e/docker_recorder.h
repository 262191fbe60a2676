// A `docker` script for integration tests that records every call (one argument per line,
// each call closed by a line "--") and the standard input of `login`, prints a line on each
// of its output streams, and exits with a status chosen per command word.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

class DockerRecorder {
 public:
  // `statusByWord`: exit status for a first argument ("info", "login", "ps", ...), or for the
  // argument at position `wordAt` (1 is the first) when given; `otherStatus` for everything else.
  DockerRecorder(World& world, const std::map<std::string, int>& statusByWord = {}, int otherStatus = 0, int wordAt = 1)
      : world_(world), callsFile_(world.root() + "/docker-calls"), stdinFile_(world.root() + "/docker-stdin") {
    std::string cases;
    for (const auto& [word, status] : statusByWord)
      cases += "  " + word + ") status=" + std::to_string(status) + ";;\n";
    world.addScript("docker", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + callsFile_ +
                                  "'; done\n"
                                  "printf -- '--\\n' >> '" +
                                  callsFile_ +
                                  "'\n"
                                  "status=" +
                                  std::to_string(otherStatus) +
                                  "\n"
                                  "case \"${" +
                                  std::to_string(wordAt) + "}\" in\n" + cases +
                                  "esac\n"
                                  "[ -t 0 ] || cat >> '" +
                                  stdinFile_ +
                                  "'\n"
                                  "echo \"docker says $1\"\n"
                                  "echo \"docker complains $1\" >&2\n"
                                  "exit $status\n");
  }

  // Every recorded call, each as its argument list.
  std::vector<std::vector<std::string>> calls() const {
    std::vector<std::vector<std::string>> out;
    if (!world_.fileExists(callsFile_)) return out;
    std::vector<std::string> current;
    std::string text = world_.readFile(callsFile_);
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
      std::string line = text.substr(start, end - start);
      start = end + 1;
      if (line == "--") {
        out.push_back(current);
        current.clear();
      } else {
        current.push_back(line);
      }
    }
    return out;
  }

  // Everything the calls read from standard input, in order.
  std::string input() const { return world_.fileExists(stdinFile_) ? world_.readFile(stdinFile_) : ""; }

 private:
  World& world_;
  std::string callsFile_, stdinFile_;
};

}  // namespace e2e
