/*
 * Expands one command list twice, first into declarations and then into a table of pointers, so a
 * command added to the list reaches both look-up and metadata. The order of the list is the order
 * of the table.
 */
#include "commands/command_table.h"

#include "build_settings.h"

namespace qc {

#define QC_COMMAND(entry) extern const CommandEntry entry;
#include "commands/command_list.h"
#undef QC_COMMAND

namespace {

const CommandEntry* const kTable[] = {
#define QC_COMMAND(entry) &entry,
#include "commands/command_list.h"
#undef QC_COMMAND
};

constexpr const char* kNamespace = "qc";

}  // namespace

std::span<const CommandEntry* const> CommandTable() { return kTable; }

const CommandEntry* FindCommand(std::string_view word) {
  for (const CommandEntry* entry : kTable)
    if (word == entry->word) return entry;
  return nullptr;
}

const CommandEntry& CommandFor(std::string_view word) {
  const CommandEntry* entry = FindCommand(word);
  // A word without an entry, such as "foo", gets the last element, so the catch-all entry has to
  // stay at the end of the list.
  return entry ? *entry : *kTable[std::size(kTable) - 1];
}

PluginMetadata Metadata() {
  PluginMetadata metadata;
  metadata.Name = "Qel-Containers";
  metadata.Version = {settings::kVersionMajor, settings::kVersionMinor, settings::kVersionBuild};
  metadata.MinCliVersion = {0, 0, 1};
  metadata.Namespaces = {{kNamespace, "Manage containers on Halcyra"}};
  for (const CommandEntry* c : kTable) {
    metadata.Commands.push_back(Command{kNamespace, c->word, "", c->description, c->usage, std::nullopt});
  }
  return metadata;
}

}  // namespace qc
