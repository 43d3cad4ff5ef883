#include "reports/form941.h"

#include <algorithm>

#include "reports/deposit_ledger.h"
#include "reports/form_check.h"
#include "reports/w2_forms.h"

namespace wl {

using forms::CompanyLine;
using forms::Line;
using forms::Line2;
using forms::QuarterName;
using forms::Slot;
using forms::Tax;
using forms::Year;

namespace {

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
  const SocialSecurityParts ss = SocialSecuritySplit(e);
  f.Line5aWages += ss.Wages;
  f.Line5bTips += ss.Tips;
  f.Line5cWages += mcare_wages;
  f.BookedFica += e.Fica;
  f.BookedMcare += e.Mcare;
  f.BookedCompanyFica += e.CompanyFica;
  f.BookedCompanyMcare += e.CompanyMcare;
  f.UncollectedFica += e.Uncollected[Tax(TaxItem::kFica)];
  f.UncollectedMcare += e.Uncollected[Tax(TaxItem::kMcare)];
  const auto month = static_cast<std::size_t>((e.PayDate.month - 1) % 3);
  const Cents liability = Cents{e.Fwh} + e.Fica + e.CompanyFica + e.Mcare + e.CompanyMcare;
  f.Month[month] += liability;
  f.Days[month][static_cast<std::size_t>(e.PayDate.day - 1)] += liability;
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

}  // namespace

// Amounts entered by hand count on their day as a paycheck's would: their wages (all of them
// wages, no tips) under the year's social security base on line 5a, their liability in the
// month and on the day of Schedule B.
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
  const Cents fica = a.Totals[static_cast<std::size_t>(YtdItem::kFica)];
  f.Line2 += a.Wages[Tax(TaxItem::kFwh)];
  f.Line3 += a.Totals[static_cast<std::size_t>(YtdItem::kFwh)];
  f.Line5aWages += social;
  f.Line5cWages += mcare_wages;
  f.BookedFica += fica;
  f.BookedCompanyFica += fica;
  f.BookedMcare += a.Totals[static_cast<std::size_t>(YtdItem::kMcare)];
  f.BookedCompanyMcare += EnteredEmployerMedicare(a);
  const auto month = static_cast<std::size_t>((a.Day.month - 1) % 3);
  const Cents liability = EnteredLiability(a);
  f.Month[month] += liability;
  f.Days[month][static_cast<std::size_t>(a.Day.day - 1)] += liability;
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
  f.Line5bTax = PerMille(f.Line5bTips, kSocialSecurityCombinedPerMille);
  f.Line5cTax = PerMille(f.Line5cWages, kMedicareCombinedPerMille);
  f.Line5dTax = PerMille(f.Line5dWages, kAdditionalMedicarePerMille);
  f.Line5e = f.Line5aTax + f.Line5bTax + f.Line5cTax + f.Line5dTax;
  f.Line6 = f.Line3 + f.Line5e;
  // What the paychecks withheld and owe, with the employee's share of the tips' taxes that the pay
  // could not cover (which line 9 then takes off), less line 5e.
  f.Line9 = -(f.UncollectedFica + f.UncollectedMcare);
  f.Line7 = f.BookedFica + f.BookedCompanyFica + f.BookedMcare + f.BookedCompanyMcare - f.Line9 -
            f.Line5e;
  f.Line10 = f.Line6 + f.Line7 + f.Line9;
  f.Line12 = f.Line10;
  return f;
}

template <std::size_t N>
std::array<Cents, N> CarriedForward(const std::array<Cents, N>& amounts) {
  std::array<Cents, N> out{};
  Cents carried = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const Cents v = amounts[i] + carried;
    out[i] = v < 0 && i + 1 < N ? 0 : v;
    carried = v < 0 && i + 1 < N ? v : 0;
  }
  return out;
}
template std::array<Cents, 3> CarriedForward(const std::array<Cents, 3>&);
template std::array<Cents, 31> CarriedForward(const std::array<Cents, 31>&);
template std::array<Cents, 93> CarriedForward(const std::array<Cents, 93>&);

std::array<Cents, 93> ScheduleBDays(const Form941& f) {
  std::array<Cents, 93> all{};
  for (std::size_t m = 0; m < 3; ++m)
    for (std::size_t d = 0; d < 31; ++d) all[m * 31 + d] = f.Days[m][d];
  return CarriedForward(all);
}

Form941 Compute941(const ReportInput& in, const Quarter& q, FormCheck* check,
                   const DepositLedger* ledger) {
  Form941Fold fold(q);
  LiabilityFold liabilities;
  RunFormPass(in, FormPeriod::OfQuarter(q), {&fold, &liabilities}, check);
  Form941 f = fold.Result();
  const ReportedReturns reported = ledger != nullptr ? ledger->ReportedLine12() : ReportedReturns{};
  const DepositYear year = WorkOutDeposits(q.Year, liabilities.Result(), reported);
  f.Schedule = year.Schedule;
  f.Deposits = year.Quarters[static_cast<std::size_t>(q.Number - 1)];
  f.LedgerRead = ledger != nullptr;
  if (ledger != nullptr) f.Line13 = ledger->DepositedFor941(q);
  f.Line14 = std::max<Cents>(0, f.Line12 - f.Line13);
  f.Line15 = std::max<Cents>(0, f.Line13 - f.Line12);
  return f;
}

std::string Line7Note(const Form941& f, bool separators) {
  const Cents booked = f.BookedFica + f.BookedCompanyFica + f.BookedMcare + f.BookedCompanyMcare;
  return "Line 7 is the social security and Medicare the paychecks withheld and owe (" +
         MoneyText(booked, separators) + ")" +
         (f.Line9 != 0
              ? " and left uncollected on tips (" + MoneyText(-f.Line9, separators) + ", line 9)"
              : std::string()) +
         " less line 5e.";
}

std::vector<std::string> EnteredNotes(const Form941& f) {
  std::vector<std::string> out;
  if (f.Entered.empty()) return out;
  out.push_back(
      "ATTENTION: the lines above hold amounts entered by hand on a day of this quarter. Any part "
      "of them paid in an earlier quarter belongs on that quarter's return, not on this one:");
  for (const std::string& e : f.Entered) out.push_back("  " + e);
  return out;
}

std::vector<std::string> ScheduleNotes(const DepositSchedule& s) {
  std::vector<std::string> out;
  const std::string year = Year(s.Year);
  std::string from = IsoDate(QuarterStart(s.LookbackQuarters[0]));
  std::string to = IsoDate(QuarterEnd(s.LookbackQuarters[3]));
  std::string rule = "Deposit schedule for " + year + ": ";
  if (s.SemiweeklyByLastYear) {
    rule += "semiweekly, because the taxes of a deposit period of " + Year(s.Year - 1) +
            " reached 100,000.00 on a day while the employer was a monthly schedule depositor, "
            "which makes a semiweekly depositor for the rest of that year and all of the next "
            "(the lookback period, " +
            from + " to " + to + ", reported " + MoneyText(s.LookbackTotal) + ").";
  } else {
    rule += std::string(s.Semiweekly ? "semiweekly" : "monthly") + " (the lookback period, " +
            from + " to " + to + ", reported " + MoneyText(s.LookbackTotal) + ": " +
            (s.Semiweekly ? "more than 50,000.00" : "50,000.00 or less") + ").";
  }
  out.push_back(rule);
  std::string unknown;
  for (std::size_t i = 0; i < 4; ++i)
    if (!s.Lookback[i].Known())
      unknown += (unknown.empty() ? "" : ", ") + Year(s.LookbackQuarters[i].Year) + "Q" +
                 std::to_string(s.LookbackQuarters[i].Number);
  if (!unknown.empty())
    out.push_back("The journal does not hold the lookback period's quarters " + unknown +
                  " and no return was recorded for them, so they count as nothing (as the IRS "
                  "counts the quarters before a business began). If Forms 941 were filed for "
                  "them, record line 12 of each: wlreport deposit reported --quarter YYYYQN "
                  "--amount LINE12.");
  if (s.SemiweeklyFrom.year != 0)
    out.push_back("On " + IsoDate(AddDaysTo(s.SemiweeklyFrom, -1)) +
                  " the taxes of a deposit period reached 100,000.00: a semiweekly schedule "
                  "depositor from " +
                  IsoDate(s.SemiweeklyFrom) + " for the rest of " + year + " and all of " +
                  Year(s.Year + 1) + ".");
  return out;
}

namespace {

Table FormTable(std::string title, bool two_columns) {
  Table t;
  t.Title = std::move(title);
  t.Headers = two_columns ? std::vector<std::string>{"Line", "", "Column 1", "Column 2"}
                          : std::vector<std::string>{"Line", "", "Amount"};
  t.Wrap = 1;
  return t;
}
void Entry(Table& t, std::string number, std::string caption, std::string entry) {
  t.Add({TextCell(std::move(number)), TextCell(std::move(caption)), TextCell(""),
         TextCell(std::move(entry))});
}

const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};

}  // namespace

Report Report941(const ReportInput& in, const Form941& f) {
  const Quarter& q = f.Period;
  Report r;
  r.Title = "Form 941 for " + Year(q.Year) + ": Employer's QUARTERLY Federal Tax Return, quarter " +
            std::to_string(q.Number) + " (" + QuarterName(q.Number) + ")";
  r.Heading.push_back(CompanyLine(in));
  Table t = FormTable("Part 1: Answer these questions for this quarter", true);
  t.Name = "part1";
  t.Add({TextCell("1"),
         TextCell("Number of employees who received wages, tips, or other compensation for the "
                  "pay period including: Mar. 12 (Quarter 1), June 12 (Quarter 2), Sept. 12 "
                  "(Quarter 3), or Dec. 12 (Quarter 4)"),
         TextCell(""), CountCell(f.Line1)});
  t.Add(Line("2", "Wages, tips, and other compensation", f.Line2));
  t.Add(Line("3", "Federal income tax withheld from wages, tips, and other compensation", f.Line3));
  Entry(t, "4",
        "If no wages, tips, and other compensation are subject to social security or Medicare "
        "tax, check the box and go to line 6",
        f.Line4() ? "X" : "");
  t.Add(
      Line2("5a", "Taxable social security wages (column 1 x 0.124)", f.Line5aWages, f.Line5aTax));
  t.Add(Line2("5b", "Taxable social security tips (column 1 x 0.124)", f.Line5bTips, f.Line5bTax));
  t.Add(
      Line2("5c", "Taxable Medicare wages & tips (column 1 x 0.029)", f.Line5cWages, f.Line5cTax));
  t.Add(Line2("5d",
              "Taxable wages & tips subject to Additional Medicare Tax withholding (column 1 x "
              "0.009)",
              f.Line5dWages, f.Line5dTax));
  t.Add(Line("5e", "Total social security and Medicare taxes (column 2 of lines 5a to 5d)",
             f.Line5e));
  t.Add(Line("5f", "Section 3121(q) Notice and Demand - Tax due on unreported tips", 0));
  t.Add(Line("6", "Total taxes before adjustments (lines 3 + 5e + 5f)", f.Line6));
  t.Add(Line("7", "Current quarter's adjustment for fractions of cents", f.Line7));
  t.Add(Line("8", "Current quarter's adjustment for sick pay", 0));
  t.Add(Line("9", "Current quarter's adjustments for tips and group-term life insurance", f.Line9));
  t.Add(Line("10", "Total taxes after adjustments (lines 6 through 9)", f.Line10));
  t.Add(Line("11",
             "Qualified small business payroll tax credit for increasing research activities "
             "(Form 8974)",
             0));
  t.Add(Line("12", "Total taxes after adjustments and nonrefundable credits (line 10 - line 11)",
             f.Line12));
  t.Add(Line("13",
             "Total deposits for this quarter, including overpayment applied from a prior "
             "quarter and overpayments applied from Form 941-X, 941-X (PR), or 944-X filed in "
             "the current quarter",
             f.Line13));
  t.Add(Line("14", "Balance due (if line 12 is more than line 13, the difference)", f.Line14));
  t.Add(Line("15",
             "Overpayment (if line 13 is more than line 12, the difference): apply to the next "
             "return or send a refund",
             f.Line15));
  r.Tables.push_back(std::move(t));

  Table p2 = FormTable(
      "Part 2: Tell us about your deposit schedule and tax liability for this quarter", false);
  p2.Headers = {"Line", "", "", "Amount"};
  p2.Name = "part2";
  const int box = f.Line16Box();
  Entry(p2, "16",
        "Line 12 on this return is less than $2,500 or line 12 on the return for the prior "
        "quarter was less than $2,500, and you didn't incur a $100,000 next-day deposit "
        "obligation during the current quarter",
        box == 1 ? "X" : "");
  Entry(p2, "",
        "You were a monthly schedule depositor for the entire quarter: your tax "
        "liability for each month and the total liability for the quarter",
        box == 2 ? "X" : "");
  if (f.MonthsShown()) {
    const std::array<Cents, 3> months = CarriedForward(f.Month);
    Cents total = 0;
    for (std::size_t m = 0; m < 3; ++m) {
      p2.Add(Line("",
                  "Month " + std::to_string(m + 1) + " (" +
                      kMonthNames[static_cast<std::size_t>((q.Number - 1) * 3) + m] + ")",
                  months[m]));
      total += months[m];
    }
    p2.Add(Line("", "Total liability for quarter (equals line 12)", total));
  }
  Entry(p2, "",
        "You were a semiweekly schedule depositor for any part of this quarter: complete "
        "Schedule B (Form 941) and attach it to Form 941",
        box == 3 ? "X" : "");
  r.Tables.push_back(std::move(p2));

  if (f.ScheduleB()) {
    const Report b = ReportScheduleB(in, f);
    Table title;
    title.Title = b.Title;
    r.Tables.push_back(std::move(title));
    for (const Table& table : b.Tables) r.Tables.push_back(table);
  }

  r.Notes.push_back(Line7Note(f));
  for (const std::string& n : EnteredNotes(f)) r.Notes.push_back(n);
  for (const std::string& n : ScheduleNotes(f.Schedule)) r.Notes.push_back(n);
  const QuarterDeposits& d = f.Deposits;
  if (d.DeMinimis)
    r.Notes.push_back(
        std::string("Under the $2,500 rule (") +
        (d.Line12 < kDeMinimisLimit ? "line 12 of this quarter is under 2,500.00"
                                    : "line 12 of the prior quarter, " + MoneyText(d.Prior.Amount) +
                                          ", is under 2,500.00") +
        "): the quarter's taxes may be paid with a timely filed return." +
        (d.RecordAnyway ? " Line 12 is 100,000.00 or more: the liability is still given." : ""));
  if (!d.Prior.Known())
    r.Notes.push_back(
        "Line 12 of the prior quarter is not known (the journal does not hold it "
        "and no return was recorded for it), so its $2,500 rule is not applied.");
  if (!f.LedgerRead)
    r.Notes.push_back("Line 13 holds no deposits: record them with wlreport deposit add.");
  const Date due = Form941Due(q);
  const Date tenth =
      BusinessDayFrom(q.Number == 4 ? Date{q.Year + 1, 2, 10} : Date{q.Year, q.Number * 3 + 2, 10});
  r.Notes.push_back("Form 941 for this quarter is due " + IsoDate(due) + ", or " + IsoDate(tenth) +
                    " if every deposit of the quarter was made when due.");
  AddSkippedNote(in, r);
  return r;
}

Report ReportScheduleB(const ReportInput& in, const Form941& f) {
  const Quarter& q = f.Period;
  Report r;
  r.Title = "Schedule B (Form 941) for " + Year(q.Year) + ", quarter " + std::to_string(q.Number) +
            ": Report of Tax Liability for Semiweekly Schedule Depositors";
  r.Heading.push_back(CompanyLine(in));
  // Each day's liability, a negative one carried forward through the quarter.
  const std::array<Cents, 93> days = ScheduleBDays(f);
  Cents quarter = 0;
  for (std::size_t m = 0; m < 3; ++m) {
    Table t;
    t.Name = "schedule-b-month" + std::to_string(m + 1);
    t.Title = "Month " + std::to_string(m + 1) + " (" +
              kMonthNames[static_cast<std::size_t>((q.Number - 1) * 3) + m] + ")";
    t.Headers = {"Day", "Tax liability"};
    Cents month = 0;
    for (std::size_t d = 0; d < 31; ++d) {
      if (days[m * 31 + d] == 0) continue;
      t.Add({CountCell(static_cast<int64_t>(d + 1)), MoneyCell(days[m * 31 + d])});
      month += days[m * 31 + d];
    }
    t.AddTotal({TextCell("Tax liability for Month " + std::to_string(m + 1)), MoneyCell(month)});
    r.Tables.push_back(std::move(t));
    quarter += month;
  }
  Table total;
  total.Name = "schedule-b-total";
  total.Add({TextCell("Total liability for the quarter (equals line 12 of Form 941)"),
             MoneyCell(quarter)});
  r.Tables.push_back(std::move(total));
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
