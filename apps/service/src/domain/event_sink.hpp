#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace corvane::service::domain {

// Where the service's real-time events go: every open hub connection of a user.
class EventSink {
 public:
  virtual ~EventSink() = default;

  // Sends the event `name` with its one argument to every hub connection of `user_id`; a user
  // without connections misses it, which the application makes good by reading again.
  virtual void send_to_user(const std::string& user_id, std::string_view name,
                            const nlohmann::json& argument) = 0;
};

}  // namespace corvane::service::domain
