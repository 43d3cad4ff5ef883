// Small synthetic journals for the journal's and the reports' tests and the reports' benchmark:
// paychecks with simple rates (6.2 % social security under a wage base, 1.45 % Medicare, 10 %
// federal withholding, 3.07 % state withholding) whose totals the tests can work out by hand.
#pragma once

#include <string>
#include <vector>

#include "journal/journal_events.h"
#include "journal/journal_history.h"

namespace wl::test {

// A paycheck of `gross` for the employee on `day`, added to the totals `before`. Social security
// stops at `wage_base` of the year's wages (YtdBefore's gross).
inline PaycheckEvent SamplePaycheck(Date day, std::string ssn, std::string name, Money gross,
                                    const YtdAmounts& before = {}, Money wage_base = 18450000) {
  PaycheckEvent p;
  p.PayDate = day;
  p.Ssn = std::move(ssn);
  p.Name = std::move(name);
  p.PayPeriod = 'W';
  p.Hours = {4000, 0, 0};
  p.Rates = {gross / 40, 0, 0};
  p.TotalHours = 4000;
  p.GrossPay = p.GrossWages = p.AdjustedGross = gross;
  p.Fwh = gross / 10;
  p.Swh = static_cast<Money>(int64_t{gross} * 307 / 10000);
  p.SwhTable = "PA";
  const Money ytd = before[static_cast<std::size_t>(YtdItem::kGross)];
  const Money fica_wages = ytd >= wage_base ? 0 : std::min<Money>(gross, wage_base - ytd);
  p.Fica = p.CompanyFica = static_cast<Money>((int64_t{fica_wages} * 62 + 500) / 1000);
  p.Mcare = p.CompanyMcare = static_cast<Money>((int64_t{gross} * 145 + 5000) / 10000);
  p.Futa = 0;
  p.SubjectWages.fill(gross);
  p.TaxableWages.fill(gross);
  p.TaxableWages[static_cast<std::size_t>(TaxItem::kFica)] = fica_wages;
  p.NetPay = gross - p.Fwh - p.Swh - p.Fica - p.Mcare;
  p.YtdBefore = before;
  return p;
}

// The lines of a journal, joined.
template <class... Events>
std::string JournalText(const Events&... events) {
  return (std::string() + ... + JournalLine(events));
}

}  // namespace wl::test
