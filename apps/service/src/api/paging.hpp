#pragma once

#include <cstdint>

#include "http/message.hpp"

namespace corvane::service::api {

// The page a list request asks for: `page` (from 1) and `pageSize` (at most 100, 20 unless
// given) from the query; anything else there is refused with 400.
struct Paging {
  std::int64_t page = 1;
  std::int64_t page_size = 20;

  std::int64_t offset() const { return (page - 1) * page_size; }
};

Paging read_paging(const http::Request& request);

}  // namespace corvane::service::api
