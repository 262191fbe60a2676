// GCC 12 with sanitizers reports false "maybe uninitialized" warnings inside <regex>.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "config/jsonpath.h"

#include <charconv>
#include <span>

namespace qc::jsonpath {
namespace {

using Tokens = std::span<const Token>;

// A decimal integer with an optional sign that fits in 64 bits.
bool parseInteger(std::string_view text, int64_t& out) {
  // from_chars accepts a minus but no plus, so one plus is removed here: "+5" gives 5, while "++5"
  // is refused below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 10);
  // The whole text must be used up: "12a" stops at the "a" and is no integer. A number too large
  // for 64 bits fails through ec.
  return ec == std::errc() && ptr == text.data() + text.size();
}

// The element of `list` at `index`, or nullptr when the position is outside it.
template <class J>
J* element(J& list, int64_t index) {
  // Negative indexes can be parsed but match no element; there is no counting from the end.
  if (index < 0 || static_cast<uint64_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(index)];
}

Result<Value> fail(const Error& err) { return Result<Value>{Value(), err}; }

// Splits a segment into the key part and the bracket part of re(), or returns false when it
// does not match. Matched by hand: the library's pattern matcher recurses once per character,
// so a long segment would exhaust the stack.
bool splitSegment(std::string_view seg, std::string_view& key, std::string_view& bracket) {
  // Space and the range from tab to carriage return, the ASCII characters that \s stands for in
  // re().
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const size_t open = seg.find('[');
  // Without a bracket, open is npos and the key is the whole segment. "list[0]" splits into "list"
  // and "[0]", and "[0]" into an empty key and "[0]".
  key = seg.substr(0, open);
  bracket = open == std::string_view::npos ? std::string_view() : seg.substr(open);
  if (!key.empty() && key.front() >= '0' && key.front() <= '9') return false;
  for (char c : key) {
    if (blank(c)) return false;
  }
  // An empty segment matches too, with both parts empty.
  if (bracket.empty()) return true;
  // "[]" is too short, and "[0]x" does not end with the bracket.
  if (bracket.size() < 3 || bracket.back() != ']') return false;
  // Inside the brackets anything goes but a line end.
  return bracket.find_first_of("\n\r") == std::string_view::npos;
}

// Consumes one token per step and recurses into the value found. The kind of the value decides
// which tokens fit: an object takes only keys, so a number in a path never names an object member.
Result<Value> read(const Value& v, Tokens tokens) {
  if (tokens.empty()) return Result<Value>{v, std::nullopt};
  const Token& t = tokens.front();
  if (v.is_object()) {
    if (t.kind != Token::Kind::Key) return fail(PathTypeNotMatchedErr);
    auto it = v.find(t.key);
    if (it == v.end()) return fail(PathNotFoundErr);
    return read(*it, tokens.subspan(1));
  }
  if (v.is_array()) {
    switch (t.kind) {
      case Token::Kind::Index: {
        const Value* e = element(v, t.index);
        if (!e) return fail(PathNotFoundErr);
        return read(*e, tokens.subspan(1));
      }
      case Token::Kind::Expr:
        // SelectAll returns the list unchanged, so the next token meets the list again: a key then
        // fans out, and an index picks one of its elements.
        return read(t.expr->Evaluate(v), tokens.subspan(1));
      case Token::Kind::Key: {
        Value out = Value::array();
        for (const Value& e : v) {
          // Passes on all the tokens, not the rest, because each element has to resolve the key
          // itself. Reading "name" from [{"name":"a"},{"name":null}] gives ["a"]: nulls are left
          // out, but an element without the key ends the whole read with its error.
          Result<Value> r = read(e, tokens);
          if (r.error) return r;
          if (!r.value.is_null()) out.push_back(std::move(r.value));
        }
        return Result<Value>{std::move(out), std::nullopt};
      }
    }
  }
  return fail(PathTypeNotMatchedErr);
}

// Walks like read() but stops one token early, because the last step must assign inside the parent
// container. An empty path has no such parent and is refused.
MaybeError write(Value& v, Tokens tokens, const Value& x) {
  if (tokens.empty()) return InvalidPathErr;
  const Token& t = tokens.front();
  Tokens rest = tokens.subspan(1);
  if (rest.empty()) {
    if (v.is_object() && t.kind == Token::Kind::Key) {
      // Adds the member when it is missing; only the last key may be new, as the steps before it
      // must exist.
      v[t.key] = x;
      return std::nullopt;
    }
    if (v.is_array() && t.kind == Token::Kind::Index) {
      Value* e = element(v, t.index);
      if (!e) return PathNotFoundErr;
      *e = x;
      return std::nullopt;
    }
    // Also reached when a key or select-all is the last token on a list: "list.name" fails here,
    // while "list[*].name" sets the member in each element.
    return PathTypeNotMatchedErr;
  }
  if (v.is_object() && t.kind == Token::Kind::Key) {
    auto it = v.find(t.key);
    if (it == v.end()) return PathNotFoundErr;
    return write(*it, rest, x);
  }
  if (v.is_array()) {
    switch (t.kind) {
      case Token::Kind::Index: {
        Value* e = element(v, t.index);
        if (!e) return PathNotFoundErr;
        return write(*e, rest, x);
      }
      case Token::Kind::Key:
      case Token::Kind::Expr: {
        // A key applies itself to every element; select-all applies the rest to every element.
        Tokens each = t.kind == Token::Kind::Key ? tokens : rest;
        for (Value& e : v) {
          // Stops at the first failing element; the elements before it keep their new value.
          if (MaybeError err = write(e, each, x)) return err;
        }
        return std::nullopt;
      }
    }
  }
  return PathTypeNotMatchedErr;
}

}  // namespace

// Compiled once, on the first call. splitSegment() applies the same rule by hand, so the two have
// to change together.
const std::regex& re() {
  static const std::regex compiled(R"(^([^0-9\s\[][^\s\[]*)?(\[.+\])?$)");
  return compiled;
}

Result<std::vector<Token>> ParsePath(std::string_view path, std::string_view seperator) {
  Result<std::vector<Token>> result;
  // No tokens: Get() then returns the whole tree, and Set() reports an invalid path.
  if (path.empty()) return result;
  auto invalid = [&] {
    // Drops the tokens gathered so far, so a failed parse hands out no partial path.
    result.value.clear();
    result.error = InvalidPathErr;
    return result;
  };
  size_t pos = 0;
  for (;;) {
    // An empty separator would be found at every position without moving on, so the path is then
    // taken as one segment.
    size_t end = seperator.empty() ? std::string_view::npos : path.find(seperator, pos);
    std::string_view seg = path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);

    int64_t index = 0;
    // Tried first, since splitSegment() refuses a leading digit. A plain "*" adds no token, and
    // neither does an empty segment, so "a.*.b" and "a..b" both mean "a.b".
    if (parseInteger(seg, index)) {
      result.value.push_back(Token::Index(index));
    } else if (seg != "*") {
      std::string_view key, bracket;
      if (!splitSegment(seg, key, bracket)) return invalid();
      if (!key.empty()) result.value.push_back(Token::Key(std::string(key)));
      if (!bracket.empty()) {
        // Only one index or "*" fits between the outer brackets: "a[0][1]" leaves "0][1" here and
        // is refused.
        std::string_view inner = bracket.substr(1, bracket.size() - 2);
        if (parseInteger(inner, index)) {
          result.value.push_back(Token::Index(index));
        } else if (inner == "*") {
          result.value.push_back(Token::Expr(std::make_shared<SelectAll>()));
        } else {
          return invalid();
        }
      }
    }

    if (end == std::string_view::npos) break;
    // After a trailing separator, pos equals the path's length; substr allows that and gives a
    // last, empty segment.
    pos = end + seperator.size();
  }
  return result;
}

Result<Value> Get(const Value& jsonData, std::string_view path) {
  Result<std::vector<Token>> tokens = ParsePath(path, ".");
  if (tokens.error) return fail(*tokens.error);
  return read(jsonData, tokens.value);
}

// The path is parsed completely before the tree is touched, so a malformed path changes nothing.
MaybeError Set(Value& jsonData, std::string_view path, const Value& v) {
  Result<std::vector<Token>> tokens = ParsePath(path, ".");
  if (tokens.error) return tokens.error;
  return write(jsonData, tokens.value, v);
}

}  // namespace qc::jsonpath
