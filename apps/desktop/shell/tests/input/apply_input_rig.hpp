/*
 * Wires up the route of an input command, with test doubles at its outer ends. Message text given
 * to the bridge goes through the command surface and the gate to a synthesizer that only counts
 * calls, and the bridge's reply lands in a string. The members are handed to one another, so their
 * order of declaration matters, and the gate has to be granted before an event can reach the
 * counter.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "app/configuration.hpp"
#include "commands/bridge.hpp"
#include "commands/command_surface.hpp"
#include "commands/hotkey_channels.hpp"
#include "input/gate.hpp"
#include "platform/hotkey_service.hpp"
#include "platform/input_synth.hpp"
#include "platform/monotonic_clock.hpp"
#include "platform/window_control.hpp"
#include "secrets/secret_store.hpp"
#include "support/fake_credential_store.hpp"

namespace corvane::test_support {

/// An input facility that only counts what it is asked to send.
class CountingInputSynth final : public platform::InputSynth {
 public:
  std::expected<std::unique_ptr<platform::InputSession>, std::string> open_session() override {
    // Each session gets a reference to the one counter, so the total survives the closing of a
    // session; the synthesizer must outlive the sessions it opens.
    return std::make_unique<Session>(sent);
  }

  std::size_t sent = 0;

 private:
  class Session final : public platform::InputSession {
   public:
    explicit Session(std::size_t& sent) : sent_(sent) {}

    std::expected<platform::DisplaySize, std::string> display_size() override {
      // A fixed size gives move events something to scale to. The query is not counted, so one
      // move adds exactly one to the total.
      return platform::DisplaySize{1920, 1080};
    }
    std::expected<void, std::string> move_to(int /*x*/, int /*y*/) override { return count(); }
    std::expected<void, std::string> press_button(platform::MouseButton /*button*/,
                                                  bool /*down*/) override {
      return count();
    }
    std::expected<void, std::string> turn_wheel(int /*notches*/) override { return count(); }
    std::expected<void, std::string> press_key(const platform::Key& /*key*/,
                                               bool /*down*/) override {
      return count();
    }

   private:
    // The four sending calls all end here and report success, so the count equals the number of
    // calls made.
    std::expected<void, std::string> count() {
      ++sent_;
      return {};
    }

    std::size_t& sent_;
  };
};

/// A window and a hotkey facility that accept everything and do nothing.
class InertFacilities final : public platform::WindowControl, public platform::HotkeyService {
 public:
  std::expected<void, std::string> show() override { return {}; }
  std::expected<void, std::string> unminimize() override { return {}; }
  std::expected<void, std::string> set_focus() override { return {}; }
  std::expected<void, std::string> set_always_on_top(bool /*on_top*/) override { return {}; }
  // The listener is dropped, so a registered hotkey never fires.
  std::expected<void, std::string> register_hotkey(const platform::Accelerator& /*accelerator*/,
                                                   Listener /*listener*/) override {
    return {};
  }
  std::expected<void, std::string> unregister_hotkey(
      const platform::Accelerator& /*accelerator*/) override {
    return {};
  }
};

/// The page's way to the input commands as the application builds it (bridge, command surface,
/// the gate on the steady clock) over a counting input facility.
struct ApplyInputRig {
  // Must match the "key" field of the messages, and is pasted into JSON text unescaped, so keep it
  // free of quotes and backslashes.
  static constexpr const char* kKey = "bridge-key";

  // Members are built in this order and destroyed in reverse; one that takes others must stay
  // below them.
  CountingInputSynth synth;
  platform::SteadyClock clock;
  input::Gate gate{synth, clock};
  FakeCredentialStore credentials;
  secrets::SecretStore secrets{credentials, app::kSessionCredential};
  InertFacilities facilities;
  commands::HotkeyChannels hotkeys{facilities, [](std::uint64_t, const nlohmann::json&) {}};
  commands::CommandSurface surface{{.window_label = "main",
                                    .gate = gate,
                                    .secrets = secrets,
                                    .window = facilities,
                                    .hotkeys = hotkeys}};
  std::string answer;
  // The callback holds `this`, so the rig has to stay where it was built: the bridge of a copy
  // would still write to the first rig's answer.
  commands::Bridge bridge{kKey, surface, "main",
                          [this](std::string text) { answer = std::move(text); }};
};

}  // namespace corvane::test_support
