/*
 * Follows each hub connection by its token from negotiation to its end. The token starts in
 * waiting_, moves to claimed_ when a WebSocket claims it, and is listed under its user in open_
 * once Claim::open attaches the connection. Destroying the Claim removes it from both. One mutex
 * guards these maps, and sending and closing happen after it is released, on connections collected
 * while it was held. An ending, once set, stays until the claim is released.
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

constexpr std::string_view sign_in_ended = "The sign-in of this connection has ended.";
constexpr std::string_view token_lapsed = "The access token of this connection has expired.";

}  // namespace

// The claim keeps a pointer to the registry and calls it on destruction, so the registry must
// outlive its claims.
ConnectionRegistry::Claim::Claim(ConnectionRegistry& registry, std::string token,
                                 std::string connection_id, std::string user_id)
    : registry_(&registry),
      token_(std::move(token)),
      connection_id_(std::move(connection_id)),
      user_id_(std::move(user_id)) {}

// Clearing the source's pointer makes its destructor do nothing, so the token is released once, by
// the claim that now owns it.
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

std::optional<std::string_view> ConnectionRegistry::Claim::open(
    std::weak_ptr<HubConnection> connection) {
  const std::scoped_lock lock(registry_->mutex_);
  // The entry exists for as long as the claim does, because only release erases it; a moved-from
  // claim must not be opened.
  auto& claimed = registry_->claimed_.at(token_);
  // The sign-in may have ended between claim and open, when there was no connection to close yet.
  // That ending is reported here, and an expired token does not replace it.
  if (!claimed.ending &&
      security::has_expired(claimed.claims, domain::unix_seconds(registry_->clock_.now()))) {
    claimed.ending = token_lapsed;
  }
  if (claimed.ending) {
    return claimed.ending;
  }
  claimed.connection = std::move(connection);
  registry_->open_[user_id_].insert(token_);
  return std::nullopt;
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
    std::string_view token, const security::AccessClaims& claims) {
  const std::scoped_lock lock(mutex_);
  // Clearing here as well makes the window hold even if nobody has negotiated since. A token
  // exactly 30 seconds old can still be claimed; an older one is unknown.
  forget_lapsed();
  // A claimed token has already left waiting_, so without this check a second claim would be
  // answered as unknown instead of taken.
  if (claimed_.contains(token)) {
    return std::unexpected(ClaimRefusal::taken);
  }
  const auto waiting = waiting_.find(token);
  if (waiting == waiting_.end()) {
    return std::unexpected(ClaimRefusal::unknown);
  }
  // Someone else's token leaves the connection waiting for its rightful WebSocket.
  if (waiting->second.user_id != claims.user_id) {
    return std::unexpected(ClaimRefusal::other_user);
  }
  // Taking the whole node out lets its key and strings be moved into the claim. The key is copied
  // into claimed_ first, before the claim takes it.
  auto node = waiting_.extract(waiting);
  claimed_.emplace(node.key(), Claimed{.claims = claims});
  return Claim(*this, std::move(node.key()), std::move(node.mapped().connection_id),
               std::move(node.mapped().user_id));
}

void ConnectionRegistry::send_to_user(const std::string& user_id, std::string_view name,
                                      const nlohmann::json& argument) {
  std::vector<std::shared_ptr<HubConnection>> connections;
  {
    const std::scoped_lock lock(mutex_);
    if (const auto user = open_.find(user_id); user != open_.end()) {
      for (const auto& token : user->second) {
        // Every token in open_ also has an entry in claimed_, since release removes it from both
        // under one lock.
        const auto& claimed = claimed_.at(token);
        // The weak pointer yields nothing when the connection is already being destroyed but its
        // claim has not been released yet.
        if (auto open = claimed.connection.lock(); open && !claimed.ending) {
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
  // Written once and shared, so every connection of the user sends the same immutable text.
  const auto record =
      std::make_shared<const std::string>(write_event(name, nlohmann::json::array({argument})));
  for (const auto& connection : connections) {
    connection->send(record);
  }
}

void ConnectionRegistry::end_sign_in(std::string_view family) {
  close_where(sign_in_ended,
              [family](const Claimed& claimed) { return claimed.claims.family == family; });
}

void ConnectionRegistry::end_sign_ins_of_user(std::string_view user_id) {
  close_where(sign_in_ended,
              [user_id](const Claimed& claimed) { return claimed.claims.user_id == user_id; });
}

void ConnectionRegistry::end_other_sign_ins(std::string_view user_id,
                                            std::string_view kept_family) {
  close_where(sign_in_ended, [user_id, kept_family](const Claimed& claimed) {
    return claimed.claims.user_id == user_id && claimed.claims.family != kept_family;
  });
}

void ConnectionRegistry::close_lapsed(domain::TimePoint now) {
  close_where(token_lapsed, [seconds = domain::unix_seconds(now)](const Claimed& claimed) {
    return security::has_expired(claimed.claims, seconds);
  });
}

void ConnectionRegistry::close_where(std::string_view error,
                                     const std::function<bool(const Claimed&)>& ends) {
  std::vector<std::shared_ptr<HubConnection>> closing;
  {
    const std::scoped_lock lock(mutex_);
    for (auto& [token, claimed] : claimed_) {
      // Skipping those already ending keeps the first reason and asks each connection to close
      // only once.
      if (claimed.ending || !ends(claimed)) {
        continue;
      }
      // Marked even when no connection is attached yet, so that a later open is refused; it also
      // stops further events from send_to_user.
      claimed.ending = error;
      if (auto open = claimed.connection.lock()) {
        closing.push_back(std::move(open));
      }
    }
  }
  // Outside the lock, as in send_to_user.
  for (const auto& connection : closing) {
    connection->close_to_reconnect(error);
  }
}

// The caller must hold mutex_; negotiate and claim both do.
void ConnectionRegistry::forget_lapsed() {
  const auto oldest = clock_.now() - connect_window;
  std::erase_if(waiting_,
                [oldest](const auto& entry) { return entry.second.negotiated_at < oldest; });
}

void ConnectionRegistry::release(const Claim& claim) {
  const std::scoped_lock lock(mutex_);
  claimed_.erase(claim.token_);
  // A claim that never opened has no token here, and its user may have no entry at all. Removing
  // an emptied set keeps users without connections from piling up.
  const auto user = open_.find(claim.user_id_);
  if (user != open_.end()) {
    user->second.erase(claim.token_);
    if (user->second.empty()) {
      open_.erase(user);
    }
  }
}

}  // namespace corvane::service::hub
