#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A fuzz input read front to back: its first bytes choose how the run goes,
// the rest is taken whole. Past the end every byte reads as 0.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Rest() {
    const std::size_t from = at_;
    at_ = size_;
    return from < size_ ? std::string(reinterpret_cast<const char*>(data_) + from, size_ - from)
                        : std::string();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace fuzz
