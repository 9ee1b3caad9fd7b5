/*
 * Sends real HTTP requests over loopback connections to a running service and checks what comes
 * back: status, headers, body and whether the connection stays open. The fixture serves a small
 * interface folder, with a file next to it that must never be sent. Tests that need odd or
 * incomplete requests write raw bytes; the others use the client's own requests. The later suites
 * start a service without that folder, for cross-origin rules, JSON bodies and the listening port.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "server/server.hpp"
#include "server/settings.hpp"
#include "test_service.hpp"
#include "testing/temporary_folder.hpp"

namespace corvane::service {
namespace {

using corvane::test_support::TemporaryFolder;

namespace asio = boost::asio;
namespace beast = boost::beast;
using beast::http::field;
using beast::http::status;
using beast::http::verb;

const std::string index_html = "<!doctype html><title>Corvane</title><div id=\"root\"></div>";
const std::string app_js = "console.log('app');\n";
// Includes NUL, CR LF and bytes above 0x7f to prove the file is sent unaltered.
const std::string font_bytes{"wOF2\0\x01\r\n\x80\xff\0end", 13};
// Written beside the interface folder. Tests that try to leave the folder search the answer for
// this text, so a refusal that leaked the file would fail as well.
const std::string secret = "outside the interface folder";

constexpr std::string_view html_type = "text/html; charset=utf-8";
// One year in seconds, 365 x 86,400. Only files under `assets` get it; the entry page is
// `no-cache`, so that browsers ask again and find the current asset names.
constexpr std::string_view immutable = "public, max-age=31536000, immutable";

using test_support::Client;
using test_support::ClientResponse;
using test_support::expect_problem;
using test_support::TestService;

// The folder is declared before the service, so the service is destroyed first and does not lose
// its files while it still runs.
class HttpServerTest : public ::testing::Test {
 protected:
  HttpServerTest() {
    folder_.write_file("interface/index.html", index_html);
    folder_.write_file("interface/assets/app-abc123.js", app_js);
    folder_.write_file("interface/assets/font-abc123.woff2", font_bytes);
    folder_.write_file("secret.txt", secret);
    // The service starts only here, once the files exist, which is why it is an optional: its
    // settings need the folder's path.
    service_.emplace([this](Settings& settings) { settings.interface_dir = interface_dir(); });
  }

  std::filesystem::path interface_dir() const { return folder_.path() / "interface"; }

  Client connect() { return Client{service_->server().local_endpoint()}; }

  // Opens a new connection each time. Tests about what follows an answer on the same connection
  // must keep a client from `connect()` instead.
  ClientResponse get(std::string_view target) { return connect().request(verb::get, target); }

  // The header that signs a guest in.
  std::string signed_in_header() {
    // Signs in one guest on first use and keeps the token for later calls. The header ends in CRLF
    // so that it can be placed between others in a raw request.
    if (guest_token_.empty()) {
      guest_token_ = service_->guest().access_token;
    }
    return "Authorization: Bearer " + guest_token_ + "\r\n";
  }

 private:
  TemporaryFolder folder_;
  std::optional<TestService> service_;
  std::string guest_token_;
};

TEST_F(HttpServerTest, HealthIsOk) {
  const auto response = get("/api/v1/health");
  EXPECT_EQ(response.result(), status::ok);
  EXPECT_EQ(response[field::content_type], "application/json");
  // Compares the whole object, so an additional field in the public answer would fail too.
  EXPECT_EQ(nlohmann::json::parse(response.body()), (nlohmann::json{{"status", "ok"}}));
}

TEST_F(HttpServerTest, UnknownApiPathsAreNotFoundProblems) {
  // "/api" without a slash belongs to the API as well. Were it treated as an interface address, it
  // would get the entry page with 200.
  for (const auto* target :
       {"/api/v1/nothing", "/api/v2/health", "/api/", "/api", "/api/v1/health/extra"}) {
    SCOPED_TRACE(target);
    expect_problem(get(target), status::not_found);
  }
}

// API routes and interface files list their methods separately: health takes GET only, files take
// GET and HEAD.
TEST_F(HttpServerTest, WrongMethodIsRefusedNamingTheAllowedOnes) {
  struct Case {
    verb method;
    std::string_view target;
    std::string_view allow;
  };
  for (const auto& [method, target, allow] :
       {Case{verb::post, "/api/v1/health", "GET"}, Case{verb::delete_, "/api/v1/health", "GET"},
        Case{verb::post, "/", "GET, HEAD"},
        Case{verb::put, "/assets/app-abc123.js", "GET, HEAD"}}) {
    SCOPED_TRACE(std::string(beast::http::to_string(method)) + " " + std::string(target));
    const auto response = connect().request(method, target);
    expect_problem(response, status::method_not_allowed);
    EXPECT_EQ(response[field::allow], allow);
  }
}

TEST_F(HttpServerTest, InterfaceFilesAreServed) {
  struct Case {
    std::string_view target;
    std::string_view media_type;
    std::string_view cache_control;
    // Refers to the strings at the top of the file, which outlive every case.
    const std::string& body;
  };
  // The query is ignored and `%2D` is read as "-" before the file is looked up, so three targets
  // reach the same script. A missing asset gets the entry page with the page's own `no-cache`:
  // cached for a year, it would stand in for the script.
  for (const auto& [target, media_type, cache_control, body] : {
           Case{"/", html_type, "no-cache", index_html},
           Case{"/index.html", html_type, "no-cache", index_html},
           Case{"/assets/app-abc123.js", "text/javascript; charset=utf-8", immutable, app_js},
           Case{"/assets/app-abc123.js?v=2", "text/javascript; charset=utf-8", immutable, app_js},
           Case{"/assets/app%2Dabc123.js", "text/javascript; charset=utf-8", immutable, app_js},
           Case{"/assets/font-abc123.woff2", "font/woff2", immutable, font_bytes},
           // Addresses inside the single-page interface get its entry page.
           Case{"/devices/42", html_type, "no-cache", index_html},
           Case{"/assets/missing.js", html_type, "no-cache", index_html},
           Case{"/assets", html_type, "no-cache", index_html},
       }) {
    SCOPED_TRACE(target);
    const auto response = get(target);
    EXPECT_EQ(response.result(), status::ok);
    EXPECT_EQ(response[field::content_type], media_type);
    EXPECT_EQ(response[field::cache_control], cache_control);
    EXPECT_EQ(response.body(), body);
  }
}

// The targets hide the step upwards in escaped dots, slashes and backslashes, which shows only
// after decoding. An escaped NUL and an escape that is not hexadecimal are refused in the same
// way.
TEST_F(HttpServerTest, PathsLeavingTheInterfaceFolderAreRefused) {
  for (const auto* target :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E/secret.txt",
        "/assets/..%2f..%2fsecret.txt", "/assets/../../secret.txt", "/..%5csecret.txt",
        "/assets%5c..%5c..%5csecret.txt", "/index.html%00", "/%zz"}) {
    SCOPED_TRACE(target);
    const auto response = get(target);
    expect_problem(response, status::bad_request);
    EXPECT_EQ(response.body().find(secret), std::string::npos);
  }
}

TEST_F(HttpServerTest, AbsolutePathIsLookedUpInsideTheInterfaceFolder) {
  // The target becomes, for example, "//tmp/x/secret.txt". Joining an absolute path with
  // `std::filesystem::path` replaces the folder in front of it, so this checks that the lookup
  // stays inside: no such file is there, and the entry page answers.
  const auto outside_file = (interface_dir().parent_path() / "secret.txt").generic_string();
  const auto response = get("/" + outside_file);
  EXPECT_EQ(response.result(), status::ok);
  EXPECT_EQ(response.body(), index_html);
}

// The target has no step upwards in it, so only following the link shows that the file lies
// outside.
TEST_F(HttpServerTest, LinkToAFileOutsideIsRefused) {
  std::filesystem::create_symlink(interface_dir().parent_path() / "secret.txt",
                                  interface_dir() / "linked.txt");
  const auto response = get("/linked.txt");
  expect_problem(response, status::bad_request);
  EXPECT_EQ(response.body().find(secret), std::string::npos);
}

TEST_F(HttpServerTest, HeadAnswersWithHeadersOnly) {
  auto client = connect();
  const auto response = client.request(verb::head, "/assets/app-abc123.js");
  EXPECT_EQ(response.result(), status::ok);
  EXPECT_EQ(response[field::content_type], "text/javascript; charset=utf-8");
  // HEAD announces the length that GET would send, here 20 bytes, without sending them.
  EXPECT_EQ(response[field::content_length], std::to_string(app_js.size()));
  EXPECT_TRUE(response.body().empty());
  // Had a body been sent, it would now be read in place of this answer.
  EXPECT_EQ(client.request(verb::get, "/api/v1/health").result(), status::ok);
}

// A refusal normally carries a problem body. After HEAD the client expects none, and its bytes
// would be read as the start of the next answer.
TEST_F(HttpServerTest, HeadOnARefusalCarriesNoBody) {
  auto client = connect();
  const auto response = client.request(verb::head, "/api/v1/health");
  EXPECT_EQ(response.result(), status::method_not_allowed);
  EXPECT_EQ(response[field::allow], "GET");
  EXPECT_TRUE(response.body().empty());
  EXPECT_EQ(client.request(verb::get, "/api/v1/health").result(), status::ok);
}

TEST_F(HttpServerTest, ConnectionIsKeptAliveUntilTheClientCloses) {
  auto client = connect();
  EXPECT_EQ(client.request(verb::get, "/api/v1/health").result(), status::ok);
  EXPECT_EQ(client.request(verb::get, "/").result(), status::ok);
  // The last argument asks the server not to keep the connection, so it must answer first and
  // close afterwards.
  client.send(verb::get, "/api/v1/health", false);
  const auto last = client.receive();
  EXPECT_EQ(last.result(), status::ok);
  EXPECT_FALSE(last.keep_alive());
  EXPECT_TRUE(client.closed_by_server());
}

// A body is held whole before its endpoint runs, so who may send how much is decided once the
// header has arrived: a caller who is not signed in only what signing in takes, a signed-in one
// the usual 1 MiB, and a new support ticket, which may carry a picture, up to 8 MiB.
struct BodyCase {
  std::string name;
  // The request line and the first headers, without the blank line that ends them, so that a test
  // can add the sign-in and the host.
  std::string head;
  bool signed_in;
};

TEST_F(HttpServerTest, OversizedBodyIsRefusedAndTheConnectionClosed) {
  // The announced length alone is refused, before any of the body is sent.
  const BodyCase cases[] = {
      {"over the usual limit", "POST /api/v1/health HTTP/1.1\r\nContent-Length: 1048577\r\n", true},
      {"a large body elsewhere", "POST /api/v1/devices HTTP/1.1\r\nContent-Length: 8388608\r\n",
       true},
      {"over a ticket's limit",
       "POST /api/v1/support/tickets HTTP/1.1\r\nContent-Length: 8388609\r\n", true},
      {"over the limit before sign-in",
       "POST /api/v1/auth/register HTTP/1.1\r\nContent-Length: 65537\r\n", false},
      {"a ticket's body before sign-in",
       "POST /api/v1/support/tickets HTTP/1.1\r\nContent-Length: 1048576\r\n", false},
      {"a ticket's body with a forged token",
       "POST /api/v1/support/tickets HTTP/1.1\r\nContent-Length: 1048576\r\n"
       "Authorization: Bearer forged\r\n",
       false},
  };
  // The limits are passed by one byte where possible: 1 MiB + 1, 8 MiB + 1 and 64 KiB + 1. The
  // other rows show that 8 MiB is for tickets alone and that a forged token gets only the 64 KiB
  // of a caller who is not signed in.
  for (const auto& [name, head, signed_in] : cases) {
    SCOPED_TRACE(name);
    auto client = connect();
    client.send_raw(head + (signed_in ? signed_in_header() : "") + "Host: 127.0.0.1\r\n\r\n");
    expect_problem(client.receive(), status::payload_too_large);
    // The unread body would otherwise be taken for the next request on this connection.
    EXPECT_TRUE(client.closed_by_server());
  }
}

// A chunked request announces no total length, so the limit can only be applied to what has
// arrived.
TEST_F(HttpServerTest, AChunkedBodyIsRefusedOnceItPassesTheLimit) {
  const auto chunked = [this](bool signed_in, std::size_t chunk_size, int chunks) {
    auto client = connect();
    client.send_raw("POST /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                    (signed_in ? signed_in_header() : std::string()) +
                    "Transfer-Encoding: chunked\r\n\r\n");
    std::ostringstream size;
    // Chunk sizes are written in hexadecimal: 512 KiB is "80000".
    size << std::hex << chunk_size;
    for (int index = 0; index < chunks; ++index) {
      client.send_raw(size.str() + "\r\n" + std::string(chunk_size, 'x') + "\r\n");
    }
    // The closing empty chunk was never sent, so the refusal comes before the body ends.
    expect_problem(client.receive(), status::payload_too_large);
    EXPECT_TRUE(client.closed_by_server());
  };
  // Two chunks are exactly 1 MiB and still allowed; the third passes the limit. Without sign-in, 2
  // x 40 KiB pass 64 KiB.
  chunked(true, 512 * 1024, 3);
  chunked(false, 40 * 1024, 2);
}

TEST_F(HttpServerTest, BodyWithinTheLimitIsRead) {
  const BodyCase cases[] = {
      {"the usual limit", "POST /api/v1/health HTTP/1.1\r\nContent-Length: 1048576\r\n", true},
      {"the limit before sign-in", "POST /api/v1/health HTTP/1.1\r\nContent-Length: 65536\r\n",
       false},
  };
  for (const auto& [name, head, signed_in] : cases) {
    SCOPED_TRACE(name);
    // Reads the length after the last space, where `stoul` stops at the CR. This needs
    // Content-Length to be the last header in `head`.
    const auto length = std::stoul(head.substr(head.rfind(' ') + 1));
    auto client = connect();
    client.send_raw(head + (signed_in ? signed_in_header() : "") + "Host: 127.0.0.1\r\n\r\n" +
                    std::string(length, 'x'));
    // Health does not take POST, so 405 rather than 413 shows that a body of exactly the limit got
    // past the size check.
    expect_problem(client.receive(), status::method_not_allowed);
  }
}

TEST_F(HttpServerTest, MalformedRequestClosesTheConnection) {
  auto client = connect();
  client.send_raw("this is not http\r\n\r\n");
  expect_problem(client.receive(), status::bad_request);
  // After bytes that are not HTTP, the server cannot tell where a next request would begin.
  EXPECT_TRUE(client.closed_by_server());
}

struct CorsCase {
  std::string name;
  verb method;
  std::vector<test_support::Header> headers;
  status result;
  // The Access-Control-Allow-Origin answered, empty for none.
  std::string allowed_origin;
};

// A preflight from a foreign origin is refused with 403, but a plain GET is answered: without the
// allow header the browser keeps the answer from the page. The lookalike origin begins with an
// allowed one, so the whole origin must be compared.
TEST(HttpServerCors, LetsOnlyTheInterfaceOriginsReadAnswersAndNeverAllowsCredentials) {
  TestService service;
  const CorsCase cases[] = {
      {"ShellPreflight",
       verb::options,
       {{field::origin, "https://corvane.localhost"},
        {field::access_control_request_method, "POST"},
        {field::access_control_request_headers, "authorization,content-type,x-app-version"}},
       status::no_content,
       "https://corvane.localhost"},
      {"BrowserModePreflight",
       verb::options,
       {{field::origin, "http://localhost:5080"}, {field::access_control_request_method, "GET"}},
       status::no_content,
       "http://localhost:5080"},
      {"ForeignPreflight",
       verb::options,
       {{field::origin, "https://evil.example"}, {field::access_control_request_method, "POST"}},
       status::forbidden,
       ""},
      {"ShellRequest",
       verb::get,
       {{field::origin, "https://corvane.localhost"}},
       status::ok,
       "https://corvane.localhost"},
      {"ForeignRequest", verb::get, {{field::origin, "https://evil.example"}}, status::ok, ""},
      {"LookalikeRequest",
       verb::get,
       {{field::origin, "https://corvane.localhost.evil"}},
       status::ok,
       ""},
  };
  for (const auto& [name, method, headers, result, allowed_origin] : cases) {
    SCOPED_TRACE(name);
    const auto response =
        Client{service.server().local_endpoint()}.request(method, "/api/v1/health", {}, headers);
    EXPECT_EQ(response.result(), result);
    // Reading an absent header gives an empty string, so an empty expectation means that none was
    // sent.
    EXPECT_EQ(response[field::access_control_allow_origin], allowed_origin);
    // Sent with refusals too, so that a cache does not hand one origin's answer to another.
    EXPECT_EQ(response[field::vary], "Origin");
    EXPECT_EQ(response.find(field::access_control_allow_credentials), response.end());
    // In these cases only the accepted preflights answer 204, which must not carry a
    // Content-Length.
    if (result == status::no_content) {
      EXPECT_NE(response[field::access_control_allow_headers].find("Authorization"),
                std::string::npos);
      EXPECT_EQ(response.find(field::content_length), response.end());
    }
  }
}

TEST(HttpServerBodies, AreReadOnlyWhenDeclaredAsJson) {
  TestService service;
  const auto send = [&service](std::string_view content_type) {
    return Client{service.server().local_endpoint()}.request(
        verb::post, "/api/v1/auth/login", R"({"email": "a@b.co", "password": "x"})",
        {{field::content_type, std::string(content_type)}});
  };
  expect_problem(send("text/plain"), status::unsupported_media_type);
  expect_problem(send("application/x-www-form-urlencoded"), status::unsupported_media_type);
  // 401 means that the body was read and the sign-in failed, as no such account exists. The media
  // type may have parameters and is matched without regard to case.
  expect_problem(send("application/json; charset=utf-8"), status::unauthorized);
  expect_problem(send("Application/JSON"), status::unauthorized);
}

// A computer to register whose record nests `depth` levels deep, itself the first of them.
std::string device_nested(std::size_t depth) {
  // The object is the first level and the arrays are the rest: a depth of 64 gives 63 opening and
  // 63 closing brackets.
  return R"({"name":"Nested","platform":"windows","extra":)" + std::string(depth - 1, '[') +
         std::string(depth - 1, ']') + "}";
}

TEST(HttpServerBodies, NestedDeeperThanTheHubAllowsAreRefusedUnread) {
  TestService service;
  // Signing in is needed for the deepest body, which is far over the 64 KiB allowed without it and
  // would be refused for its size instead.
  const auto guest = service.guest();
  const auto post = [&](const std::string& body) {
    return Client{service.server().local_endpoint()}.request(
        verb::post, "/api/v1/devices", body,
        {{field::authorization, "Bearer " + guest.access_token}});
  };
  // Half a million levels in just under 1 MiB, which would take the parser long to build.
  for (const auto depth : {std::size_t{65}, std::size_t{500'000}}) {
    SCOPED_TRACE(depth);
    const auto response = post(device_nested(depth));
    expect_problem(response, status::bad_request);
    EXPECT_EQ(nlohmann::json::parse(response.body()).at("title"),
              "The request body is nested too deeply.");
  }
  // 64 levels are the most allowed, and the unknown "extra" field does not prevent the
  // registration.
  EXPECT_EQ(post(device_nested(64)).result(), status::created);
}

// With no folder to serve there is no entry page to fall back on, so even "/" is a 404 problem,
// while the API works as usual.
TEST(HttpServerWithoutInterface, AnswersNonApiPathsWithNotFoundProblems) {
  TestService service;
  const auto& server = service.server();
  for (const auto* target : {"/", "/index.html", "/assets/app-abc123.js"}) {
    SCOPED_TRACE(target);
    expect_problem(Client{server.local_endpoint()}.request(verb::get, target), status::not_found);
  }
  EXPECT_EQ(Client{server.local_endpoint()}.request(verb::get, "/api/v1/health").result(),
            status::ok);
}

// The system picks the port, and `local_endpoint` must report the one chosen, not the 0 asked for,
// since the clients connect to it.
TEST(HttpServerListening, BindsAFreeLoopbackPortWhenAskedForPortZero) {
  TestService service;
  const auto& server = service.server();
  EXPECT_EQ(server.local_endpoint().address().to_string(), "127.0.0.1");
  EXPECT_NE(server.local_endpoint().port(), 0);
}

}  // namespace
}  // namespace corvane::service
