// Errors as values: a message, an optional kind tag and an optional cause.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qc {

struct Error {
  std::string message;
  // A short machine-readable tag (kErrNotExist, "invalid_path", ...); empty when none applies.
  std::string kind;
  std::shared_ptr<const Error> cause;

  Error() = default;
  explicit Error(std::string msg, std::string k = {}, std::shared_ptr<const Error> c = nullptr)
      : message(std::move(msg)), kind(std::move(k)), cause(std::move(c)) {}
};

// No error, or the error an operation met. An optional of its own type so that a call whose
// error is dropped does not compile unnoticed: a caller that means to ignore it says so.
struct [[nodiscard]] MaybeError : std::optional<Error> {
  using std::optional<Error>::optional;
  using std::optional<Error>::operator=;
};

// Kinds of the errors of system calls on files and programs: what is named does not exist,
// access to it is refused, or anything else went wrong.
inline constexpr const char* kErrNotExist = "not_exist";
inline constexpr const char* kErrPermission = "permission";
inline constexpr const char* kErrIo = "io";

// A value together with a possible error; the value is meaningful as the operation documents
// (often a default) even when an error is present.
template <class T>
struct [[nodiscard]] Result {
  T value{};
  MaybeError error;
  bool ok() const { return !error.has_value(); }
};

}  // namespace qc
