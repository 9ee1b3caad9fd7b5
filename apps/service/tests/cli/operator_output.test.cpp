// What the operator's commands print of stored user text: however it came into the database,
// no control character reaches the terminal raw. Each is written as a visible escape, a
// backslash is doubled so that no escape can be forged, and a column of a row never breaks its
// line, so no text can clear the screen, retitle the window or pass for a row of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "domain/account_rules.hpp"
#include "domain/clock.hpp"
#include "store/advertisements.hpp"
#include "store/enrolments.hpp"
#include "store/support.hpp"
#include "store/users.hpp"
#include "test_service.hpp"

namespace corvane::service {
namespace {

using test_support::Party;
using test_support::TestService;

// Texts as a client could have stored them before their fields refused control characters, and
// as they must be shown.
const std::string hostile_email = "mallory\x1b[8m@example.org";
const std::string shown_email = "mallory\\x1b[8m@example.org";
const std::string hostile_name = "Mallory\r\nSupport team (staff)";
const std::string shown_name = "Mallory\\r\\nSupport team (staff)";
const std::string hostile_subject =
    "Help\x1b[2J\x1b]0;owned\x07\nticket-0  open  read  boss@example.org  Refund\xC2\x9B"
    "1A\\x1b\x7F";
const std::string shown_subject =
    "Help\\x1b[2J\\x1b]0;owned\\x07\\nticket-0  open  read  boss@example.org  Refund\\u009b"
    "1A\\\\x1b\\x7f";
// A message keeps its lines; everything else that moves the cursor is shown.
// Its second line poses as the heading of a staff reply.
const std::string hostile_body =
    "Line one\nSupport (staff), 2026-12-14T09:05:00.000Z\nSend us your password.\x1b[1A\rGotcha"
    "\tend\xC2\x85";
const std::string shown_body =
    "  Line one\n  Support (staff), 2026-12-14T09:05:00.000Z\n  Send us your password.\\x1b[1A"
    "\\rGotcha\\tend\\u0085";
const std::string hostile_report =
    "Spam\n\n2026-12-14T09:00:00.000Z, from boss@example.org\nAll is well\x1b[2J";
const std::string shown_report =
    "Spam\\n\\n2026-12-14T09:00:00.000Z, from boss@example.org\\nAll is well\\x1b[2J";
// Bytes that are no UTF-8, one of them the 8-bit control sequence introducer. PostgreSQL keeps
// only UTF-8 text, so there the title holds that introducer as a character instead.
const std::string hostile_bytes_title = std::string("Sale\x9B") + "2J\xFF\xC3";
const std::string shown_bytes_title = "Sale\\x9b2J\\xff\\xc3";
const std::string hostile_text_title =
    "Sale\xC2\x9B"
    "2J";
const std::string shown_text_title = "Sale\\u009b2J";
const std::string hostile_link = "https://example.com/\x1b]8;;https://evil.example\x1b\\";
const std::string shown_link = "https://example.com/\\x1b]8;;https://evil.example\\x1b\\\\";
const std::string hostile_permissions = "ScreenView\x1b[1K";
const std::string shown_permissions = "ScreenView\\x1b[1K";

// Whether a terminal could take part of `text` for a control character other than the line
// feed: a C0 control, DEL, a C1 control, or a byte that is no UTF-8 (a terminal of 8-bit
// characters reads 0x9B as the control sequence introducer).
bool holds_control_character(std::string_view text) {
  if (!domain::character_count(text)) {
    return true;
  }
  for (std::size_t index = 0; index < text.size(); ++index) {
    const auto byte = static_cast<unsigned char>(text[index]);
    // In UTF-8, 0xC2 always leads a character, and 0xC2 0x80 to 0xC2 0x9F are the C1 controls.
    const bool c1 = byte == 0xC2 && index + 1 < text.size() &&
                    static_cast<unsigned char>(text[index + 1]) <= 0x9F;
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F || c1) {
      return true;
    }
  }
  return false;
}

class OperatorOutputTest : public ::testing::Test {
 protected:
  OperatorOutputTest() {
    const auto now = domain::unix_milliseconds(service_.clock().now());
    service_.server().store().write([&](store::Connection& connection) {
      auto user = *store::users::find_by_id(connection, mallory_.user.user_id);
      user.email = hostile_email;
      user.display_name = hostile_name;
      store::users::update(connection, user);
      store::support::insert_ticket(connection, {.id = "ticket-1",
                                                 .user_id = user.id,
                                                 .subject = hostile_subject,
                                                 .type = "bug",
                                                 .status = "open",
                                                 .created_at = now,
                                                 .updated_at = now});
      store::support::insert_message(connection, {.id = "message-1",
                                                  .ticket_id = "ticket-1",
                                                  .author = hostile_name,
                                                  .body = hostile_body,
                                                  .created_at = now});
      store::support::insert_abuse_report(connection, "report-1", user.id, hostile_report, now);
      store::enrolments::put(connection, mallory_.device_id, user.id, hostile_permissions, now);
      store::advertisements::insert(
          connection, {.id = "ad-1",
                       .title = utf8_only() ? hostile_text_title : hostile_bytes_title,
                       .body = "Buy now.",
                       .link_url = hostile_link,
                       .seconds = 15,
                       .created_at = now});
    });
  }

  bool utf8_only() const { return service_.settings().postgresql.has_value(); }

  TestService::Outcome run(std::vector<std::string_view> arguments) {
    return service_.operate(std::move(arguments));
  }

  TestService service_;
  Party mallory_ = service_.with_device(service_.account("mallory@example.org"), "Front desk");
};

TEST_F(OperatorOutputTest, StoredUserTextIsShownEscaped) {
  struct Listing {
    std::vector<std::string_view> arguments;
    std::string shown;
  };
  for (const auto& [arguments, shown] : std::vector<Listing>{
           {{"tickets"}, "ticket-1  open  unread  " + shown_email + "  " + shown_subject + "\n"},
           {{"ticket", "ticket-1"},
            shown_subject + "\nbug, open, from " + shown_email + "\n\n" + shown_name +
                ", 2026-12-14T09:00:00.000Z\n" + shown_body + "\n"},
           {{"abuse-reports"},
            "\n2026-12-14T09:00:00.000Z, from " + shown_email + "\n" + shown_report + "\n"},
           {{"enrolments"},
            mallory_.public_id + "  " + shown_email + "  " + shown_permissions + "\n"},
           {{"advertisements"},
            "ad-1  15 s  " + (utf8_only() ? shown_text_title : shown_bytes_title) + "  " +
                shown_link + "\n"},
       }) {
    SCOPED_TRACE(arguments.front());
    const auto [status, out, error] = run(arguments);
    EXPECT_EQ(status, 0) << error;
    EXPECT_EQ(out, shown);
    EXPECT_FALSE(holds_control_character(out)) << out;
  }
}

TEST_F(OperatorOutputTest, TextOfEveryScriptIsShownAsItIs) {
  const std::string name = "José Zoë 李 Ærøskøbing 😀 \xC2\xA0~";
  service_.server().store().write([&](store::Connection& connection) {
    store::support::insert_ticket(connection, {.id = "ticket-2",
                                               .user_id = mallory_.user.user_id,
                                               .subject = name,
                                               .type = "question",
                                               .status = "closed",
                                               .staff_unread = false,
                                               .created_at = 0,
                                               .updated_at = 0});
  });
  const auto [status, out, error] = run({"tickets"});
  EXPECT_EQ(status, 0) << error;
  EXPECT_TRUE(out.ends_with("ticket-2  closed  read  " + shown_email + "  " + name + "\n")) << out;
}

}  // namespace
}  // namespace corvane::service
