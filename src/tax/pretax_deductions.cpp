#include "tax/pretax_deductions.h"

#include <algorithm>
#include <array>

#include "ui/number_text.h"

namespace wl {

namespace {

// The codes of box 12 of Form W-2, 2026 edition (TA, TP and TT are new in it).
constexpr std::array<std::string_view, 33> kBox12Codes = {
    "A", "B", "C", "D", "E", "F",  "G",  "H",  "J",  "K",  "L",  "M",  "N",  "P",  "Q",  "R", "S",
    "T", "V", "W", "Y", "Z", "AA", "BB", "DD", "EE", "FF", "GG", "HH", "II", "TA", "TP", "TT"};

// 401(k) and 403(b) deferrals come off the income taxes only: social security, Medicare and
// federal unemployment are owed on them. A section 125 (cafeteria plan) premium, and an HSA
// contribution made through one, come off every tax.
constexpr PretaxKind kKinds[] = {
    {'K', "401(k)", kIncomeTaxBits, "D"},
    {'B', "403(b)", kIncomeTaxBits, "E"},
    {'C', "section 125", kKnownTaxBits, ""},
    {'H', "HSA", kKnownTaxBits, "W"},
    {'N', "after tax", 0, ""},
};

}  // namespace

bool IsW2Box12Code(std::string_view code) {
  code = TrimRight(code);
  return std::find(kBox12Codes.begin(), kBox12Codes.end(), code) != kBox12Codes.end();
}

std::span<const PretaxKind> PretaxKinds() { return kKinds; }

const PretaxKind* PretaxKindOf(char letter) {
  for (const PretaxKind& k : kKinds)
    if (k.Letter == letter) return &k;
  return nullptr;
}

char PretaxKindLetter(uint16_t mask, std::string_view code) {
  code = TrimRight(code);
  for (const PretaxKind& k : kKinds)
    if (k.Mask == mask && k.W2Code == code) return k.Letter;
  return ' ';
}

PretaxDamage ReadPretax(const EmployeeRecord& rec, int deduction, PretaxSettings& out) {
  using F = EmployeeField;
  const bool first = deduction == 1;
  out.Mask = rec.Word(first ? F::Ded1TaxMask : F::Ded2TaxMask);
  out.W2Code = std::string(TrimRight(rec.Get(first ? F::Ded1W2Code : F::Ded2W2Code)));
  if ((out.Mask & ~kKnownTaxBits) != 0) return PretaxDamage::kMask;
  if (!out.W2Code.empty() && !IsW2Box12Code(out.W2Code)) return PretaxDamage::kCode;
  return PretaxDamage::kNone;
}

uint16_t AppliedPretaxMask(const EmployeeRecord& rec, int deduction) {
  const uint16_t mask =
      rec.Word(deduction == 1 ? EmployeeField::Ded1TaxMask : EmployeeField::Ded2TaxMask);
  return (mask & ~kKnownTaxBits) != 0 ? 0 : mask;
}

int DamagedPretaxDeduction(const EmployeeRecord& rec) {
  for (int d : {1, 2}) {
    PretaxSettings s;
    if (ReadPretax(rec, d, s) != PretaxDamage::kNone) return d;
  }
  return 0;
}

}  // namespace wl
