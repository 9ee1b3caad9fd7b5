/*
 * Maps command names from the page to handlers and runs them against the gate, the secret store,
 * the window and the hotkeys. A call passes the window check, the name lookup and the check of its
 * argument record before its handler runs. Handlers read their arguments first and act last, so a
 * refused argument leaves nothing half done. Results become JSON, with null for commands that have
 * nothing to return.
 */
#include "commands/command_surface.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "commands/arguments.hpp"

namespace corvane::commands {
namespace {

using nlohmann::json;
using Outcome = std::expected<json, std::string>;
using Handler = Outcome (*)(const CommandSurface::Setup&, const Arguments&);

// Other operations of these facilities exist (hide, close, resize, unregister all, ...) but the
// page may not use them; they are refused as not allowed rather than as unknown.
constexpr std::array<std::string_view, 2> kGuardedPrefixes{"plugin:window|",
                                                           "plugin:global-shortcut|"};

// Turns success without a value into JSON null, so that such commands fit the common Outcome type.
Outcome unit(const std::expected<void, std::string>& result) {
  if (!result) return std::unexpected(result.error());
  return json(nullptr);
}

Outcome grant_input(const CommandSurface::Setup& setup, const Arguments& arguments) {
  const auto mouse = arguments.boolean("mouse");
  if (!mouse) return std::unexpected(mouse.error());
  const auto keyboard = arguments.boolean("keyboard");
  if (!keyboard) return std::unexpected(keyboard.error());
  return unit(setup.gate.grant(*mouse, *keyboard));
}

Outcome revoke_input(const CommandSurface::Setup& setup, const Arguments& /*arguments*/) {
  return unit(setup.gate.revoke());
}

Outcome apply_input(const CommandSurface::Setup& setup, const Arguments& arguments) {
  const auto event = arguments.input_event("event");
  if (!event) return std::unexpected(event.error());
  return unit(setup.gate.apply(*event));
}

// A missing or null value is accepted and reaches the store as an empty optional; a value of
// another type is refused before the store is touched.
Outcome secret_save(const CommandSurface::Setup& setup, const Arguments& arguments) {
  const auto value = arguments.optional_string("value");
  if (!value) return std::unexpected(value.error());
  return unit(setup.secrets.save(*value));
}

// Null means that nothing is stored, which the page can tell from a stored empty string and from
// an error.
Outcome secret_load(const CommandSurface::Setup& setup, const Arguments& /*arguments*/) {
  const auto stored = setup.secrets.load();
  if (!stored) return std::unexpected(stored.error());
  return *stored ? json(**stored) : json(nullptr);
}

/// Every window operation names its window; there is only the one.
std::expected<void, std::string> check_window(const CommandSurface::Setup& setup,
                                              const Arguments& arguments) {
  const auto label = arguments.string("label");
  if (!label) return std::unexpected(label.error());
  if (*label != setup.window_label) return std::unexpected("window `" + *label + "` not found");
  return {};
}

// The operation is a template argument, so each instance is a plain function that fits the Handler
// pointer in the table. Only operations without parameters fit this signature.
template <std::expected<void, std::string> (platform::WindowControl::*operation)()>
Outcome window_operation(const CommandSurface::Setup& setup, const Arguments& arguments) {
  if (const auto window = check_window(setup, arguments); !window) {
    return std::unexpected(window.error());
  }
  return unit((setup.window.*operation)());
}

// Has its own handler because the operation takes a flag. The window label is checked first, so a
// call with a wrong label and a bad flag reports the label.
Outcome set_always_on_top(const CommandSurface::Setup& setup, const Arguments& arguments) {
  if (const auto window = check_window(setup, arguments); !window) {
    return std::unexpected(window.error());
  }
  const auto on_top = arguments.boolean("value");
  if (!on_top) return std::unexpected(on_top.error());
  return unit(setup.window.set_always_on_top(*on_top));
}

// Both arguments are read before anything is registered, so a valid list with a bad channel
// registers no hotkey.
Outcome register_hotkeys(const CommandSurface::Setup& setup, const Arguments& arguments) {
  const auto shortcuts = arguments.strings("shortcuts");
  if (!shortcuts) return std::unexpected(shortcuts.error());
  const auto channel = arguments.channel("handler");
  if (!channel) return std::unexpected(channel.error());
  return unit(setup.hotkeys.register_hotkeys(*shortcuts, *channel));
}

Outcome unregister_hotkeys(const CommandSurface::Setup& setup, const Arguments& arguments) {
  const auto shortcuts = arguments.strings("shortcuts");
  if (!shortcuts) return std::unexpected(shortcuts.error());
  return unit(setup.hotkeys.unregister_hotkeys(*shortcuts));
}

struct Command {
  std::string_view name;
  Handler handler;
};

// The size must match the number of entries. With a larger size the spare entries would have an
// empty name and a null handler, and a call with an empty name would find one. Names must differ,
// as the lookup stops at the first match.
constexpr std::array<Command, 11> kCommands{{
    {"grant_input", grant_input},
    {"revoke_input", revoke_input},
    {"apply_input", apply_input},
    {"secret_save", secret_save},
    {"secret_load", secret_load},
    {"plugin:window|show", window_operation<&platform::WindowControl::show>},
    {"plugin:window|unminimize", window_operation<&platform::WindowControl::unminimize>},
    {"plugin:window|set_focus", window_operation<&platform::WindowControl::set_focus>},
    {"plugin:window|set_always_on_top", set_always_on_top},
    {"plugin:global-shortcut|register", register_hotkeys},
    {"plugin:global-shortcut|unregister", unregister_hotkeys},
}};

}  // namespace

CommandSurface::CommandSurface(Setup setup) : setup_(std::move(setup)) {}

std::expected<json, json> CommandSurface::call(std::string_view window_label, std::string_view name,
                                               const json& args) {
  const std::string command(name);
  // Comes before the lookup, so another window gets the same refusal whether or not the command
  // exists.
  if (window_label != setup_.window_label) {
    return std::unexpected("command " + command + " is not allowed from window `" +
                           std::string(window_label) + "`");
  }
  const auto* found = std::ranges::find(kCommands, name, &Command::name);
  if (found == kCommands.end()) {
    // Reached only when the table has no such name: "plugin:window|close" is reported as not
    // allowed, "close" as not found, and "plugin:window|show" does not get here.
    const auto guarded = [name](std::string_view prefix) { return name.starts_with(prefix); };
    if (std::ranges::any_of(kGuardedPrefixes, guarded)) {
      return std::unexpected("command " + command + " is not allowed");
    }
    return std::unexpected("command " + command + " not found");
  }
  // `arguments` refers to `name` and `args` without copying them; both belong to the caller and
  // last until the handler returns.
  const auto arguments = Arguments::of(name, args);
  if (!arguments) return std::unexpected(arguments.error());
  try {
    auto outcome = found->handler(setup_, *arguments);
    // The text becomes a JSON string here, since the caller takes errors as JSON too.
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return std::move(*outcome);
  } catch (const std::exception& failure) {
    // One command that breaks down rejects its own call; the window and the page go on.
    return std::unexpected("command " + command + " failed: " + failure.what());
  }
}

}  // namespace corvane::commands
