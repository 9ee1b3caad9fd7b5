/*
 * Follows each hub connection from negotiation to its end. negotiate puts a token in waiting_,
 * claim moves it to claimed_ and hands out a Claim, Claim::open lists the connection in open_ for
 * send_to_user, and the Claim's destructor removes both entries. One mutex guards all three
 * containers. A Claim points back to its registry, which therefore has to outlive it.
 */
#include "hub/connection_registry.hpp"

#include <chrono>
#include <utility>
#include <vector>

#include "domain/tokens.hpp"
#include "hub/hub_connection.hpp"
#include "hub/hub_protocol.hpp"

namespace corvane::service::hub {
namespace {

// A client opens its WebSocket right after negotiating; a token left unused longer was
// abandoned, and forgetting it keeps the registry from growing.
constexpr std::chrono::seconds connect_window{30};

}  // namespace

ConnectionRegistry::Claim::Claim(ConnectionRegistry& registry, std::string token,
                                 std::string connection_id, std::string user_id)
    : registry_(&registry),
      token_(std::move(token)),
      connection_id_(std::move(connection_id)),
      user_id_(std::move(user_id)) {}

// Clearing the source's pointer leaves one owner to release the token. claim depends on this: it
// moves a Claim while holding the mutex, and a release by the emptied one would lock it again.
ConnectionRegistry::Claim::Claim(Claim&& other) noexcept
    : registry_(std::exchange(other.registry_, nullptr)),
      token_(std::move(other.token_)),
      connection_id_(std::move(other.connection_id_)),
      user_id_(std::move(other.user_id_)) {}

ConnectionRegistry::Claim::~Claim() {
  if (registry_ != nullptr) {
    registry_->release(*this);
  }
}

// A weak pointer keeps the registry from prolonging a connection's life; entries are per token, so
// one user can have several connections open.
void ConnectionRegistry::Claim::open(std::weak_ptr<HubConnection> connection) {
  const std::scoped_lock lock(registry_->mutex_);
  registry_->open_[user_id_].insert_or_assign(token_, std::move(connection));
}

ConnectionRegistry::ConnectionRegistry(const domain::Clock& clock) : clock_(clock) {}

NegotiatedConnection ConnectionRegistry::negotiate(const std::string& user_id) {
  NegotiatedConnection connection{domain::new_identifier(), domain::new_identifier()};
  const std::scoped_lock lock(mutex_);
  forget_lapsed();
  waiting_.insert_or_assign(connection.connection_token,
                            Waiting{connection.connection_id, user_id, clock_.now()});
  return connection;
}

std::expected<ConnectionRegistry::Claim, ClaimRefusal> ConnectionRegistry::claim(
    std::string_view token, std::string_view user_id) {
  const std::scoped_lock lock(mutex_);
  forget_lapsed();
  // Tested before waiting_, from which a claimed token is already gone; otherwise it would be
  // reported as unknown.
  if (claimed_.contains(token)) {
    return std::unexpected(ClaimRefusal::taken);
  }
  const auto waiting = waiting_.find(token);
  if (waiting == waiting_.end()) {
    return std::unexpected(ClaimRefusal::unknown);
  }
  // Someone else's token leaves the connection waiting for its rightful WebSocket.
  if (waiting->second.user_id != user_id) {
    return std::unexpected(ClaimRefusal::other_user);
  }
  auto node = waiting_.extract(waiting);
  // The key is copied into claimed_ before the next statement moves it out of the node.
  claimed_.insert(node.key());
  return Claim(*this, std::move(node.key()), std::move(node.mapped().connection_id),
               std::move(node.mapped().user_id));
}

void ConnectionRegistry::send_to_user(const std::string& user_id, std::string_view name,
                                      const nlohmann::json& argument) {
  std::vector<std::shared_ptr<HubConnection>> connections;
  {
    const std::scoped_lock lock(mutex_);
    if (const auto user = open_.find(user_id); user != open_.end()) {
      for (const auto& [token, connection] : user->second) {
        if (auto open = connection.lock()) {
          connections.push_back(std::move(open));
        }
      }
    }
  }
  // Outside the lock: a connection whose last owner is this list ends here, and its claim takes
  // the lock to leave.
  if (connections.empty()) {
    return;
  }
  // Serialized once for all recipients, and only after the early return, so a user with no open
  // connection costs no serialization.
  const auto record =
      std::make_shared<const std::string>(write_event(name, nlohmann::json::array({argument})));
  for (const auto& connection : connections) {
    connection->send(record);
  }
}

// Callers hold mutex_. No timer is involved: lapsed tokens go at the next negotiate or claim, and
// one exactly 30 seconds old still counts.
void ConnectionRegistry::forget_lapsed() {
  const auto oldest = clock_.now() - connect_window;
  std::erase_if(waiting_,
                [oldest](const auto& entry) { return entry.second.negotiated_at < oldest; });
}

void ConnectionRegistry::release(const Claim& claim) {
  const std::scoped_lock lock(mutex_);
  claimed_.erase(claim.token_);
  // A Claim that never called open may find no entry here. Dropping a user's map once it is empty
  // keeps open_ from growing.
  const auto user = open_.find(claim.user_id_);
  if (user != open_.end()) {
    user->second.erase(claim.token_);
    if (user->second.empty()) {
      open_.erase(user);
    }
  }
}

}  // namespace corvane::service::hub
