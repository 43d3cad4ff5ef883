#include "data/records.h"

#include <algorithm>
#include <optional>

namespace wl {

namespace {

// clang-format off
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
    {"Ded2TaxMask", 679, 2, kNoSlot}, {"Ded1W2Code", 681, 2, 62},
    {"Ded2W2Code", 683, 2, 72},      {"EmployeeNo", 685, 4, kNoSlot},
};
// clang-format on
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

namespace {

// The deductions' tax masks (binary words) and the first of the eight slots of their answers.
struct MaskAnswers {
  EmployeeField field;
  int first_slot;
};
constexpr MaskAnswers kDeductionMasks[] = {{EmployeeField::Ded1TaxMask, kDed1TaxAnswerSlot},
                                           {EmployeeField::Ded2TaxMask, kDed2TaxAnswerSlot}};

std::string MaskAnswer(uint16_t mask, int bit) {
  if ((mask & ~kKnownTaxBits) != 0) return " ";
  return (mask >> bit) & 1 ? "Y" : "N";
}

bool AnswersAsUnpacked(const FormSlots& slots, int first, uint16_t mask) {
  for (int k = 0; k < kTaxMaskBits; ++k)
    if (TrimRight(slots[static_cast<std::size_t>(first + k)].value) !=
        TrimRight(MaskAnswer(mask, k)))
      return false;
  return true;
}

}  // namespace

// The year-to-date slots show the whole amounts. Packing stores an amount only when its slot no
// longer shows what unpacking put there, so a field the user left alone keeps its bytes (a
// damaged one included, which shows blank until the user types its amount).
void UnpackEmployee(const EmployeeRecord& rec, FormSlots& slots) {
  Unpack(rec, kEmployee, slots);
  for (EmployeeField f : kYtdFields)
    slots[static_cast<std::size_t>(Def(f).slot)].value = ReadYtd(rec, f).Text;
  for (const MaskAnswers& m : kDeductionMasks)
    for (int k = 0; k < kTaxMaskBits; ++k)
      slots[static_cast<std::size_t>(m.first_slot + k)].value = MaskAnswer(rec.Word(m.field), k);
}
void PackEmployee(const FormSlots& slots, EmployeeRecord& rec) {
  const EmployeeRecord before = rec;
  Pack(slots, kEmployee, rec);
  for (EmployeeField f : kYtdFields) {
    rec.Set(f, before.Get(f));  // not cut to the field's characters: stored whole below
    const std::string& typed = slots[static_cast<std::size_t>(Def(f).slot)].value;
    if (TrimRight(typed) != TrimRight(ReadYtd(before, f).Text)) WriteYtd(rec, f, typed);
  }
  for (const MaskAnswers& m : kDeductionMasks) {
    if (AnswersAsUnpacked(slots, m.first_slot, before.Word(m.field))) continue;
    uint16_t mask = 0;
    if (MaskOfAnswers(slots, m.first_slot, mask)) rec.SetWord(m.field, mask);
  }
}

bool MaskOfAnswers(const FormSlots& slots, int first_slot, uint16_t& mask) {
  mask = 0;
  for (int k = 0; k < kTaxMaskBits; ++k) {
    const std::string_view a = TrimRight(slots[static_cast<std::size_t>(first_slot + k)].value);
    if (a == "Y")
      mask = static_cast<uint16_t>(mask | (1u << k));
    else if (a != "N")
      return false;
  }
  return true;
}
void UnpackSettings(const CompanySettings& rec, FormSlots& slots) {
  Unpack(rec, kSettings, slots);
}
void PackSettings(const FormSlots& slots, CompanySettings& rec) { Pack(slots, kSettings, rec); }

}  // namespace wl

namespace wl {

// The copies are byte for byte, high characters included: Clear Last Payroll gives back exactly
// what was stored, whatever it was.
void SaveLastPayroll(EmployeeRecord& rec, std::string_view date) {
  for (std::size_t i = 0; i < kYtdFields.size(); ++i)
    rec.Set(kPrevYtdFields[i], rec.Get(kYtdFields[i]));
  rec.Set(EmployeeField::PrevYtdHigh, rec.Get(EmployeeField::YtdHigh));
  rec.Set(EmployeeField::PrevLastPayDate, rec.Get(EmployeeField::LastPayDate));
  rec.Set(EmployeeField::LastPayDate, date);
}

void UndoLastPayroll(EmployeeRecord& rec) {
  for (std::size_t i = 0; i < kYtdFields.size(); ++i)
    rec.Set(kYtdFields[i], rec.Get(kPrevYtdFields[i]));
  rec.Set(EmployeeField::YtdHigh, rec.Get(EmployeeField::PrevYtdHigh));
  rec.Set(EmployeeField::LastPayDate, rec.Get(EmployeeField::PrevLastPayDate));
}

void ApplyNewEmployeeSettings(EmployeeRecord& rec, std::string_view today) {
  using F = EmployeeField;
  for (F f : {F::FullName, F::LastPayDate, F::Rate1Hours, F::Rate2Hours, F::Rate3Hours,
              F::CommissionAmount, F::SalaryHours, F::Adjust1Amount, F::Adjust2Amount,
              F::Adjust1Category, F::Adjust2Category, F::Adjust1Desc, F::Adjust2Desc})
    rec.Set(f, "");
  for (F f : kYtdFields) WriteYtd(rec, f, "");
  rec.Set(F::HireDate, today);
  rec.Set(F::Adjust1GrossNet, "G");
  rec.Set(F::Adjust2GrossNet, "G");
  rec.SetWord(F::Adjust1TaxMask, 0);
  rec.SetWord(F::Adjust2TaxMask, 0);
  // The template has none, and the new employee gets its own when it is first written: until
  // then the field holds zero bytes, as in a record from before numbers.
  const FieldDef& no = Def(F::EmployeeNo);
  std::fill_n(rec.bytes.begin() + no.offset, no.width, '\0');
}

std::optional<uint32_t> EmployeeNoValue(std::string_view text) {
  if (text.size() != kEmployeeNoWidth) return std::nullopt;
  uint32_t v = 0;
  for (char c : text) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * 36 + static_cast<uint32_t>(d);
  }
  if (v == 0) return std::nullopt;
  return v;
}

std::string EmployeeNoText(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string out(kEmployeeNoWidth, '0');
  for (std::size_t i = kEmployeeNoWidth; i-- > 0; value /= 36) out[i] = kDigits[value % 36];
  return out;
}

std::string EmployeeNumber(const EmployeeRecord& rec) {
  const std::string_view text = rec.Get(EmployeeField::EmployeeNo);
  return EmployeeNoValue(text) ? std::string(text) : std::string();
}

namespace {

constexpr Money kHighStep = 1'000'000;  // 10,000.00
constexpr int kHighestStep = 35;        // "Z"

// Where a field's high character lives: its byte offset in the record, or nothing for a field
// without one (YtdGross, PrevYtdGross and every field that is no year-to-date amount).
std::optional<std::size_t> HighOffset(EmployeeField field) {
  constexpr std::size_t kSteps = 8;
  for (std::size_t i = 0; i < kSteps; ++i) {
    if (field == kYtdFields[i + 1]) return Def(EmployeeField::YtdHigh).offset + i;
    if (field == kPrevYtdFields[i + 1]) return Def(EmployeeField::PrevYtdHigh).offset + i;
  }
  return std::nullopt;
}

// The steps of 10,000.00 a high character stands for; nothing when it is damaged.
std::optional<int> HighSteps(char c) {
  if (c == ' ' || c == '\0') return 0;
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return std::nullopt;
}

// Writes the high character of `steps`; one that already means 0 (a blank or a zero byte) is
// left as it is for 0.
void SetHigh(EmployeeRecord& rec, std::size_t at, int steps) {
  if (steps == 0) {
    if (HighSteps(rec.bytes[at]) != 0) rec.bytes[at] = ' ';
    return;
  }
  rec.bytes[at] = static_cast<char>(steps < 10 ? '0' + steps : 'A' + (steps - 10));
}

// A money text that is too long for its field: optional leading blanks, an optional "-", digits,
// and at most two decimals; anything else is no amount.
std::optional<int64_t> LongAmount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  int64_t cents = 0;
  int digits = 0, decimals = -1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && digits < 12 && decimals < 2) {
      cents = cents * 10 + (c - '0');
      ++digits;
      if (decimals >= 0) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  for (int d = decimals < 0 ? 0 : decimals; d < 2; ++d) cents *= 10;
  return negative ? -cents : cents;
}

}  // namespace

YtdAmount ReadYtd(const EmployeeRecord& rec, EmployeeField field) {
  YtdAmount a;
  const std::string_view text = rec.Get(field);
  const Money low = ScaledValue(text, 2);
  const int32_t dollars = TextToLong(text);
  const std::optional<std::size_t> at = HighOffset(field);
  const std::optional<int> steps = at ? HighSteps(rec.bytes[*at]) : 0;
  if (!steps) {
    a.Damaged = true;
    a.Cents = low;
    a.Dollars = dollars;
    return a;
  }
  // Steps of at most 35 and a 7-character text keep the sum well inside 32 bits.
  a.Cents = static_cast<Money>(int64_t{*steps} * kHighStep + low);
  a.Dollars = static_cast<int32_t>(int64_t{*steps} * (kHighStep / 100) + dollars);
  a.Text = *steps == 0 ? std::string(text) : CentsToText(a.Cents);
  return a;
}

bool WriteYtd(EmployeeRecord& rec, EmployeeField field, std::string_view text) {
  const std::string_view t = TrimRight(text);
  const std::size_t width = Def(field).width;
  const std::optional<std::size_t> at = HighOffset(field);
  if (t.size() <= width) {
    rec.Set(field, t);
    if (at) SetHigh(rec, *at, 0);
    return true;
  }
  if (!at) return false;
  const std::optional<int64_t> cents = LongAmount(t);
  if (!cents || *cents < 0 || *cents / kHighStep > kHighestStep) return false;
  rec.Set(field, CentsToText(static_cast<Money>(*cents % kHighStep)));
  SetHigh(rec, *at, static_cast<int>(*cents / kHighStep));
  return true;
}

}  // namespace wl
