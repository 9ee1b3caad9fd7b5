/*
 * Wires the web view, the hotkey channels, the command surface and the bridge into one object and
 * runs the window with it. A page message goes from the web view to the bridge, which calls the
 * surface and posts the answer back to the page. A hotkey event goes the other way, through a task
 * posted to the web view and then the bridge.
 */
#include "app/application.hpp"

#include <cstdint>
#include <string_view>
#include <utility>

#include "app/configuration.hpp"
#include "assets/serve_asset.hpp"
#include "commands/bridge.hpp"
#include "commands/bridge_key.hpp"
#include "commands/command_surface.hpp"
#include "commands/hotkey_channels.hpp"
#include "commands/page_script.hpp"
#include "web/web_address.hpp"

namespace corvane::app {
namespace {

// The running application: the command surface and the bridge that carries it to the page.
// Members are built in the start-up order and torn down in reverse.
class Application {
 public:
  // The callbacks capture `this`, so the object must stay at one address while they can still run.
  Application(platform::PlatformAdapters& adapters, input::Gate& gate,
              secrets::SecretStore& secrets)
      : web_view_(*adapters.web_view),
        key_(commands::generate_bridge_key()),
        hotkeys_(*adapters.hotkeys,
                 [this](std::uint64_t channel, nlohmann::json payload) {
                   // Hotkeys arrive on their own thread; the page hears of them from the loop, in
                   // order.
                   web_view_.post_task([this, channel, payload = std::move(payload)] {
                     bridge_.emit(channel, payload);
                   });
                 }),
        surface_({.window_label = std::string(kConfiguration.window_label),
                  .gate = gate,
                  .secrets = secrets,
                  .window = web_view_,
                  .hotkeys = hotkeys_}),
        bridge_(key_, surface_, std::string(kConfiguration.window_label),
                [this](std::string text) { web_view_.post_to_page(text); }) {}

  std::expected<void, std::string> run(const InterfaceSource& interface) {
    platform::WebViewSetup setup{
        .title = std::string(kConfiguration.window_title),
        .width = kConfiguration.window_width,
        .height = kConfiguration.window_height,
        .start_url = std::string(interface.start_url),
        .serve = {},
        .document_start_script = {},
        .on_message = [this](std::string_view message) { bridge_.on_message(message); },
    };
    if (!interface.embedded.empty()) {
      // Captures the span, not the bytes behind it, so the table must outlive the web view's use
      // of this callback.
      setup.serve = [table = interface.embedded](std::string_view path) {
        return assets::serve_asset(table, path);
      };
    }
    const std::string_view start = interface.start_url;
    const auto origin_end = start.find('/', start.find("://") + 3);
    setup.document_start_script = commands::document_start_script(
        key_, start.substr(0, origin_end), kConfiguration.window_label,
        web_view_.page_transport_script());
    return web_view_.run(setup);
  }

 private:
  platform::WebViewHost& web_view_;
  // Only the page script and the bridge know it.
  std::string key_;
  // Must stay ahead of surface_, and surface_ ahead of bridge_: members are built in the order
  // declared, and each is handed to the next one's constructor.
  commands::HotkeyChannels hotkeys_;
  commands::CommandSurface surface_;
  commands::Bridge bridge_;
};

}  // namespace

std::expected<void, std::string> run_application(platform::PlatformAdapters& adapters,
                                                 input::Gate& gate, secrets::SecretStore& secrets,
                                                 const InterfaceSource& interface) {
  Application application(adapters, gate, secrets);
  return application.run(interface);
}

}  // namespace corvane::app
