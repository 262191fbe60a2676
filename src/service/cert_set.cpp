#include "service/cert_set.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "config/file_io.h"
#include "config/locations.h"
#include "config/path_join.h"
#include "config/stored_set.h"
#include "service/cert_check.h"
#include "support/failure.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "terminal/trace.h"
#include "terminal/ui.h"

namespace qc {
namespace {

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

StoredCerts StoreCertSet(const std::string& replyText, const std::string& dir, UI& ui) {
  std::string parseError;
  std::optional<json::SortedJson> reply = json::Parse(replyText, &parseError);
  if (!reply) throw CommandFailure::Failed(parseError);
  if (!reply->is_object()) throw CommandFailure::Failed("The certificate reply is not a JSON object.");

  struct Member {
    const char* key;
    const char* file;
    FileMode mode;
  };
  // The private key is readable by its owner alone; nothing is writable but by the owner.
  const Member members[] = {{"ca_cert", "ca.pem", 0644},
                            {"server_cert", "server.pem", 0644},
                            {"user_cert", "cert.pem", 0644},
                            {"user_key", "key.pem", 0600}};
  std::vector<StoredFile> files;
  for (const Member& m : members) {
    const std::string* text = textMember(*reply, m.key);
    if (!text || text->empty()) throw CommandFailure::Failed(kCertsFailed);
    files.push_back(StoredFile{m.file, *text, m.mode});
  }
  const std::string* regHost = textMember(*reply, "reg_host");
  if (!regHost) throw CommandFailure::Failed(kCertsFailed);
  // A set that would not work never takes the place of the one stored.
  if (MaybeError unusable = CheckClientCertSet(files[0].content, files[2].content, files[3].content)) {
    throw CommandFailure::Failed(Textf("The client certificates received cannot be used: %s.", {unusable->message}));
  }

  // A directory that cannot be made is reported after the storing message, as a file that
  // cannot be created would be. The directories that lead to the set are the owner's alone:
  // whoever may change them may swap the set.
  MaybeError dirError = MakePrivateDirs(DockerHome(), JoinPath({dir, ".."}));
  ui.Say(Textf("Client certificates are being stored in %s...", {dir}));
  if (dirError) throw CommandFailure::Failed(dirError->message);
  if (MaybeError written = ReplaceStoredSet(dir, files)) throw CommandFailure::Failed(written->message);
  return StoredCerts{dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem", *regHost};
}

std::string MaskedCertReply(const std::string& replyText) {
  std::optional<json::SortedJson> reply = json::Parse(replyText);
  if (!reply || !reply->is_object()) return kPrivateDataHidden;
  for (auto& [key, value] : reply->items()) {
    if (lowerCase(key) == "user_key") value = kPrivateDataHidden;
  }
  return json::Compact(*reply);
}

}  // namespace qc
