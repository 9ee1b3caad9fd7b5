/*
 * Reads the page number and page size from a request's query. Absent parameters keep the defaults
 * of Paging, and malformed or out-of-range ones are refused with 400.
 */
#include "api/paging.hpp"

#include <charconv>
#include <limits>
#include <string>

#include "http/problem.hpp"

namespace corvane::service::api {
namespace {

constexpr std::int64_t largest_page_size = 100;

// A positive whole number from the query, or `fallback` when the parameter is absent.
std::int64_t positive_query_number(const http::Request& request, std::string_view name,
                                   std::int64_t fallback, std::int64_t highest) {
  const auto text = http::query_parameter(request.target(), name);
  if (!text) {
    return fallback;
  }
  std::int64_t number = 0;
  const auto* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, number);
  // from_chars stops at the first character it cannot use, so "20x" yields 20 and only `stop !=
  // end` rejects it. A number too large for 64 bits is caught through `error`.
  if (text->empty() || error != std::errc{} || stop != end || number < 1 || number > highest) {
    throw http::Refusal(boost::beast::http::status::bad_request,
                        "The query parameter '" + std::string(name) +
                            "' must be a whole number from 1 to " + std::to_string(highest) + ".");
  }
  return number;
}

}  // namespace

Paging read_paging(const http::Request& request) {
  Paging paging;
  // The bound keeps offset() from overflowing: with a 32-bit int, the last page at size 100 gives
  // 2147483646 * 100 = 214748364600.
  paging.page =
      positive_query_number(request, "page", paging.page, std::numeric_limits<int>::max());
  paging.page_size =
      positive_query_number(request, "pageSize", paging.page_size, largest_page_size);
  return paging;
}

}  // namespace corvane::service::api
