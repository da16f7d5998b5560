/*
 * Turns a table of argument lists into argc and argv and checks which request RequestOf reads from
 * each. The rows pin an exact, case-sensitive match: short forms, abbreviations and longer words
 * such as "--helpme" ask for nothing.
 */
#include "common/program_info.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using program_info::Request;
using program_info::RequestOf;

TEST(ProgramInfo, RequestOfEveryKindOfCommandLine) {
  struct Case {
    std::vector<const char*> args;  // after the program's name
    Request expected;
  };
  const std::vector<Case> cases = {
      {{}, Request::kNone},
      {{"--help"}, Request::kHelp},
      {{"--version"}, Request::kVersion},
      {{"--help", "extra"}, Request::kHelp},
      {{"--version", "--help"}, Request::kVersion},
      {{"extra", "--help"}, Request::kNone},  // only the first argument counts
      {{"-h"}, Request::kNone},
      {{"-V"}, Request::kNone},
      {{"help"}, Request::kNone},
      {{"--HELP"}, Request::kNone},
      {{"--help="}, Request::kNone},
      {{"--helpme"}, Request::kNone},
      {{"--vers"}, Request::kNone},
      {{"-"}, Request::kNone},
      {{"--"}, Request::kNone},
      {{""}, Request::kNone},
      {{"build", "--help"}, Request::kNone},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"program"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const int argc = static_cast<int>(argv.size());
    // A real argv ends in a null that argc leaves out, so the terminator goes in after the count
    // is taken: for {"--help"} argc is 2 while the vector holds 3 entries.
    argv.push_back(nullptr);
    EXPECT_EQ(RequestOf(argc, argv.data()), c.expected)
        << (c.args.empty() ? "(no argument)" : c.args[0]) << " with " << c.args.size()
        << " argument(s)";
  }
}

TEST(ProgramInfo, AnArgumentVectorWithoutAProgramNameAsksForNothing) {
  // With argc 0 the sole entry is the terminator, so reading argv[1] would run past the array.
  const char* argv[] = {nullptr};
  EXPECT_EQ(RequestOf(0, argv), Request::kNone);
}

}  // namespace
