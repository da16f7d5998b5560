#include "core/articles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace versemill {
namespace {

std::string Agreed(const std::string& text) {
  LineBuffer line(text);
  AgreeArticles(line);
  return std::string(line.View());
}

TEST(AgreeArticles, EveryCase) {
  struct Case {
    std::string before;
    std::string after;
  };
  const std::vector<Case> cases = {
      {" a apple", " an apple"},
      {" an pear", " a pear"},
      {" a Apple", " an Apple"},  // the vowel set has both cases
      {" A apple", " A apple"},   // a capital article is never changed
      {" An pear", " An pear"},
      {" an hour", " a hour"},     // judged by the letter alone
      {" a  apple", " a  apple"},  // a second space is no vowel
      {" an  apple", " a  apple"},
      {" a a x", " an a x"},
      {" an an pear", " an a pear"},
      {" a an apple", " an an apple"},
      {" banana a orange", " banana an orange"},
      {" a e a i a o", " an e an i a o"},  // the bound stays where it started
      {" a a a a", " an an a a"},
      {" x a ", " x an "},      // nothing after counts as a vowel
      {" a e a ", " an e a "},  // one insertion leaves a final " a " alone
      {" x an ", " x an "},
      {" a ", " an "},
      {" a", " a"},
      {"a apple", "a apple"},  // no space in front
      {"", ""},
      {"ab", "ab"},
      {" an", " an"},
      {" a y", " a y"},  // y is not a vowel
      {" an 1", " a 1"},
      {" an.apple", " an.apple"},  // " an" needs a space behind it
      {" a eagle a owl", " an eagle an owl"},
      {" an an an apple", " an an an apple"},
  };
  for (const Case& c : cases) EXPECT_EQ(Agreed(c.before), c.after) << '"' << c.before << '"';
}

// Every one of the 256 characters behind the article: only the five vowels,
// in either case, take "an".
TEST(AgreeArticles, EveryCharacterBehindTheArticle) {
  const std::string vowels = "AEIOUaeiou";
  for (int code = 0; code < 256; ++code) {
    const char next = static_cast<char>(code);
    const bool vowel = vowels.find(next) != std::string::npos;
    const std::string word = std::string(1, next) + "x";
    EXPECT_EQ(Agreed(" a " + word), (vowel ? " an " : " a ") + word) << "code " << code;
    EXPECT_EQ(Agreed(" an " + word), (vowel ? " an " : " a ") + word) << "code " << code;
  }
}

TEST(AgreeArticles, A255CharacterLineThatGainsAnNLosesItsLastCharacter) {
  const std::string line = " a e" + std::string(250, 'x') + "Z";
  ASSERT_EQ(line.size(), 255u);
  const std::string agreed = Agreed(line);
  EXPECT_EQ(agreed.size(), 255u);
  EXPECT_EQ(agreed, " an e" + std::string(250, 'x'));
}

TEST(AgreeArticles, ALineThatShrinksIsScannedToItsEndWithoutGoingPastIt) {
  std::string line;
  for (int i = 0; i < 50; ++i) line += " an b";
  std::string expected;
  for (int i = 0; i < 50; ++i) expected += " a b";
  EXPECT_EQ(Agreed(line), expected);
}

}  // namespace
}  // namespace versemill
