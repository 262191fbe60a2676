/*
 * Takes the user's name, e-mail and id out of an access token of the form "type
 * header.payload.signature". The payload is cut out, padded, decoded from Base64 and parsed as
 * JSON; when a step fails, the claims come back with their defaults instead of an error.
 */
#include "config/token_claims.h"

#include <cstdint>
#include <vector>

#include "support/json.h"

namespace qc {
namespace {

// Keeps empty parts, so "a..b" gives three. The parts are views into `text`, which must outlive
// them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  for (;;) {
    size_t at = text.find(sep, pos);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, at - pos));
    pos = at + 1;
  }
}

// Takes both the standard ("+", "/") and the URL alphabet ("-", "_"), as tokens use the latter.
int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      // Padding may stand only in the last two places of the last group; elsewhere "=" fails in
      // sextet().
      if (c == '=' && last && k >= 2) {
        ++pad;
        group <<= 6;
        continue;
      }
      int v = sextet(c);
      // The second test refuses data after padding, as in "TQ=A".
      if (v < 0 || pad > 0) return std::nullopt;
      group = (group << 6) | static_cast<uint32_t>(v);
    }
    // Four sextets make 24 bits, and each "=" takes one byte off the output: "TWE=" gives
    // 0x4D6100, of which "Ma" is written.
    out.push_back(static_cast<char>((group >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(group & 0xFF));
  }
  return out;
}

TokenClaims DecodeTokenClaims(std::string_view accessToken) {
  TokenClaims claims;
  auto words = split(accessToken, ' ');
  if (words.size() < 2) return claims;
  auto pieces = split(words[1], '.');
  if (pieces.size() < 3) return claims;
  std::string payload(pieces[1]);
  // Tokens leave the padding out. Two characters over need "==", three need "="; one over cannot
  // occur in valid Base64 and is refused by DecodeBase64().
  if (payload.size() % 4 == 2) payload += "==";
  if (payload.size() % 4 == 3) payload += "=";
  std::optional<std::string> decoded = DecodeBase64(payload);
  if (!decoded) return claims;
  std::optional<json::SortedJson> doc = json::Parse(*decoded);
  if (!doc || !doc->is_object()) return claims;
  claims.UserName = json::GetString(*doc, "user_name");
  claims.Email = json::GetString(*doc, "email");
  claims.UserId = json::GetString(*doc, "user_id");
  return claims;
}

}  // namespace qc
