// Dotted paths into a JSON tree: "a.b", "list.0", "list[0]", "list[*].name".
// Reads fan out over lists; writes change existing places and never create intermediates.
#pragma once

#include <cstdint>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/error.h"

namespace qc::jsonpath {

using Value = nlohmann::json;

// The three failures, returned as they are; callers tell them apart by `kind`.
inline const Error InvalidPathErr{"invalid path", ErrorKind::kInvalidPath};
inline const Error PathNotFoundErr{"path not found", ErrorKind::kPathNotFound};
inline const Error PathTypeNotMatchedErr{"path type not matched", ErrorKind::kPathTypeNotMatched};

// A computed token.
class Expression {
 public:
  virtual ~Expression() = default;
  virtual Value Evaluate(const Value& input) const = 0;
};

// "[*]": the whole list at this point.
class SelectAll : public Expression {
 public:
  Value Evaluate(const Value& input) const override { return input; }
};

struct Token {
  enum class Kind { Key, Index, Expr };
  Kind kind = Kind::Key;
  std::string key;                         // Kind::Key
  int64_t index = 0;                       // Kind::Index
  std::shared_ptr<const Expression> expr;  // Kind::Expr

  static Token Key(std::string k) { return Token{Kind::Key, std::move(k), 0, nullptr}; }
  static Token Index(int64_t i) { return Token{Kind::Index, {}, i, nullptr}; }
  static Token Expr(std::shared_ptr<const Expression> e) { return Token{Kind::Expr, {}, 0, std::move(e)}; }
};

// Every segment that is not a whole integer must match this: an optional key part (not
// starting with a digit, blank or "[", no blank or "[" inside) and an optional bracket part.
const std::regex& re();

Result<std::vector<Token>> ParsePath(std::string_view path, std::string_view seperator);

// The value at `path` ("" is the whole tree).
Result<Value> Get(const Value& jsonData, std::string_view path);
// Stores `v` at `path` inside `jsonData`, in place.
MaybeError Set(Value& jsonData, std::string_view path, const Value& v);

}  // namespace qc::jsonpath
