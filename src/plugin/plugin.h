// The contract with the host CLI: the plug-in interface, its metadata records, and Start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plugin/plugin_context.h"

namespace qc {

struct VersionType {
  int64_t Major = 0, Minor = 0, Build = 0;
  std::string String() const;
};

struct Namespace {
  std::string Name, Description;
};

struct Flag {
  std::string Name, Description;
  bool HasValue = false;
};

struct Command {
  std::string Namespace, Name, Alias, Description, Usage;
  std::optional<std::vector<Flag>> Flags;  // nullopt: never filled, written as null
};

struct PluginMetadata {
  std::string Name;
  VersionType Version, MinCliVersion;
  std::vector<Namespace> Namespaces;
  std::vector<Command> Commands;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual PluginMetadata GetMetadata() const = 0;
  // Runs one command; returns the process exit status (failures are handled inside).
  virtual int Run(PluginContext& context, const std::vector<std::string>& args) = 0;
};

// The metadata as the host reads it: compact JSON, records in field order.
std::string EncodeMetadata(const PluginMetadata& metadata);

// Answers "SendMetadata" or runs the command; returns the process's exit status.
int Start(Plugin& plugin, int argc, char** argv);

}  // namespace qc
