// The Cloud Foundry configuration file. The input is the file's content: it is read through
// the reader as the plug-in does (a file in a private temporary directory), and decoded as a
// record whose rewritten form must be stable: reading the written file again writes the same
// text, unknown members included. The access token's claims are decoded as well.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "config/cf_config.h"
#include "config/token_claims.h"
#include "fuzz_input.h"
#include "support/json.h"

namespace {

using qc::fuzz::require;

const std::string& configPath() {
  static const std::string path = [] {
    std::string dir = (std::filesystem::temp_directory_path() / "qc-fuzz-cf-XXXXXX").string();
    require(mkdtemp(dir.data()) != nullptr, "a temporary directory");
    return dir + "/config.json";
  }();
  return path;
}

std::string written(const qc::CfConfigData& data) { return qc::json::Indented(data.ToJson()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content = qc::fuzz::asText(data, size);

  {
    std::ofstream file(configPath(), std::ios::binary | std::ios::trunc);
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  int errors = 0;
  qc::CfConfigReader reader(configPath(), [&](const qc::Error&) { ++errors; });
  const std::string target = reader.Read([](const qc::CfConfigData& d) { return d.Target; });
  const int64_t version = reader.Read([](const qc::CfConfigData& d) { return d.ConfigVersion; });
  require(version == qc::kCfConfigVersion || (version == 0 && target.empty()), "another version reads as empty");
  require(errors <= 1, "a load error is reported once");

  std::optional<qc::json::SortedJson> doc = qc::json::Parse(content);
  require(doc.has_value() == (errors == 0), "the reader fails exactly on a file that is not JSON");
  if (!doc) return 0;

  qc::CfConfigData record;
  record.FromJson(*doc);
  const std::string first = written(record);
  std::optional<qc::json::SortedJson> reread = qc::json::Parse(first);
  require(reread && reread->is_object(), "the written file is a JSON object");
  qc::CfConfigData again;
  again.FromJson(*reread);
  require(written(again) == first, "rewriting the written file changes nothing");

  qc::TokenClaims claims = qc::DecodeTokenClaims(record.AccessToken);
  (void)claims;
  return 0;
}
