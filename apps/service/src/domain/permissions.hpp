#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace corvane::service::domain {

// What a viewer may do in a session, read from and written as a permission list: names
// separated by commas ("ScreenView, Mouse"), or "None" for nothing.
class PermissionSet {
 public:
  // The set of no permission.
  PermissionSet() = default;

  // Reads a permission list; an unknown name, an empty piece or an empty text is an error
  // whose text says what is wrong.
  static std::expected<PermissionSet, std::string> parse(std::string_view list);
  static PermissionSet screen_view();

  // The list in the order of the names above, joined with ", "; "None" when empty.
  std::string text() const;
  bool empty() const { return bits_ == 0; }
  bool contains(const PermissionSet& other) const { return (other.bits_ & ~bits_) == 0; }
  PermissionSet operator|(const PermissionSet& other) const {
    return PermissionSet(unsigned{bits_} | other.bits_);
  }
  PermissionSet operator&(const PermissionSet& other) const {
    return PermissionSet(unsigned{bits_} & other.bits_);
  }
  bool operator==(const PermissionSet&) const = default;

 private:
  explicit PermissionSet(unsigned bits) : bits_(static_cast<std::uint8_t>(bits)) {}

  std::uint8_t bits_ = 0;
};

// What a host may grant for a request: what was asked for, and always the screen.
PermissionSet grantable(const PermissionSet& requested);

}  // namespace corvane::service::domain
