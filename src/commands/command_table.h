// The command table: every command word's entry, and what is generated from it (the metadata
// the host reads, the look-up of the dispatcher and of the help command).
#pragma once

#include <span>
#include <string_view>

#include "commands/command.h"
#include "plugin/plugin.h"

namespace qc {

// The prefix of every command the user types.
inline constexpr const char* kCommandPrefix = "halcyra qc";

// The entries in the order the host lists them; the last one ("*") takes every other word.
std::span<const CommandEntry* const> CommandTable();

// The entry of exactly this word; nullptr when there is none ("*" included).
const CommandEntry* FindCommand(std::string_view word);

// The entry that handles a word: its own, else the last one.
const CommandEntry& CommandFor(std::string_view word);

// The plug-in's metadata: its name, versions, namespace and one command per entry.
PluginMetadata Metadata();

}  // namespace qc
