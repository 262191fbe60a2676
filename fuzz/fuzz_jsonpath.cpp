// The JSON path parser and walker. Input: the path on the first line, a JSON document after
// it (a fixed tree when it does not parse). Reading never fails in any other way than the
// three path errors; a path that walks straight down existing members and elements must be
// writable, and reading it back gives what was written.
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

const Value& fallbackTree() {
  static const Value tree = Value::parse(R"({"a":{"b":[1,{"c":"x"},[2,3]]},"list":[{"name":"n1"},{"name":"n2"}],"e":{}})");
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
    qc::Result<std::vector<Token>> tokens = qc::jsonpath::parsePath(path, separator);
    require(!tokens.error || tokens.value.empty(), "a refused path gives no tokens");
    require(!tokens.error || tokens.error->kind == qc::jsonpath::InvalidPathErr.kind, "parsing fails only as invalid");
  }

  qc::Result<Value> got = qc::jsonpath::Get(tree, path);
  require(!got.error || isPathError(got.error), "reading fails only with a path error");
  if (path.empty()) require(!got.error && got.value == tree, "the empty path reads the whole tree");

  qc::Result<std::vector<Token>> tokens = qc::jsonpath::parsePath(path, ".");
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
