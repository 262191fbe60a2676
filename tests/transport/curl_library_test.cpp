// The libcurl release check: an older release than the client needs is refused with both
// versions named.
#include "transport/curl_library.h"

#include <gtest/gtest.h>

namespace qc {
namespace {

TEST(CurlLibraryTest, ReleasesOlderThanTheOldestUsableAreRefusedNamingBoth) {
  EXPECT_STREQ(OldestCurlVersion(), "7.85.0");
  struct Case {
    unsigned num;
    const char* text;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {0x075500, "7.85.0", nullptr},
      {0x075801, "7.88.1", nullptr},
      {0x080b00, "8.11.0", nullptr},
      {0x075401, "7.84.1", "the installed libcurl 7.84.1 is too old: 7.85.0 or later is needed"},
      {0x074f01, "7.79.1", "the installed libcurl 7.79.1 is too old: 7.85.0 or later is needed"},
      {0, "", "the installed libcurl of an unknown release is too old: 7.85.0 or later is needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MaybeError refused = CheckCurlVersion(c.num, c.text);
    if (!c.refusal) {
      EXPECT_FALSE(refused) << refused->message;
    } else {
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->message, c.refusal);
    }
  }
}

}  // namespace
}  // namespace qc
