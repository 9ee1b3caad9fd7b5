#include "platform/windows/win32_hotkey_service.hpp"

#include <algorithm>
#include <utility>

#include "platform/windows/hotkey_code.hpp"
#include "platform/windows/windows_error.hpp"

namespace corvane::platform::windows {
namespace {

/// Runs a Call sent from another thread: wparam points to the call, lparam to its result.
constexpr UINT kCallMessage = WM_APP + 1;
/// Ends the service thread's message loop.
constexpr UINT kStopMessage = WM_APP + 2;

/// RegisterHotKey takes application ids up to 0xBFFF.
constexpr int kLastHotkeyId = 0xBFFF;

/// RegisterHotKey reports only presses; the release is noticed by polling the key this often
/// while it is held.
constexpr UINT kReleasePollMilliseconds = 20;

bool key_is_down(UINT virtual_key) {
  // The state's most significant bit is set while the key is down.
  return GetAsyncKeyState(static_cast<int>(virtual_key)) < 0;
}

}  // namespace

std::expected<std::unique_ptr<Win32HotkeyService>, std::string> Win32HotkeyService::start() {
  auto service = std::make_unique<Win32HotkeyService>(StartKey{});
  std::promise<std::expected<void, std::string>> opened;
  auto window_opened = opened.get_future();
  service->thread_ = std::jthread(
      [&owner = *service, opened = std::move(opened)]() mutable { owner.run(std::move(opened)); });
  if (auto result = window_opened.get(); !result) {
    return std::unexpected(result.error());
  }
  return service;
}

Win32HotkeyService::Win32HotkeyService(StartKey /*key*/) {}

Win32HotkeyService::~Win32HotkeyService() {
  if (window_ != nullptr) {
    PostMessageW(window_, kStopMessage, 0, 0);
  }
  // thread_ joins here, after the thread has released the hotkeys and destroyed its window.
}

std::expected<void, std::string> Win32HotkeyService::register_hotkey(const Accelerator& accelerator,
                                                                     Listener listener) {
  return call_on_service_thread([&]() { return add(accelerator, std::move(listener)); });
}

std::expected<void, std::string> Win32HotkeyService::unregister_hotkey(
    const Accelerator& accelerator) {
  return call_on_service_thread([&]() { return remove(accelerator); });
}

void Win32HotkeyService::run(std::promise<std::expected<void, std::string>> opened) {
  auto window = open_window({.class_name = L"CorvaneHotkeys", .parent = HWND_MESSAGE}, *this);
  if (!window) {
    opened.set_value(std::unexpected(window.error()));
    return;
  }
  window_ = window->get();
  opened.set_value({});

  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchMessageW(&message);
  }
  for (const auto& entry : registrations_) {
    UnregisterHotKey(window_, entry.first);
  }
  registrations_.clear();
}

std::expected<void, std::string> Win32HotkeyService::call_on_service_thread(const Call& call) {
  // SendMessage runs the call on the thread that owns the window and waits for it; from that
  // thread itself (a listener) it is a direct call. Either way the registrations are only ever
  // touched by the service thread, so they need no lock.
  std::expected<void, std::string> result;
  SendMessageW(window_, kCallMessage, reinterpret_cast<WPARAM>(&call),
               reinterpret_cast<LPARAM>(&result));
  return result;
}

std::expected<void, std::string> Win32HotkeyService::add(const Accelerator& accelerator,
                                                         Listener listener) {
  const auto code = hotkey_code(accelerator);
  if (!code) {
    return std::unexpected(code.error());
  }
  if (find(accelerator) != registrations_.end()) {
    return std::unexpected("hotkey is already registered");
  }
  if (std::cmp_greater_equal(registrations_.size(), kLastHotkeyId)) {
    return std::unexpected("too many hotkeys");
  }
  // Ids are not reused at once, so that a WM_HOTKEY or WM_TIMER still queued for a released
  // hotkey cannot reach a new one.
  do {
    last_id_ = last_id_ % kLastHotkeyId + 1;
  } while (registrations_.contains(last_id_));

  // MOD_NOREPEAT: holding the combination gives one press, not a stream of them.
  if (RegisterHotKey(window_, last_id_, code->modifiers | MOD_NOREPEAT, code->virtual_key) == 0) {
    if (GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED) {
      return std::unexpected("hotkey is taken by another program");
    }
    return std::unexpected(last_error_text("RegisterHotKey"));
  }
  registrations_.emplace(last_id_, Registration{.accelerator = accelerator,
                                                .virtual_key = code->virtual_key,
                                                .listener = std::move(listener)});
  return {};
}

std::expected<void, std::string> Win32HotkeyService::remove(const Accelerator& accelerator) {
  const auto found = find(accelerator);
  if (found == registrations_.end()) {
    return std::unexpected("hotkey is not registered");
  }
  const int id = found->first;
  KillTimer(window_, static_cast<UINT_PTR>(id));
  registrations_.erase(found);
  if (UnregisterHotKey(window_, id) == 0) {
    return std::unexpected(last_error_text("UnregisterHotKey"));
  }
  return {};
}

std::map<int, Win32HotkeyService::Registration>::iterator Win32HotkeyService::find(
    const Accelerator& accelerator) {
  return std::ranges::find_if(
      registrations_, [&](const auto& entry) { return entry.second.accelerator == accelerator; });
}

void Win32HotkeyService::on_hotkey(int id) {
  const auto found = registrations_.find(id);
  if (found == registrations_.end()) {
    return;
  }
  if (found->second.held) {
    // Released and pressed again between two polls: report the release first, so that every
    // press is followed by exactly one release.
    found->second.held = false;
    KillTimer(window_, static_cast<UINT_PTR>(id));
    report(id, HotkeyState::released);
  }
  const auto still = registrations_.find(id);
  if (still == registrations_.end()) {
    return;
  }
  if (SetTimer(window_, static_cast<UINT_PTR>(id), kReleasePollMilliseconds, nullptr) != 0) {
    still->second.held = true;
    report(id, HotkeyState::pressed);
  } else {
    // Without the poll no release would ever follow the press.
    report(id, HotkeyState::pressed);
    report(id, HotkeyState::released);
  }
}

void Win32HotkeyService::on_release_poll(int id) {
  const auto found = registrations_.find(id);
  if (found == registrations_.end() || !found->second.held) {
    KillTimer(window_, static_cast<UINT_PTR>(id));
    return;
  }
  if (!key_is_down(found->second.virtual_key)) {
    KillTimer(window_, static_cast<UINT_PTR>(id));
    found->second.held = false;
    report(id, HotkeyState::released);
  }
}

void Win32HotkeyService::report(int id, HotkeyState state) {
  const auto found = registrations_.find(id);
  if (found == registrations_.end()) {
    return;
  }
  // A copy: the listener may unregister its own hotkey, which destroys the stored one.
  const Listener listener = found->second.listener;
  listener(state);
}

std::optional<LRESULT> Win32HotkeyService::on_window_message(HWND /*window*/, UINT message,
                                                             WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kCallMessage:
      *reinterpret_cast<std::expected<void, std::string>*>(lparam) =
          (*reinterpret_cast<const Call*>(wparam))();
      return 0;
    case WM_HOTKEY:
      on_hotkey(static_cast<int>(wparam));
      return 0;
    case WM_TIMER:
      on_release_poll(static_cast<int>(wparam));
      return 0;
    case kStopMessage:
      PostQuitMessage(0);
      return 0;
    default:
      return std::nullopt;
  }
}

}  // namespace corvane::platform::windows
