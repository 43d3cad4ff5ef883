// The forms over amounts that reach them without a paycheck of the program: a hand edit that gave
// each tax's wages, opening balances (with the totals from before the journal they bring), a
// check written by hand, and an employee deleted after being paid; and a W-2 whose box 3 would
// lie above the wage base, which is refused rather than printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "reports/deposit_schedule.h"
#include "reports/reconcile.h"
#include "reports/report_command.h"
#include "reports/report_fixture.h"
#include "reports/report_pdf.h"
#include "reports/tax_forms.h"
#include "support/test_machine.h"

namespace wl {
namespace {

using test::SamplePaycheck;

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }
constexpr std::size_t Item(YtdItem t) { return static_cast<std::size_t>(t); }
const std::string kAnn = "111-11-1111";

YtdAmounts After(const PaycheckEvent& p) { return AddYtd(p.YtdBefore, p.YtdAdded()); }

TaxWages All(Money m) {
  TaxWages w;
  w.fill(m);
  return w;
}

// A hand edit of Ann's totals `old` on `day` adding `added`, the gross for every tax: each tax's
// wages move from `wages` by the gross added.
YtdEditEvent AnnsBonus(Date day, const YtdAmounts& old, const YtdAmounts& added, Money wages) {
  YtdEditEvent e;
  e.Day = day;
  e.Ssn = kAnn;
  e.Name = "Ann Lee";
  e.Old = old;
  e.New = AddYtd(old, added);
  e.HasWages = true;
  e.OldWages = All(wages);
  e.NewWages = All(wages + added[Item(YtdItem::kGross)]);
  return e;
}

// Ann starts in July with a year-to-date typed on the screen: 50,000.00 gross, of which 48,000.00
// social security and Medicare wages (a section 125 plan of her old payroll), 5,000.00 federal
// tax; then two paychecks of 2,000.00 and a bonus check written by hand of 1,000.00.
struct MidYearStart {
  YtdEditEvent typed;
  PaycheckEvent p1, p2, hand;
  YtdAmounts totals{};

  MidYearStart() {
    typed.Day = {2026, 7, 1};
    typed.Ssn = kAnn;
    typed.Name = "Ann Lee";
    typed.New = {5000000, 500000, 150000, 0, 0, 0, 0, 297600, 69600};
    typed.HasWages = true;
    typed.NewWages = All(5000000);
    typed.NewWages[Tax(TaxItem::kFica)] = typed.NewWages[Tax(TaxItem::kMcare)] = 4800000;
    typed.NewWages[Tax(TaxItem::kFuta)] = 700000;
    p1 = SamplePaycheck({2026, 7, 3}, kAnn, "Ann Lee", 200000, typed.New);
    p2 = SamplePaycheck({2026, 7, 10}, kAnn, "Ann Lee", 200000, After(p1));
    hand = SamplePaycheck({2026, 7, 14}, kAnn, "Ann Lee", 100000, After(p2));
    hand.ByHand = true;
    totals = After(hand);
  }
  std::string Journal() const { return test::JournalText(typed, p1, p2, hand); }
  ReportInput Input() const {
    return test::InputOf(Journal(), test::SampleSettings(),
                         {test::RecordWithTotals("Ann Lee", kAnn, totals)});
  }
};

TEST(EnteredWagesTest, AMidYearStartAndACheckByHandReachTheW2AndThe941) {
  const MidYearStart y;
  const ReportInput in = y.Input();
  const W2Year w2 = ComputeW2(in, 2026);
  ASSERT_EQ(w2.Statements.size(), 1u);
  const W2Statement& s = w2.Statements[0];
  EXPECT_EQ(s.Box1, 5500000);  // 50,000 typed + 2 x 2,000 + 1,000
  EXPECT_EQ(s.Box2, 500000 + 40000 + 10000);
  EXPECT_EQ(s.Box3, 5300000);  // 48,000 typed + 5,000 paid
  EXPECT_EQ(s.Box4, 297600 + 2 * 12400 + 6200);
  EXPECT_EQ(s.Box5, 5300000);
  EXPECT_FALSE(s.ChangedOutsidePaychecks) << "everything typed reached the form";
  ASSERT_EQ(s.States.size(), 1u);
  EXPECT_EQ(s.States[0].Code, "PA");
  EXPECT_EQ(s.States[0].Wages, 5500000);
  EXPECT_EQ(s.States[0].Tax, 150000 + 6140 + 6140 + 3070);

  const Form941 q3 = Compute941(in, {2026, 3});
  EXPECT_EQ(q3.Line2, 5500000);
  EXPECT_EQ(q3.Line3, 550000);
  EXPECT_EQ(q3.Line5aWages, 5300000);
  ASSERT_EQ(q3.Entered.size(), 1u) << "the amounts typed are named on the quarter's return";
  EXPECT_NE(q3.Entered[0].find("Line 1 (2026-07-01), Ann Lee: year-to-date amounts edited"),
            std::string::npos)
      << q3.Entered[0];
  // The worksheet to copy the return from says so as well.
  const paper::FormWorksheet sheet = Worksheet941(in, q3);
  EXPECT_NE(std::find_if(sheet.Notes.begin(), sheet.Notes.end(),
                         [](const std::string& n) {
                           return n.starts_with("ATTENTION: the lines above hold amounts entered");
                         }),
            sheet.Notes.end());
  const Form940 f940 = Compute940(in, 2026);
  EXPECT_EQ(f940.Quarter[2], PerMille(700000, kFutaNetPerMille)) << "FUTA stops at 7,000.00";

  const Reconciliation r = Reconcile(in, 2026);
  EXPECT_TRUE(r.Differences.empty()) << (r.Differences.empty() ? "" : r.Differences[0]);
  for (const ReconcileFormRow& row : r.Forms) EXPECT_EQ(row.Difference, 0) << row.Item;
}

// Amounts entered by hand count on their day on every return as a paycheck's do: Form 941's
// month and Schedule B's day (and the deposit schedule's liabilities, so that each quarter's
// line 12 is what the deposits were figured on), Form 940's lines 3 to 7 and its quarters,
// Schedule A and the state wage list in the employee's state (the employee's own table in
// WAGELINE.TXT, else that of the paychecks), the W-2's state line and box 14a.
TEST(EnteredWagesTest, AmountsEnteredByHandCountOnTheirDayOnEveryReturn) {
  // Ann (no state table of her own, paid in PA): a bonus booked by a hand edit on 2026-02-17
  // between two paychecks. Bo (state NJ in WAGELINE.TXT): 6,000.00 from before the journal,
  // brought by his opening balances on 2026-05-12; then a paycheck in NY.
  const PaycheckEvent p1 = SamplePaycheck({2026, 1, 9}, kAnn, "Ann Lee", 200000);
  const YtdEditEvent bonus = AnnsBonus({2026, 2, 17}, After(p1),
                                      {100000, 10000, 3070, 0, 0, 0, 500, 6200, 1450}, 200000);
  const PaycheckEvent p2 = SamplePaycheck({2026, 3, 6}, kAnn, "Ann Lee", 200000, bonus.New);
  const std::string kBo = "222-22-2222";
  const YtdAmounts bo_before = {600000, 60000, 18420, 0, 0, 0, 0, 37200, 8700};
  const OpeningEvent opening{{2026, 5, 12}, kBo, "Bo Yu", {}, bo_before, All(600000), All(600000)};
  PaycheckEvent bo = SamplePaycheck({2026, 5, 15}, kBo, "Bo Yu", 200000, bo_before);
  bo.SwhTable = "NY";
  EmployeeRecord bo_rec = test::RecordWithTotals("Bo Yu", kBo, After(bo));
  bo_rec.Set(EmployeeField::SwhTable, "NJ");
  const ReportInput in =
      test::InputOf(test::JournalText(p1, bonus, p2, opening, bo), test::SampleSettings(),
                    {test::RecordWithTotals("Ann Lee", kAnn, After(p2)), bo_rec});

  // Form 941: each entry's liability (its federal tax, both shares of social security and
  // Medicare, the employer's Medicare at 1.45 % of its wages) on its own day.
  const Form941 q1 = Compute941(in, {2026, 1});
  const Form941 q2 = Compute941(in, {2026, 2});
  EXPECT_EQ(q1.Days[1][16], 10000 + 2 * 6200 + 1450 + 1450) << "2026-02-17";
  EXPECT_EQ(q2.Days[1][11], 60000 + 2 * 37200 + 8700 + 8700) << "2026-05-12";
  LiabilityFold liabilities;
  ASSERT_TRUE(RunJournalPass(in, {&liabilities}));
  for (const Form941& q : {q1, q2}) {
    SCOPED_TRACE(q.Period.Number);
    Cents months = 0, days = 0;
    for (std::size_t m = 0; m < 3; ++m) {
      months += q.Month[m];
      for (Cents d : q.Days[m]) days += d;
    }
    EXPECT_EQ(months, q.Line12);
    EXPECT_EQ(days, q.Line12);
    EXPECT_EQ(liabilities.Result().OfQuarter(q.Period), q.Line12);
  }
  EXPECT_EQ(q1.Entered.size(), 1u);
  EXPECT_EQ(q2.Entered.size(), 1u);

  // Form 940: every payment, each employee's FUTA wages under 7,000.00 in the order they came,
  // each in its state.
  const Form940 f = Compute940(in, 2026);
  EXPECT_EQ(f.Line3, 200000 + 100000 + 200000 + 600000 + 200000);
  EXPECT_EQ(f.Line4, 0);
  EXPECT_EQ(f.Line5, 100000) << "Bo's 8,000.00 above 7,000.00";
  EXPECT_EQ(f.Line7, 1200000);
  EXPECT_EQ(f.Quarter[0], PerMille(500000, kFutaNetPerMille));
  EXPECT_EQ(f.Quarter[1], PerMille(700000, kFutaNetPerMille));
  const struct {
    const char* state;
    Cents wages;
  } schedule_a[] = {{"NJ", 600000}, {"NY", 100000}, {"PA", 500000}};
  ASSERT_EQ(f.ScheduleA.size(), std::size(schedule_a));
  for (std::size_t i = 0; i < f.ScheduleA.size(); ++i) {
    EXPECT_EQ(f.ScheduleA[i].State, schedule_a[i].state);
    EXPECT_EQ(f.ScheduleA[i].FutaWages, schedule_a[i].wages) << schedule_a[i].state;
  }
  EXPECT_TRUE(f.Line1b);

  // The state wage lists: Ann's bonus with her paychecks in PA (and its SUI withheld), Bo's
  // opening balances in NJ.
  const std::vector<StateWageList> ui1 = ComputeStateWages(in, {2026, 1});
  ASSERT_EQ(ui1.size(), 1u);
  EXPECT_EQ(ui1[0].State, "PA");
  EXPECT_EQ(ui1[0].Total.Gross, 500000);
  EXPECT_EQ(ui1[0].Total.EmployeeSui, 500);
  const std::vector<StateWageList> ui2 = ComputeStateWages(in, {2026, 2});
  ASSERT_EQ(ui2.size(), 2u);
  EXPECT_EQ(ui2[0].State, "NJ");
  EXPECT_EQ(ui2[0].Total.Gross, 600000);
  EXPECT_EQ(ui2[1].State, "NY");
  EXPECT_EQ(ui2[1].Total.Gross, 200000);

  // The W-2s: Bo's state lines in the order they came, the paycheck's first; Ann's box 14a.
  const W2Year w2 = ComputeW2(in, 2026);
  ASSERT_EQ(w2.Statements.size(), 2u);
  const W2Statement& ann = w2.Statements[0];
  const W2Statement& bo_w2 = w2.Statements[1];
  ASSERT_EQ(ann.States.size(), 1u);
  EXPECT_EQ(ann.States[0].Wages, 500000);
  ASSERT_EQ(ann.Box14.size(), 1u);
  EXPECT_EQ(ann.Box14[0].Label, "PA UI");
  EXPECT_EQ(ann.Box14[0].Amount, 500);
  ASSERT_EQ(bo_w2.States.size(), 2u);
  EXPECT_EQ(bo_w2.States[0].Code, "NY");
  EXPECT_EQ(bo_w2.States[1].Code, "NJ");
  EXPECT_EQ(bo_w2.States[1].Wages, 600000);
  EXPECT_EQ(bo_w2.States[1].Tax, 18420);
  EXPECT_EQ(w2.Totals.Box15, "X");

  const Reconciliation r = Reconcile(in, 2026);
  EXPECT_TRUE(r.Differences.empty()) << (r.Differences.empty() ? "" : r.Differences[0]);
}

// An amount entered right after a paycheck (which the journal holds back until the employee's
// next line settles it) counts after that paycheck: a lowering of the wages below what came
// before the paycheck, and a raise at the wage base, each measured with the paycheck in the
// year's wages.
// SUI wages entered by hand count for Form 940 and the state's wage list under the wage base of
// the employee's state:
// with settings per state its own base, else Set Up Company's (here none). Ann, of New Jersey,
// starts in July with 30,000.00 of SUI wages typed; a paycheck of 2,000.00 excluded from SUI
// makes line 10's worksheet count 5.4 % of each state's taxable wages.
TEST(EnteredWagesTest, Form940TakesEnteredSuiWagesUnderTheirStatesBase) {
  YtdEditEvent typed;
  typed.Day = {2026, 7, 1};
  typed.Ssn = kAnn;
  typed.Name = "Ann Lee";
  typed.New = {3000000, 0, 0, 0, 0, 0, 0, 186000, 43500};
  typed.HasWages = true;
  typed.NewWages = All(3000000);
  typed.NewWages[Tax(TaxItem::kFuta)] = 500000;
  PaycheckEvent p = SamplePaycheck({2026, 7, 3}, kAnn, "Ann Lee", 200000, typed.New);
  p.SwhTable = "NJ";
  p.SubjectWages[Tax(TaxItem::kSui)] = p.TaxableWages[Tax(TaxItem::kSui)] = 0;
  p.CompanySui = 0;
  EmployeeRecord rec = test::RecordWithTotals("Ann Lee", kAnn, After(p));
  rec.Set(EmployeeField::SwhTable, "NJ");
  const std::string journal = test::JournalText(typed, p);
  struct Case {
    const char* what;
    std::string stx;
    Cents taxable;
  } cases[] = {
      {"Set Up Company's base (none)", "", 3000000},
      {"New Jersey's own base",
       StateSettingLine({"NJ", "", "", "2.6825", 1000000, 0, false, {}, {}}), 1000000},
  };
  for (const Case& c : cases) {
    ReportInput in = test::InputOf(journal, test::SampleSettings(), {rec});
    in.StateSettings = ParseStateSettings(c.stx);
    const Form940 f = Compute940(in, 2026);
    EXPECT_EQ(f.Excluded, 200000) << c.what;
    EXPECT_EQ(f.WorksheetCredit, PerMille(c.taxable, 54)) << c.what;
    // The state's wage list of the quarter likewise.
    const std::vector<StateWageList> lists = ComputeStateWages(in, Quarter{2026, 3});
    ASSERT_EQ(lists.size(), 1u) << c.what;
    EXPECT_EQ(lists[0].State, "NJ");
    ASSERT_EQ(lists[0].Lines.size(), 1u) << c.what;
    EXPECT_EQ(lists[0].Lines[0].Taxable, c.taxable) << c.what;
  }
}

TEST(EnteredWagesTest, AnAmountEnteredRightAfterAPaycheckCountsAfterIt) {
  const PaycheckEvent small = SamplePaycheck({2026, 1, 9}, kAnn, "Ann Lee", 200000);
  TaxWages lowered = All(200000);
  lowered[Tax(TaxItem::kFica)] = lowered[Tax(TaxItem::kMcare)] = 190000;
  const OpeningEvent lower{{2026, 1, 12}, kAnn, "Ann Lee", {}, After(small), All(200000), lowered};

  const PaycheckEvent big = SamplePaycheck({2026, 6, 5}, kAnn, "Ann Lee", 18400000);
  const PaycheckEvent last = SamplePaycheck({2026, 6, 12}, kAnn, "Ann Lee", 100000, After(big));
  ASSERT_EQ(last.TaxableWages[Tax(TaxItem::kFica)], 50000) << "the base reached within it";
  const YtdEditEvent bonus =
      AnnsBonus({2026, 6, 15}, After(last), {200000, 20000, 0, 0, 0, 0, 0, 0, 2900}, 18500000);

  const struct {
    const char* what;
    std::string journal;
    YtdAmounts totals;
    Cents box3, box5;
  } cases[] = {
      {"opening balances lower the wages of the paycheck before them",
       test::JournalText(small, lower), After(small), 190000, 190000},
      {"a bonus entered after the paycheck that reached the base",
       test::JournalText(big, last, bonus), bonus.New, 18450000, 18700000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReportInput in = test::InputOf(c.journal, test::SampleSettings(),
                                         {test::RecordWithTotals("Ann Lee", kAnn, c.totals)});
    const W2Year w2 = ComputeW2(in, 2026);
    ASSERT_EQ(w2.Statements.size(), 1u);
    EXPECT_EQ(w2.Statements[0].Box3, c.box3);
    EXPECT_EQ(w2.Statements[0].Box5, c.box5);
    EXPECT_TRUE(w2.AboveBase.empty()) << w2.AboveBase[0];
    Cents line5a = 0;
    for (int q = 1; q <= 4; ++q) line5a += Compute941(in, {2026, q}).Line5aWages;
    EXPECT_EQ(line5a, c.box3);
  }
}

// A year with every kind of line besides the paychecks (a hand edit with wages, opening
// balances, a check written by hand, an employee deleted) reconciles without a difference, the
// host's register included: the check written by hand is not in it, and need not be.
TEST(EnteredWagesTest, AYearOfEveryKindReconcilesWithTheRegister) {
  const MidYearStart y;  // Ann: a hand edit with wages, two paychecks, a check by hand
  const std::string kBo = "222-22-2222", kCy = "333-33-3333";
  const YtdAmounts bo_before = {600000, 60000, 18420, 0, 0, 0, 0, 37200, 8700};
  const OpeningEvent opening{{2026, 7, 2}, kBo, "Bo Yu", {}, bo_before, All(600000), All(600000)};
  const PaycheckEvent bo = SamplePaycheck({2026, 7, 3}, kBo, "Bo Yu", 100000, bo_before);
  const PaycheckEvent cy = SamplePaycheck({2026, 7, 3}, kCy, "Cy Dee", 150000);
  const DeleteEvent gone{{2026, 7, 20}, kCy, "Cy Dee", {}, After(cy), "07/03/26"};
  const std::string journal = y.Journal() + test::JournalText(opening, bo, cy, gone);
  test::TempDir dir;
  std::string reg;
  for (const PaycheckEvent* p : {&y.p1, &y.p2, &bo, &cy}) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", p->PayDate.month, p->PayDate.day,
                  p->PayDate.year % 100);
    reg += std::string("C\t") + date + "\t" + p->Name + "\t" + CentsToText(p->NetPay) +
           "\tPayroll\r\nS\tPayroll:Gross\t\t" + CentsToText(p->GrossPay) + "\r\n";
  }
  std::ofstream(dir / "TILLBOX.REG", std::ios::binary) << reg;
  ReportInput in = test::InputOf(journal, test::SampleSettings(),
                                 {test::RecordWithTotals("Ann Lee", kAnn, y.totals),
                                  test::RecordWithTotals("Bo Yu", kBo, After(bo))});
  in.DataDir = dir.path();
  const Reconciliation r = Reconcile(in, 2026);
  EXPECT_TRUE(r.Check.RegisterCompared);
  EXPECT_TRUE(r.Differences.empty()) << (r.Differences.empty() ? "" : r.Differences[0]);
  for (const ReconcileFormRow& row : r.Forms) EXPECT_EQ(row.Difference, 0) << row.Item;
  for (const ReconcileTotalsRow& row : r.Totals) EXPECT_EQ(row.Difference, 0);
  std::ostringstream text;
  WriteText(ReportReconcile(in, r), text, 0);
  EXPECT_NE(text.str().find("No differences."), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("employee deleted from WAGELINE.TXT with these totals"),
            std::string::npos)
      << text.str();
  // Without its line the check Ann was paid by a paycheck is missing: the register still counts.
  std::ofstream(dir / "TILLBOX.REG", std::ios::binary) << reg.substr(reg.find("\r\nC") + 2);
  EXPECT_FALSE(Reconcile(in, 2026).Differences.empty());
}

// Totals from before the journal reach the forms with the opening balances that give their
// wages; without those, the W-2 shows the paychecks only and says so.
TEST(EnteredWagesTest, OpeningBalancesBringTheTotalsFromBeforeTheJournal) {
  const YtdAmounts before = {3000000, 300000, 90000, 0, 0, 0, 0, 186000, 43500};
  const PaycheckEvent p = SamplePaycheck({2026, 5, 1}, kAnn, "Ann Lee", 200000, before);
  const OpeningEvent o{{2026, 5, 4}, kAnn, "Ann Lee", "", After(p), All(3200000), [] {
                         TaxWages w = All(3200000);
                         w[Tax(TaxItem::kFica)] = 3100000;
                         return w;
                       }()};
  const std::vector<EmployeeRecord> file = {test::RecordWithTotals("Ann Lee", kAnn, After(p))};
  const W2Year without =
      ComputeW2(test::InputOf(JournalLine(p), test::SampleSettings(), file), 2026);
  EXPECT_TRUE(without.Statements[0].ChangedOutsidePaychecks);
  EXPECT_EQ(without.Statements[0].Box2, 20000);

  // The screen showed 32,000.00 for every tax (2,000.00 paid, 30,000.00 from before); social
  // security's was 31,000.00.
  const ReportInput in = test::InputOf(test::JournalText(p, o), test::SampleSettings(), file);
  const W2Statement s = ComputeW2(in, 2026).Statements[0];
  EXPECT_FALSE(s.ChangedOutsidePaychecks);
  EXPECT_EQ(s.Box1, 3200000);
  EXPECT_EQ(s.Box2, 320000);  // the federal tax from before the journal came with them
  EXPECT_EQ(s.Box3, 3100000);
  EXPECT_EQ(s.Box4, 186000 + 12400);
  EXPECT_EQ(s.Box5, 3200000);
  const Form941 q2 = Compute941(in, {2026, 2});
  EXPECT_EQ(q2.Line2, 3200000);
  EXPECT_EQ(q2.Line3, 320000);
  EXPECT_EQ(q2.Line5aWages, 3100000);
  EXPECT_EQ(q2.Entered.size(), 1u);
  const Reconciliation r = Reconcile(in, 2026);
  for (const ReconcileFormRow& row : r.Forms) EXPECT_EQ(row.Difference, 0) << row.Item;
  EXPECT_TRUE(r.Differences.empty());
}

// The year of an employee paid and then deleted ends without differences: the delete took their
// totals out of WAGELINE.TXT and out of the journal's alike, and says so; their W-2 stays. Without
// the delete's line (a journal of an older Wageline) the employee missing from the file is only
// guessed deleted.
TEST(EnteredWagesTest, AYearWithAPaidEmployeeDeletedReconciles) {
  const PaycheckEvent p1 = SamplePaycheck({2026, 3, 6}, kAnn, "Ann Lee", 200000);
  const PaycheckEvent bo = SamplePaycheck({2026, 3, 6}, "222-22-2222", "Bo Yu", 100000);
  const DeleteEvent d{{2026, 3, 9}, kAnn, "Ann Lee", "", After(p1), "03/06/26"};
  const std::vector<EmployeeRecord> file = {
      test::RecordWithTotals("Bo Yu", "222-22-2222", After(bo))};
  const ReportInput undeleted =
      test::InputOf(test::JournalText(p1, bo), test::SampleSettings(), file);
  const Reconciliation guessed = Reconcile(undeleted, 2026);
  EXPECT_TRUE(guessed.Differences.empty());
  ASSERT_EQ(guessed.Explained.size(), 1u);
  EXPECT_NE(guessed.Explained[0].find("not in WAGELINE.TXT any more (deleted?)"), std::string::npos)
      << guessed.Explained[0];

  const ReportInput in = test::InputOf(test::JournalText(p1, bo, d), test::SampleSettings(), file);
  const Reconciliation r = Reconcile(in, 2026);
  EXPECT_TRUE(r.Differences.empty()) << (r.Differences.empty() ? "" : r.Differences[0]);
  ASSERT_EQ(r.Explained.size(), 1u);
  EXPECT_NE(r.Explained[0].find("employee deleted from WAGELINE.TXT"), std::string::npos);
  ASSERT_FALSE(r.Check.Notes.empty());
  EXPECT_NE(r.Check.Notes.back().Text.find(
                "deleted from WAGELINE.TXT with the totals Gross wages 2,000.00"),
            std::string::npos)
      << r.Check.Notes.back().Text;
  EXPECT_EQ(ComputeW2(in, 2026).Statements.size(), 2u);
}

// A box 3 above the base (an old journal that measured the base on the gross with a bonus
// outside it) is named and not printed; wlreport w2 fails and writes no EFW2 file.
TEST(EnteredWagesTest, AW2AboveTheWageBaseIsRefusedLoudly) {
  std::string journal;
  YtdAmounts totals{};
  for (int i = 0; i < 5; ++i) {
    PaycheckEvent p = SamplePaycheck({2026, 3, 6 + i}, kAnn, "Ann Lee", 4000000, totals, 1 << 30);
    journal += JournalLine(p);
    totals = After(p);
  }
  test::TempDir dir;
  auto write = [&](const char* name, std::string_view bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  write("WAGELINE.JNL", journal);
  const CompanySettings settings = test::SampleSettings();
  write("WAGELINE.SET", std::string_view(settings.bytes.data(), settings.bytes.size()));
  const EmployeeRecord rec = test::RecordWithTotals("Ann Lee", kAnn, totals);
  write("WAGELINE.TXT",
        std::string(kEmployeeRecordSize, ' ') + std::string(rec.bytes.data(), rec.bytes.size()));
  std::ostringstream out, err;
  const std::string efw2 = (dir / "W2REPORT").string();
  const std::string pdf = (dir / "w2.pdf").string();
  EXPECT_EQ(RunReportCommand({"--dir", dir.path().string(), "w2", "--year", "2026", "--wide",
                              "--pdf", pdf, "--efw2", efw2, "--bso-user-id", "AB12CD34",
                              "--contact-name", "Pat", "--contact-phone", "8145550100"},
                             out, err),
            kReportFailed);
  // Neither the W-2 nor the W-3 shows the wrong figure in box 3.
  auto line_of = [&](const std::string& start) {
    const std::size_t at = out.str().find("\n" + start);
    return at == std::string::npos ? std::string()
                                   : out.str().substr(at + 1, out.str().find('\n', at + 1) - at);
  };
  EXPECT_NE(line_of("Ann Lee").find("20,000.00  ABOVE BASE"), std::string::npos) << out.str();
  EXPECT_NE(line_of("3    Social security wages").find("ABOVE BASE"), std::string::npos)
      << out.str();
  EXPECT_EQ(out.str().find("200,000.00  12,400.00"), std::string::npos) << "box 3 not printed";
  EXPECT_NE(out.str().find("ATTENTION: boxes 3 and 7"), std::string::npos);
  EXPECT_NE(err.str().find("social security wages and tips (boxes 3 and 7) of 200,000.00 lie "
                           "above the 2026 wage base of 184,500.00"),
            std::string::npos)
      << err.str();
  EXPECT_FALSE(std::filesystem::exists(efw2));
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "no copies";
}

}  // namespace
}  // namespace wl
