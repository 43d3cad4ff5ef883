// The two record formats of the data files, each described once as a table of field, offset,
// width and form slot. Packing, unpacking, the screens and the tests all read these tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/form_slots.h"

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
  Ded1TaxMask, Ded2TaxMask, Ded1W2Code, Ded2W2Code, Reserved,
  kCount
};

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

// Copies every form-covered field into its slot value (full width) and back (cut or padded).
void UnpackEmployee(const EmployeeRecord& rec, FormSlots& slots);
void PackEmployee(const FormSlots& slots, EmployeeRecord& rec);
void UnpackSettings(const CompanySettings& rec, FormSlots& slots);
void PackSettings(const FormSlots& slots, CompanySettings& rec);

}  // namespace wl

namespace wl {

// Before a payroll is added: each year-to-date field into its copy, LastPayDate into
// PrevLastPayDate, then LastPayDate := date.
void SaveLastPayroll(EmployeeRecord& rec, std::string_view date);
// "Clear Last Payroll": the copies back into the year-to-date fields and LastPayDate. The copies
// stay, so a second undo gives the same result.
void UndoLastPayroll(EmployeeRecord& rec);
// A new employee made from the template record: blank name, pay entries, adjustments and
// year-to-date fields, HireDate = today, both adjustments "G" with tax masks 0.
void ApplyNewEmployeeSettings(EmployeeRecord& rec, std::string_view today);

}  // namespace wl
