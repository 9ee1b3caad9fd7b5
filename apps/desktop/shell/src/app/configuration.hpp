#pragma once

#include <string_view>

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

}  // namespace corvane::app
