#include "ui/number_text.h"

#include <algorithm>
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

namespace {
// Reads a number the way TextToLong does, one character at a time: leading blanks, an optional
// "-", then digits with blanks skipped, up to the first other character.
class NumberReader {
 public:
  // False once the reading has ended.
  bool Feed(char c) {
    if (state_ == State::kStopped) return false;
    if (state_ == State::kLeading) {
      if (c == ' ') return true;
      state_ = State::kDigits;
      if (c == '-') {
        negative_ = true;
        return true;
      }
    }
    if (c == ' ') return true;
    if (c < '0' || c > '9') {
      state_ = State::kStopped;
      return false;
    }
    value_ = value_ * 10u + static_cast<uint32_t>(c - '0');  // keeps the low 32 bits
    if (!too_large_) {
      wide_ = wide_ * 10u + static_cast<uint64_t>(c - '0');
      too_large_ = wide_ > kLargestMagnitude;
    }
    return true;
  }
  int32_t Value() const { return static_cast<int32_t>(negative_ ? 0u - value_ : value_); }
  // The number read did not fit a signed 32-bit value.
  bool Wrapped() const {
    return too_large_ || wide_ > (negative_ ? kLargestMagnitude : 0x7FFFFFFFu);
  }

 private:
  static constexpr uint64_t kLargestMagnitude = 0x80000000u;  // of the smallest value
  enum class State { kLeading, kDigits, kStopped } state_ = State::kLeading;
  bool negative_ = false;
  uint32_t value_ = 0;
  uint64_t wide_ = 0;  // the exact magnitude while it is at most kLargestMagnitude
  bool too_large_ = false;
};
}  // namespace

int32_t TextToLong(std::string_view text) {
  NumberReader r;
  for (char c : text)
    if (!r.Feed(c)) break;
  return r.Value();
}

int32_t ScaledValue(std::string_view text, int places) {
  bool wrapped = false;
  return ScaledValue(text, places, wrapped);
}

int32_t ScaledValue(std::string_view text, int places, bool& wrapped) {
  // The text without its trailing blanks, `places` zeros appended, and the point with every
  // digit after the first `places` decimals taken out; read as TextToLong reads it.
  const std::size_t point = text.find('.');
  const std::string_view t = TrimRight(text);
  const std::size_t p = places > 0 ? static_cast<std::size_t>(places) : 0;
  auto at = [&](std::size_t i) { return i < t.size() ? t[i] : '0'; };  // the appended zeros
  NumberReader r;
  if (point == std::string_view::npos) {
    for (std::size_t i = 0; i < t.size() + p; ++i)
      if (!r.Feed(at(i))) break;
  } else {
    bool going = true;
    for (std::size_t i = 0; i < point && going; ++i) going = r.Feed(t[i]);
    for (std::size_t i = point + 1; i <= point + p && going; ++i) going = r.Feed(at(i));
  }
  if (r.Wrapped()) wrapped = true;
  return r.Value();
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
  bool wrapped = false;
  return AmountOrPercent(text, base, wrapped);
}

Money AmountOrPercent(std::string_view text, Money base, bool& wrapped) {
  std::size_t percent = text.find('%');
  if (percent == std::string_view::npos) return ScaledValue(text, 2, wrapped);
  char small[64];
  std::string large;
  char* buf = small;
  if (text.size() > sizeof small) {
    large.resize(text.size());
    buf = large.data();
  }
  std::copy(text.begin(), text.end(), buf);
  buf[percent] = ' ';
  std::string_view t(buf, text.size());
  // The percentage in thousandths of a percent; the product is formed exactly in 64 bits, and
  // the common factors of ten are taken out first as the 32-bit original does (same result).
  int64_t r = ScaledValue(t, 3, wrapped);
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
  if (rounded != Low32(rounded)) wrapped = true;
  return Low32(rounded);
}

}  // namespace wl
