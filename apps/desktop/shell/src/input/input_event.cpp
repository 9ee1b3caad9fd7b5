/*
 * Turns one JSON record into a typed input event, or into a text saying why it was refused. The
 * record's `type` picks a reader, which takes its fields in a fixed order through FieldReader, so
 * the first bad field decides the message. Fields the reader does not ask for are ignored. Only
 * form and numeric range are checked here; whether a button or key is known is decided when the
 * event is injected.
 */
#include "input/input_event.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace corvane::input {
namespace {

using nlohmann::json;

/// Reads the fields of one record, each refusal naming the field.
class FieldReader {
 public:
  // Keeps a reference, so the record must outlive the reader.
  explicit FieldReader(const json& record) : record_(record) {}

  // Returns a pointer into the record, since std::expected cannot hold a reference. A field
  // present with the value null is found here and then refused by the caller's type check.
  std::expected<const json*, std::string> field(std::string_view name) const {
    const auto found = record_.find(name);
    if (found == record_.end()) return std::unexpected(named(name) + " is missing");
    return &*found;
  }

  std::expected<double, std::string> number(std::string_view name) const {
    const auto value = field(name);
    if (!value) return std::unexpected(value.error());
    // JSON text has no infinity, but a record built in memory can.
    if (!(*value)->is_number() || !std::isfinite((*value)->get<double>())) {
      return std::unexpected(named(name) + " must be a finite number");
    }
    return (*value)->get<double>();
  }

  std::expected<std::int64_t, std::string> integer(std::string_view name, std::int64_t lowest,
                                                   std::int64_t highest) const {
    const auto value = field(name);
    if (!value) return std::unexpected(value.error());
    // A value that is not integral and one out of bounds get the same message, which states the
    // bounds; both ends are allowed.
    if (const auto read = integral_value(**value); read && *read >= lowest && *read <= highest) {
      return *read;
    }
    return std::unexpected(named(name) + " must be an integer from " + std::to_string(lowest) +
                           " to " + std::to_string(highest));
  }

  std::expected<bool, std::string> boolean(std::string_view name) const {
    const auto value = field(name);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_boolean()) return std::unexpected(named(name) + " must be a boolean");
    return (*value)->get<bool>();
  }

  std::expected<std::string, std::string> string(std::string_view name) const {
    const auto value = field(name);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) return std::unexpected(named(name) + " must be a string");
    return (*value)->get<std::string>();
  }

 private:
  static std::string named(std::string_view name) { return "field `" + std::string(name) + "`"; }

  /// The value as a 64-bit integer, when it is an integer that fits.
  static std::optional<std::int64_t> integral_value(const json& value) {
    // Must come before the is_number_integer test, which is true for unsigned numbers too: 2^63
    // would otherwise be read as a negative number.
    if (value.is_number_unsigned()) {
      const auto unsigned_value = value.get<std::uint64_t>();
      if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(unsigned_value);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
      const double number = value.get<double>();
      // 2^63 is the first double beyond the range; the comparison keeps the cast defined.
      constexpr double kBeyond = 9223372036854775808.0;
      // A float with no fraction is accepted, so 3.0 reads as 3 and 3.5 is refused. -2^63 itself
      // fits, hence the strict comparison at the lower end.
      if (!std::isfinite(number) || std::trunc(number) != number || number >= kBeyond ||
          number < -kBeyond) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
  }

  const json& record_;
};

std::expected<InputEvent, std::string> read_move(const FieldReader& fields) {
  const auto x = fields.number("x");
  if (!x) return std::unexpected(x.error());
  const auto y = fields.number("y");
  if (!y) return std::unexpected(y.error());
  return MoveEvent{.x = *x, .y = *y};
}

std::expected<InputEvent, std::string> read_button(const FieldReader& fields) {
  // The bounds are those of the event's 8-bit number, so the cast below loses nothing; 256 is
  // refused here, 3 only at injection.
  const auto button = fields.integer("button", 0, std::numeric_limits<std::uint8_t>::max());
  if (!button) return std::unexpected(button.error());
  const auto down = fields.boolean("down");
  if (!down) return std::unexpected(down.error());
  return ButtonEvent{.button = static_cast<std::uint8_t>(*button), .down = *down};
}

std::expected<InputEvent, std::string> read_wheel(const FieldReader& fields) {
  // Both signs are allowed over the whole 32-bit range; a delta beyond it is refused, not clamped.
  const auto delta = fields.integer("delta", std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
  if (!delta) return std::unexpected(delta.error());
  return WheelEvent{.delta = static_cast<std::int32_t>(*delta)};
}

std::expected<InputEvent, std::string> read_key(const FieldReader& fields) {
  // Not const, so the text can be moved into the event.
  auto key = fields.string("key");
  if (!key) return std::unexpected(key.error());
  const auto down = fields.boolean("down");
  if (!down) return std::unexpected(down.error());
  return KeyEvent{.key = std::move(*key), .down = *down};
}

}  // namespace

std::expected<InputEvent, std::string> parse_input_event(const json& record) {
  if (!record.is_object()) return std::unexpected("an input event must be an object");
  const FieldReader fields(record);
  // The type goes through the reader as well, so a record without one is refused with "field
  // `type` is missing".
  const auto type = fields.string("type");
  if (!type) return std::unexpected(type.error());
  if (*type == "move") return read_move(fields);
  if (*type == "button") return read_button(fields);
  if (*type == "wheel") return read_wheel(fields);
  if (*type == "key") return read_key(fields);
  return std::unexpected("unknown input event type `" + *type + "`");
}

}  // namespace corvane::input
