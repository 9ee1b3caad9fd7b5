#pragma once

#include <WebView2.h>
#include <windows.h>

#include <expected>
#include <string>

namespace corvane::platform::windows {

/// Starts a WebView2 environment on the installed runtime and answers what
/// CreateCoreWebView2EnvironmentWithOptions answered. Builds that link the SDK's static loader
/// call it directly; the others load WebView2Loader.dll from the executable's own folder first
/// and fail with a text when that loader cannot be used.
std::expected<HRESULT, std::string> create_web_view2_environment(
    PCWSTR user_data_folder, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace corvane::platform::windows
