#pragma once

#include <expected>
#include <optional>
#include <string>

#include "child_process.hpp"
#include "testing/temporary_folder.hpp"

namespace corvane::test_support {

/// A private D-Bus session bus in a temporary folder of its own, optionally with gnome-keyring
/// serving the Secret Service on it, its keyring files in that folder too. The bus starts no
/// service on demand: nothing runs on it that the test did not start, and a keyring that would
/// ask the user (a prompt, which waits on a display) fails at once instead. What it started is
/// stopped, by process id, when it goes.
class SessionBus {
 public:
  /// What serves the Secret Service on the bus.
  enum class SecretService {
    /// Nothing.
    none,
    /// gnome-keyring with no keyring yet, so without a default collection: making one takes a
    /// prompt.
    new_keyring,
    /// gnome-keyring whose login keyring, unlocked with a password of the test's, is the default
    /// collection.
    unlocked_keyring,
  };

  /// Starts the bus and, when asked, the keyring; returns once both are ready.
  static std::expected<SessionBus, std::string> start(SecretService secret_service);

  /// The bus's address, as DBUS_SESSION_BUS_ADDRESS takes it.
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  SessionBus(TemporaryFolder folder, ChildProcess bus, std::string address)
      : folder_(std::move(folder)), bus_(std::move(bus)), address_(std::move(address)) {}

  std::expected<void, std::string> start_keyring(SecretService secret_service);

  /// Declared first, so that it is removed once the processes that use it have ended.
  TemporaryFolder folder_;
  ChildProcess bus_;
  std::string address_;
  /// Declared after the bus, so that it ends first.
  std::optional<ChildProcess> keyring_;
};

}  // namespace corvane::test_support
