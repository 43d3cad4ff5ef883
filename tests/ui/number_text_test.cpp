#include <gtest/gtest.h>

#include <climits>

#include "ui/number_text.h"

namespace wl {
namespace {

TEST(NumberText, TextToLong) {
  struct Case {
    std::string_view text;
    int32_t value;
  } cases[] = {
      {"1234", 1234}, {" - 12", -12}, {"1 234", 1234}, {"+5", 0},   {"12-3", 12},
      {"12.5", 12},   {"", 0},        {"abc", 0},      {"-", 0},    {"  7", 7},
      {"-0", 0},      {std::string_view("4\0" "2", 3), 4},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToLong(c.text), c.value) << c.text;
  EXPECT_EQ(TextToLong("4294967297"), 1) << "keeps the low 32 bits";
}

TEST(NumberText, ScaledValue) {
  struct Case {
    std::string_view text;
    int places;
    int32_t value;
  } cases[] = {
      {"12.5", 2, 1250}, {"12", 2, 1200},   {".5", 2, 50},     {"-3.456", 2, -345},
      {"  7.05", 2, 705}, {"", 2, 0},       {"7.65", 3, 7650}, {"1.239", 2, 123},
      {"5.", 2, 500},    {"-.5", 2, -50},   {"12.50   ", 2, 1250},
      {std::string_view("3.1\0\0", 5), 2, 310}, {"1.5", 4, 15000}, {"40.50", 2, 4050},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaledValue(c.text, c.places), c.value) << c.text;
}

TEST(NumberText, CentsToTextAndFieldText) {
  struct Case {
    Money cents;
    std::string text;
    std::string field;
  } cases[] = {
      {123456, "1234.56", "1234.56"},     {-12345, "-123.45", "-123.45"},
      {5, "0.05", "0.05"},                {-5, "-0.05", "-0.05"},
      {0, "0.00", "0.00"},                {100, "1.00", "1.00"},
      {99999999, "999999.99", "999999.99"}, {100000000, "1000000.00", "*****"},
      {-9999999, "-99999.99", "-99999.99"}, {-10000000, "-100000.00", "*****"},
      {INT32_MIN, "-21474836.48", "*****"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CentsToText(c.cents), c.text);
    EXPECT_EQ(MoneyFieldText(c.cents), c.field);
  }
}

TEST(NumberText, RightJustify) {
  EXPECT_EQ(RightJustify("12.50", 8), "   12.50");
  EXPECT_EQ(RightJustify("", 3), "   ");
  EXPECT_EQ(RightJustify("12  ", 4), "  12");
  EXPECT_EQ(RightJustify(std::string_view("7\0", 2), 2), " 7");
}

TEST(NumberText, CheckNumberTextFindsMalformedNumbers) {
  struct Case {
    std::string_view text;
    bool malformed;
  } cases[] = {
      {"-1.5", false}, {"1-5", true}, {"1.2.3", true}, {"--1", true}, {"1.5-", true},
      {"5-", true},    {"-5", false}, {"-.5", false},  {"", false},   {"12.5   ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckNumberText(c.text), c.malformed) << c.text;
}

TEST(NumberText, AmountOrPercent) {
  struct Case {
    std::string_view text;
    Money base;
    Money value;
  } cases[] = {
      {"7.65%", 100000, 7650}, {"1.5%", 333, 5},     {"10%", -1995, -200}, {"25.00", 12345, 2500},
      {"0%", 5000, 0},         {"%", 5000, 0},       {"-10%", 10000, -1000}, {"", 5000, 0},
      {"2.7%", 33333, 900},    {"0.8%", 100000, 800}, {"7.5%", 150000, 11250},
      {"5%", 4000, 200},       {"100%", 2147483647, 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(AmountOrPercent(c.text, c.base), c.value) << c.text;
}

TEST(NumberText, AmountOrPercentDoesNotWrapOnLargeProducts) {
  // 99.999% of 21474836.47: r x base exceeds 32 bits after the reductions.
  EXPECT_EQ(AmountOrPercent("99.999%", 2147483647), 2147462172);
}

// The checked forms give the same value and tell whether it kept only its low 32 bits.
TEST(NumberText, CheckedConversionsTellAWrappedValue) {
  struct Case {
    const char* text;
    bool percent;  // read with AmountOrPercent on `base`, else with ScaledValue to 2 places
    Money base;
    int32_t value;
    bool wrapped;
  } cases[] = {
      {"21474836.47", false, 0, 2147483647, false},
      {"21474836.48", false, 0, -2147483647 - 1, true},
      {"-21474836.48", false, 0, -2147483647 - 1, false},
      {"-21474836.49", false, 0, 2147483647, true},
      {"99999999", false, 0, 1410065308, true},
      {"12.345", false, 0, 1234, false},
      {"100%", true, 2147483647, 2147483647, false},
      {"101%", true, 2147483647, -2126008813, true},  // 2168958483 less 2^32
      {"-100%", true, -2147483647 - 1, -2147483647 - 1, true},
      // The percentage itself does not fit: its low 32 bits are 276446.232 %.
      {"99999999999%", true, 1, 2764, true},
      {"50%", true, 1001, 501, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool wrapped = false;
    if (c.percent) {
      EXPECT_EQ(AmountOrPercent(c.text, c.base, wrapped), c.value);
      EXPECT_EQ(AmountOrPercent(c.text, c.base), c.value);
    } else {
      EXPECT_EQ(ScaledValue(c.text, 2, wrapped), c.value);
      EXPECT_EQ(ScaledValue(c.text, 2), c.value);
    }
    EXPECT_EQ(wrapped, c.wrapped);
  }
  bool wrapped = true;
  ScaledValue("1", 0, wrapped);
  EXPECT_TRUE(wrapped) << "a fitting value never clears the flag";
}

}  // namespace
}  // namespace wl
