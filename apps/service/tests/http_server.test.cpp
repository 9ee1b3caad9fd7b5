/*
 * Drives the HTTP server through real loopback connections and checks the answers a client gets:
 * routing, static files, refused paths, body limits, connection reuse and cross-origin headers.
 * The main fixture writes a small interface folder with a secret file beside it and then starts a
 * service on that folder; the later suites start a service without one. Tests on connection state
 * hold one client over several requests, because a stray body or a missed close shows only in what
 * follows on the same connection.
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
#include <string>
#include <string_view>
#include <utility>

#include "server/server.hpp"
#include "server/settings.hpp"
#include "testing/temporary_folder.hpp"
#include "test_service.hpp"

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
// Lies beside the interface folder, not in it; refused answers are searched for this text.
const std::string secret = "outside the interface folder";

constexpr std::string_view html_type = "text/html; charset=utf-8";
// The age is 365 days, for files under assets. The entry page is "no-cache" instead, so a browser
// asks again and learns of new asset names.
constexpr std::string_view immutable = "public, max-age=31536000, immutable";

using test_support::Client;
using test_support::ClientResponse;
using test_support::expect_problem;
using test_support::TestService;

class HttpServerTest : public ::testing::Test {
 protected:
  // The files are written before the service starts. That is why service_ is optional: a plain
  // member would be built before this body runs.
  HttpServerTest() {
    folder_.write_file("interface/index.html", index_html);
    folder_.write_file("interface/assets/app-abc123.js", app_js);
    folder_.write_file("interface/assets/font-abc123.woff2", font_bytes);
    folder_.write_file("secret.txt", secret);
    service_.emplace([this](Settings& settings) { settings.interface_dir = interface_dir(); });
  }

  std::filesystem::path interface_dir() const { return folder_.path() / "interface"; }

  Client connect() { return Client{service_->server().local_endpoint()}; }

  // Opens a new connection for each request. A test that needs the same connection twice calls
  // connect() and keeps the client.
  ClientResponse get(std::string_view target) { return connect().request(verb::get, target); }

 private:
  // Declared before the service, so the folder is removed only after the server that reads from it
  // is gone.
  TemporaryFolder folder_;
  std::optional<TestService> service_;
};

TEST_F(HttpServerTest, HealthIsOk) {
  const auto response = get("/api/v1/health");
  EXPECT_EQ(response.result(), status::ok);
  EXPECT_EQ(response[field::content_type], "application/json");
  EXPECT_EQ(nlohmann::json::parse(response.body()), (nlohmann::json{{"status", "ok"}}));
}

// This fixture has an interface, whose entry page answers unknown addresses. Paths under /api, and
// /api itself, must not fall through to that page, or a client would get HTML with status 200 for
// a mistyped call.
TEST_F(HttpServerTest, UnknownApiPathsAreNotFoundProblems) {
  for (const auto* target :
       {"/api/v1/nothing", "/api/v2/health", "/api/", "/api", "/api/v1/health/extra"}) {
    SCOPED_TRACE(target);
    expect_problem(get(target), status::not_found);
  }
}

// The Allow header depends on the route: interface paths take GET and HEAD, the health call GET
// alone.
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
    // A reference avoids copying the expected body; it points to the constants above, which
    // outlive the table.
    const std::string& body;
  };
  // The query is ignored when looking up a file, and %2D is decoded to "-" first, so both
  // spellings reach the same script. A missing asset gets the entry page with "no-cache": marked
  // immutable, the page could be kept in place of a script for a year.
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

// The escapes stand for a dot (%2e), a slash (%2f), a backslash (%5c) and NUL (%00), so the check
// must look at the decoded path. %zz is no valid escape and is refused as well. The answer is 400,
// not the entry page given for other unknown paths.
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
  const auto outside_file = (interface_dir().parent_path() / "secret.txt").generic_string();
  // The target begins with two slashes where the file's path starts with one. Joining an absolute
  // path to a folder with std::filesystem drops the folder, which would lead straight to the
  // secret. Looked up inside the folder, the path names no file, so the entry page comes back.
  const auto response = get("/" + outside_file);
  EXPECT_EQ(response.result(), status::ok);
  EXPECT_EQ(response.body(), index_html);
}

// The address holds no ".." and names an entry inside the folder; only following the link shows
// that it leads out.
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
  // HEAD reports the length of the body that GET would send, though none follows.
  EXPECT_EQ(response[field::content_length], std::to_string(app_js.size()));
  EXPECT_TRUE(response.body().empty());
  // Had a body been sent, it would now be read in place of this answer.
  EXPECT_EQ(client.request(verb::get, "/api/v1/health").result(), status::ok);
}

// The health call takes only GET, so HEAD is refused. Even then no body may follow, as a client
// reading an answer to HEAD expects none and would take its bytes for the start of the next
// answer.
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
  // The last argument asks the server not to keep the connection. Sending and receiving are
  // separate here so that the answer's own keep-alive flag and the close after it can both be
  // checked.
  client.send(verb::get, "/api/v1/health", false);
  const auto last = client.receive();
  EXPECT_EQ(last.result(), status::ok);
  EXPECT_FALSE(last.keep_alive());
  EXPECT_TRUE(client.closed_by_server());
}

TEST_F(HttpServerTest, OversizedBodyIsRefusedAndTheConnectionClosed) {
  // The announced length alone is refused, before any of the body is sent; only a new support
  // ticket, which may carry a picture, takes more than 1 MiB.
  for (const auto* head :
       {"POST /api/v1/health HTTP/1.1\r\nContent-Length: 1048577\r\n",
        "POST /api/v1/devices HTTP/1.1\r\nContent-Length: 8388608\r\n",
        "POST /api/v1/support/tickets HTTP/1.1\r\nContent-Length: 8388609\r\n"}) {
    SCOPED_TRACE(head);
    auto client = connect();
    client.send_raw(std::string(head) + "Host: 127.0.0.1\r\n\r\n");
    expect_problem(client.receive(), status::payload_too_large);
    // The connection cannot be used again: the server has not read the announced body, so later
    // bytes could be either that body or a new request.
    EXPECT_TRUE(client.closed_by_server());
  }
}

TEST_F(HttpServerTest, AChunkedBodyIsRefusedOnceItPassesTheLimit) {
  auto client = connect();
  // 512 KiB is 0x80000 bytes, the chunk size written in hexadecimal below.
  const std::string chunk(512 * 1024, 'x');
  client.send_raw(
      "POST /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Transfer-Encoding: chunked\r\n\r\n");
  // Two chunks make exactly 1 MiB and the third goes over. No closing chunk of length zero is
  // sent, so the refusal must come while the body is still unfinished.
  for (int index = 0; index < 3; ++index) {
    client.send_raw("80000\r\n" + chunk + "\r\n");
  }
  expect_problem(client.receive(), status::payload_too_large);
  EXPECT_TRUE(client.closed_by_server());
}

TEST_F(HttpServerTest, BodyWithinTheLimitIsRead) {
  auto client = connect();
  const std::string body(1024 * 1024, 'x');
  client.send_raw(
      "POST /api/v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1048576\r\n\r\n" + body);
  // Exactly 1 MiB is accepted. The answer is about the method, not the size, which shows that the
  // request got past the limit and on to routing.
  expect_problem(client.receive(), status::method_not_allowed);
}

TEST_F(HttpServerTest, MalformedRequestClosesTheConnection) {
  auto client = connect();
  client.send_raw("this is not http\r\n\r\n");
  expect_problem(client.receive(), status::bad_request);
  // After bytes that are not HTTP there is no telling where a next request would begin.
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

// A foreign origin fails its preflight, but its plain GET still gets 200. Only the missing
// Allow-Origin header makes the browser withhold that answer from the page. The lookalike begins
// with an accepted origin, so comparing prefixes would let it in.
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
    // A header that is absent reads as empty text, which matches the empty origin in the table.
    EXPECT_EQ(response[field::access_control_allow_origin], allowed_origin);
    // Present even where the origin is not accepted, so a cache does not hand the answer for one
    // origin to another.
    EXPECT_EQ(response[field::vary], "Origin");
    EXPECT_EQ(response.find(field::access_control_allow_credentials), response.end());
    // Of these cases only the accepted preflights answer 204, a status that must not carry a
    // Content-Length.
    if (result == status::no_content) {
      EXPECT_NE(response[field::access_control_allow_headers].find("Authorization"),
                std::string::npos);
      EXPECT_EQ(response.find(field::content_length), response.end());
    }
  }
}

// Browsers send plain text and form bodies across origins without a preflight, so accepting them
// would bypass the origin check. The JSON type is matched without regard to case or parameters;
// 401 shows that those requests reached the login itself.
TEST(HttpServerBodies, AreReadOnlyWhenDeclaredAsJson) {
  TestService service;
  const auto send = [&service](std::string_view content_type) {
    return Client{service.server().local_endpoint()}.request(
        verb::post, "/api/v1/auth/login", R"({"email": "a@b.co", "password": "x"})",
        {{field::content_type, std::string(content_type)}});
  };
  expect_problem(send("text/plain"), status::unsupported_media_type);
  expect_problem(send("application/x-www-form-urlencoded"), status::unsupported_media_type);
  expect_problem(send("application/json; charset=utf-8"), status::unauthorized);
  expect_problem(send("Application/JSON"), status::unauthorized);
}

// The same paths are served in the fixture above. With no interface folder set there is no entry
// page to fall back on, while the API works as before.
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

// Port zero lets the system choose, so the endpoint must report the port really bound. Tests rely
// on this to find their own server.
TEST(HttpServerListening, BindsAFreeLoopbackPortWhenAskedForPortZero) {
  TestService service;
  const auto& server = service.server();
  EXPECT_EQ(server.local_endpoint().address().to_string(), "127.0.0.1");
  EXPECT_NE(server.local_endpoint().port(), 0);
}

}  // namespace
}  // namespace corvane::service
