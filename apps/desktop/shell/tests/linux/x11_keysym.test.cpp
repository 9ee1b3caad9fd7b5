#include <gtest/gtest.h>

// After GoogleTest: the X headers define macros (None, Bool, ...) that clash with its names.
#include <X11/keysym.h>

#include <string_view>
#include <utility>

#include "platform/linux/x11_keysym.hpp"

namespace corvane::platform::x11 {
namespace {

// Letters, digits and F-keys go through the keysym names; named keys through our own table.
TEST(X11KeysymTest, MapsCanonicalKeyNames) {
  const std::pair<std::string_view, KeySym> cases[] = {
      {"A", XK_A},
      {"Z", XK_Z},
      {"0", XK_0},
      {"9", XK_9},
      {"F1", XK_F1},
      {"F12", XK_F12},
      {"F24", XK_F24},
      {"Enter", XK_Return},
      {"PageDown", XK_Page_Down},
      {"ArrowUp", XK_Up},
  };
  for (const auto& [key, keysym] : cases) {
    EXPECT_EQ(keysym_of(key), keysym) << key;
  }
}

TEST(X11KeysymTest, RefusesEveryOtherSpelling) {
  // Keysym names that are not the canonical spelling are refused as well.
  for (const std::string_view key : {"", "a", "AA", "F0", "F01", "F25", "F-1", "F1x", "Foo",
                                     "space", "Return", "Page_Up", "KP_1", "Up", "ä"}) {
    EXPECT_EQ(keysym_of(key), std::nullopt) << key;
  }
}

}  // namespace
}  // namespace corvane::platform::x11
