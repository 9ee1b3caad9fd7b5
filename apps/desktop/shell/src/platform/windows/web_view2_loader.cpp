#include "platform/windows/web_view2_loader.hpp"

#ifdef CORVANE_WEBVIEW2_LOADER_DLL
#include <string_view>
#include <vector>

#include "platform/windows/windows_error.hpp"
#endif

namespace corvane::platform::windows {

#ifdef CORVANE_WEBVIEW2_LOADER_DLL
namespace {

constexpr std::wstring_view kLoaderName = L"WebView2Loader.dll";

/// The full path of the loader beside the executable: never a copy found elsewhere on the
/// search path.
std::wstring loader_path() {
  std::vector<wchar_t> path(MAX_PATH);
  while (true) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      std::wstring folder(path.data(), length);
      return folder.substr(0, folder.find_last_of(L'\\') + 1) + std::wstring(kLoaderName);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::expected<HRESULT, std::string> create_web_view2_environment(
    PCWSTR user_data_folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Loaded once and kept for the life of the process, as a linked loader would be.
  static const HMODULE loader =
      LoadLibraryExW(loader_path().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (loader == nullptr) {
    return std::unexpected(last_error_text("loading WebView2Loader.dll"));
  }
  const auto create = reinterpret_cast<decltype(&CreateCoreWebView2EnvironmentWithOptions)>(
      reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (create == nullptr) {
    return std::unexpected(last_error_text("finding the WebView2 loader's entry"));
  }
  return create(nullptr, user_data_folder, nullptr, handler);
}

#else

std::expected<HRESULT, std::string> create_web_view2_environment(
    PCWSTR user_data_folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, user_data_folder, nullptr, handler);
}

#endif

}  // namespace corvane::platform::windows
