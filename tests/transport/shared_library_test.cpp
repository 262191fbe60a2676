#include "transport/shared_library.h"

#include <gtest/gtest.h>

#include "transport/crypto_library.h"
#include "transport/curl_library.h"

namespace qc {
namespace {

TEST(SharedLibrary, MissingLibrariesAndFunctionsAreErrorsNamingThem) {
  Result<SharedLibraryHandle> missing = OpenSharedLibrary("libqc-no-such-library.so.9");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error->message.find("libqc-no-such-library.so.9"), std::string::npos) << missing.error->message;

  Result<SharedLibraryHandle> libc = OpenSharedLibrary("libc.so.6");
  ASSERT_TRUE(libc.ok()) << libc.error->message;
  size_t (*length)(const char*) = nullptr;
  EXPECT_FALSE(FindSharedFunction(libc.value, "strlen", length));
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("four"), 4u);

  void (*none)() = nullptr;
  MaybeError absent = FindSharedFunction(libc.value, "qc_no_such_function", none);
  ASSERT_TRUE(absent);
  EXPECT_NE(absent->message.find("qc_no_such_function"), std::string::npos) << absent->message;
  EXPECT_EQ(none, nullptr);
}

// The libraries the HTTPS client and the key pair check load on first use: every function
// they call is found, and a second load gives the same table.
TEST(SharedLibrary, HttpsLibrariesLoadWhole) {
  Result<const CurlLibrary*> curl = LoadCurlLibrary();
  ASSERT_TRUE(curl.ok()) << curl.error->message;
  EXPECT_NE(curl.value->easy_perform, nullptr);
  EXPECT_NE(curl.value->slist_free_all, nullptr);
  EXPECT_EQ(LoadCurlLibrary().value, curl.value);

  Result<const CryptoLibrary*> crypto = LoadCryptoLibrary();
  ASSERT_TRUE(crypto.ok()) << crypto.error->message;
  EXPECT_NE(crypto.value->X509_check_private_key, nullptr);
  EXPECT_NE(crypto.value->ERR_clear_error, nullptr);
}

}  // namespace
}  // namespace qc
