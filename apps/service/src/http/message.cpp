/*
 * Takes request targets apart while they are still encoded and decodes keys and values only
 * afterwards, so "%26" or "%3D" inside a value cannot split it.
 */
#include "http/message.hpp"

#include <algorithm>
#include <boost/algorithm/string/predicate.hpp>
#include <ranges>

#include "web/percent_decoding.hpp"

namespace corvane::service::http {
namespace {

std::optional<std::string> form_decode(std::string_view text) {
  std::string spaced(text);
  // Has to come before percent-decoding: "a%2Bb+c" gives "a+b c", while the other order would lose
  // the encoded plus.
  std::ranges::replace(spaced, '+', ' ');
  return web::percent_decode(spaced);
}

}  // namespace

std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

std::optional<std::string> query_parameter(std::string_view target, std::string_view name,
                                           NameCase name_case) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) {
    return std::nullopt;
  }
  for (const auto pair : std::views::split(target.substr(question + 1), '&')) {
    const std::string_view text(pair.begin(), pair.end());
    const auto equals = text.find('=');
    // Without '=' the whole text is the key, so "flag" counts as present; a malformed key is
    // skipped.
    const auto key = form_decode(text.substr(0, equals));
    if (key &&
        (name_case == NameCase::exact ? *key == name : boost::algorithm::iequals(*key, name))) {
      return form_decode(equals == std::string_view::npos ? "" : text.substr(equals + 1));
    }
  }
  return std::nullopt;
}

}  // namespace corvane::service::http
