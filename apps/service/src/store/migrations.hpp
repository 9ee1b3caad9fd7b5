#pragma once

#include <cstdint>

#include "store/connection.hpp"

namespace corvane::service::store {

// Brings the schema to the newest version, one migration per transaction, counting versions as
// the engine keeps them. Refuses a database written by a newer service.
void apply_migrations(Connection& connection);

// The version apply_migrations brings a database to.
std::int64_t schema_version();

}  // namespace corvane::service::store
