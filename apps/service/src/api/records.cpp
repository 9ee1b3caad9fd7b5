/*
 * Turns store rows and token pairs into the JSON objects that the API answers with. Handlers use a
 * function directly for one object or pass it to array_of for a list, and page_record wraps one
 * page of such a list. The keys are what clients read, so renaming one changes the API even though
 * the code still compiles. Fields are copied one by one, so a new column in a row stays out of the
 * answers until it is added here.
 */
#include "api/records.hpp"

#include <utility>

namespace corvane::service::api {
namespace {

// Keeps the key in the record with null as its value, so clients can tell an absent text from an
// empty one.
nlohmann::json nullable(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// Takes milliseconds since the start of 1970, not seconds: 1500 is one and a half seconds into
// that year.
std::string time_text(std::int64_t milliseconds) {
  return domain::utc_text(domain::from_unix_milliseconds(milliseconds));
}

// Only an empty optional becomes null. A value of 0 is still a time and is written as one.
nlohmann::json nullable_time(const std::optional<std::int64_t>& milliseconds) {
  return milliseconds ? nlohmann::json(time_text(*milliseconds)) : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json user_record(const store::UserRow& user) {
  nlohmann::json record;
  record["id"] = user.id;
  // A missing e-mail becomes an empty string, unlike country and phone below, which become null.
  record["email"] = user.email.value_or("");
  record["displayName"] = user.display_name;
  record["isGuest"] = user.is_guest;
  // Tells only whether a secret is set; the secret itself must not enter the record.
  record["mfaEnabled"] = user.mfa_secret.has_value();
  record["country"] = user.country ? nlohmann::json(*user.country) : nlohmann::json(nullptr);
  record["phone"] = user.phone ? nlohmann::json(*user.phone) : nlohmann::json(nullptr);
  return record;
}

nlohmann::json device_record(const store::DeviceRow& device) {
  nlohmann::json record;
  record["id"] = device.id;
  record["publicId"] = device.public_id;
  record["name"] = device.name;
  record["platform"] = device.platform;
  record["lastSeenAtUtc"] = time_text(device.last_seen_at);
  return record;
}

nlohmann::json session_record(const store::SessionRow& session) {
  nlohmann::json record;
  record["id"] = session.id;
  record["status"] = session.status;
  record["endReason"] =
      session.end_reason ? nlohmann::json(*session.end_reason) : nlohmann::json(nullptr);
  record["requested"] = session.requested;
  record["granted"] = session.granted;
  // The times share one helper, so a stage the session has not reached shows as null rather than
  // as a missing key.
  record["createdAtUtc"] = nullable_time(session.created_at);
  record["startedAtUtc"] = nullable_time(session.started_at);
  record["endedAtUtc"] = nullable_time(session.ended_at);
  record["mustEndAtUtc"] = nullable_time(session.must_end_at);
  record["devicePublicId"] = session.device_public_id;
  record["viewerUserId"] = session.viewer_user_id;
  record["viewerPublicId"] = session.viewer_public_id;
  record["viewerDeviceName"] = session.viewer_device_name;
  // displayName, email and isGuest describe the viewer, although their keys, unlike the four
  // before them, do not say so.
  record["displayName"] = session.viewer_display_name;
  record["email"] = session.viewer_email;
  record["isGuest"] = session.viewer_is_guest;
  return record;
}

nlohmann::json recent_device_record(const store::RecentDeviceRow& device) {
  nlohmann::json record;
  record["publicId"] = device.public_id;
  record["name"] = device.name;
  record["lastAtUtc"] = time_text(device.last_at);
  return record;
}

nlohmann::json contact_record(const store::ContactRow& contact) {
  nlohmann::json record;
  record["id"] = contact.id;
  record["name"] = contact.name;
  record["devicePublicId"] = contact.device_public_id;
  return record;
}

nlohmann::json block_record(const store::BlockRow& block) {
  nlohmann::json record;
  record["id"] = block.id;
  // A guest gets the fixed text whatever name the row holds. Otherwise a missing e-mail leaves
  // empty brackets: the display name Ada without one gives "Ada ()".
  record["label"] = block.blocked_is_guest ? std::string("Guest, not signed in")
                                           : block.blocked_display_name + " (" +
                                                 block.blocked_email.value_or("") + ")";
  record["createdAtUtc"] = time_text(block.created_at);
  return record;
}

nlohmann::json token_pair_record(const domain::TokenPair& pair) {
  nlohmann::json record;
  record["accessToken"] = pair.access_token;
  record["refreshToken"] = pair.refresh_token;
  // The expiry is already a time point, so it goes to utc_text directly instead of through
  // time_text, which expects milliseconds.
  record["accessTokenExpiresAtUtc"] = domain::utc_text(pair.access_token_expires_at);
  return record;
}

nlohmann::json support_ticket_summary_record(const store::SupportTicketRow& ticket) {
  nlohmann::json record;
  record["id"] = ticket.id;
  record["subject"] = ticket.subject;
  record["type"] = ticket.type;
  record["status"] = ticket.status;
  record["userUnread"] = ticket.user_unread;
  return record;
}

nlohmann::json support_ticket_record(const store::SupportTicketRow& ticket,
                                     const std::vector<store::SupportMessageRow>& messages) {
  // Built on the summary, so a field added there appears here as well.
  auto record = support_ticket_summary_record(ticket);
  // array_of keeps the order it is given and nothing is sorted here, so the caller must pass the
  // messages in conversation order.
  record["messages"] = array_of(messages, support_message_record);
  return record;
}

nlohmann::json support_message_record(const store::SupportMessageRow& message) {
  nlohmann::json record;
  record["id"] = message.id;
  record["fromStaff"] = message.from_staff;
  record["author"] = message.author;
  record["createdAtUtc"] = time_text(message.created_at);
  record["body"] = message.body;
  // Null when the message has no attachment; otherwise only the ID is given, not the content.
  record["attachmentId"] = nullable(message.attachment_id);
  return record;
}

nlohmann::json notification_record(const store::NotificationRow& notification) {
  nlohmann::json record;
  record["id"] = notification.id;
  record["title"] = notification.title;
  record["body"] = notification.body;
  record["createdAtUtc"] = time_text(notification.created_at);
  record["readAtUtc"] = nullable_time(notification.read_at);
  return record;
}

nlohmann::json advertisement_record(const store::AdvertisementRow& advertisement) {
  nlohmann::json record;
  record["id"] = advertisement.id;
  record["title"] = advertisement.title;
  record["body"] = advertisement.body;
  record["seconds"] = advertisement.seconds;
  record["linkUrl"] = nullable(advertisement.link_url);
  record["imageUrl"] = nullable(advertisement.image_url);
  return record;
}

// Leaves out the ID, duration and image that advertisement_record includes.
nlohmann::json banner_record(const store::AdvertisementRow& advertisement) {
  nlohmann::json record;
  record["title"] = advertisement.title;
  record["body"] = advertisement.body;
  record["linkUrl"] = nullable(advertisement.link_url);
  return record;
}

// Identifies the break by the impression's ID and omits the advertisement's own ID and its link.
// The view's text is copied into the record, so it need not outlive the call.
nlohmann::json advertisement_break_record(const store::AdvertisementRow& advertisement,
                                          std::string_view impression_id) {
  nlohmann::json record;
  record["impressionId"] = impression_id;
  record["seconds"] = advertisement.seconds;
  record["title"] = advertisement.title;
  record["body"] = advertisement.body;
  record["imageUrl"] = nullable(advertisement.image_url);
  return record;
}

// `items` holds one page, while total_count covers the whole list: with 45 rows at 20 per page,
// page 3 has 5 items and totalCount is still 45.
nlohmann::json page_record(nlohmann::json items, std::int64_t total_count, std::int64_t page_size) {
  nlohmann::json record;
  // The parameter is taken by value and moved, so an array built for this call is not copied
  // again.
  record["items"] = std::move(items);
  record["totalCount"] = total_count;
  record["pageSize"] = page_size;
  return record;
}

}  // namespace corvane::service::api
