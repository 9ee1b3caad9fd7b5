#include <gtest/gtest.h>

// After GoogleTest: the X headers define macros (None, Bool, ...) that clash with its names.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/x11_display.hpp"
#include "platform/linux/x11_input_synth.hpp"
#include "support/hotkey_log.hpp"
#include "x_events.hpp"
#include "x_server.hpp"

namespace corvane::platform::x11 {
namespace {

using test_support::error_of;
using test_support::wait_for_event;
using test_support::XServer;

// Characters of no keyboard layout, whose keysyms are their code points plus 0x01000000.
constexpr char32_t kFirstSmiley = U'\U0001F600';
constexpr KeySym kUnicodeKeysyms = 0x01000000;

/// A keyboard mapping as the core protocol gives it: each keycode's symbols, without trailing
/// NoSymbol entries, at the keycode's index.
using KeyboardMapping = std::vector<std::vector<KeySym>>;

/// The keycodes whose symbols differ from one mapping to the next, with their new symbols.
using MappingChanges = std::map<std::size_t, std::vector<KeySym>>;

MappingChanges changes(const KeyboardMapping& before, const KeyboardMapping& after) {
  MappingChanges changed;
  for (std::size_t keycode = 0; keycode < after.size(); ++keycode) {
    if (keycode >= before.size() || before[keycode] != after[keycode]) {
      changed[keycode] = after[keycode];
    }
  }
  return changed;
}

struct XFreeDeleter {
  void operator()(KeySym* keysyms) const { XFree(keysyms); }
};

/// What a test sees of a key or button event: "Return down", "button 4 up at 15,10".
std::string describe(const XEvent& event) {
  if (event.type == ButtonPress || event.type == ButtonRelease) {
    const XButtonEvent& button = event.xbutton;
    return "button " + std::to_string(button.button) +
           (event.type == ButtonPress ? " down at " : " up at ") + std::to_string(button.x) + "," +
           std::to_string(button.y);
  }
  // The symbol the key gives with the modifiers of the moment, as a client reads it.
  XKeyEvent key = event.xkey;
  KeySym keysym = NoSymbol;
  std::array<char, 16> text{};
  XLookupString(&key, text.data(), static_cast<int>(text.size()), &keysym, nullptr);
  const char* name = XKeysymToString(keysym);
  return std::string(name != nullptr ? name : "NoSymbol") +
         (event.type == KeyPress ? " down" : " up");
}

std::vector<std::string> described(const std::vector<XEvent>& events) {
  std::vector<std::string> descriptions;
  for (const XEvent& event : events) descriptions.push_back(describe(event));
  return descriptions;
}

/// The events of one press and release of a key that gives `keysym`.
std::vector<std::string> keystroke(KeySym keysym) {
  const std::string name = XKeysymToString(keysym);
  return {name + " down", name + " up"};
}

/// The events of `count` clicks of `button` at (x, y) of the window.
std::vector<std::string> clicks(unsigned int button, int count, int x, int y) {
  const std::string where = " at " + std::to_string(x) + "," + std::to_string(y);
  std::vector<std::string> events;
  for (int click = 0; click < count; ++click) {
    events.push_back("button " + std::to_string(button) + " down" + where);
    events.push_back("button " + std::to_string(button) + " up" + where);
  }
  return events;
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class X11InputSynthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = XServer::start(XServer::WindowManager::none);
    ASSERT_TRUE(server) << server.error();
    server_.emplace(std::move(*server));
    auto display = open_display(server_->display_name());
    ASSERT_TRUE(display) << display.error();
    display_ = std::move(*display);
    int opcode = 0;
    int error_base = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    ASSERT_TRUE(
        XkbQueryExtension(this->display(), &opcode, &xkb_event_, &error_base, &major, &minor));
    // As toolkits do: the notices of a new mapping then come before the keys that use it.
    constexpr unsigned int kMappingNotices = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(this->display(), XkbUseCoreKbd, kMappingNotices, kMappingNotices);
    // A key held while the test reads its press must not repeat.
    XAutoRepeatOff(this->display());
    XSync(this->display(), False);
    auto synth = X11InputSynth::open(server_->display_name());
    ASSERT_TRUE(synth) << synth.error();
    synth_ = std::move(*synth);
  }

  Display* display() { return display_.get(); }

  /// A session for one operation, as every command opens its own.
  std::unique_ptr<InputSession> session() { return synth_->open_session().value(); }

  /// Reads events until `wanted` accepts one, bringing this client's copy of the keyboard mapping
  /// up to date at each notice on the way; false when the deadline passes first.
  bool wait_for(const std::function<bool(const XEvent&)>& wanted) {
    return wait_for_event(display(), [&](const XEvent& event) {
      if (event.type != xkb_event_) return wanted(event);
      XkbEvent notice{};
      notice.core = event;
      XkbRefreshKeyboardMapping(&notice.map);
      return false;
    });
  }

  /// Maps a window of the test's connection at (x, y), listening for `events`.
  Window open_window(int x, int y, unsigned int width, unsigned int height, long events) {
    const Window window =
        XCreateSimpleWindow(display(), DefaultRootWindow(display()), x, y, width, height, 0, 0, 0);
    XSelectInput(display(), window, events | StructureNotifyMask);
    XMapWindow(display(), window);
    EXPECT_TRUE(wait_for([&](const XEvent& event) {
      return event.type == MapNotify && event.xmap.window == window;
    }));
    return window;
  }

  /// Maps a window that has the keyboard focus.
  void open_focused_window() {
    const Window window = open_window(0, 0, 100, 100, KeyPressMask | KeyReleaseMask);
    XSetInputFocus(display(), window, RevertToParent, CurrentTime);
    XSync(display(), False);
  }

  /// The next `count` key and button events; fewer when they do not come in time.
  std::vector<XEvent> next_inputs(std::size_t count) {
    std::vector<XEvent> events;
    const auto is_input = [&](const XEvent& event) {
      if (event.type < KeyPress || event.type > ButtonRelease) return false;
      events.push_back(event);
      return true;
    };
    while (events.size() < count && wait_for(is_input)) {
    }
    return events;
  }

  /// Presses and releases the key, each in a session of its own.
  void press_and_release(const Key& key) {
    ASSERT_TRUE(session()->press_key(key, true));
    ASSERT_TRUE(session()->press_key(key, false));
  }

  /// Types a character that no layout has, checks that it arrives, and returns its keycode.
  KeyCode type_smiley(char32_t smiley) {
    press_and_release(CharacterKey{smiley});
    const std::vector<XEvent> events = next_inputs(2);
    EXPECT_EQ(described(events), keystroke(kUnicodeKeysyms + smiley));
    return events.empty() ? 0 : events.front().xkey.keycode;
  }

  /// The keyboard mapping as the server has it now.
  KeyboardMapping keyboard_mapping() {
    int min = 0;
    int max = 0;
    XDisplayKeycodes(display(), &min, &max);
    int width = 0;
    const std::unique_ptr<KeySym, XFreeDeleter> keysyms(
        XGetKeyboardMapping(display(), static_cast<KeyCode>(min), max - min + 1, &width));
    KeyboardMapping mapping(max + 1);
    for (int keycode = min; keycode <= max; ++keycode) {
      const KeySym* first = keysyms.get() + static_cast<std::ptrdiff_t>(keycode - min) * width;
      std::vector<KeySym>& symbols = mapping[keycode];
      symbols.assign(first, first + width);
      while (!symbols.empty() && symbols.back() == NoSymbol) symbols.pop_back();
    }
    return mapping;
  }

  /// The keycodes the server knows that have no symbols.
  std::set<KeyCode> unbound_keycodes() {
    int min = 0;
    int max = 0;
    XDisplayKeycodes(display(), &min, &max);
    const KeyboardMapping mapping = keyboard_mapping();
    std::set<KeyCode> unbound;
    for (int keycode = min; keycode <= max; ++keycode) {
      if (mapping[keycode].empty()) unbound.insert(static_cast<KeyCode>(keycode));
    }
    return unbound;
  }

  /// Gives the key the symbols of the core protocol's order: group 1 unshifted and shifted, then
  /// group 2, as another program may.
  void bind_key(KeyCode keycode, std::vector<KeySym> keysyms) {
    XChangeKeyboardMapping(display(), keycode, static_cast<int>(keysyms.size()), keysyms.data(), 1);
    XSync(display(), False);
  }

  std::optional<XServer> server_;
  /// The test's own connection: it owns the windows and reads what arrives.
  DisplayHandle display_;
  int xkb_event_ = 0;
  std::unique_ptr<X11InputSynth> synth_;
};

TEST_F(X11InputSynthTest, ReportsTheSizeOfTheScreen) {
  const auto size = session()->display_size();
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(size->width, DisplayWidth(display(), DefaultScreen(display())));
  EXPECT_EQ(size->height, DisplayHeight(display(), DefaultScreen(display())));
}

TEST_F(X11InputSynthTest, PutsThePointerOnThePixel) {
  const DisplaySize size = session()->display_size().value();
  const int right = size.width - 1;
  const int bottom = size.height - 1;
  std::vector<std::pair<int, int>> pixels{
      {0, 0}, {right, 0}, {0, bottom}, {right, bottom}, {right / 2, bottom / 2}};
  // A sweep along one row, every pixel of it.
  for (int x = 0; x <= right; ++x) pixels.emplace_back(x, bottom / 3);

  for (const auto& [x, y] : pixels) {
    ASSERT_TRUE(session()->move_to(x, y));
    Window root = None;
    Window child = None;
    std::pair<int, int> pointer;
    int window_x = 0;
    int window_y = 0;
    unsigned int buttons = 0;
    ASSERT_TRUE(XQueryPointer(display(), DefaultRootWindow(display()), &root, &child,
                              &pointer.first, &pointer.second, &window_x, &window_y, &buttons));
    ASSERT_EQ(pointer, std::pair(x, y));
  }
}

TEST_F(X11InputSynthTest, PressesButtonsOnTheWindowUnderThePointer) {
  open_window(200, 150, 40, 30, ButtonPressMask | ButtonReleaseMask);
  ASSERT_TRUE(session()->move_to(215, 160));
  const std::pair<MouseButton, unsigned int> cases[] = {
      {MouseButton::left, 1}, {MouseButton::middle, 2}, {MouseButton::right, 3}};
  for (const auto& [button, x_button] : cases) {
    SCOPED_TRACE(x_button);
    ASSERT_TRUE(session()->press_button(button, true));
    ASSERT_TRUE(session()->press_button(button, false));
    EXPECT_EQ(described(next_inputs(2)), clicks(x_button, 1, 15, 10));
  }
}

TEST_F(X11InputSynthTest, TurnsTheWheelByClicksOfButtonsFourAndFive) {
  open_window(200, 150, 40, 30, ButtonPressMask | ButtonReleaseMask);
  ASSERT_TRUE(session()->move_to(215, 160));
  struct Case {
    int notches;
    unsigned int button;
    int clicks;
  };
  const Case cases[] = {{1, 5, 1}, {2, 5, 2}, {10, 5, 10}, {-1, 4, 1}, {-2, 4, 2}, {0, 4, 0}};
  for (const Case& turn : cases) {
    SCOPED_TRACE(turn.notches);
    ASSERT_TRUE(session()->turn_wheel(turn.notches));
    // A left click after the turn shows where its clicks end.
    ASSERT_TRUE(session()->press_button(MouseButton::left, true));
    ASSERT_TRUE(session()->press_button(MouseButton::left, false));
    const std::vector<std::string> expected =
        clicks(turn.button, turn.clicks, 15, 10) + clicks(1, 1, 15, 10);
    EXPECT_EQ(described(next_inputs(expected.size())), expected);
  }
}

TEST_F(X11InputSynthTest, PressesNamedKeysAsTheirKeysyms) {
  open_focused_window();
  const std::pair<NamedKey, KeySym> cases[] = {
      {NamedKey::backspace, XK_BackSpace},
      {NamedKey::tab, XK_Tab},
      {NamedKey::enter, XK_Return},
      {NamedKey::shift, XK_Shift_L},
      {NamedKey::control, XK_Control_L},
      {NamedKey::alt, XK_Alt_L},
      {NamedKey::caps_lock, XK_Caps_Lock},
      {NamedKey::escape, XK_Escape},
      {NamedKey::page_up, XK_Prior},
      {NamedKey::page_down, XK_Next},
      {NamedKey::end, XK_End},
      {NamedKey::home, XK_Home},
      {NamedKey::arrow_left, XK_Left},
      {NamedKey::arrow_up, XK_Up},
      {NamedKey::arrow_right, XK_Right},
      {NamedKey::arrow_down, XK_Down},
      {NamedKey::del, XK_Delete},
      {NamedKey::meta, XK_Super_L},
      {NamedKey::f1, XK_F1},
      {NamedKey::f2, XK_F2},
      {NamedKey::f3, XK_F3},
      {NamedKey::f4, XK_F4},
      {NamedKey::f5, XK_F5},
      {NamedKey::f6, XK_F6},
      {NamedKey::f7, XK_F7},
      {NamedKey::f8, XK_F8},
      {NamedKey::f9, XK_F9},
      {NamedKey::f10, XK_F10},
      {NamedKey::f11, XK_F11},
      {NamedKey::f12, XK_F12},
  };
  for (const auto& [key, keysym] : cases) {
    SCOPED_TRACE(XKeysymToString(keysym));
    press_and_release(key);
    EXPECT_EQ(described(next_inputs(2)), keystroke(keysym));
  }
}

TEST_F(X11InputSynthTest, PressesACharacterWithTheKeyOfTheLayoutAsItIs) {
  open_focused_window();
  const KeyboardMapping before = keyboard_mapping();
  // The key is pressed without Shift: a viewer sends its own Shift as a key of its own.
  const std::pair<char32_t, KeySym> cases[] = {{U'a', XK_a}, {U'A', XK_a},     {U'7', XK_7},
                                               {U'&', XK_7}, {U' ', XK_space}, {U'?', XK_slash}};
  for (const auto& [character, keysym] : cases) {
    SCOPED_TRACE(XKeysymToString(keysym));
    press_and_release(CharacterKey{character});
    const std::vector<XEvent> events = next_inputs(2);
    EXPECT_EQ(described(events), keystroke(keysym));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().xkey.keycode, XKeysymToKeycode(display(), keysym));
  }
  EXPECT_EQ(changes(before, keyboard_mapping()), MappingChanges{})
      << "a character of the layout was typed by remapping";
}

TEST_F(X11InputSynthTest, TypesACharacterAbsentFromTheLayoutOnItsPressOnly) {
  open_focused_window();
  const std::set<KeyCode> spares = unbound_keycodes();
  const std::pair<char32_t, KeySym> cases[] = {{U'\u0416', XK_Cyrillic_ZHE},
                                               {kFirstSmiley, kUnicodeKeysyms + kFirstSmiley},
                                               {U'\u00E9', XK_eacute},
                                               {U'\u20AC', XK_EuroSign}};
  for (const auto& [character, keysym] : cases) {
    SCOPED_TRACE(XKeysymToString(keysym));
    ASSERT_TRUE(session()->press_key(CharacterKey{character}, true));
    ASSERT_TRUE(session()->press_key(CharacterKey{character}, false));
    // The release sends nothing: the next key is Tab's.
    press_and_release(NamedKey::tab);
    const std::vector<XEvent> events = next_inputs(4);
    EXPECT_EQ(described(events), keystroke(keysym) + keystroke(XK_Tab));
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(spares.contains(events.front().xkey.keycode))
        << "typed on keycode " << events.front().xkey.keycode << ", which had symbols";
  }
}

TEST_F(X11InputSynthTest, RotatesThroughTheSpareKeycodesLeastRecentlyUsedFirst) {
  open_focused_window();
  std::vector<KeyCode> keycodes;
  for (char32_t smiley = kFirstSmiley; smiley < kFirstSmiley + X11InputSynth::kSpareKeycodes;
       ++smiley) {
    keycodes.push_back(type_smiley(smiley));
  }
  EXPECT_EQ(std::set(keycodes.begin(), keycodes.end()).size(), X11InputSynth::kSpareKeycodes);

  // A character on a spare already is typed there again, without a new mapping, and that spare
  // becomes the most recently used: the next new character takes the second one.
  const KeyboardMapping before = keyboard_mapping();
  EXPECT_EQ(type_smiley(kFirstSmiley), keycodes[0]);
  EXPECT_EQ(changes(before, keyboard_mapping()), MappingChanges{});
  EXPECT_EQ(type_smiley(kFirstSmiley + X11InputSynth::kSpareKeycodes), keycodes[1]);
}

TEST_F(X11InputSynthTest, GivesTheSpareKeycodesBackWhenItGoes) {
  open_focused_window();
  const KeyboardMapping before = keyboard_mapping();
  // More characters than spares, so that some spares are bound twice.
  std::set<KeyCode> used;
  for (char32_t smiley = kFirstSmiley; smiley < kFirstSmiley + X11InputSynth::kSpareKeycodes + 3;
       ++smiley) {
    used.insert(type_smiley(smiley));
  }
  // Another program gives one of the spares a meaning of its own; it keeps it.
  const KeyCode taken = *used.begin();
  bind_key(taken, {XK_F13});
  const MappingChanges kept{{taken, keyboard_mapping()[taken]}};
  // The synth's other spares still have its characters.
  ASSERT_NE(changes(before, keyboard_mapping()), kept);

  synth_.reset();
  EXPECT_EQ(changes(before, keyboard_mapping()), kept);
}

TEST_F(X11InputSynthTest, LooksCharactersUpInTheGroupTheKeyboardIsIn) {
  open_focused_window();
  // The key of "a" gets a second group, Cyrillic; the others keep one, which serves every group.
  const KeyCode a_key = XKeysymToKeycode(display(), XK_a);
  const KeyCode s_key = XKeysymToKeycode(display(), XK_s);
  bind_key(a_key, {XK_a, XK_A, XK_Cyrillic_ef, XK_Cyrillic_EF});
  const std::set<KeyCode> spares = unbound_keycodes();
  struct Case {
    unsigned int group;
    char32_t character;
    KeySym keysym;
    /// The key expected to be pressed, or 0 for a spare.
    KeyCode keycode;
  };
  const Case cases[] = {
      {0, U'a', XK_a, a_key},
      {0, U'\u0444', XK_Cyrillic_ef, 0},
      {1, U'\u0444', XK_Cyrillic_ef, a_key},
      {1, U'a', XK_a, 0},
      {1, U's', XK_s, s_key},
  };
  for (const Case& typed : cases) {
    SCOPED_TRACE(XKeysymToString(typed.keysym));
    ASSERT_TRUE(XkbLockGroup(display(), XkbUseCoreKbd, typed.group));
    XSync(display(), False);
    press_and_release(CharacterKey{typed.character});
    const std::vector<XEvent> events = next_inputs(2);
    EXPECT_EQ(described(events), keystroke(typed.keysym));
    ASSERT_FALSE(events.empty());
    if (typed.keycode != 0) {
      EXPECT_EQ(events.front().xkey.keycode, typed.keycode);
    } else {
      EXPECT_TRUE(spares.contains(events.front().xkey.keycode));
    }
  }
}

TEST_F(X11InputSynthTest, FollowsChangesOfTheMappingByOtherPrograms) {
  open_focused_window();
  const KeyCode escape_key = XKeysymToKeycode(display(), XK_Escape);
  bind_key(escape_key, {NoSymbol});
  EXPECT_EQ(error_of(session()->press_key(NamedKey::escape, true)),
            "no key Escape on this keyboard");
  // Nothing was sent: the next key is Tab's.
  press_and_release(NamedKey::tab);
  EXPECT_EQ(described(next_inputs(2)), keystroke(XK_Tab));

  // A character the layout has gained is pressed with its key.
  bind_key(escape_key, {XK_eacute});
  press_and_release(CharacterKey{U'\u00E9'});
  const std::vector<XEvent> events = next_inputs(2);
  EXPECT_EQ(described(events), keystroke(XK_eacute));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().xkey.keycode, escape_key);
}

TEST(X11InputSynthOpenTest, RefusesWhenThereIsNoDisplay) {
  EXPECT_EQ(error_of(X11InputSynth::open(":65000")), "cannot open the X display \":65000\"");
}

}  // namespace
}  // namespace corvane::platform::x11
