/*
 * Sends hand-built requests through a Router and checks which handler answers, with what status
 * and what body. Two tests share a router whose handlers reply with their own name and the
 * parameters they were given, so the response body tells which route won and how the path was
 * decoded. The other two build small routers of their own, for the client address and for the
 * effort of a route. Nothing listens on a socket: route() and effort() are called directly.
 */
#include "http/router.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "http/json_response.hpp"
#include "http/problem.hpp"

namespace corvane::service::http {
namespace {

using beast::http::status;
using beast::http::verb;

// A router whose every handler answers with its own name and the path's parameters.
Router naming_router() {
  Router router;
  const auto naming = [](std::string name) {
    // Captures the name by copy, because the handler runs long after naming() has returned.
    return [name](const Request&, const PathParameters& path) -> Response {
      std::string answer = name;
      for (const auto* parameter : {"id", "kind"}) {
        try {
          // Asking for a parameter the pattern lacks throws, and the catch leaves it out of the
          // answer. The loop fixes the order: things/lamp/7 gives "thing id=7 kind=lamp" although
          // kind comes first in the path.
          answer += " " + std::string(parameter) + "=" + path[parameter];
        } catch (const std::logic_error&) {
        }
      }
      return make_json_response(status::ok, nlohmann::json(answer));
    };
  };
  router.add_route(verb::get, "/api/v1/sessions/{id}", naming("session"));
  // Registered after the {id} pattern that fits the same path, so a router taking the first match
  // would answer "session" here.
  router.add_route(verb::get, "/api/v1/sessions/incoming", naming("incoming"));
  router.add_route(verb::post, "/api/v1/devices/{id}/heartbeat", naming("heartbeat"));
  router.add_route(verb::get, "/api/v1/things/{kind}/{id}", naming("thing"));
  router.add_route(verb::get, "/api/v1/refusing",
                   [](const Request&, const PathParameters&) -> Response {
                     throw Refusal(status::conflict, "Already there.", "taken");
                   });
  router.add_route(verb::get, "/api/v1/failing",
                   [](const Request&, const PathParameters&) -> Response {
                     throw std::runtime_error("disk on fire");
                   });
  return router;
}

StringResponse route(const Router& router, verb method, std::string_view target) {
  // std::get throws if the response holds another alternative, which fails the calling test. 11 is
  // Beast's number for HTTP/1.1.
  return std::get<StringResponse>(router.route(Request{method, target, 11}));
}

struct RouteCase {
  verb method;
  std::string target;
  status result;
  // Compared only when not empty; the error cases check the status alone.
  std::string body;
};

TEST(Router, MatchesPatternsAndDecodesParameters) {
  const auto router = naming_router();
  // In a%2Fb the encoded slash does not split the segment: it is decoded inside id, and ?x=1 takes
  // no part in matching. An empty id or a broken escape such as %zz is not found, while a known
  // path with an unregistered method gives method_not_allowed.
  const RouteCase cases[] = {
      {verb::get, "/api/v1/sessions/abc", status::ok, R"("session id=abc")"},
      // A written-out segment beats a parameter, whatever the order of registration.
      {verb::get, "/api/v1/sessions/incoming", status::ok, R"("incoming")"},
      {verb::get, "/api/v1/sessions/a%2Fb?x=1", status::ok, R"("session id=a/b")"},
      {verb::post, "/api/v1/devices/d1/heartbeat", status::ok, R"("heartbeat id=d1")"},
      {verb::get, "/api/v1/things/lamp/7", status::ok, R"("thing id=7 kind=lamp")"},
      {verb::get, "/api/v1/sessions/", status::not_found, ""},
      {verb::get, "/api/v1/sessions/%zz", status::not_found, ""},
      {verb::get, "/api/v1/sessions/abc/extra", status::not_found, ""},
      {verb::delete_, "/api/v1/sessions/abc", status::method_not_allowed, ""},
  };
  for (const auto& [method, target, result, body] : cases) {
    SCOPED_TRACE(target);
    const auto response = route(router, method, target);
    EXPECT_EQ(response.result(), result);
    if (!body.empty()) {
      EXPECT_EQ(response.body(), body);
    }
  }
}

TEST(Router, HandsTheClientsAddressToTheHandlerBesideTheParameters) {
  Router router;
  router.add_route(verb::get, "/api/v1/sessions/{id}",
                   [](const Request&, const PathParameters& path) -> Response {
                     return make_json_response(
                         status::ok, nlohmann::json(path["id"] + " from " + path.client_address()));
                   });
  const auto response = std::get<StringResponse>(
      router.route(Request{verb::get, "/api/v1/sessions/abc", 11}, "127.0.0.2"));
  EXPECT_EQ(response.body(), R"("abc from 127.0.0.2")");
}

TEST(Router, TellsTheEffortOfTheRouteThatAnswersARequest) {
  Router router;
  const auto answer = [](const Request&, const PathParameters&) -> Response {
    return make_json_response(status::ok, nullptr);
  };
  router.add_route(verb::post, "/api/v1/auth/login", answer, Effort::heavy);
  // Same path as the heavy login but another method, and no effort given: it must count as light.
  router.add_route(verb::get, "/api/v1/auth/login", answer);
  router.add_route(verb::post, "/api/v1/users/{id}/password", answer, Effort::heavy);
  struct Case {
    verb method;
    std::string target;
    Effort effort;
  };
  // A request that no route answers, such as the PUT or the logout, is light as well.
  const Case cases[] = {
      {verb::post, "/api/v1/auth/login", Effort::heavy},
      {verb::post, "/api/v1/auth/login?next=1", Effort::heavy},
      {verb::post, "/api/v1/users/me/password", Effort::heavy},
      {verb::get, "/api/v1/auth/login", Effort::light},
      {verb::put, "/api/v1/auth/login", Effort::light},
      {verb::post, "/api/v1/auth/logout", Effort::light},
  };
  for (const auto& [method, target, effort] : cases) {
    SCOPED_TRACE(target);
    EXPECT_EQ(router.effort(Request{method, target, 11}), effort);
  }
}

TEST(Router, AnswersARefusalAsItsProblemAndHidesOtherFailures) {
  const auto router = naming_router();
  const auto refused = route(router, verb::get, "/api/v1/refusing");
  EXPECT_EQ(refused.result(), status::conflict);
  // The whole text is compared, so the order of the keys matters too.
  EXPECT_EQ(refused.body(), R"({"code":"taken","status":409,"title":"Already there."})");
  const auto failed = route(router, verb::get, "/api/v1/failing");
  EXPECT_EQ(failed.result(), status::internal_server_error);
  EXPECT_EQ(failed.body().find("disk"), std::string::npos);
}

}  // namespace
}  // namespace corvane::service::http
