#pragma once

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

#include "domain/clock.hpp"
#include "domain/event_sink.hpp"

namespace corvane::service::hub {

class HubConnection;

// What a client learns from negotiating: the public ID of its connection, and the secret token
// its WebSocket presents.
struct NegotiatedConnection {
  std::string connection_id;
  std::string connection_token;
};

// Why a WebSocket may not take a negotiated connection.
enum class ClaimRefusal {
  unknown,     // never negotiated, forgotten after 30 s, or ended
  taken,       // another WebSocket has it
  other_user,  // negotiated by someone else
};

// The hub's connections, shared by all of them: those negotiated and waiting for their
// WebSocket, and those open, by user. Thread-safe.
class ConnectionRegistry final : public domain::EventSink {
 public:
  // A negotiated connection taken by its WebSocket. The registry forgets the connection when
  // its claim ends.
  class Claim {
   public:
    Claim(Claim&& other) noexcept;
    Claim& operator=(Claim&&) = delete;
    ~Claim();

    // The public ID handed out on negotiation.
    const std::string& connection_id() const { return connection_id_; }
    // The user who negotiated the connection.
    const std::string& user_id() const { return user_id_; }

    // From now on, events for the user reach `connection` too.
    void open(std::weak_ptr<HubConnection> connection);

   private:
    friend class ConnectionRegistry;
    Claim(ConnectionRegistry& registry, std::string token, std::string connection_id,
          std::string user_id);

    ConnectionRegistry* registry_;
    std::string token_;
    std::string connection_id_;
    std::string user_id_;
  };

  explicit ConnectionRegistry(const domain::Clock& clock);

  // Starts a connection for `user_id`; its WebSocket must follow within 30 s.
  NegotiatedConnection negotiate(const std::string& user_id);

  // Hands the connection negotiated under `token` to a WebSocket of `user_id`.
  std::expected<Claim, ClaimRefusal> claim(std::string_view token, std::string_view user_id);

  // Serialises the event once and queues the same record on every open connection of the user.
  void send_to_user(const std::string& user_id, std::string_view name,
                    const nlohmann::json& argument) override;

 private:
  struct Waiting {
    std::string connection_id;
    std::string user_id;
    domain::TimePoint negotiated_at;
  };

  void forget_lapsed();
  void release(const Claim& claim);

  const domain::Clock& clock_;
  std::mutex mutex_;
  // By connection token.
  std::map<std::string, Waiting, std::less<>> waiting_;
  std::set<std::string, std::less<>> claimed_;
  // By user ID, then by connection token.
  std::map<std::string, std::map<std::string, std::weak_ptr<HubConnection>>, std::less<>> open_;
};

}  // namespace corvane::service::hub
