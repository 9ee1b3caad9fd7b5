#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "domain/tokens.hpp"
#include "store/devices.hpp"
#include "store/sessions.hpp"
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

// {accessToken, refreshToken, accessTokenExpiresAtUtc}.
nlohmann::json token_pair_record(const domain::TokenPair& pair);

// {items, totalCount, pageSize}.
nlohmann::json page_record(nlohmann::json items, std::int64_t total_count, std::int64_t page_size);

}  // namespace corvane::service::api
