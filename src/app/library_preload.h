// Loading the HTTPS libraries on a thread of their own, beside the command's first steps.
#pragma once

#include <thread>

namespace qc {

// Starts loading libcurl and OpenSSL at once, on a thread of its own, and joins it when it
// goes. Loading them takes longer than anything a command does before its first request (its
// settings, the stored client identity, which needs OpenSSL but not libcurl), so on two CPUs
// the load and that work overlap instead of following each other. When no thread can be
// started, nothing is loaded here: the first request loads the libraries, as it would anyway.
class LibraryPreload {
 public:
  LibraryPreload();
  ~LibraryPreload();
  LibraryPreload(const LibraryPreload&) = delete;
  LibraryPreload& operator=(const LibraryPreload&) = delete;

 private:
  std::thread thread_;
};

}  // namespace qc
