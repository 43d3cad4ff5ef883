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
// The same two conversions, telling also whether the value fit: `wrapped` is set (and never
// cleared) when the number or product needed more than 32 bits and only its low 32 bits are
// returned, as the conversions above return them.
int32_t ScaledValue(std::string_view text, int places, bool& wrapped);
Money AmountOrPercent(std::string_view text, Money base, bool& wrapped);

// The text without its trailing blanks and NUL bytes.
std::string_view TrimRight(std::string_view text);

}  // namespace wl
