// Each tax's wages on Edit Employee: the window beside Edit Year to Date (Tab from the last total
// moves into it and out again, a change of the gross moves every wage, done or Esc in either
// closes both), the same window alone as Opening Balances (Ctrl-B), what it says when the wages
// are not the journal's alone, and what reaches the employee's wages when Edit Employee is done.
#include <gtest/gtest.h>

#include <string>

#include "screen_rig.h"
#include "screens/edit_employee.h"
#include "ui/cp437.h"

namespace wl {
namespace {

using test::EmployeeRig;
namespace k = test::keys;
using F = EmployeeField;

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

struct WagesRig : EmployeeRig {
  EmployeeWages wages;
  WagesRig() {
    record.Set(F::YtdGross, "1000.00");
    wages.Shown = true;
    wages.FromJournal = true;
    wages.Before.fill(100000);
    wages.Before[Tax(TaxItem::kFica)] = 80000;
    wages.After = wages.Before;
    ctx.wages = &wages;
  }
};

TEST(WagesWindow, BesideEditYearToDateTabMovesIntoItAndBack) {
  WagesRig r;
  std::string title, fwh, mcare, ytd_title, hint;
  r.Keys({k::Ctrl('Y')});
  r.BeforeNextKey([&] {
    title = r.Row(6, 57, 16);
    fwh = r.Row(9, 57, 18);
    mcare = r.Row(16, 57, 18);
    ytd_title = r.Row(6, 32, 17);
    hint = r.Row(18, 39, 12);
  });
  // The gross raised by 500.00 moves every wage; Tab past YTD MCARE into the wages, where social
  // security's is typed; Tab past MCARE's wages back to the gross, done closes both.
  r.Type("1500");
  r.Tabs(8 + 1 + 6);  // to YTD MCARE, into the wages, on to FICA's
  r.Keys({k::CtrlBackspace()});
  r.Type("1234.56");
  r.Tabs(2);  // FICA's wages, then past MCARE's: back to YTD Gross
  std::string back_on;
  r.BeforeNextKey([&] { back_on = std::to_string(r.f.CurrentSlot); });
  r.Keys({k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(title, "Each Tax's Wages");
  EXPECT_EQ(ytd_title, "Edit Year to Date") << "the described window keeps its cells";
  EXPECT_EQ(hint, "Ctrl" + std::string(cp437::kEnterSymbol) + " Done");
  EXPECT_EQ(fwh, "FWH   $: 1000.00  ");
  EXPECT_EQ(mcare, "MCARE $: 1000.00  ");
  EXPECT_EQ(back_on, "47");
  EXPECT_EQ(r.record.Get(F::YtdGross), "1500.00  ");
  EXPECT_EQ(r.wages.After[Tax(TaxItem::kFwh)], 150000);
  EXPECT_EQ(r.wages.After[Tax(TaxItem::kFica)], 123456);
  EXPECT_EQ(r.wages.After[Tax(TaxItem::kMcare)], 150000);
  EXPECT_EQ(r.wages.Before[Tax(TaxItem::kFwh)], 100000) << "what they were is kept";
}

// Shift-Tab from the gross goes to the last wage; the gross lowered below the wages takes them
// to nothing, never below. Without the employee's wages (the template) the window is not there.
TEST(WagesWindow, ShiftTabAndAGrossLoweredPastNothing) {
  WagesRig r;
  r.Keys({k::Ctrl('Y'), k::CtrlBackspace()});
  r.Type("100");
  r.Keys({k::ShiftTab()});
  std::string on;
  r.BeforeNextKey([&] { on = std::to_string(r.f.CurrentSlot); });
  r.Keys({k::Esc(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(on, std::to_string(kWagesLastSlot));
  EXPECT_EQ(r.wages.After[Tax(TaxItem::kFwh)], 10000);
  EXPECT_EQ(r.wages.After[Tax(TaxItem::kFica)], 0);

  EmployeeRig plain;
  std::string right;
  plain.Pattern();
  plain.Keys({k::Ctrl('Y')});
  plain.BeforeNextKey([&] { right = plain.Row(9, 57, 18); });
  plain.Keys({k::Esc(), k::Esc()});
  EXPECT_EQ(plain.Edit(), Key::kEsc);
  EXPECT_EQ(right.find("FWH"), std::string::npos) << right;
}

TEST(WagesWindow, OpeningBalancesSayWhatTheWagesStandOn) {
  struct Case {
    const char* what;
    bool from_journal;
    Money unexplained;
    std::string note;
  } cases[] = {
      {"the journal's alone", true, 0, "                      "},
      {"no line gives them", false, 100000, "Gross counts for each "},
      {"a gross beyond them", true, 300000, "Off-journal    3000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WagesRig r;
    r.wages.FromJournal = c.from_journal;
    r.wages.Unexplained = c.unexplained;
    std::string title, note, hint;
    r.Keys({k::Ctrl('B')});
    r.BeforeNextKey([&] {
      title = r.Row(6, 57, 16);
      note = r.Row(8, 55, 22);
    });
    r.Keys({k::Esc()});
    r.BeforeNextKey([&] { hint = r.Row(18, 43, 23); });
    r.Keys({k::Esc()});
    EXPECT_EQ(r.Edit(), Key::kEsc);
    EXPECT_EQ(title, "Opening Balances");
    EXPECT_EQ(note, c.note);
    EXPECT_EQ(hint, "Ctrl-B Opening Balances");
  }
}

// A wage below nothing is refused on the spot; Esc in Edit Employee leaves the wages as they
// were, done takes the typed ones.
TEST(WagesWindow, OpeningBalancesAreKeptOnlyWhenEditEmployeeIsDone) {
  for (bool done : {false, true}) {
    SCOPED_TRACE(done ? "done" : "cancelled");
    WagesRig r;
    r.Keys({k::Ctrl('B')});
    r.Tabs(6);  // FICA's wages
    r.Keys({k::CtrlBackspace()});
    r.Type("-5");
    r.Keys({k::Tab()});
    std::string message;
    r.BeforeNextKey([&] { message = r.Row(21); });
    r.Keys({k::CtrlBackspace()});
    r.Type("700");
    r.Keys({k::CtrlEnter()});
    if (done) {
      r.Keys({k::CtrlEnter()});
    } else {
      r.Keys({k::Esc()});
      r.Type("2");  // "2. Cancel changes and leave"
    }
    EXPECT_EQ(r.Edit(), done ? Key::kCtrlEnter : Key::kEsc);
    EXPECT_NE(message.find("Please enter a valid amount."), std::string::npos) << message;
    EXPECT_EQ(r.wages.After[Tax(TaxItem::kFica)], done ? 70000 : 80000);
  }
}

// The template has no wages of its own: Ctrl-B says so.
TEST(WagesWindow, TheTemplateHasNoOpeningBalances) {
  EmployeeRig r;
  std::string line1, line2;
  r.Keys({k::Ctrl('B')});
  r.SnapBox(line1, line2);
  r.Keys({k::Enter(), k::Esc()});
  EXPECT_EQ(r.Edit(false, true), Key::kEsc);
  EXPECT_EQ(line1, "Opening Balances Are Kept");
  EXPECT_EQ(line2, "For Employees Only.");
}

}  // namespace
}  // namespace wl
