// The group create command line turned into the service's request body: options, the
// instance-count rule, the checks in their fixed order and the private-registry rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/error.h"
#include "support/json.h"
#include "support/options.h"

namespace qc {

// The allowed memory sizes of a group in MB; the first one is the size of one CPU share.
extern const std::vector<int64_t> kMemoryFlavors;

// Whether `image` is exactly one of the public image names.
bool IsPublicImage(const std::string& image);

struct CreateOptions {
  std::string name, hostname, domain, envFile, publish, bind;
  int64_t memory = 256;
  std::vector<std::string> env, volumes;  // empty: the option never occurred
  std::string min = "0", max, desired = "2";
  bool autoRecovery = false;
  std::vector<std::string> words;  // the non-option words: image, then the command words
};

// Registers the create options on `set`, the shared names writing to one field of `opts`.
void RegisterCreateOptions(OptionSet& set, CreateOptions& opts);

// An empty maximum takes the desired count; a desired count above the maximum is lowered to it.
// Counts are compared as decimal integers, a text that is not one counting as 0.
void ApplyInstanceRule(CreateOptions& opts);

// The image as sent: the registry host, "/" and the image when the image does not already name
// the registry host and either holds a "/" or is a public image; otherwise unchanged.
std::string RegistryImage(const std::string& image, const std::string& regHost);

// Checks the name, the volumes, the memory size and the image in that order and builds the
// body (without its route member). The error's message is the finished failure text.
Result<json::SortedJson> BuildCreateBody(const CreateOptions& opts, const std::string& regHost);

// Adds {"domain": ..., "host": ...} as "Route" when both are given.
void AddRoute(json::SortedJson& body, const CreateOptions& opts);

// Go-style decimal integer: optional sign and digits within 64 bits; nullopt otherwise.
std::optional<int64_t> ParseDecimal(const std::string& text);

}  // namespace qc
