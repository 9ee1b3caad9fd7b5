// Texts people type: control characters, which could act on a terminal or a log that shows the
// text, are refused in every field the service keeps; a field meant to stay on one line refuses
// line breaks and tabs too, while a message keeps its lines. Letters of every script and emoji
// pass wherever text does.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "test_service.hpp"

namespace corvane::service {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::expect_problem;
using test_support::json_of;
using test_support::SignedIn;
using test_support::TestService;

// Who sends a request: nobody signed in, a new guest, or the fixture's account.
enum class Caller { nobody, guest, account };

enum class Lines { one, several };

struct TypedField {
  std::string name;
  verb method;
  // "{ticket}" stands for a new ticket of the account's.
  std::string target;
  Caller caller;
  // A valid body; `field` is set to the text under test.
  json body;
  std::string field;
  Lines lines;
  // What the title of a refusal must contain: the field's name.
  std::string named;
};

// Names the case in failure reports.
void PrintTo(const TypedField& field, std::ostream* out) { *out << field.name; }

struct Sample {
  std::string what;
  std::string text;
};

// Refused in every field.
const std::vector<Sample> control_characters{
    {"an escape sequence that clears the screen", "Desk\x1b[2J"},
    {"an escape sequence that retitles the window", "Desk\x1b]0;owned\x07"},
    {"a bell", "Desk\x07"},
    {"a NUL", std::string("Desk\0x", 6)},
    {"a backspace", "Desk\bX"},
    {"a vertical tab", "Desk\vX"},
    {"a form feed", "Desk\fX"},
    {"DEL", "Desk\x7F"},
    {"the C1 control sequence introducer",
     "Desk\xC2\x9B"
     "2J"},
    {"the C1 next line", "Desk\xC2\x85X"},
    {"the last C1 control", "Desk\xC2\x9F"},
};
// Refused in a field of one line, kept in one of several.
const std::vector<Sample> layout_characters{
    {"a line feed", "Desk\n0123  open  read  boss@example.org  Forged"},
    {"a carriage return", "Desk\rForged"},
    {"a tab", "Desk\tX"},
};
const Sample names_of_people{"names of every script", "José Zoë 李 Ærøskøbing 😀 ~\xC2\xA0!"};
const Sample lines_of_a_message{"lines and tabs", "First line\r\nSecond line\n\tindented"};

class TypedTextTest : public ::testing::TestWithParam<TypedField> {
 protected:
  struct Request {
    std::string target;
    std::string token;
  };

  // The request of the case, with a caller and a ticket of its own when it needs them.
  Request prepare(const TypedField& field) {
    auto target = field.target;
    if (const auto at = target.find("{ticket}"); at != std::string::npos) {
      const auto opened =
          service_.call(verb::post, "/api/v1/support/tickets",
                        json{{"subject", "Crash"}, {"message", "It crashes."}, {"type", "bug"}},
                        asha_.access_token);
      EXPECT_EQ(opened.result(), status::created) << opened.body();
      target.replace(at, 8, json_of(opened).value("id", ""));
    }
    switch (field.caller) {
      case Caller::guest:
        return {target, service_.guest().access_token};
      case Caller::account:
        return {target, asha_.access_token};
      case Caller::nobody:
        break;
    }
    return {target, ""};
  }

  test_support::ClientResponse send(const TypedField& field, const Request& request,
                                    const std::string& text) {
    auto body = field.body;
    body[field.field] = text;
    return service_.call(field.method, request.target, body, request.token);
  }

  // Every row of every table, so that a refusal can be seen to have written nothing and an
  // accepted text to have been kept; but for the timers' lease, which the upkeep renews every
  // second.
  std::string database() {
    const bool postgresql = service_.settings().postgresql.has_value();
    return service_.server().store().read([postgresql](store::Connection& connection) {
      std::vector<std::string> tables;
      auto& names = connection.prepare(
          postgresql ? "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                       "current_schema() AND table_name <> 'leases' ORDER BY table_name"
                     : "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite_%' AND name <> 'leases' ORDER BY name");
      while (names.step()) {
        tables.push_back(names.text(0));
      }
      std::string rows;
      for (const auto& table : tables) {
        auto& contents =
            connection.prepare(lasting(postgresql ? rows_on_postgresql(connection, table)
                                                  : rows_on_sqlite(connection, table)));
        contents.step();
        rows += table + ":\n" + contents.text(0) + "\n";
        contents.reset();
      }
      return rows;
    });
  }

  // A query that reads a table's rows as one text, a line each.
  static std::string rows_on_sqlite(store::Connection& connection, const std::string& table) {
    auto& columns = connection.prepare(
        "SELECT group_concat('quote(\"' || name || '\")', ' || '','' || ') "
        "FROM pragma_table_info(?1)");
    columns.bind(table);
    columns.step();
    const auto row = columns.text(0);
    columns.reset();
    return "SELECT coalesce(group_concat(" + row + ", char(10)), '') FROM \"" + table + "\"";
  }

  // The same with each value quoted as SQLite's quote() does.
  static std::string rows_on_postgresql(store::Connection& connection, const std::string& table) {
    auto& columns = connection.prepare(
        "SELECT string_agg('quote_nullable(' || quote_ident(column_name) || '::text)', "
        "' || '','' || ' ORDER BY ordinal_position) FROM information_schema.columns "
        "WHERE table_schema = current_schema() AND table_name = ?1");
    columns.bind(table);
    columns.step();
    const auto row = columns.text(0);
    columns.reset();
    return "SELECT coalesce(string_agg(" + row + ", chr(10) ORDER BY " + row + "), '') FROM \"" +
           table + "\"";
  }

  // A connection keeps its statements by their text, which must outlive it.
  static std::string_view lasting(std::string sql) {
    static std::set<std::string, std::less<>> texts;
    return *texts.insert(std::move(sql)).first;
  }

  TestService service_;
  SignedIn asha_ = service_.account("asha@example.org");
};

TEST_P(TypedTextTest, ControlCharactersAreRefusedNamingTheFieldAndNothingIsKept) {
  const auto& field = GetParam();
  auto refused = control_characters;
  if (field.lines == Lines::one) {
    refused.insert(refused.end(), layout_characters.begin(), layout_characters.end());
  }
  for (const auto& [what, text] : refused) {
    SCOPED_TRACE(what);
    const auto request = prepare(field);
    const auto before = database();
    const auto response = send(field, request, text);
    expect_problem(response, status::bad_request);
    EXPECT_NE(json_of(response).value("title", "").find(field.named), std::string::npos)
        << response.body();
    EXPECT_EQ(database(), before);
  }
}

TEST_P(TypedTextTest, TheTextsPeopleTypeAreKept) {
  const auto& field = GetParam();
  std::vector accepted{names_of_people};
  if (field.lines == Lines::several) {
    accepted.push_back(lines_of_a_message);
  }
  for (const auto& [what, text] : accepted) {
    SCOPED_TRACE(what);
    const auto response = send(field, prepare(field), text);
    EXPECT_LT(response.result_int(), 300) << response.body();
    EXPECT_NE(database().find("'" + text + "'"), std::string::npos) << "kept as typed";
  }
}

const json registration{
    {"email", "new@example.org"}, {"password", "correct horse 1"}, {"country", "IN"}};
const json ticket{{"subject", "Crash"}, {"message", "It crashes."}, {"type", "bug"}};
const json advertisement{{"title", "Teams"}, {"body", "Help every desk."}, {"seconds", 15}};
const json notification{{"email", "asha@example.org"}, {"title", "Hello"}, {"body", "Hello"}};

INSTANTIATE_TEST_SUITE_P(
    EveryField, TypedTextTest,
    ::testing::Values(
        TypedField{"RegisteredName", verb::post, "/api/v1/auth/register", Caller::nobody,
                   registration, "displayName", Lines::one, "'displayName'"},
        TypedField{"UpgradedGuestsName", verb::post, "/api/v1/users/me/upgrade", Caller::guest,
                   registration, "displayName", Lines::one, "'displayName'"},
        TypedField{"ComputerName", verb::post, "/api/v1/devices", Caller::guest,
                   json{{"platform", "windows"}}, "name", Lines::one, "'name'"},
        TypedField{"ContactName", verb::post, "/api/v1/contacts", Caller::guest,
                   json{{"devicePublicId", "123456789"}}, "name", Lines::one, "'name'"},
        TypedField{"TicketSubject", verb::post, "/api/v1/support/tickets", Caller::account, ticket,
                   "subject", Lines::one, "'subject'"},
        TypedField{"TicketMessage", verb::post, "/api/v1/support/tickets", Caller::account, ticket,
                   "message", Lines::several, "'message'"},
        TypedField{"FollowUpMessage", verb::post, "/api/v1/support/tickets/{ticket}/messages",
                   Caller::account, json::object(), "body", Lines::several, "'body'"},
        TypedField{"AbuseReport", verb::post, "/api/v1/support/abuse-reports", Caller::guest,
                   json::object(), "description", Lines::several, "'description'"},
        TypedField{"StaffReply", verb::post, "/api/v1/dev/support/tickets/{ticket}/replies",
                   Caller::account, json::object(), "body", Lines::several, "'body'"},
        TypedField{"StaffReplyAuthor", verb::post, "/api/v1/dev/support/tickets/{ticket}/replies",
                   Caller::account, json{{"body", "Hello"}}, "author", Lines::one, "'author'"},
        TypedField{"NotificationTitle", verb::post, "/api/v1/dev/notifications", Caller::nobody,
                   notification, "title", Lines::one, "'title'"},
        TypedField{"NotificationBody", verb::post, "/api/v1/dev/notifications", Caller::nobody,
                   notification, "body", Lines::several, "'body'"},
        TypedField{"AdvertisementTitle", verb::post, "/api/v1/dev/advertisements", Caller::nobody,
                   advertisement, "title", Lines::one, "The title"},
        TypedField{"AdvertisementBody", verb::post, "/api/v1/dev/advertisements", Caller::nobody,
                   advertisement, "body", Lines::one, "The body"},
        TypedField{"AdvertisementLink", verb::post, "/api/v1/dev/advertisements", Caller::nobody,
                   advertisement, "linkUrl", Lines::one, "The link address"},
        TypedField{"AdvertisementImage", verb::post, "/api/v1/dev/advertisements", Caller::nobody,
                   advertisement, "imageUrl", Lines::one, "The image address"}),
    [](const ::testing::TestParamInfo<TypedField>& info) { return info.param.name; });

}  // namespace
}  // namespace corvane::service
