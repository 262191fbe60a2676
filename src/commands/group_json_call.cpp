/*
 * Ends commands that cannot go on: a missing group name goes through Failed, a 401 reply through
 * authErr and other unexpected replies through failWithBody.
 */
#include "commands/group_json_call.h"

#include "commands/service_call.h"
#include "core/command_failure.h"
#include "core/utils.h"
#include "terminal/ui.h"

namespace qc {

void failMissingGroupName() {
  const char* message = "Specify a group name and try again.";
  StdUI().Failed(message);
  throw CommandFailure(message);  // not reached: Failed raises the failure itself
}

void failUnexpectedStatus(const HttpResponse& response) {
  if (statusHas(response, "401")) authErr();
  failWithBody(response);
}

}  // namespace qc
