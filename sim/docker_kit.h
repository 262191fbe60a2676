// Pieces shared by the Docker Engine API routes of qc-sim.
#pragma once

#include <string>

#include "route_kit.h"

namespace qc::sim {

// The engine's error reply: {"message": ...}; the Docker CLI prints "Error response from
// daemon: " and the message.
void DockerError(Call& c, int status, const std::string& message);

// 404 "No such container: <the route's first capture>".
void NoSuchContainer(Call& c);

// A query flag given as "1" or "true".
bool QueryFlag(const Call& c, const char* name);

// The id of the image a container runs: the engine's record for containers made through the
// Docker API, else the stored image of that name, else an id made from the name (a group's
// instances run images the service keeps in its registry).
std::string ContainerImageId(Space& s, const Container& ct, const std::string& regHost);

// The engine's message for an image the registry does not have.
std::string PullDenied(const std::string& repository);

// The engine's message for a registry host other than the service's own, which it cannot reach.
std::string UnreachableRegistry(const std::string& host, const std::string& regHost);

// A JSON message line of a progress stream (pull, build).
std::string StreamLine(const Json& message);

}  // namespace qc::sim
