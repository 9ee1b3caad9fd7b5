#include "platform/linux/chromium_web_view.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/linux/browser_profile.hpp"
#include "platform/linux/program_start.hpp"
#include "platform/web_response.hpp"
#include "web/byte_encodings.hpp"
#include "web/web_address.hpp"

namespace corvane::platform::posix {
namespace {

using nlohmann::json;

// The function the browser puts on every page of the window; the document-start script takes
// it for the bridge and removes the name.
constexpr std::string_view kBindingName = "__corvaneBinding";

// A request to end the process (SIGTERM, SIGINT, SIGHUP) closes the window the way the user
// would, so the browser never outlives the shell. The handler only records it and wakes the loop.
volatile std::sig_atomic_t end_requested = 0;
std::atomic<int> end_wake_fd{-1};

extern "C" void request_end(int /*signal*/) {
  end_requested = 1;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto woken = ::write(end_wake_fd.load(), &one, sizeof one);
}

// Installs request_end for the signals that ask a process to end, and restores the previous
// handlers when it goes.
class EndRequests {
 public:
  explicit EndRequests(int wake_fd) {
    end_requested = 0;
    end_wake_fd = wake_fd;
    struct sigaction action {};
    action.sa_handler = request_end;
    sigemptyset(&action.sa_mask);
    for (std::size_t at = 0; at < kSignals.size(); ++at) {
      ::sigaction(kSignals[at], &action, &previous_[at]);
    }
  }
  EndRequests(const EndRequests&) = delete;
  EndRequests& operator=(const EndRequests&) = delete;
  ~EndRequests() {
    for (std::size_t at = 0; at < kSignals.size(); ++at) {
      ::sigaction(kSignals[at], &previous_[at], nullptr);
    }
    end_wake_fd = -1;
  }

 private:
  static constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

// The host of an origin ("scheme://host[:port]").
std::string_view host_of(std::string_view origin) {
  const std::string_view authority = origin.substr(origin.find("://") + 3);
  const auto port = authority.rfind(':');
  return port == std::string_view::npos || authority.find(']', port) != std::string_view::npos
             ? authority
             : authority.substr(0, port);
}

std::vector<std::string> browser_arguments(const WebViewSetup& setup, std::string_view origin) {
  std::vector<std::string> arguments{
      "--window-size=" + std::to_string(setup.width) + "," + std::to_string(setup.height),
      "--class=" + setup.title,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--password-store=basic",
      // Sharing this computer's screen is consented to inside the interface, not in a picker.
      "--auto-select-desktop-capture-source=Entire screen",
      // Chromium otherwise lays a bar across the top of the window that warns of the switches
      // the shell relies on (the host resolver rule below, no sandbox as root), pushing the
      // interface down; the browser is the shell's engine here, not a browser a person drives.
      "--test-type",
  };
  if (setup.serve) {
    // The window opens at the interface's address straight away, so the browser starts the
    // page's renderer while it starts up itself; the shell's own navigation, sent with the
    // set-up steps, takes over. The served origin names no server: its host resolves to
    // nothing, so a request that is not intercepted (that first navigation's, made before the
    // interception is on) fails inside the browser instead of reaching whatever listens on
    // this computer.
    arguments.push_back("--app=" + setup.start_url);
    arguments.push_back("--host-resolver-rules=MAP " + std::string(host_of(origin)) + " ~NOTFOUND");
  } else {
    // Another server's page is loaded only once the bridge is in place; a blank page of the
    // right title holds the window until then.
    arguments.push_back("--app=data:text/html,<title>" + setup.title + "</title>");
  }
  // Chromium refuses to run as root inside its sandbox.
  if (::geteuid() == 0) arguments.emplace_back("--no-sandbox");
  return arguments;
}

}  // namespace

ChromiumWebView::ChromiumWebView(std::filesystem::path profile, KeepAbove keep_above)
    : profile_(std::move(profile)), keep_above_(std::move(keep_above)) {}

std::string ChromiumWebView::page_transport_script() const {
  return R"js(() => {
  const binding = globalThis.__corvaneBinding;
  delete globalThis.__corvaneBinding;
  let deliver = () => {};
  Object.defineProperty(globalThis, '__corvaneDeliver', { value: (text) => deliver(text) });
  return { send: (text) => binding(text), listen: (receive) => { deliver = receive; } };
})js";
}

std::expected<void, std::string> ChromiumWebView::run(const WebViewSetup& setup) {
  auto origin = web::web_origin(setup.start_url);
  if (!origin) return std::unexpected("not an http or https address: " + setup.start_url);
  origin_ = std::move(*origin);
  wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake_.get() < 0) return std::unexpected("cannot create the event loop's wake-up");

  const EndRequests end_requests(wake_.get());
  if (auto prepared = prepare_browser_profile(profile_); !prepared) {
    return std::unexpected(prepared.error());
  }
  auto browser = ChromiumProcess::start(profile_, browser_arguments(setup, origin_));
  if (!browser) return std::unexpected(browser.error());
  const int commands = browser->commands_fd();
  const int events = browser->events_fd();
  window_.emplace(Window{.browser = std::move(*browser),
                         .pipe = DevToolsPipe(commands, events),
                         .target_id = {},
                         .session_id = {},
                         .window_id = 0});

  if (auto opened = open_window(setup); !opened) {
    window_.reset();
    return std::unexpected("cannot open the window: " + opened.error());
  }

  std::array<pollfd, 2> watched{pollfd{.fd = events, .events = POLLIN, .revents = 0},
                                pollfd{.fd = wake_.get(), .events = POLLIN, .revents = 0}};
  while (true) {
    while (auto message = window_->pipe.next_message()) handle(*message, setup);
    if (failure_) {
      window_.reset();
      return std::unexpected(*failure_);
    }
    run_posted_tasks();
    if (end_requested != 0) close_window();
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      window_.reset();
      return std::unexpected("the event loop failed: " + reason);
    }
    if (watched[1].revents != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const auto drained = ::read(wake_.get(), &count, sizeof count);
    }
    // The browser ends when its window closes; so does the application.
    if (watched[0].revents != 0 && !window_->pipe.read_available()) break;
  }
  window_->browser.wait();
  window_.reset();
  return {};
}

std::expected<void, std::string> ChromiumWebView::open_window(const WebViewSetup& setup) {
  // Every page the browser opens is attached to: the window's own at once, and each later one
  // held before it loads anything, so that a window the page opens can be closed unseen.
  const auto attaching =
      window_->pipe.send("Target.setAutoAttach", {{"autoAttach", true},
                                                  {"waitForDebuggerOnStart", true},
                                                  {"flatten", true},
                                                  {"filter", json::array({{{"type", "page"}}})}});
  // The browser reports the pages it attaches to before it answers.
  auto attached = window_->pipe.wait_for([attaching](const json& message) {
    return message.value("id", std::int64_t{0}) == attaching ||
           (message.value("method", "") == "Target.attachedToTarget" &&
            message.at("params").value("targetInfo", json::object()).value("type", "") == "page");
  });
  if (!attached) return std::unexpected("Target.setAutoAttach: " + attached.error());
  if (attached->contains("error")) {
    return std::unexpected("Target.setAutoAttach: " +
                           attached->at("error").value("message", "failed"));
  }
  if (!attached->contains("params")) return std::unexpected("the browser opened no page");
  window_->session_id = attached->at("params").value("sessionId", "");
  window_->target_id =
      attached->at("params").value("targetInfo", json::object()).value("targetId", "");

  // The set-up commands go out at once. The page-side ones take effect in the renderer, which
  // may still be starting, so the interface's document waits until all of them are answered:
  // its request is held (or, for another server's page, the navigation not yet sent).
  send_then("Browser.getWindowForTarget", {{"targetId", window_->target_id}}, false,
            [this](const std::expected<json, std::string>& answer) {
              if (answer) {
                window_->window_id = answer->value("windowId", 0);
              } else {
                failure_ = "cannot open the window: " + answer.error();
              }
            });
  std::vector<std::pair<std::string_view, json>> steps{
      {"Runtime.addBinding", {{"name", kBindingName}}},
      {"Runtime.enable", json::object()},
      // Scripts for new documents take effect only with the page domain on, which also reports
      // the windows the page opens.
      {"Page.enable", json::object()},
      {"Page.addScriptToEvaluateOnNewDocument", {{"source", setup.document_start_script}}},
      // Without this grant the page cannot reach a service on this computer.
      {"Browser.grantPermissions",
       {{"origin", origin_},
        {"permissions", {"loopbackNetwork", "clipboardReadWrite", "clipboardSanitizedWrite"}}}},
  };
  if (setup.serve) {
    steps.emplace_back("Fetch.enable",
                       json{{"patterns", json::array({{{"urlPattern", origin_ + "/*"}}})}});
  }
  setting_up_ = steps.size();
  for (auto& [method, params] : steps) {
    const bool intercepting = method == "Fetch.enable";
    send_then(method, std::move(params), !method.starts_with("Browser."),
              [this, &setup, intercepting](const std::expected<json, std::string>& answer) {
                if (!answer) {
                  failure_ = "cannot open the window: " + answer.error();
                  return;
                }
                // Once its requests are intercepted, the interface's own page may start
                // loading: the browser sets up its renderer meanwhile.
                if (intercepting) navigate(setup);
                if (--setting_up_ == 0) set_up(setup);
              });
  }
  return {};
}

void ChromiumWebView::navigate(const WebViewSetup& setup) {
  // Not awaited: the navigation's requests come back as events that the loop answers.
  window_->pipe.send("Page.navigate", {{"url", setup.start_url}}, window_->session_id);
}

void ChromiumWebView::set_up(const WebViewSetup& setup) {
  if (!setup.serve) navigate(setup);
  for (const auto& request : std::exchange(held_, {})) fulfil(request, setup);
}

void ChromiumWebView::handle(const json& message, const WebViewSetup& setup) {
  if (message.contains("id")) {
    const auto awaited = awaiting_.find(message.value("id", std::int64_t{0}));
    if (awaited == awaiting_.end()) return;
    const auto then = std::move(awaited->second);
    awaiting_.erase(awaited);
    if (message.contains("error")) {
      then(std::unexpected(message.at("error").value("message", "failed")));
    } else {
      then(message.value("result", json::object()));
    }
    return;
  }
  const std::string method = message.value("method", "");
  const json params = message.value("params", json::object());
  if (method == "Fetch.requestPaused") {
    if (setting_up_ > 0) {
      held_.push_back(message);
    } else {
      fulfil(message, setup);
    }
  } else if (method == "Runtime.bindingCalled") {
    const auto context = context_origins_.find(params.value("executionContextId", 0));
    if (params.value("name", "") == kBindingName && context != context_origins_.end() &&
        context->second == origin_) {
      setup.on_message(params.value("payload", ""));
    }
  } else if (method == "Runtime.executionContextCreated") {
    const json context = params.value("context", json::object());
    context_origins_[context.value("id", 0)] = context.value("origin", "");
    if (!fitted_ && context.value("origin", "") == origin_) fit_window(setup);
  } else if (method == "Runtime.executionContextDestroyed") {
    context_origins_.erase(params.value("executionContextId", 0));
  } else if (method == "Runtime.executionContextsCleared") {
    context_origins_.clear();
  } else if (method == "Page.windowOpen" && message.value("sessionId", "") == window_->session_id) {
    // Without a user gesture the browser blocks the window, so only a gesture's window follows.
    if (params.value("userGesture", false)) opening_ = params.value("url", "");
  } else if (method == "Target.attachedToTarget") {
    leave_application(params);
  } else if (method == "Target.detachedFromTarget" &&
             params.value("sessionId", "") == window_->session_id) {
    close_window();
  }
}

// A window the page opens never shows inside the application: it is closed before it loads, and
// its address, when it is an https one, goes to the person's default browser instead. Any other
// page carries on untouched.
void ChromiumWebView::leave_application(const json& attached) {
  const json target = attached.value("targetInfo", json::object());
  if (target.value("openerId", "") != window_->target_id) {
    const std::string session = attached.value("sessionId", "");
    window_->pipe.send("Runtime.runIfWaitingForDebugger", json::object(), session);
    window_->pipe.send("Target.detachFromTarget", {{"sessionId", session}});
    return;
  }
  window_->pipe.send("Target.closeTarget", {{"targetId", target.value("targetId", "")}});
  const auto address = std::exchange(opening_, std::nullopt);
  // Nobody waits for the outcome: a link that does not open is all the person would see.
  if (address && web::is_https_address(*address)) {
    [[maybe_unused]] const auto started = start_detached("xdg-open", {*address});
  }
}

// The size asked for is the page's; the window adds its own frame around it, which is known
// only once the window has been laid out, as it has when the interface's first script context
// appears.
void ChromiumWebView::fit_window(const WebViewSetup& setup) {
  fitted_ = true;
  send_then(
      "Runtime.evaluate",
      {{"expression", "[outerWidth - innerWidth, outerHeight - innerHeight]"},
       {"returnByValue", true}},
      true, [this, width = setup.width, height = setup.height](const auto& measured) {
        if (!measured) return;
        const json frame = measured->value("result", json::object()).value("value", json());
        if (!frame.is_array() || frame.size() != 2 || !frame[0].is_number_integer() ||
            !frame[1].is_number_integer()) {
          return;
        }
        window_->pipe.send(
            "Browser.setWindowBounds",
            {{"windowId", window_->window_id},
             {"bounds",
              {{"width", width + frame[0].get<int>()}, {"height", height + frame[1].get<int>()}}}});
      });
}

void ChromiumWebView::fulfil(const json& paused, const WebViewSetup& setup) {
  const json params = paused.value("params", json::object());
  const std::string request_id = params.value("requestId", "");
  const std::string url = params.value("request", json::object()).value("url", "");
  const std::string session = paused.value("sessionId", "");
  if (!web::is_within_origin(url, origin_)) {
    window_->pipe.send("Fetch.continueRequest", {{"requestId", request_id}}, session);
    return;
  }
  const WebResponse served = setup.serve(std::string_view(url).substr(origin_.size()));
  json headers = json::array();
  for (const auto& [name, value] : response_headers(served)) {
    headers.push_back({{"name", name}, {"value", value}});
  }
  window_->pipe.send("Fetch.fulfillRequest",
                     {{"requestId", request_id},
                      {"responseCode", 200},
                      {"responseHeaders", std::move(headers)},
                      {"body", web::base64_encode(served.bytes)}},
                     session);
}

// Once the window is gone the browser has nothing left to do; its end ends the loop.
void ChromiumWebView::close_window() {
  if (closing_) return;
  closing_ = true;
  window_->pipe.send("Browser.close");
}

void ChromiumWebView::post_to_page(std::string_view message) {
  if (!window_) return;
  // A JSON string is a JavaScript string literal, so the text arrives unchanged.
  window_->pipe.send(
      "Runtime.evaluate",
      {{"expression", "globalThis.__corvaneDeliver?.(" + json(message).dump() + ")"}},
      window_->session_id);
}

void ChromiumWebView::post_task(std::function<void()> task) {
  {
    const std::scoped_lock lock(tasks_mutex_);
    tasks_.push_back(std::move(task));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto woken = ::write(wake_.get(), &one, sizeof one);
}

void ChromiumWebView::run_posted_tasks() {
  std::vector<std::function<void()>> due;
  {
    const std::scoped_lock lock(tasks_mutex_);
    due.swap(tasks_);
  }
  for (auto& task : due) task();
}

void ChromiumWebView::send_then(std::string_view method, json params, bool on_page, Answered then) {
  const auto id = window_->pipe.send(method, std::move(params), on_page ? window_->session_id : "");
  awaiting_.emplace(id, [method = std::string(method),
                         then = std::move(then)](const std::expected<json, std::string>& answer) {
    if (answer) {
      then(answer);
    } else {
      then(std::unexpected(method + ": " + answer.error()));
    }
  });
}

std::expected<json, std::string> ChromiumWebView::call(std::string_view method, json params,
                                                       bool on_page) {
  if (!window_) return std::unexpected("the window is not open");
  return window_->pipe.call(method, std::move(params), on_page ? window_->session_id : "");
}

// The browser's window cannot be hidden (hiding is refused to the page), so it is shown.
std::expected<void, std::string> ChromiumWebView::show() {
  if (!window_) return std::unexpected("the window is not open");
  return {};
}

std::expected<void, std::string> ChromiumWebView::unminimize() {
  auto bounds = call("Browser.getWindowBounds", {{"windowId", window_ ? window_->window_id : 0}});
  if (!bounds) return std::unexpected(bounds.error());
  if (bounds->value("bounds", json::object()).value("windowState", "") != "minimized") return {};
  auto restored = call("Browser.setWindowBounds",
                       {{"windowId", window_->window_id}, {"bounds", {{"windowState", "normal"}}}});
  if (!restored) return std::unexpected(restored.error());
  return {};
}

std::expected<void, std::string> ChromiumWebView::set_focus() {
  if (auto restored = unminimize(); !restored) return restored;
  auto raised = call("Page.bringToFront", json::object(), true);
  if (!raised) return std::unexpected(raised.error());
  return {};
}

std::expected<void, std::string> ChromiumWebView::set_always_on_top(bool on_top) {
  if (!window_) return std::unexpected("the window is not open");
  return keep_above_(window_->browser.pid(), on_top);
}

}  // namespace corvane::platform::posix
