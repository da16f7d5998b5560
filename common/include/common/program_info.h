#pragma once

#include <optional>
#include <string_view>

// The two options every program answers before doing its own work.
namespace program_info {

enum class Request { kNone, kHelp, kVersion };

// What the command line asks for: --help or --version as the first argument
// (whatever follows is ignored); anything else, no argument included, is
// left to the program.
Request RequestOf(int argc, const char* const* argv);

// Prints the usage text for --help, or "<name> <version>" for --version, on
// standard output, and gives the exit code: 0, or 1 when standard output
// could not take it. nullopt when neither was asked for.
std::optional<int> Answer(int argc, const char* const* argv, std::string_view name,
                          std::string_view usage);

}  // namespace program_info
