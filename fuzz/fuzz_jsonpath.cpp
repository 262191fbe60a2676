// The JSON path parser and walker. Input: the path on the first line, a JSON document after
// it (a fixed tree when it does not parse). Reading never fails in any other way than the
// three path errors; a path that walks straight down existing members and elements must be
// writable, and reading it back gives what was written. The parser's tokens are compared with
// a plain reading of the path by the segment pattern re().
#include <charconv>
#include <regex>

#include <nlohmann/json.hpp>

#include "config/jsonpath.h"
#include "fuzz_input.h"

namespace {

using qc::fuzz::require;
using qc::jsonpath::Token;
using qc::jsonpath::Value;

bool isPathError(const qc::MaybeError& err) {
  return err && (err->kind == qc::jsonpath::InvalidPathErr.kind || err->kind == qc::jsonpath::PathNotFoundErr.kind ||
                 err->kind == qc::jsonpath::PathTypeNotMatchedErr.kind);
}

// Whether `tokens` name one existing place of `tree` without fanning out over a list.
bool walksStraight(const Value& tree, const std::vector<Token>& tokens) {
  const Value* at = &tree;
  for (const Token& t : tokens) {
    if (t.kind == Token::Kind::Key && at->is_object() && at->contains(t.key)) {
      at = &(*at)[t.key];
    } else if (t.kind == Token::Kind::Index && at->is_array() && t.index >= 0 &&
               static_cast<uint64_t>(t.index) < at->size()) {
      at = &(*at)[static_cast<size_t>(t.index)];
    } else {
      return false;
    }
  }
  return true;
}

bool wholeInteger(std::string_view text, int64_t& out) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 10);
  return ec == std::errc() && end == text.data() + text.size();
}

// The tokens of a dotted path read segment by segment with re(); nullopt when the path is
// invalid. Long segments are left out (the pattern matcher recurses once per character).
std::optional<std::optional<std::vector<Token>>> referenceTokens(std::string_view path) {
  std::vector<Token> tokens;
  if (path.empty()) return std::optional<std::vector<Token>>(tokens);
  for (const std::string& seg : qc::fuzz::split(path, '.')) {
    int64_t index = 0;
    if (wholeInteger(seg, index)) {
      tokens.push_back(Token::Index(index));
      continue;
    }
    if (seg == "*") continue;
    if (seg.size() > 512) return std::nullopt;
    std::smatch m;
    if (!std::regex_match(seg, m, qc::jsonpath::re())) return std::optional<std::vector<Token>>();
    if (m[1].length() > 0) tokens.push_back(Token::Key(m[1].str()));
    if (m[2].length() > 0) {
      const std::string inner = m[2].str().substr(1, static_cast<size_t>(m[2].length()) - 2);
      if (wholeInteger(inner, index)) {
        tokens.push_back(Token::Index(index));
      } else if (inner == "*") {
        tokens.push_back(Token::Expr(nullptr));
      } else {
        return std::optional<std::vector<Token>>();
      }
    }
  }
  return std::optional<std::vector<Token>>(tokens);
}

bool sameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].index != b[i].index) return false;
  }
  return true;
}

const Value& fallbackTree() {
  static const Value tree =
      Value::parse(R"({"a":{"b":[1,{"c":"x"},[2,3]]},"list":[{"name":"n1"},{"name":"n2"}],"e":{}})");
  return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = qc::fuzz::asText(data, size);
  const size_t newline = input.find('\n');
  const std::string_view path = input.substr(0, newline);
  Value tree = newline == std::string_view::npos ? Value() : Value::parse(input.substr(newline + 1), nullptr, false);
  if (tree.is_discarded()) tree = fallbackTree();

  for (std::string_view separator : {".", "/", "", "[]"}) {
    qc::Result<std::vector<Token>> tokens = qc::jsonpath::ParsePath(path, separator);
    require(!tokens.error || tokens.value.empty(), "a refused path gives no tokens");
    require(!tokens.error || tokens.error->kind == qc::jsonpath::InvalidPathErr.kind, "parsing fails only as invalid");
  }

  qc::Result<Value> got = qc::jsonpath::Get(tree, path);
  require(!got.error || isPathError(got.error), "reading fails only with a path error");
  if (path.empty()) require(!got.error && got.value == tree, "the empty path reads the whole tree");

  qc::Result<std::vector<Token>> tokens = qc::jsonpath::ParsePath(path, ".");
  if (auto reference = referenceTokens(path)) {
    require(reference->has_value() == !tokens.error, "a path is refused exactly when a segment fails the pattern");
    if (reference->has_value()) require(sameTokens(**reference, tokens.value), "the tokens follow the pattern");
  }
  Value changed = tree;
  const Value marker = Value::object({{"written", true}});
  qc::MaybeError setError = qc::jsonpath::Set(changed, path, marker);
  require(!setError || isPathError(setError), "writing fails only with a path error");
  if (!tokens.error && !tokens.value.empty() && walksStraight(tree, tokens.value)) {
    require(!setError, "an existing place can be written");
    qc::Result<Value> back = qc::jsonpath::Get(changed, path);
    require(!back.error && back.value == marker, "a written place reads back");
  }
  return 0;
}
