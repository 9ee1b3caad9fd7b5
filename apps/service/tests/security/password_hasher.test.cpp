/*
 * Checks hashing and verification of passwords through one shared hasher built with the minimal
 * cost. The tests make their genuine hashes on the spot and pass them back to verify, so nothing
 * but the leading algorithm name is pinned in the text. A wrong password and a malformed hash must
 * both come back as false, never as an exception.
 */
#include "security/password_hasher.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane::service::security {
namespace {

class PasswordHasherTest : public ::testing::Test {
 protected:
  const PasswordHasher hasher{PasswordCost::minimal()};
};

TEST_F(PasswordHasherTest, WritesSaltedArgon2idHashes) {
  const auto first = hasher.hash("correct horse");
  const auto second = hasher.hash("correct horse");
  EXPECT_TRUE(first.starts_with("$argon2id$")) << first;
  // Equal passwords must still give different texts, since each hash has its own salt; verify can
  // follow because the salt travels inside the encoded text.
  EXPECT_NE(first, second);
  EXPECT_TRUE(hasher.verify(second, "correct horse"));
}

TEST_F(PasswordHasherTest, VerifiesOnlyTheRightPassword) {
  struct Check {
    std::string hashed;
    std::string tried;
    bool accepted;
  };
  // The length 3 is passed for a\0b because building a string from the plain literal would stop at
  // the null byte. Accepting "a" there would mean that hashing cut the password at that byte.
  for (const auto& [hashed, tried, accepted] : {
           Check{"correct horse", "correct horse", true},
           Check{"correct horse", "correct horsf", false},
           Check{"correct horse", "Correct horse", false},
           Check{"correct horse", "correct horse ", false},
           Check{"correct horse", "", false},
           Check{"", "", true},
           Check{"", "correct horse", false},
           Check{std::string("a\0b", 3), std::string("a\0b", 3), true},
           Check{std::string("a\0b", 3), "a", false},
       }) {
    EXPECT_EQ(hasher.verify(hasher.hash(hashed), tried), accepted) << hashed << " / " << tried;
  }
}

TEST_F(PasswordHasherTest, RefusesTextsThatAreNoHash) {
  const auto encoded = hasher.hash("correct horse");
  for (const auto& garbage : {
           std::string(),
           std::string("correct horse"),
           std::string("$argon2id$"),
           std::string("$argon2id$v=19$m=8,t=1,p=1$garbage$garbage"),
           encoded.substr(0, encoded.size() - 1),
           encoded + "A",
           encoded + '\0',
           encoded + std::string(200, 'A'),
       }) {
    EXPECT_FALSE(hasher.verify(garbage, "correct horse")) << garbage;
  }
}

TEST_F(PasswordHasherTest, VerifiesNothingWithoutFailing) {
  EXPECT_NO_THROW(hasher.verify_nothing("correct horse"));
  EXPECT_NO_THROW(hasher.verify_nothing(""));
}

}  // namespace
}  // namespace corvane::service::security
