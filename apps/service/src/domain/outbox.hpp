#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/clock.hpp"

namespace corvane::service::domain {

// An account e-mail: a verification or password-reset link for its recipient, or a notice of a
// change to the account, which carries no link.
struct Mail {
  std::string to;
  std::string subject;
  std::string body;
  std::optional<std::string> link{};
};

// The local stand-in for sending mail: every message is appended as one JSON line to
// outbox.jsonl in the log folder, readable only by the service's own user since the links in it
// open accounts. A message without a link has no "link" member.
class Outbox {
 public:
  explicit Outbox(std::filesystem::path folder);

  // Throws std::runtime_error when the file cannot be written, so the change that wanted to
  // send the mail is undone.
  void send(const Mail& mail, TimePoint sent_at);

  // Every message sent so far, oldest first, as {to, subject, body[, link], sentAtUtc}.
  nlohmann::json messages() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
};

}  // namespace corvane::service::domain
