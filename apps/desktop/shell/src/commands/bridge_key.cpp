#include "commands/bridge_key.hpp"

#include <cstddef>
#include <random>

namespace corvane::commands {
namespace {

constexpr std::size_t kKeyBytes = 32;

}  // namespace

std::string generate_bridge_key() {
  // std::random_device draws from the operating system's generator with both toolchains we
  // build with (getrandom or /dev/urandom on Linux, rand_s under MinGW-w64 since GCC 9.2).
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::random_device device;
  std::uniform_int_distribution<unsigned> byte(0, 255);
  std::string key;
  key.reserve(2 * kKeyBytes);
  for (std::size_t i = 0; i < kKeyBytes; ++i) {
    const unsigned value = byte(device);
    key += kDigits[value >> 4U];
    key += kDigits[value & 0xFU];
  }
  return key;
}

bool same_key(std::string_view offered, std::string_view key) {
  // The length is no secret; the content is compared without an early exit.
  if (offered.size() != key.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    difference |= static_cast<unsigned char>(offered[i] ^ key[i]);
  }
  return difference == 0;
}

}  // namespace corvane::commands
