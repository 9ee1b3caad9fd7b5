#include "cli/arguments.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/command_words.hpp"
#include "cli/flag_table.hpp"
#include "testing/temporary_folder.hpp"

namespace corvane::service::cli {
namespace {

using corvane::test_support::TemporaryFolder;

// Taking a vector lets the tests write the arguments as a braced list, with {} for an empty
// command line. The views own no text, so strings built at run time have to live until the call is
// over.
Invocation parse(const std::vector<std::string_view>& arguments) {
  return parse_arguments(arguments);
}

// Each case states the full outcome and not just what its flag changes, so it also shows that the
// other settings keep their defaults. The name becomes part of the test's name, so it must be
// unique within the table and hold only letters and digits, as GoogleTest asks.
struct GoodArguments {
  std::string name;
  std::vector<std::string_view> arguments;
  Command command;
  std::string address;
  unsigned short port;
  unsigned threads;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by its name;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const GoodArguments& arguments, std::ostream* out) { *out << arguments.name; }

class GoodArgumentsTest : public ::testing::TestWithParam<GoodArguments> {};

TEST_P(GoodArgumentsTest, AreAccepted) {
  const auto& expected = GetParam();
  const auto invocation = parse(expected.arguments);
  EXPECT_EQ(invocation.command, expected.command);
  EXPECT_EQ(invocation.settings.listen.address().to_string(), expected.address);
  EXPECT_EQ(invocation.settings.listen.port(), expected.port);
  EXPECT_EQ(invocation.settings.threads, expected.threads);
  // No case in the table gives --interface-dir, so the setting has to stay unset.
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
        GoodArguments{"Help", {"--help"}, Command::show_help, "127.0.0.1", 5080, 2},
        GoodArguments{"DevelopmentOnLoopback",
                      {"--development", "--listen", "127.0.0.2:0"},
                      Command::serve,
                      "127.0.0.2",
                      0,
                      2},
        GoodArguments{"DevelopmentOnIpv6Loopback",
                      {"--listen", "[::1]:0", "--development"},
                      Command::serve,
                      "::1",
                      0,
                      2},
        GoodArguments{"DevelopmentOnAMappedLoopbackAddress",
                      {"--development", "--listen", "[::ffff:127.0.0.1]:0"},
                      Command::serve,
                      "::ffff:127.0.0.1",
                      0,
                      2}),
    [](const auto& info) { return info.param.name; });

struct BadArguments {
  std::string name;
  std::vector<std::string_view> arguments;
  // The error message must name what was wrong.
  std::string named_in_error;
};

void PrintTo(const BadArguments& arguments, std::ostream* out) { *out << arguments.name; }

class BadArgumentsTest : public ::testing::TestWithParam<BadArguments> {};

// FAIL() leaves the test by returning, not by throwing, so the handler below does not swallow it.
// An exception of another type is not caught here and fails the test too.
TEST_P(BadArgumentsTest, AreRefusedNamingTheFlag) {
  const auto& expected = GetParam();
  try {
    parse(expected.arguments);
    FAIL() << "the arguments were accepted";
  } catch (const SettingsError& error) {
    // Only a part of the message is looked for, so its wording may change as long as the flag or
    // the operands stay named.
    EXPECT_NE(std::string_view(error.what()).find(expected.named_in_error), std::string_view::npos)
        << error.what();
  }
}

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
        BadArguments{"NoConnections", {"--max-connections", "0"}, "--max-connections"},
        BadArguments{
            "MaxConnectionsNotANumber", {"--max-connections", "many"}, "--max-connections"},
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
        BadArguments{"NoGuestsPerAddress", {"--guests-per-address", "0"}, "--guests-per-address"},
        BadArguments{"MoreThanAMillionMailsPerAddress",
                     {"--mails-per-address", "1000001"},
                     "--mails-per-address"},
        BadArguments{"NoFreeSignInFailures",
                     {"--sign-in-failures-per-address", "0"},
                     "--sign-in-failures-per-address"},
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
                     "--ice-transport-policy"},
        BadArguments{"EnrolWithoutPermissions",
                     {"enrol", "123456789", "asha@corvane.example"},
                     "enrol takes DEVICE-ID EMAIL PERMISSIONS"},
        BadArguments{
            "EnrolmentsWithAnOperand", {"enrolments", "extra"}, "enrolments takes no operands"},
        BadArguments{"AdvertiseWithoutSeconds",
                     {"advertise", "Title", "Body"},
                     "advertise takes TITLE BODY SECONDS [LINK-URL [IMAGE-URL]]"},
        BadArguments{
            "AdvertiseWithSixOperands",
            {"advertise", "Title", "Body", "5", "https://a.example", "https://b.example", "extra"},
            "advertise takes TITLE BODY SECONDS [LINK-URL [IMAGE-URL]]"},
        BadArguments{"ReplyWithoutText", {"reply", "42"}, "reply takes TICKET-ID TEXT"},
        BadArguments{"OperatorCommandWithUnknownFlag", {"tickets", "--bogus"}, "--bogus"},
        BadArguments{"DevelopmentOnEveryAddress",
                     {"--development", "--listen", "0.0.0.0:5080"},
                     "--development"},
        BadArguments{"DevelopmentOnEveryIpv6Address",
                     {"--listen", "[::]:5080", "--development"},
                     "--development"},
        BadArguments{"DevelopmentOnAMappedOutsideAddress",
                     {"--development", "--listen", "[::ffff:192.0.2.1]:5080"},
                     "--development"},
        BadArguments{"StoreThatIsNoPostgresqlUri", {"--store", "sqlite:corvane.db"}, "--store"},
        BadArguments{
            "BackplaneThatIsNoRedisUrl", {"--backplane", "http://cache:6379"}, "--backplane"},
        BadArguments{"BackplaneWithABadPort", {"--backplane", "redis://cache:0"}, "--backplane"},
        BadArguments{
            "TrustedProxyThatIsNoAddress", {"--trusted-proxy", "nginx"}, "--trusted-proxy"}),
    [](const auto& info) { return info.param.name; });

TEST(ServiceFlags, AreReadIntoTheSettings) {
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
                               "--guests-per-address",
                               "100000",
                               "--mails-per-address",
                               "40",
                               "--sign-in-failures-per-address",
                               "60",
                               "--max-connections",
                               "500",
                               "--trusted-proxy",
                               "10.0.0.5",
                               "--trusted-proxy",
                               "2001:db8::5",
                               "--development"})
                            .settings;
  EXPECT_EQ(settings.database, "data/corvane.db");
  EXPECT_EQ(settings.effective_log_dir(), "logs");
  EXPECT_EQ(settings.public_url, "https://corvane.example");
  EXPECT_EQ(settings.access_token_lifetime, std::chrono::minutes{5});
  EXPECT_EQ(settings.refresh_token_lifetime, std::chrono::days{7});
  EXPECT_EQ(settings.signing_key_file, "key.bin");
  // A platform named twice keeps its last version.
  EXPECT_EQ(settings.api.latest_versions, (std::map<std::string, std::string, std::less<>>{
                                              {"linux", "0.1.9"}, {"windows", "0.2.1"}}));
  EXPECT_EQ(settings.api.guest_device_limit, 2U);
  EXPECT_EQ(settings.api.account_device_limit, 50U);
  EXPECT_EQ(settings.api.limits.guests_per_address.events, 100000U);
  EXPECT_EQ(settings.api.limits.guests_per_address.window, std::chrono::hours{1});
  EXPECT_EQ(settings.api.limits.mails_per_address.events, 40U);
  EXPECT_EQ(settings.api.limits.sign_in_failures_per_address.free_failures, 60U);
  EXPECT_EQ(settings.max_connections, 500U);
  EXPECT_EQ(settings.trusted_proxies, (std::vector{boost::asio::ip::make_address("10.0.0.5"),
                                                   boost::asio::ip::make_address("2001:db8::5")}));
  EXPECT_TRUE(settings.api.development);
}

TEST(ServiceFlags, NameTheSharedStoreAndTheBackplane) {
  const TemporaryFolder folder;
  const auto password_file = folder.write_file("redis-password", "s3cret\n").string();
  const auto settings =
      parse({"--store", "postgresql://corvane@db.example:5432/corvane?sslmode=require",
             "--backplane", "redis://cache.example:6380", "--backplane-password-file",
             password_file})
          .settings;
  ASSERT_TRUE(settings.postgresql);
  EXPECT_EQ(settings.postgresql->text,
            "postgresql://corvane@db.example:5432/corvane?sslmode=require");
  EXPECT_TRUE(std::holds_alternative<store::PostgresqlUri>(settings.store_location()));
  ASSERT_TRUE(settings.backplane);
  EXPECT_EQ(settings.backplane->url, "redis://cache.example:6380");
  EXPECT_EQ(settings.backplane->password, "s3cret");
  EXPECT_THROW(parse({"--backplane-password-file", password_file}), SettingsError);
  const auto defaults = parse({}).settings;
  EXPECT_FALSE(defaults.backplane);
  EXPECT_EQ(std::get<std::filesystem::path>(defaults.store_location()), "corvane-service.db");
}

// A command line is visible to every user of the machine: a password goes in a file.
TEST(ServiceFlags, RefuseAPasswordInAnAddressWithoutRepeatingIt) {
  for (const auto& [flag, url] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"--store", "postgresql://corvane:hunter2@db.example/corvane"},
           {"--store", "postgres://db.example/corvane?password=hunter2"},
           {"--store", "postgresql://db.example/corvane?sslmode=require&password=hunter2"},
           {"--backplane", "redis://:hunter2@cache.example"},
           {"--backplane", "redis://default:hunter2@cache.example:6379"},
       }) {
    SCOPED_TRACE(url);
    try {
      parse({flag, url});
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& error) {
      const std::string_view message = error.what();
      EXPECT_NE(message.find(flag), std::string_view::npos) << message;
      EXPECT_NE(message.find("password"), std::string_view::npos) << message;
      EXPECT_EQ(message.find("hunter2"), std::string_view::npos) << message;
    }
  }
}

// Both flags write the same setting, so the order on the command line decides and neither unit
// takes precedence. Durations compare across units: 5 minutes equal 300 seconds, whatever unit the
// setting is stored in.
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
  EXPECT_EQ(parse({"--database", "data/x.db"}).settings.effective_log_dir(),
            "data/corvane-service-log");
  EXPECT_FALSE(settings.public_url);
  EXPECT_EQ(settings.access_token_lifetime, std::chrono::minutes{15});
  EXPECT_EQ(settings.refresh_token_lifetime, std::chrono::days{30});
  EXPECT_FALSE(settings.signing_key_file);
  EXPECT_TRUE(settings.api.latest_versions.empty());
  EXPECT_EQ(settings.api.guest_device_limit, 1U);
  EXPECT_EQ(settings.api.account_device_limit, 20U);
  EXPECT_EQ(settings.api.limits.guests_per_address.events, 30U);
  EXPECT_EQ(settings.api.limits.mails_per_address.events, 20U);
  EXPECT_EQ(settings.api.limits.sign_in_failures_per_address.free_failures, 20U);
  // Room for the hub's 10,000 connections of the load benchmark and more.
  EXPECT_EQ(settings.max_connections, 16384U);
  EXPECT_FALSE(settings.api.development);
}

TEST(InterfaceDirArgument, IsAnExistingDirectory) {
  const TemporaryFolder folder;
  // The text needs a variable of its own because parse takes views of it.
  const auto folder_text = folder.path().string();
  const auto invocation = parse({"--interface-dir", folder_text});
  // An assertion that ends the test, since the next line reads the optional and must not do so
  // when it is empty.
  ASSERT_TRUE(invocation.settings.interface_dir);
  EXPECT_EQ(*invocation.settings.interface_dir, folder.path());
}

TEST(InterfaceDirArgument, IsRefusedWhenMissing) {
  const TemporaryFolder folder;
  // The parent folder exists and only the last part of the path is absent, so the refusal comes
  // from the directory itself.
  const auto missing = (folder.path() / "dist").string();
  EXPECT_THROW(parse({"--interface-dir", missing}), SettingsError);
}

TEST(InterfaceDirArgument, IsRefusedWhenAFile) {
  const TemporaryFolder folder;
  // The path exists this time, which shows that existing is not enough: it has to be a directory.
  const auto file = folder.write_file("index.html", "<!doctype html>").string();
  EXPECT_THROW(parse({"--interface-dir", file}), SettingsError);
}

TEST(RelayFlags, DefaultToNoServers) {
  const auto relay = parse({}).settings.api.relay;
  EXPECT_TRUE(relay.stun_urls.empty());
  EXPECT_TRUE(relay.turn_urls.empty());
  EXPECT_TRUE(relay.turn_secret.empty());
  // 1440 minutes are one day, well below the 10080 that --turn-credential-minutes still lets
  // through.
  EXPECT_EQ(relay.turn_credential_lifetime, std::chrono::minutes{1440});
  EXPECT_EQ(relay.ice_transport_policy, domain::IceTransportPolicy::all);
}

TEST(RelayFlags, AreReadIntoTheSettings) {
  const TemporaryFolder folder;
  const auto secret_file = folder.write_file("turn-secret", "s3cret relay key\n").string();
  // The two kinds of address are mixed on purpose: each kind has a list of its own, which keeps
  // the order of the command line. The TURN addresses also come before the secret file they depend
  // on, so the parser may ask for the secret only once it has read all the flags.
  const auto relay = parse({"--stun-url", "stun:stun.corvane.example", "--turn-url",
                            "turn:127.0.0.1:3478?transport=udp", "--stun-url", "stuns:[::1]:5349",
                            "--turn-url", "turns:relay.corvane.example:443?transport=tcp",
                            "--turn-url", "turn:[2001:db8::7]", "--turn-secret-file", secret_file,
                            "--turn-credential-minutes", "10", "--ice-transport-policy", "relay"})
                         .settings.api.relay;
  EXPECT_EQ(relay.stun_urls,
            (std::vector<std::string>{"stun:stun.corvane.example", "stuns:[::1]:5349"}));
  // The addresses are kept as typed. The last one has neither port nor transport, and none is
  // added to it.
  EXPECT_EQ(relay.turn_urls,
            (std::vector<std::string>{"turn:127.0.0.1:3478?transport=udp",
                                      "turns:relay.corvane.example:443?transport=tcp",
                                      "turn:[2001:db8::7]"}));
  // The line break at the end of the file is dropped, but the spaces inside the secret belong to
  // it.
  EXPECT_EQ(relay.turn_secret, "s3cret relay key");
  EXPECT_EQ(relay.turn_credential_lifetime, std::chrono::minutes{10});
  EXPECT_EQ(relay.ice_transport_policy, domain::IceTransportPolicy::relay);
  // The default is written out here, to show that the flag takes this word as well as relay.
  EXPECT_EQ(parse({"--ice-transport-policy", "all"}).settings.api.relay.ice_transport_policy,
            domain::IceTransportPolicy::all);
}

TEST(TurnSecretFileArgument, LeavesLineBreaksAtTheEndOut) {
  const TemporaryFolder folder;
  // The cases are no line break, a Unix one, a Windows one and two in a row; taking off just one
  // character would leave something behind in the last two.
  for (const std::string_view content : {"s3cret", "s3cret\n", "s3cret\r\n", "s3cret\n\n"}) {
    // Each round uses the same file name, so write_file has to replace the content of the round
    // before.
    const auto file = folder.write_file("turn-secret", content).string();
    EXPECT_EQ(parse({"--turn-secret-file", file}).settings.api.relay.turn_secret, "s3cret")
        << content;
  }
}

TEST(TurnSecretFileArgument, IsRefusedUnlessItHoldsOneLineWithoutTellingIt) {
  const TemporaryFolder folder;
  const auto missing = (folder.path() / "missing").string();
  const auto directory = folder.path().string();
  const auto empty = folder.write_file("empty", "").string();
  // Once its line break is taken off, this file holds nothing, so it counts as empty.
  const auto blank = folder.write_file("blank", "\n").string();
  const auto two_lines = folder.write_file("two-lines", "first half\nsecond half\n").string();
  for (const auto& file : {missing, directory, empty, blank, two_lines}) {
    try {
      // The TURN address makes the secret necessary, yet the error must still be about the file
      // and not about an absent secret.
      parse({"--turn-secret-file", file, "--turn-url", "turn:127.0.0.1"});
      // This reports the file without ending the test, so the loop still tries the others.
      ADD_FAILURE() << file << " was accepted";
    } catch (const SettingsError& error) {
      const std::string_view message = error.what();
      EXPECT_NE(message.find("--turn-secret-file '" + file + "'"), std::string_view::npos)
          << message;
      // Both lines of the two-line file contain this word, so the check notices if either of them
      // gets into the message.
      EXPECT_EQ(message.find("half"), std::string_view::npos) << message;
    }
  }
}

// The operands are listed in the order they are expected in, without the command word and without
// flags or their values.
struct OperatorCommandLine {
  std::string name;
  std::vector<std::string_view> arguments;
  Command command;
  std::vector<std::string> operands;
};

void PrintTo(const OperatorCommandLine& line, std::ostream* out) { *out << line.name; }

class OperatorCommandLineTest : public ::testing::TestWithParam<OperatorCommandLine> {};

TEST_P(OperatorCommandLineTest, NamesTheCommandAndItsOperands) {
  const auto& expected = GetParam();
  const auto invocation = parse(expected.arguments);
  EXPECT_EQ(invocation.command, expected.command);
  EXPECT_EQ(invocation.operands, expected.operands);
}

// An operand is one argument, whatever it contains: "ScreenView, Mouse" is not split at its comma
// or space. In FlagsAmongTheOperands data/x.db belongs to --database and so is missing from the
// operands, while the address after it is still one. In the last case --help takes the place of
// the command that came before it.
INSTANTIATE_TEST_SUITE_P(
    CommandWords, OperatorCommandLineTest,
    ::testing::Values(
        OperatorCommandLine{"Enrol",
                            {"enrol", "123456789", "asha@corvane.example", "ScreenView, Mouse"},
                            Command::enrol,
                            {"123456789", "asha@corvane.example", "ScreenView, Mouse"}},
        OperatorCommandLine{
            "FlagsAmongTheOperands",
            {"unenrol", "123456789", "--database", "data/x.db", "asha@corvane.example"},
            Command::unenrol,
            {"123456789", "asha@corvane.example"}},
        OperatorCommandLine{"NoOperands", {"enrolments"}, Command::list_enrolments, {}},
        OperatorCommandLine{"AdvertiseWithoutLinks",
                            {"advertise", "Title", "Body", "5"},
                            Command::advertise,
                            {"Title", "Body", "5"}},
        OperatorCommandLine{
            "AdvertiseWithBothLinks",
            {"advertise", "Title", "Body", "5", "https://a.example", "https://b.example"},
            Command::advertise,
            {"Title", "Body", "5", "https://a.example", "https://b.example"}},
        OperatorCommandLine{"CloseTicket", {"close-ticket", "42"}, Command::close_ticket, {"42"}},
        OperatorCommandLine{"AbuseReports", {"abuse-reports"}, Command::list_abuse_reports, {}},
        OperatorCommandLine{"HelpAfterACommand", {"tickets", "--help"}, Command::show_help, {}}),
    [](const auto& info) { return info.param.name; });

// The lines are copies and stay valid after the stream is gone. A line break at the very end of
// the text adds no empty line.
std::vector<std::string> usage_lines() {
  std::vector<std::string> lines;
  // The braces matter: with round brackets this line would declare a function instead of a stream.
  std::istringstream text{std::string(usage())};
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The lines that carry on a description are indented further, so the dashes straight after two
// spaces mark the start of an entry.
bool is_flag_row(std::string_view line) { return line.starts_with("  --"); }

// What a flag row shows before its description: the flag and its value's placeholder.
std::string_view flag_synopsis(std::string_view row) {
  // The search starts behind the margin of two spaces and stops at the next pair, since flag and
  // placeholder are only one space apart. In a row that begins "  --flag VALUE  Text" the pair is
  // found at 14, and the 12 characters from 2 on are "--flag VALUE".
  return row.substr(2, row.find("  ", 2) - 2);
}

// The flag's entry in the help: its row and the lines that carry on its description, with
// single spaces between the words.
std::string help_entry(std::string_view name) {
  const auto lines = usage_lines();
  // The name is compared as a whole, up to the first space, so a flag whose name merely begins
  // with the wanted one is not taken for it.
  const auto row = std::ranges::find_if(lines, [&](std::string_view line) {
    return is_flag_row(line) &&
           flag_synopsis(line).substr(0, flag_synopsis(line).find(' ')) == name;
  });
  std::string entry;
  // The row itself has only two spaces in front, hence the separate test for it. The next flag row
  // has a dash in third place and ends the loop. For an unknown name row is already the end, and
  // the entry comes out empty.
  for (auto line = row; line != lines.end() && (line == row || line->starts_with("   ")); ++line) {
    std::istringstream words(*line);
    // Reading word by word drops the padding between the columns and the indentation of the
    // further lines.
    for (std::string word; words >> word;) {
      entry += (entry.empty() ? "" : " ") + word;
    }
  }
  return entry;
}

TEST(Usage, ShowsEveryFlagWithItsHelpRangeAndDefault) {
  const Settings defaults;
  for (const auto& flag : flag_table()) {
    const auto entry = help_entry(flag.name);
    const auto synopsis = flag.takes_value()
                              ? std::string(flag.name) + " " + std::string(flag.placeholder)
                              : std::string(flag.name);
    // With an empty help text the next check would have no description to look for, so the test
    // ends here.
    ASSERT_FALSE(flag.help.empty()) << flag.name;
    // A flag that is absent from the help has an empty entry and fails here.
    EXPECT_TRUE(entry.starts_with(synopsis + " " + std::string(flag.help))) << entry;
    if (flag.range) {
      EXPECT_NE(entry.find(std::to_string(flag.range->lowest) + " to " +
                           std::to_string(flag.range->highest)),
                std::string::npos)
          << entry;
    }
    if (flag.default_value != nullptr) {
      // Only the closing bracket is looked for, so other words may stand between the opening one
      // and the default.
      EXPECT_TRUE(entry.ends_with("default " + flag.default_value(defaults) + ")")) << entry;
    } else {
      EXPECT_EQ(entry.find("(default"), std::string::npos) << entry;
    }
  }
}

// Read from the help alone: a flag shown with a placeholder needs a value, one shown without
// is taken as it is, and every flag shown is one the parser knows.
TEST(Usage, ShowsOnlyFlagsTheParserTakesAsShown) {
  // The rows are counted because a loop that found none would pass without checking anything.
  std::size_t rows = 0;
  for (const auto& line : usage_lines() | std::views::filter(is_flag_row)) {
    ++rows;
    const auto synopsis = flag_synopsis(line);
    const auto name = synopsis.substr(0, synopsis.find(' '));
    // Without a placeholder the name is the whole synopsis, and the flag must be accepted as the
    // only argument.
    if (name == synopsis) {
      EXPECT_NO_THROW(parse({name})) << line;
      continue;
    }
    try {
      parse({name});
      ADD_FAILURE() << name << " was taken without a value";
    } catch (const SettingsError& error) {
      // The whole message is compared, so a flag that is unknown or refused for another reason
      // does not pass as one that needs a value.
      EXPECT_EQ(std::string_view(error.what()), std::string(name) + " needs a value");
    }
  }
  // Together with the test above, which finds an entry for each flag in the table, this leaves no
  // room for a row that the table lacks.
  EXPECT_EQ(rows, flag_table().size());
}

// A default in the help is a value its flag takes, read from the very setting the flag writes:
// giving the flag any value shows that value as the default.
TEST(Usage, ShowsDefaultsReadFromTheSettingsEachFlagWrites) {
  // Values other than the default for the flags without a range.
  const std::map<std::string_view, std::string_view> other_values{
      {"--listen", "[::1]:6000"},
      {"--database", "data/x.db"},
      {"--log-dir", "logs"},
      {"--ice-transport-policy", "relay"}};
  for (const auto& flag : flag_table()) {
    if (flag.default_value == nullptr) {
      continue;
    }
    // The default itself is the first value: its text must be accepted by the parser and come back
    // unchanged.
    std::vector<std::string> values{flag.default_value(Settings{})};
    if (flag.range) {
      // Both ends are given to the parser, so the range shown in the help includes them.
      values.push_back(std::to_string(flag.range->lowest));
      values.push_back(std::to_string(flag.range->highest));
    } else {
      const auto other = other_values.find(flag.name);
      ASSERT_NE(other, other_values.end()) << flag.name << " needs a value other than its default";
      values.emplace_back(other->second);
    }
    for (const auto& value : values) {
      // The value goes from text to setting and back to text, so it must be written the way
      // default_value writes it.
      EXPECT_EQ(flag.default_value(parse({flag.name, value}).settings), value) << flag.name;
    }
  }
}

TEST(Usage, FitsAHundredColumnsWithTheDescriptionsInOneColumn) {
  const auto lines = usage_lines();
  const auto description_column = [](std::string_view row) {
    // Skips the flag and its placeholder up to the first pair of spaces, then the padding, and so
    // gives the column where the description begins.
    return row.find_first_not_of(' ', row.find("  ", 2));
  };
  const auto first_row = std::ranges::find_if(lines, is_flag_row);
  // The row is read right after this, so the test has to end here if the help shows no flag.
  ASSERT_NE(first_row, lines.end());
  const auto column = description_column(*first_row);
  for (const auto& line : lines) {
    EXPECT_LE(line.size(), 100U) << line;
  }
  // From the first flag to the end of the text each line has to be a flag row or the rest of a
  // description. An empty line or a closing remark after the flags would fail, as its text does
  // not begin in that column.
  for (const auto& line : std::ranges::subrange(first_row, lines.end())) {
    EXPECT_EQ(is_flag_row(line) ? description_column(line) : line.find_first_not_of(' '), column)
        << line;
  }
}

TEST(Usage, ShowsEveryCommandWithItsOperands) {
  const auto text = usage();
  EXPECT_TRUE(text.starts_with("Usage: corvane-service [OPTION]...\n")) << text;
  EXPECT_NE(text.find("Runs the local Corvane service"), std::string_view::npos) << text;
  for (const auto& command : command_words()) {
    const auto operands = command.operands.empty() ? "" : " " + std::string(command.operands);
    // The seven spaces are as wide as "Usage: ", so the commands line up below the first line. The
    // line breaks at both ends make the whole line match, and operands missing from the help or
    // added to it are noticed.
    EXPECT_NE(text.find("\n       corvane-service " + std::string(command.word) + operands +
                        " [OPTION]...\n"),
              std::string_view::npos)
        << command.word;
  }
}

}  // namespace
}  // namespace corvane::service::cli
