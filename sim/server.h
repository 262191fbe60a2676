// The simulator's three listeners: the service API (client certificate required), the
// certificate refresh (server TLS only) and the plain-HTTP admin interface on loopback.
#pragma once

#include <memory>
#include <string>

#include "options.h"

namespace qc::sim {

class Simulator {
 public:
  explicit Simulator(Options opts);
  ~Simulator();

  // Creates or loads the certificates; returns false with `error` set on failure.
  bool Prepare(std::string& error);
  const std::string& CaFile() const;
  // Binds every port; returns false with `error` naming the address that could not be taken.
  bool Bind(std::string& error);
  // Serves on background threads until Stop.
  void Start();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qc::sim
