#include "core/articles.h"

#include <string_view>

namespace versemill {

namespace {

// True when the window of text at 1-based position equals pattern; a window
// that would reach past the end matches nothing.
bool MatchesAt(const LineBuffer& line, std::size_t position, std::string_view pattern) {
  if (position + pattern.size() - 1 > line.Length()) return false;
  return line.View().compare(position - 1, pattern.size(), pattern) == 0;
}

// A position past the end of the line counts as a vowel.
bool VowelAt(const LineBuffer& line, std::size_t position) {
  if (position > line.Length()) return true;
  return std::string_view("AEIOUaeiou").find(static_cast<char>(line.At(position))) !=
         std::string_view::npos;
}

}  // namespace

void AgreeArticles(LineBuffer& line) {
  // Both scans keep the bound they started with, as the line grows or shrinks
  // under them: the last positions of a grown line are never looked at.
  if (const std::size_t length = line.Length(); length >= 3) {
    for (std::size_t i = 1; i <= length - 2; ++i)
      if (MatchesAt(line, i, " a ") && VowelAt(line, i + 3)) line.InsertAt(i + 2, 'n');
  }
  if (const std::size_t length = line.Length(); length >= 3) {
    for (std::size_t i = 1; i <= length - 2; ++i)
      if (MatchesAt(line, i, " an ") && !VowelAt(line, i + 4)) line.EraseAt(i + 2);
  }
}

}  // namespace versemill
