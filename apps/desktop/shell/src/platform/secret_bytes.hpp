#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace corvane::platform {

/// Overwrites the bytes with zeros in a way the compiler may not leave out, even when the memory
/// is about to be freed.
void secure_zero(std::span<std::byte> bytes);

/// A buffer for the bytes of a secret, of a size fixed when it is made (so no copy is left behind
/// by growing), overwritten with zeros before its memory is given back.
class SecretBytes {
 public:
  /// No bytes.
  SecretBytes() = default;
  /// `size` zero bytes, to be filled in place.
  explicit SecretBytes(std::size_t size) : bytes_(size) {}
  /// A copy of `bytes`.
  explicit SecretBytes(std::span<const std::byte> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  /// Takes the other's buffer; the other is left empty.
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.bytes_.clear();
  }
  SecretBytes& operator=(SecretBytes&& other) noexcept;
  ~SecretBytes() { secure_zero(bytes_); }

  /// The bytes, to read or fill.
  [[nodiscard]] std::span<std::byte> bytes() { return bytes_; }
  /// The bytes.
  [[nodiscard]] std::span<const std::byte> bytes() const { return bytes_; }
  /// How many bytes there are.
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::byte> bytes_;
};

}  // namespace corvane::platform
