// The certificate set of a service host as init stores it: where it lives, which replies are
// refused before anything is written, how the files are stored and what the user is told.
#include "commands/cert_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "config/locations.h"
#include "support/failure.h"
#include "terminal/ui.h"
#include "support/json.h"
#include "temp_home.h"
#include "test_pki.h"

namespace qc {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempHome;

// A usable set issued by a test CA; the server certificate is stored as it is, unchecked.
const json::SortedJson& fullReply() {
  // Built once, so each call returns the same certificate and key and a test can compare stored
  // files with a later call. The CA object ends with the lambda; only its PEM text is kept. The CR
  // LF in the server certificate shows whether line endings are left alone.
  static const json::SortedJson reply = [] {
    testing::TestCa ca;
    testing::KeyAndCert client = ca.issue("client");
    return json::SortedJson{{"ca_cert", ca.certPem()},        {"server_cert", "server\r\nbytes"},
                            {"user_cert", client.certPem},    {"user_key", client.keyPem},
                            {"reg_host", "registry.example"}, {"other", "ignored"}};
  }();
  return reply;
}

// Stores a reply in the directory of `host`, keeping what the UI said and the failure's text
// (empty on success; a failure always leads with "FAILED").
struct Outcome {
  StoredCerts stored;
  std::string out, failure;
};
Outcome store(const std::string& body, const std::string& host) {
  Outcome o;
  std::istringstream in;
  std::ostringstream out;
  auto ui = NewUI(in, out);
  try {
    // When this throws, the stored paths stay empty, while the text printed up to then is still
    // collected below.
    o.stored = StoreReceivedCerts(body, CertDirectory(host), *ui);
  } catch (const CommandFailure& f) {
    EXPECT_TRUE(f.leadsWithFailed());
    o.failure = f.message();
  }
  o.out = out.str();
  return o;
}

mode_t modeOf(const std::string& path) {
  // Starts zeroed, so a path that does not exist reads as mode 0 and fails the comparison.
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Drops the file type and keeps the permission bits along with the set-id and sticky ones.
  return st.st_mode & 07777;
}

// Only the scheme is dropped. A port stays in the directory's name, so svc.example and
// svc.example:9443 have separate sets.
TEST(CertsTest, DirectoryOfAHostIgnoresTheScheme) {
  TempHome home;
  for (const char* host : {"https://svc.example", "http://svc.example", "svc.example"}) {
    EXPECT_EQ(CertDirectory(host), home.path() + "/.vyx/certs/svc.example") << host;
  }
  EXPECT_EQ(CertDirectory("https://svc.example:9443"), home.path() + "/.vyx/certs/svc.example:9443");
  EXPECT_EQ(DockerHome(), home.path() + "/.vyx");
}

TEST(CertsTest, StoresTheFourMembersByteForByte) {
  TempHome home;
  const std::string dir = home.path() + "/.vyx/certs/svc.example";
  ::umask(022);
  Outcome o = store(json::Compact(fullReply()), "https://svc.example");
  ASSERT_EQ(o.failure, "");
  EXPECT_EQ(o.out, "Client certificates are being stored in " + dir + "...\n");
  EXPECT_EQ(o.stored.caPath, dir + "/ca.pem");
  EXPECT_EQ(o.stored.certPath, dir + "/cert.pem");
  EXPECT_EQ(o.stored.keyPath, dir + "/key.pem");
  EXPECT_EQ(o.stored.regHost, "registry.example");
  // File names and member names differ: the members starting with "user" become cert.pem and
  // key.pem.
  const std::pair<const char*, const char*> files[] = {
      {"/ca.pem", "ca_cert"}, {"/server.pem", "server_cert"}, {"/cert.pem", "user_cert"}, {"/key.pem", "user_key"}};
  for (const auto& [file, member] : files) {
    EXPECT_EQ(TempHome::read(dir + file), fullReply()[member].get<std::string>()) << file;
  }
  // The umask of 022 set above turns a plain 0666 into 0644, as for the CA, so 0600 shows that the
  // key's mode is asked for explicitly.
  EXPECT_EQ(modeOf(dir + "/key.pem"), 0600u);
  EXPECT_EQ(modeOf(dir + "/ca.pem"), 0644u);
  // Nothing but the four files is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 4);
}

TEST(CertsTest, SecondStoreReplacesTheFirstAndTightensTheKey) {
  TempHome home;
  const std::string dir = home.path() + "/.vyx/certs/svc.example";
  // Planted with mode 0644 by the call below. Writing into an existing file leaves its mode as it
  // was, so storing must tighten the key itself and not rely on the mode given at creation.
  TempHome::write(dir + "/key.pem", "an old, much longer key that must not leave a tail behind");
  ::chmod((dir + "/key.pem").c_str(), 0644);
  ASSERT_EQ(store(json::Compact(fullReply()), "https://svc.example").failure, "");
  EXPECT_EQ(TempHome::read(dir + "/key.pem"), fullReply()["user_key"].get<std::string>());
  EXPECT_EQ(modeOf(dir + "/key.pem"), 0600u);
}

TEST(CertsTest, BadRepliesWriteNothing) {
  const std::string certsFailed = "The attempt to get certificates failed. Try again later.";
  auto without = [](const char* key) {
    // A copy, so that the reply shared by the other tests stays whole.
    json::SortedJson r = fullReply();
    r.erase(key);
    return json::Compact(r);
  };
  auto with = [](const char* key, json::SortedJson value) {
    json::SortedJson r = fullReply();
    r[key] = std::move(value);
    return json::Compact(r);
  };
  // An empty text, a wrong type, a null and a missing member all give the same message. The
  // registry host is required like the certificates, although it is returned and not stored as a
  // file. A body that parses but is no object has a text of its own.
  const std::pair<std::string, std::string> cases[] = {
      {with("ca_cert", ""), certsFailed},
      {with("server_cert", 42), certsFailed},
      {without("user_cert"), certsFailed},
      {with("user_key", nullptr), certsFailed},
      {without("reg_host"), certsFailed},
      {with("reg_host", json::SortedJson::array()), certsFailed},
      {"[1,2]", "The certificate reply is not a JSON object."},
  };
  for (const auto& [body, failure] : cases) {
    SCOPED_TRACE(body);
    TempHome home;
    const std::string dir = home.path() + "/.vyx/certs/svc.example";
    // An earlier set must survive a refused reply, so the whole reply has to be checked before the
    // first file is touched.
    TempHome::write(dir + "/ca.pem", "old ca");
    Outcome o = store(body, "svc.example");
    EXPECT_EQ(o.failure, failure);
    // The line announcing the directory must not appear either; it comes after the checks.
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(TempHome::read(dir + "/ca.pem"), "old ca");
  }
}

TEST(CertsTest, UnparsableReplyFailsWithTheParserText) {
  TempHome home;
  Outcome o = store("{\"ca_cert\": ", "svc.example");
  // The wording belongs to the JSON parser, so only its presence is checked.
  EXPECT_NE(o.failure, "");
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/.vyx"));
}

TEST(CertsTest, DirectoryThatCannotBeMadeFailsWithTheSystemText) {
  TempHome home;
  // A plain file where a directory is needed makes creating svc.example beneath it fail with
  // ENOTDIR. By then the reply has passed its checks and the directory has been announced, so both
  // the output and the failure are filled.
  TempHome::write(home.path() + "/.vyx/certs", "a file where the directory belongs");
  Outcome o = store(json::Compact(fullReply()), "svc.example");
  EXPECT_THAT(o.out, HasSubstr("Client certificates are being stored in"));
  EXPECT_THAT(o.failure, HasSubstr("Not a directory"));
}

TEST(CertsTest, TraceFormOfTheReplyHidesThePrivateKey) {
  json::SortedJson reply = fullReply();
  // Adds a second member next to "user_key", since the object tells keys apart by case; both must
  // be masked.
  reply["User_Key"] = "second spelling";
  const std::string masked = MaskedCertReply(json::Compact(reply));
  EXPECT_THAT(masked, Not(HasSubstr("PRIVATE KEY")));
  EXPECT_THAT(masked, Not(HasSubstr("second spelling")));
  EXPECT_THAT(masked, HasSubstr("[PRIVATE DATA HIDDEN]"));
  EXPECT_THAT(masked, HasSubstr("registry.example"));
  // Nothing shows where a key might be in a text that does not parse, so the whole of it is
  // replaced.
  EXPECT_EQ(MaskedCertReply("not json, maybe a key"), "[PRIVATE DATA HIDDEN]");
}

}  // namespace
}  // namespace qc
