// Overtime and cash tips through the Compute Payroll screen: the qualified overtime of the
// employee's overtime rate journaled with the check; cash tips typed in their window (Ctrl-T),
// taxed with the wages, taken back from the net, booked to their own category and account and
// journaled with the employee's tipped occupation codes and what of their taxes the pay could
// not cover.
#include <gtest/gtest.h>

#include "data/employee_extras.h"
#include "journal/journal_reader.h"
#include "payrun/payrun_rig.h"

namespace wl::payruntest {
namespace {

namespace k = test::keys;

JournalContents JournalOf(PayrunRig& r) {
  return ParseJournal(r.t.FileExists("WAGELINE.JNL") ? r.t.ReadFile("WAGELINE.JNL") : "");
}

// The employee numbered 0001 with these values in WAGELINE.EMX.
void GiveExtras(PayrunRig& r, const EmployeeExtras& extras) {
  EmployeeRecord e = r.record;
  e.Set(F::EmployeeNo, "0001");
  ASSERT_TRUE(WriteEmployee(r.file, 2, e));
  r.Select(2);
  CompanionFile f;
  SetNumberCount(f, 1);
  PutExtras(f, "0001", extras);
  ASSERT_TRUE(WriteEmployeeExtras(r.t.m->dos(), f));
}

PaycheckEvent OnlyPaycheck(const JournalContents& j) {
  EXPECT_EQ(j.Entries.size(), 1u);
  return j.Entries.empty() ? PaycheckEvent{} : std::get<PaycheckEvent>(j.Entries[0].Event);
}

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

// A weekly employee with 45 hours, 40 at 20.00 and 5 at 30.00 marked as overtime.
TEST(OvertimeTipsPayroll, TheOvertimeRateJournalsItsQualifiedOvertime) {
  for (const char* rate : {"2", ""}) {
    SCOPED_TRACE(rate);
    EmployeeRecord e = AnnLee();
    e.Set(F::PayRate1, "20.00");
    e.Set(F::PayRate2, "30.00");
    e.Set(F::Rate2Hours, "5");
    PayrunRig r({e});
    GiveExtras(r, EmployeeExtras{{{"ot.rate", rate}}});
    r.Keys({k::CtrlEnter()});
    EXPECT_EQ(r.Run(), Key::kCtrlEnter);
    const PaycheckEvent p = OnlyPaycheck(JournalOf(r));
    EXPECT_EQ(p.GrossPay, 95000);
    EXPECT_EQ(p.QualifiedOvertime, rate[0] ? 5000 : 0);
    const std::string line = r.t.ReadFile("WAGELINE.JNL");
    EXPECT_EQ(line.find("\tqoc=") != std::string::npos, rate[0] != '\0') << line;
  }
}

// A server with 120.00 of cash tips: tax on the wages and the tips, the net pay less the tips'
// taxes, the tips on their own lines of the check and in the journal.
TEST(OvertimeTipsPayroll, CashTipsAreTaxedBookedAndJournaled) {
  PayrunRig r;  // Ann Lee: 40 hours at 10.00, the simple file (10 % FWH, 6.2 %, 1.45 %)
  GiveExtras(r, EmployeeExtras{{{"tips.occupations", "102,101"}}});
  std::string row10, window;
  r.Keys({k::Ctrl('T')});
  r.BeforeNextKey([&] { window = r.Trim(r.t.ScreenText(9, 21, 39)); });
  r.Type("120");
  r.Keys({k::CtrlEnter()});
  r.Snap(row10, 10, 27, 22);
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(window, "Cash Tips");
  EXPECT_EQ(row10, "Ctrl-T Tips $   120.00");

  // 520.00 taxed: FWH 52.00, FICA 32.24, MCARE 7.54; the check pays 400.00 less them.
  EXPECT_EQ(r.pay.FwhAmount, 5200);
  EXPECT_EQ(r.pay.FicaAmount, 3224);
  EXPECT_EQ(r.pay.McareAmount, 754);
  EXPECT_EQ(r.pay.NetPay, 40000 - 5200 - 3224 - 754);
  const std::string& keys = r.feed.PendingKeys;
  EXPECT_NE(keys.find("\rPayroll:Tips\tCash Tips Reported\t120.00\r"
                      "[Payroll-TIPS]\tCash Tips Reported\t-120.00\r"),
            std::string::npos)
      << keys;
  EXPECT_EQ(SplitTotal(keys), r.pay.NetPay) << "the tips' lines add up to 0";
  EXPECT_EQ(r.Stored(2).Get(F::YtdGross), "4000.00  ") << "the tips are not paid";
  EXPECT_EQ(r.Stored(2).Get(F::YtdFica), "255.44 ");

  const PaycheckEvent p = OnlyPaycheck(JournalOf(r));
  EXPECT_EQ(p.Tips, 12000);
  EXPECT_EQ(p.TipOccupations, "102,101");
  EXPECT_EQ(p.GrossWages, 40000);
  EXPECT_EQ(p.SubjectWages[Tax(TaxItem::kFica)], 52000);
  EXPECT_EQ(p.SubjectWages[Tax(TaxItem::kFwh)], 52000);
  EXPECT_EQ(p.Uncollected, TaxWages{});
}

// Tips whose taxes the pay cannot cover: the check is written for 0.00, and the journal says what
// was not withheld.
TEST(OvertimeTipsPayroll, WhatThePayCannotCoverIsJournaledAsUncollected) {
  EmployeeRecord e = AnnLee();
  e.Set(F::Rate1Hours, "5");  // 50.00
  PayrunRig r({e});
  r.Keys({k::Ctrl('T')});
  r.Type("800");
  r.Keys({k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Run(), Key::kCtrlEnter);
  EXPECT_EQ(r.pay.NetPay, 0);
  const PaycheckEvent p = OnlyPaycheck(JournalOf(r));
  EXPECT_EQ(p.Uncollected[Tax(TaxItem::kFwh)], 8000);
  EXPECT_EQ(p.Uncollected[Tax(TaxItem::kMcare)], 1160);
  EXPECT_EQ(p.Uncollected[Tax(TaxItem::kFica)], 843);
  EXPECT_EQ(p.Fica, 4427);
  EXPECT_EQ(p.CompanyFica, 5270);
  EXPECT_EQ(p.TipOccupations, "") << "none given";
}

// Values kept in WAGELINE.EMX that do not read are refused before the screen opens.
TEST(OvertimeTipsPayroll, KeptValuesThatDoNotReadAreRefused) {
  struct Case {
    const char* key;
    const char* value;
    const char* line1;
  } cases[] = {{"ot.rate", "7", "Overtime Or Tips Damaged For"},
               {"tips.occupations", "1O2", "Overtime Or Tips Damaged For"},
               {"il.line2", "9", "Certificate Line Damaged For"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    PayrunRig r;
    GiveExtras(r, EmployeeExtras{{{c.key, c.value}}});
    const PayrunRig::Box box = r.RefusedOnOpening();
    EXPECT_EQ(box.line1, c.line1);
    EXPECT_EQ(box.line2, "Ann Lee");
  }
}

}  // namespace
}  // namespace wl::payruntest
