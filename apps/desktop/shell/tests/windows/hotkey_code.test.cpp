#include "platform/windows/hotkey_code.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace corvane::platform::windows {

// Lets failure messages show the flags and the key.
void PrintTo(const HotkeyCode& code, std::ostream* out) {
  *out << "modifiers " << code.modifiers << ", virtual key " << code.virtual_key;
}

namespace {

struct Mapped {
  std::string_view accelerator;
  HotkeyCode code;

  friend void PrintTo(const Mapped& mapped, std::ostream* out) { *out << mapped.accelerator; }
};

class MappedAccelerator : public ::testing::TestWithParam<Mapped> {};

TEST_P(MappedAccelerator, GivesRegisterHotKeyItsModifiersAndVirtualKey) {
  const auto& expected = GetParam();
  const auto code = hotkey_code(parse_accelerator(expected.accelerator).value());
  ASSERT_TRUE(code) << code.error();
  EXPECT_EQ(*code, expected.code);
}

// The modifier bits of an accelerator and of RegisterHotKey differ for Control and Alt; the keys
// are the ends of each range and the named keys whose virtual key has another name.
INSTANTIATE_TEST_SUITE_P(
    Combinations, MappedAccelerator,
    ::testing::Values(Mapped{"Control+F4", {MOD_CONTROL, VK_F4}},
                      Mapped{"Alt+F1", {MOD_ALT, VK_F1}},
                      Mapped{"Control+Alt+F24", {MOD_CONTROL | MOD_ALT, VK_F24}},
                      Mapped{"Shift+Super+0", {MOD_SHIFT | MOD_WIN, '0'}},
                      Mapped{"Alt+9", {MOD_ALT, '9'}}, Mapped{"Control+a", {MOD_CONTROL, 'A'}},
                      Mapped{"Control+Z", {MOD_CONTROL, 'Z'}},
                      Mapped{"Control+Alt+Shift+Super+Enter",
                             {MOD_CONTROL | MOD_ALT | MOD_SHIFT | MOD_WIN, VK_RETURN}},
                      Mapped{"Control+Backspace", {MOD_CONTROL, VK_BACK}},
                      Mapped{"Control+PageUp", {MOD_CONTROL, VK_PRIOR}},
                      Mapped{"Control+PageDown", {MOD_CONTROL, VK_NEXT}},
                      Mapped{"Control+Left", {MOD_CONTROL, VK_LEFT}}));

TEST(HotkeyCodeTest, RefusesKeysOutsideTheCanonicalSpelling) {
  for (const std::string_view key : {"F25", "F0", "F04", "f4", "a", "Plus", "", "Fx"}) {
    const auto code = hotkey_code(Accelerator{kControl, std::string(key)});
    ASSERT_FALSE(code) << key;
    EXPECT_EQ(code.error(), "unknown key: " + std::string(key));
  }
}

}  // namespace
}  // namespace corvane::platform::windows
