// Arbitrary text from a client: the first byte sets the size of the WebSocket messages the rest
// is cut into, the messages go through a record reader, and every record is read both as a
// handshake and as a hub message. What parses is written back and must read back the same.
// A crash, a sanitizer report, an uncaught exception or a failed round trip is a finding.
#include "hub/hub_protocol.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

namespace {

using namespace corvane::service::hub;

// Small, so that records beyond the bound are found often.
constexpr std::size_t longest_record = 1024;

void expect_read_back(const std::string& written, const HubMessage& expected) {
  const auto read = parse_message(std::string_view(written).substr(0, written.size() - 1));
  if (!written.ends_with(record_separator) || !read || !(*read == expected)) {
    __builtin_trap();
  }
}

void write_back(const HubMessage& message) {
  if (const auto* invocation = std::get_if<Invocation>(&message)) {
    expect_read_back(write_event(invocation->target, invocation->arguments),
                     Invocation{std::nullopt, invocation->target, invocation->arguments, {}});
    if (invocation->invocation_id) {
      const auto& id = *invocation->invocation_id;
      expect_read_back(write_completion(id, invocation->arguments),
                       Completion{id, invocation->arguments, std::nullopt});
      expect_read_back(write_completion_error(id, invocation->target),
                       Completion{id, std::nullopt, invocation->target});
    }
  } else if (const auto* completion = std::get_if<Completion>(&message)) {
    const auto& id = completion->invocation_id;
    expect_read_back(completion->result  ? write_completion(id, *completion->result)
                     : completion->error ? write_completion_error(id, *completion->error)
                                         : write_completion(id),
                     *completion);
  } else if (const auto* close = std::get_if<Close>(&message)) {
    expect_read_back(write_close(close->error, close->allow_reconnect), *close);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t message_size = std::size_t{data[0]} + 1;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  RecordReader reader(longest_record);
  while (!text.empty()) {
    const auto message = text.substr(0, message_size);
    text.remove_prefix(message.size());
    const auto records = reader.read(message);
    if (!records) {
      // The connection would close here.
      return 0;
    }
    for (const auto& record : *records) {
      static_cast<void>(check_handshake(record));
      if (const auto parsed = parse_message(record)) {
        write_back(*parsed);
      }
    }
  }
  return 0;
}
