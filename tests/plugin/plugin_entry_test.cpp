// The host contract: which command lines are the metadata request, what Run receives
// otherwise, and the JSON form of metadata records.
#include "plugin/plugin.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "fd_redirect.h"

namespace qc {
namespace {

using qc::testing::FdRedirect;

// A plug-in that records how it was run.
class RecordingPlugin : public Plugin {
 public:
  PluginMetadata GetMetadata() const override {
    PluginMetadata m;
    m.Name = "Recorder";
    m.Version = {1, 2, 3};
    m.Namespaces = {{"rec", "Records"}};
    // The first command fills each field, with the characters <, > and & to exercise escaping; the
    // second has no flag list at all, which must encode as null and not as an empty list.
    m.Commands = {{"rec", "go", "g", "Go <now> & then", "rec go", std::vector<Flag>{{"fast", "Quick", true}}},
                  {"rec", "*", "", "", "", std::nullopt}};
    return m;
  }
  int Run(PluginContext&, const std::vector<std::string>& args) override {
    runs.push_back(args);
    // A status other than 0, so that a run can be told apart from the metadata reply, which
    // returns 0.
    return 7;
  }
  std::vector<std::vector<std::string>> runs;
};

// Builds an argv the way main receives it: writable strings and a closing null pointer that is not
// counted in argc. The words are taken by value, so the pointers stay valid for the whole call.
int startWith(Plugin& plugin, std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return Start(plugin, static_cast<int>(words.size()), argv.data());
}

TEST(PluginEntry, OnlyTheExactSingleWordAsksForMetadata) {
  RecordingPlugin plugin;
  // Captures at descriptor level, so output is seen however Start writes it.
  FdRedirect out(STDOUT_FILENO);
  EXPECT_EQ(startWith(plugin, {"/bin/plugin", "SendMetadata"}), 0);
  // The reply is the encoded record and nothing else, not even a final newline.
  EXPECT_EQ(out.text(), EncodeMetadata(plugin.GetMetadata()));
  EXPECT_TRUE(plugin.runs.empty());

  struct Case {
    std::vector<std::string> argv, args;
  };
  // The program name is dropped from what Run receives. Different letter case or an extra word
  // turns the request into an ordinary command line.
  const Case cases[] = {
      {{"/bin/plugin"}, {}},
      {{"/bin/plugin", "sendmetadata"}, {"sendmetadata"}},
      {{"/bin/plugin", "SendMetadata", "more"}, {"SendMetadata", "more"}},
      {{"/bin/plugin", "ps", "-a"}, {"ps", "-a"}},
  };
  for (const auto& c : cases) {
    // The plug-in is shared by the rows, so its earlier runs have to go before the count of one is
    // checked.
    plugin.runs.clear();
    EXPECT_EQ(startWith(plugin, c.argv), 7);  // Run's status is the process's
    ASSERT_EQ(plugin.runs.size(), 1u);
    EXPECT_EQ(plugin.runs[0], c.args);
  }
}

TEST(PluginEntry, MetadataIsCompactWithFieldOrderEscapesAndNullForUnfilledLists) {
  RecordingPlugin plugin;
  EXPECT_EQ(EncodeMetadata(plugin.GetMetadata()),
            R"({"Name":"Recorder","Version":{"Major":1,"Minor":2,"Build":3},)"
            R"("MinCliVersion":{"Major":0,"Minor":0,"Build":0},"Namespaces":[{"Name":"rec","Description":"Records"}],)"
            R"("Commands":[{"Namespace":"rec","Name":"go","Alias":"g","Description":"Go \u003cnow\u003e \u0026 then",)"
            R"("Usage":"rec go","Flags":[{"Name":"fast","Description":"Quick","HasValue":true}]},)"
            R"({"Namespace":"rec","Name":"*","Alias":"","Description":"","Usage":"","Flags":null}]})");
}

TEST(PluginEntry, VersionTextIsThreeDecimalsJoinedByPoints) {
  EXPECT_EQ((VersionType{1, 2, 3}).String(), "1.2.3");
  EXPECT_EQ((VersionType{0, 8, 500}).String(), "0.8.500");
  // The parts are signed 64-bit numbers: a negative one and the largest value both print in full.
  EXPECT_EQ((VersionType{-1, 0, 9223372036854775807}).String(), "-1.0.9223372036854775807");
}

}  // namespace
}  // namespace qc
