#pragma once

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The JSON hub protocol: records of JSON text, each ended by the record separator, carried in
// WebSocket text messages. Pure code: reading, parsing and writing records, no I/O.
namespace corvane::service::hub {

// Ends every record, the handshake included.
inline constexpr char record_separator = '\x1e';

// Splits the text of incoming WebSocket messages into records. A record may span several
// messages: the part seen so far is kept until its separator arrives.
class RecordReader {
 public:
  // A record longer than `longest_record` bytes is refused, finished or not.
  explicit RecordReader(std::size_t longest_record);

  // The records that `text` completes, in order and without their separators; an error when a
  // record grows beyond the bound, in which case the reader is left as it was.
  std::expected<std::vector<std::string>, std::string> read(std::string_view text);

 private:
  std::size_t longest_record_;
  std::string partial_;
};

// Checks the client's first record, {"protocol":"json","version":1 or 2}; the error is the text
// the handshake answer carries.
std::expected<void, std::string> check_handshake(std::string_view record);

// A call of a hub method (type 1); without an invocation ID the caller wants no answer.
struct Invocation {
  std::optional<std::string> invocation_id;
  std::string target;
  nlohmann::json arguments;
  // Streams the client uploads as arguments.
  std::vector<std::string> stream_ids;

  // Equal when every field is.

  // Equal when every field is.
  friend bool operator==(const Invocation&, const Invocation&) = default;
};

// A call of a streaming hub method (type 4).
struct StreamInvocation {
  std::string invocation_id;
  std::string target;
  nlohmann::json arguments;

  // Equal when every field is.

  // Equal when every field is.
  friend bool operator==(const StreamInvocation&, const StreamInvocation&) = default;
};

// The client no longer wants the stream of an invocation (type 5).
struct CancelInvocation {
  std::string invocation_id;

  // Equal when every field is.

  // Equal when every field is.
  friend bool operator==(const CancelInvocation&, const CancelInvocation&) = default;
};

// The end of an invocation or of an uploaded stream (type 3): a result, an error or neither.
struct Completion {
  std::string invocation_id;
  std::optional<nlohmann::json> result;
  std::optional<std::string> error;

  // Equal when every field is.

  // Equal when every field is.
  friend bool operator==(const Completion&, const Completion&) = default;
};

// One item of an uploaded stream (type 2).
struct StreamItem {
  std::string invocation_id;
  nlohmann::json item;

  // Equal when every field is.

  // Equal when every field is.
  friend bool operator==(const StreamItem&, const StreamItem&) = default;
};

// A sign of life (type 6).
struct Ping {
  // Always equal, having no fields.
  friend bool operator==(const Ping&, const Ping&) = default;
};

// The end of the connection (type 7).
struct Close {
  std::optional<std::string> error;
  bool allow_reconnect = false;

  // Equal when every field is.

  // Equal when every field is.
  friend bool operator==(const Close&, const Close&) = default;
};

// A type this hub does not know; receivers ignore it.
struct UnknownMessage {
  int type = 0;

  // Equal when every field is.

  // Equal when every field is.
  friend bool operator==(const UnknownMessage&, const UnknownMessage&) = default;
};

// Any record after the handshake.
using HubMessage = std::variant<Invocation, StreamInvocation, CancelInvocation, Completion,
                                StreamItem, Ping, Close, UnknownMessage>;

// Reads one record after the handshake; a malformed record is an error with a short text.
std::expected<HubMessage, std::string> parse_message(std::string_view record);

// The answer to an accepted handshake: {}.
std::string write_handshake_response();

// The answer to a refused handshake: {"error":...}.
std::string write_handshake_error(std::string_view error);

// An event for the client: an invocation without invocation ID, which the client never answers.
std::string write_event(std::string_view target, const nlohmann::json& arguments);

// The completion of an invocation without a result.
std::string write_completion(std::string_view invocation_id);

// The completion of an invocation with its result.
std::string write_completion(std::string_view invocation_id, const nlohmann::json& result);

// The completion of a failed invocation with the text the client's call fails with.
std::string write_completion_error(std::string_view invocation_id, std::string_view error);

// A sign of life: {"type":6}.
std::string write_ping();

// The end of the connection, with the reason when it is an error; `allow_reconnect` lets the
// client's automatic reconnection start.
std::string write_close(std::optional<std::string_view> error = std::nullopt,
                        bool allow_reconnect = false);

}  // namespace corvane::service::hub
