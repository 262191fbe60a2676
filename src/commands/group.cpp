// group list, create, update, rm, inspect and instances: scaling groups.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "commands/api_paths.h"
#include "commands/command_failures.h"
#include "commands/group_create_body.h"
#include "commands/group_records.h"
#include "commands/kept_rows.h"
#include "commands/registry_host.h"
#include "commands/service_call.h"
#include "support/environment.h"
#include "support/json.h"
#include "support/local_time.h"
#include "support/memory_budget.h"
#include "support/options.h"
#include "support/text_forms.h"
#include "support/url.h"
#include "terminal/usage_failure.h"
#include "terminal/service_text.h"

namespace qc {
namespace {

// Shared by the update entry of the command table and by updateGroup, which throws it when no
// option carries a value, so both show the same text.
constexpr const char* kUpdateUsage =
    "halcyra qc group update [--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] "
    "[--desired DESIRED_INSTANCE_COUNT] [--auto true|false] GROUP_NAME";

// The comma goes in front of each port but the first: {80, 443} gives "80,443", and an empty list
// gives an empty cell.
std::string joinPorts(const std::vector<int64_t>& ports) {
  std::string out;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ports[i]);
  }
  return out;
}

// The words after the sub-command, where the options start.
Args optionWords(const CommandContext& ctx) { return Args(ctx.args.begin() + 2, ctx.args.end()); }

// `name`: the group name of inspect and instances, the word after the sub-command. An empty
// one cannot be a group's.
Result<std::string> groupName(const Args& args) {
  // args[0] is "group" and args[1] the sub-command, so the size test has to come before args[2] is
  // read. The message is taken from MissingGroupName, so a path built for a request fails with the
  // same words as a handler that throws it.
  if (args.size() < 3 || args[2].empty()) return {{}, Error(MissingGroupName().message())};
  return {args[2], std::nullopt};
}

// Takes arguments it does not need so that it has the same signature as inspectPath and
// instancesPath and fits the same slot of a request entry.
Result<std::string> listPath(const Args&) { return {kGroupsPath, std::nullopt}; }

// A missing name is handed back as an error instead of thrown; the caller must test it before
// using the path.
Result<std::string> inspectPath(const Args& args) {
  Result<std::string> name = groupName(args);
  if (name.error) return name;
  return ResourcePath(kGroupsPath, name.value);
}

// The name is a query value here, not a path segment, and is encoded as one: an unencoded "&" in
// it would end the group parameter and start another.
Result<std::string> instancesPath(const Args& args) {
  Result<std::string> name = groupName(args);
  if (name.error) return name;
  return {"/containers/json?group=" + EncodeQueryValue(name.value), std::nullopt};
}

// A table's column: its title and how a record shows in it.
template <class Record>
struct Column {
  const char* title;
  // A plain function pointer, so the lambdas in the column lists below cannot capture anything; a
  // cell depends on its record alone.
  std::string (*cell)(const Record&);
};

// The order of the entries is the order of the columns on screen. Title and cell stand in one
// entry, so adding or moving a column keeps the heading over its values. Texts that came from the
// service go through ServiceText before they are shown; the port is a number and does not need it.
const Column<GroupInfo> kGroupColumns[] = {
    {"Group Id", [](const GroupInfo& g) { return ServiceText(g.ID); }},
    {"Name", [](const GroupInfo& g) { return ServiceText(g.Name); }},
    {"Status", [](const GroupInfo& g) { return ServiceText(g.Status); }},
    {"Created", [](const GroupInfo& g) { return ServiceText(g.CreationTime); }},
    {"Updated", [](const GroupInfo& g) { return ServiceText(g.UpdatedTime); }},
    {"Port", [](const GroupInfo& g) { return std::to_string(g.Port); }},
};

// Created is an integer in this record, unlike the group's creation time, which is a text, so it
// is formatted as local time here.
const Column<InstanceInfo> kInstanceColumns[] = {
    {"Container Id", [](const InstanceInfo& in) { return ServiceText(in.ID); }},
    {"Name", [](const InstanceInfo& in) { return ServiceText(in.Name); }},
    {"Group", [](const InstanceInfo& in) { return ServiceText(in.Group.Name); }},
    {"Image", [](const InstanceInfo& in) { return ServiceText(in.Image); }},
    {"Created", [](const InstanceInfo& in) { return FormatLocalTime(in.Created); }},
    {"State", [](const InstanceInfo& in) { return ServiceText(in.Containerstate); }},
    {"Private IP", [](const InstanceInfo& in) { return ServiceText(in.Networksettings.Ipaddress); }},
    {"Port", [](const InstanceInfo& in) { return joinPorts(in.Ports); }},
};

// The list is taken by reference to an array, which lets the compiler deduce its length; passed as
// a pointer, the range loop would not compile.
template <class Record, size_t N>
std::vector<std::string> titles(const Column<Record> (&columns)[N]) {
  std::vector<std::string> out;
  for (const Column<Record>& column : columns) out.emplace_back(column.title);
  return out;
}

// Walks the same list as titles, so a row has exactly as many cells as the table has headings, in
// the same order.
template <class Record, size_t N>
std::vector<std::string> cells(const Column<Record> (&columns)[N], const Record& record) {
  std::vector<std::string> out;
  for (const Column<Record>& column : columns) out.push_back(column.cell(record));
  return out;
}

// One budget, sized from the reply, is shared by the reading of the records and the rows kept for
// the table. A body that is not a list yields no records and no error, so the table is then
// printed with its headings alone.
void showGroups(CommandContext& ctx, const HttpResponse& reply) {
  MemoryBudget budget = MemoryBudget::ForReply(reply.body.size());
  auto table = ctx.ui.MakeTable(titles(kGroupColumns));
  ForEachGroup(reply.body, budget, [&](const GroupInfo& g) { AddKeptRow(*table, budget, cells(kGroupColumns, g)); });
  table->Print();
}

// Shows the reply as it came, without decoding it into a GroupInfo, so fields that the record does
// not hold are shown too.
void showGroup(CommandContext& ctx, const HttpResponse& reply) { ctx.ui.SayServiceText(reply.body); }

void showInstances(CommandContext& ctx, const HttpResponse& reply) {
  MemoryBudget budget = MemoryBudget::ForReply(reply.body.size());
  auto table = ctx.ui.MakeTable(titles(kInstanceColumns));
  // Each record becomes its row as it is read; the table is printed only once the whole reply
  // has been read without a fault.
  MaybeError failed = ForEachInstance(
      reply.body, budget, [&](const InstanceInfo& in) { AddKeptRow(*table, budget, cells(kInstanceColumns, in)); });
  // Leaves before Print: rows gathered ahead of the fault go away with the table, and the user
  // sees the error instead of a partial list.
  if (failed) throw CommandFailure::Failed(failed->message);
  table->Print();
}

void removeGroup(CommandContext& ctx) {
  bool force = false;
  OptionSet set("plugin_command");
  set.Bool(&force, "f", false, "force delete");
  const std::vector<std::string> words = set.Parse(optionWords(ctx));
  // The emptiness test comes first because front() of an empty list is undefined.
  if (words.empty() || words.front().empty()) throw MissingGroupName();

  std::string path = ResourcePathOrFail(kGroupsPath, words.front());
  // Added after the path is built, so the "?" stays a query separator and is not taken as part of
  // the group name.
  if (force) path += "?force=true";
  // The call stands before the success lines, so a call that ends in a failure prints neither of
  // them.
  CallService(ctx, "DELETE", path, 204);
  ctx.ui.Ok();
  ctx.ui.Say("Group removal was requested.");
}

// Runs after the service answered 201, so the request is acknowledged before the reply is decoded.
// A reply that cannot be decoded still ends the command as failed, though the group may already
// exist.
void printCreated(CommandContext& ctx, const CreateOptions& opts, const HttpResponse& response) {
  ctx.ui.Ok();
  ctx.ui.Say("Group creation was requested.");
  Result<CreateInfo> info = DecodeCreateInfo(response.body);
  if (info.error) throw CommandFailure::Failed(info.error->message);
  if (!info.value.Warnings.empty()) {
    std::vector<std::string> warnings;
    // A warning can be any JSON value: WarningText keeps a string as it is and writes anything
    // else as compact JSON, and ServiceText then prepares it for the terminal.
    for (const auto& w : info.value.Warnings) warnings.push_back(ServiceText(WarningText(w)));
    ctx.ui.Warn(Textf("%v", {warnings}));
  }
  ctx.ui.Say(Textf("Created group %s (id: %s).", {opts.name, ServiceText(info.value.ID)}));
  // The counts come from the options as sent, not from the reply. With --desired 5 --max 3 the
  // rule in ApplyInstanceRule has lowered the desired count, so 3 is shown for both.
  ctx.ui.Say(Textf("Minimum container instances: %s", {opts.min}));
  ctx.ui.Say(Textf("Maximum container instances: %s", {opts.max}));
  ctx.ui.Say(Textf("Desired container instances: %s", {opts.desired}));
}

// Options are parsed, adjusted and checked before anything is sent, so a bad command line fails
// without a request to create the group.
void createGroup(CommandContext& ctx) {
  CreateOptions opts;
  OptionSet set("plugin_command");
  RegisterCreateOptions(set, opts);
  opts.words = set.Parse(optionWords(ctx));

  if (!opts.envFile.empty()) ctx.ui.Say(opts.envFile);
  // Must run before the body is built and the summary printed, since both read the counts from
  // opts.
  ApplyInstanceRule(opts);
  const std::string regHost = InitialisedRegistryHost(ctx);

  Result<json::SortedJson> body = BuildCreateBody(opts, regHost);
  if (body.error) throw CommandFailure::Failed(body.error->message);

  TraceLine(ctx.trace, "Requesting route map:", {"True"});
  TraceLine(ctx.trace, "HostName:", {opts.hostname});
  TraceLine(ctx.trace, "Domain:", {opts.domain});
  // Changes nothing unless a host name and a domain were both given. It comes after the error test
  // because a failed result holds no usable body.
  AddRoute(body.value, opts);

  ServiceCall call;
  call.method = "POST";
  call.url = ServiceUrl(ctx, kGroupsPath);
  call.headers = JsonHeaders();
  const std::string apiKey = EnvironmentValue("API_KEY");
  // The key and the token travel together: without --bind, or without a value in API_KEY, neither
  // header is added.
  if (!opts.bind.empty() && !apiKey.empty()) {
    call.headers.emplace_back("X-API-Key", apiKey);
    call.headers.emplace_back("X-CF-Token", ctx.host.token);
  }
  // Names both headers whether or not they were added above, so the list need not follow the
  // condition.
  call.secretHeaders = {"X-API-Key", "X-CF-Token"};
  call.body = json::Compact(body.value);
  printCreated(ctx, opts, SendOrFail(ctx, call, {.success = {201}}));
}

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char outside ASCII can have.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Changes one setting of a group per call: one of the three counts or the auto-recovery switch.
// The group name is the last word of the command line.
void updateGroup(CommandContext& ctx) {
  std::string min, max, desired, autoRecovery;
  OptionSet set("plugin_command");
  set.String(&min, "min", "", "Minimum Instances");
  set.String(&max, "max", "", "Maximum Instances");
  set.String(&desired, "desired", "", "Desired Instances");
  set.String(&autoRecovery, "auto", "", "auto-recovery");
  set.Parse(optionWords(ctx));

  // An option counts as given when its text is not empty, so --min "" is the same as leaving it
  // out. With --min 1 --max 3 the count is 2 and the command is refused.
  const std::array<const std::string*, 4> values = {&min, &max, &desired, &autoRecovery};
  const auto given = std::count_if(values.begin(), values.end(), [](const std::string* v) { return !v->empty(); });
  if (given == 0) throw IncorrectUsage(kUpdateUsage);
  if (given > 1) throw CommandFailure::Failed("Only one update parameter can be set at a time. Try again.");
  // back() is valid because the table entry asks for at least four words.
  if (ctx.args.back().empty()) throw MissingGroupName();

  // Counts are sent as the texts the user typed: --min 2 gives {"NumberInstances":{"Min":"2"}}.
  // Starting from an object matters for --auto, where no count is set and the member is sent as {}
  // instead of null.
  json::SortedJson counts = json::SortedJson::object();
  if (!desired.empty()) counts["Desired"] = desired;
  if (!max.empty()) counts["Max"] = max;
  if (!min.empty()) counts["Min"] = min;
  json::SortedJson body = {{"NumberInstances", counts}};
  if (!autoRecovery.empty()) {
    ctx.ui.Say(
        "Auto recovery can only be enabled/disabled with the group update command if the --auto flag was "
        "included when the container group was created.");
    // Case is ignored on input but not passed on: "TRUE" is accepted and sent as the text "true",
    // not as a JSON boolean.
    const std::string value = lower(autoRecovery);
    if (value != "true" && value != "false") {
      throw CommandFailure::Failed("The '--auto' option must be true or false. Try again.");
    }
    body["Autorecovery"] = value;
  }

  ServiceCall call;
  call.method = "PATCH";
  call.url = ServiceUrl(ctx, ResourcePathOrFail(kGroupsPath, ctx.args.back()));
  call.headers = JsonHeaders();
  // The token alone decides about both headers; without one, the space id is left out as well.
  if (!ctx.host.token.empty()) {
    call.headers.emplace_back("X-Auth-Token", ctx.host.token);
    call.headers.emplace_back("X-Auth-Project-Id", ctx.host.spaceId);
  }
  call.secretHeaders = {"X-Auth-Token"};
  call.body = json::Compact(body);
  // Has to follow the line that sets the body, whose size it takes. It holds the length and none
  // of the content.
  call.bodyTrace = Textf("JSON body of %d bytes", {call.body.size()});
  SendOrFail(ctx, call, {.success = {204}});
  ctx.ui.Ok();
  ctx.ui.Say("Group update was requested.");
}

using Count = SubCommand::Count;

}  // namespace

// A const object at namespace scope is private to its source file unless declared extern. Entries
// come in two forms: list, inspect and instances give a request and a function that shows the
// reply, while rm, create and update do their own work in a handler. The word counts include
// "group" and the sub-command, so the 3 of inspect covers the name that groupName reads from
// args[2].
extern const CommandEntry kGroupCommand = {
    .word = "group",
    .description = "Manage scaling groups",
    .usage = "halcyra qc group list|create|update|rm|inspect|instances [COMMAND OPTIONS] [ARGUMENTS...]",
    .help = {.entry = "group", .text = "Manage scaling groups.", .position = 20},
    .needs = {.serviceLibraries = true},
    .subcommands =
        {
            {.word = "list", .count = Count::Any, .request = {{"GET", listPath, 200}}, .showReply = showGroups},
            {.word = "rm",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc group rm GROUP_NAME",
             .handler = removeGroup},
            {.word = "create",
             .count = Count::AtLeast,
             .words = 4,
             .usage = "halcyra qc group create [--name,-n GROUP_NAME] [--memory,-m MEMORY_SIZE] "
                      "[--env,-e ENVIRONMENT_VARIABLE] [--publish,-p PORT] [--volume,-v VOLUME_NAME] "
                      "[--min MIN_INSTANCE_COUNT] [--max MAX_INSTANCE_COUNT] [--desired DESIRED_INSTANCE_COUNT] "
                      "[--auto] IMAGE_NAME [COMMAND [COMMAND ...]]",
             .handler = createGroup},
            {.word = "inspect",
             .count = Count::Exactly,
             .words = 3,
             .usage = "halcyra qc group inspect GROUP_NAME",
             .request = {{"GET", inspectPath, 200}},
             .showReply = showGroup},
            {.word = "update", .count = Count::AtLeast, .words = 4, .usage = kUpdateUsage, .handler = updateGroup},
            {.word = "instances",
             .count = Count::AtLeast,
             .words = 3,
             .usage = "halcyra qc group instances GROUP_NAME",
             .request = {{"GET", instancesPath, 200}},
             .showReply = showInstances},
        },
};

}  // namespace qc
