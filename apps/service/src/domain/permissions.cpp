/*
 * Converts permission lists to bits and back. A name's position in `names` is its bit number in
 * both directions, so `parse` and `text` agree as long as they share that array. Reordering it
 * also changes what the fixed bit in `screen_view` means.
 */
#include "domain/permissions.hpp"

#include <algorithm>
#include <array>
#include <boost/algorithm/string/trim.hpp>

namespace corvane::service::domain {
namespace {

// In the order lists are written.
constexpr std::array<std::string_view, 7> names{"ScreenView", "Mouse", "Keyboard", "FileTransfer",
                                                "Clipboard",  "Audio", "Recording"};
constexpr std::string_view none = "None";

}  // namespace

std::expected<PermissionSet, std::string> PermissionSet::parse(std::string_view list) {
  const auto whole = boost::algorithm::trim_copy(std::string(list));
  // "None" counts only alone: in "None, Mouse" it is looked up among the names and refused.
  if (whole == none) {
    return PermissionSet{};
  }
  if (whole.empty()) {
    return std::unexpected("Name at least one permission, or None.");
  }
  unsigned bits = 0;
  std::string_view rest = whole;
  while (true) {
    const auto comma = rest.find(',');
    const auto piece = boost::algorithm::trim_copy(std::string(rest.substr(0, comma)));
    const auto name = std::ranges::find(names, piece);
    if (name == names.end()) {
      return std::unexpected(piece.empty() ? std::string("The permission list has an empty entry.")
                                           : "There is no permission called '" + piece + "'.");
    }
    // "Mouse, Audio" sets bits 1 and 5, giving 2 + 32 = 34. A repeated name sets its bit again and
    // changes nothing.
    bits |= 1U << static_cast<unsigned>(name - names.begin());
    if (comma == std::string_view::npos) {
      return PermissionSet{bits};
    }
    // After a trailing comma the rest is empty, and the next turn reports an empty entry.
    rest.remove_prefix(comma + 1);
  }
}

PermissionSet PermissionSet::screen_view() { return PermissionSet{1U}; }

std::string PermissionSet::text() const {
  std::string list;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if ((bits_ & (1U << index)) != 0) {
      list += list.empty() ? "" : ", ";
      list += names[index];
    }
  }
  return list.empty() ? std::string(none) : list;
}

PermissionSet grantable(const PermissionSet& requested) {
  // A request for "Mouse" becomes "ScreenView, Mouse".
  return requested | PermissionSet::screen_view();
}

}  // namespace corvane::service::domain
