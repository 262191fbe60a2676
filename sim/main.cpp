// qc-sim: a local simulator of the Qel Containers service on loopback.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "options.h"
#include "server.h"

int main(int argc, char** argv) {
  auto parsed = qc::sim::ParseOptions(argc, argv);
  if (!parsed.options) {
    std::fputs(parsed.message.c_str(), parsed.status == 0 ? stdout : stderr);
    return parsed.status;
  }
  // The signals are taken by sigwait below, so every server thread starts with them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  qc::sim::Simulator sim(*parsed.options);
  std::string error;
  if (!sim.Prepare(error)) {
    std::cerr << "qc-sim: " << error << "\n";
    return 1;
  }
  std::cout << "CA: " << sim.CaFile() << std::endl;
  if (!sim.Bind(error)) {
    std::cerr << "qc-sim: " << error << "\n";
    return 1;
  }
  sim.Start();
  const auto& o = *parsed.options;
  std::cerr << "qc-sim: API on https://" << o.listen << ":" << o.apiPort
            << " (client certificate required), refresh on https://" << o.listen << ":" << o.refreshPort;
  if (o.adminPort) std::cerr << ", admin on http://127.0.0.1:" << o.adminPort;
  std::cerr << std::endl;
  std::cout << "ready" << std::endl;
  if (o.exitWithParent) {
    // A harness that dies without stopping the simulator must not leave the ports taken.
    std::thread([parent = getppid()] {
      while (getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      kill(getpid(), SIGTERM);
    }).detach();
  }
  int sig = 0;
  sigwait(&stopSignals, &sig);
  sim.Stop();
  std::cerr << "qc-sim: stopped" << std::endl;
  return 0;
}
