/*
 * Writes commands as NUL-ended JSON texts to one descriptor and cuts the byte stream of the other
 * back into messages. read_available gathers bytes in buffer_, take_complete_message parses from
 * its front, and wait_for puts what its caller did not want into kept_. next_message empties kept_
 * before it turns to the buffer, so the messages left over still come out in order of arrival.
 * Nothing here locks, so calls on one object must not overlap between threads.
 */
#include "platform/linux/devtools_pipe.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace corvane::platform::posix {

std::int64_t DevToolsPipe::send(std::string_view method, nlohmann::json params,
                                std::string_view session) {
  const std::int64_t id = next_id_++;
  nlohmann::json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  std::string text = message.dump();
  text.push_back('\0');
  // A failed write means the browser has gone; the read side reports that.
  for (std::string_view rest = text; !rest.empty();) {
    // A pipe may take only part of a long text, so the loop goes on from the first byte not yet
    // written.
    const ssize_t written = ::write(commands_fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return id;
}

std::expected<nlohmann::json, std::string> DevToolsPipe::call(std::string_view method,
                                                              nlohmann::json params,
                                                              std::string_view session) {
  const std::int64_t id = send(method, std::move(params), session);
  auto answer = wait_for(
      [id](const nlohmann::json& message) { return message.value("id", std::int64_t{-1}) == id; });
  if (!answer) return std::unexpected(std::string(method) + ": " + answer.error());
  if (answer->contains("error")) {
    return std::unexpected(std::string(method) + ": " +
                           answer->at("error").value("message", "failed"));
  }
  return answer->value("result", nlohmann::json::object());
}

std::expected<nlohmann::json, std::string> DevToolsPipe::wait_for(
    const std::function<bool(const nlohmann::json&)>& wanted) {
  // An answer that an earlier wait set aside will not come over the pipe again, so kept_ is
  // searched before any read.
  if (const auto kept = std::ranges::find_if(kept_, wanted); kept != kept_.end()) {
    nlohmann::json message = std::move(*kept);
    kept_.erase(kept);
    return message;
  }
  while (true) {
    // The buffer is drained before the next read, which could block although the wanted message is
    // already here.
    while (auto message = take_complete_message()) {
      if (wanted(*message)) return std::move(*message);
      kept_.push_back(std::move(*message));
    }
    if (!read_available()) return std::unexpected("the browser has gone");
  }
}

std::optional<nlohmann::json> DevToolsPipe::next_message() {
  if (!kept_.empty()) {
    nlohmann::json message = std::move(kept_.front());
    kept_.pop_front();
    return message;
  }
  return take_complete_message();
}

bool DevToolsPipe::read_available() {
  if (closed_) return false;
  std::array<char, 65536> chunk{};
  ssize_t got = 0;
  do {
    got = ::read(events_fd_, chunk.data(), chunk.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    closed_ = true;
    return false;
  }
  buffer_.append(chunk.data(), static_cast<std::size_t>(got));
  return true;
}

std::optional<nlohmann::json> DevToolsPipe::take_complete_message() {
  const auto end = buffer_.find('\0');
  if (end == std::string::npos) return std::nullopt;
  // With {"id":7}, a NUL and half a message in the buffer, end is 8: eight bytes are parsed, nine
  // erased, and the half stays for the next read to complete.
  auto message = nlohmann::json::parse(std::string_view(buffer_).substr(0, end), nullptr, false);
  buffer_.erase(0, end + 1);
  // The browser writes well-formed JSON; anything else is skipped rather than trusted.
  if (message.is_discarded()) return take_complete_message();
  return message;
}

}  // namespace corvane::platform::posix
