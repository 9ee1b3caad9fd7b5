#include "platform/windows/web_view2_host.hpp"

#include <shlobj.h>
#include <shlwapi.h>

#include <memory>
#include <utility>

#include "platform/windows/com_handler.hpp"
#include "platform/windows/web_view2_loader.hpp"
#include "platform/windows/web_view2_rules.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_default_browser.hpp"
#include "platform/windows/windows_error.hpp"
#include "web/web_address.hpp"

namespace corvane::platform::windows {
namespace {

using Microsoft::WRL::ComPtr;

/// Runs the tasks that post_task queued.
constexpr UINT kRunTasksMessage = WM_APP + 1;

/// Frees the texts that COM getters hand over.
struct CoTaskMemDeleter {
  void operator()(void* memory) const noexcept { CoTaskMemFree(memory); }
};
using CoTaskText = std::unique_ptr<wchar_t, CoTaskMemDeleter>;

/// Reads a text through a getter of the form `HRESULT get(LPWSTR*)`; nullopt when it fails.
template <typename Getter>
std::optional<std::string> read_text(Getter get) {
  LPWSTR raw = nullptr;
  const HRESULT result = get(&raw);
  const CoTaskText text(raw);
  if (FAILED(result) || text == nullptr) {
    return std::nullopt;
  }
  return to_utf8(text.get());
}

/// Holds the thread in the single-threaded COM apartment that WebView2 needs.
class ComApartment {
 public:
  static std::expected<ComApartment, std::string> enter() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result)) {
      return std::unexpected(failure_text("CoInitializeEx", result));
    }
    return ComApartment();
  }

  ComApartment(ComApartment&& other) noexcept : entered_(std::exchange(other.entered_, false)) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ComApartment& operator=(ComApartment&&) = delete;
  ~ComApartment() {
    if (entered_) {
      CoUninitialize();
    }
  }

 private:
  ComApartment() = default;
  bool entered_ = true;
};

/// %LOCALAPPDATA%\<identifier>: the web view keeps its profile (storage, caches) there.
std::expected<std::wstring, std::string> profile_folder(const std::string& identifier) {
  PWSTR raw = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &raw);
  const CoTaskText folder(raw);
  if (FAILED(result)) {
    return std::unexpected(failure_text("finding the local application data folder", result));
  }
  return std::wstring(folder.get()) + L"\\" + to_wide(identifier);
}

std::string environment_failure_text(HRESULT result) {
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
    return "WebView2 runtime not found (" + hresult_text(result) + ")";
  }
  return failure_text("starting the WebView2 runtime", result);
}

/// What the window operations answer before the window opens and after it closes.
std::unexpected<std::string> window_not_open() {
  return std::unexpected<std::string>("the window is not open");
}

/// The newer interface `Newer` of `object`, which the runtime has when it is recent enough;
/// null otherwise. (mingw-w64 knows no interface identifiers of the SDK's, so they are named.)
template <typename Newer, typename Older>
ComPtr<Newer> newer_interface(const ComPtr<Older>& object, const IID& iid) {
  ComPtr<Newer> newer;
  if (FAILED(object->QueryInterface(iid, reinterpret_cast<void**>(newer.GetAddressOf())))) {
    return nullptr;
  }
  return newer;
}

}  // namespace

WebView2Host::WebView2Host(std::string identifier) : identifier_(std::move(identifier)) {}

WebView2Host::~WebView2Host() = default;

std::string WebView2Host::page_transport_script() const {
  // The functions are taken while the document starts, before any page script could replace
  // them and watch the bridge's messages go out.
  return R"js(() => {
  const webview = window.chrome.webview;
  const post = webview.postMessage.bind(webview);
  const listen = webview.addEventListener.bind(webview);
  return {
    send: (text) => post(text),
    listen: (deliver) => listen('message', (event) => deliver(event.data)),
  };
})js";
}

std::expected<void, std::string> WebView2Host::run(const WebViewSetup& setup) {
  if (window_ != nullptr) {
    return std::unexpected("the window is already open");
  }
  auto origin = web::web_origin(setup.start_url);
  if (!origin) {
    return std::unexpected("not an http or https address: " + setup.start_url);
  }
  // Left when run returns, after the COM objects of this run are released below.
  auto apartment = ComApartment::enter();
  if (!apartment) {
    return std::unexpected(apartment.error());
  }
  setup_ = &setup;
  origin_ = std::move(*origin);
  failure_.reset();

  std::expected<void, std::string> outcome = open_main_window();
  if (outcome) {
    outcome = start_web_view();
  }
  if (outcome) {
    MSG message{};
    BOOL received = 0;
    while ((received = GetMessageW(&message, nullptr, 0, 0)) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (received == -1) {
      outcome = std::unexpected(last_error_text("GetMessageW"));
    }
  }
  if (failure_) {
    outcome = std::unexpected(*failure_);
  }
  window_.reset();
  environment_.Reset();
  setup_ = nullptr;
  return outcome;
}

void WebView2Host::post_to_page(std::string_view message) {
  // Before the page has loaded there is nobody to receive it; the page starts every exchange.
  if (web_view_ != nullptr) {
    web_view_->PostWebMessageAsString(to_wide(message).c_str());
  }
}

void WebView2Host::post_task(std::function<void()> task) {
  const std::lock_guard lock(tasks_mutex_);
  tasks_.push_back(std::move(task));
  if (task_window_ != nullptr) {
    PostMessageW(task_window_, kRunTasksMessage, 0, 0);
  }
}

std::expected<void, std::string> WebView2Host::show() {
  if (window_ == nullptr) {
    return window_not_open();
  }
  ShowWindow(window_.get(), SW_SHOW);
  return {};
}

std::expected<void, std::string> WebView2Host::unminimize() {
  if (window_ == nullptr) {
    return window_not_open();
  }
  if (IsIconic(window_.get()) != 0) {
    ShowWindow(window_.get(), SW_RESTORE);
  }
  return {};
}

std::expected<void, std::string> WebView2Host::set_focus() {
  if (window_ == nullptr) {
    return window_not_open();
  }
  // Windows may keep the foreground from a process the user is not working with and flash its
  // taskbar button instead: the system's choice, not a failure.
  SetForegroundWindow(window_.get());
  if (controller_ != nullptr) {
    if (const HRESULT result = controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
        FAILED(result)) {
      return std::unexpected(failure_text("moving the focus into the web view", result));
    }
  }
  return {};
}

std::expected<void, std::string> WebView2Host::set_always_on_top(bool on_top) {
  if (window_ == nullptr) {
    return window_not_open();
  }
  if (SetWindowPos(window_.get(), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) == 0) {
    return std::unexpected(last_error_text("SetWindowPos"));
  }
  return {};
}

std::expected<void, std::string> WebView2Host::open_main_window() {
  const std::wstring title = to_wide(setup_->title);
  auto window = open_window(
      {.class_name = L"CorvaneWindow", .title = title.c_str(), .style = WS_OVERLAPPEDWINDOW},
      *this);
  if (!window) {
    return std::unexpected(window.error());
  }
  window_ = std::move(*window);

  // The size is in logical pixels; the process is per-monitor aware, so it is scaled here to the
  // monitor the window opens on (WM_DPICHANGED keeps it right when the window moves).
  const UINT dpi = GetDpiForWindow(window_.get());
  RECT frame{.left = 0,
             .top = 0,
             .right = MulDiv(setup_->width, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
             .bottom = MulDiv(setup_->height, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
  if (AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi) == 0 ||
      SetWindowPos(window_.get(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) == 0) {
    return std::unexpected(last_error_text("sizing the window"));
  }
  ShowWindow(window_.get(), SW_SHOWDEFAULT);

  const std::lock_guard lock(tasks_mutex_);
  task_window_ = window_.get();
  if (!tasks_.empty()) {
    PostMessageW(task_window_, kRunTasksMessage, 0, 0);
  }
  return {};
}

std::expected<void, std::string> WebView2Host::start_web_view() {
  const auto folder = profile_folder(identifier_);
  if (!folder) {
    return std::unexpected(folder.error());
  }
  const auto result = create_web_view2_environment(
      folder->c_str(), com_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                           IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                           [this](HRESULT created, ICoreWebView2Environment* environment) {
                             on_environment_created(created, environment);
                             return S_OK;
                           })
                           .Get());
  if (!result) {
    return std::unexpected(result.error());
  }
  if (FAILED(*result)) {
    return std::unexpected(environment_failure_text(*result));
  }
  return {};
}

void WebView2Host::on_environment_created(HRESULT result, ICoreWebView2Environment* environment) {
  if (window_ == nullptr) {
    return;  // closed while the runtime started
  }
  if (FAILED(result)) {
    fail(environment_failure_text(result));
    return;
  }
  environment_ = environment;
  const HRESULT requested = environment_->CreateCoreWebView2Controller(
      window_.get(), com_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                         IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                         [this](HRESULT created, ICoreWebView2Controller* controller) {
                           on_controller_created(created, controller);
                           return S_OK;
                         })
                         .Get());
  if (FAILED(requested)) {
    fail(failure_text("creating the web view", requested));
  }
}

void WebView2Host::on_controller_created(HRESULT result, ICoreWebView2Controller* controller) {
  if (window_ == nullptr) {
    if (controller != nullptr) {
      controller->Close();  // closed while the web view was being created
    }
    return;
  }
  if (FAILED(result)) {
    fail(failure_text("creating the web view", result));
    return;
  }
  controller_ = controller;
  if (const HRESULT got = controller_->get_CoreWebView2(&web_view_); FAILED(got)) {
    fail(failure_text("reaching the web view", got));
    return;
  }
  if (auto configured = configure_web_view(); !configured) {
    fail(configured.error());
    return;
  }
  if (auto listening = add_event_handlers(); !listening) {
    fail(listening.error());
    return;
  }
  fit_web_view_to_window();

  // The bridge must be in place before the first page runs a script, so navigation waits for it.
  // The web view runs the script in every document, of any origin; the script checks its origin.
  const HRESULT added = web_view_->AddScriptToExecuteOnDocumentCreated(
      to_wide(setup_->document_start_script).c_str(),
      com_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
          IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
          [this](HRESULT done, LPCWSTR /*id*/) {
            on_document_start_script_added(done);
            return S_OK;
          })
          .Get());
  if (FAILED(added)) {
    fail(failure_text("adding the document start script", added));
  }
}

std::expected<void, std::string> WebView2Host::configure_web_view() {
  // The development build loads the interface from a development server and keeps the
  // developer tools; the shipped build serves its own copy and hides them.
  const BOOL development = setup_->serve ? FALSE : TRUE;
  ComPtr<ICoreWebView2Settings> settings;
  if (const HRESULT result = web_view_->get_Settings(&settings); FAILED(result)) {
    return std::unexpected(failure_text("reading the web view settings", result));
  }
  for (const HRESULT result :
       {settings->put_AreDevToolsEnabled(development),
        settings->put_AreDefaultContextMenusEnabled(development),
        settings->put_IsZoomControlEnabled(FALSE), settings->put_AreHostObjectsAllowed(FALSE),
        settings->put_IsStatusBarEnabled(FALSE), settings->put_IsWebMessageEnabled(TRUE)}) {
    if (FAILED(result)) {
      return std::unexpected(failure_text("configuring the web view", result));
    }
  }
  // Reload, find and print belong to a browser, not to this window. Runtimes older than the
  // switch have no such interface and keep the keys.
  if (const auto keys =
          newer_interface<ICoreWebView2Settings3>(settings, IID_ICoreWebView2Settings3)) {
    if (const HRESULT result = keys->put_AreBrowserAcceleratorKeysEnabled(FALSE); FAILED(result)) {
      return std::unexpected(failure_text("configuring the web view", result));
    }
  }
  return {};
}

std::expected<void, std::string> WebView2Host::add_event_handlers() {
  EventRegistrationToken token{};
  for (const HRESULT result : {
           web_view_->add_WebMessageReceived(
               com_handler<ICoreWebView2WebMessageReceivedEventHandler>(
                   IID_ICoreWebView2WebMessageReceivedEventHandler,
                   [this](ICoreWebView2* /*sender*/,
                          ICoreWebView2WebMessageReceivedEventArgs* args) {
                     on_web_message(args);
                     return S_OK;
                   })
                   .Get(),
               &token),
           web_view_->add_PermissionRequested(
               com_handler<ICoreWebView2PermissionRequestedEventHandler>(
                   IID_ICoreWebView2PermissionRequestedEventHandler,
                   [this](ICoreWebView2* /*sender*/,
                          ICoreWebView2PermissionRequestedEventArgs* args) {
                     on_permission_requested(args);
                     return S_OK;
                   })
                   .Get(),
               &token),
           web_view_->add_NavigationStarting(
               com_handler<ICoreWebView2NavigationStartingEventHandler>(
                   IID_ICoreWebView2NavigationStartingEventHandler,
                   [this](ICoreWebView2* /*sender*/,
                          ICoreWebView2NavigationStartingEventArgs* args) {
                     on_navigation_starting(args);
                     return S_OK;
                   })
                   .Get(),
               &token),
           web_view_->add_NewWindowRequested(
               com_handler<ICoreWebView2NewWindowRequestedEventHandler>(
                   IID_ICoreWebView2NewWindowRequestedEventHandler,
                   [](ICoreWebView2* /*sender*/, ICoreWebView2NewWindowRequestedEventArgs* args) {
                     on_new_window_requested(args);
                     return S_OK;
                   })
                   .Get(),
               &token),
           web_view_->add_ContainsFullScreenElementChanged(
               com_handler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
                   IID_ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                   [this](ICoreWebView2* /*sender*/, IUnknown* /*args*/) {
                     on_full_screen_changed();
                     return S_OK;
                   })
                   .Get(),
               &token),
       }) {
    if (FAILED(result)) {
      return std::unexpected(failure_text("listening to the web view", result));
    }
  }
  if (!setup_->serve) {
    return {};  // another server serves the interface
  }

  const HRESULT listening = web_view_->add_WebResourceRequested(
      com_handler<ICoreWebView2WebResourceRequestedEventHandler>(
          IID_ICoreWebView2WebResourceRequestedEventHandler,
          [this](ICoreWebView2* /*sender*/, ICoreWebView2WebResourceRequestedEventArgs* args) {
            on_resource_requested(args);
            return S_OK;
          })
          .Get(),
      &token);
  if (FAILED(listening)) {
    return std::unexpected(failure_text("listening to the web view's requests", listening));
  }
  // The older filter sees only the top document and same-origin frames; workers need the newer
  // one where the runtime has it.
  const std::wstring every_address = to_wide(origin_ + "/*");
  const auto filters = newer_interface<ICoreWebView2_22>(web_view_, IID_ICoreWebView2_22);
  const HRESULT filtered = filters != nullptr
                               ? filters->AddWebResourceRequestedFilterWithRequestSourceKinds(
                                     every_address.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                                     COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                               : web_view_->AddWebResourceRequestedFilter(
                                     every_address.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  if (FAILED(filtered)) {
    return std::unexpected(failure_text("filtering the web view's requests", filtered));
  }
  return {};
}

void WebView2Host::on_document_start_script_added(HRESULT result) {
  if (web_view_ == nullptr) {
    return;  // closed meanwhile
  }
  if (FAILED(result)) {
    fail(failure_text("adding the document start script", result));
    return;
  }
  if (const HRESULT navigated = web_view_->Navigate(to_wide(setup_->start_url).c_str());
      FAILED(navigated)) {
    fail(failure_text("opening the start page", navigated));
  }
}

void WebView2Host::on_resource_requested(
    ICoreWebView2WebResourceRequestedEventArgs* args) noexcept {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  std::optional<std::string> address;
  if (SUCCEEDED(args->get_Request(&request))) {
    address = read_text([&](LPWSTR* text) { return request->get_Uri(text); });
  }
  ResourceAnswer answer =
      address ? answer_resource_request(*address, origin_, setup_->serve)
              : ResourceAnswer{.status = 400, .reason = L"Bad Request", .headers = {}, .body = {}};
  // The stream holds its own copy of the bytes; the web view reads it after this returns.
  ComPtr<IStream> content;
  content.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                   static_cast<UINT>(answer.body.size())));
  if (content == nullptr) {
    answer = {.status = 500, .reason = L"Internal Server Error", .headers = {}, .body = {}};
  }
  // Unanswered, the request would go on to the network, so every request is answered.
  ComPtr<ICoreWebView2WebResourceResponse> response;
  if (SUCCEEDED(environment_->CreateWebResourceResponse(content.Get(), answer.status,
                                                        answer.reason.c_str(),
                                                        answer.headers.c_str(), &response))) {
    args->put_Response(response.Get());
  }
}

void WebView2Host::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) noexcept {
  const auto source = read_text([&](LPWSTR* text) { return args->get_Source(text); });
  if (!source || !web::is_within_origin(*source, origin_)) {
    return;
  }
  // The transport sends texts only; anything else did not come from it.
  if (const auto text =
          read_text([&](LPWSTR* message) { return args->TryGetWebMessageAsString(message); })) {
    setup_->on_message(*text);
  }
}

void WebView2Host::on_permission_requested(
    ICoreWebView2PermissionRequestedEventArgs* args) noexcept {
  const auto address = read_text([&](LPWSTR* text) { return args->get_Uri(text); });
  COREWEBVIEW2_PERMISSION_KIND kind{};
  if (address && SUCCEEDED(args->get_PermissionKind(&kind)) &&
      allows_permission(*address, origin_, kind)) {
    args->put_State(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
  }
}

void WebView2Host::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) noexcept {
  const auto address = read_text([&](LPWSTR* text) { return args->get_Uri(text); });
  if (!address || !keeps_navigation(*address, origin_)) {
    args->put_Cancel(TRUE);
  }
}

void WebView2Host::on_new_window_requested(
    ICoreWebView2NewWindowRequestedEventArgs* args) noexcept {
  // Handled without a new window: nothing opens inside the application. An https address goes
  // to the person's default browser; any other is refused.
  args->put_Handled(TRUE);
  const auto address = read_text([&](LPWSTR* text) { return args->get_Uri(text); });
  if (address && web::is_https_address(*address)) {
    static_cast<void>(open_in_default_browser(to_wide(*address)));
  }
}

void WebView2Host::on_full_screen_changed() noexcept {
  BOOL full_screen = FALSE;
  if (web_view_ == nullptr || window_ == nullptr ||
      FAILED(web_view_->get_ContainsFullScreenElement(&full_screen))) {
    return;
  }
  // A window that cannot change stays as it is; the page keeps working either way.
  static_cast<void>(full_screen != FALSE ? full_screen_.enter(window_.get())
                                         : full_screen_.leave(window_.get()));
}

void WebView2Host::fail(std::string text) {
  if (!failure_) {
    failure_ = std::move(text);
  }
  window_.reset();  // WM_DESTROY ends the loop
}

void WebView2Host::fit_web_view_to_window() {
  RECT bounds{};
  if (controller_ != nullptr && GetClientRect(window_.get(), &bounds) != 0) {
    controller_->put_Bounds(bounds);
  }
}

void WebView2Host::close_web_view() {
  {
    const std::lock_guard lock(tasks_mutex_);
    task_window_ = nullptr;
  }
  // The web view goes before its parent window does.
  if (controller_ != nullptr) {
    controller_->Close();
  }
  web_view_.Reset();
  controller_.Reset();
}

void WebView2Host::run_tasks() {
  std::vector<std::function<void()>> tasks;
  {
    const std::lock_guard lock(tasks_mutex_);
    tasks.swap(tasks_);
  }
  for (const auto& task : tasks) {
    task();
  }
}

std::optional<LRESULT> WebView2Host::on_window_message(HWND window, UINT message, WPARAM wparam,
                                                       LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      // Minimised, the web view keeps its size and stays visible: a hidden page would have its
      // timers throttled, and a hosted session keeps running while the window is minimised.
      if (wparam != SIZE_MINIMIZED) {
        fit_web_view_to_window();
      }
      return 0;
    case WM_MOVE:
      if (controller_ != nullptr) {
        controller_->NotifyParentWindowPositionChanged();
      }
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case kRunTasksMessage:
      run_tasks();
      return 0;
    case WM_DESTROY:
      close_web_view();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // Closed by the user: the handle is gone, so window_ must not destroy it again.
      if (window_.get() == window) {
        static_cast<void>(window_.release());
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace corvane::platform::windows
