/*
 * Serves support to signed-in users: tickets with an optional JPEG, the messages in them, their
 * pictures, and abuse reports. Handlers check the token first, then the request body if they take
 * one, and only then open a store transaction, so slow or refusable work on the input holds no
 * transaction. Access to a single ticket or picture goes through visible_ticket, which also
 * decides whether the caller acts as the user or as the staff. Messages are added through
 * domain::add_support_message on a ticket row that was inserted or loaded in the same transaction.
 */
#include "api/support.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/api_routes.hpp"
#include "api/limit_refusals.hpp"
#include "api/records.hpp"
#include "api/request_body.hpp"
#include "api/signed_in.hpp"
#include "domain/support_conversation.hpp"
#include "domain/tokens.hpp"
#include "http/json_response.hpp"
#include "http/problem.hpp"
#include "store/support.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service::api {
namespace {

using boost::beast::http::status;
using boost::beast::http::verb;
using domain::SupportSide;
using domain::TextLines;

// Matched exactly, case included. The refusal in create spells out the same three words, so a new
// type has to be added in both places.
constexpr std::array ticket_types{"bug", "improvement", "question"};
constexpr std::size_t longest_subject = 150;
// An abuse report may be as long as a message.
constexpr std::size_t longest_text = domain::longest_support_text;
constexpr std::size_t longest_author = 80;
// Counted in decoded bytes, 5,242,880 of them. As base64 such a picture takes 6,990,508
// characters, so the request body has to be allowed to grow well past 5 MB for the limit to be
// reachable.
constexpr std::size_t largest_picture = 5 * 1024 * 1024;
// A JPEG opens with the start-of-image marker followed by the next marker, and closes with the
// end-of-image marker.
constexpr std::string_view jpeg_start = "\xFF\xD8\xFF";
// Neither marker contains a zero byte, so the views built from these literals have their full
// lengths of 3 and 2 bytes.
constexpr std::string_view jpeg_end = "\xFF\xD9";

// The rows filled here hold times as Unix milliseconds, while add_support_message takes the time
// point itself.
std::int64_t milliseconds_of(domain::TimePoint time) { return domain::unix_milliseconds(time); }

// `fault` completes the sentence: "must be a JPEG picture." becomes "The field 'screenshot' must
// be a JPEG picture." It never returns, which is why read_screenshot may use the decoded picture
// right after its checks.
[[noreturn]] void refuse_screenshot(std::string_view fault) {
  throw http::Refusal(status::bad_request, "The field 'screenshot' " + std::string(fault));
}

// The picture of a new ticket, decoded, when one was sent.
std::optional<std::string> read_screenshot(const RequestBody& body) {
  // Nothing sent is fine and gives nullopt; a picture that was sent but is unusable refuses the
  // whole request instead of being dropped silently.
  const auto text = body.optional_text("screenshot");
  if (!text) {
    return std::nullopt;
  }
  auto picture = web::base64_decode(*text);
  if (!picture) {
    refuse_screenshot("must be base64 text, without a data: prefix.");
  }
  // A picture of exactly the limit passes, and one byte more is refused.
  if (picture->size() > largest_picture) {
    refuse_screenshot("must be a picture of at most 5 MB.");
  }
  // The least length, 3 + 2 = 5 bytes, keeps the two markers from sharing a byte: the four bytes
  // FF D8 FF D9 begin and end correctly, yet are refused.
  if (picture->size() < jpeg_start.size() + jpeg_end.size() || !picture->starts_with(jpeg_start) ||
      !picture->ends_with(jpeg_end)) {
    refuse_screenshot("must be a JPEG picture.");
  }
  return picture;
}

// The ticket `id` and the side `user` sees it from: a user sees only their own conversations,
// the staff every one.
std::optional<std::pair<store::SupportTicketRow, SupportSide>> visible_ticket(
    store::Connection& connection, std::string_view id, const store::UserRow& user) {
  auto ticket = store::support::find_ticket(connection, id);
  // A missing ticket and one the user may not see give the same nullopt, so callers cannot tell
  // them apart by accident.
  if (!ticket || (ticket->user_id != user.id && !user.is_staff)) {
    return std::nullopt;
  }
  // Ownership goes before the staff flag: a staff member who opened the ticket is on the user side
  // of it and can write in it through add_message. This has to be worked out before the next line
  // moves the ticket away.
  const auto side = ticket->user_id == user.id ? SupportSide::user : SupportSide::staff;
  return std::pair(std::move(*ticket), side);
}

// As visible_ticket; another user's ticket is refused like a missing one, so IDs reveal nothing.
std::pair<store::SupportTicketRow, SupportSide> ticket_for(store::Connection& connection,
                                                           std::string_view id,
                                                           const store::UserRow& user) {
  auto ticket = visible_ticket(connection, id, user);
  if (!ticket) {
    throw http::Refusal(status::not_found, "There is no such support conversation.");
  }
  return std::move(*ticket);
}

// Lists only the caller's own tickets, for staff as well; the wider view that visible_ticket gives
// them applies to single tickets.
http::Response list(const ApiContext& context, const http::Request& request,
                    const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const auto tickets = context.store.read([&](store::Connection& connection) {
    return store::support::tickets_of_user(connection, claims.user_id);
  });
  return http::make_json_response(status::ok, array_of(tickets, support_ticket_summary_record));
}

http::Response create(const ApiContext& context, const http::Request& request,
                      const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto subject = body.limited_text("subject", longest_subject, TextLines::one);
  const auto message = body.limited_text("message", longest_text, TextLines::several);
  const auto type = body.text("type");
  if (std::ranges::find(ticket_types, type) == ticket_types.end()) {
    throw http::Refusal(status::bad_request,
                        "The field 'type' must be \"bug\", \"improvement\" or \"question\".");
  }
  // Decoded before the transaction starts, so that several megabytes of base64 do not keep it
  // open.
  auto screenshot = read_screenshot(body);
  // Taken once, so that the ticket, its picture, its first message and the picture limit all go by
  // the same moment.
  const auto now = context.clock.now();
  const auto id = context.store.write([&](store::Connection& connection) {
    const auto user = signed_in_user(claims, connection);
    // A guest could never read the reply once its sign-in is gone.
    if (user.is_guest) {
      throw http::Refusal(status::forbidden, "Create a free account to contact support.");
    }
    // Only a ticket with a picture is held against this limit, which is kept per user ID. Guests
    // were refused above and never get this far.
    if (screenshot) {
      within(context.limits.pictures_per_account, user.id, now, true,
             "Enough pictures were sent to support today.", "send the message without a picture");
    }
    store::SupportTicketRow ticket{.id = domain::new_identifier(),
                                   .user_id = user.id,
                                   .subject = subject,
                                   .type = type,
                                   .status = std::string(domain::support_open),
                                   .created_at = milliseconds_of(now),
                                   .updated_at = milliseconds_of(now)};
    store::support::insert_ticket(connection, ticket);
    // Stays empty without a picture, and the first message is then added without an attachment.
    std::optional<std::string> attachment_id;
    if (screenshot) {
      attachment_id = domain::new_identifier();
      // The ticket's row is inserted before this one, which names it, and the message that names
      // the attachment follows. The picture is moved out of `screenshot`, so this callback must
      // run only once: a second run would find the optional still set but its content gone.
      store::support::insert_attachment(connection, {.id = *attachment_id,
                                                     .ticket_id = ticket.id,
                                                     .content = std::move(*screenshot),
                                                     .created_at = milliseconds_of(now)});
    }
    domain::add_support_message(connection, ticket, SupportSide::user, user.display_name, message,
                                attachment_id, now);
    return ticket.id;
  });
  return http::make_json_response(status::created, {{"id", id}});
}

// The answer shows the ticket as reading it leaves it: read by the side that asked.
http::Response read(const ApiContext& context, const http::Request& request,
                    const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  // A write transaction although the route is a GET, because reading marks the ticket as read. The
  // marking comes before the record is built, or the answer would still show the earlier state.
  const auto record = context.store.write([&](store::Connection& connection) {
    auto [ticket, side] = ticket_for(connection, path["id"], signed_in_user(claims, connection));
    domain::mark_support_read(connection, ticket, side);
    return support_ticket_record(ticket, store::support::messages_of(connection, ticket.id));
  });
  return http::make_json_response(status::ok, record);
}

http::Response add_message(const ApiContext& context, const http::Request& request,
                           const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto text = body.limited_text("body", longest_text, TextLines::several);
  context.store.write([&](store::Connection& connection) {
    const auto user = signed_in_user(claims, connection);
    auto [ticket, side] = ticket_for(connection, path["id"], user);
    // Reached only by staff looking at someone else's ticket, since ticket_for has already
    // answered strangers with 404. Staff may know that the ticket exists, so they get a plain 403.
    if (side != SupportSide::user) {
      throw http::Refusal(status::forbidden,
                          "Only the person who opened this conversation writes in it here.");
    }
    // Later messages never carry a picture here; only create stores one.
    domain::add_support_message(connection, ticket, SupportSide::user, user.display_name, text,
                                std::nullopt, context.clock.now());
  });
  return http::make_no_content_response();
}

http::Response attachment(const ApiContext& context, const http::Request& request,
                          const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  auto picture = context.store.read([&](store::Connection& connection) {
    auto found = store::support::find_attachment(connection, path["id"]);
    // A picture is as visible as its ticket. This uses visible_ticket and not ticket_for, whose
    // refusal speaks of a conversation: that different wording would reveal that the attachment ID
    // exists.
    if (!found ||
        !visible_ticket(connection, found->ticket_id, signed_in_user(claims, connection))) {
      throw http::Refusal(status::not_found, "There is no such attachment.");
    }
    return std::move(found->content);
  });
  // Beast writes the HTTP version as a number, and 11 means HTTP/1.1.
  http::StringResponse response{status::ok, 11};
  // A fixed type is enough, as create stores only pictures that read_screenshot accepted as JPEG.
  response.set(boost::beast::http::field::content_type, "image/jpeg");
  // A picture of someone's screen stays out of every shared cache and is never taken for
  // anything but a picture.
  response.set(boost::beast::http::field::cache_control, "private, no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.body() = std::move(picture);
  // Has to come after the body is set, because it derives Content-Length from it.
  response.prepare_payload();
  return response;
}

// Open to guests, unlike create: a report opens no conversation, so there is no reply they could
// miss.
http::Response report_abuse(const ApiContext& context, const http::Request& request,
                            const http::PathParameters&) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto description = body.limited_text("description", longest_text, TextLines::several);
  context.store.write([&](store::Connection& connection) {
    const auto user = signed_in_user(claims, connection);
    store::support::insert_abuse_report(connection, domain::new_identifier(), user.id, description,
                                        milliseconds_of(context.clock.now()));
  });
  return http::make_no_content_response();
}

// Development: a reply of the support team, by anyone who can see the ticket, so that the
// application's side of a conversation can be tried without a staff account.
http::Response reply_as_staff(const ApiContext& context, const http::Request& request,
                              const http::PathParameters& path) {
  const auto claims = authenticate(context, request);
  const RequestBody body(request);
  const auto text = body.limited_text("body", longest_text, TextLines::several);
  // The first call only finds out whether an author was sent; the second reads it again under the
  // length and one-line rules. Without one, the support team's name is used.
  auto author = body.optional_text("author")
                    ? body.limited_text("author", longest_author, TextLines::one)
                    : std::string(domain::support_team);
  const auto message = context.store.write([&](store::Connection& connection) {
    // The side is dropped on purpose: the ticket's owner may call this too, and the message is
    // still stored as coming from the staff.
    auto ticket = ticket_for(connection, path["id"], signed_in_user(claims, connection)).first;
    return domain::add_support_message(connection, ticket, SupportSide::staff, std::move(author),
                                       text, std::nullopt, context.clock.now());
  });
  return http::make_json_response(status::created, support_message_record(message));
}

}  // namespace

void add_support_routes(http::Router& router, const ApiContext& context) {
  add_endpoint(router, context, verb::get, "/api/v1/support/tickets", list);
  add_endpoint(router, context, verb::post, "/api/v1/support/tickets", create);
  add_endpoint(router, context, verb::get, "/api/v1/support/tickets/{id}", read);
  add_endpoint(router, context, verb::post, "/api/v1/support/tickets/{id}/messages", add_message);
  add_endpoint(router, context, verb::get, "/api/v1/support/attachments/{id}", attachment);
  add_endpoint(router, context, verb::post, "/api/v1/support/abuse-reports", report_abuse);
  // Decided once, when the routes are added: outside development the reply route is not registered
  // at all.
  if (context.settings.development) {
    add_endpoint(router, context, verb::post, "/api/v1/dev/support/tickets/{id}/replies",
                 reply_as_staff);
  }
}

}  // namespace corvane::service::api
