// The 126-byte TaxParamBlock as a view over the memory image: one table of field offsets and
// sizes, and typed accessors that read and write the little-endian bytes in place.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/memory.h"

namespace wl {

// The pay periods in the order PeriodIndex counts them (daily, weekly, biweekly, semimonthly,
// monthly, quarterly, yearly), and the pays of a year of each.
inline constexpr std::string_view kPayPeriodLetters = "DWBSMQY";
inline constexpr std::array<uint16_t, 7> kPeriodsPerYear = {260, 52, 26, 24, 12, 4, 1};
static_assert(kPayPeriodLetters.size() == kPeriodsPerYear.size());

enum class TaxField : uint8_t {
  PeriodIndex,
  PeriodsPerYear,
  FedStatus,
  FedExemptions,
  FedOff,
  Wages,
  FedExtra,
  FedTax,
  FedTaxSoFar,
  YtdWages,
  FicaTax,
  McareTax,
  TableWord,
  StateExtra,
  StateTax,
  StateStatus,
  StateMisc,
  StateExemptions,
  StateJoint,
  LocalTable,
  LocalNet,
  LocalHours,
  LocalYtdTax,
  LocalValue1,
  LocalValue2,
  LocalTax,
  // The extension after the 126 bytes: facts that the described block has no field for.
  PayDate,         // the check's date as the number YYYYMMDD; 0 when not known
  W4Form,          // 0: a Form W-4 from 2019 or earlier; 2: from 2020 or later
  W4Step2,         // 1: the Step 2 box (multiple jobs) is checked
  W4Step3,         // Step 3 credits for the year, cents
  W4Step4a,        // Step 4(a) other income for the year, cents
  W4Step4b,        // Step 4(b) deductions for the year, cents
  FicaSoFar,       // the social security of the same check (for the state call)
  McareSoFar,      // the Medicare of the same check (for the state call)
  StateLetter,     // the state filing status as its character code (the certificate's own letter)
  YtdFica,         // the social security of the year before this pay
  YtdMcare,        // the Medicare of the year before this pay
  StateTaxSoFar,   // the state withholding of the same check (for the local calls)
  CertExemptions,  // SwhExemptions as a whole number, for the state and the local calls
  InputsGiven,     // which optional texts are filled in: see kGiven* below
  // Bit i: certificate line i is filled in (certificate_lines.h).
  CertificateGiven,
  // The first of the certificate lines' values; line i at this offset + 4 x i.
  CertificateLines,
  kCount
};

struct TaxFieldDef {
  std::string_view name;
  uint8_t offset;
  uint8_t size;  // 2: unsigned 16-bit word; 4: signed 32-bit value (Money or a count)
};

// clang-format off
inline constexpr std::array<TaxFieldDef, static_cast<std::size_t>(TaxField::kCount)> kTaxFields = {
    {{"PeriodIndex", 0, 2},   {"PeriodsPerYear", 2, 2}, {"FedStatus", 4, 2},
     {"FedExemptions", 6, 4}, {"FedOff", 10, 2},        {"Wages", 12, 4},
     {"FedExtra", 24, 4},     {"FedTax", 28, 4},        {"FedTaxSoFar", 32, 4},
     {"YtdWages", 42, 4},     {"FicaTax", 62, 4},       {"McareTax", 66, 4},
     {"TableWord", 76, 2},    {"StateExtra", 78, 4},    {"StateTax", 84, 4},
     {"StateStatus", 88, 2},  {"StateMisc", 90, 4},     {"StateExemptions", 94, 4},
     {"StateJoint", 98, 2},   {"LocalTable", 100, 2},   {"LocalNet", 102, 4},
     {"LocalHours", 106, 4},  {"LocalYtdTax", 110, 4},  {"LocalValue1", 114, 4},
     {"LocalValue2", 118, 4}, {"LocalTax", 122, 4},
     // extension
     {"PayDate", 126, 4},     {"W4Form", 130, 2},       {"W4Step2", 132, 2},
     {"W4Step3", 134, 4},     {"W4Step4a", 138, 4},     {"W4Step4b", 142, 4},
     {"FicaSoFar", 146, 4},   {"McareSoFar", 150, 4},   {"StateLetter", 154, 2},
     {"YtdFica", 156, 4},     {"YtdMcare", 160, 4},     {"StateTaxSoFar", 164, 4},
     {"CertExemptions", 168, 4}, {"InputsGiven", 172, 2}, {"CertificateGiven", 174, 2},
     {"CertificateLines", 176, 4}}};
// clang-format on

// Bits of InputsGiven: a text that is not blank. A table that needs a value can tell a value
// typed as 0 from one not typed at all.
inline constexpr int32_t kGivenMisc = 1;
inline constexpr int32_t kGivenExemptions = 2;
inline constexpr int32_t kGivenLocalValue1 = 4;
inline constexpr int32_t kGivenLocalValue2 = 8;

// The certificate lines' values (32-bit each) from CertificateLines on: ten of them.
inline constexpr uint8_t kCertificateLineSlots = 10;

// The described block is 126 bytes; the extension follows it, up to kTaxParamAreaSize bytes in
// all (offsets 216 and up are free for later inputs).
inline constexpr uint16_t kTaxParamBlockSize = 126;
inline constexpr uint16_t kTaxParamAreaSize = 224;

constexpr const TaxFieldDef& Def(TaxField f) { return kTaxFields[static_cast<std::size_t>(f)]; }
static_assert(Def(TaxField::CertificateLines).offset + 4 * kCertificateLineSlots <=
              kTaxParamAreaSize);

// Byte ranges that the calls fill with zeros: the withholding call (offsets 16, 40 and 46 to 61)
// and the state call (offset 82).
struct TaxZeroRange {
  uint8_t offset;
  uint8_t size;
};
inline constexpr std::array<TaxZeroRange, 3> kFederalZeroRanges = {{{16, 8}, {40, 2}, {46, 16}}};
inline constexpr TaxZeroRange kStateZeroRange = {82, 2};

// The parameter block at seg:off of a memory image.
struct TaxParams {
  Memory* mem;
  uint16_t seg;
  uint16_t off;

  uint32_t Address(uint8_t offset) const {
    return Linear(seg, static_cast<uint16_t>(off + offset));
  }
  // A 2-byte field reads as 0 to 65535, a 4-byte field as a signed 32-bit value.
  int32_t Get(TaxField f) const {
    const TaxFieldDef& d = Def(f);
    if (d.size == 2) return mem->Read16(Address(d.offset));
    return static_cast<int32_t>(mem->Read32(Address(d.offset)));
  }
  // Stores the low 16 or 32 bits of the value.
  void Set(TaxField f, int32_t v) {
    const TaxFieldDef& d = Def(f);
    uint32_t u = static_cast<uint32_t>(v);
    if (d.size == 2) {
      mem->Write16(Address(d.offset), static_cast<uint16_t>(u));
    } else {
      mem->Write32(Address(d.offset), u);
    }
  }
  // Certificate line i (0 to kCertificateLineSlots - 1).
  int32_t Certificate(std::size_t i) const {
    return static_cast<int32_t>(mem->Read32(CertificateAddress(i)));
  }
  void SetCertificate(std::size_t i, int32_t v) {
    mem->Write32(CertificateAddress(i), static_cast<uint32_t>(v));
  }
  uint32_t CertificateAddress(std::size_t i) const {
    return Address(static_cast<uint8_t>(Def(TaxField::CertificateLines).offset + 4 * i));
  }
  void Zero(TaxZeroRange r) {
    for (uint8_t i = 0; i < r.size; ++i)
      mem->Write8(Address(static_cast<uint8_t>(r.offset + i)), 0);
  }
};

}  // namespace wl
