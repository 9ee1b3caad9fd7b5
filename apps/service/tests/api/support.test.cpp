// Support: an account writes to the support team, with a picture if it likes, and reads the
// replies; the staff answer from the command line. A conversation and its picture are seen by
// their user and the staff alone. Abuse reports are open to guests too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "store/notifications.hpp"
#include "test_service.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service {
namespace {

using namespace std::chrono_literals;
using boost::beast::http::status;
using boost::beast::http::verb;
using nlohmann::json;
using test_support::expect_problem;
using test_support::json_of;
using test_support::SignedIn;
using test_support::TestService;

// The largest picture accepted, 5,242,880 bytes. It is measured on the decoded picture; as base64
// the same picture travels as 6,990,508 characters, so the request itself is larger than this
// number.
constexpr std::size_t five_mebibytes = 5 * 1024 * 1024;
const std::string tickets_path = "/api/v1/support/tickets";
const std::string abuse_path = "/api/v1/support/abuse-reports";

// `size` bytes that pass as a JPEG: the start-of-image marker, varied filler and the end-of-image
// marker.
std::string jpeg_bytes(std::size_t size) {
  // Needs a size of at least 5, so that the two markers do not overlap. Below 2, `size - 2` would
  // wrap around and the second replace would throw.
  std::string bytes(size, '\0');
  for (std::size_t index = 0; index < size; ++index) {
    // Values run from 0 to 250 and repeat every 251 bytes: index 9 gives 279 % 251 = 28. As 255
    // never occurs, the 0xFF bytes come from the markers alone.
    bytes[index] = static_cast<char>(index * 31 % 251);
  }
  // Both replacements swap as many bytes as they put in, so the result keeps exactly the requested
  // size. The tests at the size limit depend on that.
  bytes.replace(0, 3, "\xFF\xD8\xFF");
  bytes.replace(size - 2, 2, "\xFF\xD9");
  return bytes;
}

// A valid new ticket with `changes` merged in; a null change leaves the field out.
json new_ticket(const json& changes = json::object()) {
  // The null screenshot here is really sent as null, and the ticket is still accepted: only nulls
  // in `changes` remove a field.
  json body{{"subject", "Crash on connect"},
            {"message", "It crashes when I connect."},
            {"type", "bug"},
            {"screenshot", nullptr}};
  // A JSON merge patch overwrites the fields it names and removes those set to null. {"subject":
  // null} therefore tests a missing subject; an explicit null cannot be sent this way.
  body.merge_patch(changes);
  return body;
}

// GoogleTest builds this fixture anew for each test, so a test starts with its own service, one
// signed-in account and empty support tables. User actions go through the HTTP API with the token
// of the account passed in, operator actions through `run`, and the row and notification checks
// read the store directly.
class SupportTest : public ::testing::Test {
 protected:
  // Opens a ticket and answers its ID.
  std::string open_ticket(const SignedIn& user, const json& changes = json::object()) {
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // After a refusal the helper goes on and answers an empty ID where the answer holds none.
    const auto response =
        service_.call(verb::post, tickets_path, new_ticket(changes), user.access_token);
    EXPECT_EQ(response.result(), status::created) << response.body();
    return json_of(response).value("id", "");
  }

  // The status is not checked here. A refusal would come back as its own JSON and fail the
  // caller's comparison.
  json tickets_of(const SignedIn& user) {
    return json_of(service_.call(verb::get, tickets_path, std::nullopt, user.access_token));
  }

  // This read has an effect: when the ticket's own user asks, it clears the `userUnread` mark. A
  // test that wants to see the mark set must look at `tickets_of` before calling this.
  json ticket(const SignedIn& user, const std::string& id) {
    return json_of(
        service_.call(verb::get, tickets_path + "/" + id, std::nullopt, user.access_token));
  }

  // Hands back the whole response, since callers check the status: 204 on success, with no message
  // ID to return.
  test_support::ClientResponse write(const SignedIn& user, const std::string& id,
                                     std::string_view body) {
    return service_.call(verb::post, tickets_path + "/" + id + "/messages", json{{"body", body}},
                         user.access_token);
  }

  // An operator's command on the service's database: exit status, output and refusals.
  TestService::Outcome run(std::vector<std::string_view> arguments) {
    // The arguments are views, so the strings behind them must live until the call returns.
    // Literals and a test's local `id` do.
    return service_.operate(std::move(arguments));
  }

  // Every row of the support tables, so that a refusal can be seen to have written nothing.
  std::int64_t support_rows() {
    // The four counts are added in one query without a FROM of its own, which yields exactly one
    // row, so a single step is enough before the value is read. Two abuse reports and nothing else
    // give 2.
    return service_.server().store().read([](store::Connection& connection) {
      auto& row = connection.prepare(
          "SELECT (SELECT count(*) FROM support_tickets) + (SELECT count(*) FROM support_messages)"
          " + (SELECT count(*) FROM support_attachments) + (SELECT count(*) FROM abuse_reports)");
      row.step();
      return row.integer(0);
    });
  }

  // Asks the store by user ID instead of sending a request, so looking at notifications needs no
  // token.
  std::vector<store::NotificationRow> notifications_of(const SignedIn& user) {
    return service_.server().store().read([&](store::Connection& connection) {
      return store::notifications::of_user(connection, user.user_id,
                                           std::numeric_limits<std::int64_t>::max(), 0);
    });
  }

  // Must stay declared before `asha_`: members are initialised in the order of declaration, and
  // the account below is created through this service.
  TestService service_;
  // The tests rely on this account's details: messages carry the author "Asha Rao", and a later
  // sign-in uses the password "correct horse 1".
  SignedIn asha_ = service_.account("asha@example.org");
};

// One request that must be refused: where it is sent, what it holds and which field the answer has
// to blame.
struct BadBody {
  // Also becomes part of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores, as GoogleTest demands.
  std::string name;
  // "{ticket}" stands for a ticket of the user's.
  std::string target;
  json body;
  // What the title must contain: the field's name.
  std::string named;
};

// Names the case in failure reports rather than dumping its bytes.
void PrintTo(const BadBody& bad, std::ostream* out) { *out << bad.name; }

// Joins the fixture with the parameter, so each bad body meets a fresh service and no case can
// disturb another.
class SupportBadBodyTest : public SupportTest, public ::testing::WithParamInterface<BadBody> {};

TEST_P(SupportBadBodyTest, IsRefusedWith400NamingTheFieldAndWritesNothing) {
  const auto& bad = GetParam();
  // A copy, because the parameter is constant and the placeholder is replaced in place.
  auto target = bad.target;
  if (const auto at = target.find("{ticket}"); at != std::string::npos) {
    // The 8 is the length of "{ticket}". Targets without the placeholder open no ticket and are
    // sent to an account that has no conversations.
    target.replace(at, 8, open_ticket(asha_));
  }
  // Both snapshots are taken after the ticket above was opened, so its own rows belong to the
  // baseline and only the refused request can make a difference.
  const auto tickets = tickets_of(asha_);
  const auto rows = support_rows();
  const auto response = service_.call(verb::post, target, bad.body, asha_.access_token);
  expect_problem(response, status::bad_request);
  // The quotes in `named` matter: looking for 'body' with its quotes does not match the bare word
  // elsewhere in a sentence. A missing title becomes an empty string and fails the check.
  EXPECT_NE(json_of(response).value("title", "").find(bad.named), std::string::npos)
      << response.body();
  EXPECT_EQ(support_rows(), rows);
  // Row counts would miss a change to an existing row. Comparing the list also shows that a
  // refused message or reply left the status and the unread mark alone.
  EXPECT_EQ(tickets_of(asha_), tickets);
}

// Both paths keep the placeholder as it stands, since no ticket exists when the cases are listed;
// the test puts in a real ID when it runs.
const std::string messages_path = "/api/v1/support/tickets/{ticket}/messages";
const std::string replies_path = "/api/v1/dev/support/tickets/{ticket}/replies";
// The size of 100 is deliberate in effect: 100 = 33 * 3 + 1, so the base64 text has 136 characters
// and ends in "==". With a multiple of 3 there would be no padding, and the case that cuts it off
// would send a valid picture.
const std::string a_picture = web::base64_encode(jpeg_bytes(100));

// The text and size limits are tested one step beyond the largest accepted value: 151 for 150,
// 4001 for 4000, one byte above five mebibytes. Screenshot cases fail at different stages. The one
// without padding keeps 134 of 136 characters and is no longer well-formed base64; the PNG decodes
// but lacks the JPEG start; the one cut short keeps 99 of 100 bytes and so loses the last byte of
// the end marker. The closing lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Support, SupportBadBodyTest,
    ::testing::Values(
        BadBody{"SubjectMissing", tickets_path, new_ticket({{"subject", nullptr}}), "'subject'"},
        BadBody{"SubjectBlank", tickets_path, new_ticket({{"subject", " \t "}}), "'subject'"},
        BadBody{"SubjectOf151Characters", tickets_path,
                new_ticket({{"subject", std::string(151, 's')}}), "'subject'"},
        BadBody{"SubjectNotText", tickets_path, new_ticket({{"subject", 7}}), "'subject'"},
        BadBody{"MessageMissing", tickets_path, new_ticket({{"message", nullptr}}), "'message'"},
        BadBody{"MessageBlank", tickets_path, new_ticket({{"message", "\n"}}), "'message'"},
        BadBody{"MessageOf4001Characters", tickets_path,
                new_ticket({{"message", std::string(4001, 'm')}}), "'message'"},
        BadBody{"TypeMissing", tickets_path, new_ticket({{"type", nullptr}}), "'type'"},
        BadBody{"TypeUnknown", tickets_path, new_ticket({{"type", "praise"}}), "'type'"},
        BadBody{"ScreenshotNotText", tickets_path, new_ticket({{"screenshot", 12}}),
                "'screenshot'"},
        BadBody{"ScreenshotNotBase64", tickets_path,
                new_ticket({{"screenshot", "not base64 at all"}}), "'screenshot'"},
        BadBody{"ScreenshotAsDataAddress", tickets_path,
                new_ticket({{"screenshot", "data:image/jpeg;base64," + a_picture}}),
                "'screenshot'"},
        BadBody{"ScreenshotWithoutPadding", tickets_path,
                new_ticket({{"screenshot", a_picture.substr(0, a_picture.find('='))}}),
                "'screenshot'"},
        BadBody{"ScreenshotIsAPng", tickets_path,
                new_ticket({{"screenshot",
                             web::base64_encode(std::string("\x89PNG\r\n\x1A\n") + "IHDR IEND")}}),
                "'screenshot'"},
        BadBody{"ScreenshotCutShort", tickets_path,
                new_ticket({{"screenshot", web::base64_encode(jpeg_bytes(100).substr(0, 99))}}),
                "'screenshot'"},
        BadBody{"ScreenshotOf5MiBAndOneByte", tickets_path,
                new_ticket({{"screenshot", web::base64_encode(jpeg_bytes(five_mebibytes + 1))}}),
                "'screenshot'"},
        BadBody{"MessageBodyMissing", messages_path, json::object(), "'body'"},
        BadBody{"MessageBodyBlank", messages_path, json{{"body", "   "}}, "'body'"},
        BadBody{"MessageBodyOf4001Characters", messages_path,
                json{{"body", std::string(4001, 'b')}}, "'body'"},
        BadBody{"ReplyBodyBlank", replies_path, json{{"body", ""}}, "'body'"},
        BadBody{"ReplyAuthorBlank", replies_path, json{{"body", "Hello"}, {"author", " "}},
                "'author'"},
        BadBody{"ReplyAuthorOf81Characters", replies_path,
                json{{"body", "Hello"}, {"author", std::string(81, 'a')}}, "'author'"},
        BadBody{"AbuseReportWithoutDescription", abuse_path, json::object(), "'description'"},
        BadBody{"AbuseReportBlank", abuse_path, json{{"description", " "}}, "'description'"},
        BadBody{"AbuseReportOf4001Characters", abuse_path,
                json{{"description", std::string(4001, 'd')}}, "'description'"}),
    [](const ::testing::TestParamInfo<BadBody>& info) { return info.param.name; });

TEST_F(SupportTest, TheLongestTextsAndAPictureOfFiveMebibytesAreAccepted) {
  // Lengths count characters, not bytes: "é" takes two.
  std::string subject;
  // Makes 150 characters in 300 bytes. A limit of 150 counted in bytes would refuse this subject.
  for (int index = 0; index < 150; ++index) {
    subject += "é";
  }
  const auto picture = jpeg_bytes(five_mebibytes);
  const auto id = open_ticket(asha_, {{"subject", subject},
                                      {"message", std::string(4000, 'm')},
                                      {"screenshot", web::base64_encode(picture)}});
  const auto opened = ticket(asha_, id);
  EXPECT_EQ(opened.at("subject"), subject);
  // The picture belongs to the ticket's first message, not to the ticket itself. Without a picture
  // the field is null, and converting it to a string would throw.
  const auto attachment_id = opened.at("messages").at(0).at("attachmentId").get<std::string>();
  const auto download = service_.call(verb::get, "/api/v1/support/attachments/" + attachment_id,
                                      std::nullopt, asha_.access_token);
  ASSERT_EQ(download.result(), status::ok);
  // Compared inside EXPECT_TRUE so that a failure prints the short note instead of two texts of
  // five mebibytes.
  EXPECT_TRUE(download.body() == picture) << "the picture comes back byte for byte";
}

TEST_F(SupportTest, AConversationFromPictureToRepliesAndBack) {
  const auto picture = jpeg_bytes(2000);
  EXPECT_EQ(tickets_of(asha_), json::array());
  const auto id =
      open_ticket(asha_, {{"type", "question"}, {"screenshot", web::base64_encode(picture)}});
  // The whole object is compared, so a field added to the list's entries, or one removed, fails
  // here and needs a matching change. The user's own message does not count as unread for the
  // user.
  EXPECT_EQ(tickets_of(asha_), json::array({json{{"id", id},
                                                 {"subject", "Crash on connect"},
                                                 {"type", "question"},
                                                 {"status", "open"},
                                                 {"userUnread", false}}}));

  // Kept for later: after the reply, the thread must still begin with exactly this message.
  const auto first = ticket(asha_, id).at("messages").at(0);
  EXPECT_EQ(first.at("fromStaff"), false);
  EXPECT_EQ(first.at("author"), "Asha Rao");
  // The service's clock stands at this time until a test advances it, which is why exact
  // timestamps can be expected.
  EXPECT_EQ(first.at("createdAtUtc"), "2026-12-14T09:00:00.000Z");
  EXPECT_EQ(first.at("body"), "It crashes when I connect.");
  const auto download = service_.call(
      verb::get, "/api/v1/support/attachments/" + first.at("attachmentId").get<std::string>(),
      std::nullopt, asha_.access_token);
  ASSERT_EQ(download.result(), status::ok);
  EXPECT_TRUE(download.body() == picture);
  EXPECT_EQ(download[boost::beast::http::field::content_type], "image/jpeg");
  // A private picture must not stay behind in a cache after it was shown, and "nosniff" below
  // keeps a browser from treating the uploaded bytes as anything but an image.
  EXPECT_EQ(download[boost::beast::http::field::cache_control], "private, no-store");
  EXPECT_EQ(download["X-Content-Type-Options"], "nosniff");

  // A reply through the development endpoint.
  service_.clock().advance(1min);
  // Sent with the user's own token, yet the result counts as a staff message. With no author
  // given, the name falls back to "Support team".
  const auto replied = service_.call(verb::post, "/api/v1/dev/support/tickets/" + id + "/replies",
                                     json{{"body", "We are looking into it."}}, asha_.access_token);
  ASSERT_EQ(replied.result(), status::created) << replied.body();
  const auto reply = json_of(replied);
  EXPECT_EQ(reply.at("fromStaff"), true);
  EXPECT_EQ(reply.at("author"), "Support team");
  EXPECT_EQ(reply.at("createdAtUtc"), "2026-12-14T09:01:00.000Z");
  EXPECT_EQ(reply.at("attachmentId"), nullptr);
  // Checked before `ticket` is called, since that call clears the mark.
  EXPECT_EQ(tickets_of(asha_).at(0).at("userUnread"), true);
  const auto notifications = notifications_of(asha_);
  // An ASSERT, because the next lines index the first element.
  ASSERT_EQ(notifications.size(), 1U);
  EXPECT_EQ(notifications[0].title, "New reply from support");
  EXPECT_NE(notifications[0].body.find("Crash on connect"), std::string::npos);

  // Reading clears the mark; the answer shows the ticket as read.
  const auto read = ticket(asha_, id);
  EXPECT_EQ(read.at("userUnread"), false);
  // The thread runs from oldest to newest, and the reply appears in it just as the endpoint
  // returned it.
  EXPECT_EQ(read.at("messages"), json::array({first, reply}));
  EXPECT_EQ(tickets_of(asha_).at(0).at("userUnread"), false);

  // A reply from the command line has the same effects.
  EXPECT_EQ(run({"reply", id, "Fixed in the next version."}),
            std::tuple(0, "Replied to ticket " + id + ".\n", std::string()));
  EXPECT_EQ(tickets_of(asha_).at(0).at("userUnread"), true);
  // The second reply adds a notification of its own instead of replacing the earlier one.
  EXPECT_EQ(notifications_of(asha_).size(), 2U);
  // The command line writes at the computer's own time, so the reply is sought by its text.
  const auto messages = ticket(asha_, id).at("messages");
  ASSERT_EQ(messages.size(), 3U);
  // Searches a named copy of the messages, as the iterator would dangle if it pointed into a
  // temporary. The position is not assumed: this reply's time comes from another clock than its
  // neighbours' and may sort anywhere.
  const auto answer = std::ranges::find_if(messages, [](const json& message) {
    return message.at("body") == "Fixed in the next version.";
  });
  ASSERT_NE(answer, messages.end());
  EXPECT_EQ(answer->at("author"), "Support team");
  EXPECT_EQ(answer->at("fromStaff"), true);

  // Closed by the staff, opened again by the user's next message.
  EXPECT_EQ(run({"close-ticket", id}), std::tuple(0, "Closed ticket " + id + ".\n", std::string()));
  EXPECT_EQ(tickets_of(asha_).at(0).at("status"), "closed");
  // The read or unread column is the staff's mark, separate from `userUnread`. The user's next
  // message turns it to unread and the status back to open.
  EXPECT_EQ(std::get<1>(run({"tickets"})),
            id + "  closed  read  asha@example.org  Crash on connect\n");
  EXPECT_EQ(write(asha_, id, "It happened again.").result(), status::no_content);
  EXPECT_EQ(tickets_of(asha_).at(0).at("status"), "open");
  EXPECT_EQ(std::get<1>(run({"tickets"})),
            id + "  open  unread  asha@example.org  Crash on connect\n");
  // The opening message, two replies and the user's follow-up make four; closing and reopening
  // leave no message in the thread.
  EXPECT_EQ(ticket(asha_, id).at("messages").size(), 4U);
}

TEST_F(SupportTest, AnAccountAttachesFivePicturesADay) {
  const auto with_picture = json{{"screenshot", a_picture}};
  for (int ticket = 0; ticket < 5; ++ticket) {
    open_ticket(asha_, with_picture);
  }
  // Counted after the five accepted tickets, so that the sixth can be shown to leave neither a
  // ticket nor a message behind.
  const auto rows = support_rows();
  const auto refused =
      service_.call(verb::post, tickets_path, new_ticket(with_picture), asha_.access_token);
  expect_problem(refused, status::too_many_requests, "rate_limited");
  EXPECT_EQ(json_of(refused).at("title"),
            "Enough pictures were sent to support today. Try again in 5 hours, or send the "
            "message without a picture.");
  // A fifth of a day brings one picture back.
  EXPECT_EQ(refused[boost::beast::http::field::retry_after], "17280");
  EXPECT_EQ(support_rows(), rows) << "the refused ticket was not kept";
  // The limit counts pictures, not tickets, so the same account can still write without one. The
  // next line shows that another account has its own allowance.
  open_ticket(asha_);
  open_ticket(service_.account("ravi@example.org"), with_picture);
  // 1440 / 5 = 288 minutes, exactly the wait named in Retry-After.
  service_.clock().advance(std::chrono::minutes{24 * 60 / 5});
  service_.server().run_upkeep();
  // Signs in again instead of using the token in `asha_`, which by now is almost five hours old on
  // the service's clock.
  open_ticket(service_.sign_in("asha@example.org", "correct horse 1"), with_picture);
}

TEST_F(SupportTest, TheConversationWithTheLatestMessageComesFirst) {
  const auto older = open_ticket(asha_, {{"subject", "Older"}});
  service_.clock().advance(1min);
  const auto newer = open_ticket(asha_, {{"subject", "Newer"}});
  // Asks the service anew at each call, so the same lambda shows the order before and after every
  // message.
  const auto order = [this] {
    std::vector<std::string> ids;
    for (const auto& summary : tickets_of(asha_)) {
      ids.push_back(summary.at("id"));
    }
    return ids;
  };
  // The parentheses are needed: braces do not shield their comma from the macro, which would
  // otherwise see three arguments.
  EXPECT_EQ(order(), (std::vector{newer, older}));
  service_.clock().advance(1min);
  EXPECT_EQ(write(asha_, older, "Any news?").result(), status::no_content);
  EXPECT_EQ(order(), (std::vector{older, newer}));
  // Within one millisecond the message written last counts, in the list as in the thread.
  EXPECT_EQ(write(asha_, newer, "First").result(), status::no_content);
  EXPECT_EQ(write(asha_, newer, "Second").result(), status::no_content);
  // The clock has not moved since "Any news?", so that message and these two carry the same time.
  // Time alone could not put this conversation first; the order of writing decides.
  EXPECT_EQ(order(), (std::vector{newer, older}));
  const auto messages = ticket(asha_, newer).at("messages");
  ASSERT_EQ(messages.size(), 3U);
  EXPECT_EQ(messages[1].at("body"), "First");
  EXPECT_EQ(messages[2].at("body"), "Second");
}

TEST_F(SupportTest, AConversationIsSeenByItsUserAndTheStaffAlone) {
  const auto stranger = service_.account("bob@example.org");
  const auto staff = service_.account("carol@example.org");
  // Carol's token was issued before she became staff and is not renewed, so the rows below also
  // show that the role takes effect without a new sign-in.
  ASSERT_EQ(std::get<0>(run({"staff", "carol@example.org"})), 0);
  const auto id = open_ticket(asha_, {{"screenshot", a_picture}});
  const auto attachment =
      "/api/v1/support/attachments/" +
      ticket(asha_, id).at("messages").at(0).at("attachmentId").get<std::string>();
  const auto conversation = tickets_path + "/" + id;
  const std::map<std::string, std::string> tokens{{"Asha", asha_.access_token},
                                                  {"a stranger", stranger.access_token},
                                                  {"the staff", staff.access_token},
                                                  {"nobody", ""}};
  struct Access {
    std::string who;
    verb method;
    std::string target;
    status expected;
  };
  // Strangers get 404, which does not admit that the ticket exists. Staff may read it, so their
  // attempt to write as the user is answered openly with 403. Requests from nobody end in 401
  // whatever the target.
  for (const auto& [who, method, target, expected] : std::vector<Access>{
           {"Asha", verb::get, conversation, status::ok},
           {"Asha", verb::get, attachment, status::ok},
           {"Asha", verb::post, conversation + "/messages", status::no_content},
           {"the staff", verb::get, conversation, status::ok},
           {"the staff", verb::get, attachment, status::ok},
           {"the staff", verb::post, conversation + "/messages", status::forbidden},
           {"a stranger", verb::get, conversation, status::not_found},
           {"a stranger", verb::get, attachment, status::not_found},
           {"a stranger", verb::post, conversation + "/messages", status::not_found},
           {"a stranger", verb::post, "/api/v1/dev/support/tickets/" + id + "/replies",
            status::not_found},
           {"nobody", verb::get, tickets_path, status::unauthorized},
           {"nobody", verb::post, tickets_path, status::unauthorized},
           {"nobody", verb::get, conversation, status::unauthorized},
           {"nobody", verb::post, conversation + "/messages", status::unauthorized},
           {"nobody", verb::get, attachment, status::unauthorized},
           {"nobody", verb::post, abuse_path, status::unauthorized},
           {"nobody", verb::post, "/api/v1/dev/support/tickets/" + id + "/replies",
            status::unauthorized},
       }) {
    // Names the row in a failure, as all of them share one EXPECT.
    SCOPED_TRACE(who + " " + std::string(boost::beast::http::to_string(method)) + " " + target);
    // All POST rows send the same body, although new tickets and abuse reports need other fields.
    // That nobody gets 401 there and not 400 shows that the sign-in is checked before the body.
    const auto body = method == verb::post ? std::optional(json{{"body", "Hello"}}) : std::nullopt;
    EXPECT_EQ(service_.call(method, target, body, tokens.at(who)).result(), expected);
  }

  // Another user's conversation and picture are answered exactly like missing ones.
  const auto missing = [this](const std::string& target) {
    return service_.call(verb::get, target, std::nullopt, asha_.access_token).body();
  };
  // The entire bodies are compared, since any difference in wording would tell a stranger that the
  // ID is real.
  EXPECT_EQ(service_.call(verb::get, conversation, std::nullopt, stranger.access_token).body(),
            missing(tickets_path + "/no-such-ticket"));
  EXPECT_EQ(service_.call(verb::get, attachment, std::nullopt, stranger.access_token).body(),
            missing("/api/v1/support/attachments/no-such-picture"));
  EXPECT_EQ(tickets_of(stranger), json::array());
  EXPECT_EQ(tickets_of(staff), json::array()) << "the list holds one's own conversations";
  // The staff reading leaves the user's mark alone.
  EXPECT_EQ(std::get<0>(run({"reply", id, "Hello"})), 0);
  // Staff see the user's mark in the thread as it stands. The list is then read as Asha to confirm
  // that it was not cleared.
  EXPECT_EQ(ticket(staff, id).at("userUnread"), true);
  EXPECT_EQ(tickets_of(asha_).at(0).at("userUnread"), true);
}

TEST_F(SupportTest, GuestsMayReportAbuseButNotOpenTickets) {
  const auto guest = service_.guest();
  const auto refused = service_.call(verb::post, tickets_path, new_ticket(), guest.access_token);
  expect_problem(refused, status::forbidden);
  EXPECT_EQ(json_of(refused).at("title"), "Create a free account to contact support.");
  // The account and the guest leave the support tables empty, so zero can be expected outright
  // instead of a comparison with an earlier count.
  EXPECT_EQ(support_rows(), 0);
  EXPECT_EQ(tickets_of(guest), json::array());

  EXPECT_EQ(run({"abuse-reports"}), std::tuple(0, "No abuse reports.\n", std::string()));
  // The guest reports at 09:00 and Asha at 09:01. The minute between them makes the expected order
  // certain.
  for (const auto& token : {guest.access_token, asha_.access_token}) {
    EXPECT_EQ(service_
                  .call(verb::post, abuse_path, json{{"description", "Someone asked for my bank."}},
                        token)
                  .result(),
              status::no_content);
    service_.clock().advance(std::chrono::minutes{1});
  }
  EXPECT_EQ(support_rows(), 2) << "two abuse reports";
  // A blank line opens each report. The account is named by its address, while a guest has none
  // and appears as "a guest".
  EXPECT_EQ(run({"abuse-reports"}), std::tuple(0,
                                               "\n2026-12-14T09:01:00.000Z, from asha@example.org\n"
                                               "Someone asked for my bank.\n"
                                               "\n2026-12-14T09:00:00.000Z, from a guest\n"
                                               "Someone asked for my bank.\n",
                                               std::string()))
      << "the operator reads them, the latest first";
}

TEST_F(SupportTest, TheOperatorListsReadsAndAnswersConversations) {
  EXPECT_EQ(run({"tickets"}), std::tuple(0, "No support conversations.\n", std::string()));
  const auto id = open_ticket(asha_, {{"screenshot", a_picture}});
  const auto attachment_id =
      ticket(asha_, id).at("messages").at(0).at("attachmentId").get<std::string>();
  EXPECT_EQ(
      run({"tickets"}),
      std::tuple(0, id + "  open  unread  asha@example.org  Crash on connect\n", std::string()));
  // The first line is the subject, the second the type, status and address; message text is
  // indented by two spaces. The attachment line gives the ID that the download path takes.
  EXPECT_EQ(run({"ticket", id}), std::tuple(0,
                                            "Crash on connect\n"
                                            "bug, open, from asha@example.org\n"
                                            "\n"
                                            "Asha Rao, 2026-12-14T09:00:00.000Z\n"
                                            "  It crashes when I connect.\n"
                                            "Attachment: " +
                                                attachment_id + "\n",
                                            std::string()));
  EXPECT_EQ(std::get<1>(run({"tickets"})),
            id + "  open  read  asha@example.org  Crash on connect\n")
      << "showing the thread is the staff reading it";

  // The views in the table point to literals and to `id`, which outlives the loop. The blank reply
  // and the one with an escape character use a real ticket, so that the text is what gets refused.
  for (const auto& [arguments, refusal] :
       std::vector<std::pair<std::vector<std::string_view>, std::string>>{
           {{"ticket", "no-such-ticket"}, "there is no support ticket 'no-such-ticket'"},
           {{"reply", "no-such-ticket", "Hello"}, "there is no support ticket 'no-such-ticket'"},
           {{"close-ticket", "no-such-ticket"}, "there is no support ticket 'no-such-ticket'"},
           {{"reply", id, "  "}, "TEXT: a reply holds 1 to 4000 characters"},
           {{"reply", id, "Done\x1b[2J"},
            "TEXT: a reply must be a text without control characters other than line breaks and "
            "tabs"},
           {{"staff", "nobody@example.org"},
            "no account has the e-mail address 'nobody@example.org'"},
           {{"unstaff", "nobody@example.org"},
            "no account has the e-mail address 'nobody@example.org'"},
       }) {
    // A refusal exits with 1, leaves standard output empty and puts the program's name before the
    // reason.
    EXPECT_EQ(run(arguments), std::tuple(1, std::string(), "corvane-service: " + refusal + "\n"));
  }
  const auto long_reply = std::string(4001, 'r');
  EXPECT_EQ(std::get<0>(run({"reply", id, long_reply})), 1);
  // Only the opening message is there, so neither the blank, the control-character nor the
  // overlong reply was stored.
  EXPECT_EQ(ticket(asha_, id).at("messages").size(), 1U) << "no refusal wrote a reply";

  // Staff may read every conversation while they are staff.
  const auto carol = service_.account("carol@example.org");
  // Uses the same token at every call, so a changed answer can only come from the staff commands
  // in between.
  const auto read = [&] {
    return service_.call(verb::get, tickets_path + "/" + id, std::nullopt, carol.access_token)
        .result();
  };
  EXPECT_EQ(read(), status::not_found);
  // The address is matched without regard to case, and the answer repeats it as the operator typed
  // it.
  EXPECT_EQ(run({"staff", "Carol@Example.org"}),
            std::tuple(0, "Carol@Example.org is now staff.\n", std::string()));
  EXPECT_EQ(read(), status::ok);
  EXPECT_EQ(run({"unstaff", "carol@example.org"}),
            std::tuple(0, "carol@example.org is no longer staff.\n", std::string()));
  // Losing the role works at once on the token already issued, and the answer is again that of a
  // stranger.
  EXPECT_EQ(read(), status::not_found);
}

}  // namespace
}  // namespace corvane::service
