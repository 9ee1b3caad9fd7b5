#pragma once

#include <expected>
#include <string>

#include "domain/clock.hpp"
#include "domain/event_sink.hpp"
#include "store/store.hpp"

namespace corvane::service::domain {

// Relays the signalling messages of active sessions to both of their users as the event
// `signal`. Only a participant may send, the type is one of "ready", "offer", "answer" and
// "candidate", and the payload at most 64 KiB; a session whose deadline has passed is no longer
// active, even before the once-a-second pass has written its ending.
class SignalRelay {
 public:
  SignalRelay(store::Store& store, const Clock& clock, EventSink& events);

  // Relays one message from `user_id`; the error is the text the sender is told.
  std::expected<void, std::string> relay(const std::string& user_id, const std::string& session_id,
                                         const std::string& type, const std::string& payload);

 private:
  store::Store& store_;
  const Clock& clock_;
  EventSink& events_;
};

}  // namespace corvane::service::domain
