#include "store/blocks.hpp"

namespace corvane::service::store::blocks {

void insert(Connection& connection, std::string_view id, std::string_view owner_user_id,
            std::string_view blocked_user_id, std::int64_t created_at) {
  connection
      .prepare(
          "INSERT INTO blocks (id, owner_user_id, blocked_user_id, created_at) "
          "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (owner_user_id, blocked_user_id) DO NOTHING")
      .bind(id, owner_user_id, blocked_user_id, created_at)
      .run();
}

bool is_blocked(Connection& connection, std::string_view owner_user_id,
                std::string_view blocked_user_id) {
  return connection
      .prepare("SELECT 1 FROM blocks WHERE owner_user_id = ?1 AND blocked_user_id = ?2")
      .bind(owner_user_id, blocked_user_id)
      .step();
}

}  // namespace corvane::service::store::blocks
