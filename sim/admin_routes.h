// The admin interface: plain HTTP on 127.0.0.1 for tests and benchmarks (faults, messages,
// state seeding and inspection, reset, client certificates without the refresh).
#pragma once

#include "route_kit.h"

namespace qc::sim {

void RegisterAdminRoutes(httplib::Server& server, SimParts& sim);

}  // namespace qc::sim
