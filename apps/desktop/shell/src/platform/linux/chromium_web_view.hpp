#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/chromium_process.hpp"
#include "platform/linux/devtools_pipe.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/web_view_host.hpp"

namespace corvane::platform::posix {

/// The web view on Linux: Debian's Chromium as an app window, driven over the DevTools pipe.
/// Chromium is the engine behind the Windows web view too, so both behave alike.
class ChromiumWebView final : public WebViewHost {
 public:
  /// Keeps the X window of the given browser process above ordinary windows, or not.
  using KeepAbove = std::function<std::expected<void, std::string>(pid_t browser, bool above)>;

  /// `profile` is the browser profile folder of the application's own.
  ChromiumWebView(std::filesystem::path profile, KeepAbove keep_above);

  [[nodiscard]] std::string page_transport_script() const override;
  std::expected<void, std::string> run(const WebViewSetup& setup) override;
  void post_to_page(std::string_view message) override;
  void post_task(std::function<void()> task) override;

  std::expected<void, std::string> show() override;
  std::expected<void, std::string> unminimize() override;
  std::expected<void, std::string> set_focus() override;
  std::expected<void, std::string> set_always_on_top(bool on_top) override;

 private:
  /// The browser and the page of the window, while run() runs.
  struct Window {
    ChromiumProcess browser;
    DevToolsPipe pipe;
    std::string target_id;
    std::string session_id;
    int window_id = 0;
  };

  /// What the loop does with the answer to a command sent without waiting.
  using Answered = std::function<void(const std::expected<nlohmann::json, std::string>& answer)>;

  std::expected<void, std::string> open_window(const WebViewSetup& setup);
  void handle(const nlohmann::json& message, const WebViewSetup& setup);
  void navigate(const WebViewSetup& setup);
  void set_up(const WebViewSetup& setup);
  void leave_application(const nlohmann::json& attached);
  void fulfil(const nlohmann::json& paused, const WebViewSetup& setup);
  void fit_window(const WebViewSetup& setup);
  void close_window();
  void run_posted_tasks();
  void send_then(std::string_view method, nlohmann::json params, bool on_page, Answered then);
  std::expected<nlohmann::json, std::string> call(std::string_view method,
                                                  nlohmann::json params = nlohmann::json::object(),
                                                  bool on_page = false);

  std::filesystem::path profile_;
  KeepAbove keep_above_;
  std::string origin_;
  std::optional<Window> window_;
  /// Origins of the page's script contexts, so only our own origin's calls are taken.
  std::map<int, std::string> context_origins_;
  /// Commands whose answers the loop still waits for, by id.
  std::map<std::int64_t, Answered> awaiting_;
  /// Set-up commands not yet answered; the interface's document waits for them.
  std::size_t setting_up_ = 0;
  /// Requests of the interface that came before the set-up was done.
  std::vector<nlohmann::json> held_;
  /// Why the window could not be opened, once a command of its opening has failed.
  std::optional<std::string> failure_;
  /// The address of the window the page last opened with a user gesture, which the browser is
  /// about to attach to.
  std::optional<std::string> opening_;
  bool closing_ = false;
  bool fitted_ = false;

  UniqueFd wake_;
  std::mutex tasks_mutex_;
  std::vector<std::function<void()>> tasks_;
};

}  // namespace corvane::platform::posix
