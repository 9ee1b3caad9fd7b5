#pragma once

#include "api/api_context.hpp"
#include "http/router.hpp"

namespace corvane::service::api {

// A user's address book of computers: /api/v1/contacts.
void add_contacts_routes(http::Router& router, const ApiContext& context);

}  // namespace corvane::service::api
