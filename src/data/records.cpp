#include "data/records.h"

namespace wl {

namespace {

constexpr FieldDef kEmployee[] = {
    {"FullName", 0, 26, 0},          {"Address1", 26, 26, 1},
    {"Address2", 52, 26, 2},         {"CityStateZip", 78, 26, 3},
    {"Phone", 104, 14, 4},           {"Memo", 118, 26, 5},
    {"Class", 144, 15, 6},           {"Ssn", 159, 11, 7},
    {"PayRate1", 170, 6, 8},         {"PayRate2", 176, 6, 9},
    {"PayRate3", 182, 6, 10},        {"YearlySalary", 188, 6, 11},
    {"CommissionPct", 194, 6, 12},   {"PayPeriod", 200, 1, 13},
    {"PayFuta", 201, 1, 14},         {"PaySui", 202, 1, 15},
    {"PayFica", 203, 1, 16},         {"PayMcare", 204, 1, 17},
    {"PayFwh", 205, 1, 24},          {"HireDate", 206, 8, 18},
    {"ReleaseDate", 214, 8, 19},     {"EmployeeDed1", 222, 7, 20},
    {"EmployeeDed1Acct", 229, 6, 21}, {"EmployeeDed2", 235, 7, 22},
    {"EmployeeDed2Acct", 242, 6, 23}, {"FwhFilingStatus", 248, 1, 25},
    {"FwhExemptions", 249, 2, 26},   {"FwhExtra", 251, 6, 27},
    {"SwhTable", 257, 2, 28},        {"SwhFilingStatus", 259, 1, 29},
    {"SwhExemptions", 260, 2, 30},   {"SwhExtra", 262, 6, 31},
    {"JointFiling", 268, 1, 32},     {"Misc", 269, 11, 33},
    {"EmployeeSdiPct", 280, 7, 35},  {"EmployeeSdiMax", 287, 7, 36},
    {"EmployerSdiPct", 294, 7, 37},  {"EmployerSdiMax", 301, 7, 38},
    {"SdiMaxEarnings", 308, 7, 39},  {"Lwh1Table", 315, 2, 40},
    {"Lwh1Value1", 317, 7, 41},      {"Lwh1Value2", 324, 7, 42},
    {"Lwh2Table", 331, 2, 43},       {"Lwh2Value1", 333, 7, 44},
    {"Lwh2Value2", 340, 7, 45},      {"YtdGross", 347, 9, 47},
    {"YtdFwh", 356, 7, 48},          {"YtdSwh", 363, 7, 49},
    {"YtdLwh1", 370, 7, 50},         {"YtdLwh2", 377, 7, 51},
    {"YtdSdi", 384, 7, 52},          {"YtdSui", 391, 7, 53},
    {"YtdFica", 398, 7, 54},         {"YtdMcare", 405, 7, 55},
    {"PrevYtdGross", 412, 9, kNoSlot}, {"PrevYtdFwh", 421, 7, kNoSlot},
    {"PrevYtdSwh", 428, 7, kNoSlot}, {"PrevYtdLwh1", 435, 7, kNoSlot},
    {"PrevYtdLwh2", 442, 7, kNoSlot}, {"PrevYtdSdi", 449, 7, kNoSlot},
    {"PrevYtdSui", 456, 7, kNoSlot}, {"PrevYtdFica", 463, 7, kNoSlot},
    {"PrevYtdMcare", 470, 7, kNoSlot}, {"PrevLastPayDate", 477, 8, kNoSlot},
    {"LastPayDate", 485, 8, kNoSlot}, {"Rate1Hours", 493, 6, kNoSlot},
    {"Rate2Hours", 499, 6, kNoSlot}, {"Rate3Hours", 505, 6, kNoSlot},
    {"CommissionAmount", 511, 6, kNoSlot}, {"SalaryHours", 517, 3, kNoSlot},
    {"Adjust1Amount", 520, 8, kNoSlot}, {"Adjust1GrossNet", 528, 1, kNoSlot},
    {"Adjust1Category", 529, 30, kNoSlot}, {"Adjust1Desc", 559, 18, kNoSlot},
    {"Adjust2Amount", 577, 8, kNoSlot}, {"Adjust2GrossNet", 585, 1, kNoSlot},
    {"Adjust2Category", 586, 30, kNoSlot}, {"Adjust2Desc", 616, 18, kNoSlot},
    {"Adjust1TaxMask", 634, 2, kNoSlot}, {"Adjust2TaxMask", 636, 2, kNoSlot},
    {"ListPrivacy", 638, 1, kNoSlot},
    // Extensions in the 50 bytes that were reserved; zero bytes (as in every older file) and
    // blanks mean "not set".
    {"W4Form", 639, 1, 56},          {"W4Step2", 640, 1, 57},
    {"W4Step3", 641, 6, 58},         {"W4Step4a", 647, 7, 59},
    {"W4Step4b", 654, 7, 60},        {"YtdHigh", 661, 8, kNoSlot},
    {"PrevYtdHigh", 669, 8, kNoSlot}, {"Ded1TaxMask", 677, 2, kNoSlot},
    {"Ded2TaxMask", 679, 2, kNoSlot}, {"Ded1W2Code", 681, 2, kNoSlot},
    {"Ded2W2Code", 683, 2, kNoSlot}, {"Reserved", 685, 4, kNoSlot},
};
static_assert(std::size(kEmployee) == static_cast<std::size_t>(EmployeeField::kCount));

constexpr FieldDef kSettings[] = {
    {"CompanyName", 0, 40, 0},
    {"CompanyAddress", 40, 40, 1},
    {"CompanyCityStateZip", 80, 40, 2},
    {"FederalId", 120, 15, 3},
    {"StateId", 135, 15, 4},
    {"EmployerDed1", 150, 8, 11},
    {"EmployerDed1Acct", 158, 6, 12},
    {"EmployerDed2", 164, 8, 13},
    {"EmployerDed2Acct", 172, 6, 14},
    {"CompanyEmployeeDed1", 178, 8, 15},
    {"CompanyEmployeeDed1Acct", 186, 6, 16},
    {"CompanyEmployeeDed2", 192, 8, 17},
    {"CompanyEmployeeDed2Acct", 200, 6, 18},
    {"SdiBasis", 206, 1, 19},
    {"VoucherChecks", 207, 1, 20},
    {"EmployeeSuiRate", 208, 6, 5},
    {"EmployeeSuiMax", 214, 8, 6},
    {"EmployerSuiRate", 222, 6, 7},
    {"EmployerSuiMax", 228, 8, 8},
    {"FutaRate", 236, 6, 9},
    {"FutaMax", 242, 8, 10},
};
static_assert(std::size(kSettings) == static_cast<std::size_t>(SettingsField::kCount));

template <class Rec>
void Unpack(const Rec& rec, std::span<const FieldDef> defs, FormSlots& slots) {
  for (const FieldDef& d : defs)
    if (d.slot != kNoSlot)
      slots[static_cast<std::size_t>(d.slot)].value.assign(rec.bytes.data() + d.offset, d.width);
}

template <class Rec>
void Pack(const FormSlots& slots, std::span<const FieldDef> defs, Rec& rec) {
  for (const FieldDef& d : defs) {
    if (d.slot == kNoSlot) continue;
    const std::string& v = slots[static_cast<std::size_t>(d.slot)].value;
    for (std::size_t i = 0; i < d.width; ++i) rec.bytes[d.offset + i] = i < v.size() ? v[i] : ' ';
  }
}

}  // namespace

std::span<const FieldDef> EmployeeFields() { return kEmployee; }
std::span<const FieldDef> SettingsFields() { return kSettings; }
const FieldDef& Def(EmployeeField f) { return kEmployee[static_cast<std::size_t>(f)]; }
const FieldDef& Def(SettingsField f) { return kSettings[static_cast<std::size_t>(f)]; }

EmployeeRecord TemplateRecord() {
  EmployeeRecord rec;  // zero bytes
  // The extensions in the former reserved bytes stay zero bytes ("not set"), as in every file
  // made before them, even where a form covers them.
  for (const FieldDef& d : kEmployee)
    if (d.slot != kNoSlot && d.offset < kRecordExtensionsOffset)
      for (std::size_t i = 0; i < d.width; ++i) rec.bytes[d.offset + i] = ' ';
  rec.Set(EmployeeField::FullName, "<New Employee>");
  rec.Set(EmployeeField::LastPayDate, "");
  rec.Set(EmployeeField::FwhExemptions, "0");
  rec.Set(EmployeeField::SwhExemptions, "0");
  for (EmployeeField f : {EmployeeField::PayFuta, EmployeeField::PaySui, EmployeeField::PayFica,
                          EmployeeField::PayMcare, EmployeeField::PayFwh})
    rec.Set(f, "Y");
  rec.Set(EmployeeField::PayPeriod, "W");
  rec.Set(EmployeeField::ListPrivacy, " ");
  return rec;
}

void UnpackEmployee(const EmployeeRecord& rec, FormSlots& slots) {
  Unpack(rec, kEmployee, slots);
}
void PackEmployee(const FormSlots& slots, EmployeeRecord& rec) { Pack(slots, kEmployee, rec); }
void UnpackSettings(const CompanySettings& rec, FormSlots& slots) {
  Unpack(rec, kSettings, slots);
}
void PackSettings(const FormSlots& slots, CompanySettings& rec) { Pack(slots, kSettings, rec); }

}  // namespace wl

namespace wl {

void SaveLastPayroll(EmployeeRecord& rec, std::string_view date) {
  for (std::size_t i = 0; i < kYtdFields.size(); ++i)
    rec.Set(kPrevYtdFields[i], rec.Get(kYtdFields[i]));
  rec.Set(EmployeeField::PrevLastPayDate, rec.Get(EmployeeField::LastPayDate));
  rec.Set(EmployeeField::LastPayDate, date);
}

void UndoLastPayroll(EmployeeRecord& rec) {
  for (std::size_t i = 0; i < kYtdFields.size(); ++i)
    rec.Set(kYtdFields[i], rec.Get(kPrevYtdFields[i]));
  rec.Set(EmployeeField::LastPayDate, rec.Get(EmployeeField::PrevLastPayDate));
}

void ApplyNewEmployeeSettings(EmployeeRecord& rec, std::string_view today) {
  using F = EmployeeField;
  for (F f : {F::FullName, F::LastPayDate, F::Rate1Hours, F::Rate2Hours, F::Rate3Hours,
              F::CommissionAmount, F::SalaryHours, F::Adjust1Amount, F::Adjust2Amount,
              F::Adjust1Category, F::Adjust2Category, F::Adjust1Desc, F::Adjust2Desc})
    rec.Set(f, "");
  for (F f : kYtdFields) rec.Set(f, "");
  rec.Set(F::HireDate, today);
  rec.Set(F::Adjust1GrossNet, "G");
  rec.Set(F::Adjust2GrossNet, "G");
  rec.SetWord(F::Adjust1TaxMask, 0);
  rec.SetWord(F::Adjust2TaxMask, 0);
}

}  // namespace wl
