#include "ui/number_text.h"

#include <cstdint>

namespace wl {

namespace {
// Keeps the low 32 bits of a wider value, as the 32-bit arithmetic of the original does, without
// relying on signed overflow.
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
}  // namespace

std::string_view TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return text.substr(0, n);
}

int32_t TextToLong(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t ScaledValue(std::string_view text, int places) {
  std::size_t point = text.find('.');  // position k - 1 of the first point
  std::string t(TrimRight(text));
  t.append(static_cast<std::size_t>(places), '0');
  if (point != std::string_view::npos) {
    t = t.substr(0, point) + t.substr(point + 1, static_cast<std::size_t>(places));
  }
  return TextToLong(t);
}

std::string CentsToText(Money cents) {
  int64_t v = cents;
  bool negative = v < 0;
  std::string digits = std::to_string(negative ? -v : v);
  std::string out = negative ? "-" : "";
  if (digits.size() > 2) {
    out += digits.substr(0, digits.size() - 2) + "." + digits.substr(digits.size() - 2);
  } else {
    out += "0." + std::string(2 - digits.size(), '0') + digits;
  }
  return out;
}

std::string MoneyFieldText(Money cents) {
  if (cents < -9999999 || cents > 99999999) return "*****";
  return CentsToText(cents);
}

std::string RightJustify(std::string_view text, int width) {
  std::string t = std::string(static_cast<std::size_t>(width), ' ') + std::string(TrimRight(text));
  return t.substr(t.size() - static_cast<std::size_t>(width));
}

bool CheckNumberText(std::string_view text) {
  std::string_view t = TrimRight(text);
  bool point = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '-' && i > 0) return true;
    if (t[i] == '.') {
      if (point) return true;
      point = true;
    }
  }
  return false;
}

Money AmountOrPercent(std::string_view text, Money base) {
  std::size_t percent = text.find('%');
  if (percent == std::string_view::npos) return ScaledValue(text, 2);
  std::string t(text);
  t[percent] = ' ';
  // The percentage in thousandths of a percent; the product is formed exactly in 64 bits, and
  // the common factors of ten are taken out first as the 32-bit original does (same result).
  int64_t r = ScaledValue(t, 3);
  int64_t b = base;
  int64_t s = 10000;
  while (s != 1 && r % 10 == 0) {
    s /= 10;
    r /= 10;
  }
  while (s != 1 && b % 10 == 0) {
    s /= 10;
    b /= 10;
  }
  int64_t product = r * b / s;
  int64_t rounded = product > 0 ? (product + 5) / 10 : (product - 5) / 10;
  return Low32(rounded);
}

}  // namespace wl
