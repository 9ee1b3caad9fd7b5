#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_surface.hpp"
#include "commands/hotkey_channels.hpp"
#include "input/gate.hpp"
#include "platform/credential_store.hpp"
#include "platform/hotkey_service.hpp"
#include "platform/window_control.hpp"
#include "secrets/secret_store.hpp"
#include "support/fake_credential_store.hpp"
#include "support/recording_input_synth.hpp"

namespace corvane::commands {

/// The real facilities behind the input and secret commands over fakes of their ports: the gate
/// over a recording input facility and a clock the test sets, the secret store over a credential
/// store in memory.
struct CommandFacilities {
  static constexpr platform::CredentialName kCredential{.service = "remote-access-platform",
                                                        .user = "session",
                                                        .target = "session.remote-access-platform",
                                                        .comment = "tests"};

  test_support::RecordingInputSynth synth;
  test_support::FakeClock clock;
  input::Gate gate{synth, clock};
  test_support::FakeCredentialStore credentials;
  secrets::SecretStore secrets{credentials, kCredential};
};

class MockWindowControl : public platform::WindowControl {
 public:
  MOCK_METHOD((std::expected<void, std::string>), show, (), (override));
  MOCK_METHOD((std::expected<void, std::string>), unminimize, (), (override));
  MOCK_METHOD((std::expected<void, std::string>), set_focus, (), (override));
  MOCK_METHOD((std::expected<void, std::string>), set_always_on_top, (bool on_top), (override));
};

/// Keeps listeners by canonical text; `fire` plays the service's thread.
class FakeHotkeyService : public platform::HotkeyService {
 public:
  std::expected<void, std::string> register_hotkey(const platform::Accelerator& accelerator,
                                                   Listener listener) override {
    const auto text = platform::to_text(accelerator);
    if (taken_elsewhere.contains(text)) return std::unexpected("taken by another program");
    if (!listeners.emplace(text, std::move(listener)).second) {
      return std::unexpected("taken by this program");
    }
    return {};
  }

  std::expected<void, std::string> unregister_hotkey(
      const platform::Accelerator& accelerator) override {
    const auto text = platform::to_text(accelerator);
    if (stuck.contains(text)) return std::unexpected("cannot be released");
    listeners.erase(text);
    return {};
  }

  void fire(const std::string& text, platform::HotkeyState state) { listeners.at(text)(state); }

  std::set<std::string> registered() const {
    std::set<std::string> texts;
    for (const auto& [text, listener] : listeners) texts.insert(text);
    return texts;
  }

  std::map<std::string, Listener> listeners;
  /// Combinations another program holds: registering them fails.
  std::set<std::string> taken_elsewhere;
  /// Combinations whose release fails.
  std::set<std::string> stuck;
};

/// One event handed to the emitter.
struct Emitted {
  std::uint64_t channel;
  nlohmann::json payload;

  friend bool operator==(const Emitted&, const Emitted&) = default;
};

/// An emitter that records what it is given.
inline HotkeyChannels::Emitter recorder(std::vector<Emitted>& emitted) {
  return [&emitted](std::uint64_t channel, nlohmann::json payload) {
    emitted.push_back({channel, std::move(payload)});
  };
}

/// The command surface of the window "main" over the real facilities, a strict mock of the
/// window (a refused call must reach no window operation) and hotkeys whose events are recorded.
struct SurfaceRig : CommandFacilities {
  ::testing::StrictMock<MockWindowControl> window;
  FakeHotkeyService hotkey_service;
  std::vector<Emitted> emitted;
  HotkeyChannels hotkeys{hotkey_service, recorder(emitted)};
  CommandSurface surface{{.window_label = "main",
                          .gate = gate,
                          .secrets = secrets,
                          .window = window,
                          .hotkeys = hotkeys}};
};

}  // namespace corvane::commands
