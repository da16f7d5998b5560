#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace versemill {

// A string of 8-bit (code page 437) characters with a fixed capacity, held
// in place. Whatever would make it longer than its capacity keeps the first
// characters and drops the rest, without an error. Positions count from 1.
template <std::size_t Capacity>
class BoundedText {
 public:
  BoundedText() = default;
  explicit BoundedText(std::string_view text) { Append(text); }

  std::size_t Length() const { return length_; }
  // The character at 1-based position; the position must be 1..Length().
  std::uint8_t At(std::size_t position) const { return characters_[position - 1]; }
  std::span<const std::uint8_t> Characters() const { return {characters_.data(), length_}; }
  std::string_view View() const {
    return {reinterpret_cast<const char*>(characters_.data()), length_};
  }

  void Clear() { length_ = 0; }

  void Append(std::uint8_t character) {
    if (length_ < Capacity) characters_[length_++] = character;
  }
  void Append(std::span<const std::uint8_t> text) {
    const std::size_t taken = std::min(text.size(), Capacity - length_);
    std::copy_n(text.begin(), taken, characters_.begin() + length_);
    length_ += taken;
  }
  void Append(std::string_view text) {
    Append(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // Puts character at 1-based position (1..Length() + 1), moving the rest one
  // place to the right; when full, the last character is dropped.
  void InsertAt(std::size_t position, std::uint8_t character) {
    if (position < 1 || position > length_ + 1 || position > Capacity) return;
    const std::size_t kept = std::min(length_, Capacity - 1);
    std::copy_backward(characters_.begin() + (position - 1), characters_.begin() + kept,
                       characters_.begin() + kept + 1);
    characters_[position - 1] = character;
    length_ = kept + 1;
  }

  // Removes the character at 1-based position (1..Length()).
  void EraseAt(std::size_t position) {
    if (position < 1 || position > length_) return;
    std::copy(characters_.begin() + position, characters_.begin() + length_,
              characters_.begin() + (position - 1));
    --length_;
  }

 private:
  std::array<std::uint8_t, Capacity> characters_{};
  std::size_t length_ = 0;
};

}  // namespace versemill
