#include "reports/deposits_report.h"

#include <algorithm>

#include "reports/form940.h"
#include "reports/form941.h"

namespace wl {

using forms::CompanyLine;
using forms::Year;

namespace {

bool Before(const Date& a, const Date& b) { return DateKey(a) < DateKey(b); }

std::string Short(const Date& d) {  // MM-DD
  return IsoDate(d).substr(5);
}

std::string PaidDays(const DepositDue& d) {
  if (d.From.year == 0) return "";
  return d.From == d.To ? Short(d.From) : Short(d.From) + " to " + Short(d.To);
}

const char* RuleText(DepositDue::Rule r) {
  switch (r) {
    case DepositDue::Rule::kMonthly:
      return "monthly";
    case DepositDue::Rule::kSemiweekly:
      return "semiweekly";
    case DepositDue::Rule::kNextDay:
      return "next day";
    case DepositDue::Rule::kWithReturn:
      break;
  }
  return "with return";
}

std::string QuarterText(const Quarter& q) { return Year(q.Year) + "Q" + std::to_string(q.Number); }

std::vector<std::pair<Date, Cents>> Made(const DepositLedger& ledger, int form, const Quarter& q) {
  std::vector<std::pair<Date, Cents>> out;
  for (const Deposit& d : ledger.Deposits)
    if (d.Form == form && d.For.Year == q.Year && (form == 940 || d.For.Number == q.Number))
      out.emplace_back(d.Day, d.Amount);
  return out;
}

}  // namespace

const char* StatusText(MatchedDeposit::Status s) {
  switch (s) {
    case MatchedDeposit::Status::kPaid:
      return "paid";
    case MatchedDeposit::Status::kPaidLate:
      return "paid late";
    case MatchedDeposit::Status::kShort:
      return "short";
    case MatchedDeposit::Status::kOverdue:
      return "overdue";
    case MatchedDeposit::Status::kDue:
      break;
  }
  return "due";
}

std::vector<MatchedDeposit> MatchDeposits(const std::vector<std::pair<Date, Cents>>& asked,
                                          std::vector<std::pair<Date, Cents>> made,
                                          const Date& as_of, Cents* over) {
  std::stable_sort(made.begin(), made.end(),
                   [](const auto& a, const auto& b) { return Before(a.first, b.first); });
  std::vector<MatchedDeposit> out;
  std::size_t next = 0;
  for (const auto& [due, amount] : asked) {
    MatchedDeposit m;
    m.Due = due;
    m.Amount = amount;
    while (m.Deposited < m.Amount && next < made.size()) {
      const Cents take = std::min(m.Amount - m.Deposited, made[next].second);
      m.Deposited += take;
      m.Last = made[next].first;
      made[next].second -= take;
      if (made[next].second == 0) ++next;
    }
    const bool past = Before(due, as_of);
    if (m.Deposited >= m.Amount) {
      m.State =
          Before(due, m.Last) ? MatchedDeposit::Status::kPaidLate : MatchedDeposit::Status::kPaid;
    } else if (!past) {
      m.State = MatchedDeposit::Status::kDue;
    } else {
      m.State = m.Deposited > 0 ? MatchedDeposit::Status::kShort : MatchedDeposit::Status::kOverdue;
    }
    out.push_back(m);
  }
  if (over != nullptr) {
    *over = 0;
    for (std::size_t i = next; i < made.size(); ++i) *over += made[i].second;
  }
  return out;
}

Quarter DefaultQuarter941(const Date& day, const TaxLiabilities& l, const DepositLedger& ledger) {
  const Quarter here = QuarterOfDate(day);
  const Quarter before = PreviousQuarter(here);
  if (!Before(Form941Due(before), day) && ledger.DepositedFor941(before) < l.OfQuarter(before))
    return before;
  return here;
}

int DefaultYear940(const Date& day) {
  return Before(Form940Due(day.year - 1), day) ? day.year : day.year - 1;
}

Report DepositsReport(const ReportInput& in, const DepositLedger& ledger, int year) {
  Report r;
  r.Title = "Deposits recorded for " + Year(year);
  r.Heading.push_back(CompanyLine(in));
  Table t941;
  t941.Name = "941";
  t941.Title = "Form 941 taxes (federal income tax, social security and Medicare)";
  t941.Headers = {"Date", "For", "Amount"};
  Table t940;
  t940.Name = "940";
  t940.Title = "Form 940 (FUTA tax)";
  t940.Headers = {"Date", "For", "Amount"};
  std::vector<const Deposit*> deposits;
  for (const Deposit& d : ledger.Deposits)
    if (d.For.Year == year) deposits.push_back(&d);
  std::stable_sort(deposits.begin(), deposits.end(),
                   [](const Deposit* a, const Deposit* b) { return Before(a->Day, b->Day); });
  Cents sum941 = 0, sum940 = 0;
  for (const Deposit* d : deposits) {
    Table& t = d->Form == 940 ? t940 : t941;
    t.Add({TextCell(IsoDate(d->Day)), TextCell(ReturnPeriodText(*d)), MoneyCell(d->Amount)});
    (d->Form == 940 ? sum940 : sum941) += d->Amount;
  }
  for (int n = 1; n <= 4; ++n) {
    const Cents q = ledger.DepositedFor941({year, n});
    if (q != 0)
      t941.AddTotal({TextCell("Quarter " + std::to_string(n)), TextCell("line 13"), MoneyCell(q)});
  }
  t941.AddTotal({TextCell("Total"), TextCell(""), MoneyCell(sum941)});
  t940.AddTotal({TextCell("Total"), TextCell("line 13"), MoneyCell(sum940)});
  r.Tables.push_back(std::move(t941));
  r.Tables.push_back(std::move(t940));
  Table reported;
  reported.Name = "reported";
  reported.Title = "Forms 941 filed for quarters the journal does not hold";
  reported.Headers = {"Quarter", "Line 12"};
  for (const auto& [key, line12] : ledger.ReportedLine12())
    reported.Add({TextCell(QuarterText({key / 10, key % 10})), MoneyCell(line12)});
  if (!reported.Rows.empty()) r.Tables.push_back(std::move(reported));
  if (!ledger.Exists)
    r.Notes.push_back(std::string(kDepositLedgerFile) +
                      " does not exist yet: no deposit has been recorded (wlreport deposit add).");
  for (const std::string& p : ledger.Problems) r.Notes.push_back(p);
  return r;
}

Report DepositsDueReport(const ReportInput& in, const DepositLedger& ledger, int year,
                         const Date& as_of, const CreditReductionRates* rates) {
  LiabilityFold liabilities;
  RunJournalPass(in, {&liabilities});
  const DepositYear y = WorkOutDeposits(year, liabilities.Result(), ledger.ReportedLine12(), as_of);
  Report r;
  r.Title = "Deposits due for " + Year(year) + ", as of " + IsoDate(as_of);
  r.Heading.push_back(CompanyLine(in));
  for (const std::string& n : ScheduleNotes(y.Schedule)) r.Heading.push_back(n);

  for (const QuarterDeposits& q : y.Quarters) {
    std::vector<const DepositDue*> due;
    std::vector<std::pair<Date, Cents>> asked;
    for (const DepositDue& d : y.Due)
      if (d.Period.Number == q.Period.Number) {
        due.push_back(&d);
        asked.emplace_back(d.Due, d.Amount);
      }
    const std::vector<std::pair<Date, Cents>> made = Made(ledger, 941, q.Period);
    if (due.empty() && made.empty()) continue;
    Cents over = 0;
    const std::vector<MatchedDeposit> matched = MatchDeposits(asked, made, as_of, &over);
    const Cents deposited = ledger.DepositedFor941(q.Period);
    Table t;
    t.Name = "quarter" + std::to_string(q.Period.Number);
    t.Title = "Form 941, quarter " + std::to_string(q.Period.Number) + ": taxes " +
              MoneyText(q.Line12) + (q.Over ? "" : " so far") + ", deposits recorded " +
              MoneyText(deposited);
    t.Headers = {"Due", "Wages paid", "Rule", "Taxes", "Deposited", "Owed", ""};
    for (std::size_t i = 0; i < due.size(); ++i) {
      const MatchedDeposit& m = matched[i];
      t.Add({TextCell(IsoDate(m.Due)), TextCell(PaidDays(*due[i])),
             TextCell(RuleText(due[i]->Kind)), MoneyCell(m.Amount), MoneyCell(m.Deposited),
             MoneyCell(m.Amount - m.Deposited), TextCell(StatusText(m.State))});
    }
    r.Tables.push_back(std::move(t));
    if (over > 0)
      r.Notes.push_back("Quarter " + std::to_string(q.Period.Number) +
                        ": the deposits recorded "
                        "for it are " +
                        MoneyText(over) +
                        " more than its taxes (line 15 of its "
                        "Form 941).");
    if (!q.Over && q.Line12 < kDeMinimisLimit && !q.NextDay && !q.DeMinimis)
      r.Notes.push_back("Quarter " + std::to_string(q.Period.Number) +
                        " is not over: if its "
                        "taxes stay under 2,500.00 they may be paid with its return.");
  }

  // FUTA.
  const Form940 f = Compute940(in, year, nullptr, &ledger, rates);
  std::vector<std::pair<Date, Cents>> asked;
  const std::vector<FutaDepositDue> futa = FutaDepositsDue(year, f.Quarter);
  for (const FutaDepositDue& d : futa) asked.emplace_back(d.Due, d.Amount);
  const std::vector<std::pair<Date, Cents>> made = Made(ledger, 940, {year, 0});
  Cents over = 0;
  const std::vector<MatchedDeposit> matched = MatchDeposits(asked, made, as_of, &over);
  Table t;
  t.Name = "futa";
  t.Title =
      "Form 940 (FUTA): tax " + MoneyText(f.Line12) + ", deposits recorded " + MoneyText(f.Line13);
  t.Headers = {"Due", "For", "Tax", "Deposited", "Owed", ""};
  for (std::size_t i = 0; i < futa.size(); ++i) {
    const FutaDepositDue& d = futa[i];
    const MatchedDeposit& m = matched[i];
    std::string quarters =
        d.FirstQuarter == d.LastQuarter
            ? "quarter " + std::to_string(d.FirstQuarter)
            : "quarters " + std::to_string(d.FirstQuarter) + " to " + std::to_string(d.LastQuarter);
    if (d.WithReturn) quarters += ", or with the return";
    t.Add({TextCell(IsoDate(m.Due)), TextCell(quarters), MoneyCell(m.Amount),
           MoneyCell(m.Deposited), MoneyCell(m.Amount - m.Deposited),
           TextCell(StatusText(m.State))});
  }
  r.Tables.push_back(std::move(t));
  if (over > 0)
    r.Notes.push_back("The FUTA deposits recorded for " + Year(year) + " are " + MoneyText(over) +
                      " more than its tax (line 15 of Form 940).");
  if (!f.RatesKnown && !f.ScheduleA.empty())
    r.Notes.push_back("The " + Year(year) +
                      " credit reduction rates are not known to this "
                      "program, so the fourth quarter's FUTA tax holds none: give them with "
                      "--credit-reduction STATE=RATE,...");

  Table returns;
  returns.Name = "returns";
  returns.Title = "Returns";
  returns.Headers = {"Return", "Due", "If every deposit was made when due"};
  for (int n = 1; n <= 4; ++n) {
    const Date tenth = BusinessDayFrom(n == 4 ? Date{year + 1, 2, 10} : Date{year, n * 3 + 2, 10});
    returns.Add({TextCell("Form 941, quarter " + std::to_string(n)),
                 TextCell(IsoDate(Form941Due({year, n}))), TextCell(IsoDate(tenth))});
  }
  returns.Add({TextCell("Form 940"), TextCell(IsoDate(Form940Due(year))),
               TextCell(IsoDate(BusinessDayFrom({year + 1, 2, 10})))});
  r.Tables.push_back(std::move(returns));
  r.Notes.push_back(
      "Due dates fall on business days: not a Saturday, a Sunday or a legal holiday of the "
      "District of Columbia. A deposit short by no more than the greater of 100.00 or 2 % of "
      "what was due is not penalized when the shortfall is made up in time (Publication 15, "
      "section 11).");
  for (const std::string& p : ledger.Problems) r.Notes.push_back(p);
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
