// Pre-tax deductions: an employee deduction taken out before some taxes lowers the wages those
// taxes are figured on. Each of the employee's two deductions has a tax mask (Ded1TaxMask,
// Ded2TaxMask) whose bits are those of the adjustment masks, but a set bit means the deduction
// comes off that tax's wages; 0 is a deduction after every tax. Each also has its Form W-2
// box 12 code (Ded1W2Code, Ded2W2Code), blank for none.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "data/records.h"

namespace wl {

// The income taxes' bits of a mask (kKnownTaxBits holds every tax's).
inline constexpr uint16_t kIncomeTaxBits = 0x0007;  // FWH, SWH, LWH

// Whether `code` (trailing blanks ignored, upper case) is one of the box 12 codes of Form W-2.
bool IsW2Box12Code(std::string_view code);

// The usual kinds of pre-tax deduction, offered on the screen so that the user need not answer
// every tax question: the letter typed, the taxes it is taken before and its box 12 code.
struct PretaxKind {
  char Letter;
  std::string_view Name;
  uint16_t Mask;
  std::string_view W2Code;  // empty: none
};
std::span<const PretaxKind> PretaxKinds();
// The kind of that letter, or nullptr.
const PretaxKind* PretaxKindOf(char letter);
// The letter of the kind with exactly this mask and code (trailing blanks and zero bytes of the
// code ignored), or a blank when none has them.
char PretaxKindLetter(uint16_t mask, std::string_view code);

// One employee deduction's settings as the record holds them.
struct PretaxSettings {
  uint16_t Mask = 0;
  std::string W2Code;  // without trailing blanks and zero bytes; empty for none
};

// What is wrong with a deduction's settings in the record, if anything.
enum class PretaxDamage : uint8_t {
  kNone,
  kMask,  // bits for taxes that do not exist
  kCode,  // a W-2 code that is not a box 12 code
};

// Reads deduction 1 or 2. On damage `out` keeps what could be read; the caller must not apply a
// damaged mask.
PretaxDamage ReadPretax(const EmployeeRecord& rec, int deduction, PretaxSettings& out);
// The mask that the pay computation applies for deduction 1 or 2: the record's, or 0 when it
// names taxes that do not exist.
uint16_t AppliedPretaxMask(const EmployeeRecord& rec, int deduction);
// The first deduction (1 or 2) whose settings are damaged, 0 when both can be used.
int DamagedPretaxDeduction(const EmployeeRecord& rec);

}  // namespace wl
