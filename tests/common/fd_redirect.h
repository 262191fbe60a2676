// Test helpers that point one of the process's standard descriptors at a temporary file for
// the life of the object, so output written straight to a descriptor can be read back.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace qc::testing {

class FdRedirect {
 public:
  // Output descriptors start from an empty file; standard input reads `input`.
  FdRedirect(int fd, const std::string& input = "") : fd_(fd) {
    char name[] = "/tmp/qc-fd-XXXXXX";
    int file = ::mkstemp(name);
    if (file < 0) throw std::runtime_error("mkstemp failed");
    path_ = name;
    if (!input.empty() && ::write(file, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
      throw std::runtime_error("write failed");
    ::lseek(file, 0, SEEK_SET);
    std::fflush(nullptr);  // nothing buffered by the test runner lands in the file
    saved_ = ::dup(fd);
    ::dup2(file, fd);
    ::close(file);
  }
  ~FdRedirect() {
    restore();
    ::unlink(path_.c_str());
  }
  // Puts the descriptor back and returns what was written to it.
  std::string text() {
    restore();
    std::ifstream in(path_, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }
  int fd_;
  int saved_ = -1;
  std::string path_;
};

}  // namespace qc::testing
