// The amounts the pages print: in figures with and without commas, and in words on a check's
// dollars line.
#include "paper/amounts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace wl::paper {
namespace {

struct WordsCase {
  int64_t cents;
  const char* words;
};

class Words : public ::testing::TestWithParam<WordsCase> {};

TEST_P(Words, SpellTheDollarsAndGiveTheCentsAsAFraction) {
  EXPECT_EQ(AmountInWords(GetParam().cents), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Words,
    ::testing::Values(
        WordsCase{0, "Zero and 00/100 dollars"}, WordsCase{7, "Zero and 07/100 dollars"},
        WordsCase{100, "One and 00/100 dollars"}, WordsCase{1300, "Thirteen and 00/100 dollars"},
        WordsCase{2000, "Twenty and 00/100 dollars"},
        WordsCase{32940, "Three hundred twenty-nine and 40/100 dollars"},
        WordsCase{100000, "One thousand and 00/100 dollars"},
        WordsCase{123456, "One thousand two hundred thirty-four and 56/100 dollars"},
        WordsCase{1000099, "Ten thousand and 99/100 dollars"},
        WordsCase{10000000, "One hundred thousand and 00/100 dollars"},
        WordsCase{100000100, "One million one and 00/100 dollars"},
        WordsCase{999999999,
                  "Nine million nine hundred ninety-nine thousand nine hundred ninety-nine and "
                  "99/100 dollars"},
        WordsCase{200000000000, "Two billion and 00/100 dollars"},
        WordsCase{std::numeric_limits<int64_t>::max(),
                  "Ninety-two quadrillion two hundred thirty-three trillion seven hundred twenty "
                  "billion three hundred sixty-eight million five hundred forty-seven thousand "
                  "seven hundred fifty-eight and 07/100 dollars"},
        WordsCase{-1, ""}));

struct FigureCase {
  int64_t cents;
  bool commas;
  const char* text;
};

class Figures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Figures, AlwaysShowTheCents) {
  EXPECT_EQ(MoneyText(GetParam().cents, GetParam().commas), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Figures,
                         ::testing::Values(FigureCase{0, true, "0.00"}, FigureCase{5, true, "0.05"},
                                           FigureCase{-580, true, "-5.80"},
                                           FigureCase{99999, true, "999.99"},
                                           FigureCase{100000, true, "1,000.00"},
                                           FigureCase{100000, false, "1000.00"},
                                           FigureCase{-123456789, true, "-1,234,567.89"},
                                           FigureCase{std::numeric_limits<int64_t>::min(), false,
                                                      "-92233720368547758.08"}));

}  // namespace
}  // namespace wl::paper
