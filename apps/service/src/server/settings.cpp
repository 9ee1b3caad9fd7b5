/*
 * Works out the locations that depend on which optional settings were given.
 */
#include "server/settings.hpp"

namespace corvane::service {

std::filesystem::path Settings::effective_log_dir() const {
  // The default database path has no parent, which puts this folder in the working directory.
  return log_dir.value_or(database.parent_path() / "corvane-service-log");
}

store::Location Settings::store_location() const {
  if (postgresql) {
    return *postgresql;
  }
  return database;
}

}  // namespace corvane::service
