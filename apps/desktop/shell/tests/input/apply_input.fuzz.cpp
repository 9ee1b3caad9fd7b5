// Arbitrary text as the argument record of apply_input, as the page would send it: parsed as
// JSON, read as an input event and applied through the gate to a counting input facility, with
// the grant given before and revoked after, so held keys and buttons are let go each time.
// A crash, a sanitizer report or an uncaught exception is a finding.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "apply_input_rig.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static corvane::test_support::ApplyInputRig rig;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto arguments = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  static_cast<void>(rig.gate.grant(true, true));
  static_cast<void>(rig.surface.call("main", "apply_input", arguments));
  static_cast<void>(rig.gate.revoke());
  return 0;
}
