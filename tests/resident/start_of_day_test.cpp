// What the first pop-up of a day says before the main menu: tax tables of an earlier year than
// the checks, and a journal line that start-up took back because its change never reached the
// employee file.
#include <gtest/gtest.h>

#include "data/record_journal.h"
#include "journal/journal_history.h"
#include "resident/scenario.h"
#include "resident/wageline.h"
#include "ui/number_text.h"

namespace wl {
namespace {

using test::Scenario;
namespace keys = test::keys;

auto HostMenu() { return test::Shows(10, 36, "Main Menu"); }
auto HintShown(Scenario& sc) { return test::Shows(sc.LastRow(), 37, "  F7-Payroll   "); }

// Pops up twice over the check screen: the first time a message box waits for a key (`line1`
// is the text it must show), the second time the menu comes at once.
void TwoPopUps(Scenario& sc, const std::string& line1, std::string& seen1, std::string& seen2) {
  sc.cues.Press(keys::Enter(), HostMenu());
  sc.cues.Press(keys::F(7), HintShown(sc));
  sc.cues.Do(
      [&](Machine&) {
        seen1 = std::string(TrimRight(sc.t.ScreenText(12, 25, 32)));
        seen2 = std::string(TrimRight(sc.t.ScreenText(13, 25, 32)));
      },
      test::RowHas(12, line1));
  sc.cues.Press(keys::Enter());
  sc.cues.Press(keys::Esc(), test::Flag(sc.menu.open));
  sc.cues.Press(keys::F(7), test::Both(HintShown(sc), [&](Machine&) { return !sc.menu.open; }));
  // The second pop-up goes straight to the menu: a box here would never see this key.
  sc.cues.Press(keys::Esc(), test::Flag(sc.menu.open));
  sc.cues.Press(keys::Esc(), test::Both(HintShown(sc), [&](Machine&) { return !sc.menu.open; }));
  sc.cues.Press(keys::Esc(), HostMenu());
}

std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

TEST(StartOfDay, TaxTablesOfAnEarlierYearAreNamedAtTheFirstPopUp) {
  Scenario sc;  // the checks are dated 12/22/26
  std::string tax = test::MinimalTaxFile();
  tax.replace(0, 4, "2025");
  sc.t.WriteFile("WAGELINE.DAT", tax);
  ASSERT_EQ(sc.Install(), 0);
  std::string line1, line2;
  TwoPopUps(sc, "WAGELINE.DAT Has 2025 Tables", line1, line2);
  EXPECT_EQ(sc.RunHost(), 0);
  EXPECT_TRUE(sc.cues.Done());
  EXPECT_EQ(Trim(line1), "WAGELINE.DAT Has 2025 Tables");
  EXPECT_EQ(Trim(line2), "But The Checks Are For 2026");
  EXPECT_EQ(sc.menu.calls, 2);
}

TEST(StartOfDay, AJournalLineNeverBookedIsTakenBackAtStartUp) {
  Scenario sc;
  EmployeeRecord ann = TemplateRecord();
  ApplyNewEmployeeSettings(ann, "01/05/26");
  ann.Set(EmployeeField::FullName, "Ann Lee");
  ann.Set(EmployeeField::Ssn, "111-11-1111");
  ann.Set(EmployeeField::YtdGross, "3600.00");
  const EmployeeRecord templ = TemplateRecord();
  sc.t.WriteFile("WAGELINE.TXT", std::string(templ.bytes.begin(), templ.bytes.end()) +
                                     std::string(ann.bytes.begin(), ann.bytes.end()));
  // The program ended after the paycheck's line, before Ann's record took the paycheck.
  PaycheckEvent p;
  p.PayDate = {2026, 12, 21};
  p.Ssn = "111-11-1111";
  p.Name = "Ann Lee";
  p.GrossPay = p.GrossWages = p.AdjustedGross = 40000;
  p.YtdBefore = RecordTotals(ann);
  const std::string line = JournalLine(p);
  sc.t.WriteFile("WAGELINE.JNL", line);
  ASSERT_EQ(sc.Install(), 0);
  const JournalHistory h = BuildHistory(ParseJournal(sc.t.ReadFile("WAGELINE.JNL")));
  ASSERT_EQ(h.Paychecks.size(), 1u);
  EXPECT_EQ(h.Paychecks[0].Fate, PaycheckFate::kVoided);

  std::string line1, line2;
  TwoPopUps(sc, "The Last Journal Line Was Not", line1, line2);
  EXPECT_EQ(sc.RunHost(), 0);
  EXPECT_TRUE(sc.cues.Done());
  EXPECT_EQ(Trim(line2), "Saved; It Is Now Taken Back");

  // A second start finds the journal in order and changes nothing.
  const std::string journal = sc.t.ReadFile("WAGELINE.JNL");
  EXPECT_EQ(RepairJournalTail(sc.dos(), {2026, 12, 22}), JournalRepair::kNothing);
  EXPECT_EQ(sc.t.ReadFile("WAGELINE.JNL"), journal);
}

// The last line stands for a change the file does hold, or the file cannot tell: nothing is done.
TEST(StartOfDay, ALineWhoseChangeIsInTheFileStays) {
  test::TestMachine t;
  EmployeeRecord ann = TemplateRecord();
  ann.Set(EmployeeField::FullName, "Ann Lee");
  ann.Set(EmployeeField::YtdGross, "4000.00");
  const EmployeeRecord templ = TemplateRecord();
  t.WriteFile("WAGELINE.TXT", std::string(templ.bytes.begin(), templ.bytes.end()) +
                                  std::string(ann.bytes.begin(), ann.bytes.end()));
  PaycheckEvent booked;
  booked.PayDate = {2026, 12, 21};
  booked.Name = "Ann Lee";
  booked.GrossWages = 40000;
  booked.YtdBefore = {360000, 0, 0, 0, 0, 0, 0, 0, 0};
  YtdEditEvent other_totals{
      {2026, 12, 21}, "", "Ann Lee", {100, 0, 0, 0, 0, 0, 0, 0, 0}, {200, 0, 0, 0, 0, 0, 0, 0, 0}};
  PaycheckEvent nobody = booked;
  nobody.Name = "Bo Yu";
  for (const std::string& last :
       {JournalLine(booked), JournalLine(other_totals), JournalLine(nobody)}) {
    t.WriteFile("WAGELINE.JNL", last);
    EXPECT_EQ(RepairJournalTail(t.m->dos(), {2026, 12, 22}), JournalRepair::kNothing) << last;
    EXPECT_EQ(t.ReadFile("WAGELINE.JNL"), last);
  }
}

}  // namespace
}  // namespace wl

namespace wl {
namespace {

// The kinds of lines of each tax's wages at the end of the journal: a delete or a check written
// by hand that the file does not show is taken back; opening balances change nothing in the file
// and always stay.
TEST(StartOfDay, DeletesAndChecksByHandNeverMadeAreTakenBack) {
  EmployeeRecord ann = TemplateRecord();
  ann.Set(EmployeeField::FullName, "Ann Lee");
  ann.Set(EmployeeField::Ssn, "111-11-1111");
  ann.Set(EmployeeField::YtdGross, "4000.00");
  const YtdAmounts totals = RecordTotals(ann);
  const EmployeeRecord templ = TemplateRecord();
  const std::string with_ann = std::string(templ.bytes.begin(), templ.bytes.end()) +
                               std::string(ann.bytes.begin(), ann.bytes.end());
  const std::string without = std::string(templ.bytes.begin(), templ.bytes.end());
  const DeleteEvent deleted{{2026, 12, 21}, "111-11-1111", "Ann Lee", "", totals, ""};
  PaycheckEvent hand;
  hand.ByHand = true;
  hand.PayDate = {2026, 12, 21};
  hand.Ssn = "111-11-1111";
  hand.Name = "Ann Lee";
  hand.GrossPay = hand.GrossWages = hand.AdjustedGross = 50000;
  hand.YtdBefore = totals;
  PaycheckEvent hand_booked = hand;
  hand_booked.YtdBefore[0] -= 50000;
  const OpeningEvent opening{{2026, 12, 21}, "111-11-1111", "Ann Lee", "", totals, {}, {}};
  struct Case {
    const char* what;
    std::string file, last;
    JournalRepair repair;
  };
  const Case cases[] = {
      {"a delete of an employee still in the file", with_ann, JournalLine(deleted),
       JournalRepair::kTakenBack},
      {"a delete made", without, JournalLine(deleted), JournalRepair::kNothing},
      {"a check by hand not in the totals", with_ann, JournalLine(hand), JournalRepair::kTakenBack},
      {"a check by hand in the totals", with_ann, JournalLine(hand_booked),
       JournalRepair::kNothing},
      {"opening balances", with_ann, JournalLine(opening), JournalRepair::kNothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestMachine t;
    t.WriteFile("WAGELINE.TXT", c.file);
    t.WriteFile("WAGELINE.JNL", c.last);
    EXPECT_EQ(RepairJournalTail(t.m->dos(), {2026, 12, 22}), c.repair);
    const JournalContents j = ParseJournal(t.ReadFile("WAGELINE.JNL"));
    EXPECT_EQ(j.Entries.size(), c.repair == JournalRepair::kTakenBack ? 2u : 1u);
  }
}

}  // namespace
}  // namespace wl
