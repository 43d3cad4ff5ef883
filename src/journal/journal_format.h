// The line format of the payroll journal WAGELINE.JNL: one event per line of code page 437 text,
//
//   KIND TAB VERSION TAB key=value TAB key=value ... TAB CHECKSUM CR LF
//
// KIND is one letter, VERSION the decimal format version of that line, CHECKSUM the CRC-32 of
// every byte before it (from KIND up to and including the TAB before it) as eight lower-case hex
// digits. A value never holds a TAB, CR or LF (they are written as blanks). A key that a reader
// does not know is ignored, so a later version can add keys without breaking older readers; a
// change that older readers must not misread raises the version, and a reader skips lines of a
// version it does not know.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wl {

inline constexpr const char* kJournalFileName = "WAGELINE.JNL";
// The format version this program writes and the highest it reads.
inline constexpr int kJournalVersion = 1;

// CRC-32 (the polynomial of zip and PNG), continuing from `crc` (0 to start).
// Uses the processor's carry-less multiplication where it has one.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);
// The same, by table only (what Crc32 is checked against).
uint32_t Crc32Bytewise(std::string_view bytes, uint32_t crc = 0);
// The CRC-32 of A followed by B, from the CRC-32 of each and the length of B.
uint32_t Crc32Combine(uint32_t crc_a, uint32_t crc_b, uint64_t length_b);

// Builds one line, line end included. Control bytes in keys and values become blanks; trailing
// blanks of values are dropped.
class JournalLineWriter {
 public:
  JournalLineWriter(char kind, int version = kJournalVersion);
  JournalLineWriter& Text(std::string_view key, std::string_view value);
  // A value that is written only when it is not empty (a reader takes a missing key as empty).
  JournalLineWriter& TextIfSet(std::string_view key, std::string_view value);
  JournalLineWriter& Number(std::string_view key, int64_t value);
  // Money as canonical text (1234.56, -0.05), written only when it is not 0 unless `always`.
  JournalLineWriter& Amount(std::string_view key, int64_t cents, bool always = false);
  // The finished line: the checksum and CR LF appended.
  std::string Finish() const;

 private:
  std::string line_;
};

// One line split into its parts; the views point into the text that was parsed.
struct JournalFields {
  char Kind = 0;
  int Version = 0;
  std::vector<std::pair<std::string_view, std::string_view>> Fields;
  uint32_t Checksum = 0;

  // The value of `key`, empty when the line does not have it.
  std::string_view Get(std::string_view key) const;
  bool Has(std::string_view key) const;
};

// Splits a line (its line end, if any, is not part of it) and checks its checksum. Returns an empty
// string on success, otherwise why the line cannot be read.
std::string ParseJournalLine(std::string_view line, JournalFields& out);

// Strict readers of values as the writer writes them; false when the text is not such a value.
bool ParseNumber(std::string_view text, int64_t& value);
inline bool ParseAmount(std::string_view text, int64_t& cents) {
  // [-]digits.dd exactly, as the writer makes it, with at most 16 characters before the point.
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n < 4 || p[n - 3] != '.') return false;
  const bool negative = p[0] == '-';
  const std::size_t whole_end = n - 3;
  std::size_t i = negative ? 1 : 0;
  if (i == whole_end || whole_end > 16) return false;
  int64_t w = 0;
  for (; i < whole_end; ++i) {
    const auto d = static_cast<unsigned>(p[i] - '0');
    if (d > 9) return false;
    w = w * 10 + d;
  }
  const auto f1 = static_cast<unsigned>(p[n - 2] - '0');
  const auto f2 = static_cast<unsigned>(p[n - 1] - '0');
  if (f1 > 9 || f2 > 9) return false;
  const int64_t c = w * 100 + f1 * 10 + f2;
  cents = negative ? -c : c;
  return true;
}

}  // namespace wl
