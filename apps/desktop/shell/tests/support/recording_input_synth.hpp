#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/input_synth.hpp"
#include "platform/monotonic_clock.hpp"

namespace corvane::test_support {

/// A clock the test sets.
class FakeClock final : public platform::MonotonicClock {
 public:
  [[nodiscard]] time_point now() const override { return reading; }

  time_point reading{};
};

/// Writes a key as the synth log shows it: "vk 0x0d" for a named key, "U+0061" for a character.
inline std::string key_text(const platform::Key& key) {
  char text[16];
  if (const auto* named = std::get_if<platform::NamedKey>(&key)) {
    std::snprintf(text, sizeof text, "vk 0x%02x", static_cast<unsigned>(*named));
  } else {
    std::snprintf(text, sizeof text, "U+%04X",
                  static_cast<unsigned>(std::get<platform::CharacterKey>(key).character));
  }
  return text;
}

/// An input facility that writes each call into `log` as a line ("open", "move 960 540",
/// "button left down", "wheel -2", "key vk 0x0d up", "close") and fails where the test says.
class RecordingInputSynth final : public platform::InputSynth {
 public:
  std::expected<std::unique_ptr<platform::InputSession>, std::string> open_session() override {
    if (open_failure) return std::unexpected(*open_failure);
    log.emplace_back("open");
    return std::make_unique<Session>(*this);
  }

  std::vector<std::string> log;
  platform::DisplaySize display{1920, 1080};
  /// Set: opening a session fails with this text.
  std::optional<std::string> open_failure;
  /// Set: asking for the display size fails with this text.
  std::optional<std::string> display_failure;
  /// Set: every send fails with this text (after it is logged).
  std::optional<std::string> send_failure;
  /// Set: every send throws, as a facility that runs out of memory would.
  bool send_throws = false;

 private:
  class Session final : public platform::InputSession {
   public:
    explicit Session(RecordingInputSynth& synth) : synth_(synth) {}
    ~Session() override { synth_.log.emplace_back("close"); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::expected<platform::DisplaySize, std::string> display_size() override {
      if (synth_.display_failure) return std::unexpected(*synth_.display_failure);
      return synth_.display;
    }
    std::expected<void, std::string> move_to(int x, int y) override {
      return sent("move " + std::to_string(x) + ' ' + std::to_string(y));
    }
    std::expected<void, std::string> press_button(platform::MouseButton button,
                                                  bool down) override {
      static constexpr const char* kNames[] = {"left", "middle", "right"};
      return sent(std::string("button ") + kNames[static_cast<int>(button)] + state(down));
    }
    std::expected<void, std::string> turn_wheel(int notches) override {
      return sent("wheel " + std::to_string(notches));
    }
    std::expected<void, std::string> press_key(const platform::Key& key, bool down) override {
      return sent("key " + key_text(key) + state(down));
    }

   private:
    static const char* state(bool down) { return down ? " down" : " up"; }

    std::expected<void, std::string> sent(std::string line) {
      if (synth_.send_throws) throw std::runtime_error("the facility broke down");
      synth_.log.push_back(std::move(line));
      if (synth_.send_failure) return std::unexpected(*synth_.send_failure);
      return {};
    }

    RecordingInputSynth& synth_;
  };
};

}  // namespace corvane::test_support
