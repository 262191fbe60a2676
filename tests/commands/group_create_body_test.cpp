// The group create command line, parsed by the real option set, turned into the request body.
#include "commands/group_create_body.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qc {
namespace {

// Passed to BuildCreateBody as the registry. The expected Image values spell this host out again,
// so changing it here means changing them too.
constexpr const char* kReg = "registry.example.net";

struct Built {
  std::string body;   // compact JSON, empty on an error
  std::string error;  // failure message, empty on success
};

// Takes the words after the command name through the whole chain: the options are registered
// against opts, the words parsed, the instance rule applied, the body built and the route added.
// What Parse returns, the words that are not options, is stored in opts.words, from which the
// image and the command come.
Built build(const std::vector<std::string>& args) {
  CreateOptions opts;
  OptionSet set("plugin_command");
  RegisterCreateOptions(set, opts);
  opts.words = set.Parse(args);
  // Works on the parsed options, so it has to run after Parse and before the body is built from
  // them.
  ApplyInstanceRule(opts);
  Result<json::SortedJson> body = BuildCreateBody(opts, kReg);
  // An error ends the chain here, so AddRoute only sees a body that was built successfully.
  if (body.error) return {"", body.error->message};
  AddRoute(body.value, opts);
  return {json::Compact(body.value), ""};
}

// One member of the body as compact JSON, or "absent".
std::string member(const std::vector<std::string>& args, const std::string& key) {
  // The error check does not stop the function. A failed build therefore fails the test even in a
  // case that expects "absent", which the missing body would otherwise satisfy.
  Built b = build(args);
  EXPECT_EQ(b.error, "") << "for member " << key;
  auto doc = json::Parse(b.body);
  if (!doc || !doc->contains(key)) return "absent";
  // Compact JSON keeps the quotes of a text value, so expected texts are written with quotes and
  // numbers without. It also keeps the bare word "absent" distinct from any text member.
  return json::Compact(doc->at(key));
}

// Comparing the whole text pins the key order and the defaults at once. Cmd is an empty list while
// Env and Volumes are null, the instance counts are texts, and Memory and NumberCpus are numbers.
// The CPU count follows the memory at one per 64 MB: 256 / 64 = 4.
TEST(GroupCreateBody, MinimalCommandLineGivesTheWholeBodyInKeyOrder) {
  EXPECT_EQ(build({"--name", "g1", "ns/app"}).body,
            "{\"Autorecovery\":\"false\",\"Cmd\":[],\"CpuShares\":1024,\"Env\":null,"
            "\"Image\":\"registry.example.net/ns/app\",\"Memory\":256,\"Name\":\"g1\",\"NumberCpus\":4,"
            "\"NumberInstances\":{\"Desired\":\"2\",\"Max\":\"2\",\"Min\":\"0\"},\"Volumes\":null,"
            "\"WorkingDir\":\"\"}");
}

TEST(GroupCreateBody, EveryOptionGivenLandsInItsMember) {
  EXPECT_EQ(build({"-name=<web&co>",
                   "-n",
                   "www",
                   "--domain",
                   "example.org",
                   "-m",
                   "1024",
                   "-e",
                   "A=1",
                   "--env",
                   "B=2",
                   "-p",
                   "8080",
                   "-v",
                   "data:/var/lib",
                   "--volume",
                   "a::",
                   "--min",
                   "1",
                   "--max",
                   "4",
                   "--desired",
                   "3",
                   "--auto",
                   "--bind",
                   "myapp",
                   "--",
                   "ubuntu",
                   "sh",
                   "-c",
                   "echo hi"})
                .body,
            "{\"Autorecovery\":\"true\",\"Cmd\":[\"sh\",\"-c\",\"echo hi\"],\"CpuShares\":1024,"
            "\"Env\":[\"A=1\",\"B=2\"],\"HalcyraApp\":\"myapp\",\"Image\":\"registry.example.net/ubuntu\","
            "\"Memory\":1024,\"Name\":\"\\u003cweb\\u0026co\\u003e\",\"NumberCpus\":16,"
            "\"NumberInstances\":{\"Desired\":\"3\",\"Max\":\"4\",\"Min\":\"1\"},\"Port\":8080,"
            "\"Route\":{\"domain\":\"example.org\",\"host\":\"www\"},"
            "\"Volumes\":[\"data:/var/lib\",\"a::\"],\"WorkingDir\":\"\"}");
}

struct MemberCase {
  std::vector<std::string> options;  // put before "--name g1 IMAGE"
  std::string image;
  std::string key;
  // Compact JSON of the member, or the word "absent" when the body must not have it.
  std::string expected;
};

class GroupCreateMember : public ::testing::TestWithParam<MemberCase> {};

TEST_P(GroupCreateMember, HasExpectedValue) {
  const MemberCase& c = GetParam();
  std::vector<std::string> args = c.options;
  // The image goes last, so no word is left over for Cmd, and an option at the end of c.options
  // must already have its value or it would take "--name".
  args.insert(args.end(), {"--name", "g1", c.image});
  EXPECT_EQ(member(args, c.key), c.expected);
}

// With --desired 5 and --max 3 the desired count drops to 3; with --desired alone, Max follows it
// to 5. Counts that are not numbers are passed on as text, and an empty --min leaves Min out of
// the object. In the registry rows "ubuntu" gets the prefix because it is a public image name,
// while "ubuntu:latest" and "busybox" have neither such a name nor a slash and stay as typed.
// Memory 0x100 is 256, hence 4 CPUs, whereas port 0x50 is not decimal and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupCreateMember,
    ::testing::Values(
        // Instance counts: the maximum defaults to the desired count and caps it; min is kept.
        MemberCase{
            {"--desired", "5", "--max", "3"}, "img/a", "NumberInstances", R"({"Desired":"3","Max":"3","Min":"0"})"},
        MemberCase{{"--desired", "5"}, "img/a", "NumberInstances", R"({"Desired":"5","Max":"5","Min":"0"})"},
        MemberCase{{"--min", "7"}, "img/a", "NumberInstances", R"({"Desired":"2","Max":"2","Min":"7"})"},
        MemberCase{
            {"--desired", "abc", "--max", "3"}, "img/a", "NumberInstances", R"({"Desired":"abc","Max":"3","Min":"0"})"},
        MemberCase{
            {"--desired", "4", "--max", "x"}, "img/a", "NumberInstances", R"({"Desired":"x","Max":"x","Min":"0"})"},
        MemberCase{{"--min="}, "img/a", "NumberInstances", R"({"Desired":"2","Max":"2"})"},
        // Registry rule.
        MemberCase{{}, "ubuntu", "Image", R"("registry.example.net/ubuntu")"},
        MemberCase{{}, "ubuntu:latest", "Image", R"("ubuntu:latest")"},
        MemberCase{{}, "busybox", "Image", R"("busybox")"},
        MemberCase{{}, "registry.example.net/ns/app", "Image", R"("registry.example.net/ns/app")"},
        MemberCase{{}, "other.example/x", "Image", R"("registry.example.net/other.example/x")"},
        // Route only with both host name and domain; "n" is the host name, the later one wins.
        MemberCase{{"-n", "www"}, "img/a", "Route", "absent"},
        MemberCase{{"-d", "example.org"}, "img/a", "Route", "absent"},
        MemberCase{{"--hostname", "a", "-n", "b", "-domain", "d"}, "img/a", "Route", R"({"domain":"d","host":"b"})"},
        // Memory with base prefixes, CPU count from the first memory size.
        MemberCase{{"-m", "0x100"}, "img/a", "NumberCpus", "4"},
        MemberCase{{"--memory", "16384"}, "img/a", "NumberCpus", "256"},
        MemberCase{{"-m", "64"}, "img/a", "NumberCpus", "1"},
        // Port: decimal or 0, absent when not given.
        MemberCase{{"-p", "80"}, "img/a", "Port", "80"}, MemberCase{{"--publish", "http"}, "img/a", "Port", "0"},
        MemberCase{{"-p", "0x50"}, "img/a", "Port", "0"}, MemberCase{{}, "img/a", "Port", "absent"},
        // The boolean takes no separate value.
        MemberCase{{"--auto=false"}, "img/a", "Autorecovery", R"("false")"},
        MemberCase{{"--auto=T"}, "img/a", "Autorecovery", R"("true")"}, MemberCase{{}, "img/a", "HalcyraApp", "absent"},
        MemberCase{{"-e", "X", "-e", "", "--env", "Y=1"}, "img/a", "Env", R"(["X","","Y=1"])"}));

// "--auto" alone means true, so "false" becomes the first plain word and thus the image, and "img"
// moves on to Cmd. Turning the option off needs the "--auto=false" form.
TEST(GroupCreateBody, BooleanAutoDoesNotTakeTheNextWord) {
  Built b = build({"--name", "g1", "--auto", "false", "img"});
  auto doc = json::Parse(b.body);
  // Stops the test here, because the lines below dereference doc.
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)["Image"], "false");
  EXPECT_EQ(json::Compact((*doc)["Cmd"]), R"(["img"])");
  EXPECT_EQ((*doc)["Autorecovery"], "true");
}

struct ErrorCase {
  std::vector<std::string> args;
  std::string message;
};

class GroupCreateError : public ::testing::TestWithParam<ErrorCase> {};

// A command line that succeeds gives an empty error, so it cannot pass for one of these cases.
TEST_P(GroupCreateError, FailsWithMessage) { EXPECT_EQ(build(GetParam().args).error, GetParam().message); }

const std::string kName = "Specify a name for your group by using the '--name' option and try again.";
const std::string kVolume = "Invalid '--volume' or '-v' option syntax. Try again.";
// The allowed sizes double from 64 to 16384. The cases below use 100, which lies between two of
// them.
const std::string kMemory =
    "The configuration request was not valid. Allowed memory configurations in MB are:\n"
    "[64 128 256 512 1024 2048 4096 8192 16384]\nTry again.";
const std::string kImage = "Specify an image for your group and try again.";

// Cases with several mistakes fix the order of the checks: name, volume, memory, image. The second
// one has all four wrong and reports the name. In the first, "-n" sets the host name, so the group
// name is still missing. A volume needs text on both sides of its first colon: "x", ":x" and "x:"
// fail, and "ok:1" before "x:" shows that a good first volume does not end the check.
INSTANTIATE_TEST_SUITE_P(Cases, GroupCreateError,
                         ::testing::Values(ErrorCase{{"-n", "g1", "img"}, kName},
                                           ErrorCase{{"-v", "x", "-m", "100"}, kName},  // name is checked first
                                           ErrorCase{{"--name", "g", "-v", ":x", "img"}, kVolume},
                                           ErrorCase{{"--name", "g", "-v", "ok:1", "-v", "x:", "img"}, kVolume},
                                           ErrorCase{{"--name", "g", "--volume", "x", "-m", "100"}, kVolume},
                                           ErrorCase{{"--name", "g", "-m", "100", "img"}, kMemory},
                                           ErrorCase{{"--name", "g", "-m", "100"}, kMemory},  // memory before image
                                           ErrorCase{{"--name", "g"}, kImage},
                                           ErrorCase{{"--name", "g", "-m", "512", "--"}, kImage}));

// The match is on the whole text, so another letter case, a tag or a trailing blank makes a name
// not public.
TEST(GroupCreatePublicImage, AcceptsOnlyTheExactNames) {
  for (const char* name : {"qelappsrv", "qelnode", "ubuntu", "testidbbox"}) EXPECT_TRUE(IsPublicImage(name));
  for (const char* name : {"Ubuntu", "ubuntu:latest", "", "qelnode ", "busybox"}) EXPECT_FALSE(IsPublicImage(name));
}

// Both ends of the 64-bit range are read exactly, and one step beyond either end gives no value
// instead of wrapping round. Leading zeros do not mean octal, and blanks, a base prefix or a
// fraction reject the whole text.
TEST(GroupCreateDecimal, AcceptsSignAndDigitsWithin64Bits) {
  struct {
    std::string text;
    std::optional<int64_t> value;
  } cases[] = {{"42", 42},
               {"+7", 7},
               {"-3", -3},
               {"007", 7},
               {"9223372036854775807", INT64_MAX},
               {"-9223372036854775808", INT64_MIN},
               {"9223372036854775808", std::nullopt},
               {"-9223372036854775809", std::nullopt},
               {"", std::nullopt},
               {"-", std::nullopt},
               {" 5", std::nullopt},
               {"0x10", std::nullopt},
               {"1.5", std::nullopt}};
  // Compares optionals, so a text that must be refused cannot pass by being read as 0.
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace qc
