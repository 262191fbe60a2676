/*
 * Checks how the claims of a login token are read and how strictly base64 is decoded. Each row of
 * the table pairs a token with the three fields DecodeTokenClaims should give, and a token it
 * cannot read must come back as three empty strings. DecodeBase64 is then tested alone, where a
 * malformed text must give a false result, distinct from the empty string that empty input decodes
 * to.
 */
#include "config/token_claims.h"

#include <gtest/gtest.h>

#include "token_fixture.h"

namespace qc {
namespace {

using testenv::Base64Url;
using testenv::MakeToken;

struct ClaimsCase {
  const char* name;
  std::string token;
  std::string user, email, id;
};

TEST(TokenClaims, DecodesTheMiddlePieceAfterTheTypeWord) {
  const std::string claims = R"({"user_name":"ann","email":"ann@example.com","user_id":"u-1"})";
  // Payload bytes chosen so their URL-safe base64 holds "-" and "_".
  const std::string urlSafe = R"({"user_name":"a>>>??","email":"e"})";
  // Without one of these two characters the "url-safe alphabet" row would pass with a decoder that
  // knows only the standard alphabet.
  ASSERT_NE(Base64Url(urlSafe).find_first_of("-_"), std::string::npos);

  // In "length leaving one", four of the five characters make three bytes and the fifth holds only
  // 6 bits, too few for another.
  const std::vector<ClaimsCase> cases = {
      {"full claims", MakeToken(claims), "ann", "ann@example.com", "u-1"},
      {"no user id", MakeToken(R"({"user_name":"bob","email":"b@x"})"), "bob", "b@x", ""},
      {"url-safe alphabet", MakeToken(urlSafe), "a>>>??", "e", ""},
      {"standard alphabet with padding", "bearer h." + testenv::Base64Std(claims) + ".s", "ann", "ann@example.com",
       "u-1"},
      {"no blank", "bearer", "", "", ""},
      {"token without type word", Base64Url("{}") + "." + Base64Url(claims) + ".sig", "", "", ""},
      {"two pieces", "bearer h." + Base64Url(claims), "", "", ""},
      {"bad base64", "bearer h.!!!!.s", "", "", ""},
      {"length leaving one", "bearer h.abcde.s", "", "", ""},
      {"not JSON", MakeToken("not json"), "", "", ""},
      {"JSON list", MakeToken("[1]"), "", "", ""},
      {"claims of other types", MakeToken(R"({"user_name":5,"email":null})"), "", "", ""},
  };
  for (const ClaimsCase& c : cases) {
    TokenClaims got = DecodeTokenClaims(c.token);
    EXPECT_EQ(got.UserName, c.user) << c.name;
    EXPECT_EQ(got.Email, c.email) << c.name;
    EXPECT_EQ(got.UserId, c.id) << c.name;
  }
}

// The bad texts lack padding, pad a lone character, or carry data after the padding or a blank
// inside.
TEST(TokenClaims, Base64RejectsMalformedPadding) {
  EXPECT_EQ(DecodeBase64("YWJj"), "abc");
  EXPECT_EQ(DecodeBase64("YWI="), "ab");
  EXPECT_EQ(DecodeBase64("YQ=="), "a");
  EXPECT_EQ(DecodeBase64(""), "");
  for (const char* bad : {"YQ", "Y===", "YQ=a", "YQ==YWJj", "YW J"}) EXPECT_FALSE(DecodeBase64(bad)) << bad;
}

}  // namespace
}  // namespace qc
