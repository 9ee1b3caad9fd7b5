/*
 * Collects events for users and later passes them to a sink in the order they were added.
 */
#include "domain/event_batch.hpp"

#include <utility>

namespace corvane::service::domain {

void EventBatch::add(std::string user_id, std::string name, nlohmann::json argument) {
  events_.push_back({std::move(user_id), std::move(name), std::move(argument)});
}

// The batch keeps its events, so a second call sends them again.
void EventBatch::send(EventSink& sink) const {
  for (const auto& event : events_) {
    sink.send_to_user(event.user_id, event.name, event.argument);
  }
}

}  // namespace corvane::service::domain
