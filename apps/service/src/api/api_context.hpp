#pragma once

#include <string>

#include "api/api_settings.hpp"
#include "domain/clock.hpp"
#include "domain/event_sink.hpp"
#include "domain/limits.hpp"
#include "domain/outbox.hpp"
#include "domain/tokens.hpp"
#include "security/password_hasher.hpp"
#include "store/store.hpp"

namespace corvane::service::api {

// What the endpoints share; it outlives every request.
struct ApiContext {
  const ApiSettings& settings;
  store::Store& store;
  const domain::Clock& clock;
  const domain::TokenIssuer& tokens;
  domain::Outbox& outbox;
  // Every hub connection of a user, for the session events.
  domain::EventSink& events;
  domain::Limits& limits;
  security::PasswordHasher password_hasher;
  // The address account e-mails link to, without a trailing "/".
  std::string public_url;
};

}  // namespace corvane::service::api
