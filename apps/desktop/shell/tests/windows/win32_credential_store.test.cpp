#include "platform/windows/win32_credential_store.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/wide_text.hpp"

namespace corvane::platform::windows {
namespace {

constexpr std::string_view kUser = "tester";
constexpr std::string_view kComment = "corvane shell tests 0.1.0";

/// The largest secret the core stores: 1280 UTF-16 units.
constexpr std::size_t kLargestSecret = 2560;

std::vector<std::byte> bytes(std::initializer_list<unsigned char> values) {
  std::vector<std::byte> result;
  for (const unsigned char value : values) result.push_back(std::byte{value});
  return result;
}

/// "abc" as the core encodes it, in UTF-16LE.
const std::vector<std::byte> kAbc = bytes({0x61, 0x00, 0x62, 0x00, 0x63, 0x00});

/// The largest secret, its bytes counting modulo a prime so that no two 256-byte stretches are
/// alike and a shifted or repeated stretch shows.
std::vector<std::byte> largest_secret() {
  std::vector<std::byte> secret(kLargestSecret);
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = std::byte(i % 251);
  return secret;
}

std::vector<std::byte> copy_of(std::span<const std::byte> bytes) {
  return {bytes.begin(), bytes.end()};
}

/// "not_found: CredReadW failed (0x80070490)": the failure as one text, to compare whole.
std::string describe(const CredentialFailure& failure) {
  switch (failure.error) {
    case CredentialError::not_found:
      return "not_found: " + failure.detail;
    case CredentialError::inaccessible:
      return "inaccessible: " + failure.detail;
    case CredentialError::failed:
      return "failed: " + failure.detail;
  }
  return "unknown error: " + failure.detail;
}

/// The failure of a result as describe() writes it, or "(no error)".
template <class Value>
std::string failure_of(const std::expected<Value, CredentialFailure>& result) {
  return result ? "(no error)" : describe(result.error());
}

/// A text of a credential, or "(null)".
std::string text_of(const wchar_t* text) { return text == nullptr ? "(null)" : to_utf8(text); }

/// The generic credential as CredReadW gives it, or nullptr.
UniqueCredential read_directly(std::string_view target) {
  PCREDENTIALW credential = nullptr;
  if (CredReadW(to_wide(target).c_str(), CRED_TYPE_GENERIC, 0, &credential) == 0) {
    return nullptr;
  }
  return UniqueCredential(credential);
}

/// A credential name of the running test's own, with this process's id in it, so that no real
/// credential and no other test's is touched; erased when the test ends.
class TestCredential {
 public:
  TestCredential()
      : service_("corvane-test-" + std::to_string(GetCurrentProcessId())),
        target_(service_ + "/" + test_name()) {}
  ~TestCredential() {
    // Directly, not through the store under test; there is none left when the test erased it.
    CredDeleteW(to_wide(target_).c_str(), CRED_TYPE_GENERIC, 0);
  }
  TestCredential(const TestCredential&) = delete;
  TestCredential& operator=(const TestCredential&) = delete;

  /// The name to give the store under test.
  CredentialName name() const {
    return {.service = service_, .user = kUser, .target = target_, .comment = kComment};
  }
  /// The target, to look the credential up directly.
  const std::string& target() const { return target_; }

 private:
  static std::string test_name() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(test->test_suite_name()) + "." + test->name();
  }

  std::string service_;
  std::string target_;
};

class Win32CredentialStoreTest : public ::testing::Test {
 protected:
  Win32CredentialStore store_;
  TestCredential credential_;
};

TEST_F(Win32CredentialStoreTest, WritesOneGenericCredentialOfTheExactBytesAndEveryProperty) {
  ASSERT_EQ(failure_of(store_.write(credential_.name(), kAbc)), "(no error)");

  const UniqueCredential stored = read_directly(credential_.target());
  ASSERT_NE(stored, nullptr) << "CredReadW found no credential";
  EXPECT_EQ(copy_of(std::span(reinterpret_cast<const std::byte*>(stored->CredentialBlob),
                              stored->CredentialBlobSize)),
            kAbc);
  EXPECT_EQ(stored->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(stored->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(stored->Flags, 0U);
  EXPECT_EQ(stored->AttributeCount, 0U);
  EXPECT_EQ(stored->Attributes, nullptr);
  EXPECT_EQ(stored->TargetAlias, nullptr);
  EXPECT_EQ(text_of(stored->TargetName), credential_.target());
  EXPECT_EQ(text_of(stored->UserName), kUser);
  EXPECT_EQ(text_of(stored->Comment), kComment);
}

TEST_F(Win32CredentialStoreTest, ReadsBackExactlyTheBytesWrittenAndErasesThem) {
  const struct {
    std::string_view label;
    std::vector<std::byte> secret;
  } cases[] = {
      {"empty", {}},
      // Not a whole UTF-16 unit: the store keeps bytes, not text.
      {"one byte", bytes({0xA5})},
      {"U+1F600, a surrogate pair in UTF-16LE", bytes({0x3D, 0xD8, 0x00, 0xDE})},
      {"2560 bytes", largest_secret()},
  };
  for (const auto& round_trip : cases) {
    SCOPED_TRACE(round_trip.label);
    ASSERT_EQ(failure_of(store_.write(credential_.name(), round_trip.secret)), "(no error)");
    const auto read = store_.read(credential_.name());
    ASSERT_EQ(failure_of(read), "(no error)");
    EXPECT_EQ(copy_of(read->bytes()), round_trip.secret);
    EXPECT_EQ(failure_of(store_.erase(credential_.name())), "(no error)");
  }
}

TEST_F(Win32CredentialStoreTest, ASecondWriteReplacesTheFirstWhole) {
  const struct {
    std::string_view label;
    std::vector<std::byte> first;
    std::vector<std::byte> second;
  } cases[] = {
      {"shorter after longer", largest_secret(), kAbc},
      {"empty after \"abc\"", kAbc, {}},
  };
  for (const auto& replaced : cases) {
    SCOPED_TRACE(replaced.label);
    ASSERT_EQ(failure_of(store_.write(credential_.name(), replaced.first)), "(no error)");
    ASSERT_EQ(failure_of(store_.write(credential_.name(), replaced.second)), "(no error)");
    const auto read = store_.read(credential_.name());
    ASSERT_EQ(failure_of(read), "(no error)");
    EXPECT_EQ(copy_of(read->bytes()), replaced.second);
  }
}

TEST_F(Win32CredentialStoreTest, ReadAndEraseFindNothingBeforeAWriteAndAfterAnErase) {
  const struct {
    std::string_view function;
    std::function<std::string()> call;
  } calls[] = {
      {"CredReadW", [&] { return failure_of(store_.read(credential_.name())); }},
      {"CredDeleteW", [&] { return failure_of(store_.erase(credential_.name())); }},
  };
  for (const bool written_and_erased : {false, true}) {
    if (written_and_erased) {
      ASSERT_EQ(failure_of(store_.write(credential_.name(), kAbc)), "(no error)");
      ASSERT_EQ(failure_of(store_.erase(credential_.name())), "(no error)");
    }
    for (const auto& missing : calls) {
      // 0x80070490: ERROR_NOT_FOUND as an HRESULT.
      EXPECT_EQ(missing.call(),
                "not_found: " + std::string(missing.function) + " failed (0x80070490)")
          << (written_and_erased ? "after an erase" : "before any write");
    }
  }
}

TEST(CredentialFailureTest, SortsTheErrorAndNamesTheFunctionAndTheCode) {
  const struct {
    std::string_view function;
    DWORD error;
    std::string_view failure;
  } cases[] = {
      {"CredReadW", ERROR_NOT_FOUND, "not_found: CredReadW failed (0x80070490)"},
      {"CredWriteW", ERROR_NO_SUCH_LOGON_SESSION, "inaccessible: CredWriteW failed (0x80070520)"},
      {"CredDeleteW", ERROR_INVALID_PARAMETER, "failed: CredDeleteW failed (0x80070057)"},
      {"CredReadW", ERROR_ACCESS_DENIED, "failed: CredReadW failed (0x80070005)"},
  };
  for (const auto& sorted : cases) {
    EXPECT_EQ(describe(credential_failure(sorted.function, sorted.error)), sorted.failure);
  }
}

}  // namespace
}  // namespace corvane::platform::windows
