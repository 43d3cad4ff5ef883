// Number and money text: conversions between decimal texts and 32-bit integers, all integer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wl {

using Money = int32_t;  // cents

int32_t TextToLong(std::string_view text);
int32_t ScaledValue(std::string_view text, int places);
std::string CentsToText(Money cents);
std::string MoneyFieldText(Money cents);
std::string RightJustify(std::string_view text, int width);
bool CheckNumberText(std::string_view text);  // true when malformed
Money AmountOrPercent(std::string_view text, Money base);

// The text without its trailing blanks and NUL bytes.
std::string_view TrimRight(std::string_view text);

}  // namespace wl
