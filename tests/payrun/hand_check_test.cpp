// A check written by hand: the paycheck its line holds (each tax's wages, blank ones the gross for
// the taxes the employee pays; the employer's shares under each ceiling of the year), its booking
// into the totals and their copies (so that Clear Last Payroll never takes it back), and its
// window with its refusals.
#include "payrun/hand_check.h"

#include <gtest/gtest.h>

#include "journal/journal_reader.h"
#include "payrun/payrun_rig.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;
constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

CompanySettings FutaCompany() {
  CompanySettings c = Company();
  c.Set(S::FutaRate, "0.6");
  c.Set(S::FutaMax, "7000");
  return c;
}

HandCheckEntry Bonus(Money gross, Money fwh, Money fica, Money mcare) {
  HandCheckEntry e;
  e.Day = {2026, 12, 18};
  e.Amounts[0] = gross;
  e.Amounts[static_cast<std::size_t>(YtdItem::kFwh)] = fwh;
  e.Amounts[static_cast<std::size_t>(YtdItem::kFica)] = fica;
  e.Amounts[static_cast<std::size_t>(YtdItem::kMcare)] = mcare;
  return e;
}

TEST(HandCheck, TheCheckAsItsLineHoldsIt) {
  PayrunRig r({AnnLee()}, FutaCompany());
  r.settings = FutaCompany();
  PayrollContext ctx = r.Context();
  TaxWageSums ytd{};
  ytd.fill(360000);
  ytd[Tax(TaxItem::kFuta)] = 680000;  // 200.00 left under FUTA's 7,000.00
  ctx.YtdWages = ytd;

  HandCheckEntry entry = Bonus(100000, 22000, 6200, 1450);
  const PaycheckEvent e = HandCheckFor(ctx, entry);
  EXPECT_TRUE(e.ByHand);
  EXPECT_EQ(e.PayDate, (Date{2026, 12, 18}));
  EXPECT_EQ(e.GrossWages, 100000);
  EXPECT_EQ(e.NetPay, 100000 - 22000 - 6200 - 1450);
  // Blank wages: the gross for the taxes Ann pays, nothing for a state and locals she has none of.
  const struct {
    TaxItem tax;
    Money wages;
  } want[] = {{TaxItem::kFwh, 100000},  {TaxItem::kSwh, 0},       {TaxItem::kLwh, 0},
              {TaxItem::kSdi, 0},       {TaxItem::kSui, 100000},  {TaxItem::kFuta, 100000},
              {TaxItem::kFica, 100000}, {TaxItem::kMcare, 100000}};
  for (const auto& w : want) EXPECT_EQ(e.SubjectWages[Tax(w.tax)], w.wages) << TaxItemKey(w.tax);
  EXPECT_EQ(e.TaxableWages[Tax(TaxItem::kFuta)], 20000);
  EXPECT_EQ(e.Futa, 120) << "0.6 % of the 200.00 left";
  EXPECT_EQ(e.CompanyFica, 6200);
  EXPECT_EQ(e.CompanyMcare, 1450);
  EXPECT_EQ(e.YtdBefore, (YtdAmounts{360000, 36000, 0, 0, 0, 0, 0, 22320, 5220}));
  EXPECT_EQ(e.LastPayDateBefore, "12/15/26");

  // Wages typed stand, for any tax; out of social security, blank ones are nothing there.
  r.record.Set(F::PayFica, "N");
  entry.Wages[Tax(TaxItem::kFwh)] = 95000;
  entry.WagesTyped[Tax(TaxItem::kFwh)] = true;
  entry.Wages[Tax(TaxItem::kSwh)] = 1000;
  entry.WagesTyped[Tax(TaxItem::kSwh)] = true;
  PayrollContext again = r.Context();
  const PaycheckEvent t = HandCheckFor(again, entry);
  EXPECT_EQ(t.SubjectWages[Tax(TaxItem::kFwh)], 95000);
  EXPECT_EQ(t.SubjectWages[Tax(TaxItem::kSwh)], 1000);
  EXPECT_EQ(t.SubjectWages[Tax(TaxItem::kFica)], 0);
  EXPECT_EQ(t.CompanyFica, 0);
}

// Booked into the totals and into the copies Clear Last Payroll restores: an undo of the last
// payroll afterwards keeps the check. A sum that does not fit books nothing.
TEST(HandCheck, BookedIntoTheTotalsAndTheirCopies) {
  EmployeeRecord ann = AnnLee();
  ann.Set(F::PrevYtdGross, "3200.00");
  ann.Set(F::PrevYtdFwh, "320.00");
  ann.Set(F::PrevLastPayDate, "12/08/26");
  PayrunRig r({ann});
  PayrollContext ctx = r.Context();
  const PaycheckEvent e = HandCheckFor(ctx, Bonus(100000, 22000, 6200, 1450));
  EmployeeRecord booked = ann;
  ASSERT_TRUE(BookHandCheck(booked, e));
  EXPECT_EQ(ReadYtd(booked, F::YtdGross).Cents, 460000);
  EXPECT_EQ(ReadYtd(booked, F::YtdFwh).Cents, 58000);
  EXPECT_EQ(ReadYtd(booked, F::YtdFica).Cents, 28520);
  EXPECT_EQ(booked.Get(F::LastPayDate), ann.Get(F::LastPayDate)) << "not a payroll";
  UndoLastPayroll(booked);
  EXPECT_EQ(ReadYtd(booked, F::YtdGross).Cents, 420000)
      << "3,200.00 before the last payroll + 1,000.00";
  EXPECT_EQ(ReadYtd(booked, F::YtdFwh).Cents, 54000);

  EmployeeRecord full = ann;
  ASSERT_TRUE(WriteYtd(full, F::YtdFica, "359999.99"));
  EmployeeRecord kept = full;
  EXPECT_FALSE(BookHandCheck(full, e));
  EXPECT_EQ(full, kept);
}

TEST(HandCheck, TheWindowRefusesWhatCannotBeBookedAndBooksTheRest) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> typed;  // Tabs from the date, then the text
    std::string line1;
  } cases[] = {
      {"no gross", {}, "Please Enter The Gross"},
      {"a date that does not exist", {{0, "02/30/26"}, {1, "100"}}, "Please Enter The Check's"},
      {"a negative tax", {{1, "100"}, {1, "-5"}}, "The Check's Amounts Cannot"},
      {"more withheld than paid", {{1, "100"}, {1, "150"}}, "You Cannot Write A Check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PayrunRig r;
    const std::string file = r.t.ReadFile("WAGELINE.TXT");
    for (const auto& [tabs, text] : c.typed) {
      r.Repeat(k::Tab(), tabs);
      r.Keys({k::CtrlBackspace()});
      r.Type(text);
    }
    r.Keys({k::CtrlEnter()});
    PayrunRig::Box box;
    r.SnapBox(box.line1, box.line2);
    r.Keys({k::Enter(), k::Esc()});
    r.Type("2");  // "2. Cancel changes and leave"
    PayrollContext ctx = r.Context();
    EXPECT_EQ(HandCheck(ctx), Key::kEsc);
    EXPECT_EQ(box.line1, c.line1);
    EXPECT_EQ(r.t.ReadFile("WAGELINE.TXT"), file);
    EXPECT_FALSE(r.t.FileExists("WAGELINE.JNL"));
  }

  // Booked: the record and the journal's line of a check by hand.
  PayrunRig r;
  r.Keys({k::Tab()});
  r.Type("1000");
  r.Keys({k::Tab()});
  r.Type("220");
  r.Keys({k::CtrlEnter()});
  r.Type("1");
  PayrollContext ctx = r.Context();
  EXPECT_EQ(HandCheck(ctx), Key::kCtrlEnter);
  r.Select(2);
  EXPECT_EQ(ReadYtd(r.record, F::YtdGross).Cents, 460000);
  EXPECT_EQ(ReadYtd(r.record, F::YtdFwh).Cents, 58000);
  const JournalContents j = ParseJournal(r.t.ReadFile("WAGELINE.JNL"));
  ASSERT_EQ(j.Entries.size(), 1u);
  const auto& p = std::get<PaycheckEvent>(j.Entries[0].Event);
  EXPECT_TRUE(p.ByHand);
  EXPECT_EQ(p.PayDate, (Date{2026, 12, 22})) << "the date offered is today's";
  EXPECT_EQ(p.Fwh, 22000);
  EXPECT_EQ(p.EmployeeNo, "0001");
}

}  // namespace
}  // namespace wl::payruntest
