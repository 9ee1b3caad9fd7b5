/*
 * Opens a listener and serves API routes, plus interface files when a folder is configured, on a
 * pool of threads that share one `io_context` until it is stopped.
 */
#include "server.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "api/api_routes.hpp"
#include "http/request_handler.hpp"
#include "http/static_files.hpp"

namespace corvane::service {
namespace {

std::shared_ptr<const http::RequestHandler> make_request_handler(const Settings& settings) {
  // Stays empty without an interface folder, so the handler is then built with the API router
  // alone.
  std::optional<http::StaticFiles> interface_files;
  if (settings.interface_dir) {
    interface_files.emplace(*settings.interface_dir);
  }
  return std::make_shared<const http::RequestHandler>(api::make_api_router(),
                                                      std::move(interface_files));
}

}  // namespace

Server::Server(const Settings& settings)
    : io_context_(static_cast<int>(settings.threads)),
      listener_(std::make_shared<http::Listener>(io_context_, settings.listen,
                                                 make_request_handler(settings))) {
  listener_->run();
  threads_.reserve(settings.threads);
  for (unsigned index = 0; index < settings.threads; ++index) {
    threads_.emplace_back([this] { io_context_.run(); });
  }
}

Server::~Server() { stop(); }

boost::asio::ip::tcp::endpoint Server::local_endpoint() const {
  return listener_->local_endpoint();
}

void Server::stop() {
  // Stopping the context first makes each `run()` return; clearing the vector then joins the
  // threads, which would otherwise wait on.
  io_context_.stop();
  threads_.clear();
}

}  // namespace corvane::service
