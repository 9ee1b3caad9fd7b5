/*
 * Wires the service together from its settings, runs it on a pool of worker threads and takes it
 * down again. The constructor builds the store, the event sink, the tokens and the hub, makes the
 * request handler out of them, then sets the listener going and starts the workers last. A
 * one-second timer on the same I/O context runs the upkeep between requests. Shutting down goes
 * from the I/O context to the workers and then to the heavy-work threads.
 */
#include "server/server.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>

#include "api/api_routes.hpp"
#include "auth/access.hpp"
#include "domain/advertisement_rules.hpp"
#include "domain/session_endings.hpp"
#include "http/cors.hpp"
#include "http/request_handler.hpp"
#include "http/static_files.hpp"
#include "hub/hub_endpoints.hpp"
#include "security/random.hpp"
#include "server/open_files.hpp"
#include "store/service_secrets.hpp"
#include "web/byte_encodings.hpp"

namespace corvane::service {
namespace {

// Each password hash takes 64 MiB for its moment, so two at a time bound the memory and the
// cores that guessing can take; the requests beyond those that wait are told to come back.
constexpr unsigned heavy_work_threads = 2;
constexpr std::size_t most_heavy_work_waiting = 64;

constexpr std::size_t shortest_signing_key = 32;
constexpr std::string_view signing_key_name = "token_signing_key";

// The key that signs access tokens: from the configured file, or else the one kept in the
// database, made at the first start. It is never written anywhere else.
std::string signing_key(const Settings& settings, store::Store& store) {
  // A configured file wins outright: its bytes are used exactly as they stand, a trailing newline
  // included, and the database is not asked.
  if (settings.signing_key_file) {
    std::ifstream file(*settings.signing_key_file, std::ios::binary);
    std::string key{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The iterators read the stream's buffer and leave its state bits alone, so what shows here is
    // a failed open, which sets the fail bit without end-of-file.
    if (!file.good() && !file.eof()) {
      throw std::runtime_error("cannot read the signing key file");
    }
    if (key.size() < shortest_signing_key) {
      throw std::runtime_error("the signing key file must hold at least 32 bytes");
    }
    return key;
  }
  return store.write([](store::Connection& connection) {
    if (const auto kept = store::service_secrets::find(connection, signing_key_name)) {
      // The database holds the key as base64url text; value() throws when that text does not
      // decode, so the start fails instead of signing with a wrong key.
      return web::base64url_decode(*kept).value();
    }
    auto key = security::random_bytes(shortest_signing_key);
    store::service_secrets::put(connection, signing_key_name, web::base64url_encode(key));
    return key;
  });
}

}  // namespace

// Members are initialised in the order the header declares them, and later ones keep or use
// earlier ones: the registry comes before the backplane, both before events_, and events_ before
// the tokens. The initialisers read settings_ because the parameter has been moved from. With the
// default 2 threads the store gets 3 connections.
Server::Server(Settings settings, const domain::Clock& clock)
    : settings_(std::move(settings)),
      clock_(clock),
      // One connection per worker, and one for work started outside them.
      store_(settings_.store_location(), settings_.threads + 1),
      timer_lease_(store_),
      hub_registry_(clock),
      backplane_(settings_.backplane ? std::optional<backplane::RedisBackplane>(
                                           std::in_place, *settings_.backplane, hub_registry_)
                                     : std::nullopt),
      events_(backplane_ ? static_cast<domain::EventSink&>(*backplane_) : hub_registry_),
      tokens_(signing_key(settings_, store_), clock, settings_.access_token_lifetime,
              settings_.refresh_token_lifetime, events_),
      outbox_(settings_.effective_log_dir()),
      signal_relay_(store_, clock, events_),
      hub_methods_(signal_relay_),
      limits_(settings_.api.limits),
      io_context_(static_cast<int>(settings_.threads)),
      upkeep_timer_(io_context_),
      heavy_work_(heavy_work_threads, most_heavy_work_waiting),
      listener_(std::make_shared<http::Listener>(io_context_, settings_.listen)) {
  if (settings_.api.development && settings_.house_advertisement) {
    domain::offer_house_advertisement(store_, clock.now());
  }
  // Filled in the body because, without a configured public URL, links use the endpoint the
  // listener has bound.
  context_.emplace(api::ApiContext{
      .settings = settings_.api,
      .store = store_,
      .clock = clock,
      .tokens = tokens_,
      .outbox = outbox_,
      .events = events_,
      .limits = limits_,
      .password_hasher = security::PasswordHasher(settings_.password_cost),
      .public_url = settings_.public_url.value_or(http::url_of(listener_->local_endpoint()))});
  std::optional<http::StaticFiles> interface_files;
  if (settings_.interface_dir) {
    interface_files.emplace(*settings_.interface_dir);
  }
  auto router = api::make_api_router(*context_);
  const hub::HubAdmission hub_admission{.tokens = tokens_, .store = store_};
  hub::add_hub_routes(router, hub_admission, hub_registry_);
  http::UpgradeHandlers upgrades;
  upgrades.emplace(
      hub::session_hub_path,
      hub::make_hub_upgrade_handler(hub_admission, hub_registry_, hub_methods_, settings_.hub));
  handler_ = std::make_shared<const http::RequestHandler>(
      std::move(router), std::vector<std::string>{"/api", "/hubs"},
      http::CorsPolicy(settings_.allowed_origins), std::move(interface_files), std::move(upgrades),
      http::BodyLimits{.large_bodies = api::large_request_bodies(),
                       .signs_in = [this](std::string_view authorization) {
                         // Only whether the header yields claims counts here. The captured pointer
                         // stays good because a Server can be neither copied nor moved.
                         return auth::claims_of_header(tokens_, authorization).has_value();
                       }});
  const auto open_files = raise_open_file_limit();
  // With 1024 descriptors 256 are kept, leaving 768 connections of the default 16384; with 400,
  // half are kept and 200 remain. If the limit could not be read, the configured number stands.
  const auto most_connections = connection_cap(settings_.max_connections, open_files);
  if (most_connections < settings_.max_connections) {
    std::cerr << "the open-file limit of " << open_files << " allows at most " << most_connections
              << " connections at once\n";
  }
  listener_->run(std::make_shared<const http::SessionContext>(http::SessionContext{
                     .handler = handler_,
                     .heavy_work = heavy_work_,
                     .timeouts = settings_.http_timeouts,
                     .trusted_proxies = http::TrustedProxies(settings_.trusted_proxies)}),
                 most_connections);
  // The timer must be pending before the workers start, since run() returns as soon as the I/O
  // context has no work left.
  schedule_upkeep();
  threads_.reserve(settings_.threads);
  for (unsigned index = 0; index < settings_.threads; ++index) {
    threads_.emplace_back([this] { io_context_.run(); });
  }
}

// An explicit stop() may have come first, so each step of stop() has to bear being repeated.
Server::~Server() { stop(); }

boost::asio::ip::tcp::endpoint Server::local_endpoint() const {
  return listener_->local_endpoint();
}

void Server::run_upkeep() {
  const auto now = clock_.now();
  // Only the lease guards the shared database work; the registry and the limits below belong to
  // this instance, so each instance tends its own. If the database work throws, those two wait for
  // a later tick.
  if (timer_lease_.hold(now)) {
    domain::end_overdue_sessions(store_, now, events_);
  }
  hub_registry_.close_lapsed(now);
  limits_.forget_idle(now);
}

void Server::schedule_upkeep() {
  // The timer fires once and is armed again only after the upkeep, so ticks never overlap: upkeep
  // that takes 200 ms makes the next one start about 1.2 s after the last.
  upkeep_timer_.expires_after(std::chrono::seconds{1});
  upkeep_timer_.async_wait([this](const boost::system::error_code& error) {
    // A cancelled wait ends the chain, as nothing arms the timer again.
    if (error) {
      return;
    }
    // An exception let out of this handler would leave run() on a worker thread and end the
    // process.
    try {
      run_upkeep();
    } catch (const std::exception& failure) {
      // A busy or failing database is tried again at the next tick.
      std::cerr << "upkeep failed: " << failure.what() << '\n';
    }
    schedule_upkeep();
  });
}

void Server::stop() {
  // This has to come first: the workers watch no stop token, so only a stopped I/O context makes
  // their run() return.
  io_context_.stop();
  // Destroying a jthread joins it, so stop() must not be called from a worker, which cannot join
  // itself.
  threads_.clear();
  // With the workers gone, none of them can hand over more heavy work.
  heavy_work_.stop();
}

}  // namespace corvane::service
