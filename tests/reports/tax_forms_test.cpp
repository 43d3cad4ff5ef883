// Forms 941, 940, W-2/W-3 and the state wage list over the sample year, checked against figures
// worked out by hand from the sample's paychecks (see report_fixture.h).
#include "reports/tax_forms.h"

#include <gtest/gtest.h>

#include "reports/report_fixture.h"

namespace wl {
namespace {

using test::SampleYear;

struct TaxFormsTest : ::testing::Test {
  SampleYear year;
  ReportInput in = test::InputOf(year.Journal());
};

TEST_F(TaxFormsTest, Form941OfTheFirstQuarter) {
  const Form941 f = Compute941(in, Quarter{2026, 1});
  EXPECT_EQ(f.Line1, 3) << "all three were paid for a period that includes March 12";
  EXPECT_EQ(f.Line2, 6850000);  // 7 x 8,000 + 13 x 500 + 3 x 2,000
  EXPECT_EQ(f.Line3, 685000);
  EXPECT_EQ(f.Line5aWages, 6850000);
  EXPECT_EQ(f.Line5aTax, 849400);
  EXPECT_EQ(f.Line5cWages, 6850000);
  EXPECT_EQ(f.Line5cTax, 198650);
  EXPECT_EQ(f.Line5dWages, 0);
  EXPECT_EQ(f.Line5e, 1048050);
  EXPECT_EQ(f.Line6, 1733050);
  EXPECT_EQ(f.Line7, 0) << "the paychecks withheld exactly the rates of the form";
  EXPECT_EQ(f.Line10, 1733050);
  EXPECT_EQ(f.Line12, 1733050);
  // Per check: Ann 2,024.00, Bo 126.50, Cy 506.00 (federal tax and both shares of FICA and
  // Medicare); January holds 3, 5 and 1 of them, February and March 2, 4 and 1.
  EXPECT_EQ(f.Month, (std::array<Cents, 3>{721050, 506000, 506000}));
}

TEST_F(TaxFormsTest, Form941OfTheLastQuarterStopsAtTheWageBase) {
  const Form941 f = Compute941(in, Quarter{2026, 4});
  EXPECT_EQ(f.Line1, 2) << "Cy was not paid; Ann's and Bo's checks of Dec 18 cover Dec 12";
  EXPECT_EQ(f.Line2, 5450000);
  // Ann: three full checks and 500.00 of her 24th under the 184,500.00 base; Bo: 13 x 500.
  EXPECT_EQ(f.Line5aWages, 3100000);
  EXPECT_EQ(f.Line5aTax, 384400);
  EXPECT_EQ(f.Line5cWages, 5450000);
  EXPECT_EQ(f.Line5cTax, 158050);
  // Ann's 26th check is the only Medicare wages above 200,000.00 of the year.
  EXPECT_EQ(f.Line5dWages, 800000);
  EXPECT_EQ(f.Line5dTax, 7200);
  EXPECT_EQ(f.Line7, -7200) << "the sample withheld no Additional Medicare Tax";
  EXPECT_EQ(f.Line12, f.Line3 + f.Line5e + f.Line7);
  EXPECT_EQ(f.Month[0] + f.Month[1] + f.Month[2], f.Line12);
}

// Line 1 counts the employees whose pay period (the days up to the pay date) holds the 12th.
TEST(Form941Test, Line1CountsThePayPeriodsThatHoldTheTwelfth) {
  struct Case {
    Date paid;
    char period;
    int64_t counted;
  } cases[] = {
      {{2026, 3, 12}, 'D', 1}, {{2026, 3, 13}, 'D', 0}, {{2026, 3, 18}, 'W', 1},
      {{2026, 3, 19}, 'W', 0}, {{2026, 3, 11}, 'W', 0}, {{2026, 3, 25}, 'B', 1},
      {{2026, 3, 26}, 'B', 0}, {{2026, 3, 31}, 'M', 1}, {{2026, 2, 12}, 'M', 0},
      {{2026, 3, 27}, 'S', 1}, {{2026, 3, 28}, 'S', 0}, {{2026, 3, 31}, 'Q', 1},
  };
  for (const Case& c : cases) {
    PaycheckEvent p = test::SamplePaycheck(c.paid, "111-11-1111", "Ann Lee", 10000);
    p.PayPeriod = c.period;
    EXPECT_EQ(Compute941(test::InputOf(JournalLine(p)), Quarter{2026, 1}).Line1, c.counted)
        << IsoDate(c.paid) << " " << c.period;
  }
}

TEST_F(TaxFormsTest, Form940) {
  const Form940 f = Compute940(in, 2026);
  EXPECT_EQ(f.Line3, 24000000);  // 208,000 + 26,000 + 6,000
  EXPECT_EQ(f.Line4, 600000) << "Cy is out of FUTA";
  EXPECT_EQ(f.Line5, 22000000);  // (208,000 - 7,000) + (26,000 - 7,000)
  EXPECT_EQ(f.Line6, 22600000);
  EXPECT_EQ(f.Line7, 1400000);
  EXPECT_EQ(f.Line8, 8400);
  // Q1: Ann's first 7,000.00 and Bo's 13 checks; Q2: Bo's last 500.00 under the base.
  EXPECT_EQ(f.Quarter, (std::array<Cents, 4>{8100, 300, 0, 0}));
  EXPECT_EQ(f.Line17, 8400);
}

TEST_F(TaxFormsTest, FormsW2AndW3) {
  const W2Year w = ComputeW2(in, 2026);
  ASSERT_EQ(w.Statements.size(), 3u);
  const W2Statement& ann = w.Statements[0];
  EXPECT_EQ(ann.Name, "Ann Lee");
  EXPECT_EQ(ann.Box1, 20800000);
  EXPECT_EQ(ann.Box2, 2080000);
  EXPECT_EQ(ann.Box3, 18450000) << "social security wages stop at the 2026 wage base";
  EXPECT_EQ(ann.Box4, 1143900);
  EXPECT_EQ(ann.Box5, 20800000);
  EXPECT_EQ(ann.Box6, 301600);
  ASSERT_EQ(ann.States.size(), 1u);
  EXPECT_EQ(ann.States[0].Code, "PA");
  EXPECT_EQ(ann.States[0].Wages, 20800000);
  EXPECT_EQ(ann.States[0].Tax, 638560);
  EXPECT_TRUE(ann.Locals.empty());
  EXPECT_TRUE(ann.Box12.empty());

  const W2Statement& cy = w.Statements[2];
  EXPECT_EQ(cy.Name, "Cy Dee");
  ASSERT_EQ(cy.States.size(), 1u);
  EXPECT_EQ(cy.States[0].Code, "IL");
  EXPECT_EQ(cy.States[0].Tax, 29700);
  ASSERT_EQ(cy.Locals.size(), 1u);
  EXPECT_EQ(cy.Locals[0].Code, "03");
  EXPECT_EQ(cy.Locals[0].Wages, 600000);
  EXPECT_EQ(cy.Locals[0].Tax, 15000);
  EXPECT_EQ(cy.Box12, (std::map<std::string, Cents>{{"D", 15000}}));

  const W3Totals& t = w.Totals;
  EXPECT_EQ(t.Forms, 3);
  EXPECT_EQ(t.Box1, 24000000);
  EXPECT_EQ(t.Box2, 2400000);
  EXPECT_EQ(t.Box3, 21650000);
  EXPECT_EQ(t.Box4, 1342300);
  EXPECT_EQ(t.Box5, 24000000);
  EXPECT_EQ(t.Box6, 348000);
  EXPECT_EQ(t.Box12a, 15000);
  EXPECT_EQ(t.Box16, 24000000);
  EXPECT_EQ(t.Box17, 748080);
  EXPECT_EQ(t.Box18, 600000);
  EXPECT_EQ(t.Box19, 15000);
}

// A paycheck taken back by Clear Last Payroll, or voided because its booking failed, is in no
// form; a second undo takes nothing more back.
TEST_F(TaxFormsTest, PaychecksTakenBackOrVoidedCountNowhere) {
  const PaycheckEvent& last = year.bo.back();
  const UndoEvent undo{last.PayDate, last.Ssn, last.Name, "12/25/26", last.YtdBefore, ""};
  PaycheckEvent extra =
      test::SamplePaycheck({2026, 12, 28}, "222-22-2222", "Bo Yu", 99900, last.YtdBefore);
  const std::string extra_line = JournalLine(extra);
  const VoidEvent void_line{ParseJournal(extra_line).Entries.at(0).Id, extra.PayDate, extra.Ssn,
                            extra.Name};
  const ReportInput changed = test::InputOf(year.Journal() + JournalLine(undo) + JournalLine(undo) +
                                            extra_line + JournalLine(void_line));
  const W2Year w = ComputeW2(changed, 2026);
  EXPECT_EQ(w.Statements[1].Box1, 2550000);
  EXPECT_EQ(Compute941(changed, Quarter{2026, 4}).Line2, 5400000);
  EXPECT_EQ(Compute940(changed, 2026).Line3, 23950000);
}

// Ann's number corrected in June: one W-2, under the corrected number, for the whole year.
TEST_F(TaxFormsTest, ACorrectedNumberGivesOneW2) {
  std::string journal;
  for (const PaycheckEvent& p : year.ann) {
    PaycheckEvent q = p;
    if (q.PayDate.month >= 6) q.Ssn = "111-11-1119";
    if (q.PayDate.month == 6 && q.PayDate.day <= 14)
      journal += JournalLine(
          RenameEvent{{2026, 6, 1}, "111-11-1111", "Ann Lee", "111-11-1119", "Ann Lee"});
    journal += JournalLine(q);
  }
  const ReportInput changed = test::InputOf(journal);
  const W2Year w = ComputeW2(changed, 2026);
  ASSERT_EQ(w.Statements.size(), 1u);
  EXPECT_EQ(w.Statements[0].Ssn, "111-11-1119");
  EXPECT_EQ(w.Statements[0].Box1, 20800000);
  EXPECT_EQ(w.Statements[0].Box3, 18450000);
}

// An employee who moved about: five box 12 codes, three states and four localities over the year,
// booked out of pay-date order. Each code's year total; the states and localities in the order of
// the paychecks, by pay date, that first name them, each with its wages and tax.
TEST(W2Test, ManyCodesStatesAndLocalitiesOfOneEmployee) {
  struct Check {
    Date day;
    const char* state;
    const char* local1;
    const char* local2;
    const char* code1;
    const char* code2;
  } checks[] = {
      {{2026, 5, 1}, "NY", "07", "", "D", "W"},    {{2026, 1, 2}, "PA", "03", "04", "E", ""},
      {{2026, 9, 4}, "NJ", "09", "03", "DD", "G"}, {{2026, 2, 6}, "PA", "04", "", "D", "E"},
      {{2026, 7, 3}, "NY", "", "07", "W", "AA"},
  };
  std::string journal;
  YtdAmounts totals{};
  for (const Check& c : checks) {
    PaycheckEvent p = test::SamplePaycheck(c.day, "555-55-5555", "Moe Ving", 100000, totals);
    p.SwhTable = c.state;
    p.Swh = 3000;
    p.Lwh1Table = c.local1;
    p.Lwh1 = 100;
    p.Lwh2Table = c.local2;
    p.Lwh2 = 50;
    p.EmployeeDeductions[0] = {1000, "A", c.code1, 0};
    p.EmployerDeductions[1] = {c.code2[0] != 0 ? 700 : 0, "B", c.code2, 0};
    totals = AddYtd(totals, p.YtdAdded());
    journal += JournalLine(p);
  }
  const W2Year w = ComputeW2(test::InputOf(journal), 2026);
  ASSERT_EQ(w.Statements.size(), 1u);
  const W2Statement& s = w.Statements[0];
  EXPECT_EQ(s.Box12,
            (std::map<std::string, Cents>{
                {"AA", 700}, {"D", 2000}, {"DD", 1000}, {"E", 1700}, {"G", 700}, {"W", 1700}}));
  std::vector<std::pair<std::string, Cents>> states, locals;
  for (const W2StateLine& l : s.States) states.emplace_back(l.Code, l.Tax);
  for (const W2StateLine& l : s.Locals) locals.emplace_back(l.Code, l.Tax);
  EXPECT_EQ(states,
            (std::vector<std::pair<std::string, Cents>>{{"PA", 6000}, {"NY", 6000}, {"NJ", 3000}}));
  EXPECT_EQ(locals, (std::vector<std::pair<std::string, Cents>>{
                        {"03", 100 + 50}, {"04", 50 + 100}, {"07", 100 + 50}, {"09", 100}}));
  EXPECT_EQ(s.States[0].Wages, 200000);
  EXPECT_EQ(s.Locals[1].Wages, 200000) << "a locality of line 1 once and line 2 once";
  EXPECT_EQ(w.Totals.Box12a, 2000 + 1700 + 700 + 700) << "D, E, G and AA are deferred compensation";
}

// The statements come by name, those of one name by the journal's key (the SSN), whatever order
// the journal names the employees in; the W-3's totals alone are those of the statements.
TEST(W2Test, TheStatementsComeByNameAndTheTotalsAloneAreTheirs) {
  std::vector<std::pair<std::string, std::string>> people;  // name, SSN, in journal order
  for (int i = 0; i < 40; ++i) {
    const int k = (i * 17) % 40;  // the names out of the journal's order
    people.emplace_back(std::string("Emp ") + char('A' + k / 10) + char('a' + k % 10),
                        "4" + std::to_string(10 + i) + "-00-" + std::to_string(1000 + k));
  }
  // One name twice, the larger SSN first in the journal; and one again under another name.
  people.emplace_back("Same Name", "499-00-0002");
  people.emplace_back("Same Name", "499-00-0001");
  std::string journal;
  Cents wages = 100000;
  for (const auto& [name, ssn] : people) {
    PaycheckEvent p = test::SamplePaycheck({2026, 3, 6}, ssn, name, wages += 100);
    p.SwhTable = "PA";
    p.Swh = 1000;
    journal += JournalLine(p);
  }
  const ReportInput in = test::InputOf(journal);
  const W2Year w = ComputeW2(in, 2026);
  ASSERT_EQ(w.Statements.size(), people.size());
  auto sorted = people;
  std::sort(sorted.begin(), sorted.end());
  W3Totals sum;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.Statements[i].Name, sorted[i].first);
    EXPECT_EQ(w.Statements[i].Ssn, sorted[i].second);
    sum.Box1 += w.Statements[i].Box1;
    sum.Box17 += w.Statements[i].States.at(0).Tax;
  }
  EXPECT_EQ(w.Totals.Forms, 42);
  EXPECT_EQ(w.Totals.Box1, sum.Box1);
  EXPECT_EQ(w.Totals.Box17, 42 * 1000);

  W2Fold fold(2026);
  ASSERT_TRUE(RunJournalPass(in, {&fold}));
  const W3Totals t = fold.TakeTotals(in);
  const struct {
    const char* box;
    Cents alone, whole;
  } boxes[] = {{"c", t.Forms, w.Totals.Forms}, {"1", t.Box1, w.Totals.Box1},
               {"2", t.Box2, w.Totals.Box2},   {"3", t.Box3, w.Totals.Box3},
               {"5", t.Box5, w.Totals.Box5},   {"16", t.Box16, w.Totals.Box16},
               {"17", t.Box17, w.Totals.Box17}};
  for (const auto& b : boxes) EXPECT_EQ(b.alone, b.whole) << "box " << b.box;
  EXPECT_EQ(t.Box15, w.Totals.Box15);
}

TEST(StateWagesTest, GrossOverTheBaseAndTaxablePerState) {
  // Two checks of 5,000.00 in PA, the second with 3,000.00 under the SUI base; one of 1,000.00
  // in MI that is out of SUI; one with no state table.
  PaycheckEvent a1 = test::SamplePaycheck({2026, 4, 3}, "111-11-1111", "Ann Lee", 500000);
  PaycheckEvent a2 =
      test::SamplePaycheck({2026, 4, 17}, "111-11-1111", "Ann Lee", 500000, a1.YtdAdded());
  a2.TaxableWages[static_cast<std::size_t>(TaxItem::kSui)] = 300000;
  a1.CompanySui = 13500;
  a2.CompanySui = 8100;
  PaycheckEvent b = test::SamplePaycheck({2026, 5, 1}, "222-22-2222", "Bo Yu", 100000);
  b.SwhTable = "MI";
  b.SubjectWages[static_cast<std::size_t>(TaxItem::kSui)] = 0;
  b.TaxableWages[static_cast<std::size_t>(TaxItem::kSui)] = 0;
  PaycheckEvent c = test::SamplePaycheck({2026, 6, 5}, "333-33-3333", "Cy Dee", 70000);
  c.SwhTable = "";
  c.Sui = 700;
  PaycheckEvent outside = test::SamplePaycheck({2026, 7, 2}, "111-11-1111", "Ann Lee", 900000);
  const ReportInput in = test::InputOf(test::JournalText(a1, a2, b, c, outside));
  const std::vector<StateWageList> lists = ComputeStateWages(in, Quarter{2026, 2});
  ASSERT_EQ(lists.size(), 2u) << "the MI check has no SUI wages";
  EXPECT_EQ(lists[0].State, "");
  EXPECT_EQ(lists[0].Total.Gross, 70000);
  EXPECT_EQ(lists[0].Total.EmployeeSui, 700);
  EXPECT_EQ(lists[1].State, "PA");
  ASSERT_EQ(lists[1].Lines.size(), 1u);
  const StateWageLine& ann = lists[1].Lines[0];
  EXPECT_EQ(ann.Gross, 1000000);
  EXPECT_EQ(ann.OverBase, 200000);
  EXPECT_EQ(ann.Taxable, 800000);
  EXPECT_EQ(ann.EmployerSui, 21600);
}

TEST(PerMilleTest, RoundsHalfCentsAwayFromZero) {
  struct Case {
    Cents base;
    int64_t per_mille;
    Cents result;
  } cases[] = {{100, 124, 12},    {125, 124, 16}, {4, 124, 0}, {5, 124, 1}, {-5, 124, -1},
               {700000, 6, 4200}, {250, 6, 2},    {83, 6, 0},  {84, 6, 1}};
  for (const Case& c : cases) EXPECT_EQ(PerMille(c.base, c.per_mille), c.result) << c.base;
}

}  // namespace
}  // namespace wl
