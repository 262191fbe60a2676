// An initialised world whose simulator has stopped, so that servers answering with raw bytes
// can take its ports with its certificates: replies no real server library would send (odd
// status lines, bodies without end).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service_fixture.h"
#include "tls_test_server.h"

namespace e2e {

class RawServiceWorld : public InitialisedWorld {
 protected:
  void SetUp() override {
    InitialisedWorld::SetUp();
    if (HasFatalFailure()) return;
    serverCert = {world.readFile(sim->stateDir() + "/server-key.pem"), world.readFile(sim->stateDir() + "/server.pem")};
    caFile = sim->caFile();
    ca = world.readFile(caFile);
    sim.reset();  // its ports are free from here on
  }

  // A server on `port` that answers every request with `raw`, then `endlessTail` again and
  // again while the client reads. The API port asks for a client certificate of the CA.
  std::unique_ptr<qc::testing::TlsTestServer> serve(const std::string& raw, int port = 8443,
                                                    const std::string& endlessTail = "") {
    return std::make_unique<qc::testing::TlsTestServer>(
        serverCert, raw, qc::testing::TlsTestServerOptions{port == 8443 ? ca : "", port, endlessTail});
  }

  // The environment of a run: the stopped simulator's CA stays trusted for the refresh.
  std::map<std::string, std::string> env() const { return {{"SSL_CERT_FILE", caFile}}; }

  qc::testing::KeyAndCert serverCert;
  std::string caFile, ca;
};

}  // namespace e2e
