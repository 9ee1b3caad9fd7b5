/*
 * Drives SecretStore against an in-memory credential store, so that both the returned results and
 * the raw stored bytes can be checked. A saved text becomes a UTF-16 entry under the target name,
 * saving nullopt removes that entry, and load turns the bytes back into text or reports that
 * nothing is stored. Failures set on the fake must come out as full error texts.
 */
#include "secrets/secret_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/fake_credential_store.hpp"

namespace corvane::secrets {
namespace {

using platform::CredentialError;
using test_support::FakeCredentialStore;

// The target is the key under which the fake files the entry, so tests that look into its map
// repeat this string.
constexpr platform::CredentialName kName{.service = "remote-access-platform",
                                         .user = "session",
                                         .target = "session.remote-access-platform",
                                         .comment = "tests"};

class SecretStoreTest : public ::testing::Test {
 protected:
  /// What load gives; a failure fails the test.
  std::optional<std::string> loaded() {
    auto text = secrets.load();
    EXPECT_TRUE(text) << text.error();
    // The outer result says whether loading worked, the inner optional whether a text is stored. A
    // failed load has already been recorded above and is returned as nothing.
    return text.value_or(std::nullopt);
  }

  FakeCredentialStore credentials;
  // Declared after the fake store, which must exist before it is passed in here.
  SecretStore secrets{credentials, kName};
};

TEST_F(SecretStoreTest, LoadsNothingBeforeAnySave) {
  EXPECT_EQ(loaded(), std::optional<std::string>());
}

TEST_F(SecretStoreTest, StoresTheTextAsUtf16UnderTheTarget) {
  ASSERT_TRUE(secrets.save("abc"));
  EXPECT_THAT(credentials.entries.at("session.remote-access-platform"),
              ::testing::ElementsAre(std::byte{0x61}, std::byte{0}, std::byte{0x62}, std::byte{0},
                                     std::byte{0x63}, std::byte{0}));
  EXPECT_EQ(loaded(), std::optional<std::string>("abc"));
}

TEST_F(SecretStoreTest, RoundTripsTheEmptyTextAsTextAndTheLastSaveWins) {
  // The empty text must come back as an empty string, not as nullopt, which stands for no entry.
  for (const std::string text : {"", R"({"accessToken":"a😀"})", "second"}) {
    ASSERT_TRUE(secrets.save(text));
    EXPECT_EQ(loaded(), std::optional<std::string>(text));
  }
}

TEST_F(SecretStoreTest, SavingNothingDeletesAndSucceedsWhenNothingIsStored) {
  ASSERT_TRUE(secrets.save("abc"));
  EXPECT_TRUE(secrets.save(std::nullopt));
  EXPECT_EQ(loaded(), std::optional<std::string>());
  // The fake answers not_found to this second erase, and save must treat that as success.
  EXPECT_TRUE(secrets.save(std::nullopt));
}

TEST_F(SecretStoreTest, ATooLongTextIsRefusedWithoutWritingAndLeavesThePreviousOne) {
  ASSERT_TRUE(secrets.save("previous"));
  const auto writes = credentials.writes;
  // Each `a` takes one UTF-16 unit, so 1281 of them need 2562 bytes, two over the limit.
  EXPECT_EQ(secrets.save(std::string(1281, 'a')).error(),
            "the password encoded as UTF-16 exceeds the platform limit of 2560 bytes");
  EXPECT_EQ(credentials.writes, writes);
  EXPECT_EQ(loaded(), std::optional<std::string>("previous"));
}

TEST_F(SecretStoreTest, ABadlyEncodedEntryFailsToLoad) {
  // Planted directly in the map, because save writes whole two-byte units and could not leave
  // three bytes.
  credentials.entries["session.remote-access-platform"] = {std::byte{0x61}, std::byte{0},
                                                           std::byte{0x62}};
  EXPECT_EQ(secrets.load().error(), "the stored password is badly encoded: an odd number of bytes");
}

struct StoreFailure {
  CredentialError error;
  std::string detail;
  std::string text;
};

void PrintTo(const StoreFailure& failure, std::ostream* out) { *out << failure.text; }

class SecretStoreFailure : public SecretStoreTest,
                           public ::testing::WithParamInterface<StoreFailure> {};

// The three calls reach write, erase and read of the fake in turn, and each must give the same
// text.
TEST_P(SecretStoreFailure, ReachesEveryCommandWithItsOwnText) {
  credentials.failure = {.error = GetParam().error, .detail = GetParam().detail};
  EXPECT_EQ(secrets.save("abc").error(), GetParam().text);
  EXPECT_EQ(secrets.save(std::nullopt).error(), GetParam().text);
  EXPECT_EQ(secrets.load().error(), GetParam().text);
}

// The error kind picks the sentence and the detail follows after a colon; an empty detail leaves
// out the colon too.
INSTANTIATE_TEST_SUITE_P(
    Failures, SecretStoreFailure,
    ::testing::Values(
        StoreFailure{CredentialError::inaccessible, "CredReadW failed (0x80070520)",
                     "the platform's secure storage cannot be accessed: CredReadW failed "
                     "(0x80070520)"},
        StoreFailure{CredentialError::failed, "CredWriteW failed (0x80070005)",
                     "the platform's secure storage failed: CredWriteW failed (0x80070005)"},
        StoreFailure{CredentialError::failed, "", "the platform's secure storage failed"}));

}  // namespace
}  // namespace corvane::secrets
