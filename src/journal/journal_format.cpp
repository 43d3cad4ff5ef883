#include "journal/journal_format.h"

#include <array>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>
#include <limits>

namespace wl {

namespace {

// Eight tables of the byte-wise CRC, so that eight bytes are folded in at a time.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}
constexpr CrcTables kCrc = MakeCrcTables();

constexpr char kHex[] = "0123456789abcdef";

// Appends `text` with every control byte (and DEL) written as a blank, so that a value can never
// end a field or a line.
void AppendClean(std::string& out, std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out.push_back(u < 32 || u == 127 ? ' ' : c);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string MoneyText(int64_t cents) {
  const bool negative = cents < 0;
  // The magnitude as unsigned, so that the most negative value has one too.
  uint64_t m = negative ? 0u - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string digits = std::to_string(m);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  std::string out = negative ? "-" : "";
  out.append(digits, 0, digits.size() - 2);
  out += '.';
  out.append(digits, digits.size() - 2, 2);
  return out;
}

}  // namespace

namespace {

// The byte-wise CRC without its pre- and post-inversion, eight bytes at a time.
uint32_t CrcTable(uint32_t c, const unsigned char* p, std::size_t n) {
  while (n >= 8) {
    const uint32_t lo =
        c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    c = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^
        kCrc[4][lo >> 24] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = kCrc[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// x^n modulo the CRC's polynomial (0x104C11DB7, highest power first), bit-reflected and shifted
// left by one: the form in which a carry-less product of a reflected 64-bit half and the
// constant comes out as the reflected 128-bit remainder that the folding carries on.
constexpr uint64_t FoldConstant(int n) {
  uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x100000000ull) r ^= 0x104C11DB7ull;
  }
  uint64_t reflected = 0;
  for (int i = 0; i < 32; ++i)
    if (r & (uint64_t{1} << i)) reflected |= uint64_t{1} << (31 - i);
  return reflected << 1;
}

// Folding 64 bytes at a time: each of four 16-byte lanes is carried 512 bits forward (its first
// half by x^(512+32), its second by x^(512-32)) onto the lane 64 bytes on, then the lanes onto
// each other by 128 bits, then 16 bytes at a time. What is left, 16 bytes congruent to the data
// read, goes through the table with the rest.
#define WL_CRC_TARGET __attribute__((target("pclmul,sse4.1")))
WL_CRC_TARGET inline __m128i Load16(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
WL_CRC_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

WL_CRC_TARGET uint32_t CrcFolded(uint32_t c, const unsigned char* p, std::size_t n) {
  constexpr uint64_t k512lo = FoldConstant(512 + 32), k512hi = FoldConstant(512 - 32);
  constexpr uint64_t k128lo = FoldConstant(128 + 32), k128hi = FoldConstant(128 - 32);
  const __m128i k512 =
      _mm_set_epi64x(static_cast<long long>(k512hi), static_cast<long long>(k512lo));
  const __m128i k128 =
      _mm_set_epi64x(static_cast<long long>(k128hi), static_cast<long long>(k128lo));
  auto load = Load16;
  auto fold = Fold;
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  n -= 64;
  while (n >= 64) {
    x0 = fold(x0, k512, load(p));
    x1 = fold(x1, k512, load(p + 16));
    x2 = fold(x2, k512, load(p + 32));
    x3 = fold(x3, k512, load(p + 48));
    p += 64;
    n -= 64;
  }
  x1 = fold(x0, k128, x1);
  x2 = fold(x1, k128, x2);
  x3 = fold(x2, k128, x3);
  while (n >= 16) {
    x3 = fold(x3, k128, load(p));
    p += 16;
    n -= 16;
  }
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(rest), x3);
  return CrcTable(CrcTable(0, rest, sizeof rest), p, n);
}

bool HasCarrylessMultiply() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (bytes.size() >= 64 && HasCarrylessMultiply()) return ~CrcFolded(~crc, p, bytes.size());
#endif
  return ~CrcTable(~crc, p, bytes.size());
}

namespace {

// Polynomials modulo the CRC's (bit-reflected: x^0 in the top bit): a times b.
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 0x80000000u; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return product;
}

// x^(8 n) modulo the CRC's polynomial: the effect of n zero bytes.
uint32_t ZeroBytesOperator(uint64_t n) {
  uint32_t result = 0x80000000u;  // 1
  uint32_t square = 0x00800000u;  // x^8
  for (; n != 0; n >>= 1) {
    if (n & 1) result = MultiplyModP(square, result);
    square = MultiplyModP(square, square);
  }
  return result;
}

}  // namespace

uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b) {
  return MultiplyModP(ZeroBytesOperator(length_b), crc_a) ^ crc_b;
}

uint32_t Crc32Bytewise(std::string_view bytes, uint32_t crc) {
  return ~CrcTable(~crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

JournalLineWriter::JournalLineWriter(char kind, int version) {
  line_.reserve(512);
  AppendClean(line_, std::string_view(&kind, 1));
  line_ += '\t';
  line_ += std::to_string(version);
  line_ += '\t';
}

JournalLineWriter& JournalLineWriter::Text(std::string_view key, std::string_view value) {
  AppendClean(line_, key);
  line_ += '=';
  AppendClean(line_, value);
  while (line_.back() == ' ') line_.pop_back();  // trailing blanks, cleaned bytes included
  line_ += '\t';
  return *this;
}

JournalLineWriter& JournalLineWriter::TextIfSet(std::string_view key, std::string_view value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (u > 32 && u != 127) return Text(key, value);
  }
  return *this;
}

JournalLineWriter& JournalLineWriter::Number(std::string_view key, int64_t value) {
  return Text(key, std::to_string(value));
}

JournalLineWriter& JournalLineWriter::Amount(std::string_view key, int64_t cents, bool always) {
  if (cents != 0 || always) Text(key, MoneyText(cents));
  return *this;
}

std::string JournalLineWriter::Finish() const {
  std::string out = line_;
  uint32_t crc = Crc32(out);
  for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(crc >> shift) & 0xF];
  out += "\r\n";
  return out;
}

std::string_view JournalFields::Get(std::string_view key) const {
  for (const auto& [k, v] : Fields)
    if (k == key) return v;
  return {};
}

bool JournalFields::Has(std::string_view key) const {
  for (const auto& f : Fields)
    if (f.first == key) return true;
  return false;
}

std::string ParseJournalLine(std::string_view line, JournalFields& out) {
  out.Fields.clear();
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t last_tab = line.rfind('\t');
  if (last_tab == std::string_view::npos || line.size() - last_tab - 1 != 8)
    return "no checksum at the end of the line";
  uint32_t stored = 0;
  for (char c : line.substr(last_tab + 1)) {
    int d = HexDigit(c);
    if (d < 0) return "no checksum at the end of the line";
    stored = stored << 4 | static_cast<uint32_t>(d);
  }
  const std::string_view body = line.substr(0, last_tab + 1);
  if (Crc32(body) != stored) return "checksum does not match";
  out.Checksum = stored;

  // KIND TAB VERSION TAB fields...
  if (body.size() < 4 || body[1] != '\t') return "no kind letter";
  out.Kind = body[0];
  std::size_t pos = 2;
  std::size_t tab = body.find('\t', pos);
  int64_t version = 0;
  if (!ParseNumber(body.substr(pos, tab - pos), version) || version < 1 ||
      version > std::numeric_limits<int>::max())
    return "no format version";
  out.Version = static_cast<int>(version);
  pos = tab + 1;
  while (pos < body.size()) {
    tab = body.find('\t', pos);
    std::string_view field = body.substr(pos, tab - pos);
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos || eq == 0) return "a field without a name";
    out.Fields.emplace_back(field.substr(0, eq), field.substr(eq + 1));
    pos = tab + 1;
  }
  return {};
}

bool ParseNumber(std::string_view text, int64_t& value) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace wl
