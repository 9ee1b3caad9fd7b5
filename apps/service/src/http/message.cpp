#include "http/message.hpp"

namespace corvane::service::http {

std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace corvane::service::http
