#include "api/records.hpp"

#include <utility>

namespace corvane::service::api {

nlohmann::json user_record(const store::UserRow& user) {
  nlohmann::json record;
  record["id"] = user.id;
  record["email"] = user.email.value_or("");
  record["displayName"] = user.display_name;
  record["isGuest"] = user.is_guest;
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
  record["lastSeenAtUtc"] = domain::utc_text(domain::from_unix_milliseconds(device.last_seen_at));
  return record;
}

nlohmann::json session_record(const store::SessionRow& session) {
  const auto time = [](const std::optional<std::int64_t>& milliseconds) {
    return milliseconds
               ? nlohmann::json(domain::utc_text(domain::from_unix_milliseconds(*milliseconds)))
               : nlohmann::json(nullptr);
  };
  nlohmann::json record;
  record["id"] = session.id;
  record["status"] = session.status;
  record["endReason"] =
      session.end_reason ? nlohmann::json(*session.end_reason) : nlohmann::json(nullptr);
  record["requested"] = session.requested;
  record["granted"] = session.granted;
  record["createdAtUtc"] = time(session.created_at);
  record["startedAtUtc"] = time(session.started_at);
  record["endedAtUtc"] = time(session.ended_at);
  record["mustEndAtUtc"] = time(session.must_end_at);
  record["devicePublicId"] = session.device_public_id;
  record["viewerUserId"] = session.viewer_user_id;
  record["viewerPublicId"] = session.viewer_public_id;
  record["viewerDeviceName"] = session.viewer_device_name;
  record["displayName"] = session.viewer_display_name;
  record["email"] = session.viewer_email;
  record["isGuest"] = session.viewer_is_guest;
  return record;
}

nlohmann::json recent_device_record(const store::RecentDeviceRow& device) {
  nlohmann::json record;
  record["publicId"] = device.public_id;
  record["name"] = device.name;
  record["lastAtUtc"] = domain::utc_text(domain::from_unix_milliseconds(device.last_at));
  return record;
}

nlohmann::json token_pair_record(const domain::TokenPair& pair) {
  nlohmann::json record;
  record["accessToken"] = pair.access_token;
  record["refreshToken"] = pair.refresh_token;
  record["accessTokenExpiresAtUtc"] = domain::utc_text(pair.access_token_expires_at);
  return record;
}

nlohmann::json page_record(nlohmann::json items, std::int64_t total_count, std::int64_t page_size) {
  nlohmann::json record;
  record["items"] = std::move(items);
  record["totalCount"] = total_count;
  record["pageSize"] = page_size;
  return record;
}

}  // namespace corvane::service::api
