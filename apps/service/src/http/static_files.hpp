#pragma once

#include <filesystem>

#include "http/message.hpp"

namespace corvane::service::http {

// Serves the built web interface from one folder, never from outside it.
class StaticFiles {
 public:
  // Throws std::filesystem::filesystem_error when `root` does not exist.
  explicit StaticFiles(const std::filesystem::path& root);

  // Answers GET and HEAD. A path that names no file gets index.html, so that
  // addresses inside the single-page interface survive a reload.
  Response serve(const Request& request) const;

 private:
  // Canonical, so that resolved files can be compared with it.
  std::filesystem::path root_;
};

}  // namespace corvane::service::http
