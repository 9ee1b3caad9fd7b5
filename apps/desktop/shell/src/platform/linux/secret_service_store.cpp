// The Linux credential store: Secret Service items through libsecret's password functions.

#include "platform/linux/secret_service_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace corvane::platform::posix {
namespace {

// Stored with every item as its xdg:schema attribute and matched on lookup and clear, so an item
// of another program that carries the same service and user is never read or erased.
const SecretSchema kSchema = [] {
  SecretSchema schema{};  // libsecret's reserved members stay zero
  schema.name = "com.example.remoteaccess.Credential";
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {.name = "service", .type = SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {.name = "user", .type = SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}();

// The secret is bytes, not text: libsecret would otherwise treat it as a password string.
constexpr const char* kContentType = "application/octet-stream";

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;

// Overwrites the value's bytes with zeros before libsecret frees them. The value is this
// adapter's alone (made by it, or handed over by a lookup), so nothing reads them afterwards.
struct WipeAndUnref {
  void operator()(SecretValue* value) const {
    gsize length = 0;
    // libsecret hands the bytes out as const, but allocated them writable.
    auto* bytes = const_cast<gchar*>(secret_value_get(value, &length));
    secure_zero(std::as_writable_bytes(std::span(bytes, length)));
    secret_value_unref(value);
  }
};
using ValuePtr = std::unique_ptr<SecretValue, WipeAndUnref>;

// The name's parts as libsecret takes them: UTF-8 text ended by a NUL.
struct ItemName {
  std::string service;
  std::string user;
  std::string label;
};

std::expected<ItemName, CredentialFailure> item_name_of(const CredentialName& name) {
  for (const std::string_view part : {name.service, name.user, name.target}) {
    // Also false for a NUL inside the part, which would cut the text short.
    if (!part.empty() && !g_utf8_validate(part.data(), static_cast<gssize>(part.size()), nullptr)) {
      return std::unexpected(
          CredentialFailure{.error = CredentialError::failed,
                            .detail = "the credential's name is not UTF-8 text without NULs"});
    }
  }
  return ItemName{.service = std::string(name.service),
                  .user = std::string(name.user),
                  .label = std::string(name.target)};
}

// GLib's shared session bus connection. Callers hold it through their libsecret call, which then
// goes over this same connection rather than one made anew.
std::expected<ConnectionPtr, CredentialFailure> session_bus() {
  GError* raw_error = nullptr;
  ConnectionPtr bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  const ErrorPtr error(raw_error);
  if (!bus) {
    return std::unexpected(
        CredentialFailure{.error = CredentialError::inaccessible,
                          .detail = std::string("g_bus_get_sync failed: ") + error->message});
  }
  // GLib ends the process when this shared connection is closed by the other side; a session bus
  // that goes away must only make the calls fail.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  // GLib keeps handing out the closed connection once the bus has gone.
  if (g_dbus_connection_is_closed(bus.get())) {
    return std::unexpected(CredentialFailure{.error = CredentialError::inaccessible,
                                             .detail = "the session bus connection is closed"});
  }
  return bus;
}

// Nothing serves the Secret Service on the bus: its name has no owner, or starting the service
// that provides it failed (the SPAWN codes, EXEC_FAILED to NO_MEMORY, are consecutive).
bool says_no_secret_service(const GError& error) {
  return error.domain == G_DBUS_ERROR && (error.code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                          error.code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                                          (error.code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED &&
                                           error.code <= G_DBUS_ERROR_SPAWN_NO_MEMORY));
}

CredentialFailure not_found() { return {.error = CredentialError::not_found, .detail = {}}; }

CredentialFailure failure_of(std::string_view function, const GError& error) {
  return {.error = says_no_secret_service(error) ? CredentialError::inaccessible
                                                 : CredentialError::failed,
          .detail = std::string(function) + " failed: " + error.message};
}

}  // namespace

std::expected<void, CredentialFailure> SecretServiceStore::write(
    const CredentialName& name, std::span<const std::byte> secret) {
  const auto item = item_name_of(name);
  if (!item) return std::unexpected(item.error());
  const auto bus = session_bus();
  if (!bus) return std::unexpected(bus.error());
  // libsecret copies the bytes into memory of its own that is never swapped out.
  const ValuePtr value(secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                        static_cast<gssize>(secret.size()), kContentType));
  GError* raw_error = nullptr;
  const bool stored = secret_password_store_binary_sync(
      &kSchema, SECRET_COLLECTION_DEFAULT, item->label.c_str(), value.get(), nullptr, &raw_error,
      "service", item->service.c_str(), "user", item->user.c_str(), nullptr);
  const ErrorPtr error(raw_error);
  if (!stored) return std::unexpected(failure_of("secret_password_store_binary_sync", *error));
  return {};
}

std::expected<SecretBytes, CredentialFailure> SecretServiceStore::read(const CredentialName& name) {
  const auto item = item_name_of(name);
  if (!item) return std::unexpected(item.error());
  const auto bus = session_bus();
  if (!bus) return std::unexpected(bus.error());
  GError* raw_error = nullptr;
  const ValuePtr value(secret_password_lookup_binary_sync(&kSchema, nullptr, &raw_error, "service",
                                                          item->service.c_str(), "user",
                                                          item->user.c_str(), nullptr));
  const ErrorPtr error(raw_error);
  if (error) return std::unexpected(failure_of("secret_password_lookup_binary_sync", *error));
  if (!value) return std::unexpected(not_found());
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return SecretBytes(std::as_bytes(std::span(bytes, length)));
}

std::expected<void, CredentialFailure> SecretServiceStore::erase(const CredentialName& name) {
  const auto item = item_name_of(name);
  if (!item) return std::unexpected(item.error());
  const auto bus = session_bus();
  if (!bus) return std::unexpected(bus.error());
  GError* raw_error = nullptr;
  const bool removed =
      secret_password_clear_sync(&kSchema, nullptr, &raw_error, "service", item->service.c_str(),
                                 "user", item->user.c_str(), nullptr);
  const ErrorPtr error(raw_error);
  if (error) return std::unexpected(failure_of("secret_password_clear_sync", *error));
  if (!removed) return std::unexpected(not_found());
  return {};
}

}  // namespace corvane::platform::posix
