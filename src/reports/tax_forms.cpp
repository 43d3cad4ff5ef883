#include "reports/tax_forms.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "reports/form_check.h"

namespace wl {

namespace {

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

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

const char* QuarterName(int q) {
  static const char* kNames[] = {"", "January, February, March", "April, May, June",
                                 "July, August, September", "October, November, December"};
  return kNames[q];
}

std::string Year(int y) { return std::to_string(y); }

std::vector<Cell> Line(std::string number, std::string text, Cents amount) {
  return {TextCell(std::move(number)), TextCell(std::move(text)), TextCell(""), MoneyCell(amount)};
}
std::vector<Cell> Line2(std::string number, std::string text, Cents col1, Cents col2) {
  return {TextCell(std::move(number)), TextCell(std::move(text)), MoneyCell(col1), MoneyCell(col2)};
}

std::string CompanyLine(const ReportInput& in) {
  std::string name(in.Settings.Trimmed(SettingsField::CompanyName));
  std::string ein(in.Settings.Trimmed(SettingsField::FederalId));
  if (name.empty() && ein.empty()) return "Employer: (Set Up Company holds no name)";
  return "Employer: " + name + (ein.empty() ? "" : "   EIN " + ein);
}

}  // namespace

Cents PerMille(Cents base, int64_t per_mille) {
  const Cents p = base * per_mille;
  return p >= 0 ? (p + 500) / 1000 : -((-p + 500) / 1000);
}

// The employee's slot of a fold's table, grown as the journal names more employees.
template <class T>
T& Slot(std::vector<T>& table, std::size_t id) {
  if (id >= table.size()) table.resize(id + 1);
  return table[id];
}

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


Form941 Compute941(const ReportInput& in, const Quarter& q, FormCheck* check) {
  Form941Fold fold(q);
  RunFormPass(in, FormPeriod::OfQuarter(q), {&fold}, check);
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

Form940 Compute940(const ReportInput& in, int year, FormCheck* check) {
  Form940Fold fold(year);
  RunFormPass(in, FormPeriod::OfYear(year), {&fold}, check);
  std::array<Cents, 4> exact{};
  if (std::unordered_set<std::size_t> negative = fold.Negative(); !negative.empty()) {
    FutaWagesFold checks(year, std::move(negative));
    RunFormPass(in, FormPeriod::OfYear(year), {&checks}, nullptr);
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

namespace {

// Each state's wage list of a quarter as a fold: per state table code, per employee.
class StateWagesFold : public ReportFold {
 public:
  explicit StateWagesFold(const Quarter& q) : q_(q) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    if (p.Fate != PaycheckFate::kBooked) return;
    const PaycheckEvent& e = *p.Event;
    if (e.PayDate.year != q_.Year || QuarterOf(e.PayDate) != q_.Number) return;
    // The taxable part is what each paycheck booked under the SUI wage base of the settings.
    const Cents wages = e.SubjectWages[Tax(TaxItem::kSui)];
    if (wages == 0 && e.Sui == 0 && e.CompanySui == 0) return;
    StateWageLine& l = lines_[e.SwhTable.Str()][p.Employee];
    l.Gross += wages;
    l.Taxable += e.TaxableWages[Tax(TaxItem::kSui)];
    l.OverBase = l.Gross - l.Taxable;
    l.EmployeeSui += e.Sui;
    l.EmployerSui += e.CompanySui;
  }
  void Restart() override { lines_.clear(); }

  std::vector<StateWageList> Result(const ReportInput& in) const {
    std::vector<StateWageList> out;
    for (const auto& [state, employees] : lines_) {
      StateWageList list;
      list.State = state;
      for (const auto& [id, line] : employees) {
        const JournalEmployee& emp = in.Journal.Employees[id];
        StateWageLine l = line;
        l.Key = emp.Key;
        l.Ssn = emp.Ssn;
        l.Name = emp.Name;
        list.Total.Gross += l.Gross;
        list.Total.OverBase += l.OverBase;
        list.Total.Taxable += l.Taxable;
        list.Total.EmployeeSui += l.EmployeeSui;
        list.Total.EmployerSui += l.EmployerSui;
        list.Lines.push_back(std::move(l));
      }
      // By the journal's key, then by name.
      std::sort(list.Lines.begin(), list.Lines.end(),
                [](const StateWageLine& a, const StateWageLine& b) { return a.Key < b.Key; });
      std::stable_sort(
          list.Lines.begin(), list.Lines.end(),
          [](const StateWageLine& a, const StateWageLine& b) { return a.Name < b.Name; });
      out.push_back(std::move(list));
    }
    return out;
  }

 private:
  Quarter q_;
  std::map<std::string, std::unordered_map<std::size_t, StateWageLine>> lines_;
};

}  // namespace

std::vector<StateWageList> ComputeStateWages(const ReportInput& in, const Quarter& q,
                                             FormCheck* check) {
  StateWagesFold fold(q);
  RunFormPass(in, FormPeriod::OfQuarter(q), {&fold}, check);
  return fold.Result(in);
}

Report ReportStateWages(const ReportInput& in, const Quarter& q,
                        const std::vector<StateWageList>& lists) {
  Report r;
  r.Title =
      "State unemployment wage list for " + Year(q.Year) + ", quarter " + std::to_string(q.Number);
  r.Heading.push_back(CompanyLine(in));
  const std::string state_id(in.Settings.Trimmed(SettingsField::StateId));
  if (!state_id.empty()) r.Heading.push_back("State ID: " + state_id);
  // One table of every state's employees (a spreadsheet sorts and filters it), each state's
  // total under its lines.
  Table t;
  t.Name = "wages";
  t.Headers = {"State",         "Employee",      "SSN",          "Gross wages",
               "Over SUI base", "Taxable wages", "Employee SUI", "Employer SUI"};
  for (const StateWageList& list : lists) {
    const std::string state = list.State.empty() ? "(none)" : list.State;
    for (const StateWageLine& l : list.Lines)
      t.Add({TextCell(state), TextCell(l.Name), TextCell(ShownSsn(in, l.Ssn)), MoneyCell(l.Gross),
             MoneyCell(l.OverBase), MoneyCell(l.Taxable), MoneyCell(l.EmployeeSui),
             MoneyCell(l.EmployerSui)});
    t.AddTotal({TextCell(state), TextCell("Total"),
                TextCell(std::to_string(list.Lines.size()) + " employees"),
                MoneyCell(list.Total.Gross), MoneyCell(list.Total.OverBase),
                MoneyCell(list.Total.Taxable), MoneyCell(list.Total.EmployeeSui),
                MoneyCell(list.Total.EmployerSui)});
  }
  r.Tables.push_back(std::move(t));
  if (std::any_of(lists.begin(), lists.end(),
                  [](const StateWageList& l) { return l.State.empty(); }))
    r.Notes.push_back("State (none): paychecks without a state table.");
  if (lists.empty()) r.Notes.push_back("No wages subject to SUI in this quarter.");
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
