#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tuneplay {

// Reads a whole file. False, with the reason in whyNot, when it cannot.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& whyNot);

}  // namespace tuneplay
