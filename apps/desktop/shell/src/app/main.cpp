// The process entry: the shell with the interface this build carries.

#include "app/configuration.hpp"
#include "app/shell_main.hpp"
#include "assets/asset.hpp"

int main() {
  using namespace corvane;
#ifdef CORVANE_DEVELOPMENT_SERVER
  // Development builds load the interface from the frontend's live server instead.
  return app::run_shell({.start_url = CORVANE_DEVELOPMENT_SERVER, .embedded = {}});
#else
  return app::run_shell(
      {.start_url = app::kEmbeddedStartUrl, .embedded = assets::embedded_assets()});
#endif
}
