#pragma once

#include <boost/beast/http/file_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::service::http {

namespace beast = boost::beast;

using Request = beast::http::request<beast::http::string_body>;
using StringResponse = beast::http::response<beast::http::string_body>;
// Files are streamed from disk rather than copied into memory.
using FileResponse = beast::http::response<beast::http::file_body>;
using Response = std::variant<StringResponse, FileResponse>;

// The path of a request target, without its query.
std::string_view target_path(std::string_view target);

// How the names of query parameters are compared.
enum class NameCase { exact, ignored };

// The percent-decoded value of the first query parameter called `name` ("+" stands for a space,
// as forms send it); nothing when the target has no such parameter or its value is malformed.
std::optional<std::string> query_parameter(std::string_view target, std::string_view name,
                                           NameCase name_case = NameCase::exact);

}  // namespace corvane::service::http
