#include "reports/form940.h"

#include <algorithm>
#include <deque>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "reports/deposit_ledger.h"
#include "reports/deposit_schedule.h"
#include "reports/form_check.h"

namespace wl {

using forms::CompanyLine;
using forms::QuarterName;
using forms::Slot;
using forms::Tax;
using forms::Year;

namespace {

// The kind of payment exempt from FUTA tax a deduction taken before FUTA is, by its W-2 code.
FutaExempt ExemptKind(std::string_view code) {
  if (code == "C") return FutaExempt::kGroupTermLife;
  for (std::string_view r : {"D", "E", "F", "G", "H", "S", "AA", "BB", "EE"})
    if (code == r) return FutaExempt::kRetirement;
  if (code.empty() || code == "W" || code == "R") return FutaExempt::kFringe;  // section 125, HSA
  return FutaExempt::kOther;
}

// A quarter's FUTA wages of one employee in the order they were booked, by the state they were
// paid in and whether they were excluded from its unemployment tax. Amounts entered by hand name
// no state: theirs is the employee's (EnteredStates), known once the journal is read.
struct Bucket {
  std::string state;
  bool excluded = false;
  Cents wages = 0;
  bool entered = false;
};
void AddTo(std::vector<Bucket>& buckets, std::string_view state, bool excluded, Cents wages,
           bool entered = false) {
  if (wages == 0) return;
  if (!buckets.empty() && buckets.back().state == state && buckets.back().excluded == excluded &&
      buckets.back().entered == entered) {
    buckets.back().wages += wages;
  } else {
    buckets.push_back({std::string(state), excluded, wages, entered});
  }
}

// The taxable FUTA wages (those under each employee's 7,000.00) as the form and Schedule A need
// them: by quarter, excluded from state unemployment tax by quarter, and paid in each state
// subject to its unemployment tax.
struct Taxable {
  std::array<Cents, 4> quarter{}, excluded{};
  std::map<std::string, Cents> by_state;
  // `room` of the employee's 7,000.00 left; takes what of `wages` fits.
  void Take(int q, const Bucket& b, Cents& room) {
    const Cents take = std::min(std::max<Cents>(b.wages, 0), std::max<Cents>(room, 0));
    room -= take;
    quarter[static_cast<std::size_t>(q)] += take;
    if (b.excluded) {
      excluded[static_cast<std::size_t>(q)] += take;
    } else if (!b.state.empty()) {
      by_state[b.state] += take;
    }
  }
};

// FUTA wages as SUI wages and excluded wages.
std::pair<Cents, Cents> SplitFutaWages(Cents futa, Cents sui_wages) {
  const Cents sui = std::max<Cents>(0, sui_wages);
  if (futa <= 0) return {futa, 0};
  const Cents subject = std::min(futa, sui);
  return {subject, futa - subject};
}
std::pair<Cents, Cents> SplitFutaWages(const PaycheckEvent& e) {
  return SplitFutaWages(e.SubjectWages[Tax(TaxItem::kFuta)], e.SubjectWages[Tax(TaxItem::kSui)]);
}

// The state of an employee's amounts entered by hand: the employee's own in WAGELINE.TXT, else
// the first state the employee's paychecks of the year were paid in (empty: none).
using EnteredStates = std::unordered_map<std::size_t, std::string>;

// Form 940 as a fold. The FUTA wages of each quarter are those under each employee's 7,000.00 of
// the year, counted in pay-date order; while an employee's wages are never negative, that is what
// the year's wages reach (up to 7,000.00) by the quarter's end less what they had reached before
// it, so four sums per employee are enough (and, for the states and the wages excluded from
// state unemployment tax, the quarter's wages in the order they were booked, one entry for each
// change of state). An employee with a negative amount of FUTA wages is counted again paycheck by
// paycheck, in a second pass.
class Form940Fold : public ReportFold {
 public:
  // `in`: the settings, for the SUI wage base of the state of wages entered by hand (its line of
  // WAGELINE.STX, else Set Up Company's base).
  Form940Fold(int year, const ReportInput& in) : in_(&in) { form_.Year = year; }
  PassPeriod Period() const override { return PassPeriod::Year(form_.Year); }
  void Prefetch(std::size_t employee) const override {
    if (employee < employees_.size()) {
      const char* at = reinterpret_cast<const char*>(&employees_[employee]);
      for (std::size_t b = 0; b < sizeof(Employee); b += 64) __builtin_prefetch(at + b);
      __builtin_prefetch(at + sizeof(Employee) - 1);
    }
  }
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    if (p.Fate != PaycheckFate::kBooked || p.Event->PayDate.year != form_.Year) return;
    const PaycheckEvent& e = *p.Event;
    const Cents wages = e.SubjectWages[Tax(TaxItem::kFuta)];
    Employee& emp = Slot(employees_, p.Employee);
    emp.paid = true;
    const std::size_t q = static_cast<std::size_t>(QuarterOf(e.PayDate) - 1);
    emp.quarters[q] += wages;
    if (wages < 0) emp.negative = true;
    const auto [subject, excluded] = SplitFutaWages(e);
    AddTo(emp.buckets[q], e.SwhTable, false, subject);
    AddTo(emp.buckets[q], e.SwhTable, true, excluded);
    emp.sui_wages += e.SubjectWages[Tax(TaxItem::kSui)];
    if (emp.first_state.empty()) emp.first_state = e.SwhTable.Str();
    // The payments: the pay with the cash tips the employee reported (which every tax's wages
    // hold, the gross not).
    const Cents paid = Cents{e.AdjustedGross} + e.Tips;
    form_.Line3 += paid;
    const Cents exempt = paid - wages;
    form_.Line4 += exempt;
    Cents told = 0;  // the part of the exemption the deductions taken before FUTA explain
    if (wages != 0) {
      for (const auto* list : {&e.EmployeeDeductions, &e.CompanyDeductions})
        for (const PaycheckDeduction& d : *list)
          if ((d.PreTaxMask & (1u << Tax(TaxItem::kFuta))) != 0 && d.Amount != 0) {
            form_.Exempt[static_cast<std::size_t>(ExemptKind(d.W2Code))] += d.Amount;
            told += d.Amount;
          }
    }
    form_.Exempt[static_cast<std::size_t>(FutaExempt::kOther)] += exempt - told;
    // The states of state unemployment tax, and what the worksheet of line 10 counts as paid.
    const Cents sui = e.SubjectWages[Tax(TaxItem::kSui)];
    State& s = states_[e.SwhTable.Str()];
    if (sui > 0) s.paid = true;
    s.sui += e.CompanySui;
    s.taxable += e.TaxableWages[Tax(TaxItem::kSui)];
    if (sui > 0 && e.SwhTable.empty()) form_.NoStateWages += sui;
    form_.BookedFuta += e.Futa;
  }
  // Hand edits with each tax's wages and opening balances: their gross is paid (the part that
  // is not FUTA wages exempt, of a kind not known: box 4e), their FUTA wages count under the
  // employee's 7,000.00 as a paycheck's do, in the employee's state.
  void Entered(const EnteredAmounts& a, const JournalPlayer& journal) override {
    if (a.Day.year != form_.Year) return;
    const Cents wages = a.Wages[Tax(TaxItem::kFuta)];
    const Cents sui = a.Wages[Tax(TaxItem::kSui)];
    const Cents gross = a.Totals[static_cast<std::size_t>(YtdItem::kGross)];
    Employee& emp = Slot(employees_, a.Employee);
    emp.paid = true;
    const std::size_t q = static_cast<std::size_t>(QuarterOf(a.Day) - 1);
    emp.quarters[q] += wages;
    if (wages < 0) emp.negative = true;
    const auto [subject, excluded] = SplitFutaWages(wages, sui);
    AddTo(emp.buckets[q], {}, false, subject, true);
    AddTo(emp.buckets[q], {}, true, excluded, true);
    form_.Line3 += gross;
    form_.Line4 += gross - wages;
    form_.Exempt[static_cast<std::size_t>(FutaExempt::kOther)] += gross - wages;
    emp.entered_sui += sui;
    // Under the base of the employee's state: of the employee file, else of the paychecks.
    std::string state = emp.first_state;
    if (const EmployeeRecord* rec = FindEmployeeRecord(*in_, journal.Employees()[a.Employee].Key);
        rec != nullptr && !rec->Trimmed(EmployeeField::SwhTable).empty())
      state = std::string(rec->Trimmed(EmployeeField::SwhTable));
    emp.entered_taxable += UnderBaseChange(
        emp.sui_wages, sui, SuiTermsFor(in_->StateSettings, in_->Settings, state).EmployerBase);
  }
  void Restart() override { *this = Form940Fold(form_.Year, *in_); }

  EnteredStates States(const ReportInput& in) const {
    EnteredStates out;
    for (std::size_t id = 0; id < employees_.size(); ++id) {
      const Employee& e = employees_[id];
      if (!e.entered()) continue;
      std::string& state = out[id];
      if (const EmployeeRecord* rec = FindEmployeeRecord(in, in.Journal.Employees[id].Key);
          rec != nullptr && !rec->Trimmed(EmployeeField::SwhTable).empty()) {
        state = std::string(rec->Trimmed(EmployeeField::SwhTable));
        continue;
      }
      for (const auto& quarter : e.buckets) {
        auto it = std::find_if(quarter.begin(), quarter.end(),
                               [](const Bucket& b) { return !b.entered; });
        if (it != quarter.end()) {
          state = it->state;
          break;
        }
      }
    }
    return out;
  }

  // The employees to count paycheck by paycheck.
  std::unordered_set<std::size_t> Negative() const {
    std::unordered_set<std::size_t> out;
    for (std::size_t i = 0; i < employees_.size(); ++i)
      if (employees_[i].negative) out.insert(i);
    return out;
  }
  // `exact`: the taxable wages of the employees counted paycheck by paycheck.
  Form940 Result(const Taxable& exact, const EnteredStates& entered_states,
                 const DepositLedger* ledger, const CreditReductionRates* given) const {
    Form940 f = form_;
    Taxable taxable = exact;
    std::map<std::string, State> states = states_;
    for (std::size_t id = 0; id < employees_.size(); ++id) {
      const Employee& e = employees_[id];
      if (!e.paid) continue;
      const auto it = entered_states.find(id);
      const std::string entered_state = it != entered_states.end() ? it->second : std::string();
      if (e.entered_sui != 0) {
        // What the amounts entered by hand give the state's unemployment tax (the employer's
        // share of it is not among the totals).
        State& s = states[entered_state];
        if (e.entered_sui > 0) s.paid = true;
        s.taxable += e.entered_taxable;
        if (e.entered_sui > 0 && entered_state.empty()) f.NoStateWages += e.entered_sui;
      }
      Cents before = 0;
      for (std::size_t q = 0; q < 4; ++q) {
        if (!e.negative) {
          Cents room =
              std::min(before + e.quarters[q], kFutaWageBase) - std::min(before, kFutaWageBase);
          for (Bucket b : e.buckets[q]) {
            if (b.entered) b.state = entered_state;
            taxable.Take(static_cast<int>(q), b, room);
          }
        }
        before += e.quarters[q];
      }
      f.Line5 += std::max<Cents>(0, before - kFutaWageBase);
    }
    f.Line6 = f.Line4 + f.Line5;
    f.Line7 = f.Line3 - f.Line6;
    f.Line8 = PerMille(f.Line7, kFutaNetPerMille);
    for (Cents x : taxable.excluded) f.Excluded += x;

    // Part 1 and Schedule A: the states where state unemployment tax was paid.
    std::optional<CreditReductionRates> rates;
    if (given != nullptr) {
      rates = *given;
      f.RatesGiven = true;
    } else {
      rates = KnownCreditReductions(f.Year);
    }
    f.RatesKnown = rates.has_value();
    for (const auto& [code, s] : states) {
      if (!s.paid || code.empty()) continue;
      ScheduleAState row;
      row.State = code;
      if (auto it = taxable.by_state.find(code); it != taxable.by_state.end())
        row.FutaWages = it->second;
      if (rates)
        if (auto it = rates->find(code); it != rates->end()) row.Rate = it->second;
      const Cents p = row.FutaWages * row.Rate;
      row.Reduction = (p + 5000) / 10000;
      f.Line2 = f.Line2 || row.Rate > 0;
      f.ScheduleA.push_back(std::move(row));
    }
    if (f.ScheduleA.size() == 1) f.Line1a = f.ScheduleA.front().State;
    f.Line1b = f.ScheduleA.size() > 1;

    // Part 3: wages excluded from state unemployment tax, and the credit reduction.
    if (f.Line7 > 0 && f.Excluded >= f.Line7) {
      f.Line9 = PerMille(f.Line7, 54);
    } else if (f.Excluded > 0) {
      // The worksheet of line 10, every state unemployment tax taken as paid on time: the credit
      // is what was paid, or 5.4 % of each state's taxable wages where the rate was lower.
      f.Worksheet1 = PerMille(f.Line7, 54);
      for (const auto& [code, s] : states)
        f.WorksheetCredit += std::max(s.sui, PerMille(s.taxable, 54));
      f.Line10 = std::max<Cents>(0, f.Worksheet1 - f.WorksheetCredit);
    }
    if (f.Line9 == 0)
      for (const ScheduleAState& s : f.ScheduleA) f.Line11 += s.Reduction;
    if (!f.Line2) f.Line11 = 0;

    // Part 4.
    f.Line12 = f.Line8 + f.Line9 + f.Line10 + f.Line11;
    f.LedgerRead = ledger != nullptr;
    if (ledger != nullptr) f.Line13 = ledger->DepositedFor940(f.Year);
    f.Line14 = std::max<Cents>(0, f.Line12 - f.Line13);
    f.Line15 = std::max<Cents>(0, f.Line13 - f.Line12);

    // Part 5: each quarter's liability, the fourth what is left of line 12.
    Cents adjustment_left = f.Line10;
    Cents sum = 0;
    for (std::size_t q = 0; q < 3; ++q) {
      Cents v = PerMille(taxable.quarter[q], kFutaNetPerMille);
      if (f.Line9 != 0) v += PerMille(taxable.quarter[q], 54);
      if (adjustment_left > 0) {
        const Cents part = std::min(adjustment_left, PerMille(taxable.excluded[q], 54));
        v += part;
        adjustment_left -= part;
      }
      f.Quarter[q] = v;
      sum += v;
    }
    f.Quarter[3] = f.Line12 - sum;
    f.Line17 = f.Line12;
    f.Part5 = f.Line12 > 50000;
    return f;
  }

 private:
  struct Employee {
    bool paid = false;
    bool negative = false;
    std::array<Cents, 4> quarters{};
    std::array<std::vector<Bucket>, 4> buckets;
    Cents sui_wages = 0;        // SUI wages of the year so far, for the base
    Cents entered_sui = 0;      // SUI wages entered by hand
    Cents entered_taxable = 0;  // and their part under the base
    std::string first_state;    // of the first paycheck of the year
    bool entered() const {
      for (const auto& q : buckets)
        for (const Bucket& b : q)
          if (b.entered) return true;
      return entered_sui != 0;
    }
  };
  struct State {
    bool paid = false;  // wages subject to its unemployment tax were paid
    Cents sui = 0;      // the employer's unemployment tax booked
    Cents taxable = 0;  // the wages under its wage base
  };
  Form940 form_;
  const ReportInput* in_;
  std::deque<Employee> employees_;
  std::map<std::string, State> states_;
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
    const PaycheckEvent& e = *p.Event;
    const auto [subject, excluded] = SplitFutaWages(e);
    checks_.push_back({p.Employee, DateKey(e.PayDate), p.Line, QuarterOf(e.PayDate),
                       e.SubjectWages[Tax(TaxItem::kFuta)], e.SwhTable.Str(), subject, excluded});
  }
  void Entered(const EnteredAmounts& a, const JournalPlayer&) override {
    if (a.Day.year != year_ || employees_.count(a.Employee) == 0) return;
    const Cents wages = a.Wages[Tax(TaxItem::kFuta)];
    const auto [subject, excluded] = SplitFutaWages(wages, a.Wages[Tax(TaxItem::kSui)]);
    Check c{a.Employee, DateKey(a.Day), a.Line, QuarterOf(a.Day), wages, {}, subject, excluded};
    c.entered = true;
    checks_.push_back(std::move(c));
  }
  void Restart() override { checks_.clear(); }
  PassPeriod Period() const override { return PassPeriod::Year(year_); }
  Taxable Result(const EnteredStates& entered_states) {
    std::sort(checks_.begin(), checks_.end(), [](const Check& a, const Check& b) {
      return std::tie(a.employee, a.date, a.line) < std::tie(b.employee, b.date, b.line);
    });
    Taxable taxable;
    Cents so_far = 0;
    for (std::size_t i = 0; i < checks_.size(); ++i) {
      const Check& c = checks_[i];
      if (i == 0 || c.employee != checks_[i - 1].employee) so_far = 0;
      Cents room = std::max<Cents>(0, kFutaWageBase - so_far);
      std::string state = c.state;
      if (c.entered)
        if (auto it = entered_states.find(c.employee); it != entered_states.end())
          state = it->second;
      taxable.Take(c.quarter - 1, Bucket{state, false, c.subject}, room);
      taxable.Take(c.quarter - 1, Bucket{state, true, c.excluded}, room);
      so_far += c.wages;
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
    std::string state;
    Cents subject, excluded;
    bool entered = false;
  };
  int year_;
  std::unordered_set<std::size_t> employees_;
  std::vector<Check> checks_;
};

}  // namespace

const char* FutaExemptBox(FutaExempt k) {
  switch (k) {
    case FutaExempt::kFringe:
      return "4a Fringe benefits";
    case FutaExempt::kGroupTermLife:
      return "4b Group-term life insurance";
    case FutaExempt::kRetirement:
      return "4c Retirement/Pension";
    case FutaExempt::kDependentCare:
      return "4d Dependent care";
    case FutaExempt::kOther:
      break;
  }
  return "4e Other";
}

Form940 Compute940(const ReportInput& in, int year, FormCheck* check, const DepositLedger* ledger,
                   const CreditReductionRates* rates) {
  Form940Fold fold(year, in);
  RunFormPass(in, FormPeriod::OfYear(year), {&fold}, check);
  const EnteredStates states = fold.States(in);
  Taxable exact;
  if (std::unordered_set<std::size_t> negative = fold.Negative(); !negative.empty()) {
    FutaWagesFold checks(year, std::move(negative));
    RunFormPass(in, FormPeriod::OfYear(year), {&checks}, nullptr);
    exact = checks.Result(states);
  }
  return fold.Result(exact, states, ledger, rates);
}

namespace {

// A line of the form: number, caption (wrapped in 80 columns), and its entry.
Table FormTable(std::string title) {
  Table t;
  t.Title = std::move(title);
  t.Headers = {"Line", "", "Amount"};
  t.Wrap = 1;
  return t;
}
void Entry(Table& t, std::string number, std::string caption, std::string entry) {
  t.Add({TextCell(std::move(number)), TextCell(std::move(caption)), TextCell(std::move(entry))});
}
void Amount(Table& t, std::string number, std::string caption, Cents amount) {
  t.Add({TextCell(std::move(number)), TextCell(std::move(caption)), MoneyCell(amount)});
}

std::string DueNote(const Form940& f) {
  return "Form 940 for " + Year(f.Year) + " is due " + IsoDate(Form940Due(f.Year)) + ", or " +
         IsoDate(BusinessDayFrom({f.Year + 1, 2, 10})) +
         " if every FUTA deposit of the year was made when due.";
}

}  // namespace

Report Report940(const ReportInput& in, const Form940& f) {
  Report r;
  r.Title = "Form 940 for " + Year(f.Year) +
            ": Employer's Annual Federal Unemployment (FUTA) Tax "
            "Return";
  r.Heading.push_back(CompanyLine(in));
  Table p1 = FormTable("Part 1: Tell us about your return");
  p1.Name = "part1";
  Entry(p1, "1a",
        "If you had to pay state unemployment tax in one state only, enter the state abbreviation",
        f.Line1a);
  Entry(p1, "1b",
        "If you had to pay state unemployment tax in more than one state, you are a multi-state "
        "employer: check the box and fill out Schedule A",
        f.Line1b ? "X" : "");
  Entry(p1, "2",
        "If you paid wages in a state that is subject to CREDIT REDUCTION: check the box and fill "
        "out Schedule A",
        f.Line2 ? "X" : (f.RatesKnown ? "" : "?"));
  r.Tables.push_back(std::move(p1));

  Table p2 = FormTable("Part 2: Determine your FUTA tax before adjustments");
  p2.Name = "part2";
  Amount(p2, "3", "Total payments to all employees", f.Line3);
  Amount(p2, "4", "Payments exempt from FUTA tax", f.Line4);
  for (std::size_t k = 0; k < f.Exempt.size(); ++k)
    if (f.Exempt[k] != 0)
      Entry(p2, "",
            std::string("Check ") + FutaExemptBox(static_cast<FutaExempt>(k)) + " (" +
                MoneyText(f.Exempt[k]) + ")",
            "X");
  Amount(p2, "5", "Total of payments made to each employee in excess of $7,000", f.Line5);
  Amount(p2, "6", "Subtotal (line 4 + line 5 = line 6)", f.Line6);
  Amount(p2, "7", "Total taxable FUTA wages (line 3 - line 6 = line 7)", f.Line7);
  Amount(p2, "8", "FUTA tax before adjustments (line 7 x 0.006 = line 8)", f.Line8);
  r.Tables.push_back(std::move(p2));

  Table p3 = FormTable("Part 3: Determine your adjustments");
  p3.Name = "part3";
  Amount(p3, "9",
         "If ALL of the taxable FUTA wages you paid were excluded from state unemployment "
         "tax, multiply line 7 by 0.054 (line 7 x 0.054 = line 9)",
         f.Line9);
  Amount(p3, "10",
         "If SOME of the taxable FUTA wages you paid were excluded from state unemployment "
         "tax, OR you paid ANY state unemployment tax late, the amount from line 7 of the "
         "worksheet",
         f.Line10);
  Amount(p3, "11", "If credit reduction applies, enter the total from Schedule A (Form 940)",
         f.Line11);
  r.Tables.push_back(std::move(p3));

  Table p4 = FormTable("Part 4: Determine your FUTA tax and balance due or overpayment");
  p4.Name = "part4";
  Amount(p4, "12", "Total FUTA tax after adjustments (lines 8 + 9 + 10 + 11 = line 12)", f.Line12);
  Amount(p4, "13",
         "FUTA tax deposited for the year, including any overpayment applied from a "
         "prior year",
         f.Line13);
  Amount(p4, "14", "Balance due (if line 12 is more than line 13, the difference)", f.Line14);
  Amount(p4, "15",
         "Overpayment (if line 13 is more than line 12, the difference): apply to "
         "the next return or send a refund",
         f.Line15);
  r.Tables.push_back(std::move(p4));

  Table p5 = FormTable(
      "Part 5: Report your FUTA tax liability by quarter only if line 12 is "
      "more than $500");
  p5.Name = "part5";
  if (f.Part5) {
    static const char* kQuarters[4] = {
        "1st quarter (January 1 - March 31)", "2nd quarter (April 1 - June 30)",
        "3rd quarter (July 1 - September 30)", "4th quarter (October 1 - December 31)"};
    static const char* kLines[4] = {"16a", "16b", "16c", "16d"};
    for (std::size_t q = 0; q < 4; ++q) {
      if (f.Quarter[q] == 0) {
        Entry(p5, kLines[q], kQuarters[q], "");  // a quarter without liability stays blank
      } else {
        Amount(p5, kLines[q], kQuarters[q], f.Quarter[q]);
      }
    }
    Amount(p5, "17", "Total tax liability for the year (lines 16a + 16b + 16c + 16d = line 17)",
           f.Line17);
  } else {
    Entry(p5, "16", "Left blank: line 12 is $500 or less", "");
  }
  r.Tables.push_back(std::move(p5));

  if (f.Line1b || f.Line2 || (!f.RatesKnown && !f.ScheduleA.empty())) {
    const Report a = ReportScheduleA(in, f);
    for (const Table& t : a.Tables) r.Tables.push_back(t);
    for (const std::string& n : a.Notes) r.Notes.push_back(n);
  } else if (!f.RatesKnown) {
    r.Notes.push_back("The " + Year(f.Year) +
                      " credit reduction states are not known to this "
                      "program; no state paid wages subject to state unemployment tax.");
  }
  if (f.Line10 != 0 || f.Excluded != 0)
    r.Notes.push_back(
        "Taxable FUTA wages excluded from state unemployment tax: " + MoneyText(f.Excluded) + "." +
        (f.Line9 == 0 ? " The worksheet of line 10 takes every state unemployment tax as "
                        "paid on time: line 1 " +
                            MoneyText(f.Worksheet1) + ", the credit (lines 2 to 4) " +
                            MoneyText(f.WorksheetCredit) +
                            "; if any was paid late, fill the worksheet of the instructions "
                            "yourself."
                      : ""));
  if (f.NoStateWages != 0)
    r.Notes.push_back("Paychecks without a state table paid " + MoneyText(f.NoStateWages) +
                      " of wages subject to state unemployment tax; they are in no state of "
                      "lines 1a and 1b or Schedule A.");
  if (!f.LedgerRead)
    r.Notes.push_back(
        "Line 13 holds no deposits: record them with wlreport deposit add --form "
        "940.");
  r.Notes.push_back("FUTA booked by the paychecks: " + MoneyText(f.BookedFuta) + ".");
  r.Notes.push_back(DueNote(f));
  AddSkippedNote(in, r);
  return r;
}

Report ReportScheduleA(const ReportInput& in, const Form940& f) {
  Report r;
  r.Title = "Schedule A (Form 940) for " + Year(f.Year) +
            ": Multi-State Employer and Credit Reduction Information";
  r.Heading.push_back(CompanyLine(in));
  Table t;
  t.Name = "schedule-a";
  t.Title = "Schedule A: every state where you had to pay state unemployment tax";
  t.Headers = {"State", "FUTA taxable wages", "Rate", "Credit reduction"};
  Cents total = 0;
  for (const ScheduleAState& s : f.ScheduleA) {
    if (s.Rate > 0) {
      t.Add({TextCell("X " + s.State), MoneyCell(s.FutaWages), TextCell(RateText(s.Rate)),
             MoneyCell(s.Reduction)});
      total += s.Reduction;
    } else {
      t.Add({TextCell("X " + s.State), MoneyCell(s.FutaWages),
             TextCell(f.RatesKnown ? "" : "not known"), TextCell("")});
    }
  }
  t.AddTotal({TextCell("Total"), TextCell(""), TextCell(""), MoneyCell(f.Line9 != 0 ? 0 : total)});
  r.Tables.push_back(std::move(t));
  if (!f.RatesKnown) {
    r.Notes.push_back(
        "The credit reduction states and rates of " + Year(f.Year) +
        " are not known to this program (the Department of Labor names them after November 10 "
        "of the year). Check the list on the official Schedule A (Form 940) for " +
        Year(f.Year) +
        ": for a state on it, the credit reduction is its FUTA taxable wages above "
        "times its rate, and line 11 their total. Or give the rates to this program: wlreport "
        "940 --year " +
        Year(f.Year) + " --credit-reduction CA=1.5,...");
  } else if (f.RatesGiven) {
    r.Notes.push_back("The credit reduction rates are those given with --credit-reduction.");
  } else {
    r.Notes.push_back("The credit reduction rates of " + Year(f.Year) +
                      " are those the Department of Labor named for the year; check them "
                      "against the official Schedule A (Form 940).");
  }
  r.Notes.push_back(f.Line9 != 0 ? "Line 9 applies, so line 11 of Form 940 is left blank."
                                 : "The total credit reduction goes on line 11 of Form 940.");
  return r;
}

}  // namespace wl
