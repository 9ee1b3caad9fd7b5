#include "domain/outbox.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace corvane::service::domain {
namespace {

// Appends one line; the file is created for the owner alone.
void append_line(const std::filesystem::path& file, const std::string& line) {
  // The mode counts only when the file is created; an existing one keeps its permissions. O_APPEND
  // puts the write at the current end.
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open " + file.string());
  }
  const auto written = ::write(descriptor, line.data(), line.size());
  // Saved at once, since `close` may change errno.
  const auto write_error = errno;
  ::close(descriptor);
  if (written != static_cast<ssize_t>(line.size())) {
    throw std::system_error(write_error, std::generic_category(), "cannot write " + file.string());
  }
}

}  // namespace

Outbox::Outbox(std::filesystem::path folder) : file_(std::move(folder) / "outbox.jsonl") {
  std::filesystem::create_directories(file_.parent_path());
}

void Outbox::send(const Mail& mail, TimePoint sent_at) {
  nlohmann::json record{{"to", mail.to},
                        {"subject", mail.subject},
                        {"body", mail.body},
                        {"sentAtUtc", utc_text(sent_at)}};
  if (mail.link) {
    record["link"] = *mail.link;
  }
  const std::scoped_lock lock(mutex_);
  append_line(file_, record.dump() + "\n");
}

nlohmann::json Outbox::messages() const {
  auto messages = nlohmann::json::array();
  const std::scoped_lock lock(mutex_);
  std::ifstream input(file_);
  for (std::string line; std::getline(input, line);) {
    messages.push_back(nlohmann::json::parse(line));
  }
  return messages;
}

}  // namespace corvane::service::domain
