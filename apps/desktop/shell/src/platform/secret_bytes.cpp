#include "platform/secret_bytes.hpp"

#include <cstring>
#include <utility>

namespace corvane::platform {
namespace {

// Called through a volatile pointer, the compiler cannot know it is memset and cannot drop a
// store whose result nobody reads.
void* (*volatile const kMemset)(void*, int, std::size_t) = std::memset;

}  // namespace

void secure_zero(std::span<std::byte> bytes) {
  if (!bytes.empty()) kMemset(bytes.data(), 0, bytes.size());
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  if (this != &other) {
    secure_zero(bytes_);
    bytes_ = std::move(other.bytes_);
    other.bytes_.clear();
  }
  return *this;
}

}  // namespace corvane::platform
