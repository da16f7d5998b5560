#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: the entry point libFuzzer (or the replay
// driver) calls once per input, and the check that stops the run on a broken
// rule, so that the input is kept as a crash and replays as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

[[noreturn]] inline void Broken(const char* file, int line, const char* rule) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, rule);
  std::abort();
}

}  // namespace fuzz

// A macro for the place of the broken rule in the report.
#define FUZZ_REQUIRE(holds, rule) \
  ((holds) ? static_cast<void>(0) : ::fuzz::Broken(__FILE__, __LINE__, rule))
