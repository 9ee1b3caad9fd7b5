#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "domain/clock.hpp"
#include "domain/event_sink.hpp"
#include "security/jwt.hpp"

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
// WebSocket, those taken by one with the sign-in and expiry of its access token, and those open,
// by user. A connection lasts only as long as that sign-in and that token. Thread-safe.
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

    // From now on, events for the user reach `connection` too; unless the sign-in has ended or
    // the access token lapsed since the claim, and then nothing does: what comes back is the
    // error to close the connection with.
    std::optional<std::string_view> open(std::weak_ptr<HubConnection> connection);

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

  // Hands the connection negotiated under `token` to a WebSocket whose access token asserts
  // `claims`.
  std::expected<Claim, ClaimRefusal> claim(std::string_view token,
                                           const security::AccessClaims& claims);

  // Serialises the event once and queues the same record on every open connection of the user.
  void send_to_user(const std::string& user_id, std::string_view name,
                    const nlohmann::json& argument) override;

  // Close the connections of the sign-ins that ended, letting their clients reconnect.
  void end_sign_in(std::string_view family) override;
  void end_sign_ins_of_user(std::string_view user_id) override;
  void end_other_sign_ins(std::string_view user_id, std::string_view kept_family) override;

  // Closes the connections whose access token has expired by `now`, letting their clients
  // reconnect with a newer one; the service's upkeep calls it.
  void close_lapsed(domain::TimePoint now);

 private:
  struct Waiting {
    std::string connection_id;
    std::string user_id;
    domain::TimePoint negotiated_at;
  };

  // A connection taken by its WebSocket.
  struct Claimed {
    security::AccessClaims claims;
    // Once the handshake is done.
    std::weak_ptr<HubConnection> connection{};
    // Why the connection closes, once it does.
    std::optional<std::string_view> ending{};
  };

  void forget_lapsed();
  void release(const Claim& claim);
  // Closes with `error` the connections that `ends` picks, and marks those still in their
  // handshake, which then close right after it.
  void close_where(std::string_view error, const std::function<bool(const Claimed&)>& ends);

  const domain::Clock& clock_;
  std::mutex mutex_;
  // By connection token.
  std::map<std::string, Waiting, std::less<>> waiting_;
  std::map<std::string, Claimed, std::less<>> claimed_;
  // The tokens of the open connections, by user ID.
  std::map<std::string, std::set<std::string>, std::less<>> open_;
};

}  // namespace corvane::service::hub
