#include "reports/form940.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace wl {

using forms::CompanyLine;
using forms::Line;
using forms::QuarterName;
using forms::Slot;
using forms::Tax;
using forms::Year;

namespace {

// Form 940 as a fold. The FUTA wages of each quarter are those under each employee's 7,000.00 of
// the year, counted in pay-date order; while an employee's wages are never negative, that is what
// the year's wages reach (up to 7,000.00) by the quarter's end less what they had reached before
// it, so four sums per employee are enough. An employee with a negative amount of FUTA wages is
// counted again paycheck by paycheck, in a second pass.
class Form940Fold : public ReportFold {
 public:
  explicit Form940Fold(int year) { form_.Year = year; }
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    if (p.Fate != PaycheckFate::kBooked || p.Event->PayDate.year != form_.Year) return;
    const PaycheckEvent& e = *p.Event;
    const Cents wages = e.SubjectWages[Tax(TaxItem::kFuta)];
    Employee& emp = Slot(employees_, p.Employee);
    emp.paid = true;
    emp.quarters[static_cast<std::size_t>(QuarterOf(e.PayDate) - 1)] += wages;
    if (wages < 0) emp.negative = true;
    form_.Line3 += e.AdjustedGross;
    form_.Line4 += Cents{e.AdjustedGross} - wages;
    form_.BookedFuta += e.Futa;
  }
  void Restart() override { *this = Form940Fold(form_.Year); }

  // The employees to count paycheck by paycheck.
  std::unordered_set<std::size_t> Negative() const {
    std::unordered_set<std::size_t> out;
    for (std::size_t i = 0; i < employees_.size(); ++i)
      if (employees_[i].negative) out.insert(i);
    return out;
  }
  // `exact`: the taxable wages by quarter of the employees counted paycheck by paycheck.
  Form940 Result(const std::array<Cents, 4>& exact) const {
    Form940 f = form_;
    std::array<Cents, 4> taxable = exact;
    for (const Employee& e : employees_) {
      if (!e.paid) continue;
      Cents before = 0;
      for (std::size_t q = 0; q < 4; ++q) {
        if (!e.negative)
          taxable[q] += std::min(before + e.quarters[q], kFutaWageBase) -
                        std::min(before, kFutaWageBase);
        before += e.quarters[q];
      }
      f.Line5 += std::max<Cents>(0, before - kFutaWageBase);
    }
    f.Line6 = f.Line4 + f.Line5;
    f.Line7 = f.Line3 - f.Line6;
    f.Line8 = PerMille(f.Line7, kFutaNetPerMille);
    for (std::size_t q = 0; q < 4; ++q) {
      f.Quarter[q] = PerMille(taxable[q], kFutaNetPerMille);
      f.Line17 += f.Quarter[q];
    }
    return f;
  }

 private:
  struct Employee {
    bool paid = false;
    bool negative = false;
    std::array<Cents, 4> quarters{};
  };
  Form940 form_;
  std::vector<Employee> employees_;
};

// The FUTA wages of some employees paycheck by paycheck, for counting them in pay-date order.
class FutaWagesFold : public ReportFold {
 public:
  FutaWagesFold(int year, std::unordered_set<std::size_t> employees)
      : year_(year), employees_(std::move(employees)) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    if (p.Fate != PaycheckFate::kBooked || p.Event->PayDate.year != year_ ||
        employees_.count(p.Employee) == 0)
      return;
    checks_.push_back({p.Employee, DateKey(p.Event->PayDate), p.Line, QuarterOf(p.Event->PayDate),
                       p.Event->SubjectWages[Tax(TaxItem::kFuta)]});
  }
  void Restart() override { checks_.clear(); }
  std::array<Cents, 4> Taxable() {
    std::sort(checks_.begin(), checks_.end(), [](const Check& a, const Check& b) {
      return std::tie(a.employee, a.date, a.line) < std::tie(b.employee, b.date, b.line);
    });
    std::array<Cents, 4> taxable{};
    Cents so_far = 0;
    for (std::size_t i = 0; i < checks_.size(); ++i) {
      if (i == 0 || checks_[i].employee != checks_[i - 1].employee) so_far = 0;
      const Cents wages = checks_[i].wages;
      const Cents room = std::max<Cents>(0, kFutaWageBase - so_far);
      taxable[static_cast<std::size_t>(checks_[i].quarter - 1)] +=
          std::min(std::max<Cents>(wages, 0), room);
      so_far += wages;
    }
    return taxable;
  }

 private:
  struct Check {
    std::size_t employee;
    int32_t date;
    int line;
    int quarter;
    Cents wages;
  };
  int year_;
  std::unordered_set<std::size_t> employees_;
  std::vector<Check> checks_;
};

}  // namespace

Form940 Compute940(const ReportInput& in, int year) {
  Form940Fold fold(year);
  RunJournalPass(in, {&fold});
  std::array<Cents, 4> exact{};
  if (std::unordered_set<std::size_t> negative = fold.Negative(); !negative.empty()) {
    FutaWagesFold checks(year, std::move(negative));
    RunJournalPass(in, {&checks});
    exact = checks.Taxable();
  }
  return fold.Result(exact);
}

Report Report940(const ReportInput& in, const Form940& f) {
  Report r;
  r.Title = "Form 940 for " + Year(f.Year);
  r.Heading.push_back(CompanyLine(in));
  Table t;
  t.Headers = {"Line", "", "", "Amount"};
  t.Add(Line("3", "Total payments to all employees", f.Line3));
  t.Add(Line("4", "Payments exempt from FUTA tax", f.Line4));
  t.Add(Line("5", "Total of payments made to each employee in excess of 7,000.00", f.Line5));
  t.Add(Line("6", "Subtotal (line 4 + line 5)", f.Line6));
  t.Add(Line("7", "Total taxable FUTA wages (line 3 - line 6)", f.Line7));
  t.Add(Line("8", "FUTA tax before adjustments (line 7 x 0.006)", f.Line8));
  r.Tables.push_back(std::move(t));
  Table q;
  q.Title = "Line 16: FUTA tax liability by quarter";
  q.Headers = {"Quarter", "Liability"};
  for (std::size_t i = 0; i < 4; ++i)
    q.Add({TextCell(std::to_string(i + 1) + ". " + QuarterName(static_cast<int>(i + 1))),
           MoneyCell(f.Quarter[i])});
  q.AddTotal({TextCell("17. Total tax liability for the year"), MoneyCell(f.Line17)});
  r.Tables.push_back(std::move(q));
  r.Notes.push_back("FUTA booked by the paychecks: " + MoneyText(f.BookedFuta) + ".");
  if (f.Line17 != f.Line8)
    r.Notes.push_back("Line 17 differs from line 8 by " + MoneyText(f.Line17 - f.Line8) +
                      " of rounding by quarter.");
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
