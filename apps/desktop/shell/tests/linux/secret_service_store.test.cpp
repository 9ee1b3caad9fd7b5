#include "platform/linux/secret_service_store.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session_bus.hpp"
#include "testing/temporary_folder.hpp"

namespace corvane::platform::posix {
namespace {

using test_support::SessionBus;
using test_support::TemporaryFolder;
using Bytes = std::vector<std::byte>;

Bytes bytes_of(std::initializer_list<unsigned char> values) {
  Bytes bytes;
  for (const unsigned char value : values) bytes.push_back(static_cast<std::byte>(value));
  return bytes;
}

// 2560 bytes, the most a secret may hold, zeros among them.
Bytes longest_secret() {
  Bytes bytes(2560);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::byte>(i * 7 % 256);
  return bytes;
}

Bytes copy_of(const SecretBytes& secret) { return {secret.bytes().begin(), secret.bytes().end()}; }

// A credential's name, owning its text. The service is the tests' own, so that a developer's
// real sign-in is never touched.
struct TestName {
  explicit TestName(std::string user_name,
                    std::string service_name = "corvane-test-" + std::to_string(::getpid()))
      : service(std::move(service_name)),
        user(std::move(user_name)),
        target(user + "." + service) {}

  [[nodiscard]] CredentialName name() const {
    return {.service = service, .user = user, .target = target, .comment = "tests"};
  }

  std::string service;
  std::string user;
  std::string target;
};

// The attributes that find the items of `name`.
std::map<std::string, std::string> items_named(const TestName& name) {
  return {{"service", name.service}, {"user", name.user}};
}

// Releases what libsecret's lower-level calls hand over.
struct Release {
  void operator()(gpointer object) const { g_object_unref(object); }
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
  void operator()(gchar* text) const { g_free(text); }
};
template <class T>
using Owned = std::unique_ptr<T, Release>;

std::map<std::string, std::string> attributes_of(SecretItem* item) {
  const Owned<GHashTable> table(secret_item_get_attributes(item));
  std::map<std::string, std::string> attributes;
  GHashTableIter next;
  gpointer key = nullptr;
  gpointer value = nullptr;
  g_hash_table_iter_init(&next, table.get());
  while (g_hash_table_iter_next(&next, &key, &value)) {
    attributes.emplace(static_cast<const char*>(key), static_cast<const char*>(value));
  }
  return attributes;
}

// What a call did, as "ok" or the error and the system's account of it.
template <class Value>
std::string outcome(const std::expected<Value, CredentialFailure>& result) {
  if (result) return "ok";
  switch (result.error().error) {
    case CredentialError::not_found:
      return "not_found";
    case CredentialError::inaccessible:
      return "inaccessible: " + result.error().detail;
    case CredentialError::failed:
      return "failed: " + result.error().detail;
  }
  return "unknown";
}

class SecretServiceStoreTest : public ::testing::Test {
 protected:
  // One keyring for the whole program: GLib keeps the first session bus a process reaches, so
  // its address is set before any call.
  static void SetUpTestSuite() {
    auto bus = SessionBus::start(SessionBus::SecretService::unlocked_keyring);
    ASSERT_TRUE(bus) << bus.error();
    bus_.emplace(std::move(*bus));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
  }

  static void TearDownTestSuite() {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    bus_.reset();
  }

  void SetUp() override { ASSERT_TRUE(bus_) << "no keyring to test against"; }

  // The items of the default collection that carry all of `attributes`.
  static Owned<GList> default_collection_items(
      const std::map<std::string, std::string>& attributes) {
    const Owned<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr));
    const Owned<SecretCollection> collection(
        service ? secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                   SECRET_COLLECTION_NONE, nullptr, nullptr)
                : nullptr);
    if (!collection) {
      ADD_FAILURE() << "the keyring has no default collection";
      return nullptr;
    }
    const Owned<GHashTable> wanted(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [key, value] : attributes) {
      g_hash_table_insert(wanted.get(), const_cast<char*>(key.c_str()),
                          const_cast<char*>(value.c_str()));
    }
    return Owned<GList>(secret_collection_search_sync(collection.get(), nullptr, wanted.get(),
                                                      SECRET_SEARCH_ALL, nullptr, nullptr));
  }

  // The test's own user, so that the tests of one program do not meet in the keyring.
  TestName name_{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  SecretServiceStore store_;

 private:
  static inline std::optional<SessionBus> bus_;
};

TEST_F(SecretServiceStoreTest, ReadsNothingStoredAsNotFound) {
  const auto read = store_.read(name_.name());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().error, CredentialError::not_found);
}

TEST_F(SecretServiceStoreTest, ReadsBackWhatWasWritten) {
  const struct {
    const char* what;
    Bytes secret;
  } cases[] = {
      {"nothing", {}},
      {"\"abc\" in UTF-16LE", bytes_of({0x61, 0x00, 0x62, 0x00, 0x63, 0x00})},
      {"U+1F600, a surrogate pair in UTF-16LE", bytes_of({0x3D, 0xD8, 0x00, 0xDE})},
      {"the longest secret", longest_secret()},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.what);
    ASSERT_TRUE(store_.write(name_.name(), each.secret));
    const auto read = store_.read(name_.name());
    ASSERT_TRUE(read) << read.error().detail;
    EXPECT_EQ(copy_of(*read), each.secret);
  }
}

TEST_F(SecretServiceStoreTest, SecondWriteReplacesTheFirstWhole) {
  ASSERT_TRUE(store_.write(name_.name(), longest_secret()));
  ASSERT_TRUE(store_.write(name_.name(), bytes_of({0x61, 0x00})));

  const auto read = store_.read(name_.name());
  ASSERT_TRUE(read) << read.error().detail;
  EXPECT_EQ(copy_of(*read), bytes_of({0x61, 0x00}));
  const auto items = default_collection_items(items_named(name_));
  EXPECT_EQ(g_list_length(items.get()), 1U);
}

TEST_F(SecretServiceStoreTest, ErasesWhatWasWritten) {
  ASSERT_TRUE(store_.write(name_.name(), bytes_of({0x61, 0x00})));

  const auto erased = store_.erase(name_.name());
  EXPECT_TRUE(erased) << erased.error().detail;
  const auto read = store_.read(name_.name());
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().error, CredentialError::not_found);
  EXPECT_EQ(default_collection_items(items_named(name_)), nullptr);
}

TEST_F(SecretServiceStoreTest, ErasesNothingStoredAsNotFound) {
  const auto erased = store_.erase(name_.name());
  ASSERT_FALSE(erased);
  EXPECT_EQ(erased.error().error, CredentialError::not_found);
}

TEST_F(SecretServiceStoreTest, StoresOneItemInTheDefaultCollectionUnderTheName) {
  ASSERT_TRUE(store_.write(name_.name(), bytes_of({0x61, 0x00})));

  const auto items = default_collection_items(items_named(name_));
  ASSERT_EQ(g_list_length(items.get()), 1U);
  auto* item = static_cast<SecretItem*>(items->data);
  const Owned<gchar> label(secret_item_get_label(item));
  EXPECT_EQ(std::string(label.get()), name_.target);
  const auto attributes = attributes_of(item);
  EXPECT_EQ(attributes.size(), 3U);  // libsecret adds the schema's name as xdg:schema
  EXPECT_EQ(attributes.at("service"), name_.service);
  EXPECT_EQ(attributes.at("user"), name_.user);
  EXPECT_TRUE(attributes.contains("xdg:schema"));
}

TEST_F(SecretServiceStoreTest, KeepsTheSecretsOfOtherNamesApart) {
  const TestName others[] = {TestName(name_.user + "-other"),
                             TestName(name_.user, name_.service + "-other")};
  for (const TestName& other : others) {
    SCOPED_TRACE(other.target);
    ASSERT_TRUE(store_.write(name_.name(), bytes_of({0x61, 0x00})));
    const auto unseen = store_.read(other.name());
    ASSERT_FALSE(unseen);
    EXPECT_EQ(unseen.error().error, CredentialError::not_found);

    ASSERT_TRUE(store_.write(other.name(), bytes_of({0x62, 0x00})));
    ASSERT_TRUE(store_.erase(name_.name()));
    const auto kept = store_.read(other.name());
    ASSERT_TRUE(kept) << kept.error().detail;
    EXPECT_EQ(copy_of(*kept), bytes_of({0x62, 0x00}));
    ASSERT_TRUE(store_.erase(other.name()));
  }
}

TEST_F(SecretServiceStoreTest, RefusesANameThatIsNotTextAndStoresNothing) {
  const TestName bad_names[] = {TestName(name_.user, name_.service + "\xFF"),
                                TestName(name_.user, name_.service + std::string(1, '\0'))};
  for (const TestName& bad : bad_names) {
    SCOPED_TRACE(bad.service);
    const std::string refused = "failed: the credential's name is not UTF-8 text without NULs";
    EXPECT_EQ(outcome(store_.write(bad.name(), bytes_of({0x61, 0x00}))), refused);
    EXPECT_EQ(outcome(store_.read(bad.name())), refused);
    EXPECT_EQ(outcome(store_.erase(bad.name())), refused);
  }
  EXPECT_EQ(default_collection_items({{"user", name_.user}}), nullptr);
}

// Writes, reads and erases, in that order, and reports the outcomes one a line.
std::string calls() {
  SecretServiceStore store;
  const TestName name("calls");
  std::string report = "write " + outcome(store.write(name.name(), bytes_of({0x61, 0x00}))) + "\n";
  report += "read " + outcome(store.read(name.name())) + "\n";
  report += "erase " + outcome(store.erase(name.name())) + "\n";
  return report;
}

// The calls, with the session bus at `address`.
std::string calls_through(const std::string& address) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  return calls();
}

// Calls the store with the session bus at an address where nothing listens, reports the outcomes
// on standard error and exits.
[[noreturn]] void call_without_a_bus() {
  std::string report;
  {
    auto folder = TemporaryFolder::make("corvane-no-bus-");
    report =
        folder ? calls_through("unix:path=" + (folder->path() / "bus").string()) : folder.error();
  }
  std::cerr << report << std::flush;
  std::_Exit(0);
}

// Calls the store on a private bus where `secret_service` serves the Secret Service, reports the
// outcomes on standard error and exits once the bus has stopped.
[[noreturn]] void call_on_a_bus_with(SessionBus::SecretService secret_service) {
  std::string report;
  {
    auto bus = SessionBus::start(secret_service);
    report = bus ? calls_through(bus->address()) : bus.error();
  }
  std::cerr << report << std::flush;
  std::_Exit(0);
}

void note_closed(GDBusConnection*, gboolean, GError*, gpointer closed) {
  *static_cast<bool*>(closed) = true;
}

gboolean note_deadline(gpointer passed) {
  *static_cast<bool*>(passed) = true;
  return G_SOURCE_REMOVE;
}

// Calls the store once the session bus it reached has gone, reports the outcomes on standard
// error and exits.
[[noreturn]] void call_after_the_bus_has_gone() {
  auto bus = SessionBus::start(SessionBus::SecretService::unlocked_keyring);
  if (!bus) {
    std::cerr << bus.error() << std::flush;
    std::_Exit(1);
  }
  std::optional<SessionBus> running(std::move(*bus));
  std::string report = calls_through(running->address());
  const Owned<GDBusConnection> connection(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  bool closed = false;
  bool deadline_passed = false;
  g_signal_connect(connection.get(), "closed", G_CALLBACK(note_closed), &closed);
  const guint deadline = g_timeout_add_seconds(test_support::kGenerousDeadline.count(),
                                               note_deadline, &deadline_passed);
  running.reset();
  // GLib tells of the closing in the default main context, where it would also end the process
  // unless told otherwise.
  while (!closed && !deadline_passed) g_main_context_iteration(nullptr, TRUE);
  if (!deadline_passed) g_source_remove(deadline);
  report += closed ? "closed\n" : "not closed\n";
  report += calls();
  std::cerr << report << std::flush;
  std::_Exit(0);
}

// Each test reaches a session bus other than the suite's. GLib keeps the first one a process
// reaches, so the calls run in a fresh process of their own, started anew rather than forked
// from this one (whose GLib threads a fork would not carry over); GoogleTest runs these first.
class SecretServiceStoreDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SecretServiceStoreDeathTest, IsInaccessibleWithoutASessionBus) {
  EXPECT_EXIT(call_without_a_bus(), ::testing::ExitedWithCode(0),
              "write inaccessible: g_bus_get_sync failed: .+\n"
              "read inaccessible: g_bus_get_sync failed: .+\n"
              "erase inaccessible: g_bus_get_sync failed: .+\n");
}

TEST_F(SecretServiceStoreDeathTest, IsInaccessibleWithoutASecretServiceOnTheBus) {
  EXPECT_EXIT(call_on_a_bus_with(SessionBus::SecretService::none), ::testing::ExitedWithCode(0),
              "write inaccessible: secret_password_store_binary_sync failed: .+\n"
              "read inaccessible: secret_password_lookup_binary_sync failed: .+\n"
              "erase inaccessible: secret_password_clear_sync failed: .+\n");
}

TEST_F(SecretServiceStoreDeathTest, IsInaccessibleOnceTheSessionBusHasGone) {
  EXPECT_EXIT(call_after_the_bus_has_gone(), ::testing::ExitedWithCode(0),
              "write ok\nread ok\nerase ok\n"
              "closed\n"
              "write inaccessible: the session bus connection is closed\n"
              "read inaccessible: the session bus connection is closed\n"
              "erase inaccessible: the session bus connection is closed\n");
}

// Without a default collection the keyring would make one through a prompt; with none to show
// it, the write fails at once rather than waiting.
TEST_F(SecretServiceStoreDeathTest, FailsToWriteWithoutADefaultCollection) {
  EXPECT_EXIT(call_on_a_bus_with(SessionBus::SecretService::new_keyring),
              ::testing::ExitedWithCode(0),
              "write failed: secret_password_store_binary_sync failed: .+\n"
              "read not_found\n"
              "erase not_found\n");
}

}  // namespace
}  // namespace corvane::platform::posix
