#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "domain/tokens.hpp"
#include "store/advertisements.hpp"
#include "store/blocks.hpp"
#include "store/contacts.hpp"
#include "store/devices.hpp"
#include "store/notifications.hpp"
#include "store/sessions.hpp"
#include "store/support.hpp"
#include "store/users.hpp"

namespace corvane::service::api {

// {id, email, displayName, isGuest, mfaEnabled, country, phone}; a guest's e-mail is "".
nlohmann::json user_record(const store::UserRow& user);

// {id, publicId, name, platform, lastSeenAtUtc}.
nlohmann::json device_record(const store::DeviceRow& device);

// {id, status, endReason, requested, granted, createdAtUtc, startedAtUtc, endedAtUtc,
// mustEndAtUtc, devicePublicId, viewerUserId, viewerPublicId, viewerDeviceName, displayName,
// email, isGuest}.
nlohmann::json session_record(const store::SessionRow& session);

// {publicId, name, lastAtUtc}.
nlohmann::json recent_device_record(const store::RecentDeviceRow& device);

// {id, name, devicePublicId}.
nlohmann::json contact_record(const store::ContactRow& contact);

// {id, label, createdAtUtc}; the label names the blocked person: "Guest, not signed in" for a
// guest, else the display name and e-mail.
nlohmann::json block_record(const store::BlockRow& block);

// {accessToken, refreshToken, accessTokenExpiresAtUtc}.
nlohmann::json token_pair_record(const domain::TokenPair& pair);

// A JSON array of `to_record(row)` for every row.
template <typename Rows, typename ToRecord>
nlohmann::json array_of(const Rows& rows, ToRecord to_record) {
  auto records = nlohmann::json::array();
  for (const auto& row : rows) {
    records.push_back(to_record(row));
  }
  return records;
}

// {id, subject, type, status, userUnread}.
nlohmann::json support_ticket_summary_record(const store::SupportTicketRow& ticket);

// The summary with {messages} in conversation order.
nlohmann::json support_ticket_record(const store::SupportTicketRow& ticket,
                                     const std::vector<store::SupportMessageRow>& messages);

// {id, fromStaff, author, createdAtUtc, body, attachmentId}.
nlohmann::json support_message_record(const store::SupportMessageRow& message);

// {id, title, body, createdAtUtc, readAtUtc}; readAtUtc is null while unread.
nlohmann::json notification_record(const store::NotificationRow& notification);

// {id, title, body, seconds, linkUrl, imageUrl}, as it was set up; absent addresses are null.
nlohmann::json advertisement_record(const store::AdvertisementRow& advertisement);

// {title, body, linkUrl}: the banner a guest sees.
nlohmann::json banner_record(const store::AdvertisementRow& advertisement);

// {impressionId, seconds, title, body, imageUrl}: a break handed out as `impression_id`.
nlohmann::json advertisement_break_record(const store::AdvertisementRow& advertisement,
                                          std::string_view impression_id);

// {items, totalCount, pageSize}.
nlohmann::json page_record(nlohmann::json items, std::int64_t total_count, std::int64_t page_size);

}  // namespace corvane::service::api
