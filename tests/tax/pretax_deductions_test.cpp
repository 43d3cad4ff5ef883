// The settings of a pre-tax deduction: the box 12 codes of Form W-2, the usual kinds, and what a
// damaged record holds.
#include "tax/pretax_deductions.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/form_engine.h"

namespace wl {
namespace {

using F = EmployeeField;

TEST(W2Box12Codes, TheFormsCodesOnly) {
  for (const char* code : {"A",  "D",  "E",  "G",  "S",  "W",  "Y",  "Z",  "AA", "BB",
                           "DD", "EE", "FF", "GG", "HH", "II", "TA", "TP", "TT", "D "})
    EXPECT_TRUE(IsW2Box12Code(code)) << code;
  EXPECT_TRUE(IsW2Box12Code(std::string_view("W\0", 2))) << "a zero byte after it, as stored";
  // Letters the form leaves out, codes it retired or never had, lower case, a leading blank.
  for (const char* code : {"", " ", "I", "O", "U", "X", "CC", "AB", "d", " D", "D1", "AAA"})
    EXPECT_FALSE(IsW2Box12Code(code)) << "[" << code << "]";
}

TEST(PretaxKinds, EachKindIsItsOwnMaskAndCode) {
  struct Case {
    char letter;
    uint16_t mask;
    const char* code;
  } cases[] = {
      {'K', 0x07, "D"},  // 401(k): the income taxes
      {'B', 0x07, "E"},  // 403(b)
      {'C', 0xFF, ""},   // section 125: every tax
      {'H', 0xFF, "W"},  // HSA through a cafeteria plan
      {'N', 0x00, ""},   // after every tax
  };
  ASSERT_EQ(PretaxKinds().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    const PretaxKind* k = PretaxKindOf(c.letter);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Mask, c.mask);
    EXPECT_EQ(k->W2Code, c.code);
    EXPECT_EQ(PretaxKindLetter(c.mask, c.code), c.letter);
    EXPECT_EQ(PretaxKindLetter(c.mask, std::string(c.code) + std::string(2, '\0')), c.letter);
    // The screen's kind field takes exactly these letters (and a blank).
    EXPECT_NE(AcceptedCharacters(FieldTypes::kDeductionKind).find(c.letter), std::string::npos);
  }
  EXPECT_EQ(AcceptedCharacters(FieldTypes::kDeductionKind).size(), std::size(cases) + 1);
  EXPECT_EQ(PretaxKindOf('X'), nullptr);
  // A mask or code that no kind has: no kind.
  EXPECT_EQ(PretaxKindLetter(0x05, "D"), ' ');
  EXPECT_EQ(PretaxKindLetter(0x07, ""), ' ');
  EXPECT_EQ(PretaxKindLetter(0x00, "AA"), ' ');
}

TEST(PretaxSettings, ReadFromTheRecordAndDamageFound) {
  struct Case {
    const char* what;
    uint16_t mask1, mask2;
    std::string code1, code2;
    PretaxDamage damage1, damage2;
    int first_damaged;
  };
  const std::string zeros(2, '\0');
  const Case cases[] = {
      {"a record from before these fields", 0, 0, zeros, zeros, PretaxDamage::kNone,
       PretaxDamage::kNone, 0},
      {"every tax and a code", 0xFF, 0x07, "W ", "D ", PretaxDamage::kNone, PretaxDamage::kNone, 0},
      {"a bit for no tax", 0x100, 0, "  ", "  ", PretaxDamage::kMask, PretaxDamage::kNone, 1},
      {"the highest bit, on deduction 2", 0, 0x8001, "  ", "  ", PretaxDamage::kNone,
       PretaxDamage::kMask, 2},
      {"no box 12 code", 0x07, 0, "Q9", "  ", PretaxDamage::kCode, PretaxDamage::kNone, 1},
      {"a code in lower case", 0, 0x07, "  ", "d ", PretaxDamage::kNone, PretaxDamage::kCode, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord rec = TemplateRecord();
    rec.SetWord(F::Ded1TaxMask, c.mask1);
    rec.SetWord(F::Ded2TaxMask, c.mask2);
    rec.Set(F::Ded1W2Code, c.code1);
    rec.Set(F::Ded2W2Code, c.code2);
    PretaxSettings s1, s2;
    EXPECT_EQ(ReadPretax(rec, 1, s1), c.damage1);
    EXPECT_EQ(ReadPretax(rec, 2, s2), c.damage2);
    EXPECT_EQ(s1.Mask, c.mask1);
    EXPECT_EQ(s2.Mask, c.mask2);
    EXPECT_EQ(DamagedPretaxDeduction(rec), c.first_damaged);
    // What the pay computation applies: a damaged mask never.
    EXPECT_EQ(AppliedPretaxMask(rec, 1), c.damage1 == PretaxDamage::kMask ? 0 : c.mask1);
    EXPECT_EQ(AppliedPretaxMask(rec, 2), c.damage2 == PretaxDamage::kMask ? 0 : c.mask2);
  }
}

}  // namespace
}  // namespace wl
