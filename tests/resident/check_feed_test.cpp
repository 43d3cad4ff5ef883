// A whole check typed into the host TILLBOX by the key feeder: the example check of the check
// transaction, from each place where the pop-up opens, on both check forms, and a check that the
// host stops because it does not know an account.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/tillbox.h"
#include "platform/bios.h"
#include "resident/scenario.h"
#include "resident/wageline.h"
#include "ui/number_text.h"
#include "ui/screen.h"

namespace wl {
namespace {

using test::CueFrontend;
using test::Scenario;
namespace keys = test::keys;

// What the check transaction does at its end: compose, lock the keyboard, hand over.
MainMenuExit WriteCheck(Wageline& w, const std::vector<std::string>& address) {
  int row = CursorRow(w.Screen);
  int col = CursorCol(w.Screen);
  std::string prefix = row == 5 && col == 52 ? "\t" : row == 21 && col == 4 ? "\t\t" : "";
  w.Feed.PendingKeys = test::ExampleCheckKeys(prefix, w.CheckFormExtraTab, address);
  w.Feed.FeedLen = static_cast<int>(w.Feed.PendingKeys.size()) + 1;
  MaskKeyboardIrq(w.Screen);
  w.Feed.FeedPos = 1;
  w.Feed.FeedIdle = false;
  return MainMenuExit::kCheckWritten;
}

using test::Lines;

CueFrontend::Condition HostMenu() { return test::Shows(10, 36, "Main Menu"); }

struct FeedCase {
  const char* name;
  std::vector<KeyEvent> position;  // keys from the payee to where F7 is pressed
  int row, col;
  bool message_form;
  std::vector<std::string> address;
};

class ExampleCheckTyped : public ::testing::TestWithParam<FeedCase> {};

TEST_P(ExampleCheckTyped, LandsInTheHostFieldsAndIsRecorded) {
  const FeedCase& c = GetParam();
  Scenario sc;
  if (c.message_form) sc.t.WriteFile("TILLBOX.CFG", "CHECKFORM=MESSAGE\r\n");
  ASSERT_EQ(sc.Install(), 0);
  int16_t list_current_at_next_popup = 0;
  bool masked_at_next_popup = true;
  sc.menu.body = [&](Wageline& w) {
    if (sc.menu.calls == 1) return WriteCheck(w, c.address);
    list_current_at_next_popup = w.Menu.ListCurrent;
    masked_at_next_popup = w.m.KeyboardIrqMasked();
    return MainMenuExit::kEsc;
  };
  const auto hint = test::Shows(sc.LastRow(), 37, "  F7-Payroll   ");
  sc.cues.Press(keys::Enter(), HostMenu());
  for (const KeyEvent& k : c.position) sc.cues.Press(k, hint);
  sc.cues.Press(keys::F(7), test::Both(hint, test::CursorAt(c.row, c.col)));
  sc.cues.Press(keys::Esc(), [&](Machine&) { return sc.menu.calls == 2 && !sc.menu.open; });
  sc.cues.Press(keys::Esc(), HostMenu());
  ASSERT_EQ(sc.RunHost(), 0);

  EXPECT_EQ(sc.menu.calls, 2) << "the next blank check opens the pop-up again";
  EXPECT_EQ(list_current_at_next_popup, 3) << "with the next employee selected";
  EXPECT_FALSE(masked_at_next_popup);

  std::string address;
  for (const std::string& line : c.address) address += "\t" + line;
  std::vector<std::string> expected = {
      "C\t12/22/26\tAnn Lee\t329.40\tWeekly pay\tAnn Lee" + address,
      "S\tPayroll:Gross\tYTD Gross Wages $4000.00\t400.00",
      "S\t[Payroll-FWH]\tYTD Federal Tax $400.00\t-40.00",
      "S\t[Payroll-FICA]\tYTD Social Sec. $248.00\t-24.80",
      "S\t[Payroll-MCARE]\tYTD Medicare    $58.00\t-5.80",
      "S\t\tTotal Hours     :40.00\t",  // a memo-only line has no amount
      "S\tPayroll:Comp FICA\tCompany FICA\t24.80",
      "S\t[Payroll-FICA]\tCompany FICA\t-24.80",
      "S\tPayroll:Comp MCARE\tCompany MCARE\t5.80",
      "S\t[Payroll-MCARE]\tCompany MCARE\t-5.80"};
  std::vector<std::string> reg = Lines(sc.t.ReadFile("TILLBOX.REG"));
  EXPECT_EQ(reg, expected);
  Money total = 0;
  for (const std::string& line : reg)
    if (line.starts_with("S\t")) total += ScaledValue(line.substr(line.rfind('\t') + 1), 2);
  EXPECT_EQ(total, 32940);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, ExampleCheckTyped,
    ::testing::Values(
        FeedCase{"Payee", {}, 7, 17, false, {"12 Oak St", "Town, ST 12345"}},
        FeedCase{"Date", {keys::ShiftTab()}, 5, 52, false, {"12 Oak St", "Town, ST 12345"}},
        FeedCase{"Category",
                 {keys::ShiftTab(), keys::ShiftTab()},
                 21,
                 4,
                 false,
                 {"12 Oak St", "Town, ST 12345"}},
        FeedCase{"MessageForm", {}, 7, 17, true, {"12 Oak St", "Town, ST 12345"}},
        FeedCase{"MessageFormFromTheDate",
                 {keys::ShiftTab()},
                 5,
                 52,
                 true,
                 {"12 Oak St", "Town, ST 12345"}},
        FeedCase{"FourAddressLines", {}, 7, 17, false, {"12 Oak St", "Suite 4", "Town, ST 12345"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckFeed, AHostQuestionStopsTheFeedAndTheNextPopUpShowsOnlyTheNotice) {
  Scenario sc;
  std::string names;
  for (const std::string& n : StandardPayrollNames())
    if (n != "[Payroll-FICA]") names += n + "\r\n";
  sc.t.WriteFile("TILLBOX.CAT", names);
  ASSERT_EQ(sc.Install(), 0);
  sc.menu.body = [&](Wageline& w) { return WriteCheck(w, {"12 Oak St", "Town, ST 12345"}); };
  const auto hint = test::Shows(sc.LastRow(), 37, "  F7-Payroll   ");
  sc.cues.Press(keys::Enter(), HostMenu());
  sc.cues.Press(keys::F(7), hint);
  // The pop-up comes at the first safe tick after the host asked its question.
  bool masked_during_notice = true;
  sc.cues.Do([&](Machine& m) { masked_during_notice = m.KeyboardIrqMasked(); },
             test::RowHas(7, "Check Processing Stopped!"));
  sc.cues.Press(keys::Enter());
  // The host's question is there again after the notice; the user declines, deletes the check.
  std::string question;
  sc.cues.Do(
      [&](Machine&) { question = sc.t.ScreenText(14, 10, 40) + sc.t.ScreenText(15, 10, 40); },
      [&](Machine& m) {
        return test::RowHas(16, "Add it to the list (Y/N)?")(m) && test::CursorAt(16, 36)(m);
      });
  sc.cues.Press(test::Ascii('n'));
  sc.cues.Press(keys::Esc(), test::RowHas(11, "Split Transaction"));
  sc.cues.Press(keys::Ctrl('d'),
                [&](Machine& m) { return !test::RowHas(11, "Split Transaction")(m); });
  sc.cues.Press(keys::Esc(), test::Shows(7, 17, "       "));
  sc.cues.Press(keys::Esc(), HostMenu());
  ASSERT_EQ(sc.RunHost(), 0);

  EXPECT_NE(question.find("Account not in the list"), std::string::npos) << question;
  EXPECT_NE(question.find("[Payroll-FICA]"), std::string::npos) << question;
  EXPECT_FALSE(masked_during_notice) << "the feeder unlocked the keyboard when it stopped";
  EXPECT_EQ(sc.menu.calls, 1) << "the stopped-check pop-up shows no main menu";
  EXPECT_FALSE(sc.t.FileExists("TILLBOX.REG"));
  EXPECT_FALSE(sc.t.FileExists("WAGELINE.$$1"));
}

}  // namespace
}  // namespace wl
