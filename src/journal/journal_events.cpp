#include "journal/journal_events.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

static_assert(kMaxPaycheckPrograms <= 8, "a paycheck keeps its programs in a byte of bits");

// A key as one number, so that the decoder can switch on it: up to eight characters their bytes
// (the first the lowest), a longer key a hash of it with the top bit set.
constexpr uint64_t Pack(std::string_view key) {
  uint64_t v = 0;
  if (key.size() <= 8) {
    for (std::size_t i = 0; i < key.size(); ++i)
      v |= uint64_t{static_cast<uint8_t>(key[i])} << (8 * i);
    return v;
  }
  v = 1469598103934665603ull;
  for (char c : key) v = (v ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return v | (uint64_t{1} << 63);
}

constexpr std::size_t Ytd(YtdItem item) { return static_cast<std::size_t>(item); }

inline char LetterOf(std::string_view value) { return value.empty() ? ' ' : value[0]; }

// A tax mask: a number from 0 to 65535.
bool MaskOf(std::string_view value, uint16_t& out) {
  int64_t v = 0;
  if (!ParseNumber(value, v) || v < 0 || v > 0xFFFF) return false;
  out = static_cast<uint16_t>(v);
  return true;
}

// An amount of the line that fits a Money.
bool MoneyOf(std::string_view text, Money& out) {
  int64_t c = 0;
  if (!ParseAmount(text, c) || c < std::numeric_limits<Money>::min() ||
      c > std::numeric_limits<Money>::max())
    return false;
  out = static_cast<Money>(c);
  return true;
}

}  // namespace

uint64_t JournalKeyCode(std::string_view key) { return Pack(key); }

PaycheckFields::PaycheckFields(PaycheckEvent& e) : e_(e) {
  // From a blank paycheck kept for it: the texts keep their room, and nothing is made twice.
  static const PaycheckEvent kBlank{};
  e_ = kBlank;
}

bool PaycheckFields::Date(std::string_view value) {
  date_seen_ = true;
  if (ParseIsoDate(value, e_.PayDate)) return true;
  error_ = "malformed value of date";
  return false;
}

[[gnu::always_inline]] inline bool PaycheckFields::Take(uint64_t code, std::string_view key,
                                                        std::string_view value) {
  PaycheckEvent& e = e_;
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
  auto& before = e.YtdBefore;
  bool ok = true;
  // One line per key: the key as the line writes it, and where its value goes.
  // clang-format off
  switch (code) {
      case Pack("ssn"): e.Ssn.assign(value.data(), value.size()); break;
      case Pack("name"): e.Name.assign(value.data(), value.size()); break;
      case Pack("no"): e.EmployeeNo.Assign(value); break;
      case Pack("per"): e.PayPeriod = LetterOf(value); break;
      case Pack("h1"): ok = MoneyOf(value, e.Hours[0]); break;
      case Pack("h2"): ok = MoneyOf(value, e.Hours[1]); break;
      case Pack("h3"): ok = MoneyOf(value, e.Hours[2]); break;
      case Pack("r1"): ok = MoneyOf(value, e.Rates[0]); break;
      case Pack("r2"): ok = MoneyOf(value, e.Rates[1]); break;
      case Pack("r3"): ok = MoneyOf(value, e.Rates[2]); break;
      case Pack("sh"): e.SalaryHours.Assign(value); break;
      case Pack("cb"): ok = MoneyOf(value, e.CommissionBase); break;
      case Pack("cp"): e.CommissionPct.Assign(value); break;
      case Pack("hrs"): ok = MoneyOf(value, e.TotalHours); break;
      case Pack("gross"): ok = MoneyOf(value, e.GrossPay); break;
      case Pack("gw"): ok = MoneyOf(value, e.GrossWages); break;
      case Pack("ag"): ok = MoneyOf(value, e.AdjustedGross); break;
      case Pack("net"): ok = MoneyOf(value, e.NetPay); break;
      case Pack("a1"): ok = MoneyOf(value, a[0].Value); break;
      case Pack("a1t"): a[0].Type = LetterOf(value); break;
      case Pack("a1c"): a[0].Category.assign(value.data(), value.size()); break;
      case Pack("a1d"): a[0].Description.assign(value.data(), value.size()); break;
      case Pack("a1m"): ok = MaskOf(value, a[0].TaxMask); break;
      case Pack("a2"): ok = MoneyOf(value, a[1].Value); break;
      case Pack("a2t"): a[1].Type = LetterOf(value); break;
      case Pack("a2c"): a[1].Category.assign(value.data(), value.size()); break;
      case Pack("a2d"): a[1].Description.assign(value.data(), value.size()); break;
      case Pack("a2m"): ok = MaskOf(value, a[1].TaxMask); break;
      case Pack("fwh"): ok = MoneyOf(value, e.Fwh); break;
      case Pack("swh"): ok = MoneyOf(value, e.Swh); break;
      case Pack("swht"): e.SwhTable.Assign(value); break;
      case Pack("lwh1"): ok = MoneyOf(value, e.Lwh1); break;
      case Pack("lwh1t"): e.Lwh1Table.Assign(value); break;
      case Pack("lwh2"): ok = MoneyOf(value, e.Lwh2); break;
      case Pack("lwh2t"): e.Lwh2Table.Assign(value); break;
      case Pack("sdi"): ok = MoneyOf(value, e.Sdi); break;
      case Pack("sui"): ok = MoneyOf(value, e.Sui); break;
      case Pack("fica"): ok = MoneyOf(value, e.Fica); break;
      case Pack("mcare"): ok = MoneyOf(value, e.Mcare); break;
      case Pack("cfica"): ok = MoneyOf(value, e.CompanyFica); break;
      case Pack("cmcare"): ok = MoneyOf(value, e.CompanyMcare); break;
      case Pack("csdi"): ok = MoneyOf(value, e.CompanySdi); break;
      case Pack("csui"): ok = MoneyOf(value, e.CompanySui); break;
      case Pack("futa"): ok = MoneyOf(value, e.Futa); break;
      case Pack("ed1"): ok = MoneyOf(value, ed[0].Amount); break;
      case Pack("ed1a"): ed[0].Account.Assign(value); break;
      case Pack("ed1w2"): ed[0].W2Code.Assign(value); break;
      case Pack("ed1pre"): ok = MaskOf(value, ed[0].PreTaxMask); break;
      case Pack("ed2"): ok = MoneyOf(value, ed[1].Amount); break;
      case Pack("ed2a"): ed[1].Account.Assign(value); break;
      case Pack("ed2w2"): ed[1].W2Code.Assign(value); break;
      case Pack("ed2pre"): ok = MaskOf(value, ed[1].PreTaxMask); break;
      case Pack("cd1"): ok = MoneyOf(value, cd[0].Amount); break;
      case Pack("cd1a"): cd[0].Account.Assign(value); break;
      case Pack("cd1w2"): cd[0].W2Code.Assign(value); break;
      case Pack("cd1pre"): ok = MaskOf(value, cd[0].PreTaxMask); break;
      case Pack("cd2"): ok = MoneyOf(value, cd[1].Amount); break;
      case Pack("cd2a"): cd[1].Account.Assign(value); break;
      case Pack("cd2w2"): cd[1].W2Code.Assign(value); break;
      case Pack("cd2pre"): ok = MaskOf(value, cd[1].PreTaxMask); break;
      case Pack("er1"): ok = MoneyOf(value, er[0].Amount); break;
      case Pack("er1a"): er[0].Account.Assign(value); break;
      case Pack("er1w2"): er[0].W2Code.Assign(value); break;
      case Pack("er1pre"): ok = MaskOf(value, er[0].PreTaxMask); break;
      case Pack("er2"): ok = MoneyOf(value, er[1].Amount); break;
      case Pack("er2a"): er[1].Account.Assign(value); break;
      case Pack("er2w2"): er[1].W2Code.Assign(value); break;
      case Pack("er2pre"): ok = MaskOf(value, er[1].PreTaxMask); break;
      case Pack("w.fwh"): ok = MoneyOf(value, e.SubjectWages[kFwh]); break;
      case Pack("w.swh"): ok = MoneyOf(value, e.SubjectWages[kSwh]); break;
      case Pack("w.lwh"): ok = MoneyOf(value, e.SubjectWages[kLwh]); break;
      case Pack("w.sdi"): ok = MoneyOf(value, e.SubjectWages[kSdi]); break;
      case Pack("w.sui"): ok = MoneyOf(value, e.SubjectWages[kSui]); break;
      case Pack("w.futa"): ok = MoneyOf(value, e.SubjectWages[kFuta]); break;
      case Pack("w.fica"): ok = MoneyOf(value, e.SubjectWages[kFica]); break;
      case Pack("w.mcare"): ok = MoneyOf(value, e.SubjectWages[kMcare]); break;
      case Pack("t.fwh"): ok = Taxable(kFwh, value); break;
      case Pack("t.swh"): ok = Taxable(kSwh, value); break;
      case Pack("t.lwh"): ok = Taxable(kLwh, value); break;
      case Pack("t.sdi"): ok = Taxable(kSdi, value); break;
      case Pack("t.sui"): ok = Taxable(kSui, value); break;
      case Pack("t.futa"): ok = Taxable(kFuta, value); break;
      case Pack("t.fica"): ok = Taxable(kFica, value); break;
      case Pack("t.mcare"): ok = Taxable(kMcare, value); break;
      case Pack("b.gross"): ok = MoneyOf(value, before[Ytd(YtdItem::kGross)]); break;
      case Pack("b.fwh"): ok = MoneyOf(value, before[Ytd(YtdItem::kFwh)]); break;
      case Pack("b.swh"): ok = MoneyOf(value, before[Ytd(YtdItem::kSwh)]); break;
      case Pack("b.lwh1"): ok = MoneyOf(value, before[Ytd(YtdItem::kLwh1)]); break;
      case Pack("b.lwh2"): ok = MoneyOf(value, before[Ytd(YtdItem::kLwh2)]); break;
      case Pack("b.sdi"): ok = MoneyOf(value, before[Ytd(YtdItem::kSdi)]); break;
      case Pack("b.sui"): ok = MoneyOf(value, before[Ytd(YtdItem::kSui)]); break;
      case Pack("b.fica"): ok = MoneyOf(value, before[Ytd(YtdItem::kFica)]); break;
      case Pack("b.mcare"): ok = MoneyOf(value, before[Ytd(YtdItem::kMcare)]); break;
      case Pack("b.last"): e.LastPayDateBefore.Assign(value); break;
      case Pack("tips"): ok = MoneyOf(value, e.Tips); break;
      case Pack("ttoc"): e.TipOccupations.Assign(value); break;
      case Pack("qoc"): ok = MoneyOf(value, e.QualifiedOvertime); break;
      case Pack("u.fwh"): ok = MoneyOf(value, e.Uncollected[kFwh]); break;
      case Pack("u.swh"): ok = MoneyOf(value, e.Uncollected[kSwh]); break;
      case Pack("u.lwh"): ok = MoneyOf(value, e.Uncollected[kLwh]); break;
      case Pack("u.sdi"): ok = MoneyOf(value, e.Uncollected[kSdi]); break;
      case Pack("u.sui"): ok = MoneyOf(value, e.Uncollected[kSui]); break;
      case Pack("u.futa"): ok = MoneyOf(value, e.Uncollected[kFuta]); break;
      case Pack("u.fica"): ok = MoneyOf(value, e.Uncollected[kFica]); break;
      case Pack("u.mcare"): ok = MoneyOf(value, e.Uncollected[kMcare]); break;
      case Pack("date"): if (!date_seen_) return Date(value); break;
      default:
        // The state programs' keys ("sp1" to "sp8.r") have a switch of their own, which keeps
        // this one as short as the other keys need; any other key is of a later version, or not
        // a paycheck's.
        if ((code & 0xFFFF) == Pack("sp")) ok = ProgramField(code, key, value);
        break;
  }
  // clang-format on
  if (!ok) Malformed(key);
  return ok;
}

bool PaycheckFields::Taxable(std::size_t tax, std::string_view value) {
  taxable_set_[tax] = true;
  return MoneyOf(value, e_.TaxableWages[tax]);
}

bool PaycheckFields::ProgramField(uint64_t code, std::string_view key, std::string_view value) {
  // One line per key, as Take's.
  // clang-format off
  switch (code) {
    case Pack("sp1"): return ProgramId(0, value);
    case Pack("sp1.m"): Program(0).Name.assign(value.data(), value.size()); return true;
    case Pack("sp1.l"): Program(0).Label.Assign(value); return true;
    case Pack("sp1.n"): Program(0).PlanNumber.assign(value.data(), value.size()); return true;
    case Pack("sp1.k"): return ProgramKind(0, value);
    case Pack("sp1.s"): return ProgramStatus(0, value);
    case Pack("sp1.w"): return MoneyOf(value, Program(0).Wages);
    case Pack("sp1.te"): return ProgramTaxable(0, false, value);
    case Pack("sp1.tr"): return ProgramTaxable(0, true, value);
    case Pack("sp1.e"): return MoneyOf(value, Program(0).Employee);
    case Pack("sp1.r"): return MoneyOf(value, Program(0).Employer);
    case Pack("sp2"): return ProgramId(1, value);
    case Pack("sp2.m"): Program(1).Name.assign(value.data(), value.size()); return true;
    case Pack("sp2.l"): Program(1).Label.Assign(value); return true;
    case Pack("sp2.n"): Program(1).PlanNumber.assign(value.data(), value.size()); return true;
    case Pack("sp2.k"): return ProgramKind(1, value);
    case Pack("sp2.s"): return ProgramStatus(1, value);
    case Pack("sp2.w"): return MoneyOf(value, Program(1).Wages);
    case Pack("sp2.te"): return ProgramTaxable(1, false, value);
    case Pack("sp2.tr"): return ProgramTaxable(1, true, value);
    case Pack("sp2.e"): return MoneyOf(value, Program(1).Employee);
    case Pack("sp2.r"): return MoneyOf(value, Program(1).Employer);
    case Pack("sp3"): return ProgramId(2, value);
    case Pack("sp3.m"): Program(2).Name.assign(value.data(), value.size()); return true;
    case Pack("sp3.l"): Program(2).Label.Assign(value); return true;
    case Pack("sp3.n"): Program(2).PlanNumber.assign(value.data(), value.size()); return true;
    case Pack("sp3.k"): return ProgramKind(2, value);
    case Pack("sp3.s"): return ProgramStatus(2, value);
    case Pack("sp3.w"): return MoneyOf(value, Program(2).Wages);
    case Pack("sp3.te"): return ProgramTaxable(2, false, value);
    case Pack("sp3.tr"): return ProgramTaxable(2, true, value);
    case Pack("sp3.e"): return MoneyOf(value, Program(2).Employee);
    case Pack("sp3.r"): return MoneyOf(value, Program(2).Employer);
    case Pack("sp4"): return ProgramId(3, value);
    case Pack("sp4.m"): Program(3).Name.assign(value.data(), value.size()); return true;
    case Pack("sp4.l"): Program(3).Label.Assign(value); return true;
    case Pack("sp4.n"): Program(3).PlanNumber.assign(value.data(), value.size()); return true;
    case Pack("sp4.k"): return ProgramKind(3, value);
    case Pack("sp4.s"): return ProgramStatus(3, value);
    case Pack("sp4.w"): return MoneyOf(value, Program(3).Wages);
    case Pack("sp4.te"): return ProgramTaxable(3, false, value);
    case Pack("sp4.tr"): return ProgramTaxable(3, true, value);
    case Pack("sp4.e"): return MoneyOf(value, Program(3).Employee);
    case Pack("sp4.r"): return MoneyOf(value, Program(3).Employer);
    case Pack("sp5"): return ProgramId(4, value);
    case Pack("sp5.m"): Program(4).Name.assign(value.data(), value.size()); return true;
    case Pack("sp5.l"): Program(4).Label.Assign(value); return true;
    case Pack("sp5.n"): Program(4).PlanNumber.assign(value.data(), value.size()); return true;
    case Pack("sp5.k"): return ProgramKind(4, value);
    case Pack("sp5.s"): return ProgramStatus(4, value);
    case Pack("sp5.w"): return MoneyOf(value, Program(4).Wages);
    case Pack("sp5.te"): return ProgramTaxable(4, false, value);
    case Pack("sp5.tr"): return ProgramTaxable(4, true, value);
    case Pack("sp5.e"): return MoneyOf(value, Program(4).Employee);
    case Pack("sp5.r"): return MoneyOf(value, Program(4).Employer);
    case Pack("sp6"): return ProgramId(5, value);
    case Pack("sp6.m"): Program(5).Name.assign(value.data(), value.size()); return true;
    case Pack("sp6.l"): Program(5).Label.Assign(value); return true;
    case Pack("sp6.n"): Program(5).PlanNumber.assign(value.data(), value.size()); return true;
    case Pack("sp6.k"): return ProgramKind(5, value);
    case Pack("sp6.s"): return ProgramStatus(5, value);
    case Pack("sp6.w"): return MoneyOf(value, Program(5).Wages);
    case Pack("sp6.te"): return ProgramTaxable(5, false, value);
    case Pack("sp6.tr"): return ProgramTaxable(5, true, value);
    case Pack("sp6.e"): return MoneyOf(value, Program(5).Employee);
    case Pack("sp6.r"): return MoneyOf(value, Program(5).Employer);
    case Pack("sp7"): return ProgramId(6, value);
    case Pack("sp7.m"): Program(6).Name.assign(value.data(), value.size()); return true;
    case Pack("sp7.l"): Program(6).Label.Assign(value); return true;
    case Pack("sp7.n"): Program(6).PlanNumber.assign(value.data(), value.size()); return true;
    case Pack("sp7.k"): return ProgramKind(6, value);
    case Pack("sp7.s"): return ProgramStatus(6, value);
    case Pack("sp7.w"): return MoneyOf(value, Program(6).Wages);
    case Pack("sp7.te"): return ProgramTaxable(6, false, value);
    case Pack("sp7.tr"): return ProgramTaxable(6, true, value);
    case Pack("sp7.e"): return MoneyOf(value, Program(6).Employee);
    case Pack("sp7.r"): return MoneyOf(value, Program(6).Employer);
    case Pack("sp8"): return ProgramId(7, value);
    case Pack("sp8.m"): Program(7).Name.assign(value.data(), value.size()); return true;
    case Pack("sp8.l"): Program(7).Label.Assign(value); return true;
    case Pack("sp8.n"): Program(7).PlanNumber.assign(value.data(), value.size()); return true;
    case Pack("sp8.k"): return ProgramKind(7, value);
    case Pack("sp8.s"): return ProgramStatus(7, value);
    case Pack("sp8.w"): return MoneyOf(value, Program(7).Wages);
    case Pack("sp8.te"): return ProgramTaxable(7, false, value);
    case Pack("sp8.tr"): return ProgramTaxable(7, true, value);
    case Pack("sp8.e"): return MoneyOf(value, Program(7).Employee);
    case Pack("sp8.r"): return MoneyOf(value, Program(7).Employer);
    default:
      // A key of a later version; one of a state program ("sp1.x") still makes the program one
      // that the line names.
      if (key.size() >= 4 && key[0] == 's' && key[1] == 'p' && key[3] == '.' && key[2] >= '1' &&
          key[2] <= static_cast<char>('0' + kMaxPaycheckPrograms))
        Program(static_cast<std::size_t>(key[2] - '1'));
      return true;
  }
  // clang-format on
}

PaycheckProgram& PaycheckFields::Program(std::size_t n) {
  programs_seen_ |= static_cast<uint8_t>(1u << n);
  if (e_.Programs.size() <= n) e_.Programs.resize(n + 1);
  return e_.Programs[n];
}

bool PaycheckFields::ProgramId(std::size_t n, std::string_view value) {
  Program(n).Id.Assign(value);
  return !value.empty();
}

bool PaycheckFields::ProgramKind(std::size_t n, std::string_view value) {
  if (value != "U" && value != "D" && value != "I") return false;
  Program(n).Kind = value[0];
  return true;
}

bool PaycheckFields::ProgramStatus(std::size_t n, std::string_view value) {
  if (value != "W" && value != "P" && value != "O" && value != "X") return false;
  Program(n).Status = value[0];
  return true;
}

bool PaycheckFields::ProgramTaxable(std::size_t n, bool employer, std::string_view value) {
  PaycheckProgram& p = Program(n);
  (employer ? employer_taxable_ : employee_taxable_) |= static_cast<uint8_t>(1u << n);
  return MoneyOf(value, employer ? p.EmployerTaxable : p.EmployeeTaxable);
}

void PaycheckFields::Malformed(std::string_view key) {
  error_ = "malformed value of " + std::string(key);
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Where the TABs and the = signs of `text` are, one bit per byte.
struct FieldMarks {
  static constexpr std::size_t kMaxBytes = 8192;
  using Bits = std::array<uint64_t, kMaxBytes / 64 + 1>;
  Bits tabs, eqs;

  // `text` is followed by at least 8 more bytes that may be read (the line's checksum).
  void Find(const char* text, std::size_t n) {
    const std::size_t words = n / 64 + 1;
    for (std::size_t w = 0; w < words; ++w) tabs[w] = eqs[w] = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t'), eq = _mm_set1_epi8('=');
    for (; i + 16 <= n + 8; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const auto mt = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, tab)));
      const auto me = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, eq)));
      tabs[i / 64] |= uint64_t{mt} << (i % 64);
      eqs[i / 64] |= uint64_t{me} << (i % 64);
    }
#endif
    for (; i < n; ++i) {
      if (text[i] == '\t') tabs[i / 64] |= uint64_t{1} << (i % 64);
      if (text[i] == '=') eqs[i / 64] |= uint64_t{1} << (i % 64);
    }
    // Nothing past the end counts.
    const uint64_t keep = n % 64 == 0 ? 0 : (uint64_t{1} << (n % 64)) - 1;
    tabs[n / 64] &= keep;
    eqs[n / 64] &= keep;
  }
  // The marked bytes one after another.
  class Walk {
   public:
    Walk(const Bits& bits, std::size_t n) : bits_(bits), last_(n / 64), n_(n), cur_(bits[0]) {}
    // The next marked byte at or after `from` (`n` when there is none); it is taken.
    std::size_t From(std::size_t from) {
      for (;;) {
        while (cur_ == 0) {
          if (++word_ > last_) return n_;
          cur_ = bits_[word_];
        }
        const std::size_t at = word_ * 64 + static_cast<std::size_t>(std::countr_zero(cur_));
        cur_ &= cur_ - 1;
        if (at >= from) return at;
      }
    }

   private:
    const Bits& bits_;
    std::size_t word_ = 0, last_, n_;
    uint64_t cur_;
  };
};

}  // namespace

PaycheckKeys::PaycheckKeys(std::initializer_list<std::string_view> keys) {
  auto add = [this](std::string_view key) {
    const uint64_t code = Pack(key);
    std::size_t i = Slot(code);
    while (slots_[i] != 0 && slots_[i] != code) i = (i + 1) % kSlots;
    slots_[i] = code;
  };
  for (std::string_view k : {"date", "ssn", "name", "no"}) add(k);
  for (std::string_view k : keys) add(k);
}

bool DecodePaycheckLine(std::string_view line, PaycheckEvent& e, uint32_t& checksum,
                        const PaycheckKeys* only) {
  const std::size_t size = line.size();
  if (size < 4 + 9 || line[0] != 'P' || line[1] != '\t' || line[2] != '1' || line[3] != '\t' ||
      line[size - 9] != '\t')
    return false;
  uint32_t stored = 0;
  for (std::size_t i = size - 8; i < size; ++i) {
    const int d = HexValue(line[i]);
    if (d < 0) return false;
    stored = stored << 4 | static_cast<uint32_t>(d);
  }
  const std::string_view body = line.substr(0, size - 8);  // up to and with the last TAB
  if (Crc32(body) != stored) return false;
  const char* text = body.data() + 4;
  const std::size_t n = body.size() - 4;
  if (n > FieldMarks::kMaxBytes) return false;
  FieldMarks marks;
  marks.Find(text, n);
  FieldMarks::Walk tabs(marks.tabs, n), eqs(marks.eqs, n);
  PaycheckFields fields(e);
  std::size_t s = 0;
  bool first = true;
  while (s < n) {
    // The field runs to its TAB (the text ends with one); its name to its first = (those in
    // the values before are passed over).
    const std::size_t tab = tabs.From(s);
    const std::size_t eq = eqs.From(s);
    if (eq >= tab || eq == s) return false;  // a field without a name
    const std::string_view key(text + s, eq - s);
    const std::string_view value(text + eq + 1, tab - eq - 1);
    uint64_t code;
    if (std::endian::native == std::endian::little && key.size() <= 8) {
      // At least ten bytes follow a key (=, TAB and the checksum), so eight can be loaded.
      std::memcpy(&code, text + s, 8);
      if (key.size() < 8) code &= (uint64_t{1} << (8 * key.size())) - 1;
    } else {
      code = Pack(key);
    }
    if (first) {
      // The first key must be the date (as every line is written); otherwise the slow way.
      if (key != "date" || !fields.Date(value)) return false;
      first = false;
    } else if ((only == nullptr || only->Has(code)) && !fields.Take(code, key, value)) {
      return false;
    }
    s = tab + 1;
  }
  if (first || !fields.Finish().empty()) return false;
  checksum = stored;
  return true;
}

bool PaycheckFields::Field(uint64_t code, std::string_view key, std::string_view value) {
  return Take(code, key, value);
}

std::string PaycheckFields::Finish() {
  if (!error_.empty()) return error_;
  if (!date_seen_) return "malformed value of date";
  // A ceiling that this pay did not reach leaves the taxable wages equal to the subject wages,
  // and the line then does not repeat them.
  for (std::size_t i = 0; i < kTaxItemCount; ++i)
    if (!taxable_set_[i]) e_.TaxableWages[i] = e_.SubjectWages[i];
  if (programs_seen_ != 0) {
    // The programs in their order; a program's keys without its id are not a program.
    std::vector<PaycheckProgram>& programs = e_.Programs;
    std::size_t kept = 0;
    for (std::size_t n = 0; n < programs.size(); ++n) {
      if ((programs_seen_ >> n & 1) == 0) continue;
      PaycheckProgram& p = programs[n];
      if (p.Id.empty()) return "a state program without its id (sp" + std::to_string(n + 1) + ")";
      if ((employee_taxable_ >> n & 1) == 0) p.EmployeeTaxable = p.Wages;
      if ((employer_taxable_ >> n & 1) == 0) p.EmployerTaxable = p.Wages;
      if (kept != n) programs[kept] = std::move(p);
      ++kept;
    }
    programs.resize(kept);
  }
  if (e_.Ssn.empty() && e_.Name.empty()) return "a paycheck without an employee";
  return {};
}

namespace {

std::string DecodePaycheck(const JournalFields& f, PaycheckEvent& e) {
  PaycheckFields d(e);
  // The date first (the first of its keys), then every field in order.
  if (!d.Date(f.Get("date"))) return d.Finish();
  for (const auto& [key, value] : f.Fields)
    if (!d.Field(JournalKeyCode(key), key, value)) return d.Finish();
  return d.Finish();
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
      // Decoded as a paycheck (which starts from a blank one), then marked as written by hand.
      PaycheckEvent& e = out.emplace<PaycheckEvent>();
      std::string error = DecodePaycheck(fields, e);
      e.ByHand = true;
      return error;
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

void AssignEmployeeKey(std::string& key, std::string_view ssn, std::string_view name) {
  key.clear();
  for (char c : ssn)
    if (c >= '0' && c <= '9') key += c;
  if (!key.empty()) return;
  std::string_view n = name;
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.remove_suffix(1);
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  key = "name:";
  for (char c : n) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string EmployeeKey(std::string_view ssn, std::string_view name) {
  std::string key;
  AssignEmployeeKey(key, ssn, name);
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
