#pragma once

#include <WebView2.h>
#include <windows.h>
#include <wrl/client.h>

#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web_view_host.hpp"
#include "platform/windows/win32_full_screen.hpp"
#include "platform/windows/win32_window.hpp"

namespace corvane::platform::windows {

/// The application window on Windows: a Win32 window whose client area is a WebView2 web view.
/// Everything but post_task belongs to the thread that calls run().
class WebView2Host final : public WebViewHost, private WindowMessageHandler {
 public:
  /// `identifier` names the web view's profile folder under the user's local application data.
  explicit WebView2Host(std::string identifier);
  /// run() has already closed the window and released the web view by then.
  ~WebView2Host() override;

  WebView2Host(const WebView2Host&) = delete;
  WebView2Host& operator=(const WebView2Host&) = delete;

  /// Sends and listens through window.chrome.webview.
  [[nodiscard]] std::string page_transport_script() const override;
  /// Opens the window, starts WebView2 and pumps messages until the user closes the window.
  std::expected<void, std::string> run(const WebViewSetup& setup) override;
  /// Posts the text as a web message; dropped before the page has loaded.
  void post_to_page(std::string_view message) override;
  /// Queues the task and wakes the window's thread with a private message.
  void post_task(std::function<void()> task) override;

  /// ShowWindow(SW_SHOW).
  std::expected<void, std::string> show() override;
  /// ShowWindow(SW_RESTORE) when the window is minimised.
  std::expected<void, std::string> unminimize() override;
  /// Asks for the foreground and moves the keyboard focus into the web view.
  std::expected<void, std::string> set_focus() override;
  /// Moves the window into or out of the topmost band.
  std::expected<void, std::string> set_always_on_top(bool on_top) override;

 private:
  std::expected<void, std::string> open_main_window();
  std::expected<void, std::string> start_web_view();
  void on_environment_created(HRESULT result, ICoreWebView2Environment* environment);
  void on_controller_created(HRESULT result, ICoreWebView2Controller* controller);
  std::expected<void, std::string> configure_web_view();
  std::expected<void, std::string> add_event_handlers();
  void on_document_start_script_added(HRESULT result);
  void on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) noexcept;
  void on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) noexcept;
  void on_permission_requested(ICoreWebView2PermissionRequestedEventArgs* args) noexcept;
  void on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) noexcept;
  static void on_new_window_requested(ICoreWebView2NewWindowRequestedEventArgs* args) noexcept;
  void on_full_screen_changed() noexcept;
  void fail(std::string text);
  void fit_web_view_to_window();
  void close_web_view();
  void run_tasks();
  std::optional<LRESULT> on_window_message(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) override;

  std::string identifier_;

  // Valid while run() runs.
  const WebViewSetup* setup_ = nullptr;
  std::string origin_;
  std::optional<std::string> failure_;
  UniqueWindow window_;
  FullScreen full_screen_;
  Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
  Microsoft::WRL::ComPtr<ICoreWebView2Controller> controller_;
  Microsoft::WRL::ComPtr<ICoreWebView2> web_view_;

  // post_task may come from any thread.
  std::mutex tasks_mutex_;
  std::vector<std::function<void()>> tasks_;
  /// The window that runs the tasks; null before the window opens and once it is gone.
  HWND task_window_ = nullptr;
};

}  // namespace corvane::platform::windows
