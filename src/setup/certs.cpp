// The certificate set of a service host: where it lives, how a refresh reply is checked, and
// how the four files are stored.
#include "setup/certs.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "config/file_io.h"
#include "core/utils.h"
#include "setup/file_set.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {
namespace {

std::string withoutScheme(std::string_view host) {
  if (host.starts_with("https://")) host.remove_prefix(8);
  if (host.starts_with("http://")) host.remove_prefix(7);
  return std::string(host);
}

constexpr const char* kCertsFailed = "The attempt to get certificates failed. Try again later.";

// The member's text when it is present as text.
const std::string* textMember(const json::SortedJson& reply, std::string_view key) {
  const json::SortedJson* member = json::Member(reply, key);
  return member && member->is_string() ? member->get_ptr<const std::string*>() : nullptr;
}

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string getCertHome(const std::string& host) { return getHome() + "/.vyx/certs/" + withoutScheme(host); }

std::string getDockerHome() { return getHome() + "/.vyx"; }

StoredCerts getCerts(const std::string& jsonStr, const std::string& host) {
  std::string parseError;
  std::optional<json::SortedJson> reply = json::Parse(jsonStr, &parseError);
  if (!reply) StdUI().Failed(parseError);
  if (!reply->is_object()) StdUI().Failed("The certificate reply is not a JSON object.");

  struct Member {
    const char* key;
    const char* file;
  };
  const Member members[] = {
      {"ca_cert", "/ca.pem"}, {"server_cert", "/server.pem"}, {"user_cert", "/cert.pem"}, {"user_key", "/key.pem"}};
  const std::string dir = getCertHome(host);
  std::vector<FileContent> files;
  for (const Member& m : members) {
    const std::string* text = textMember(*reply, m.key);
    if (!text || text->empty()) StdUI().Failed(kCertsFailed);
    files.push_back(FileContent{dir + m.file, *text});
  }
  // The private key is readable by its owner alone, whatever the creation mask allows.
  files.back().mode = 0600;
  files.back().exactMode = true;
  const std::string* regHost = textMember(*reply, "reg_host");
  if (!regHost) StdUI().Failed(kCertsFailed);

  // A directory that cannot be made is reported after the storing message, as a file that
  // cannot be created would be.
  MaybeError dirError = MakeDirs(dir, 0777);
  StdUI().Say(textf("Client certificates are being stored in %s...", {dir}));
  check(dirError);
  check(ReplaceFiles(files));
  return StoredCerts{dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem", *regHost};
}

std::string MaskedCertReply(const std::string& jsonStr) {
  std::optional<json::SortedJson> reply = json::Parse(jsonStr);
  if (!reply || !reply->is_object()) return kPrivateDataHidden;
  for (auto& [key, value] : reply->items()) {
    if (lowerCase(key) == "user_key") value = kPrivateDataHidden;
  }
  return json::Compact(*reply);
}

}  // namespace qc
