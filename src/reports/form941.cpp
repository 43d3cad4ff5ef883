#include "reports/form941.h"

#include <algorithm>

namespace wl {

using forms::CompanyLine;
using forms::Line;
using forms::Line2;
using forms::QuarterName;
using forms::Slot;
using forms::Tax;
using forms::Year;

namespace {

// Days from 0001-01-01, for spans of days.
int64_t DayNumber(const Date& d) {
  int64_t y = d.year, m = d.month;
  if (m <= 2) {
    --y;
    m += 12;
  }
  return 365 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d.day;
}

// The days a pay period covers, ending on the pay date.
int PeriodDays(char period) {
  switch (period) {
    case 'D':
      return 1;
    case 'W':
      return 7;
    case 'B':
      return 14;
    case 'S':
      return 16;
    case 'M':
      return 31;
    case 'Q':
      return 92;
    case 'Y':
      return 366;
    default:
      return 7;
  }
}

}  // namespace

Form941Fold::Form941Fold(const Quarter& q) {
  form_.Period = q;
  twelfth_ = DayNumber(Date{q.Year, q.Number * 3, 12});
}

void Form941Fold::Paycheck(const SettledPaycheck& p, const JournalPlayer&) {
  if (p.Fate != PaycheckFate::kBooked) return;
  const PaycheckEvent& e = *p.Event;
  const Quarter& q = form_.Period;
  if (e.PayDate.year != q.Year) return;
  const int quarter = QuarterOf(e.PayDate);
  if (quarter > q.Number) return;
  Employee& emp = Slot(employees_, p.Employee);
  const Cents mcare_wages = e.SubjectWages[Tax(TaxItem::kMcare)];
  if (quarter < q.Number) {
    emp.before += mcare_wages;
    return;
  }
  emp.during += mcare_wages;
  const int64_t pay_day = DayNumber(e.PayDate);
  if (pay_day >= twelfth_ && pay_day - PeriodDays(e.PayPeriod) < twelfth_) emp.twelfth = true;
  Form941& f = form_;
  f.Line2 += e.SubjectWages[Tax(TaxItem::kFwh)];
  f.Line3 += e.Fwh;
  f.Line5aWages += e.TaxableWages[Tax(TaxItem::kFica)];
  f.Line5cWages += mcare_wages;
  f.BookedFica += e.Fica;
  f.BookedMcare += e.Mcare;
  f.BookedCompanyFica += e.CompanyFica;
  f.BookedCompanyMcare += e.CompanyMcare;
  const int month = (e.PayDate.month - 1) % 3;
  f.Month[static_cast<std::size_t>(month)] +=
      Cents{e.Fwh} + e.Fica + e.CompanyFica + e.Mcare + e.CompanyMcare;
}

Form941 Form941Fold::Result() const {
  Form941 f = form_;
  // Additional Medicare Tax: each employee's Medicare wages of the year above 200,000.00, counted
  // in the order they were paid.
  auto above = [](Cents wages) { return std::max<Cents>(0, wages - kAdditionalMedicareThreshold); };
  for (const Employee& e : employees_) {
    f.Line5dWages += above(e.before + e.during) - above(e.before);
    if (e.twelfth) ++f.Line1;
  }
  f.Line5aTax = PerMille(f.Line5aWages, kSocialSecurityCombinedPerMille);
  f.Line5cTax = PerMille(f.Line5cWages, kMedicareCombinedPerMille);
  f.Line5dTax = PerMille(f.Line5dWages, kAdditionalMedicarePerMille);
  f.Line5e = f.Line5aTax + f.Line5bTax + f.Line5cTax + f.Line5dTax;
  f.Line6 = f.Line3 + f.Line5e;
  f.Line7 = f.BookedFica + f.BookedCompanyFica + f.BookedMcare + f.BookedCompanyMcare - f.Line5e;
  f.Line10 = f.Line6 + f.Line7;
  f.Line12 = f.Line10;
  return f;
}

Form941 Compute941(const ReportInput& in, const Quarter& q) {
  Form941Fold fold(q);
  RunJournalPass(in, {&fold});
  return fold.Result();
}

Report Report941(const ReportInput& in, const Form941& f) {
  Report r;
  r.Title = "Form 941 for " + Year(f.Period.Year) + ", quarter " + std::to_string(f.Period.Number) +
            " (" + QuarterName(f.Period.Number) + ")";
  r.Heading.push_back(CompanyLine(in));
  Table t;
  t.Headers = {"Line", "", "Column 1", "Column 2"};
  t.Add({TextCell("1"), TextCell("Employees paid for the pay period including the 12th"),
         TextCell(""), CountCell(f.Line1)});
  t.Add(Line("2", "Wages, tips, and other compensation", f.Line2));
  t.Add(Line("3", "Federal income tax withheld", f.Line3));
  t.Add(Line2("5a", "Taxable social security wages (x 0.124)", f.Line5aWages, f.Line5aTax));
  t.Add(Line2("5b", "Taxable social security tips (x 0.124)", f.Line5bTips, f.Line5bTax));
  t.Add(Line2("5c", "Taxable Medicare wages & tips (x 0.029)", f.Line5cWages, f.Line5cTax));
  t.Add(Line2("5d", "Wages subject to Additional Medicare Tax (x 0.009)", f.Line5dWages,
              f.Line5dTax));
  t.Add(Line("5e", "Total social security and Medicare taxes", f.Line5e));
  t.Add(Line("6", "Total taxes before adjustments", f.Line6));
  t.Add(Line("7", "Current quarter's adjustment for fractions of cents", f.Line7));
  t.Add(Line("10", "Total taxes after adjustments", f.Line10));
  t.Add(Line("12", "Total taxes after adjustments and nonrefundable credits", f.Line12));
  r.Tables.push_back(std::move(t));

  Table months;
  months.Title = "Line 16: tax liability for the quarter";
  months.Headers = {"Month", "Liability"};
  Cents total = 0;
  for (int m = 0; m < 3; ++m) {
    months.Add({TextCell("Month " + std::to_string(m + 1)),
                MoneyCell(f.Month[static_cast<std::size_t>(m)])});
    total += f.Month[static_cast<std::size_t>(m)];
  }
  months.AddTotal({TextCell("Total (equals line 12)"), MoneyCell(total)});
  r.Tables.push_back(std::move(months));
  r.Notes.push_back(
      "Line 7 is the social security and Medicare the paychecks withheld and owe (" +
      MoneyText(f.BookedFica + f.BookedCompanyFica + f.BookedMcare + f.BookedCompanyMcare) +
      ") less line 5e.");
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
