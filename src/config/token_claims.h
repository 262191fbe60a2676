// The user claims carried in an access token ("<type> <header>.<claims>.<signature>").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qc {

struct TokenClaims {
  std::string UserName;  // "user_name"
  std::string Email;     // "email"
  std::string UserId;    // "user_id"
};

// Decodes the claims of `accessToken`; every failure (no type word, fewer than three pieces,
// bad base64, no JSON object) gives empty values. Never reports.
TokenClaims DecodeTokenClaims(std::string_view accessToken);

// Base64 with the padding restored: "+" "/" and their URL-safe forms "-" "_" are both
// accepted. nullopt on a malformed text.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace qc
