// The work done while "cf -v" runs, for a command that talks to the service: the host's login
// file is read (without creating or writing anything), the login checked, and the connections
// of the requests the command is expected to send are opened, key pair and CA checked, so
// that they stand when the checks have passed. Nothing is sent, printed or reported here:
// every failure shows up later, in its usual place and order.
#pragma once

#include "commands/command.h"

namespace qc {

class Printer;
class ServiceConnections;

// `args` is the command line without the verbose switch.
void OpenExpectedConnections(const CommandEntry& entry, const Args& args, ServiceConnections& connections,
                             Printer& trace);

}  // namespace qc
