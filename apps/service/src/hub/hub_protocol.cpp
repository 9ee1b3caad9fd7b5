/*
 * Turns the text a hub client sends into typed messages, and the service's answers and events into
 * text. RecordReader cuts incoming text at the separators and is the one part here that keeps
 * state between calls. Each record then goes through parse_object and a Fields reader, by way of
 * check_handshake for the first record of a connection and parse_message for later ones. Problems
 * with a record come back as error text that the caller can send on. In the other direction, the
 * write functions put JSON text together by hand and end it through record().
 */
#include "hub/hub_protocol.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "web/json_nesting.hpp"

namespace corvane::service::hub {
namespace {

using nlohmann::json;

// Unscoped, so that the values serve as case labels for the plain int read from a record. The
// write functions below spell the same numbers inside their string literals, so a change here must
// be made there too.
enum MessageType {
  invocation_type = 1,
  stream_item_type = 2,
  completion_type = 3,
  stream_invocation_type = 4,
  cancel_invocation_type = 5,
  ping_type = 6,
  close_type = 7,
};

// Nesting is measured on the raw text, before any value is built from it. The object check comes
// last because Fields looks properties up by name.
std::expected<json, std::string> parse_object(std::string_view record) {
  if (web::json_nested_too_deeply(record)) {
    return std::unexpected("The record is nested too deeply.");
  }
  auto value = json::parse(record, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    return std::unexpected("The record is not valid JSON.");
  }
  if (!value.is_object()) {
    return std::unexpected("The record is not a JSON object.");
  }
  return value;
}

// Reads the properties of one record. The first problem is kept as the record's error; what is
// read after it is empty and thrown away with the record.
class Fields {
 public:
  explicit Fields(const json& object) : object_(object) {}

  const std::optional<std::string>& error() const { return error_; }

  // The property `name`, or null when the record lacks it.
  const json* find(std::string_view name) const {
    const auto found = object_.find(name);
    return found == object_.end() ? nullptr : &*found;
  }

  // A property that is present but null counts as given. A missing one yields null, which
  // required_arguments then finds not to be an array; that second failure is dropped.
  json required(std::string_view name) {
    if (const auto* value = find(name)) {
      return *value;
    }
    fail("Missing required property '" + std::string(name) + "'.");
    return {};
  }

  std::string required_string(std::string_view name) {
    const auto* value = find(name);
    if (value == nullptr) {
      fail("Missing required property '" + std::string(name) + "'.");
      return {};
    }
    return string_of(*value, name);
  }

  // A null value counts as absent, as the protocol's other implementations read it.
  std::optional<std::string> optional_string(std::string_view name) {
    const auto* value = find(name);
    if (value == nullptr || value->is_null()) {
      return std::nullopt;
    }
    return string_of(*value, name);
  }

  int required_int(std::string_view name) {
    const auto* value = find(name);
    if (value == nullptr) {
      fail("Missing required property '" + std::string(name) + "'.");
      return 0;
    }
    // 1.0 is refused although its value is whole, since the JSON library parses it as a
    // floating-point number.
    if (!value->is_number_integer() || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max()) {
      fail_type(name, "Integer");
      return 0;
    }
    return value->get<int>();
  }

  std::string required_target() {
    auto target = required_string("target");
    if (target.empty()) {
      // A missing target also arrives here as an empty string, but its "Missing required property"
      // text is already recorded and stays.
      fail("The property 'target' must not be empty.");
    }
    return target;
  }

  json required_arguments() {
    auto arguments = required("arguments");
    if (!arguments.is_array()) {
      fail_type("arguments", "Array");
    }
    return arguments;
  }

  std::vector<std::string> stream_ids() {
    const auto* ids = find("streamIds");
    if (ids == nullptr || ids->is_null()) {
      return {};
    }
    // An empty array passes and gives no IDs, the same as an absent or null property.
    if (!ids->is_array() || !std::ranges::all_of(*ids, &json::is_string)) {
      fail_type("streamIds", "Array of String");
      return {};
    }
    return ids->get<std::vector<std::string>>();
  }

  bool allow_reconnect() {
    const auto* allow = find("allowReconnect");
    if (allow == nullptr || allow->is_null()) {
      return false;
    }
    if (!allow->is_boolean()) {
      fail_type("allowReconnect", "Boolean");
      return false;
    }
    return allow->get<bool>();
  }

  // Later failures are often only consequences of the first. For {"type":1} the missing target is
  // recorded; the complaints about the empty target and the missing arguments that follow are
  // ignored, so the client reads "Missing required property 'target'."
  void fail(std::string text) {
    if (!error_) {
      error_ = std::move(text);
    }
  }

 private:
  std::string string_of(const json& value, std::string_view name) {
    if (!value.is_string()) {
      fail_type(name, "String");
      return {};
    }
    return value.get<std::string>();
  }

  void fail_type(std::string_view name, std::string_view type) {
    fail("Expected '" + std::string(name) + "' to be of type " + std::string(type) + ".");
  }

  // Not owned: the parsed object must outlive this reader and the pointers that find() returns.
  const json& object_;
  std::optional<std::string> error_;
};

// The message read from `fields`, unless reading found a problem.
std::expected<HubMessage, std::string> checked(const Fields& fields, HubMessage message) {
  // The message argument is built before this body runs, and its reads record their problems in
  // the same Fields object, so they are all visible here.
  if (fields.error()) {
    return std::unexpected(*fields.error());
  }
  return message;
}

Completion completion_of(Fields& fields) {
  Completion completion{fields.required_string("invocationId"), std::nullopt,
                        fields.optional_string("error")};
  if (const auto* result = fields.find("result")) {
    // A null error counts as absent but a null result as present: {"error":null,"result":1} is
    // accepted, {"error":"x","result":null} is not.
    if (completion.error) {
      fields.fail("The 'error' and 'result' properties are mutually exclusive.");
    }
    completion.result = *result;
  }
  return completion;
}

std::expected<HubMessage, std::string> message_of(const json& object) {
  Fields fields(object);
  // A missing or mistyped type reads as 0 and falls to the default case, where checked() returns
  // the error. A well-formed but unlisted type such as 99 becomes an UnknownMessage instead.
  const auto type = fields.required_int("type");
  switch (type) {
    case invocation_type:
      // Braces evaluate their items from left to right, which settles which problem is reported
      // first when a record has several.
      return checked(fields,
                     Invocation{fields.optional_string("invocationId"), fields.required_target(),
                                fields.required_arguments(), fields.stream_ids()});
    case stream_item_type:
      return checked(fields,
                     StreamItem{fields.required_string("invocationId"), fields.required("item")});
    case completion_type:
      return checked(fields, completion_of(fields));
    case stream_invocation_type:
      return checked(
          fields, StreamInvocation{fields.required_string("invocationId"), fields.required_target(),
                                   fields.required_arguments()});
    case cancel_invocation_type:
      return checked(fields, CancelInvocation{fields.required_string("invocationId")});
    case ping_type:
      return checked(fields, Ping{});
    case close_type:
      return checked(fields, Close{fields.optional_string("error"), fields.allow_reconnect()});
    default:
      return checked(fields, UnknownMessage{type});
  }
}

// JSON text of a value; text that is not UTF-8 is mended rather than refused, so that writing
// never fails.
std::string text_of(const json& value) {
  // The library's default handler would throw on invalid UTF-8. The -1 keeps the text on one line,
  // and false leaves non-ASCII characters unescaped.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string quoted(std::string_view text) { return text_of(json(text)); }

std::string record(std::string body) {
  body += record_separator;
  return body;
}

// Leaves the object open: the caller adds a result, an error or nothing, and then the closing
// brace.
std::string completion_start(std::string_view invocation_id) {
  return R"({"type":3,"invocationId":)" + quoted(invocation_id);
}

}  // namespace

RecordReader::RecordReader(std::size_t longest_record) : longest_record_(longest_record) {}

// A record may arrive over several calls. With a limit of 10 and 4 bytes kept in partial_, the
// text "abc", separator, "de" measures 4 + 3 = 7 and then 2, so it passes; the call returns one
// record of 7 bytes and keeps "de". Two separators in a row give an empty record.
std::expected<std::vector<std::string>, std::string> RecordReader::read(std::string_view text) {
  // Measured before anything is kept, so that a refused text changes nothing.
  auto length = partial_.size();
  for (auto rest = text;;) {
    const auto end = rest.find(record_separator);
    // Without a separator, `end` is npos, and the minimum picks the size of the unfinished tail.
    // The limit thus also bounds what partial_ can hold. A record of exactly the limit is
    // accepted, its separator not counted.
    if (length + std::min(end, rest.size()) > longest_record_) {
      return std::unexpected("A record is longer than " + std::to_string(longest_record_) +
                             " bytes.");
    }
    if (end == std::string_view::npos) {
      break;
    }
    // The kept bytes belong to the first record alone; those after it start from zero.
    length = 0;
    rest.remove_prefix(end + 1);
  }
  std::vector<std::string> records;
  for (auto end = text.find(record_separator); end != std::string_view::npos;
       end = text.find(record_separator)) {
    partial_.append(text.substr(0, end));
    // Emptying partial_ here keeps the next record from starting with this one's text.
    records.push_back(std::exchange(partial_, {}));
    text.remove_prefix(end + 1);
  }
  partial_.append(text);
  return records;
}

std::expected<void, std::string> check_handshake(std::string_view record) {
  const auto object = parse_object(record);
  if (!object) {
    return std::unexpected(object.error());
  }
  Fields fields(*object);
  const auto protocol = fields.required_string("protocol");
  const auto version = fields.required_int("version");
  // Checked before the values, since a missing protocol reads as "" and would otherwise be
  // reported as an unsupported one.
  if (fields.error()) {
    return std::unexpected(*fields.error());
  }
  if (protocol != "json") {
    return std::unexpected("The protocol '" + protocol + "' is not supported.");
  }
  if (version < 1 || version > 2) {
    return std::unexpected("The server does not support version " + std::to_string(version) +
                           " of the 'json' protocol.");
  }
  return {};
}

std::expected<HubMessage, std::string> parse_message(std::string_view record) {
  const auto object = parse_object(record);
  if (!object) {
    return std::unexpected(object.error());
  }
  return message_of(*object);
}

// An object without an error property tells the client that the handshake succeeded.
std::string write_handshake_response() { return record("{}"); }

std::string write_handshake_error(std::string_view error) {
  return record(R"({"error":)" + quoted(error) + "}");
}

// Carries no invocationId, so the client owes no completion for it.
std::string write_event(std::string_view target, const nlohmann::json& arguments) {
  return record(R"({"type":1,"target":)" + quoted(target) + R"(,"arguments":)" +
                text_of(arguments) + "}");
}

// For a method without a result: the property is left out, whereas passing null to the overload
// below would write "result":null.
std::string write_completion(std::string_view invocation_id) {
  return record(completion_start(invocation_id) + "}");
}

std::string write_completion(std::string_view invocation_id, const nlohmann::json& result) {
  return record(completion_start(invocation_id) + R"(,"result":)" + text_of(result) + "}");
}

std::string write_completion_error(std::string_view invocation_id, std::string_view error) {
  return record(completion_start(invocation_id) + R"(,"error":)" + quoted(error) + "}");
}

std::string write_ping() { return record(R"({"type":6})"); }

// Unset parts are left out, and allow_reconnect() above reads an absent flag as false. The error
// "x" with reconnection allowed gives {"type":7,"error":"x","allowReconnect":true}.
std::string write_close(std::optional<std::string_view> error, bool allow_reconnect) {
  std::string body = R"({"type":7)";
  if (error) {
    body += R"(,"error":)" + quoted(*error);
  }
  if (allow_reconnect) {
    body += R"(,"allowReconnect":true)";
  }
  return record(body + "}");
}

}  // namespace corvane::service::hub
