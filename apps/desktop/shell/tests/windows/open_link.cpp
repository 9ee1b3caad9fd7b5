// Opens its one argument in the default browser through the adapter; ends 0 when that started.
// default_browser.test.sh runs it under Wine.

#include <iostream>
#include <string>

#include "platform/windows/wide_text.hpp"
#include "platform/windows/win32_default_browser.hpp"

int main(int argc, char** argv) {
  using namespace corvane::platform::windows;
  if (argc != 2) {
    std::cerr << "usage: open_link ADDRESS\n";
    return 2;
  }
  if (auto opened = open_in_default_browser(to_wide(argv[1])); !opened) {
    std::cerr << opened.error() << '\n';
    return 1;
  }
  return 0;
}
