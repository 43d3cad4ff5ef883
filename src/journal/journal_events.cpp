#include "journal/journal_events.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace wl {

namespace {

constexpr std::array<std::string_view, kYtdItemCount> kYtdKeys = {
    "gross", "fwh", "swh", "lwh1", "lwh2", "sdi", "sui", "fica", "mcare"};
constexpr std::array<std::string_view, kTaxItemCount> kTaxKeys = {"fwh", "swh",  "lwh",  "sdi",
                                                                  "sui", "futa", "fica", "mcare"};

// Prefixed keys built once: "b.gross", "w.fwh", ...
template <std::size_t N>
std::array<std::string, N> Prefixed(std::string_view prefix,
                                    const std::array<std::string_view, N>& keys) {
  std::array<std::string, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = std::string(prefix) + std::string(keys[i]);
  return out;
}

const auto& BeforeKeys() {
  static const auto k = Prefixed("b.", kYtdKeys);
  return k;
}
const auto& RestoredKeys() {
  static const auto k = Prefixed("r.", kYtdKeys);
  return k;
}
const auto& OldKeys() {
  static const auto k = Prefixed("o.", kYtdKeys);
  return k;
}
const auto& NewKeys() {
  static const auto k = Prefixed("n.", kYtdKeys);
  return k;
}
const auto& SubjectKeys() {
  static const auto k = Prefixed("w.", kTaxKeys);
  return k;
}
const auto& TaxableKeys() {
  static const auto k = Prefixed("t.", kTaxKeys);
  return k;
}
const auto& UncollectedKeys() {
  static const auto k = Prefixed("u.", kTaxKeys);
  return k;
}
const auto& OldWageKeys() {
  static const auto k = Prefixed("ow.", kTaxKeys);
  return k;
}
const auto& NewWageKeys() {
  static const auto k = Prefixed("nw.", kTaxKeys);
  return k;
}
const auto& PlainYtdKeys() {
  static const auto k = Prefixed("", kYtdKeys);
  return k;
}

constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
constexpr int DaysIn(int y, int m) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
bool ValidDate(int y, int m, int d) {
  return y >= 1900 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(y, m);
}

// Deduction keys of one kind: "ed1", "ed1a", "ed1w2", "ed1pre".
struct DeductionKeys {
  std::string amount, account, code, pretax;
};
std::array<DeductionKeys, 2> MakeDeductionKeys(std::string_view prefix) {
  std::array<DeductionKeys, 2> out;
  for (int i = 0; i < 2; ++i) {
    std::string base = std::string(prefix) + std::to_string(i + 1);
    out[static_cast<std::size_t>(i)] = {base, base + "a", base + "w2", base + "pre"};
  }
  return out;
}
const std::array<std::array<DeductionKeys, 2>, 3>& AllDeductionKeys() {
  static const std::array<std::array<DeductionKeys, 2>, 3> k = {
      MakeDeductionKeys("ed"), MakeDeductionKeys("cd"), MakeDeductionKeys("er")};
  return k;
}

void WriteDeductions(JournalLineWriter& w, const std::array<DeductionKeys, 2>& keys,
                     const std::array<PaycheckDeduction, 2>& d) {
  for (std::size_t i = 0; i < 2; ++i) {
    if (d[i].Amount == 0) continue;
    w.Amount(keys[i].amount, d[i].Amount);
    w.TextIfSet(keys[i].account, d[i].Account);
    w.TextIfSet(keys[i].code, d[i].W2Code);
    if (d[i].PreTaxMask != 0) w.Number(keys[i].pretax, d[i].PreTaxMask);
  }
}

void WriteYtd(JournalLineWriter& w, const std::array<std::string, kYtdItemCount>& keys,
              const YtdAmounts& a) {
  for (std::size_t i = 0; i < kYtdItemCount; ++i) w.Amount(keys[i], a[i]);
}

// Each tax's wages before (left out when 0) and after (always written, so that a line that has
// them can be told from one written before wages were kept).
void WriteWages(JournalLineWriter& w, const TaxWages& before, const TaxWages& after) {
  for (std::size_t i = 0; i < kTaxItemCount; ++i) w.Amount(OldWageKeys()[i], before[i]);
  for (std::size_t i = 0; i < kTaxItemCount; ++i) w.Amount(NewWageKeys()[i], after[i], true);
}

// Reads the fields of a line into an event: each field is offered to `take`, which returns
// false when a value it knows is malformed.
class FieldReader {
 public:
  explicit FieldReader(const JournalFields& f) : f_(f) {}

  std::string error;

  bool Amount(std::string_view value, std::string_view key, Money& out) {
    int64_t v = 0;
    if (!ParseAmount(value, v) || v < std::numeric_limits<Money>::min() ||
        v > std::numeric_limits<Money>::max())
      return Fail(key);
    out = static_cast<Money>(v);
    return true;
  }
  bool Mask(std::string_view value, std::string_view key, uint16_t& out) {
    int64_t v = 0;
    if (!ParseNumber(value, v) || v < 0 || v > 0xFFFF) return Fail(key);
    out = static_cast<uint16_t>(v);
    return true;
  }
  bool Count(std::string_view value, std::string_view key, int32_t& out) {
    int64_t v = 0;
    if (!ParseNumber(value, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
      return Fail(key);
    out = static_cast<int32_t>(v);
    return true;
  }
  bool Day(std::string_view key, Date& out) {
    if (!ParseIsoDate(f_.Get(key), out)) return Fail(key);
    return true;
  }
  bool Fail(std::string_view key) {
    error = "malformed value of " + std::string(key);
    return false;
  }

 private:
  const JournalFields& f_;
};

template <std::size_t N>
int IndexOf(const std::array<std::string, N>& keys, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i)
    if (keys[i] == key) return static_cast<int>(i);
  return -1;
}

bool ReadYtdField(FieldReader& r, const std::array<std::string, kYtdItemCount>& keys,
                  std::string_view key, std::string_view value, YtdAmounts& out, bool& known) {
  int i = IndexOf(keys, key);
  if (i < 0) return true;
  known = true;
  return r.Amount(value, key, out[static_cast<std::size_t>(i)]);
}

bool ReadWageField(FieldReader& r, const std::array<std::string, kTaxItemCount>& keys,
                   std::string_view key, std::string_view value, TaxWages& out, bool& known) {
  int i = IndexOf(keys, key);
  if (i < 0) return true;
  known = true;
  return r.Amount(value, key, out[static_cast<std::size_t>(i)]);
}

// A key of up to eight characters as one number, so that the decoder can switch on it.
constexpr uint64_t Pack(std::string_view key) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < key.size() && i < 8; ++i)
    v |= uint64_t{static_cast<uint8_t>(key[i])} << (8 * i);
  return key.size() > 8 ? 0 : v;
}

// A key of the state programs ("sp1", "sp1.e", ... "sp8.r"): the program's number 1 to 8 and
// what follows it; false for any other key.
bool ProgramKey(std::string_view key, std::size_t& index, std::string_view& part) {
  if (key.size() < 3 || key[0] != 's' || key[1] != 'p' || key[2] < '1' ||
      key[2] > static_cast<char>('0' + kMaxPaycheckPrograms))
    return false;
  if (key.size() > 3 && key[3] != '.') return false;
  index = static_cast<std::size_t>(key[2] - '1');
  part = key.substr(3);
  return true;
}

// One key of a state program into its slot; false when its value is malformed.
bool ReadProgramField(FieldReader& r, std::string_view key, std::string_view part,
                      std::string_view value, PaycheckProgram& p) {
  if (part.empty()) {
    if (value.empty()) return r.Fail(key);
    p.Id.Assign(value);
  } else if (part == ".m") {
    p.Name.assign(value.data(), value.size());
  } else if (part == ".l") {
    p.Label.Assign(value);
  } else if (part == ".n") {
    p.PlanNumber.assign(value.data(), value.size());
  } else if (part == ".k") {
    if (value != "U" && value != "D" && value != "I") return r.Fail(key);
    p.Kind = value[0];
  } else if (part == ".s") {
    if (value != "W" && value != "P" && value != "O" && value != "X") return r.Fail(key);
    p.Status = value[0];
  } else if (part == ".w") {
    return r.Amount(value, key, p.Wages);
  } else if (part == ".te") {
    return r.Amount(value, key, p.EmployeeTaxable);
  } else if (part == ".tr") {
    return r.Amount(value, key, p.EmployerTaxable);
  } else if (part == ".e") {
    return r.Amount(value, key, p.Employee);
  } else if (part == ".r") {
    return r.Amount(value, key, p.Employer);
  }
  return true;  // a key of a later version
}

std::string DecodePaycheck(const JournalFields& f, PaycheckEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.PayDate)) return r.error;
  // The state programs by their number, with what of each the line gave.
  std::array<PaycheckProgram, kMaxPaycheckPrograms> programs{};
  std::array<bool, kMaxPaycheckPrograms> program_keys{}, employee_taxable{}, employer_taxable{};
  std::array<bool, kTaxItemCount> taxable_set{};
  constexpr auto kFwh = static_cast<std::size_t>(TaxItem::kFwh);
  constexpr auto kSwh = static_cast<std::size_t>(TaxItem::kSwh);
  constexpr auto kLwh = static_cast<std::size_t>(TaxItem::kLwh);
  constexpr auto kSdi = static_cast<std::size_t>(TaxItem::kSdi);
  constexpr auto kSui = static_cast<std::size_t>(TaxItem::kSui);
  constexpr auto kFuta = static_cast<std::size_t>(TaxItem::kFuta);
  constexpr auto kFica = static_cast<std::size_t>(TaxItem::kFica);
  constexpr auto kMcare = static_cast<std::size_t>(TaxItem::kMcare);
  auto& ed = e.EmployeeDeductions;
  auto& cd = e.CompanyDeductions;
  auto& er = e.EmployerDeductions;
  auto& a = e.Adjustments;
  for (const auto& field : f.Fields) {
    // Named views rather than a structured binding: the lambdas below capture them.
    const std::string_view key = field.first;
    const std::string_view value = field.second;
    bool ok = true;
    auto amount = [&](Money& out) { ok = r.Amount(value, key, out); };
    auto mask = [&](uint16_t& out) { ok = r.Mask(value, key, out); };
    auto text = [&](std::string& out) { out.assign(value.data(), value.size()); };
    auto code = [&](ShortText& out) { out.Assign(value); };
    auto letter = [&](char& out) { out = value.empty() ? ' ' : value[0]; };
    auto taxable = [&](std::size_t i) {
      taxable_set[i] = true;
      amount(e.TaxableWages[i]);
    };
    auto before = [&](YtdItem item) { amount(e.YtdBefore[static_cast<std::size_t>(item)]); };
    switch (Pack(key)) {
      // clang-format off
      case Pack("ssn"): text(e.Ssn); break;
      case Pack("name"): text(e.Name); break;
      case Pack("no"): code(e.EmployeeNo); break;
      case Pack("per"): letter(e.PayPeriod); break;
      case Pack("h1"): amount(e.Hours[0]); break;
      case Pack("h2"): amount(e.Hours[1]); break;
      case Pack("h3"): amount(e.Hours[2]); break;
      case Pack("r1"): amount(e.Rates[0]); break;
      case Pack("r2"): amount(e.Rates[1]); break;
      case Pack("r3"): amount(e.Rates[2]); break;
      case Pack("sh"): code(e.SalaryHours); break;
      case Pack("cb"): amount(e.CommissionBase); break;
      case Pack("cp"): code(e.CommissionPct); break;
      case Pack("hrs"): amount(e.TotalHours); break;
      case Pack("gross"): amount(e.GrossPay); break;
      case Pack("gw"): amount(e.GrossWages); break;
      case Pack("ag"): amount(e.AdjustedGross); break;
      case Pack("net"): amount(e.NetPay); break;
      case Pack("a1"): amount(a[0].Value); break;
      case Pack("a1t"): letter(a[0].Type); break;
      case Pack("a1c"): text(a[0].Category); break;
      case Pack("a1d"): text(a[0].Description); break;
      case Pack("a1m"): mask(a[0].TaxMask); break;
      case Pack("a2"): amount(a[1].Value); break;
      case Pack("a2t"): letter(a[1].Type); break;
      case Pack("a2c"): text(a[1].Category); break;
      case Pack("a2d"): text(a[1].Description); break;
      case Pack("a2m"): mask(a[1].TaxMask); break;
      case Pack("fwh"): amount(e.Fwh); break;
      case Pack("swh"): amount(e.Swh); break;
      case Pack("swht"): code(e.SwhTable); break;
      case Pack("lwh1"): amount(e.Lwh1); break;
      case Pack("lwh1t"): code(e.Lwh1Table); break;
      case Pack("lwh2"): amount(e.Lwh2); break;
      case Pack("lwh2t"): code(e.Lwh2Table); break;
      case Pack("sdi"): amount(e.Sdi); break;
      case Pack("sui"): amount(e.Sui); break;
      case Pack("fica"): amount(e.Fica); break;
      case Pack("mcare"): amount(e.Mcare); break;
      case Pack("cfica"): amount(e.CompanyFica); break;
      case Pack("cmcare"): amount(e.CompanyMcare); break;
      case Pack("csdi"): amount(e.CompanySdi); break;
      case Pack("csui"): amount(e.CompanySui); break;
      case Pack("futa"): amount(e.Futa); break;
      case Pack("ed1"): amount(ed[0].Amount); break;
      case Pack("ed1a"): code(ed[0].Account); break;
      case Pack("ed1w2"): code(ed[0].W2Code); break;
      case Pack("ed1pre"): mask(ed[0].PreTaxMask); break;
      case Pack("ed2"): amount(ed[1].Amount); break;
      case Pack("ed2a"): code(ed[1].Account); break;
      case Pack("ed2w2"): code(ed[1].W2Code); break;
      case Pack("ed2pre"): mask(ed[1].PreTaxMask); break;
      case Pack("cd1"): amount(cd[0].Amount); break;
      case Pack("cd1a"): code(cd[0].Account); break;
      case Pack("cd1w2"): code(cd[0].W2Code); break;
      case Pack("cd1pre"): mask(cd[0].PreTaxMask); break;
      case Pack("cd2"): amount(cd[1].Amount); break;
      case Pack("cd2a"): code(cd[1].Account); break;
      case Pack("cd2w2"): code(cd[1].W2Code); break;
      case Pack("cd2pre"): mask(cd[1].PreTaxMask); break;
      case Pack("er1"): amount(er[0].Amount); break;
      case Pack("er1a"): code(er[0].Account); break;
      case Pack("er1w2"): code(er[0].W2Code); break;
      case Pack("er1pre"): mask(er[0].PreTaxMask); break;
      case Pack("er2"): amount(er[1].Amount); break;
      case Pack("er2a"): code(er[1].Account); break;
      case Pack("er2w2"): code(er[1].W2Code); break;
      case Pack("er2pre"): mask(er[1].PreTaxMask); break;
      case Pack("w.fwh"): amount(e.SubjectWages[kFwh]); break;
      case Pack("w.swh"): amount(e.SubjectWages[kSwh]); break;
      case Pack("w.lwh"): amount(e.SubjectWages[kLwh]); break;
      case Pack("w.sdi"): amount(e.SubjectWages[kSdi]); break;
      case Pack("w.sui"): amount(e.SubjectWages[kSui]); break;
      case Pack("w.futa"): amount(e.SubjectWages[kFuta]); break;
      case Pack("w.fica"): amount(e.SubjectWages[kFica]); break;
      case Pack("w.mcare"): amount(e.SubjectWages[kMcare]); break;
      case Pack("t.fwh"): taxable(kFwh); break;
      case Pack("t.swh"): taxable(kSwh); break;
      case Pack("t.lwh"): taxable(kLwh); break;
      case Pack("t.sdi"): taxable(kSdi); break;
      case Pack("t.sui"): taxable(kSui); break;
      case Pack("t.futa"): taxable(kFuta); break;
      case Pack("t.fica"): taxable(kFica); break;
      case Pack("t.mcare"): taxable(kMcare); break;
      case Pack("b.gross"): before(YtdItem::kGross); break;
      case Pack("b.fwh"): before(YtdItem::kFwh); break;
      case Pack("b.swh"): before(YtdItem::kSwh); break;
      case Pack("b.lwh1"): before(YtdItem::kLwh1); break;
      case Pack("b.lwh2"): before(YtdItem::kLwh2); break;
      case Pack("b.sdi"): before(YtdItem::kSdi); break;
      case Pack("b.sui"): before(YtdItem::kSui); break;
      case Pack("b.fica"): before(YtdItem::kFica); break;
      case Pack("b.mcare"): before(YtdItem::kMcare); break;
      case Pack("b.last"): code(e.LastPayDateBefore); break;
      case Pack("tips"): amount(e.Tips); break;
      case Pack("ttoc"): code(e.TipOccupations); break;
      case Pack("qoc"): amount(e.QualifiedOvertime); break;
      case Pack("u.fwh"): amount(e.Uncollected[kFwh]); break;
      case Pack("u.swh"): amount(e.Uncollected[kSwh]); break;
      case Pack("u.lwh"): amount(e.Uncollected[kLwh]); break;
      case Pack("u.sdi"): amount(e.Uncollected[kSdi]); break;
      case Pack("u.sui"): amount(e.Uncollected[kSui]); break;
      case Pack("u.futa"): amount(e.Uncollected[kFuta]); break;
      case Pack("u.fica"): amount(e.Uncollected[kFica]); break;
      case Pack("u.mcare"): amount(e.Uncollected[kMcare]); break;
      default: {
        std::size_t n = 0;
        std::string_view part;
        if (!ProgramKey(key, n, part)) break;  // a key of a later version, or not a paycheck's
        program_keys[n] = true;
        if (part == ".te") employee_taxable[n] = true;
        if (part == ".tr") employer_taxable[n] = true;
        ok = ReadProgramField(r, key, part, value, programs[n]);
        break;
      }
    }
    // clang-format on
    if (!ok) return r.error;
  }
  // A ceiling that this pay did not reach leaves the taxable wages equal to the subject wages,
  // and the line then does not repeat them.
  for (std::size_t i = 0; i < kTaxItemCount; ++i)
    if (!taxable_set[i]) e.TaxableWages[i] = e.SubjectWages[i];
  // The programs in their order; a program's keys without its id are not a program.
  for (std::size_t n = 0; n < kMaxPaycheckPrograms; ++n) {
    if (!program_keys[n]) continue;
    PaycheckProgram& p = programs[n];
    if (p.Id.empty()) return "a state program without its id (sp" + std::to_string(n + 1) + ")";
    if (!employee_taxable[n]) p.EmployeeTaxable = p.Wages;
    if (!employer_taxable[n]) p.EmployerTaxable = p.Wages;
    e.Programs.push_back(std::move(p));
  }
  if (e.Ssn.empty() && e.Name.empty()) return "a paycheck without an employee";
  return {};
}

std::string DecodeUndo(const JournalFields& f, UndoEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  for (const auto& [key, value] : f.Fields) {
    bool known = false;
    if (!ReadYtdField(r, RestoredKeys(), key, value, e.Restored, known)) return r.error;
    if (known) continue;
    if (key == "ssn") e.Ssn = std::string(value);
    if (key == "name") e.Name = std::string(value);
    if (key == "no") e.EmployeeNo = value;
    if (key == "paid") e.ClearedPayDate = std::string(value);
    if (key == "r.last") e.RestoredPayDate = std::string(value);
  }
  if (e.Ssn.empty() && e.Name.empty()) return "an undo without an employee";
  return {};
}

std::string DecodeEdit(const JournalFields& f, YtdEditEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  for (const auto& [key, value] : f.Fields) {
    bool known = false, is_new_wage = false;
    if (!ReadYtdField(r, OldKeys(), key, value, e.Old, known)) return r.error;
    if (!ReadYtdField(r, NewKeys(), key, value, e.New, known)) return r.error;
    if (!ReadWageField(r, OldWageKeys(), key, value, e.OldWages, known)) return r.error;
    if (!ReadWageField(r, NewWageKeys(), key, value, e.NewWages, is_new_wage)) return r.error;
    if (is_new_wage) e.HasWages = true;
    if (known || is_new_wage) continue;
    if (key == "ssn") e.Ssn = std::string(value);
    if (key == "name") e.Name = std::string(value);
    if (key == "no") e.EmployeeNo = value;
  }
  if (e.Ssn.empty() && e.Name.empty()) return "a hand edit without an employee";
  // Wages before without wages after would be read as all 0 after: such a line is damaged.
  if (!e.HasWages && e.OldWages != TaxWages{}) return "a hand edit without its wages";
  return {};
}

std::string DecodeOpening(const JournalFields& f, OpeningEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  bool any_new = false;
  for (const auto& [key, value] : f.Fields) {
    bool known = false, is_new = false;
    if (!ReadYtdField(r, BeforeKeys(), key, value, e.Totals, known)) return r.error;
    if (!ReadWageField(r, OldWageKeys(), key, value, e.OldWages, known)) return r.error;
    if (!ReadWageField(r, NewWageKeys(), key, value, e.NewWages, is_new)) return r.error;
    any_new = any_new || is_new;
    if (known || is_new) continue;
    if (key == "ssn") e.Ssn = std::string(value);
    if (key == "name") e.Name = std::string(value);
    if (key == "no") e.EmployeeNo = value;
  }
  if (e.Ssn.empty() && e.Name.empty()) return "opening balances without an employee";
  if (!any_new) return "opening balances without their wages";
  return {};
}

std::string DecodeDelete(const JournalFields& f, DeleteEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  for (const auto& [key, value] : f.Fields) {
    bool known = false;
    if (!ReadYtdField(r, PlainYtdKeys(), key, value, e.Totals, known)) return r.error;
    if (known) continue;
    if (key == "ssn") e.Ssn = std::string(value);
    if (key == "name") e.Name = std::string(value);
    if (key == "no") e.EmployeeNo = value;
    if (key == "last") e.LastPayDate = value;
  }
  if (e.Ssn.empty() && e.Name.empty()) return "a delete without an employee";
  return {};
}

std::string DecodeVoid(const JournalFields& f, VoidEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  std::string_view id = f.Get("id");
  if (id.size() != 8) return "malformed value of id";
  uint32_t v = 0;
  for (char c : id) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return "malformed value of id";
    v = v << 4 | static_cast<uint32_t>(d);
  }
  e.LineId = v;
  e.Ssn = std::string(f.Get("ssn"));
  e.Name = std::string(f.Get("name"));
  e.EmployeeNo = f.Get("no");
  return {};
}

std::string DecodeClear(const JournalFields& f, ClearEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  if (f.Has("n") && !r.Count(f.Get("n"), "n", e.Employees)) return r.error;
  return {};
}

std::string DecodeRename(const JournalFields& f, RenameEvent& e) {
  FieldReader r(f);
  if (!r.Day("date", e.Day)) return r.error;
  e.Ssn = std::string(f.Get("ssn"));
  e.Name = std::string(f.Get("name"));
  e.FromSsn = std::string(f.Get("from.ssn"));
  e.FromName = std::string(f.Get("from.name"));
  e.EmployeeNo = f.Get("no");
  if ((e.Ssn.empty() && e.Name.empty()) || (e.FromSsn.empty() && e.FromName.empty()))
    return "a change of name without both employees";
  return {};
}

std::string HexId(uint32_t id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, id >>= 4) out[static_cast<std::size_t>(i)] = kHex[id & 0xF];
  return out;
}

}  // namespace

std::string_view YtdItemKey(YtdItem item) { return kYtdKeys[static_cast<std::size_t>(item)]; }
std::string_view TaxItemKey(TaxItem item) { return kTaxKeys[static_cast<std::size_t>(item)]; }

std::string IsoDate(const Date& d) {
  if (d.year < 0 || d.year > 9999 || d.month < 0 || d.month > 99 || d.day < 0 || d.day > 99) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
  }
  std::string out = "0000-00-00";
  for (int i = 3, y = d.year; i >= 0; --i, y /= 10)
    out[static_cast<std::size_t>(i)] = static_cast<char>('0' + y % 10);
  out[5] = static_cast<char>('0' + d.month / 10);
  out[6] = static_cast<char>('0' + d.month % 10);
  out[8] = static_cast<char>('0' + d.day / 10);
  out[9] = static_cast<char>('0' + d.day % 10);
  return out;
}

bool ParseDigits(std::string_view s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool ParseIsoDate(std::string_view text, Date& out) {
  int y = 0, m = 0, d = 0;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!ParseDigits(text.substr(0, 4), y) || !ParseDigits(text.substr(5, 2), m) ||
      !ParseDigits(text.substr(8, 2), d) || !ValidDate(y, m, d))
    return false;
  out = Date{y, m, d};
  return true;
}

bool ParseRecordDate(std::string_view text, Date& out) {
  int y = 0, m = 0, d = 0;
  if (text.size() < 8 || text[2] != '/' || text[5] != '/') return false;
  if (!ParseDigits(text.substr(0, 2), m) || !ParseDigits(text.substr(3, 2), d) ||
      !ParseDigits(text.substr(6, 2), y))
    return false;
  for (char c : text.substr(8))
    if (c != ' ' && c != '\0') return false;
  y += y >= 80 ? 1900 : 2000;
  if (!ValidDate(y, m, d)) return false;
  out = Date{y, m, d};
  return true;
}

Money PaycheckEvent::ProgramsEmployee() const {
  uint32_t sum = 0;
  for (const PaycheckProgram& p : Programs) sum += static_cast<uint32_t>(p.Employee);
  return static_cast<Money>(sum);
}

Money PaycheckEvent::ProgramsEmployer() const {
  uint32_t sum = 0;
  for (const PaycheckProgram& p : Programs) sum += static_cast<uint32_t>(p.Employer);
  return static_cast<Money>(sum);
}

YtdAmounts PaycheckEvent::YtdAdded() const {
  return {GrossWages, Fwh, Swh, Lwh1, Lwh2, Sdi, Sui, Fica, Mcare};
}

std::string JournalLine(const PaycheckEvent& e) {
  JournalLineWriter w(e.ByHand ? 'M' : 'P');
  w.Text("date", IsoDate(e.PayDate)).Text("ssn", e.Ssn).Text("name", e.Name);
  w.TextIfSet("no", e.EmployeeNo);
  w.TextIfSet("per", std::string_view(&e.PayPeriod, 1));
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    w.Amount("h" + n, e.Hours[i]);
    if (e.Hours[i] != 0) w.Amount("r" + n, e.Rates[i], true);
  }
  w.TextIfSet("sh", e.SalaryHours);
  w.Amount("cb", e.CommissionBase);
  if (e.CommissionBase != 0) w.TextIfSet("cp", e.CommissionPct);
  w.Amount("hrs", e.TotalHours);
  w.Amount("gross", e.GrossPay, true).Amount("gw", e.GrossWages, true);
  w.Amount("ag", e.AdjustedGross, true).Amount("net", e.NetPay, true);
  for (std::size_t i = 0; i < 2; ++i) {
    const PaycheckAdjustment& a = e.Adjustments[i];
    if (a.Value == 0) continue;
    const std::string k = "a" + std::to_string(i + 1);
    w.Amount(k, a.Value);
    w.TextIfSet(k + "t", std::string_view(&a.Type, 1));
    w.TextIfSet(k + "c", a.Category).TextIfSet(k + "d", a.Description);
    if (a.TaxMask != 0) w.Number(k + "m", a.TaxMask);
  }
  w.Amount("fwh", e.Fwh).Amount("swh", e.Swh).TextIfSet("swht", e.SwhTable);
  w.Amount("lwh1", e.Lwh1).TextIfSet("lwh1t", e.Lwh1Table);
  w.Amount("lwh2", e.Lwh2).TextIfSet("lwh2t", e.Lwh2Table);
  w.Amount("sdi", e.Sdi).Amount("sui", e.Sui).Amount("fica", e.Fica).Amount("mcare", e.Mcare);
  w.Amount("cfica", e.CompanyFica).Amount("cmcare", e.CompanyMcare);
  w.Amount("csdi", e.CompanySdi).Amount("csui", e.CompanySui).Amount("futa", e.Futa);
  const auto& dk = AllDeductionKeys();
  WriteDeductions(w, dk[0], e.EmployeeDeductions);
  WriteDeductions(w, dk[1], e.CompanyDeductions);
  WriteDeductions(w, dk[2], e.EmployerDeductions);
  for (std::size_t i = 0; i < kTaxItemCount; ++i) {
    w.Amount(SubjectKeys()[i], e.SubjectWages[i]);
    if (e.TaxableWages[i] != e.SubjectWages[i]) w.Amount(TaxableKeys()[i], e.TaxableWages[i], true);
  }
  WriteYtd(w, BeforeKeys(), e.YtdBefore);
  w.TextIfSet("b.last", e.LastPayDateBefore);
  // Keys that lines of paychecks without tips or overtime do not have.
  w.Amount("tips", e.Tips);
  if (e.Tips != 0) w.TextIfSet("ttoc", e.TipOccupations);
  w.Amount("qoc", e.QualifiedOvertime);
  for (std::size_t i = 0; i < kTaxItemCount; ++i) w.Amount(UncollectedKeys()[i], e.Uncollected[i]);
  // The state programs: keys that a paycheck of a state without settings of its own has none of.
  for (std::size_t i = 0; i < e.Programs.size() && i < kMaxPaycheckPrograms; ++i) {
    const PaycheckProgram& p = e.Programs[i];
    const std::string k = "sp" + std::to_string(i + 1);
    w.Text(k, p.Id);
    w.TextIfSet(k + ".m", p.Name).TextIfSet(k + ".l", p.Label).TextIfSet(k + ".n", p.PlanNumber);
    w.Text(k + ".k", std::string_view(&p.Kind, 1));
    if (p.Status != 'W') w.Text(k + ".s", std::string_view(&p.Status, 1));
    w.Amount(k + ".w", p.Wages);
    if (p.EmployeeTaxable != p.Wages) w.Amount(k + ".te", p.EmployeeTaxable, true);
    if (p.EmployerTaxable != p.Wages) w.Amount(k + ".tr", p.EmployerTaxable, true);
    w.Amount(k + ".e", p.Employee).Amount(k + ".r", p.Employer);
  }
  return w.Finish();
}

std::string JournalLine(const VoidEvent& e) {
  JournalLineWriter w('X');
  w.Text("date", IsoDate(e.Day)).Text("id", HexId(e.LineId));
  w.Text("ssn", e.Ssn).Text("name", e.Name).TextIfSet("no", e.EmployeeNo);
  return w.Finish();
}

std::string JournalLine(const UndoEvent& e) {
  JournalLineWriter w('U');
  w.Text("date", IsoDate(e.Day)).Text("ssn", e.Ssn).Text("name", e.Name);
  w.TextIfSet("no", e.EmployeeNo);
  w.TextIfSet("paid", e.ClearedPayDate);
  WriteYtd(w, RestoredKeys(), e.Restored);
  w.TextIfSet("r.last", e.RestoredPayDate);
  return w.Finish();
}

std::string JournalLine(const YtdEditEvent& e) {
  JournalLineWriter w('H');
  w.Text("date", IsoDate(e.Day)).Text("ssn", e.Ssn).Text("name", e.Name);
  w.TextIfSet("no", e.EmployeeNo);
  WriteYtd(w, OldKeys(), e.Old);
  WriteYtd(w, NewKeys(), e.New);
  if (e.HasWages) WriteWages(w, e.OldWages, e.NewWages);
  return w.Finish();
}

std::string JournalLine(const OpeningEvent& e) {
  JournalLineWriter w('O');
  w.Text("date", IsoDate(e.Day)).Text("ssn", e.Ssn).Text("name", e.Name);
  w.TextIfSet("no", e.EmployeeNo);
  WriteYtd(w, BeforeKeys(), e.Totals);
  WriteWages(w, e.OldWages, e.NewWages);
  return w.Finish();
}

std::string JournalLine(const DeleteEvent& e) {
  JournalLineWriter w('D');
  w.Text("date", IsoDate(e.Day)).Text("ssn", e.Ssn).Text("name", e.Name);
  w.TextIfSet("no", e.EmployeeNo);
  WriteYtd(w, PlainYtdKeys(), e.Totals);
  w.TextIfSet("last", e.LastPayDate);
  return w.Finish();
}

std::string JournalLine(const ClearEvent& e) {
  JournalLineWriter w('C');
  w.Text("date", IsoDate(e.Day)).Number("n", e.Employees);
  return w.Finish();
}

std::string JournalLine(const RenameEvent& e) {
  JournalLineWriter w('R');
  w.Text("date", IsoDate(e.Day)).Text("ssn", e.Ssn).Text("name", e.Name);
  w.Text("from.ssn", e.FromSsn).Text("from.name", e.FromName);
  w.TextIfSet("no", e.EmployeeNo);
  return w.Finish();
}

std::string DecodeJournalEvent(const JournalFields& fields, JournalEvent& out) {
  if (fields.Version > kJournalVersion)
    return "written in format " + std::to_string(fields.Version) +
           " by a later Wageline (this one reads format " + std::to_string(kJournalVersion) + ")";
  switch (fields.Kind) {
    case 'P':
      return DecodePaycheck(fields, out.emplace<PaycheckEvent>());
    case 'M': {
      PaycheckEvent& e = out.emplace<PaycheckEvent>();
      e.ByHand = true;
      return DecodePaycheck(fields, e);
    }
    case 'X':
      return DecodeVoid(fields, out.emplace<VoidEvent>());
    case 'U':
      return DecodeUndo(fields, out.emplace<UndoEvent>());
    case 'H':
      return DecodeEdit(fields, out.emplace<YtdEditEvent>());
    case 'C':
      return DecodeClear(fields, out.emplace<ClearEvent>());
    case 'R':
      return DecodeRename(fields, out.emplace<RenameEvent>());
    case 'O':
      return DecodeOpening(fields, out.emplace<OpeningEvent>());
    case 'D':
      return DecodeDelete(fields, out.emplace<DeleteEvent>());
    default:
      return "unknown kind of line";
  }
}

std::string EmployeeKey(std::string_view ssn, std::string_view name) {
  std::string key;
  for (char c : ssn)
    if (c >= '0' && c <= '9') key += c;
  if (!key.empty()) return key;
  std::string_view n = name;
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.remove_suffix(1);
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  key = "name:";
  for (char c : n) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::string MaskedSsn(std::string_view ssn) {
  std::string out = "XXX-XX-????";
  std::size_t found = 0;
  for (std::size_t i = ssn.size(); i-- > 0 && found < 4;)
    if (ssn[i] >= '0' && ssn[i] <= '9') out[10 - found++] = ssn[i];
  if (found == 0) return "";
  if (found < 4) return "XXX-XX-????";
  return out;
}

}  // namespace wl
