#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "domain/event_sink.hpp"

namespace corvane::service::domain {

// Events decided inside a store transaction and sent only once it has committed, so that no
// client hears of a change that was undone.
class EventBatch {
 public:
  void add(std::string user_id, std::string name, nlohmann::json argument);
  void send(EventSink& sink) const;

 private:
  struct Event {
    std::string user_id;
    std::string name;
    nlohmann::json argument;
  };
  std::vector<Event> events_;
};

}  // namespace corvane::service::domain
