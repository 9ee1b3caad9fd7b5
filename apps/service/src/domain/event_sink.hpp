#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace corvane::service::domain {

// Where the service's real-time events go: every open hub connection of a user. It also hears
// when sign-ins end, since a hub connection lasts only as long as the sign-in it was opened
// with; its client then reconnects with the access token it holds, if any.
class EventSink {
 public:
  virtual ~EventSink() = default;

  // Sends the event `name` with its one argument to every hub connection of `user_id`; a user
  // without connections misses it, which the application makes good by reading again.
  virtual void send_to_user(const std::string& user_id, std::string_view name,
                            const nlohmann::json& argument) = 0;

  // The sign-in whose refresh tokens form `family` has ended.
  virtual void end_sign_in(std::string_view family) = 0;
  // Every sign-in of `user_id` has ended.
  virtual void end_sign_ins_of_user(std::string_view user_id) = 0;
  // Every sign-in of `user_id` but the one of `kept_family` has ended.
  virtual void end_other_sign_ins(std::string_view user_id, std::string_view kept_family) = 0;
};

}  // namespace corvane::service::domain
