// Shared helpers of the handlers: address parsing, list search, the start-up debug value and
// the error check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/command_failure.h"
#include "core/utils.h"

namespace qc {
namespace {

struct UrlCase {
  std::string input, url, api, port;
};

TEST(UrlParsing, SplitsAddressHostAndPort) {
  const UrlCase cases[] = {
      {"containers-api.example.com", "https://containers-api.example.com", "containers-api.example.com", ""},
      {"containers-api.example.com:8443", "https://containers-api.example.com:8443", "containers-api.example.com",
       "8443"},
      {"http://api.example.com", "http://api.example.com", "api.example.com", ""},
      {"https://h.example:8443", "https://h.example:8443", "h.example", "8443"},
      // A path stays with the host; the last colon decides the port.
      {"https://h.example/v3", "https://h.example/v3", "h.example/v3", ""},
      {"https://h.example:8443/v3", "https://h.example:8443/v3", "h.example", "8443/v3"},
      {"https://h.example:", "https://h.example:", "h.example", ""},
      // Only the first of the two scheme prefixes is removed in this order.
      {"https://http://x", "https://http://x", "x", ""},
      // Anything starting with "http" counts as an address with a scheme.
      {"httpbin.example:80", "httpbin.example:80", "httpbin.example", "80"},
      {"", "https://", "", ""},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.input);
    ParsedUrl parsed = urlParsing(c.input);
    EXPECT_EQ(parsed.url, c.url);
    EXPECT_EQ(parsed.api, c.api);
    EXPECT_EQ(parsed.port, c.port);
  }
}

TEST(IntInSlice, GivesFirstPositionOrMinusOne) {
  struct Case {
    int64_t a;
    std::vector<int64_t> list;
    int want;
  };
  const Case cases[] = {
      {5, {3, 5, 5}, 1}, {3, {3, 5, 5}, 0}, {5, {}, -1}, {7, {3, 5}, -1}, {-1, {0, -1}, 1}, {256, {64, 128, 256}, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(intInSlice(c.a, c.list), c.want) << c.a;
}

// Sets or removes an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(GetDefaultDebugValue, ReadsCfTraceAsBoolean) {
  struct Case {
    std::optional<std::string> value;
    bool want;
  };
  const Case cases[] = {
      {std::nullopt, false}, {"", false},     {"true", true},   {"1", true},      {"t", true},
      {"T", true},           {"TRUE", true},  {"True", true},   {"false", false}, {"0", false},
      {"yes", false},        {"tRuE", false}, {" true", false}, {"/tmp/trace.log", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    ScopedEnv env("CF_TRACE", c.value);
    EXPECT_EQ(GetDefaultDebugValue(), c.want);
  }
}

TEST(Check, ReturnsWithoutError) { EXPECT_NO_THROW(check(std::nullopt)); }

TEST(Check, FailsWithTheMessageVerbatim) {
  testing::internal::CaptureStdout();
  try {
    check(Error("bad value %d at 100%"));
    ADD_FAILURE() << "check returned";
  } catch (const CommandFailure& failure) {
    EXPECT_EQ(failure.text(), "bad value %d at 100%");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED\n");
}

}  // namespace
}  // namespace qc
