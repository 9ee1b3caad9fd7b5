/*
 * Checks how command line arguments become an invocation, that is a command with its settings, and
 * how bad ones are refused. Two tables drive the listening, thread and error cases; single tests
 * cover the other flags, the defaults and the flags that read the file system. Refusals arrive as
 * SettingsError, whose message has to name the flag or argument at fault. Tests that need real
 * files or directories create them in a temporary folder of their own.
 */
#include "settings.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "temporary_folder.hpp"

namespace corvane::service {
namespace {

// The views own no text, so a path built at run time has to sit in a string that outlives the
// call, as folder_text does further down.
Invocation parse(const std::vector<std::string_view>& arguments) {
  return parse_arguments(arguments);
}

// One row of the table: the arguments and the values they must lead to. The views point at string
// literals, so they stay valid after the suite is registered.
struct GoodArguments {
  std::string name;
  std::vector<std::string_view> arguments;
  Command command;
  std::string address;
  unsigned short port;
  unsigned threads;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const GoodArguments& arguments, std::ostream* out) { *out << arguments.name; }

class GoodArgumentsTest : public ::testing::TestWithParam<GoodArguments> {};

TEST_P(GoodArgumentsTest, AreAccepted) {
  const auto& expected = GetParam();
  const auto invocation = parse(expected.arguments);
  EXPECT_EQ(invocation.command, expected.command);
  EXPECT_EQ(invocation.settings.listen.address().to_string(), expected.address);
  EXPECT_EQ(invocation.settings.listen.port(), expected.port);
  EXPECT_EQ(invocation.settings.threads, expected.threads);
  // This holds for the whole table, so a row that passes --interface-dir would fail here; that
  // flag has tests of its own.
  EXPECT_FALSE(invocation.settings.interface_dir);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GoodArgumentsTest,
    ::testing::Values(
        GoodArguments{"Defaults", {}, Command::serve, "127.0.0.1", 5080, 2},
        GoodArguments{
            "ListenAddress", {"--listen", "127.0.0.2:8080"}, Command::serve, "127.0.0.2", 8080, 2},
        GoodArguments{
            "AnyFreePort", {"--listen", "127.0.0.1:0"}, Command::serve, "127.0.0.1", 0, 2},
        GoodArguments{"BracketedIpv6", {"--listen", "[::1]:6000"}, Command::serve, "::1", 6000, 2},
        GoodArguments{"Threads", {"--threads", "8"}, Command::serve, "127.0.0.1", 5080, 8},
        GoodArguments{"SeveralFlags",
                      {"--threads", "3", "--listen", "127.0.0.1:65535"},
                      Command::serve,
                      "127.0.0.1",
                      65535,
                      3},
        GoodArguments{"Help", {"--help"}, Command::show_help, "127.0.0.1", 5080, 2}),
    [](const auto& info) { return info.param.name; });

// One row of refused arguments, kept apart from the good ones because it expects a message instead
// of values.
struct BadArguments {
  std::string name;
  std::vector<std::string_view> arguments;
  // The error message must name what was wrong.
  std::string named_in_error;
};

void PrintTo(const BadArguments& arguments, std::ostream* out) { *out << arguments.name; }

class BadArgumentsTest : public ::testing::TestWithParam<BadArguments> {};

TEST_P(BadArgumentsTest, AreRefusedNamingTheFlag) {
  const auto& expected = GetParam();
  try {
    parse(expected.arguments);
    // FAIL records the failure and returns from the test, so it does not pass through the handler
    // below. An exception of another type is not caught here and fails the test as well.
    FAIL() << "the arguments were accepted";
  } catch (const SettingsError& error) {
    EXPECT_NE(std::string_view(error.what()).find(expected.named_in_error), std::string_view::npos)
        << error.what();
  }
}

// Several rows sit one past a round limit: 1441 is 24 * 60 + 1 minutes, 86401 is 24 * 60 * 60 + 1
// seconds and 10081 is 7 * 24 * 60 + 1 minutes. The text to be found is usually the flag that was
// passed, but a TURN URL without a secret must name --turn-secret-file, the flag that is absent. A
// positional argument has no flag, so the message must repeat the argument itself.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadArgumentsTest,
    ::testing::Values(
        BadArguments{"UnknownFlag", {"--bogus"}, "--bogus"},
        BadArguments{"PositionalArgument", {"extra"}, "extra"},
        BadArguments{"ListenWithoutValue", {"--listen"}, "--listen"},
        BadArguments{"ListenWithoutPort", {"--listen", "127.0.0.1"}, "--listen"},
        BadArguments{"ListenWithEmptyPort", {"--listen", "127.0.0.1:"}, "--listen"},
        BadArguments{"PortTooLarge", {"--listen", "127.0.0.1:65536"}, "--listen"},
        BadArguments{"NegativePort", {"--listen", "127.0.0.1:-1"}, "--listen"},
        BadArguments{"PortNotANumber", {"--listen", "127.0.0.1:http"}, "--listen"},
        BadArguments{"HostNotAnAddress", {"--listen", "loopback:5080"}, "--listen"},
        BadArguments{"ThreadsWithoutValue", {"--threads"}, "--threads"},
        BadArguments{"ZeroThreads", {"--threads", "0"}, "--threads"},
        BadArguments{"TooManyThreads", {"--threads", "65"}, "--threads"},
        BadArguments{"ThreadsNotANumber", {"--threads", "two"}, "--threads"},
        BadArguments{"InterfaceDirWithoutValue", {"--interface-dir"}, "--interface-dir"},
        BadArguments{"EmptyDatabase", {"--database", ""}, "--database"},
        BadArguments{
            "AccessTokenMinutesZero", {"--access-token-minutes", "0"}, "--access-token-minutes"},
        BadArguments{"AccessTokensForMoreThanADay",
                     {"--access-token-minutes", "1441"},
                     "--access-token-minutes"},
        BadArguments{
            "AccessTokenSecondsZero", {"--access-token-seconds", "0"}, "--access-token-seconds"},
        BadArguments{"AccessTokenSecondsOverADay",
                     {"--access-token-seconds", "86401"},
                     "--access-token-seconds"},
        BadArguments{"RefreshTokensForMoreThanAYear",
                     {"--refresh-token-days", "366"},
                     "--refresh-token-days"},
        BadArguments{
            "VersionOfAnUnknownPlatform", {"--latest-version", "beos=1.0"}, "--latest-version"},
        BadArguments{"VersionWithoutVersion", {"--latest-version", "windows="}, "--latest-version"},
        BadArguments{"PublicUrlWithTrailingSlash",
                     {"--public-url", "https://corvane.example/"},
                     "--public-url"},
        BadArguments{"PublicUrlNotOnTheWeb", {"--public-url", "ftp://x"}, "--public-url"},
        BadArguments{"NoDevicesForGuests", {"--guest-device-limit", "0"}, "--guest-device-limit"},
        BadArguments{"StunUrlOfATurnServer", {"--stun-url", "turn:127.0.0.1"}, "--stun-url"},
        BadArguments{"StunUrlWithATransport",
                     {"--stun-url", "stun:127.0.0.1:3478?transport=udp"},
                     "--stun-url"},
        BadArguments{"StunUrlWithoutHost", {"--stun-url", "stun:"}, "--stun-url"},
        BadArguments{"StunUrlWithSlashes", {"--stun-url", "stun://stun.example"}, "--stun-url"},
        BadArguments{"TurnUrlOnTheWeb", {"--turn-url", "https://relay.example"}, "--turn-url"},
        BadArguments{"TurnUrlWithAnUnknownTransport",
                     {"--turn-url", "turn:relay.example?transport=sctp"},
                     "--turn-url"},
        BadArguments{"TurnUrlWithPortZero", {"--turn-url", "turn:relay.example:0"}, "--turn-url"},
        BadArguments{"TurnUrlWithEmptyPort", {"--turn-url", "turn:relay.example:"}, "--turn-url"},
        BadArguments{"TurnUrlWithUnclosedIpv6", {"--turn-url", "turn:[::1:3478"}, "--turn-url"},
        BadArguments{"TurnUrlWithAUser", {"--turn-url", "turn:asha@relay.example"}, "--turn-url"},
        BadArguments{
            "TurnUrlWithoutSecret", {"--turn-url", "turn:127.0.0.1:3478"}, "--turn-secret-file"},
        BadArguments{"TurnSecretFileWithoutName", {"--turn-secret-file", ""}, "--turn-secret-file"},
        BadArguments{"TurnCredentialsForNoTime",
                     {"--turn-credential-minutes", "0"},
                     "--turn-credential-minutes"},
        BadArguments{"TurnCredentialsForMoreThanAWeek",
                     {"--turn-credential-minutes", "10081"},
                     "--turn-credential-minutes"},
        BadArguments{"UnknownIceTransportPolicy",
                     {"--ice-transport-policy", "none"},
                     "--ice-transport-policy"}),
    [](const auto& info) { return info.param.name; });

TEST(ServiceFlags, AreReadIntoTheSettings) {
  // Flags and their values are separate arguments, except --development, which stands alone and
  // takes no value.
  const auto settings = parse({"--database",
                               "data/corvane.db",
                               "--log-dir",
                               "logs",
                               "--public-url",
                               "https://corvane.example",
                               "--access-token-minutes",
                               "5",
                               "--refresh-token-days",
                               "7",
                               "--signing-key-file",
                               "key.bin",
                               "--latest-version",
                               "windows=0.2.0",
                               "--latest-version",
                               "linux=0.1.9",
                               "--latest-version",
                               "windows=0.2.1",
                               "--guest-device-limit",
                               "2",
                               "--account-device-limit",
                               "50",
                               "--development"})
                            .settings;
  EXPECT_EQ(settings.database, "data/corvane.db");
  // A given --log-dir is used as it stands; the test of the defaults below covers the folder that
  // is derived from the database path.
  EXPECT_EQ(settings.effective_log_dir(), "logs");
  EXPECT_EQ(settings.public_url, "https://corvane.example");
  EXPECT_EQ(settings.access_token_lifetime, std::chrono::minutes{5});
  EXPECT_EQ(settings.refresh_token_lifetime, std::chrono::days{7});
  EXPECT_EQ(settings.signing_key_file, "key.bin");
  // A platform named twice keeps its last version.
  EXPECT_EQ(settings.latest_versions, (std::map<std::string, std::string, std::less<>>{
                                          {"linux", "0.1.9"}, {"windows", "0.2.1"}}));
  EXPECT_EQ(settings.guest_device_limit, 2U);
  EXPECT_EQ(settings.account_device_limit, 50U);
  EXPECT_TRUE(settings.development);
}

// Both flags write the same setting, so the later one replaces the earlier instead of adding to
// it: 5 minutes followed by 3 seconds gives 3 seconds, not 303.
TEST(ServiceFlags, TakeTheLastTokenLifetimeInEitherUnit) {
  EXPECT_EQ(parse({"--access-token-minutes", "5", "--access-token-seconds", "3"})
                .settings.access_token_lifetime,
            std::chrono::seconds{3});
  EXPECT_EQ(parse({"--access-token-seconds", "3", "--access-token-minutes", "5"})
                .settings.access_token_lifetime,
            std::chrono::minutes{5});
}

TEST(ServiceFlags, DefaultToALocalDevelopmentMachine) {
  const auto settings = parse({}).settings;
  EXPECT_EQ(settings.database, "corvane-service.db");
  EXPECT_EQ(settings.effective_log_dir(), "corvane-service-log");
  // Without --log-dir the log folder goes beside the database: data/x.db leads to
  // data/corvane-service-log, while the default database has no folder part and leads to the bare
  // name.
  EXPECT_EQ(parse({"--database", "data/x.db"}).settings.effective_log_dir(),
            "data/corvane-service-log");
  // No public URL is set at all by default, and the same goes for the signing key file below;
  // neither falls back to a made-up value.
  EXPECT_FALSE(settings.public_url);
  EXPECT_EQ(settings.access_token_lifetime, std::chrono::minutes{15});
  EXPECT_EQ(settings.refresh_token_lifetime, std::chrono::days{30});
  EXPECT_FALSE(settings.signing_key_file);
  EXPECT_TRUE(settings.latest_versions.empty());
  EXPECT_EQ(settings.guest_device_limit, 1U);
  EXPECT_EQ(settings.account_device_limit, 20U);
  EXPECT_FALSE(settings.development);
}

TEST(InterfaceDirArgument, IsAnExistingDirectory) {
  const test_support::TemporaryFolder folder;
  const auto folder_text = folder.path().string();
  const auto invocation = parse({"--interface-dir", folder_text});
  // This has to be an ASSERT, since the next check dereferences the value.
  ASSERT_TRUE(invocation.settings.interface_dir);
  EXPECT_EQ(*invocation.settings.interface_dir, folder.path());
}

TEST(InterfaceDirArgument, IsRefusedWhenMissing) {
  const test_support::TemporaryFolder folder;
  // The folder is new and nothing was written to it, so no entry of this name can exist.
  const auto missing = (folder.path() / "dist").string();
  EXPECT_THROW(parse({"--interface-dir", missing}), SettingsError);
}

// That the path exists is not enough; it must also be a directory.
TEST(InterfaceDirArgument, IsRefusedWhenAFile) {
  const test_support::TemporaryFolder folder;
  const auto file = folder.write_file("index.html", "<!doctype html>").string();
  EXPECT_THROW(parse({"--interface-dir", file}), SettingsError);
}

// Without flags there is neither a server nor a secret, and that is accepted: the secret is
// demanded only along with a TURN URL. The 1440 minutes are one day.
TEST(RelayFlags, DefaultToNoServers) {
  const auto relay = parse({}).settings.relay;
  EXPECT_TRUE(relay.stun_urls.empty());
  EXPECT_TRUE(relay.turn_urls.empty());
  EXPECT_TRUE(relay.turn_secret.empty());
  EXPECT_EQ(relay.turn_credential_lifetime, std::chrono::minutes{1440});
  EXPECT_EQ(relay.ice_transport_policy, domain::IceTransportPolicy::all);
}

TEST(RelayFlags, AreReadIntoTheSettings) {
  const test_support::TemporaryFolder folder;
  const auto secret_file = folder.write_file("turn-secret", "s3cret relay key\n").string();
  // The URL flags are interleaved on purpose of the check that follows: each kind collects its
  // values in the order given, whereas a repeated lifetime flag keeps only its last value. The
  // TURN URLs also come before --turn-secret-file, so whether a secret is present can be judged
  // only after all arguments are read.
  const auto relay = parse({"--stun-url", "stun:stun.corvane.example", "--turn-url",
                            "turn:127.0.0.1:3478?transport=udp", "--stun-url", "stuns:[::1]:5349",
                            "--turn-url", "turns:relay.corvane.example:443?transport=tcp",
                            "--turn-url", "turn:[2001:db8::7]", "--turn-secret-file", secret_file,
                            "--turn-credential-minutes", "10", "--ice-transport-policy", "relay"})
                         .settings.relay;
  EXPECT_EQ(relay.stun_urls,
            (std::vector<std::string>{"stun:stun.corvane.example", "stuns:[::1]:5349"}));
  EXPECT_EQ(relay.turn_urls,
            (std::vector<std::string>{"turn:127.0.0.1:3478?transport=udp",
                                      "turns:relay.corvane.example:443?transport=tcp",
                                      "turn:[2001:db8::7]"}));
  // Only the line break at the end of the file is gone; the spaces inside the secret remain.
  EXPECT_EQ(relay.turn_secret, "s3cret relay key");
  EXPECT_EQ(relay.turn_credential_lifetime, std::chrono::minutes{10});
  EXPECT_EQ(relay.ice_transport_policy, domain::IceTransportPolicy::relay);
  // As all is also the default, this shows just that the word is accepted.
  EXPECT_EQ(parse({"--ice-transport-policy", "all"}).settings.relay.ice_transport_policy,
            domain::IceTransportPolicy::all);
}

TEST(TurnSecretFileArgument, LeavesLineBreaksAtTheEndOut) {
  const test_support::TemporaryFolder folder;
  // Editors and shells differ in how they end a file, so none, one or several breaks must give the
  // same secret, and for "\r\n" both characters have to go.
  for (const std::string_view content : {"s3cret", "s3cret\n", "s3cret\r\n", "s3cret\n\n"}) {
    const auto file = folder.write_file("turn-secret", content).string();
    EXPECT_EQ(parse({"--turn-secret-file", file}).settings.relay.turn_secret, "s3cret") << content;
  }
}

// Covers five unusable files: one that does not exist, a directory, an empty file, one with
// nothing but a line break, and one with two lines. The error must say which file was meant
// without quoting what it holds.
TEST(TurnSecretFileArgument, IsRefusedUnlessItHoldsOneLineWithoutTellingIt) {
  const test_support::TemporaryFolder folder;
  const auto missing = (folder.path() / "missing").string();
  const auto directory = folder.path().string();
  const auto empty = folder.write_file("empty", "").string();
  const auto blank = folder.write_file("blank", "\n").string();
  // Both lines contain the word half, so one search of the message below notices either of them
  // being quoted.
  const auto two_lines = folder.write_file("two-lines", "first half\nsecond half\n").string();
  for (const auto& file : {missing, directory, empty, blank, two_lines}) {
    try {
      parse({"--turn-secret-file", file, "--turn-url", "turn:127.0.0.1"});
      // ADD_FAILURE lets the loop go on to the remaining files, where FAIL would leave the test at
      // the first one accepted.
      ADD_FAILURE() << file << " was accepted";
    } catch (const SettingsError& error) {
      const std::string_view message = error.what();
      // The flag has to be followed by the quoted path. A message that merely says a TURN URL
      // needs --turn-secret-file would not satisfy this.
      EXPECT_NE(message.find("--turn-secret-file '" + file + "'"), std::string_view::npos)
          << message;
      EXPECT_EQ(message.find("half"), std::string_view::npos) << message;
    }
  }
}

}  // namespace
}  // namespace corvane::service
