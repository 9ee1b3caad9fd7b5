#pragma once

#include <string_view>

#include "platform/credential_store.hpp"

namespace corvane::app {

/// The application's built-in configuration; nothing is read from disk.
struct Configuration {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
  std::string_view window_label;
  std::string_view window_title;
  int window_width;
  int window_height;
};

/// The configuration this build carries.
inline constexpr Configuration kConfiguration{
    .product_name = "Corvane",
    .version = "0.1.0",
    .identifier = "com.example.remoteaccess",
    .window_label = "main",
    .window_title = "Corvane",
    .window_width = 1100,
    .window_height = 760,
};

/// Where the window opens the embedded interface: a secure context of our own, so WebRTC,
/// display capture and the clipboard work.
inline constexpr std::string_view kEmbeddedStartUrl = "https://corvane.localhost/";

/// The credential that keeps the interface's sign-in record: service, user, and the target
/// formed as the user, a dot and the service.
inline constexpr platform::CredentialName kSessionCredential{
    .service = "remote-access-platform",
    .user = "session",
    .target = "session.remote-access-platform",
    .comment = "Corvane native shell 0.1.0",
};
static_assert(kSessionCredential.target.size() ==
                      kSessionCredential.user.size() + 1 + kSessionCredential.service.size() &&
                  kSessionCredential.target.starts_with(kSessionCredential.user) &&
                  kSessionCredential.target.ends_with(kSessionCredential.service) &&
                  kSessionCredential.target[kSessionCredential.user.size()] == '.',
              "the target is the user, a dot and the service");
static_assert(kSessionCredential.comment.ends_with(kConfiguration.version),
              "the comment names the version that wrote the credential");

}  // namespace corvane::app
