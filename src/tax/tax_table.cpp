#include "tax/tax_table.h"

#include <algorithm>
#include <limits>

namespace wl {

namespace {

// Products of wages, periods and rates need more than 64 bits in the worst case (the largest
// wages times 65535 periods times a rate in millionths); they are formed exactly in 128 bits.
__extension__ typedef __int128 Wide;

// Where a module's bytes are read from: a span of host bytes, or the module's place in the
// memory image (read in place, so that a call copies nothing).
struct SpanSource {
  std::span<const uint8_t> bytes;
  std::size_t size() const { return bytes.size(); }
  uint8_t At(std::size_t i) const { return bytes[i]; }
};
struct MemorySource {
  const Memory* mem;
  uint32_t base;
  std::size_t n;
  std::size_t size() const { return n; }
  uint8_t At(std::size_t i) const { return mem->Read8(base + static_cast<uint32_t>(i)); }
};

// Bounded little-endian reads over [pos, end) of a source: a read past the end marks the reader
// bad and yields 0, so a truncated module can never be read beyond its bytes.
template <class Source>
struct Reader {
  const Source& src;
  std::size_t pos;
  std::size_t end;
  bool bad = false;

  bool Take(std::size_t n) {
    if (bad || n > end - pos) {
      bad = true;
      return false;
    }
    return true;
  }
  uint8_t U8() { return Take(1) ? src.At(pos++) : 0; }
  uint16_t U16() {
    if (!Take(2)) return 0;
    uint16_t v = static_cast<uint16_t>(src.At(pos) | (src.At(pos + 1) << 8));
    pos += 2;
    return v;
  }
  uint32_t U32() {
    if (!Take(4)) return 0;
    uint32_t v = uint32_t{src.At(pos)} | (uint32_t{src.At(pos + 1)} << 8) |
                 (uint32_t{src.At(pos + 2)} << 16) | (uint32_t{src.At(pos + 3)} << 24);
    pos += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
};

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutI32(std::vector<uint8_t>& out, int32_t v) { Put32(out, static_cast<uint32_t>(v)); }

// Three schedules, for the filing statuses S, M and H.
template <class Source>
std::string_view DecodeScheduleSet(Reader<Source>& r,
                                   std::array<TaxSchedule, kScheduleCount>& schedules) {
  for (TaxSchedule& s : schedules) {
    uint8_t n = r.U8();
    if (r.bad) return "the module ends inside its schedules";
    if (n == 0 || n > kMaxBrackets) return "a schedule must have 1 to 16 brackets";
    s.Count = n;
    for (int i = 0; i < n; ++i) {
      TaxBracket& b = s.Rows[static_cast<std::size_t>(i)];
      b.Over = r.I32();
      b.Base = r.I32();
      b.Rate = r.U32();
      if (r.bad) return "the module ends inside its schedules";
      if (i == 0 && b.Over != 0) return "the first bracket of a schedule must start at 0";
      if (i > 0 && b.Over <= s.Rows[static_cast<std::size_t>(i - 1)].Over)
        return "the brackets of a schedule must rise";
      if (b.Base < 0) return "a bracket's base tax is negative";
      if (b.Rate > kRateScale) return "a bracket's rate is above 100 %";
    }
  }
  return {};
}

template <class Source>
std::string_view DecodeSchedules(Reader<Source>& r, TaxTable& t) {
  return DecodeScheduleSet(r, t.Schedules);
}

void EncodeScheduleSet(std::vector<uint8_t>& out,
                       const std::array<TaxSchedule, kScheduleCount>& schedules) {
  for (const TaxSchedule& s : schedules) {
    Put8(out, s.Count);
    for (int i = 0; i < s.Count && i < kMaxBrackets; ++i) {
      const TaxBracket& b = s.Rows[static_cast<std::size_t>(i)];
      PutI32(out, b.Over);
      PutI32(out, b.Base);
      Put32(out, b.Rate);
    }
  }
}

void EncodeSchedules(std::vector<uint8_t>& out, const TaxTable& t) {
  EncodeScheduleSet(out, t.Schedules);
}

bool ValidRate(uint32_t rate) { return rate <= kRateScale; }

// num / den rounded half up, for num >= 0 and den > 0.
Wide RoundDiv(Wide num, Wide den) { return (num * 2 + den) / (den * 2); }

// A withholding amount: never negative, at most the largest Money.
int32_t ToMoney(Wide v) {
  if (v <= 0) return 0;
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// The annual tax of a schedule on a non-negative annual amount, in cents times kRateScale.
Wide ScheduleTax(const TaxSchedule& s, Wide amount) {
  if (amount <= 0 || s.Count == 0) return 0;
  int row = 0;
  while (row + 1 < s.Count && s.Rows[static_cast<std::size_t>(row + 1)].Over <= amount) ++row;
  const TaxBracket& b = s.Rows[static_cast<std::size_t>(row)];
  return Wide{b.Base} * kRateScale + Wide{b.Rate} * (amount - b.Over);
}

// Rounds a per-period amount given as num / den cents to the cent or to the dollar.
Wide RoundPeriod(Wide num, Wide den, bool to_dollar) {
  if (num <= 0) return 0;
  if (to_dollar) return RoundDiv(num, den * 100) * 100;
  return RoundDiv(num, den);
}

// A Form W-4 from 2020 or later, by Worksheet 1A: the annual wages plus Step 4(a) less Step 4(b)
// less the wage adjustment of the filing status (none when the Step 2 box is checked); the tax of
// the standard or, with Step 2, the Step 2 schedule; less the Step 3 credits; all of it divided
// by the periods and rounded to the cent once, never below 0. Negative Step amounts count as 0.
Wide W4From2020PerPeriod(const TaxTable& t, const TaxParams& p, Wide wages, int32_t periods) {
  const int status = ScheduleIndex(p.Get(TaxField::FedStatus));
  const bool step2 = p.Get(TaxField::W4Step2) != 0;
  Wide step3 = std::max<int32_t>(0, p.Get(TaxField::W4Step3));
  Wide step4a = std::max<int32_t>(0, p.Get(TaxField::W4Step4a));
  Wide step4b = std::max<int32_t>(0, p.Get(TaxField::W4Step4b));
  Wide adjusted = wages * periods + step4a - step4b;
  if (!step2) adjusted -= t.W4WageAdjustment[static_cast<std::size_t>(status)];
  const TaxSchedule& s = (step2 ? t.Step2Schedules : t.Schedules)[static_cast<std::size_t>(status)];
  Wide annual = ScheduleTax(s, adjusted) - step3 * kRateScale;
  return RoundPeriod(annual, Wide{periods} * kRateScale, false);
}

// The employer's call leaves the Additional Medicare Tax out: only the employee owes it.
void RunFederal(const TaxTable& t, TaxParams& p, bool employer) {
  Wide wages = p.Get(TaxField::Wages);
  Wide ytd = p.Get(TaxField::YtdWages);

  // Income tax withholding: the annual percentage method, for the employee's kind of Form W-4.
  // A table without the 2020-or-later method withholds every employee by allowances.
  int32_t fed_tax = 0;
  int32_t periods = p.Get(TaxField::PeriodsPerYear);
  if (p.Get(TaxField::FedOff) == 0 && periods > 0) {
    Wide per_period = 0;
    if (t.HasW4From2020 && p.Get(TaxField::W4Form) == 2) {
      per_period = W4From2020PerPeriod(t, p, wages, periods);
    } else {
      Wide allowances = std::max<int32_t>(0, p.Get(TaxField::FedExemptions));
      Wide adjusted = wages * periods - allowances * t.Allowance;
      const TaxSchedule& s = t.Schedules[ScheduleIndex(p.Get(TaxField::FedStatus))];
      per_period = RoundPeriod(ScheduleTax(s, adjusted), Wide{periods} * kRateScale, false);
    }
    fed_tax = ToMoney(per_period + p.Get(TaxField::FedExtra));
  }
  p.Set(TaxField::FedTax, fed_tax);

  // Social security: the rate on the wages still under the year's wage base.
  Wide ss_wages = wages;
  if (t.SocialSecurityWageBase != 0) ss_wages = std::min(ss_wages, t.SocialSecurityWageBase - ytd);
  Wide fica = ss_wages > 0 ? RoundDiv(ss_wages * t.SocialSecurityRate, kRateScale) : 0;
  // The pay that reaches the wage base takes what is left of the year's maximum, so that the
  // year's social security is the rate on the wage base to the cent although every pay was
  // rounded. Only when the year's social security so far agrees with its pays' roundings (each
  // at most half a cent off, so at most one cent per two pays of the year): a total that was
  // entered by hand, or a year partly without social security, keeps the plain figure.
  if (t.SocialSecurityWageBase != 0 && ss_wages > 0 && ytd + wages >= t.SocialSecurityWageBase) {
    Wide rest = RoundDiv(Wide{t.SocialSecurityWageBase} * t.SocialSecurityRate, kRateScale) -
                p.Get(TaxField::YtdFica);
    Wide tolerance = std::max<Wide>(1, p.Get(TaxField::PeriodsPerYear) / 2 + 1);
    if (rest >= 0 && rest - fica <= tolerance && fica - rest <= tolerance) fica = rest;
  }
  p.Set(TaxField::FicaTax, ToMoney(fica));

  // Medicare: the rate on all wages, and the additional rate on the part of this pay that takes
  // the year's wages above the threshold; each part rounded to the cent.
  Wide mcare = 0;
  if (wages > 0) {
    mcare = RoundDiv(wages * t.MedicareRate, kRateScale);
    Wide above = std::min(wages, ytd + wages - t.AdditionalMedicareThreshold);
    if (above > 0 && !employer) mcare += RoundDiv(above * t.AdditionalMedicareRate, kRateScale);
  }
  p.Set(TaxField::McareTax, ToMoney(mcare));
}

void RunStateBrackets(const TaxTable& t, TaxParams& p) {
  int32_t periods = p.Get(TaxField::PeriodsPerYear);
  Wide tax = 0;
  if (periods > 0) {
    int status = ScheduleIndex(p.Get(TaxField::StateStatus));
    Wide exemptions = std::max<int32_t>(0, p.Get(TaxField::StateExemptions));
    Wide taxable = Wide{p.Get(TaxField::Wages)} * periods - t.StandardDeduction[status] -
                   exemptions * t.Allowance;
    Wide annual = ScheduleTax(t.Schedules[status], taxable);
    int32_t misc = p.Get(TaxField::StateMisc);
    if ((t.Flags & kMiscRate) != 0 && misc > 0 && taxable > 0) annual += Wide{misc} * taxable;
    Wide num = annual - exemptions * t.Credit * kRateScale;
    tax = RoundPeriod(num, Wide{periods} * kRateScale, (t.Flags & kRoundToDollar) != 0);
  }
  p.Set(TaxField::StateTax, ToMoney(tax + p.Get(TaxField::StateExtra)));
}

void RunStateOfFederal(const TaxTable& t, TaxParams& p) {
  Wide fed = p.Get(TaxField::FedTaxSoFar);
  Wide tax = RoundPeriod(fed * t.Rate, kRateScale, (t.Flags & kRoundToDollar) != 0);
  p.Set(TaxField::StateTax, ToMoney(tax + p.Get(TaxField::StateExtra)));
}

void RunLocalRate(const TaxTable& t, TaxParams& p) {
  int32_t periods = p.Get(TaxField::PeriodsPerYear);
  int32_t value2 = p.Get(TaxField::LocalValue2);  // a percentage with four decimals
  Wide rate = t.Rate != 0 ? Wide{t.Rate} : Wide{value2};
  Wide tax = 0;
  if (periods > 0 && rate > 0 && rate <= kRateScale) {
    // Wages less the exemptions' share of this period, in cents / (100 x periods).
    Wide exemptions = std::max<int32_t>(0, p.Get(TaxField::LocalValue1));  // count x 100
    Wide den = Wide{100} * periods;
    Wide taxable = Wide{p.Get(TaxField::Wages)} * den - exemptions * t.Exemption;
    if (taxable > 0) tax = RoundDiv(taxable * rate, den * kRateScale);
  }
  p.Set(TaxField::LocalTax, ToMoney(tax));
}

void RunHeadTax(const TaxTable& t, TaxParams& p) {
  int32_t periods = p.Get(TaxField::PeriodsPerYear);
  Wide yearly = t.YearlyAmount != 0 ? t.YearlyAmount : p.Get(TaxField::LocalValue1);
  Wide tax = 0;
  if (periods > 0 && yearly > 0 && p.Get(TaxField::Wages) > 0) {
    Wide left = yearly - p.Get(TaxField::LocalYtdTax);
    tax = std::min(RoundDiv(yearly, periods), left);
  }
  p.Set(TaxField::LocalTax, ToMoney(tax));
}

void RunStateProgram(const TaxTable& t, TaxParams& p) {
  Wide tax = RunTaxProgram(t.Program, false, p);
  if ((t.Program.Flags & kProgramNoExtra) == 0) tax += p.Get(TaxField::StateExtra);
  p.Set(TaxField::StateTax, ToMoney(tax));
}

void RunLocalProgram(const TaxTable& t, TaxParams& p) {
  p.Set(TaxField::LocalTax, RunTaxProgram(t.Program, true, p));
}

// The tables of one kind of module: decodes the body that `r` spans into `out`, whose Kind is
// set, and checks every value. This is the one place that knows what each kind's tables are and
// which values they may hold; a new kind adds its case here, and wltax check, the program's
// start-up and its table loading all judge its modules by it.
template <class Source>
std::string_view DecodeKindTables(Reader<Source>& r, TaxTable& out) {
  switch (out.Kind) {
    case TaxKind::kFederal: {
      out.Allowance = r.I32();
      out.SocialSecurityRate = r.U32();
      out.SocialSecurityWageBase = r.I32();
      out.MedicareRate = r.U32();
      out.AdditionalMedicareRate = r.U32();
      out.AdditionalMedicareThreshold = r.I32();
      if (r.bad) return "the module ends inside its federal amounts";
      if (out.Allowance < 0 || out.SocialSecurityWageBase < 0 ||
          out.AdditionalMedicareThreshold < 0)
        return "a federal amount is negative";
      if (!ValidRate(out.SocialSecurityRate) || !ValidRate(out.MedicareRate) ||
          !ValidRate(out.AdditionalMedicareRate))
        return "a federal rate is above 100 %";
      if (auto e = DecodeSchedules(r, out); !e.empty()) return e;
      // After the standard schedules, a module may carry the tables of a Form W-4 from 2020 or
      // later: the wage adjustments S, M, H and the Step 2 schedules.
      if (r.pos != r.end) {
        out.HasW4From2020 = true;
        for (int32_t& a : out.W4WageAdjustment) a = r.I32();
        if (r.bad) return "the module ends inside its Form W-4 wage adjustments";
        if (std::any_of(out.W4WageAdjustment.begin(), out.W4WageAdjustment.end(),
                        [](int32_t a) { return a < 0; }))
          return "a Form W-4 wage adjustment is negative";
        if (auto e = DecodeScheduleSet(r, out.Step2Schedules); !e.empty()) return e;
      }
      break;
    }
    case TaxKind::kStateBrackets: {
      out.Flags = r.U8();
      uint8_t reserved = r.U8();
      out.Allowance = r.I32();
      out.Credit = r.I32();
      for (int32_t& d : out.StandardDeduction) d = r.I32();
      if (r.bad) return "the module ends inside its state amounts";
      if ((out.Flags & ~(kRoundToDollar | kMiscRate)) != 0 || reserved != 0)
        return "the module's flags are unknown";
      if (out.Allowance < 0 || out.Credit < 0 ||
          std::any_of(out.StandardDeduction.begin(), out.StandardDeduction.end(),
                      [](int32_t d) { return d < 0; }))
        return "a state amount is negative";
      if (auto e = DecodeSchedules(r, out); !e.empty()) return e;
      break;
    }
    case TaxKind::kStateOfFederal: {
      out.Flags = r.U8();
      uint8_t reserved = r.U8();
      out.Rate = r.U32();
      if (r.bad) return "the module ends inside its rate";
      if ((out.Flags & ~kRoundToDollar) != 0 || reserved != 0)
        return "the module's flags are unknown";
      if (!ValidRate(out.Rate)) return "the rate is above 100 %";
      break;
    }
    case TaxKind::kLocalRate: {
      out.Rate = r.U32();
      out.Exemption = r.I32();
      if (r.bad) return "the module ends inside its rate";
      if (!ValidRate(out.Rate)) return "the rate is above 100 %";
      if (out.Exemption < 0) return "the exemption amount is negative";
      break;
    }
    case TaxKind::kLocalHeadTax: {
      out.YearlyAmount = r.I32();
      if (r.bad) return "the module ends inside its yearly amount";
      if (out.YearlyAmount < 0) return "the yearly amount is negative";
      break;
    }
    case TaxKind::kStateProgram:
    case TaxKind::kLocalProgram: {
      // A program is read from a copy of its body: it is read whole, once per call.
      std::vector<uint8_t> body(r.end - r.pos);
      for (std::size_t i = 0; i < body.size(); ++i) body[i] = r.src.At(r.pos + i);
      return DecodeTaxProgram(body, out.Kind == TaxKind::kLocalProgram, out.Program);
    }
    default:
      return "the module's kind is unknown";
  }
  if (r.pos != r.end) return "the module's tables do not fill its declared size";
  return {};
}

// A state module whose flags byte (the body's first) has kProgramPartFlag carries the state
// programs at the end of its body, followed by their size (16 bits): the kind's tables are the
// bytes before them, read with the flag cleared, so that each kind's decoder sees the body it
// always had.
template <class Source>
struct TablesOnly {
  const Source& src;
  std::size_t n;
  std::size_t size() const { return n; }
  uint8_t At(std::size_t i) const {
    uint8_t v = src.At(i);
    return i == kModuleHeaderSize ? static_cast<uint8_t>(v & ~kProgramPartFlag) : v;
  }
};

// Decodes into a default-constructed table: the header, then the kind's tables.
template <class Source>
std::string_view DecodeInto(const Source& src, TaxTable& out) {
  Reader<Source> h{src, 0, src.size()};
  if (src.size() < kModuleHeaderSize) return "the module is shorter than its 8-byte header";
  for (char c : kModuleSignature) {
    if (h.U8() != static_cast<uint8_t>(c)) return "the module does not start with WLTM";
  }
  if (h.U8() != kModuleFormat) return "the module's format version is not 1";
  out.Kind = static_cast<TaxKind>(h.U8());
  uint16_t body_size = h.U16();
  if (body_size > src.size() - kModuleHeaderSize)
    return "the module's tables run past the end of its bytes";
  const std::size_t end = kModuleHeaderSize + body_size;
  if (!IsStateKind(out.Kind) || body_size == 0 ||
      (src.At(kModuleHeaderSize) & kProgramPartFlag) == 0) {
    Reader<Source> r{src, kModuleHeaderSize, end};
    return DecodeKindTables(r, out);
  }
  if (body_size < 3) return "the module ends inside its state programs";
  const std::size_t part_size = src.At(end - 2) | (src.At(end - 1) << 8);
  if (part_size + 3 > std::size_t{body_size})
    return "the state programs run past the start of the tables";
  const std::size_t part_start = end - 2 - part_size;
  std::vector<uint8_t> part(part_size);
  for (std::size_t i = 0; i < part_size; ++i) part[i] = src.At(part_start + i);
  std::size_t used = 0;
  if (auto e = DecodeStateProgramPart(part, out.Programs, used); !e.empty()) return e;
  if (used != part_size) return "the state programs do not fill their declared size";
  TablesOnly<Source> tables{src, part_start};
  Reader<TablesOnly<Source>> r{tables, kModuleHeaderSize, part_start};
  return DecodeKindTables(r, out);
}

}  // namespace

namespace {

// Keys of the description's texts.
constexpr std::array<char, 5> kInfoKeys = {'T', 'S', 'E', 'D', 'X'};

std::array<std::string*, 5> InfoTexts(TaxModuleInfo& i) {
  return {&i.Title, &i.Source, &i.Edition, &i.Effective, &i.Sample};
}

}  // namespace

std::vector<uint8_t> EncodeModuleInfo(const TaxModuleInfo& info) {
  std::vector<uint8_t> out;
  if (info.Empty()) return out;
  TaxModuleInfo copy = info;
  std::array<std::string*, 5> texts = InfoTexts(copy);
  out.assign(kModuleInfoSignature.begin(), kModuleInfoSignature.end());
  uint8_t count = 0;
  for (const std::string* t : texts) count = static_cast<uint8_t>(count + (t->empty() ? 0 : 1));
  out.push_back(count);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& t = *texts[i];
    if (t.empty()) continue;
    std::size_t n = std::min<std::size_t>(t.size(), 255);
    out.push_back(static_cast<uint8_t>(kInfoKeys[i]));
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
  }
  return out;
}

std::string_view DecodeModuleInfo(std::span<const uint8_t> module, TaxModuleInfo& out) {
  out = TaxModuleInfo{};
  if (module.size() < kModuleHeaderSize) return {};
  std::size_t end = kModuleHeaderSize + (module[6] | (module[7] << 8));
  if (end >= module.size()) return {};
  std::span<const uint8_t> rest = module.subspan(end);
  constexpr std::string_view kBad = "the description after the module's tables is malformed";
  if (rest.size() < kModuleInfoSignature.size() + 1 ||
      !std::equal(kModuleInfoSignature.begin(), kModuleInfoSignature.end(), rest.begin()))
    return kBad;
  std::size_t pos = kModuleInfoSignature.size();
  std::size_t count = rest[pos++];
  std::array<std::string*, 5> texts = InfoTexts(out);
  for (std::size_t n = 0; n < count; ++n) {
    if (rest.size() - pos < 2) return kBad;
    char key = static_cast<char>(rest[pos]);
    std::size_t len = rest[pos + 1];
    pos += 2;
    if (rest.size() - pos < len) return kBad;
    const auto* k = std::find(kInfoKeys.begin(), kInfoKeys.end(), key);
    if (k == kInfoKeys.end()) return kBad;
    std::string& text = *texts[static_cast<std::size_t>(k - kInfoKeys.begin())];
    text.assign(reinterpret_cast<const char*>(rest.data() + pos), len);
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
      return kBad;
    pos += len;
  }
  if (pos != rest.size()) return kBad;
  return {};
}

std::string_view DecodeTaxModule(std::span<const uint8_t> bytes, TaxTable& out) {
  out = TaxTable{};
  return DecodeInto(SpanSource{bytes}, out);
}

std::string_view TaxKindName(TaxKind kind) {
  switch (kind) {
    case TaxKind::kFederal:
      return "federal";
    case TaxKind::kStateBrackets:
      return "state";
    case TaxKind::kStateOfFederal:
      return "state-percent-of-federal";
    case TaxKind::kLocalRate:
      return "local-rate";
    case TaxKind::kLocalHeadTax:
      return "local-head-tax";
    case TaxKind::kStateProgram:
      return "state-program";
    case TaxKind::kLocalProgram:
      return "local-program";
  }
  return "unknown";
}

std::string FederalMethods(const TaxTable& t) {
  std::string methods = "W-4 2019 or earlier";
  if (t.HasW4From2020) methods += ", W-4 2020 or later";
  return methods;
}

std::vector<uint8_t> EncodeTaxModule(const TaxTable& t) {
  std::vector<uint8_t> body;
  switch (t.Kind) {
    case TaxKind::kFederal:
      PutI32(body, t.Allowance);
      Put32(body, t.SocialSecurityRate);
      PutI32(body, t.SocialSecurityWageBase);
      Put32(body, t.MedicareRate);
      Put32(body, t.AdditionalMedicareRate);
      PutI32(body, t.AdditionalMedicareThreshold);
      EncodeSchedules(body, t);
      if (t.HasW4From2020) {
        for (int32_t a : t.W4WageAdjustment) PutI32(body, a);
        EncodeScheduleSet(body, t.Step2Schedules);
      }
      break;
    case TaxKind::kStateBrackets:
      Put8(body, t.Flags);
      Put8(body, 0);
      PutI32(body, t.Allowance);
      PutI32(body, t.Credit);
      for (int32_t d : t.StandardDeduction) PutI32(body, d);
      EncodeSchedules(body, t);
      break;
    case TaxKind::kStateOfFederal:
      Put8(body, t.Flags);
      Put8(body, 0);
      Put32(body, t.Rate);
      break;
    case TaxKind::kLocalRate:
      Put32(body, t.Rate);
      PutI32(body, t.Exemption);
      break;
    case TaxKind::kLocalHeadTax:
      PutI32(body, t.YearlyAmount);
      break;
    case TaxKind::kStateProgram:
    case TaxKind::kLocalProgram:
      EncodeTaxProgram(t.Program, body);
      break;
  }
  if (IsStateKind(t.Kind) && t.Programs.Present && !body.empty()) {
    std::vector<uint8_t> part = EncodeStateProgramPart(t.Programs);
    body[0] |= kProgramPartFlag;
    body.insert(body.end(), part.begin(), part.end());
    Put16(body, static_cast<uint16_t>(part.size()));
  }
  std::vector<uint8_t> out(kModuleSignature.begin(), kModuleSignature.end());
  Put8(out, kModuleFormat);
  Put8(out, static_cast<uint8_t>(t.Kind));
  Put16(out, static_cast<uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void ZeroTaxResult(TaxCall call, TaxParams& p) {
  switch (call) {
    case TaxCall::kFederal:
    case TaxCall::kEmployerMedicare:
      p.Set(TaxField::FedTax, 0);
      p.Set(TaxField::FicaTax, 0);
      p.Set(TaxField::McareTax, 0);
      break;
    case TaxCall::kState:
      p.Set(TaxField::StateTax, 0);
      break;
    case TaxCall::kLocal:
      p.Set(TaxField::LocalTax, 0);
      break;
  }
}

void RunTaxTable(const TaxTable& t, TaxCall call, TaxParams& p) {
  switch (t.Kind) {
    case TaxKind::kFederal:
      if (call == TaxCall::kFederal || call == TaxCall::kEmployerMedicare)
        return RunFederal(t, p, call == TaxCall::kEmployerMedicare);
      break;
    case TaxKind::kStateBrackets:
      if (call == TaxCall::kState) return RunStateBrackets(t, p);
      break;
    case TaxKind::kStateOfFederal:
      if (call == TaxCall::kState) return RunStateOfFederal(t, p);
      break;
    case TaxKind::kLocalRate:
      if (call == TaxCall::kLocal) return RunLocalRate(t, p);
      break;
    case TaxKind::kLocalHeadTax:
      if (call == TaxCall::kLocal) return RunHeadTax(t, p);
      break;
    case TaxKind::kStateProgram:
      if (call == TaxCall::kState) return RunStateProgram(t, p);
      break;
    case TaxKind::kLocalProgram:
      if (call == TaxCall::kLocal) return RunLocalProgram(t, p);
      break;
  }
  ZeroTaxResult(call, p);
}

void RunTaxModule(const Memory& mem, uint16_t block, uint16_t code_size, TaxCall call,
                  TaxParams& params) {
  uint16_t module_seg = static_cast<uint16_t>(block + 16);
  TaxTable table;
  MemorySource src{&mem, Linear(module_seg, 0x0100), code_size};
  if (!DecodeInto(src, table).empty()) {
    ZeroTaxResult(call, params);
    return;
  }
  RunTaxTable(table, call, params);
}

}  // namespace wl
