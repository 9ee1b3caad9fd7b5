#pragma once

#include "api/api_context.hpp"
#include "http/message.hpp"
#include "security/jwt.hpp"
#include "store/users.hpp"

namespace corvane::service::api {

// The claims of the request's bearer token; a missing, malformed, forged or expired token is
// refused with 401.
security::AccessClaims authenticate(const ApiContext& context, const http::Request& request);

// The user the claims name, read in the caller's transaction; 401 when the user no longer
// exists.
store::UserRow signed_in_user(const security::AccessClaims& claims, store::Connection& connection);

}  // namespace corvane::service::api
