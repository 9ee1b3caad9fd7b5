// The shell with the session lab in its window instead of the interface: the end-to-end suite
// hosts sessions in it with the real commands, input and display capture. The lab is served by a
// local service that the suite starts on this port.

#include "app/shell_main.hpp"

int main() {
  return corvane::app::run_shell(
      {.start_url = "http://localhost:5088/session-lab.html", .embedded = {}});
}
