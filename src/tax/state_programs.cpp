#include "tax/state_programs.h"

#include <algorithm>
#include <limits>
#include <set>

#include "tax/tax_params.h"

namespace wl {

namespace {

__extension__ typedef __int128 Wide;

constexpr uint32_t kMillion = 1000000;

bool Printable(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool ValidId(std::string_view id) {
  return !id.empty() && id.size() <= kMaxProgramIdLength &&
         std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& out, const std::string& t) {
  std::size_t n = std::min<std::size_t>(t.size(), 255);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
}

// Bounded little-endian reads: a read past the end marks the reader bad and yields 0.
struct PartReader {
  std::span<const uint8_t> b;
  std::size_t pos = 0;
  bool bad = false;

  bool Take(std::size_t n) {
    if (bad || n > b.size() - pos) {
      bad = true;
      return false;
    }
    return true;
  }
  uint8_t U8() { return Take(1) ? b[pos++] : 0; }
  uint16_t U16() {
    if (!Take(2)) return 0;
    uint16_t v = static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8));
    pos += 2;
    return v;
  }
  uint32_t U32() {
    if (!Take(4)) return 0;
    uint32_t v = uint32_t{b[pos]} | (uint32_t{b[pos + 1]} << 8) | (uint32_t{b[pos + 2]} << 16) |
                 (uint32_t{b[pos + 3]} << 24);
    pos += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::string Text() {
    std::size_t n = U8();
    if (!Take(n)) return {};
    std::string t(reinterpret_cast<const char*>(b.data() + pos), n);
    pos += n;
    return t;
  }
};

// num / den rounded half up, for num >= 0 and den > 0.
Wide RoundDiv(Wide num, Wide den) { return (num * 2 + den) / (den * 2); }

int32_t ToMoney(Wide v) {
  if (v <= 0) return 0;
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// The part of this pay's wages still under a yearly base (0: none), given the wages of the year
// before it: all of them while the year stays at or under the base.
Wide UnderBase(Wide wages, Wide ytd, int32_t base) {
  if (wages <= 0) return 0;
  if (base == 0 || ytd + wages <= base) return wages;
  return std::max<Wide>(0, base - ytd);
}

// One share (employee or employer) of one pay: the rate on the taxable wages, rounded to the
// cent. The pay that reaches the base takes instead what is left of the year's amount at the
// base, when the year so far agrees with its pays' roundings (at most one cent per two pays of
// the year off), so that a year at the base comes to its published maximum to the cent.
Wide Share(Wide taxable, Wide rate_num, Wide ytd_wages, Wide wages, int32_t base, Wide ytd_amount,
           int periods) {
  constexpr Wide kDen = Wide{kMillion} * kMillion;
  if (taxable <= 0 || rate_num <= 0) return 0;
  Wide amount = RoundDiv(taxable * rate_num, kDen);
  if (base != 0 && ytd_wages + wages >= base) {
    Wide rest = RoundDiv(Wide{base} * rate_num, kDen) - ytd_amount;
    Wide tolerance = std::max<Wide>(1, periods / 2 + 1);
    if (rest >= 0 && rest - amount <= tolerance && amount - rest <= tolerance) amount = rest;
  }
  return amount;
}

}  // namespace

const StateProgram* StateProgramSet::Find(std::string_view id) const {
  for (const StateProgram& p : Programs)
    if (p.Id == id) return &p;
  return nullptr;
}

std::string_view CheckStateProgramSet(const StateProgramSet& set) {
  if (set.SuiBase < 0) return "the unemployment wage base is negative";
  if (set.SuiNote.size() > kMaxProgramTextLength || !Printable(set.SuiNote))
    return "the unemployment base's note is not printable text of at most 255 characters";
  if (set.Programs.size() > static_cast<std::size_t>(kMaxStatePrograms))
    return "a state has at most 8 programs";
  std::set<std::string> ids;
  int disability = 0, unemployment = 0;
  for (const StateProgram& p : set.Programs) {
    if (!ValidId(p.Id)) return "a program's id is 1 to 8 lower-case letters and digits";
    if (!ids.insert(p.Id).second) return "two programs have the same id";
    if (p.Name.empty() || p.Name.size() > kMaxProgramNameLength || !Printable(p.Name))
      return "a program's name is 1 to 16 printable characters";
    if (p.Label.empty() || p.Label.size() > kMaxProgramLabelLength || !Printable(p.Label))
      return "a program's box 14 label is 1 to 12 printable characters";
    if (p.PrivatePlanLabel.size() > kMaxProgramLabelLength || !Printable(p.PrivatePlanLabel))
      return "a program's private plan label is at most 12 printable characters";
    if (!p.PrivatePlanLabel.empty() && (p.Flags & kProgramPrivatePlan) == 0)
      return "a program with a private plan label must allow a private plan";
    if (p.Role == ProgramRole::kDisability)
      ++disability;
    else if (p.Role == ProgramRole::kUnemployment)
      ++unemployment;
    else if (p.Role != ProgramRole::kInsurance)
      return "a program's role is unknown";
    if ((p.Flags & ~kProgramPrivatePlan) != 0) return "a program's flags are unknown";
    if (p.EmployeeBase < 0 || p.EmployerBase < 0 || p.EmployeeYearMax < 0)
      return "a program's wage base or yearly maximum is negative";
    for (std::size_t i = 0; i < 7; ++i) {
      if (p.PeriodWageCap[i] < 0 || p.PeriodEmployeeMax[i] < 0)
        return "a program's limit of one pay is negative";
    }
    if (p.Tiers.empty() || p.Tiers.size() > static_cast<std::size_t>(kMaxProgramTiers))
      return "a program has 1 to 4 rate tiers";
    for (const ProgramTier& t : p.Tiers) {
      if ((t.Flags & ~(kTierClaimed | kTierNotCovered)) != 0) return "a tier's flags are unknown";
      if (t.EmployeeRate > kMillion || t.EmployerRate > kMillion || t.EmployeeShare > kMillion ||
          t.EmployerShare > kMillion)
        return "a tier's rate or share is above 100 %";
    }
    const ProgramTier& last = p.Tiers.back();
    if (last.UpTo != 0 || last.Flags != 0) return "a program's last tier must serve every employer";
    if (p.Source.size() > kMaxProgramTextLength || p.Note.size() > kMaxProgramTextLength ||
        !Printable(p.Source) || !Printable(p.Note))
      return "a program's source or note is not printable text of at most 255 characters";
  }
  if (disability > 1) return "a state has at most one disability program";
  if (unemployment > 1) return "a state has at most one employee unemployment program";
  return {};
}

bool StartsWithProgramPart(std::span<const uint8_t> bytes) {
  return bytes.size() >= kProgramPartSignature.size() &&
         std::equal(kProgramPartSignature.begin(), kProgramPartSignature.end(), bytes.begin());
}

std::vector<uint8_t> EncodeStateProgramPart(const StateProgramSet& set) {
  std::vector<uint8_t> body;
  if (!set.Present) return body;
  Put32(body, static_cast<uint32_t>(set.SuiBase));
  PutText(body, set.SuiNote);
  Put8(body, static_cast<uint8_t>(set.Programs.size()));
  for (const StateProgram& p : set.Programs) {
    PutText(body, p.Id);
    PutText(body, p.Name);
    PutText(body, p.Label);
    PutText(body, p.PrivatePlanLabel);
    Put8(body, static_cast<uint8_t>(p.Role));
    Put8(body, p.Flags);
    Put32(body, static_cast<uint32_t>(p.EmployeeBase));
    Put32(body, static_cast<uint32_t>(p.EmployerBase));
    Put32(body, static_cast<uint32_t>(p.EmployeeYearMax));
    for (int32_t v : p.PeriodWageCap) Put32(body, static_cast<uint32_t>(v));
    for (int32_t v : p.PeriodEmployeeMax) Put32(body, static_cast<uint32_t>(v));
    Put8(body, static_cast<uint8_t>(p.Tiers.size()));
    for (const ProgramTier& t : p.Tiers) {
      Put16(body, t.UpTo);
      Put8(body, t.Flags);
      Put32(body, t.EmployeeRate);
      Put32(body, t.EmployeeShare);
      Put32(body, t.EmployerRate);
      Put32(body, t.EmployerShare);
    }
    PutText(body, p.Source);
    PutText(body, p.Note);
  }
  std::vector<uint8_t> out(kProgramPartSignature.begin(), kProgramPartSignature.end());
  Put8(out, kProgramPartFormat);
  Put16(out, static_cast<uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::string_view DecodeStateProgramPart(std::span<const uint8_t> bytes, StateProgramSet& out,
                                        std::size_t& used) {
  out = StateProgramSet{};
  used = 0;
  if (!StartsWithProgramPart(bytes)) return "the state programs do not start with WLSP";
  if (bytes.size() < kProgramPartHeaderSize) return "the state programs end inside their header";
  if (bytes[4] != kProgramPartFormat) return "the state programs' format version is not 1";
  std::size_t size = bytes[5] | (bytes[6] << 8);
  if (size > bytes.size() - kProgramPartHeaderSize)
    return "the state programs run past the end of the module";
  PartReader r{bytes.subspan(kProgramPartHeaderSize, size)};
  out.Present = true;
  out.SuiBase = r.I32();
  out.SuiNote = r.Text();
  std::size_t count = r.U8();
  if (count > static_cast<std::size_t>(kMaxStatePrograms)) return "a state has at most 8 programs";
  for (std::size_t n = 0; n < count && !r.bad; ++n) {
    StateProgram p;
    p.Id = r.Text();
    p.Name = r.Text();
    p.Label = r.Text();
    p.PrivatePlanLabel = r.Text();
    p.Role = static_cast<ProgramRole>(r.U8());
    p.Flags = r.U8();
    p.EmployeeBase = r.I32();
    p.EmployerBase = r.I32();
    p.EmployeeYearMax = r.I32();
    for (int32_t& v : p.PeriodWageCap) v = r.I32();
    for (int32_t& v : p.PeriodEmployeeMax) v = r.I32();
    std::size_t tiers = r.U8();
    if (tiers > static_cast<std::size_t>(kMaxProgramTiers))
      return "a program has 1 to 4 rate tiers";
    for (std::size_t t = 0; t < tiers && !r.bad; ++t) {
      ProgramTier tier;
      tier.UpTo = r.U16();
      tier.Flags = r.U8();
      tier.EmployeeRate = r.U32();
      tier.EmployeeShare = r.U32();
      tier.EmployerRate = r.U32();
      tier.EmployerShare = r.U32();
      p.Tiers.push_back(tier);
    }
    p.Source = r.Text();
    p.Note = r.Text();
    out.Programs.push_back(std::move(p));
  }
  if (r.bad) return "the state programs end inside their figures";
  if (r.pos != size) return "the state programs do not fill their declared size";
  if (std::string_view bad = CheckStateProgramSet(out); !bad.empty()) return bad;
  used = kProgramPartHeaderSize + size;
  return {};
}

const ProgramTier& ProgramTierFor(const StateProgram& program, const CompanyPrograms& company) {
  // No size given: the rule of the largest employers, which is the last tier.
  if (company.Employees > 0) {
    for (const ProgramTier& t : program.Tiers) {
      if ((t.Flags & kTierClaimed) != 0 && !company.SmallEmployer) continue;
      if (t.UpTo == 0 || company.Employees <= t.UpTo) return t;
    }
  }
  return program.Tiers.back();
}

std::vector<StateProgramLine> StatePrograms(const StateProgramSet& set,
                                            const CompanyPrograms& company, const ProgramPay& pay) {
  std::vector<StateProgramLine> lines;
  const bool period_known = pay.PeriodIndex >= 0 && pay.PeriodIndex < 7;
  const std::size_t period = period_known ? static_cast<std::size_t>(pay.PeriodIndex) : 0;
  const int periods = period_known ? kPeriodsPerYear[period] : 0;
  for (const StateProgram& p : set.Programs) {
    if (p.Tiers.empty()) continue;
    auto choice = std::find_if(company.Programs.begin(), company.Programs.end(),
                               [&](const CompanyProgramChoice& c) { return c.Id == p.Id; });
    if (choice == company.Programs.end() || choice->Choice == ProgramChoice::kNotTaken) continue;
    StateProgramLine line{p.Id, p.Name, p.Label, "", p.Role};
    ProgramWages w;
    for (const ProgramWages& given : pay.Programs)
      if (given.Id == p.Id) w = given;
    line.Wages = std::max(0, w.Wages);
    const ProgramTier& tier = ProgramTierFor(p, company);
    const bool private_plan =
        choice->Choice == ProgramChoice::kPrivatePlan && (p.Flags & kProgramPrivatePlan) != 0;
    if (private_plan) {
      line.Status = ProgramStatus::kPrivatePlan;
      if (!p.PrivatePlanLabel.empty()) line.Label = p.PrivatePlanLabel;
      line.PlanNumber = choice->PlanNumber;
    } else if ((tier.Flags & kTierNotCovered) != 0) {
      line.Status = ProgramStatus::kNotCovered;
    } else if (pay.OwnSdiRate && p.Role != ProgramRole::kUnemployment) {
      line.Status = ProgramStatus::kOwnSdiRate;
    }
    if (line.Status != ProgramStatus::kWithheld || !period_known) {
      lines.push_back(line);
      continue;
    }
    const Wide wages = line.Wages;
    const Wide ytd = std::max(0, w.YtdWages);
    Wide ee_taxable = UnderBase(wages, ytd, p.EmployeeBase);
    if (p.PeriodWageCap[period] != 0)
      ee_taxable = std::min<Wide>(ee_taxable, p.PeriodWageCap[period]);
    Wide er_taxable = UnderBase(wages, ytd, p.EmployerBase);
    line.EmployeeTaxable = ToMoney(ee_taxable);
    line.EmployerTaxable = ToMoney(er_taxable);

    Wide ee_rate = Wide{tier.EmployeeRate} * tier.EmployeeShare;
    Wide er_rate = choice->HasEmployerRate ? Wide{choice->EmployerRate} * kMillion
                                           : Wide{tier.EmployerRate} * tier.EmployerShare;
    Wide ee =
        Share(ee_taxable, ee_rate, ytd, wages, p.EmployeeBase, std::max(0, w.YtdEmployee), periods);
    if (p.PeriodEmployeeMax[period] != 0) ee = std::min<Wide>(ee, p.PeriodEmployeeMax[period]);
    if (p.EmployeeYearMax != 0)
      ee = std::min<Wide>(ee,
                          std::max<Wide>(0, Wide{p.EmployeeYearMax} - std::max(0, w.YtdEmployee)));
    Wide er =
        Share(er_taxable, er_rate, ytd, wages, p.EmployerBase, std::max(0, w.YtdEmployer), periods);
    line.EmployeeAmount = ToMoney(ee);
    line.EmployerAmount = ToMoney(er);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace wl

namespace wl {

std::string ProgramRateText(uint32_t rate, uint32_t share) {
  auto percent = [](uint32_t v) {
    // Millionths as a percentage with up to four decimals: 4250 is 0.425%.
    std::string t = std::to_string(v / 10000);
    uint32_t frac = v % 10000;
    if (frac != 0) {
      std::string f = std::to_string(frac);
      f.insert(0, 4 - f.size(), '0');
      while (f.back() == '0') f.pop_back();
      t += "." + f;
    }
    return t + "%";
  };
  std::string text = percent(rate);
  if (share != kMillion) text += " x " + percent(share);
  return text;
}

std::string ProgramAmountText(int32_t cents) {
  std::string whole = std::to_string(cents / 100);
  for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
    whole.insert(static_cast<std::size_t>(i), ",");
  int32_t c = cents % 100;
  return whole + "." + (c < 10 ? "0" : "") + std::to_string(c);
}

std::string_view ProgramRoleName(ProgramRole role) {
  switch (role) {
    case ProgramRole::kInsurance:
      return "insurance";
    case ProgramRole::kUnemployment:
      return "unemployment";
    case ProgramRole::kDisability:
      return "disability";
  }
  return "unknown";
}

std::string DescribeStateProgram(const StateProgram& p) {
  auto base = [](int32_t b) {
    return b == 0 ? std::string(" on all wages") : " up to " + ProgramAmountText(b);
  };
  std::string text;
  for (std::size_t n = 0; n < p.Tiers.size(); ++n) {
    const ProgramTier& t = p.Tiers[n];
    const bool last = n + 1 == p.Tiers.size();
    if (!text.empty()) text += "; ";
    if (!last) {
      text += std::string((t.Flags & kTierClaimed) != 0 ? "small employer (claimed), " : "") +
              "up to " + std::to_string(t.UpTo) + " employees: ";
    } else if (p.Tiers.size() > 1) {
      text += "others: ";
    }
    if ((t.Flags & kTierNotCovered) != 0) {
      text += "not covered";
      continue;
    }
    text += "employee " + ProgramRateText(t.EmployeeRate, t.EmployeeShare);
    if (last) text += base(p.EmployeeBase);
    if (t.EmployerRate != 0) {
      text += ", employer " + ProgramRateText(t.EmployerRate, t.EmployerShare);
      if (last) text += base(p.EmployerBase);
    } else {
      text += ", no employer share";
    }
  }
  if (p.EmployeeYearMax != 0)
    text += "; employee at most " + ProgramAmountText(p.EmployeeYearMax) + " a year";
  if (std::any_of(p.PeriodWageCap.begin(), p.PeriodWageCap.end(), [](int32_t v) { return v != 0; }))
    text += "; wages of a weekly pay at most " + ProgramAmountText(p.PeriodWageCap[1]);
  if (std::any_of(p.PeriodEmployeeMax.begin(), p.PeriodEmployeeMax.end(),
                  [](int32_t v) { return v != 0; }))
    text += "; employee at most " + ProgramAmountText(p.PeriodEmployeeMax[1]) + " a weekly pay";
  if ((p.Flags & kProgramPrivatePlan) != 0) text += "; private plan allowed";
  return text;
}

}  // namespace wl
