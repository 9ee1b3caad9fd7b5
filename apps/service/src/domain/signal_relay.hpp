#pragma once

#include "domain/event_sink.hpp"
#include "hub/hub_methods.hpp"
#include "store/store.hpp"

namespace corvane::service::domain {

// The hub's one method, `Signal` (session ID, type, payload): relays a signalling message of an
// active session to both of its users as the event `signal`. Only a participant may send, the
// type is one of "ready", "offer", "answer" and "candidate", and the payload at most 64 KiB.
class SignalRelay final : public hub::HubMethods {
 public:
  SignalRelay(store::Store& store, EventSink& events);

  std::expected<nlohmann::json, std::string> invoke(const std::string& user_id,
                                                    std::string_view target,
                                                    const nlohmann::json& arguments) override;

 private:
  std::expected<nlohmann::json, std::string> signal(const std::string& user_id,
                                                    const nlohmann::json& arguments);

  store::Store& store_;
  EventSink& events_;
};

}  // namespace corvane::service::domain
