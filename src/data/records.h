// The two record formats of the data files, each described once as a table of field, offset,
// width and form slot. Packing, unpacking, the screens and the tests all read these tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/form_slots.h"
#include "ui/number_text.h"

namespace wl {

constexpr std::size_t kEmployeeRecordSize = 689;
constexpr std::size_t kSettingsRecordSize = 250;
constexpr int kNoSlot = -1;
// Where the record extensions start: the former 50 reserved bytes.
constexpr uint16_t kRecordExtensionsOffset = 639;

struct FieldDef {
  std::string_view name;
  uint16_t offset;
  uint8_t width;
  int8_t slot;  // form slot of the editing screen, or kNoSlot
};

// Fields of EmployeeRecord in file order.
// clang-format off
enum class EmployeeField : uint8_t {
  FullName, Address1, Address2, CityStateZip, Phone, Memo, Class, Ssn,
  PayRate1, PayRate2, PayRate3, YearlySalary, CommissionPct, PayPeriod,
  PayFuta, PaySui, PayFica, PayMcare, PayFwh, HireDate, ReleaseDate,
  EmployeeDed1, EmployeeDed1Acct, EmployeeDed2, EmployeeDed2Acct,
  FwhFilingStatus, FwhExemptions, FwhExtra, SwhTable, SwhFilingStatus, SwhExemptions, SwhExtra,
  JointFiling, Misc,
  EmployeeSdiPct, EmployeeSdiMax, EmployerSdiPct, EmployerSdiMax, SdiMaxEarnings,
  Lwh1Table, Lwh1Value1, Lwh1Value2, Lwh2Table, Lwh2Value1, Lwh2Value2,
  YtdGross, YtdFwh, YtdSwh, YtdLwh1, YtdLwh2, YtdSdi, YtdSui, YtdFica, YtdMcare,
  PrevYtdGross, PrevYtdFwh, PrevYtdSwh, PrevYtdLwh1, PrevYtdLwh2, PrevYtdSdi, PrevYtdSui,
  PrevYtdFica, PrevYtdMcare, PrevLastPayDate, LastPayDate,
  Rate1Hours, Rate2Hours, Rate3Hours, CommissionAmount, SalaryHours,
  Adjust1Amount, Adjust1GrossNet, Adjust1Category, Adjust1Desc,
  Adjust2Amount, Adjust2GrossNet, Adjust2Category, Adjust2Desc,
  Adjust1TaxMask, Adjust2TaxMask, ListPrivacy,
  // Record extensions in the former reserved bytes: a zero byte or a blank means "not set".
  W4Form, W4Step2, W4Step3, W4Step4a, W4Step4b, YtdHigh, PrevYtdHigh,
  Ded1TaxMask, Ded2TaxMask, Ded1W2Code, Ded2W2Code, EmployeeNo,
  kCount
};
// clang-format on

// Fields of CompanySettings in file order.
enum class SettingsField : uint8_t {
  CompanyName, CompanyAddress, CompanyCityStateZip, FederalId, StateId,
  EmployerDed1, EmployerDed1Acct, EmployerDed2, EmployerDed2Acct,
  CompanyEmployeeDed1, CompanyEmployeeDed1Acct, CompanyEmployeeDed2, CompanyEmployeeDed2Acct,
  SdiBasis, VoucherChecks,
  EmployeeSuiRate, EmployeeSuiMax, EmployerSuiRate, EmployerSuiMax, FutaRate, FutaMax,
  kCount
};

std::span<const FieldDef> EmployeeFields();
std::span<const FieldDef> SettingsFields();
const FieldDef& Def(EmployeeField f);
const FieldDef& Def(SettingsField f);

// The nine year-to-date fields in record order (YtdGross .. YtdMcare) and their copies.
constexpr std::array<EmployeeField, 9> kYtdFields = {
    EmployeeField::YtdGross, EmployeeField::YtdFwh,  EmployeeField::YtdSwh,
    EmployeeField::YtdLwh1,  EmployeeField::YtdLwh2, EmployeeField::YtdSdi,
    EmployeeField::YtdSui,   EmployeeField::YtdFica, EmployeeField::YtdMcare};
constexpr std::array<EmployeeField, 9> kPrevYtdFields = {
    EmployeeField::PrevYtdGross, EmployeeField::PrevYtdFwh,  EmployeeField::PrevYtdSwh,
    EmployeeField::PrevYtdLwh1,  EmployeeField::PrevYtdLwh2, EmployeeField::PrevYtdSdi,
    EmployeeField::PrevYtdSui,   EmployeeField::PrevYtdFica, EmployeeField::PrevYtdMcare};

// A fixed-length record of raw bytes with field access by the tables above.
template <class FieldEnum, std::size_t Size>
struct Record {
  std::array<char, Size> bytes{};

  // The field's bytes at full width, trailing blanks and NUL bytes included.
  std::string_view Get(FieldEnum f) const {
    const FieldDef& d = Def(f);
    return std::string_view(bytes.data() + d.offset, d.width);
  }
  // The field without trailing blanks and NUL bytes.
  std::string_view Trimmed(FieldEnum f) const {
    std::string_view v = Get(f);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
    return v;
  }
  // Writes the value left-aligned: a longer value is cut, a shorter one padded with blanks.
  void Set(FieldEnum f, std::string_view value) {
    const FieldDef& d = Def(f);
    for (std::size_t i = 0; i < d.width; ++i)
      bytes[d.offset + i] = i < value.size() ? value[i] : ' ';
  }
  // A 16-bit little-endian binary field.
  uint16_t Word(FieldEnum f) const {
    const FieldDef& d = Def(f);
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[d.offset]) |
                                 (static_cast<uint8_t>(bytes[d.offset + 1]) << 8));
  }
  void SetWord(FieldEnum f, uint16_t v) {
    const FieldDef& d = Def(f);
    bytes[d.offset] = static_cast<char>(v & 0xFF);
    bytes[d.offset + 1] = static_cast<char>(v >> 8);
  }
  std::span<uint8_t> Span() { return {reinterpret_cast<uint8_t*>(bytes.data()), Size}; }
  std::span<const uint8_t> Span() const {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), Size};
  }
  friend bool operator==(const Record&, const Record&) = default;
};

using EmployeeRecord = Record<EmployeeField, kEmployeeRecordSize>;
using CompanySettings = Record<SettingsField, kSettingsRecordSize>;

// The template record of a new employee file: form-covered fields blank, the others (and every
// record extension) zero bytes, then the defaults ("<New Employee>", exemptions "0", the five
// Y/N taxes "Y", period "W").
EmployeeRecord TemplateRecord();

// The bits that a tax mask (the adjustments' and the deductions') may hold: bit 0 FWH, 1 SWH,
// 2 LWH, 3 SDI, 4 SUI, 5 FUTA, 6 FICA, 7 MCARE. Bits 8 to 15 name no tax.
inline constexpr uint16_t kKnownTaxBits = 0x00FF;
inline constexpr int kTaxMaskBits = 8;

// The pre-tax deductions sub-screen of Edit Employee shows each employee deduction's tax mask
// (Ded1TaxMask, Ded2TaxMask) as eight Y/N answers in consecutive slots, bit 0 first: "Y" when the
// deduction is taken before that tax. A mask with bits that name no tax shows eight blanks.
inline constexpr int kDed1TaxAnswerSlot = 63;
inline constexpr int kDed2TaxAnswerSlot = 73;
// The mask of the eight answers from `first_slot` on; false while one of them is neither Y nor N.
bool MaskOfAnswers(const FormSlots& slots, int first_slot, uint16_t& mask);

// Copies every form-covered field into its slot value (full width) and back (cut or padded).
// The deductions' tax masks go to and from their answers; a mask is packed only when its answers
// were changed and are all Y or N, so an untouched one (a damaged one included) keeps its bits.
void UnpackEmployee(const EmployeeRecord& rec, FormSlots& slots);
void PackEmployee(const FormSlots& slots, EmployeeRecord& rec);
void UnpackSettings(const CompanySettings& rec, FormSlots& slots);
void PackSettings(const FormSlots& slots, CompanySettings& rec);

// The employee number (EmployeeNo): four characters 0-9 A-Z, a number in base 36 from 0001 to
// ZZZZ. Blanks, zero bytes, "0000" or any other character mean that no number is given yet.
inline constexpr std::size_t kEmployeeNoWidth = 4;
inline constexpr uint32_t kLargestEmployeeNo = 36u * 36u * 36u * 36u - 1u;  // ZZZZ
// The value of a number's four characters; nothing when they are no number (or 0000).
std::optional<uint32_t> EmployeeNoValue(std::string_view text);
// The four characters of 1 .. kLargestEmployeeNo ("0001", "000A", "ZZZZ").
std::string EmployeeNoText(uint32_t value);
// The record's number as its four characters; empty when it has none.
std::string EmployeeNumber(const EmployeeRecord& rec);

}  // namespace wl

namespace wl {

// Before a payroll is added: each year-to-date field into its copy, LastPayDate into
// PrevLastPayDate, then LastPayDate := date.
void SaveLastPayroll(EmployeeRecord& rec, std::string_view date);
// "Clear Last Payroll": the copies back into the year-to-date fields and LastPayDate. The copies
// stay, so a second undo gives the same result.
void UndoLastPayroll(EmployeeRecord& rec);
// A new employee made from the template record: blank name, pay entries, adjustments and
// year-to-date fields, HireDate = today, both adjustments "G" with tax masks 0, and no employee
// number (it is given when the employee is first written).
void ApplyNewEmployeeSettings(EmployeeRecord& rec, std::string_view today);

// Year-to-date amounts. Each 7-character field (YtdFwh .. YtdMcare and their PrevYtd copies) has
// a high character in YtdHigh or PrevYtdHigh that adds 10,000.00 per step: "1"-"9" are 1 to 9,
// "A"-"Z" 10 to 35, a blank or a zero byte 0. YtdGross and PrevYtdGross have none: their 9
// characters hold the whole amount. These two functions are the only way in and out, besides
// the byte-for-byte copies of SaveLastPayroll and UndoLastPayroll.
struct YtdAmount {
  Money Cents = 0;  // the whole amount (a damaged high character counts as 0)
  // Its whole dollars: those of the text as TextToLong reads them, plus the high part.
  int32_t Dollars = 0;
  // The amount as shown and as typed into the check's memos: the stored text at its full width
  // while the high part is 0, otherwise the whole amount as money text; empty when damaged.
  std::string Text;
  bool Damaged = false;  // the high character is none of "1"-"9", "A"-"Z", a blank, a zero byte
};
YtdAmount ReadYtd(const EmployeeRecord& rec, EmployeeField field);

// Stores an amount text into a year-to-date field. A text that fits the field's characters is
// stored as it is, with a high part of 0 (a blank or zero byte high character stays as it was,
// any other becomes a blank), so every amount that an older file could hold is written exactly
// as before. A longer text must be a number; it is stored as the field's text plus its high
// character, the text then being the money text of the part below 10,000.00. That reaches
// 359,999.99 in a 7-character field; a negative amount must fit the characters themselves
// (-999.99 at most), and YtdGross holds -99,999.99 to 999,999.99. False, and the record
// unchanged, when the amount does not fit.
bool WriteYtd(EmployeeRecord& rec, EmployeeField field, std::string_view text);

}  // namespace wl
