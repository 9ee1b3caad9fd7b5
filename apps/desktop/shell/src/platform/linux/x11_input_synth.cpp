#include "platform/linux/x11_input_synth.hpp"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "platform/linux/x11_error_trap.hpp"

namespace corvane::platform::x11 {
namespace {

// X has no wheel: a notch away from the user is a click of button 4, towards the user of 5.
constexpr unsigned int kWheelAway = 4;
constexpr unsigned int kWheelTowards = 5;

struct KeyboardMapDeleter {
  void operator()(XkbDescPtr map) const { XkbFreeKeyboard(map, 0, True); }
};

/// The keyboard mapping as the server has it now, and the group the keyboard is in.
struct Keyboard {
  std::unique_ptr<XkbDescRec, KeyboardMapDeleter> map;
  int group = 0;
};

// Read at every key, rather than kept, so that no change by another program is missed: Xlib's
// own copy is refreshed only when the client reads the change's notice.
std::expected<Keyboard, std::string> read_keyboard(Display* display) {
  Keyboard keyboard;
  keyboard.map.reset(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
  XkbStateRec state{};
  if (!keyboard.map || XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
    return std::unexpected("cannot read the keyboard mapping");
  }
  keyboard.group = state.group;
  return keyboard;
}

KeySym named_keysym(NamedKey key) {
  switch (key) {
    case NamedKey::backspace:
      return XK_BackSpace;
    case NamedKey::tab:
      return XK_Tab;
    case NamedKey::enter:
      return XK_Return;
    case NamedKey::shift:
      return XK_Shift_L;
    case NamedKey::control:
      return XK_Control_L;
    case NamedKey::alt:
      return XK_Alt_L;
    case NamedKey::caps_lock:
      return XK_Caps_Lock;
    case NamedKey::escape:
      return XK_Escape;
    case NamedKey::page_up:
      return XK_Prior;
    case NamedKey::page_down:
      return XK_Next;
    case NamedKey::end:
      return XK_End;
    case NamedKey::home:
      return XK_Home;
    case NamedKey::arrow_left:
      return XK_Left;
    case NamedKey::arrow_up:
      return XK_Up;
    case NamedKey::arrow_right:
      return XK_Right;
    case NamedKey::arrow_down:
      return XK_Down;
    case NamedKey::del:
      return XK_Delete;
    case NamedKey::meta:
      return XK_Super_L;
    case NamedKey::f1:
    case NamedKey::f2:
    case NamedKey::f3:
    case NamedKey::f4:
    case NamedKey::f5:
    case NamedKey::f6:
    case NamedKey::f7:
    case NamedKey::f8:
    case NamedKey::f9:
    case NamedKey::f10:
    case NamedKey::f11:
    case NamedKey::f12:
      // Both numberings give the function keys consecutive values.
      return XK_F1 + (std::to_underlying(key) - std::to_underlying(NamedKey::f1));
  }
  std::unreachable();
}

unsigned int x_button(MouseButton button) {
  switch (button) {
    case MouseButton::left:
      return Button1;
    case MouseButton::middle:
      return Button2;
    case MouseButton::right:
      return Button3;
  }
  std::unreachable();
}

// The group whose symbols a key gives while the keyboard is in `group`: a key with fewer groups
// brings the group into its range as the key's own setting says. For keys with a group only.
int group_of_key(const XkbDescRec& map, int keycode, int group) {
  const int groups = XkbKeyNumGroups(&map, keycode);
  if (group < groups) return group;
  const unsigned char info = XkbKeyGroupInfo(&map, keycode);
  switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
      return groups - 1;
    case XkbRedirectIntoRange:
      return XkbOutOfRangeGroupNumber(info) < groups ? XkbOutOfRangeGroupNumber(info) : 0;
    default:
      return group % groups;
  }
}

bool has_symbols(const XkbDescRec& map, int keycode) {
  const KeySym* symbols = XkbKeySymsPtr(&map, keycode);
  return std::any_of(symbols, symbols + XkbKeyNumSyms(&map, keycode),
                     [](KeySym symbol) { return symbol != NoSymbol; });
}

// From the top, where keycodes are least likely to be keys of a real keyboard.
std::optional<KeyCode> unbound_keycode(const XkbDescRec& map) {
  for (int keycode = map.max_key_code; keycode >= map.min_key_code; --keycode) {
    if (!has_symbols(map, keycode)) return static_cast<KeyCode>(keycode);
  }
  return std::nullopt;
}

// Waits for the server to handle what was sent under the trap; `what` names it in the failure.
std::expected<void, std::string> answer(XErrorTrap& trap, const char* what) {
  if (trap.sync()) return std::unexpected(std::string("the X server refused ") + what);
  return {};
}

}  // namespace

// Every operation waits for the server's answer, so closing the session has nothing to send.
class X11InputSynth::Session final : public InputSession {
 public:
  explicit Session(X11InputSynth& synth) : synth_(synth) {}

  std::expected<DisplaySize, std::string> display_size() override { return synth_.display_size(); }
  Result move_to(int x, int y) override { return synth_.move_to(x, y); }
  Result press_button(MouseButton button, bool down) override {
    return synth_.press_button(button, down);
  }
  Result turn_wheel(int notches) override { return synth_.turn_wheel(notches); }
  Result press_key(const platform::Key& key, bool down) override {
    return synth_.press_key(key, down);
  }

 private:
  X11InputSynth& synth_;
};

std::expected<std::unique_ptr<X11InputSynth>, std::string> X11InputSynth::open(
    const std::string& display_name) {
  auto display = open_display(display_name);
  if (!display) return std::unexpected(display.error());
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (XTestQueryExtension(display->get(), &event_base, &error_base, &major, &minor) == False) {
    return std::unexpected("the X server lacks the XTEST extension");
  }
  int opcode = 0;
  major = XkbMajorVersion;
  minor = XkbMinorVersion;
  if (XkbQueryExtension(display->get(), &opcode, &event_base, &error_base, &major, &minor) ==
      False) {
    return std::unexpected("the X server lacks the XKEYBOARD extension");
  }
  return std::make_unique<X11InputSynth>(Key{}, std::move(*display));
}

X11InputSynth::X11InputSynth(Key /*key*/, DisplayHandle display) : display_(std::move(display)) {}

X11InputSynth::~X11InputSynth() {
  if (spares_.empty()) return;
  // Nothing can be reported any more, but an error must not end the process either.
  const XErrorTrap trap(display());
  const auto keyboard = read_keyboard(display());
  if (!keyboard) return;
  forget_rebound_spares(*keyboard->map);
  for (const Spare& spare : spares_) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(display(), spare.keycode, 1, &none, 1);
  }
}

std::expected<std::unique_ptr<InputSession>, std::string> X11InputSynth::open_session() {
  return std::make_unique<Session>(*this);
}

// The root window rather than Xlib's record of the screen, which keeps the size the screen had
// when the connection opened.
std::expected<DisplaySize, std::string> X11InputSynth::display_size() {
  Window root = None;
  int x = 0;
  int y = 0;
  unsigned int width = 0;
  unsigned int height = 0;
  unsigned int border = 0;
  unsigned int depth = 0;
  if (XGetGeometry(display(), DefaultRootWindow(display()), &root, &x, &y, &width, &height, &border,
                   &depth) == 0 ||
      width == 0 || height == 0) {
    return std::unexpected("the X screen has no size");
  }
  return DisplaySize{.width = static_cast<int>(width), .height = static_cast<int>(height)};
}

X11InputSynth::Result X11InputSynth::move_to(int x, int y) {
  XErrorTrap trap(display());
  XTestFakeMotionEvent(display(), DefaultScreen(display()), x, y, CurrentTime);
  return answer(trap, "the pointer move");
}

X11InputSynth::Result X11InputSynth::press_button(MouseButton button, bool down) {
  XErrorTrap trap(display());
  XTestFakeButtonEvent(display(), x_button(button), down ? True : False, CurrentTime);
  return answer(trap, "the mouse button");
}

X11InputSynth::Result X11InputSynth::turn_wheel(int notches) {
  const unsigned int button = notches > 0 ? kWheelTowards : kWheelAway;
  // Counted unsigned, so that the most negative int has a size too; no notch sends nothing.
  const unsigned int clicks =
      notches > 0 ? static_cast<unsigned int>(notches) : 0U - static_cast<unsigned int>(notches);
  XErrorTrap trap(display());
  for (unsigned int click = 0; click < clicks; ++click) {
    XTestFakeButtonEvent(display(), button, True, CurrentTime);
    XTestFakeButtonEvent(display(), button, False, CurrentTime);
  }
  return answer(trap, "the wheel turn");
}

X11InputSynth::Result X11InputSynth::press_key(const platform::Key& key, bool down) {
  const auto* named = std::get_if<NamedKey>(&key);
  // For a character, the keysym of its legacy encoding where one exists, as keymaps name it.
  const KeySym keysym = named != nullptr
                            ? named_keysym(*named)
                            : xkb_utf32_to_keysym(std::get<CharacterKey>(key).character);
  if (keysym == NoSymbol) return std::unexpected("the character has no keysym");
  XErrorTrap trap(display());
  const auto keyboard = read_keyboard(display());
  if (!keyboard) return std::unexpected(keyboard.error());

  // Pressed as it is, without modifiers: the viewer sends its own Shift and the like.
  if (const auto keycode = layout_keycode(*keyboard->map, keyboard->group, keysym)) {
    XTestFakeKeyEvent(display(), *keycode, down ? True : False, CurrentTime);
    return answer(trap, "the key");
  }
  if (named != nullptr) {
    return std::unexpected(std::string("no key ") + XKeysymToString(keysym) + " on this keyboard");
  }
  // The press has typed the character already.
  if (!down) return {};
  if (const Result typed = type_on_spare(*keyboard->map, keysym); !typed) return typed;
  return answer(trap, "the typed character");
}

std::optional<KeyCode> X11InputSynth::layout_keycode(const XkbDescRec& map, int group,
                                                     KeySym keysym) const {
  // Level by level, so that a key giving the symbol unshifted wins over one that needs Shift.
  for (int level = 0;; ++level) {
    bool level_exists = false;
    for (int keycode = map.min_key_code; keycode <= map.max_key_code; ++keycode) {
      if (XkbKeyNumGroups(&map, keycode) == 0 || is_spare(keycode)) continue;
      const int key_group = group_of_key(map, keycode, group);
      if (level >= XkbKeyGroupWidth(&map, keycode, key_group)) continue;
      level_exists = true;
      if (XkbKeySymEntry(&map, keycode, level, key_group) == keysym) {
        return static_cast<KeyCode>(keycode);
      }
    }
    if (!level_exists) return std::nullopt;
  }
}

X11InputSynth::Result X11InputSynth::type_on_spare(const XkbDescRec& map, KeySym keysym) {
  std::optional<Spare> spare = take_spare(map, keysym);
  if (!spare) return std::unexpected("no spare key to type the character on");
  if (spare->keysym != keysym) {
    // On both levels: a held Shift must not change the character, and a single uppercase
    // letter would be taken for its lowercase and uppercase pair.
    std::array<KeySym, 2> levels{keysym, keysym};
    XChangeKeyboardMapping(display(), spare->keycode, static_cast<int>(levels.size()),
                           levels.data(), 1);
    spare->keysym = keysym;
  }
  spares_.push_back(*spare);
  XTestFakeKeyEvent(display(), spare->keycode, True, CurrentTime);
  XTestFakeKeyEvent(display(), spare->keycode, False, CurrentTime);
  return {};
}

// The spare bound to `keysym` already; else, while fewer than kSpareKeycodes are bound, a keycode
// without symbols; else the least recently used. It leaves the list until it is used again.
std::optional<X11InputSynth::Spare> X11InputSynth::take_spare(const XkbDescRec& map,
                                                              KeySym keysym) {
  forget_rebound_spares(map);
  auto taken = std::ranges::find(spares_, keysym, &Spare::keysym);
  if (taken == spares_.end() && spares_.size() < kSpareKeycodes) {
    if (const auto keycode = unbound_keycode(map)) return Spare{.keycode = *keycode};
  }
  if (taken == spares_.end()) taken = spares_.begin();
  if (taken == spares_.end()) return std::nullopt;
  const Spare spare = *taken;
  spares_.erase(taken);
  return spare;
}

// A spare whose symbol is no longer the one bound to it has been given another meaning, by a new
// keymap or another program, and is no longer the synth's to bind or to clear.
void X11InputSynth::forget_rebound_spares(const XkbDescRec& map) {
  std::erase_if(spares_, [&](const Spare& spare) {
    return XkbKeyNumGroups(&map, spare.keycode) == 0 ||
           XkbKeySymEntry(&map, spare.keycode, 0, 0) != spare.keysym;
  });
}

bool X11InputSynth::is_spare(int keycode) const {
  return std::ranges::any_of(spares_, [&](const Spare& spare) { return spare.keycode == keycode; });
}

}  // namespace corvane::platform::x11
