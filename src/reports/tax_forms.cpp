#include "reports/tax_forms.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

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

// The W-2 box 12 codes that count as deferred compensation on the W-3 (box 12a).
bool DeferredCompensation(const std::string& code) {
  return code == "D" || code == "E" || code == "F" || code == "G" || code == "H" || code == "S";
}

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

Cents SocialSecurityWageBase(int year) {
  // The bases the Social Security Administration announced for each year.
  static constexpr struct {
    int year;
    Cents base;
  } kBases[] = {{2017, 12720000}, {2018, 12840000}, {2019, 13290000}, {2020, 13770000},
                {2021, 14280000}, {2022, 14700000}, {2023, 16020000}, {2024, 16860000},
                {2025, 17610000}, {2026, 18450000}};
  for (const auto& b : kBases)
    if (b.year == year) return b.base;
  return 0;
}

Cents UnderBaseChange(Cents& subject, Cents change, Cents base) {
  if (base == 0) {
    subject += change;
    return change;
  }
  auto under = [base](Cents w) { return std::clamp<Cents>(w, 0, base); };
  const Cents before = under(subject);
  subject += change;
  return under(subject) - before;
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
  emp.social += e.SubjectWages[Tax(TaxItem::kFica)];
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

namespace {

// "Line 12 (2026-07-15), Ann Lee: opening balances" and the amounts that reach the forms.
std::string EnteredText(const EnteredAmounts& a, const JournalPlayer& journal) {
  const PlayedEmployee& emp = journal.Employees()[a.Employee];
  std::string text =
      "Line " + std::to_string(a.Line) + " (" + IsoDate(a.Day) + "), " + emp.Name + ": " +
      (a.From == EnteredAmounts::Kind::kOpening ? "opening balances"
                                                : "year-to-date amounts edited by hand");
  text += ", wages " + MoneyText(a.Wages[Tax(TaxItem::kFwh)]) + ", federal income tax " +
          MoneyText(a.Totals[static_cast<std::size_t>(YtdItem::kFwh)]) +
          ", social security wages " + MoneyText(a.Wages[Tax(TaxItem::kFica)]) +
          ", Medicare wages " + MoneyText(a.Wages[Tax(TaxItem::kMcare)]);
  return text;
}

// The employer's Medicare of wages entered by hand: 1.45 % of them (the Additional Medicare Tax
// is the employee's alone).
Cents EmployerMedicare(Cents wages) {
  const Cents p = wages * 145;
  return p >= 0 ? (p + 5000) / 10000 : -((-p + 5000) / 10000);
}

}  // namespace

void Form941Fold::Entered(const EnteredAmounts& a, const JournalPlayer& journal) {
  const Quarter& q = form_.Period;
  if (a.Day.year != q.Year) return;
  const int quarter = QuarterOf(a.Day);
  if (quarter > q.Number) return;
  Employee& emp = Slot(employees_, a.Employee);
  const Cents mcare_wages = a.Wages[Tax(TaxItem::kMcare)];
  const Cents social =
      UnderBaseChange(emp.social, a.Wages[Tax(TaxItem::kFica)], SocialSecurityWageBase(q.Year));
  if (quarter < q.Number) {
    emp.before += mcare_wages;
    return;
  }
  emp.during += mcare_wages;
  Form941& f = form_;
  const Cents fwh = a.Totals[static_cast<std::size_t>(YtdItem::kFwh)];
  const Cents fica = a.Totals[static_cast<std::size_t>(YtdItem::kFica)];
  const Cents mcare = a.Totals[static_cast<std::size_t>(YtdItem::kMcare)];
  const Cents company_mcare = EmployerMedicare(mcare_wages);
  f.Line2 += a.Wages[Tax(TaxItem::kFwh)];
  f.Line3 += fwh;
  f.Line5aWages += social;
  f.Line5cWages += mcare_wages;
  // The employer's social security equals the employee's, its Medicare is the plain rate.
  f.BookedFica += fica;
  f.BookedCompanyFica += fica;
  f.BookedMcare += mcare;
  f.BookedCompanyMcare += company_mcare;
  f.Month[static_cast<std::size_t>((a.Day.month - 1) % 3)] +=
      fwh + 2 * fica + mcare + company_mcare;
  notes_.emplace_back(a.Line, EnteredText(a, journal));
}

Form941 Form941Fold::Result() const {
  Form941 f = form_;
  std::vector<std::pair<int, std::string>> notes = notes_;
  std::sort(notes.begin(), notes.end());
  for (auto& [line, text] : notes) f.Entered.push_back(std::move(text));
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
  if (!f.Entered.empty()) {
    r.Notes.push_back(
        "ATTENTION: the lines above hold amounts entered by hand on a day of this quarter. Any "
        "part of them paid in an earlier quarter belongs on that quarter's return, not on this "
        "one:");
    for (const std::string& e : f.Entered) r.Notes.push_back("  " + e);
  }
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
  // Hand edits with each tax's wages and opening balances: their gross is paid, their FUTA wages
  // count under the employee's 7,000.00 as a paycheck's do.
  void Entered(const EnteredAmounts& a, const JournalPlayer&) override {
    if (a.Day.year != form_.Year) return;
    const Cents wages = a.Wages[Tax(TaxItem::kFuta)];
    const Cents gross = a.Totals[static_cast<std::size_t>(YtdItem::kGross)];
    Employee& emp = Slot(employees_, a.Employee);
    emp.paid = true;
    emp.quarters[static_cast<std::size_t>(QuarterOf(a.Day) - 1)] += wages;
    if (wages < 0) emp.negative = true;
    form_.Line3 += gross;
    form_.Line4 += gross - wages;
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
  void Entered(const EnteredAmounts& a, const JournalPlayer&) override {
    if (a.Day.year != year_ || employees_.count(a.Employee) == 0) return;
    checks_.push_back(
        {a.Employee, DateKey(a.Day), a.Line, QuarterOf(a.Day), a.Wages[Tax(TaxItem::kFuta)]});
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

void W2Fold::Paycheck(const SettledPaycheck& p, const JournalPlayer&) {
  if (p.Fate != PaycheckFate::kBooked || p.Event->PayDate.year != year_) return;
  const PaycheckEvent& e = *p.Event;
  Employee& emp = Slot(employees_, p.Employee);
  emp.paid = true;
  W2Statement& s = emp.s;
  s.Box1 += e.SubjectWages[Tax(TaxItem::kFwh)];
  s.Box2 += e.Fwh;
  s.Box3 += e.TaxableWages[Tax(TaxItem::kFica)];
  emp.social += e.SubjectWages[Tax(TaxItem::kFica)];
  s.Box4 += e.Fica;
  s.Box5 += e.SubjectWages[Tax(TaxItem::kMcare)];
  s.Box6 += e.Mcare;
  for (const auto* list : {&e.EmployeeDeductions, &e.CompanyDeductions, &e.EmployerDeductions})
    for (const PaycheckDeduction& d : *list)
      if (!d.W2Code.empty() && d.Amount != 0) s.Box12[d.W2Code.Str()] += d.Amount;
  const int32_t date = DateKey(e.PayDate);
  auto add_line = [&](std::vector<W2StateLine>& lines, std::vector<Order>& order,
                      std::string_view code, Cents wages, Cents tax, int slot) {
    if (code.empty()) return;
    const Order here{date, p.Line, slot};
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const W2StateLine& l) { return l.Code == code; });
    if (it == lines.end()) {
      it = lines.insert(lines.end(), W2StateLine{std::string(code), 0, 0});
      order.push_back(here);
    }
    Order& first = order[static_cast<std::size_t>(it - lines.begin())];
    if (here < first) first = here;
    it->Wages += wages;
    it->Tax += tax;
  };
  add_line(s.States, emp.states, e.SwhTable, e.SubjectWages[Tax(TaxItem::kSwh)], e.Swh, 0);
  add_line(s.Locals, emp.locals, e.Lwh1Table, e.SubjectWages[Tax(TaxItem::kLwh)], e.Lwh1, 0);
  add_line(s.Locals, emp.locals, e.Lwh2Table, e.SubjectWages[Tax(TaxItem::kLwh)], e.Lwh2, 1);
}

void W2Fold::Entered(const EnteredAmounts& a, const JournalPlayer&) {
  if (a.Day.year != year_) return;
  Employee& emp = Slot(employees_, a.Employee);
  emp.paid = true;
  W2Statement& s = emp.s;
  auto total = [&](YtdItem item) { return Cents{a.Totals[static_cast<std::size_t>(item)]}; };
  s.Box1 += a.Wages[Tax(TaxItem::kFwh)];
  s.Box2 += total(YtdItem::kFwh);
  s.Box3 +=
      UnderBaseChange(emp.social, a.Wages[Tax(TaxItem::kFica)], SocialSecurityWageBase(year_));
  s.Box4 += total(YtdItem::kFica);
  s.Box5 += a.Wages[Tax(TaxItem::kMcare)];
  s.Box6 += total(YtdItem::kMcare);
  emp.entered.swh_wages += a.Wages[Tax(TaxItem::kSwh)];
  emp.entered.swh += total(YtdItem::kSwh);
  emp.entered.lwh_wages += a.Wages[Tax(TaxItem::kLwh)];
  emp.entered.lwh1 += total(YtdItem::kLwh1);
  emp.entered.lwh2 += total(YtdItem::kLwh2);
}

namespace {

// A table code of the record as the pay computation names it: a local code of one character
// with a leading "0".
std::string LocalTableCode(std::string_view table) {
  if (table.empty()) return {};
  std::string code = "0" + std::string(table);
  return code.substr(code.size() - 2);
}

// Adds `wages` and `tax` to the line of `code`, made when the statement has none.
void AddToLine(std::vector<W2StateLine>& lines, const std::string& code, Cents wages, Cents tax) {
  if (code.empty() || (wages == 0 && tax == 0)) return;
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const W2StateLine& l) { return l.Code == code; });
  if (it == lines.end()) it = lines.insert(lines.end(), W2StateLine{code, 0, 0});
  it->Wages += wages;
  it->Tax += tax;
}

}  // namespace

W2Year W2Fold::Result(const ReportInput& in) const {
  W2Year w;
  w.Year = year_;
  // By the journal's key, then by name.
  std::vector<std::pair<const std::string*, std::size_t>> paid;
  for (std::size_t id = 0; id < employees_.size(); ++id)
    if (employees_[id].paid) paid.emplace_back(&in.Journal.Employees[id].Key, id);
  std::sort(paid.begin(), paid.end(),
            [](const auto& a, const auto& b) { return *a.first < *b.first; });
  for (const auto& [key_ptr, id] : paid) {
    const Employee& e = employees_[id];
    const JournalEmployee& emp = in.Journal.Employees[id];
    W2Statement s = e.s;
    // Lines in the order of their first paycheck.
    auto in_order = [](const std::vector<W2StateLine>& lines, const std::vector<Order>& order) {
      std::vector<std::size_t> idx(lines.size());
      for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
      std::sort(idx.begin(), idx.end(),
                [&](std::size_t a, std::size_t b) { return order[a] < order[b]; });
      std::vector<W2StateLine> out;
      for (std::size_t i : idx) out.push_back(lines[i]);
      return out;
    };
    s.States = in_order(e.s.States, e.states);
    s.Locals = in_order(e.s.Locals, e.locals);
    s.Key = emp.Key;
    s.Ssn = emp.Ssn;
    s.Name = emp.Name;
    // The state and local tables that amounts entered by hand go to: the employee's own, else
    // those of the first lines of their paychecks.
    std::string state = s.States.empty() ? std::string() : s.States.front().Code;
    std::string local1 = s.Locals.empty() ? std::string() : s.Locals.front().Code;
    std::string local2 = s.Locals.size() < 2 ? std::string() : s.Locals[1].Code;
    if (const EmployeeRecord* rec = FindEmployeeRecord(in, emp.Key)) {
      // The name as the employee file holds it now: a correction made during the year counts.
      if (!rec->Trimmed(EmployeeField::FullName).empty())
        s.Name = std::string(rec->Trimmed(EmployeeField::FullName));
      s.Address1 = std::string(rec->Trimmed(EmployeeField::Address1));
      s.Address2 = std::string(rec->Trimmed(EmployeeField::Address2));
      s.CityStateZip = std::string(rec->Trimmed(EmployeeField::CityStateZip));
      if (!rec->Trimmed(EmployeeField::SwhTable).empty())
        state = std::string(rec->Trimmed(EmployeeField::SwhTable));
      if (!rec->Trimmed(EmployeeField::Lwh1Table).empty())
        local1 = LocalTableCode(rec->Trimmed(EmployeeField::Lwh1Table));
      if (!rec->Trimmed(EmployeeField::Lwh2Table).empty())
        local2 = LocalTableCode(rec->Trimmed(EmployeeField::Lwh2Table));
    }
    // As a paycheck's: the state line takes the state wages, each local line the local wages.
    AddToLine(s.States, state, e.entered.swh_wages, e.entered.swh);
    AddToLine(s.Locals, local1, e.entered.lwh_wages, e.entered.lwh1);
    AddToLine(s.Locals, local2, e.entered.lwh_wages, e.entered.lwh2);
    // Changes of the totals that reach no form: the W-2 shows the rest only.
    for (const TotalsChangeLine& c : emp.Changes)
      if (c.Day.year == year_ && c.Kind != TotalsChange::kCleared &&
          c.Kind != TotalsChange::kDeleted && !c.OnForms)
        s.ChangedOutsidePaychecks = true;
    s.SocialSecurityBase = SocialSecurityWageBase(year_);
    if (s.AboveBase())
      w.AboveBase.push_back(s.Name + " (" + MaskedSsn(s.Ssn) + "): social security wages of " +
                            MoneyText(s.Box3) + " lie above the " + std::to_string(year_) +
                            " wage base of " + MoneyText(s.SocialSecurityBase));
    W3Totals& t = w.Totals;
    ++t.Forms;
    t.Box1 += s.Box1;
    t.Box2 += s.Box2;
    t.Box3 += s.Box3;
    t.Box4 += s.Box4;
    t.Box5 += s.Box5;
    t.Box6 += s.Box6;
    for (const auto& [code, amount] : s.Box12)
      if (DeferredCompensation(code)) t.Box12a += amount;
    for (const W2StateLine& l : s.States) {
      t.Box16 += l.Wages;
      t.Box17 += l.Tax;
    }
    for (const W2StateLine& l : s.Locals) {
      t.Box18 += l.Wages;
      t.Box19 += l.Tax;
    }
    w.Statements.push_back(std::move(s));
  }
  std::stable_sort(w.Statements.begin(), w.Statements.end(),
                   [](const W2Statement& a, const W2Statement& b) { return a.Name < b.Name; });
  return w;
}

W2Year ComputeW2(const ReportInput& in, int year) {
  W2Fold fold(year);
  RunJournalPass(in, {&fold});
  return fold.Result(in);
}

namespace {
constexpr const char* kAboveBaseCell = "ABOVE BASE";
}  // namespace

Report ReportW2(const ReportInput& in, const W2Year& w) {
  Report r;
  r.Title = "Forms W-2 and W-3 for " + Year(w.Year);
  r.Heading.push_back(CompanyLine(in));
  const std::string state_id(in.Settings.Trimmed(SettingsField::StateId));
  Table t;
  t.Title = "Forms W-2";
  t.Headers = {"Employee",   "SSN",      "1 Wages",          "2 Fed. tax",
               "3 SS wages", "4 SS tax", "5 Medicare wages", "6 Medicare tax",
               "12 Codes"};
  Table states;
  states.Title = "Forms W-2, state and local lines";
  states.Headers = {"Employee",     "15 State",       "Employer's state ID", "16 State wages",
                    "17 State tax", "18 Local wages", "19 Local tax",        "20 Locality"};
  bool any_changed = false;
  for (const W2Statement& s : w.Statements) {
    std::string codes;
    for (const auto& [code, amount] : s.Box12)
      codes += (codes.empty() ? "" : " ") + code + " " + MoneyText(amount);
    // Box 3 above the wage base is never printed as if it were right.
    t.Add({TextCell(s.Name + (s.ChangedOutsidePaychecks ? " *" : "")),
           TextCell(ShownSsn(in, s.Ssn)), MoneyCell(s.Box1), MoneyCell(s.Box2),
           s.AboveBase() ? TextCell(kAboveBaseCell) : MoneyCell(s.Box3), MoneyCell(s.Box4),
           MoneyCell(s.Box5), MoneyCell(s.Box6), TextCell(codes)});
    any_changed = any_changed || s.ChangedOutsidePaychecks;
    const std::size_t n = std::max(s.States.size(), s.Locals.size());
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<Cell> row = {TextCell(i == 0 ? s.Name : "")};
      if (i < s.States.size()) {
        row.push_back(TextCell(s.States[i].Code));
        row.push_back(TextCell(state_id));
        row.push_back(MoneyCell(s.States[i].Wages));
        row.push_back(MoneyCell(s.States[i].Tax));
      } else {
        for (int k = 0; k < 4; ++k) row.push_back(TextCell(""));
      }
      if (i < s.Locals.size()) {
        row.push_back(MoneyCell(s.Locals[i].Wages));
        row.push_back(MoneyCell(s.Locals[i].Tax));
        row.push_back(TextCell(s.Locals[i].Code));
      }
      states.Add(std::move(row));
    }
  }
  r.Tables.push_back(std::move(t));
  if (!states.Rows.empty()) r.Tables.push_back(std::move(states));

  const W3Totals& x = w.Totals;
  Table w3;
  w3.Title = "Form W-3 totals";
  w3.Headers = {"Box", "", "Amount"};
  w3.Add({TextCell("c"), TextCell("Total number of Forms W-2"), CountCell(x.Forms)});
  auto box = [&](std::string b, std::string text, Cents v) {
    w3.Add({TextCell(std::move(b)), TextCell(std::move(text)), MoneyCell(v)});
  };
  box("1", "Wages, tips, other compensation", x.Box1);
  box("2", "Federal income tax withheld", x.Box2);
  if (w.AboveBase.empty()) {
    box("3", "Social security wages", x.Box3);
  } else {
    w3.Add({TextCell("3"), TextCell("Social security wages"), TextCell(kAboveBaseCell)});
  }
  box("4", "Social security tax withheld", x.Box4);
  box("5", "Medicare wages and tips", x.Box5);
  box("6", "Medicare tax withheld", x.Box6);
  box("12a", "Deferred compensation", x.Box12a);
  box("16", "State wages, tips, etc.", x.Box16);
  box("17", "State income tax", x.Box17);
  box("18", "Local wages, tips, etc.", x.Box18);
  box("19", "Local income tax", x.Box19);
  r.Tables.push_back(std::move(w3));
  if (any_changed)
    r.Notes.push_back(
        "* The employee's year-to-date totals were also changed outside the paychecks (see "
        "wlreport employee and wlreport reconcile); the W-2 shows the paychecks only.");
  if (!w.AboveBase.empty()) {
    r.Notes.push_back(
        "ATTENTION: box 3 cannot be more than the year's social security wage base; these "
        "forms are wrong and must not be filed until the journal is mended (see wlreport "
        "employee):");
    for (const std::string& line : w.AboveBase) r.Notes.push_back("  " + line);
  }
  AddSkippedNote(in, r);
  return r;
}

namespace {

// Each state's wage list of a quarter as a fold: per state table code, per employee. Amounts
// entered by hand (hand edits with each tax's wages, opening balances) name no state table: they
// go to the employee's own (WAGELINE.TXT), else to the state of their paychecks of the quarter.
class StateWagesFold : public ReportFold {
 public:
  StateWagesFold(const Quarter& q, Cents base) : q_(q), base_(base) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    if (p.Fate != PaycheckFate::kBooked) return;
    const PaycheckEvent& e = *p.Event;
    if (e.PayDate.year != q_.Year || QuarterOf(e.PayDate) > q_.Number) return;
    // The taxable part is what each paycheck booked under the SUI wage base of the settings.
    const Cents wages = e.SubjectWages[Tax(TaxItem::kSui)];
    subject_[p.Employee] += wages;
    if (QuarterOf(e.PayDate) != q_.Number) return;
    if (wages == 0 && e.Sui == 0 && e.CompanySui == 0) return;
    StateWageLine& l = lines_[e.SwhTable.Str()][p.Employee];
    l.Gross += wages;
    l.Taxable += e.TaxableWages[Tax(TaxItem::kSui)];
    l.OverBase = l.Gross - l.Taxable;
    l.EmployeeSui += e.Sui;
    l.EmployerSui += e.CompanySui;
  }
  void Entered(const EnteredAmounts& a, const JournalPlayer&) override {
    if (a.Day.year != q_.Year || QuarterOf(a.Day) > q_.Number) return;
    const Cents wages = a.Wages[Tax(TaxItem::kSui)];
    const Cents taxable = UnderBaseChange(subject_[a.Employee], wages, base_);
    const Cents sui = a.Totals[static_cast<std::size_t>(YtdItem::kSui)];
    if (QuarterOf(a.Day) != q_.Number || (wages == 0 && sui == 0)) return;
    StateWageLine& l = entered_[a.Employee];
    l.Gross += wages;
    l.Taxable += taxable;
    l.OverBase = l.Gross - l.Taxable;
    l.EmployeeSui += sui;
  }
  void Restart() override { *this = StateWagesFold(q_, base_); }

  std::vector<StateWageList> Result(const ReportInput& in) const {
    std::map<std::string, std::unordered_map<std::size_t, StateWageLine>> lines = lines_;
    for (const auto& [id, hand] : entered_) {
      std::string state;
      bool found = false;
      if (const EmployeeRecord* rec = FindEmployeeRecord(in, in.Journal.Employees[id].Key);
          rec != nullptr && !rec->Trimmed(EmployeeField::SwhTable).empty()) {
        state = std::string(rec->Trimmed(EmployeeField::SwhTable));
        found = true;
      }
      for (const auto& [code, employees] : lines_)
        if (!found && employees.count(id) != 0) {
          state = code;
          found = true;
        }
      StateWageLine& l = lines[state][id];
      l.Gross += hand.Gross;
      l.Taxable += hand.Taxable;
      l.OverBase = l.Gross - l.Taxable;
      l.EmployeeSui += hand.EmployeeSui;
    }
    std::vector<StateWageList> out;
    for (const auto& [state, employees] : lines) {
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
  Cents base_;
  std::map<std::string, std::unordered_map<std::size_t, StateWageLine>> lines_;
  std::unordered_map<std::size_t, Cents> subject_;  // SUI wages of the year so far
  std::map<std::size_t, StateWageLine> entered_;
};

}  // namespace

std::vector<StateWageList> ComputeStateWages(const ReportInput& in, const Quarter& q) {
  StateWagesFold fold(q, ScaledValue(in.Settings.Get(SettingsField::EmployerSuiMax), 2));
  RunJournalPass(in, {&fold});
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
  for (const StateWageList& list : lists) {
    Table t;
    t.Title = list.State.empty() ? "Paychecks without a state table" : "State " + list.State;
    t.Headers = {"Employee",      "SSN",          "Gross wages", "Over SUI base",
                 "Taxable wages", "Employee SUI", "Employer SUI"};
    for (const StateWageLine& l : list.Lines)
      t.Add({TextCell(l.Name), TextCell(ShownSsn(in, l.Ssn)), MoneyCell(l.Gross),
             MoneyCell(l.OverBase), MoneyCell(l.Taxable), MoneyCell(l.EmployeeSui),
             MoneyCell(l.EmployerSui)});
    t.AddTotal({TextCell("Total"), TextCell(std::to_string(list.Lines.size()) + " employees"),
                MoneyCell(list.Total.Gross), MoneyCell(list.Total.OverBase),
                MoneyCell(list.Total.Taxable), MoneyCell(list.Total.EmployeeSui),
                MoneyCell(list.Total.EmployerSui)});
    r.Tables.push_back(std::move(t));
  }
  if (lists.empty()) r.Notes.push_back("No wages subject to SUI in this quarter.");
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
