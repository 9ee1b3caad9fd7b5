#include "api/api_routes.hpp"

#include "api/advertisements.hpp"
#include "api/blocks.hpp"
#include "api/contacts.hpp"
#include "api/development.hpp"
#include "api/devices.hpp"
#include "api/meta.hpp"
#include "api/notifications.hpp"
#include "api/peer_configuration.hpp"
#include "api/sessions.hpp"
#include "api/sign_in.hpp"
#include "api/support.hpp"
#include "api/usage.hpp"
#include "api/users.hpp"

namespace corvane::service::api {

void add_endpoint(http::Router& router, const ApiContext& context, boost::beast::http::verb method,
                  std::string_view pattern, Endpoint endpoint, http::Effort effort) {
  router.add_route(
      method, pattern,
      [&context, endpoint](const http::Request& request, const http::PathParameters& path) {
        return endpoint(context, request, path);
      },
      effort);
}

http::Router make_api_router(const ApiContext& context) {
  http::Router router;
  add_meta_routes(router, context);
  add_sign_in_routes(router, context);
  add_users_routes(router, context);
  add_devices_routes(router, context);
  add_sessions_routes(router, context);
  add_peer_configuration_routes(router, context);
  add_contacts_routes(router, context);
  add_blocks_routes(router, context);
  add_notifications_routes(router, context);
  add_usage_routes(router, context);
  add_advertisements_routes(router, context);
  add_support_routes(router, context);
  if (context.settings.development) {
    add_development_routes(router, context);
  }
  return router;
}

http::LargeBodies large_request_bodies() {
  // A new support ticket may carry a picture of 5 MiB, which base64 makes 6.7 MiB.
  constexpr std::uint64_t ticket_with_picture = 8 * 1024 * 1024;
  // The 8 MiB limit leaves about 1.3 MiB beside the encoded picture for the ticket's text and the
  // JSON around it.
  return {{"/api/v1/support/tickets", ticket_with_picture}};
}

}  // namespace corvane::service::api
