// The command's side of the connection agent (QC_KEEP_CONNECTIONS): each request made with a
// client certificate set is offered to the agent of that set; when no agent takes it (none
// runs, its socket is dead, it refuses or answers something else) the request goes direct at
// once, and a missing agent is started after the command's own work. Once the agent has
// accepted a request, its reply is read from the agent under the command's own checks (status,
// size bound, stall and the other time limits) and the request is never sent again.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/request_forwarder.h"

namespace qc {

class AgentForwarder : public RequestForwarder {
 public:
  // An agent started by this command ends after `idle` without a request.
  explicit AgentForwarder(std::chrono::milliseconds idle) : idle_(idle) {}

  Forwarded Forward(const std::string& certDir, const HttpRequest& request) override;
  bool Ready(const std::string& certDir, const std::string& poolKey) override;

  // Whether any agent of the user's runs, by its socket: its requests will likely go through it.
  bool AnyRunning() const;

  // Starts, fully detached, the agent that a request found missing; does nothing otherwise.
  // Called once the command's output is written.
  void StartIfMissing();

 private:
  void missing(const std::string& socketPath, const std::string& certDir, const std::string& url);

  std::chrono::milliseconds idle_;
  std::mutex mutex_;
  std::optional<std::vector<std::string>> toStart_;  // the agent's arguments
};

// The answer of the newest-build check kept by one of the user's running agents; nothing when
// none runs or none keeps one (kept no longer than the agent's duration, an hour at most).
std::optional<std::string> RecallNewestBuild();
// Hands a fetched answer of the newest-build check to one of the user's running agents.
void KeepNewestBuild(const std::string& body);

// The forwarder of this run when QC_KEEP_CONNECTIONS holds a duration and the platform has the
// agent; nothing otherwise (every request goes direct, as without the variable).
std::optional<std::chrono::milliseconds> KeepConnectionsSetting();

}  // namespace qc
