#include "payrun/paycheck_journal.h"

#include <algorithm>

#include "tax/tax_table.h"
#include "ui/number_text.h"

namespace wl {

namespace {

using F = EmployeeField;
using S = SettingsField;

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

std::string_view Entry(const PayrollContext& ctx, PayEntry e) {
  return ctx.form.Slots[static_cast<std::size_t>(e)].value;
}

char FirstChar(std::string_view s) { return s.empty() ? '\0' : s[0]; }

bool Blank(std::string_view s) { return TrimRight(s).empty(); }

// The part of this pay's wages under a yearly ceiling, given the year's wages before it; a
// ceiling of 0 is none.
Money UnderCeiling(Money ytd, Money wages, Money ceiling) {
  if (ceiling == 0 || int64_t{ytd} + wages <= ceiling) return wages;
  return std::max<Money>(0, static_cast<Money>(int64_t{ceiling} - ytd));
}

PaycheckDeduction Deduction(Money amount, std::string_view account, std::string_view w2code = {},
                            uint16_t pretax = 0) {
  PaycheckDeduction d;
  d.Amount = amount;
  d.Account = TrimRight(account);
  d.W2Code = TrimRight(w2code);
  d.PreTaxMask = pretax;
  return d;
}

}  // namespace

std::vector<PaycheckProgram> ProgramsOf(const PayResult& pay) {
  std::vector<PaycheckProgram> out;
  for (const PayProgram& p : pay.Programs) {
    const StateProgramLine& l = p.Line;
    PaycheckProgram q;
    q.Id = l.Id;
    q.Name = l.Name;
    q.Label = l.Label;
    q.PlanNumber = l.PlanNumber;
    q.Kind = ProgramKindLetter(l.Role);
    switch (l.Status) {
      case ProgramStatus::kWithheld:
        q.Status = 'W';
        break;
      case ProgramStatus::kPrivatePlan:
        q.Status = 'P';
        break;
      case ProgramStatus::kOwnSdiRate:
        q.Status = 'O';
        break;
      case ProgramStatus::kNotCovered:
        q.Status = 'X';
        break;
    }
    q.Wages = l.Wages;
    // Lines without amounts (a private plan, the employee's own rate) keep their wages whole.
    q.EmployeeTaxable = l.Status == ProgramStatus::kWithheld ? l.EmployeeTaxable : l.Wages;
    q.EmployerTaxable = l.Status == ProgramStatus::kWithheld ? l.EmployerTaxable : l.Wages;
    q.Employee = l.EmployeeAmount;
    q.Employer = l.EmployerAmount;
    out.push_back(std::move(q));
  }
  return out;
}

void CapUnderCeilings(PaycheckEvent& e, const TaxModules& tax, const CompanySettings& s,
                      const EmployeeRecord& before, const std::optional<TaxWageSums>& ytd_wages,
                      Money employer_sui_base) {
  e.TaxableWages = e.SubjectWages;
  // Each yearly ceiling counts its own tax's wages of the year before this pay, as the
  // computation does (the year-to-date gross for every tax when none were given).
  const Money gross_ytd = ReadYtd(before, F::YtdGross).Cents;
  auto ytd = [&](TaxItem item) { return ytd_wages ? (*ytd_wages)[Tax(item)] : gross_ytd; };
  const Money wage_base = tax.FederalTable ? tax.FederalTable->SocialSecurityWageBase : 0;
  Money& fica = e.TaxableWages[Tax(TaxItem::kFica)];
  fica = UnderCeiling(ytd(TaxItem::kFica), fica, wage_base);
  Money& futa = e.TaxableWages[Tax(TaxItem::kFuta)];
  futa = UnderCeiling(ytd(TaxItem::kFuta), futa, ScaledValue(s.Get(S::FutaMax), 2));
  Money& sui = e.TaxableWages[Tax(TaxItem::kSui)];
  sui = UnderCeiling(ytd(TaxItem::kSui), sui, employer_sui_base);
  Money& sdi = e.TaxableWages[Tax(TaxItem::kSdi)];
  const Money sdi_ytd = ytd(TaxItem::kSdi);
  const Money sdi_ceiling = ScaledValue(before.Get(F::SdiMaxEarnings), 2);
  if (sdi_ceiling != 0 && int64_t{sdi_ytd} + sdi > sdi_ceiling &&
      FirstChar(s.Get(S::SdiBasis)) == 'H')
    sdi = 0;  // SDI on hours stops altogether at the ceiling
  sdi = UnderCeiling(sdi_ytd, sdi, sdi_ceiling);
}

PaycheckEvent PaycheckFor(const PayrollContext& ctx, const EmployeeRecord& before,
                          const Date& day) {
  const PayResult& pay = ctx.pay;
  const CompanySettings& s = ctx.settings;
  PaycheckEvent e;
  e.PayDate = day;
  e.Ssn = std::string(before.Trimmed(F::Ssn));
  e.Name = std::string(before.Trimmed(F::FullName));
  e.EmployeeNo = EmployeeNumber(before);
  e.PayPeriod = FirstChar(before.Get(F::PayPeriod));
  if (e.PayPeriod == '\0') e.PayPeriod = ' ';
  const PayEntry hours[] = {PayEntry::Rate1Hours, PayEntry::Rate2Hours, PayEntry::Rate3Hours};
  const F rates[] = {F::PayRate1, F::PayRate2, F::PayRate3};
  for (std::size_t i = 0; i < 3; ++i) {
    e.Hours[i] = ScaledValue(Entry(ctx, hours[i]), 2);
    e.Rates[i] = ScaledValue(before.Get(rates[i]), 2);
  }
  e.SalaryHours = TrimRight(Entry(ctx, PayEntry::SalaryHours));
  e.CommissionBase = ScaledValue(Entry(ctx, PayEntry::CommissionAmount), 2);
  e.CommissionPct = TrimRight(before.Get(F::CommissionPct));
  e.TotalHours = pay.TotalHours;

  e.GrossPay = pay.GrossPay;
  e.GrossWages = pay.GrossWages;
  e.AdjustedGross = pay.AdjustedGross;
  e.NetPay = pay.NetPay;
  const PayEntry sides[] = {PayEntry::Adjust1GrossNet, PayEntry::Adjust2GrossNet};
  const Money values[] = {pay.Adjust1Value, pay.Adjust2Value};
  const std::string* categories[] = {&pay.Adjust1CategoryText, &pay.Adjust2CategoryText};
  const std::string* descriptions[] = {&pay.Adjust1DescText, &pay.Adjust2DescText};
  const F masks[] = {F::Adjust1TaxMask, F::Adjust2TaxMask};
  for (std::size_t i = 0; i < 2; ++i) {
    PaycheckAdjustment& a = e.Adjustments[i];
    a.Value = values[i];
    const std::string_view side = TrimRight(Entry(ctx, sides[i]));
    a.Type = side.size() == 1 ? side[0] : ' ';
    a.Category = *categories[i];
    a.Description = *descriptions[i];
    a.TaxMask = before.Word(masks[i]);
  }

  e.Fwh = pay.FwhAmount;
  e.Swh = pay.SwhAmount;
  e.SwhTable = pay.SwhTableCode;
  e.Lwh1 = pay.Lwh1Amount;
  e.Lwh1Table = pay.Lwh1TableCode;
  e.Lwh2 = pay.Lwh2Amount;
  e.Lwh2Table = pay.Lwh2TableCode;
  e.Sdi = pay.SdiAmount;
  e.Sui = pay.SuiAmount;
  e.Fica = pay.FicaAmount;
  e.Mcare = pay.McareAmount;
  e.CompanyFica = pay.CompanyFicaAmount;
  e.CompanyMcare = pay.CompanyMcareAmount;
  e.CompanySdi = pay.CompanySdiAmount;
  e.CompanySui = pay.CompanySuiAmount;
  e.Futa = pay.FutaAmount;
  e.EmployeeDeductions = {Deduction(pay.EmployeeDed1Amount, before.Get(F::EmployeeDed1Acct),
                                    before.Get(F::Ded1W2Code), before.Word(F::Ded1TaxMask)),
                          Deduction(pay.EmployeeDed2Amount, before.Get(F::EmployeeDed2Acct),
                                    before.Get(F::Ded2W2Code), before.Word(F::Ded2TaxMask))};
  e.CompanyDeductions = {
      Deduction(pay.CompanyEmployeeDed1Amount, s.Get(S::CompanyEmployeeDed1Acct)),
      Deduction(pay.CompanyEmployeeDed2Amount, s.Get(S::CompanyEmployeeDed2Acct))};
  e.EmployerDeductions = {Deduction(pay.EmployerDed1Amount, s.Get(S::EmployerDed1Acct)),
                          Deduction(pay.EmployerDed2Amount, s.Get(S::EmployerDed2Acct))};

  // The wages of each tax, as the pay computation figured them: its taxable-wages rule over the
  // adjustments, and nothing for a tax the employee is left out of.
  PayResult result = pay;
  PayContext pc{ctx.machine, ctx.screen, ctx.tax, ctx.form.Slots, before, s, result};
  pc.Tips = pay.Tips;
  const bool any_pay =
      pay.GrossPay != 0 || pay.Adjust1Value != 0 || pay.Adjust2Value != 0 || pay.Tips != 0;
  auto subject = [&](TaxItem item, uint16_t bit, bool applies) {
    e.SubjectWages[Tax(item)] = any_pay && applies ? TaxableWages(pc, bit) : 0;
  };
  subject(TaxItem::kFwh, TaxBit::kFwh, true);
  subject(TaxItem::kSwh, TaxBit::kSwh, !pay.SwhTableCode.empty());
  subject(TaxItem::kLwh, TaxBit::kLwh, !pay.Lwh1TableCode.empty() || !pay.Lwh2TableCode.empty());
  // SDI's wages are those of the employee's own SDI rate, or of the insurance programs of the
  // state (whatever their part in this pay: a private plan's wages count for its bases too).
  const bool state_insurance =
      std::any_of(pay.Programs.begin(), pay.Programs.end(),
                  [](const PayProgram& p) { return ProgramTaxBit(p.Line.Role) == TaxBit::kSdi; });
  subject(TaxItem::kSdi, TaxBit::kSdi,
          !Blank(before.Get(F::EmployeeSdiPct)) || !Blank(before.Get(F::EmployerSdiPct)) ||
              state_insurance);
  subject(TaxItem::kSui, TaxBit::kSui, FirstChar(before.Get(F::PaySui)) != 'N');
  subject(TaxItem::kFuta, TaxBit::kFuta, FirstChar(before.Get(F::PayFuta)) != 'N');
  subject(TaxItem::kFica, TaxBit::kFica, FirstChar(before.Get(F::PayFica)) != 'N');
  subject(TaxItem::kMcare, TaxBit::kMcare, FirstChar(before.Get(F::PayMcare)) != 'N');
  CapUnderCeilings(e, ctx.tax, s, before, ctx.YtdWages,
                   SuiTermsFor(ctx.StateSettings, s, before.Trimmed(F::SwhTable)).EmployerBase);

  for (std::size_t i = 0; i < kYtdItemCount; ++i)
    e.YtdBefore[i] = ReadYtd(before, kYtdFields[i]).Cents;

  e.Tips = pay.Tips;
  std::string codes;
  for (const std::string& c : ctx.TipOccupations) {
    if (c.empty()) continue;
    if (!codes.empty()) codes += ',';
    codes += c;
  }
  e.TipOccupations = codes;
  e.QualifiedOvertime = pay.QualifiedOvertime;
  e.Uncollected[Tax(TaxItem::kFwh)] = pay.UncollectedFwh;
  e.Uncollected[Tax(TaxItem::kSwh)] = pay.UncollectedSwh;
  e.Uncollected[Tax(TaxItem::kLwh)] = pay.UncollectedLwh1 + pay.UncollectedLwh2;
  e.Uncollected[Tax(TaxItem::kSdi)] = pay.UncollectedSdi;
  e.Uncollected[Tax(TaxItem::kSui)] = pay.UncollectedSui;
  e.Uncollected[Tax(TaxItem::kFica)] = pay.UncollectedFica;
  e.Uncollected[Tax(TaxItem::kMcare)] = pay.UncollectedMcare;
  e.LastPayDateBefore = TrimRight(before.Get(F::LastPayDate));
  e.Programs = ProgramsOf(pay);
  return e;
}

}  // namespace wl
