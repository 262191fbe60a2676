// Access-token claims and their base64 decoding. The input is tried as a whole token and as
// base64 text; then it is wrapped as the claims piece of a token, which must decode to the
// same three texts the JSON layer reads from it.
#include <openssl/evp.h>

#include "config/token_claims.h"
#include "fuzz_input.h"
#include "support/json.h"

namespace {

using qc::fuzz::require;

// URL-safe base64 without padding, as tokens carry it.
std::string encodeUrlBase64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = qc::fuzz::asText(data, size);

  (void)qc::DecodeTokenClaims(input);

  std::optional<std::string> decoded = qc::DecodeBase64(input);
  if (decoded) {
    size_t pad = 0;
    if (!input.empty() && input.back() == '=') pad = input.size() >= 2 && input[input.size() - 2] == '=' ? 2 : 1;
    require(input.size() % 4 == 0, "only whole groups decode");
    require(decoded->size() == input.size() / 4 * 3 - pad, "three bytes per group less the padding");
    std::string canonical = encodeUrlBase64(*decoded);
    while (canonical.size() % 4) canonical += '=';
    require(qc::DecodeBase64(canonical) == decoded, "decoding the canonical form gives the same bytes");
  }

  const std::string token = "bearer eyJhbGciOiJub25lIn0." + encodeUrlBase64(input) + ".c2ln";
  qc::TokenClaims claims = qc::DecodeTokenClaims(token);
  std::optional<qc::json::SortedJson> doc = qc::json::Parse(input);
  const bool object = doc && doc->is_object();
  require(claims.UserName == (object ? qc::json::GetString(*doc, "user_name") : ""), "user name claim");
  require(claims.Email == (object ? qc::json::GetString(*doc, "email") : ""), "email claim");
  require(claims.UserId == (object ? qc::json::GetString(*doc, "user_id") : ""), "user id claim");
  return 0;
}
