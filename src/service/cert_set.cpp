/*
 * Takes the reply of a certificate refresh from JSON text to files on disk. CheckedCertSet parses
 * and verifies it in memory, MakeCertDirectories prepares the way to the directory, and
 * StoreCertSet writes the set and returns its paths. Checking comes first so that a bad reply
 * leaves the stored set untouched. MaskedCertReply stands apart and parses the raw reply again for
 * the trace.
 */
#include "service/cert_set.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "files/file_io.h"
#include "config/locations.h"
#include "files/path_join.h"
#include "files/stored_set.h"
#include "service/cert_check.h"
#include "support/failure.h"
#include "support/json.h"
#include "support/text_forms.h"
#include "terminal/trace.h"

namespace qc {
namespace {

constexpr const char* kCertsFailed = "The attempt to get certificates failed. Try again later.";

// The member's text when it is present as text.
const std::string* textMember(const json::SortedJson& reply, std::string_view key) {
  // Missing and non-text members both give null. The pointer leads into `reply`, so it must not
  // outlive it.
  const json::SortedJson* member = json::Member(reply, key);
  return member && member->is_string() ? member->get_ptr<const std::string*>() : nullptr;
}

std::string lowerCase(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

CertSet CheckedCertSet(const std::string& replyText) {
  std::string parseError;
  std::optional<json::SortedJson> reply = json::Parse(replyText, &parseError);
  if (!reply) throw CommandFailure::Failed(parseError);
  if (!reply->is_object()) throw CommandFailure::Failed("The certificate reply is not a JSON object.");

  // The order of the table below fixes the positions in `set.files`: the check further down reads
  // 0 as the CA, 2 as the client certificate and 3 as the key.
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
  CertSet set;
  for (const Member& m : members) {
    const std::string* text = textMember(*reply, m.key);
    // An empty text counts as missing. For the server certificate this is the one test made here,
    // as it is not handed to CheckClientCertSet.
    if (!text || text->empty()) throw CommandFailure::Failed(kCertsFailed);
    set.files.push_back(StoredFile{m.file, *text, m.mode});
  }
  const std::string* regHost = textMember(*reply, "reg_host");
  // Unlike the PEM members, the registry host may be empty; it has to be present as text.
  if (!regHost) throw CommandFailure::Failed(kCertsFailed);
  set.regHost = *regHost;
  // A set that would not work never takes the place of the one stored.
  if (MaybeError unusable = CheckClientCertSet(set.files[0].content, set.files[2].content, set.files[3].content)) {
    throw CommandFailure::Failed(Textf("The client certificates received cannot be used: %s.", {unusable->message}));
  }
  return set;
}

MaybeError MakeCertDirectories(const std::string& dir) { return MakePrivateDirs(DockerHome(), JoinPath({dir, ".."})); }

StoredCerts StoreCertSet(const CertSet& set, const std::string& dir) {
  if (MaybeError written = ReplaceStoredSet(dir, set.files)) throw CommandFailure::Failed(written->message);
  // These names must stay the same as those in the table of CheckedCertSet and those
  // LoadStoredCredentials reads.
  return StoredCerts{dir + "/ca.pem", dir + "/cert.pem", dir + "/key.pem", set.regHost};
}

std::string MaskedCertReply(const std::string& replyText) {
  std::optional<json::SortedJson> reply = json::Parse(replyText);
  // Text that cannot be parsed may hold the key anywhere, so none of it is shown.
  if (!reply || !reply->is_object()) return kPrivateDataHidden;
  for (auto& [key, value] : reply->items()) {
    // The loop runs on after a hit, so "user_key" and "User_Key" in one reply are both masked.
    if (lowerCase(key) == "user_key") value = kPrivateDataHidden;
  }
  return json::Compact(*reply);
}

}  // namespace qc
