#include "screens/edit_employee.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_rig.h"
#include "tax/tax_test_support.h"
#include "ui/cp437.h"
#include "ui/number_text.h"

namespace wl {
namespace {

using test::ScreenRig;
namespace k = test::keys;
using F = EmployeeField;

using Rig = test::EmployeeRig;
using test::Trim;
using test::ValidEmployee;

TEST(EditEmployee, OpensWithTheFormAndClosesRestoringTheScreen) {
  Rig r;
  r.Pattern();
  const std::string before = r.Video();
  r.record.Set(F::Memo, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  std::vector<std::string> rows(26);
  int cursor_row = 0, cursor_col = 0;
  r.BeforeNextKey([&] {
    for (int row = 1; row <= 25; ++row) rows[static_cast<std::size_t>(row)] = r.Row(row);
    cursor_row = CursorRow(r.s);
    cursor_col = CursorCol(r.s);
  });
  r.Keys({k::Esc()});
  EXPECT_EQ(r.Edit(), Key::kEsc) << "no change: Esc leaves without asking";

  EXPECT_EQ(rows[4].substr(33, 13), "Edit Employee");
  EXPECT_EQ(rows[20].substr(2, 76), std::string(76, cp437::kHorizontal));
  std::string row21 = "Esc-Cancel" + std::string(52, ' ') + "Ctrl" +
                      std::string(cp437::kEnterSymbol) + " Done";
  row21.replace(static_cast<std::size_t>(test::CentredCol(kEditEmployeeHint) - 4),
                kEditEmployeeHint.size(), kEditEmployeeHint);
  // The Form W-4 key stands two blanks before the SDI/LWH and YTD keys, which keep their cells;
  // the pre-tax deductions key follows them with a blank on either side, before "Done".
  row21.replace(static_cast<std::size_t>(16 - 4), 10, "Ctrl-W W-4");
  row21.replace(static_cast<std::size_t>(55 - 4), 10, "Ctrl-D Ded");
  EXPECT_EQ(rows[21].substr(3, 74), row21);
  EXPECT_EQ(rows[21].substr(15, 38), "Ctrl-W W-4  Ctrl-S SDI/LWH  Ctrl-Y YTD");
  EXPECT_EQ(rows[21].substr(53, 24),
            " Ctrl-D Ded Ctrl" + std::string(cp437::kEnterSymbol) + " Done");
  EXPECT_EQ(rows[6].substr(3, 37), "Full Name: Ann Zed" + std::string(19, ' '));
  EXPECT_EQ(rows[11].substr(8, 29), "Memo: ABCDEFGHIJKLMNOPQRSTUVW") << "Memo is edited 23 wide";
  EXPECT_EQ(rows[11][37], ' ');
  EXPECT_EQ(rows[13].substr(9, 5), "SSN: ");
  EXPECT_EQ(rows[6].substr(42, 14), "Hire Date   : ");
  EXPECT_EQ(rows[17].substr(60, 6), "Misc: ");
  EXPECT_EQ(rows[19].substr(3, 11), "Pay FUTA: Y");
  EXPECT_EQ(rows[12].substr(42, 10), "Pay FWH: Y");
  EXPECT_EQ(rows[12].substr(60, 16), "Filing Status: S");
  EXPECT_EQ(cursor_row, 6);
  EXPECT_EQ(cursor_col, 15);

  EXPECT_TRUE(r.Video() == before) << "the whole screen comes back";
  for (const FormField& field : r.f.Slots) EXPECT_TRUE(field.label.empty() && field.value.empty());
  EXPECT_EQ(r.record.Get(F::Memo), "ABCDEFGHIJKLMNOPQRSTUVWXYZ") << "nothing packed on Esc";
}

TEST(EditEmployee, DonePacksEveryFormFieldIntoTheRecord) {
  Rig r;
  r.record.Set(F::Memo, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  r.record.Set(F::Class, "123456789012345");
  r.record.Set(F::YtdGross, "10.00");
  r.Keys({k::CtrlBackspace()});
  r.Type("Bob Young");
  r.Keys({k::Enter()});
  r.Type("1 Main St");
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(r.record.Trimmed(F::FullName), "Bob Young");
  EXPECT_EQ(r.record.Trimmed(F::Address1), "1 Main St");
  EXPECT_EQ(r.record.Get(F::Memo), "ABCDEFGHIJKLMNOPQRSTUVW   ") << "23 of 26 kept";
  EXPECT_EQ(r.record.Get(F::Class), "12345678901    ") << "11 of 15 kept";
  EXPECT_EQ(r.record.Trimmed(F::YtdGross), "10.00") << "sub-screen slots go back too";
  EXPECT_EQ(r.record.Get(F::LastPayDate), TemplateRecord().Get(F::LastPayDate))
      << "fields outside the form stay";
}

// Esc after a change asks; "1" saves as done does, "2" and Esc in the menu discard.
TEST(EditEmployee, EscAfterAChangeAsksLeavingTransaction) {
  struct Case {
    std::vector<KeyEvent> change;
    KeyEvent answer;
    KeyCode result;
    std::string name;
  } cases[] = {
      {{k::CtrlBackspace()}, test::Ascii('2'), Key::kEsc, "Ann Zed"},
      {{k::CtrlBackspace()}, k::Esc(), Key::kEsc, "Ann Zed"},
      {{k::CtrlBackspace()}, test::Ascii('1'), Key::kCtrlEnter, ""},
      {{test::Ascii('B')}, test::Ascii('1'), Key::kCtrlEnter, "Bnn Zed"},
  };
  for (const Case& c : cases) {
    Rig r;
    for (const KeyEvent& e : c.change) r.t.keys.Push(e);
    r.Keys({k::Esc()});
    std::string title;
    r.SnapMenu(title);
    r.t.keys.Push(c.answer);
    EXPECT_EQ(r.Edit(), c.result);
    EXPECT_EQ(title, "Leaving Transaction");
    EXPECT_EQ(r.record.Trimmed(F::FullName), c.name);
  }
}

// Done on an employee whose fields are set to `fields`: the message box and the field the user
// is sent to, or the employee accepted.
struct DoneCase {
  std::vector<std::pair<F, std::string>> fields;
  int slot;  // the field the user is sent to; -1 when accepted
  std::string line1, line2;
};
void ExpectDone(Rig& r, const DoneCase& c) {
  for (const auto& [field, value] : c.fields) r.record.Set(field, value);
  const EmployeeRecord before = r.record;
  r.Keys({k::CtrlEnter()});
  std::string line1 = "none", line2 = "none";
  r.SnapBox(line1, line2);
  r.Keys({test::Ascii('x'), k::Esc()});
  KeyCode result = r.Edit();
  if (c.slot < 0) {
    EXPECT_EQ(result, Key::kCtrlEnter);
    EXPECT_EQ(r.t.keys.Pending(), 2u) << "no message box";
  } else {
    EXPECT_EQ(result, Key::kEsc);
    EXPECT_EQ(line1, c.line1);
    EXPECT_EQ(line2, c.line2);
    EXPECT_EQ(r.f.CurrentSlot, c.slot) << "the user continues in the named field";
    EXPECT_EQ(r.record, before);
  }
}

// The checks of done, in their order and precedence, on an employee that is not the template.
TEST(EditEmployee, DoneChecksTheEmployee) {
  const DoneCase cases[] = {
      {{{F::FwhFilingStatus, " "}}, 25, "Please Enter Filing Status.", ""},
      {{{F::FwhFilingStatus, "X"}}, 25, "Please Enter Filing Status.", ""},
      {{{F::PayFwh, "N"}, {F::FwhFilingStatus, " "}}, -1, "", ""},
      {{{F::SwhTable, "CA"}}, 29, "Please Enter Filing Status.", ""},
      {{{F::SwhTable, "CA"}, {F::SwhFilingStatus, "M"}}, -1, "", ""},
      {{{F::CommissionPct, "150"}}, 12, "Please Enter Commission Rate", "Below 100 Percent."},
      {{{F::CommissionPct, "100"}}, 12, "Please Enter Commission Rate", "Below 100 Percent."},
      {{{F::CommissionPct, "100.5"}}, 12, "Please Enter Commission Rate", "Below 100 Percent."},
      {{{F::CommissionPct, "99.5"}}, -1, "", ""},
      {{{F::CommissionPct, "99.99"}}, -1, "", ""},
      {{{F::EmployeeDed1, "25"}}, 21, "Please Enter Tillbox", "Account Suffix."},
      {{{F::EmployeeDed1, "25"}, {F::EmployeeDed1Acct, "MED"}}, -1, "", ""},
      {{{F::EmployeeDed1, "-25"}}, -1, "", ""},
      {{{F::EmployeeDed1, "0"}}, -1, "", ""},
      {{{F::EmployeeDed2, "5%"}}, 23, "Please Enter Tillbox", "Account Suffix."},
      {{{F::EmployeeDed1, "25"}, {F::EmployeeDed2, "5"}},
       21,
       "Please Enter Tillbox",
       "Account Suffix."},
      // The missing account is named before a missing filing status or a high commission.
      {{{F::FwhFilingStatus, " "}, {F::EmployeeDed1, "25"}},
       21,
       "Please Enter Tillbox",
       "Account Suffix."},
      {{{F::CommissionPct, "150"}, {F::EmployeeDed2, ".1"}},
       23,
       "Please Enter Tillbox",
       "Account Suffix."},
      {{{F::FwhFilingStatus, " "}, {F::SwhTable, "CA"}, {F::CommissionPct, "150"}},
       25,
       "Please Enter Filing Status.",
       ""},
  };
  for (const DoneCase& c : cases) {
    SCOPED_TRACE(c.slot);
    Rig r;
    ExpectDone(r, c);
  }
}

// A rig whose WAGELINE.DAT is the shipped one, with TableBlock as large as start-up reserves it.
struct ShippedRig : Rig {
  ShippedRig() {
    std::vector<uint8_t> file = taxtest::ShippedTaxFile();
    t.WriteFile("WAGELINE.DAT", std::string(file.begin(), file.end()));
    uint16_t size = static_cast<uint16_t>(file[14] | (file[15] << 8));
    tax.TableBlockBytes = size;
    tax.TableBlock = t.m->dos().Allocate(static_cast<uint16_t>((size + 512) / 16 + 1)).value;
  }
};

// A state table that states what it takes names the field it refuses, and the user continues in
// that field; its own filing status letters are taken.
TEST(EditEmployee, TheStateTableChecksTheInputsItNeeds) {
  const DoneCase cases[] = {
      {{{F::SwhTable, "CT"}, {F::SwhFilingStatus, "C"}}, -1, "", ""},
      {{{F::SwhTable, "CT"}, {F::SwhFilingStatus, "S"}},
       29,
       "Check Filing Status For CT:",
       "CT-W4 Code: A, B, C, D or F"},
      {{{F::SwhTable, "LA"}, {F::SwhFilingStatus, "2"}}, -1, "", ""},
      {{{F::SwhTable, "TX"}, {F::SwhFilingStatus, " "}}, -1, "", ""},
      {{{F::SwhTable, "AZ"}, {F::SwhFilingStatus, " "}},
       33,
       "Check Misc For AZ:",
       "A-4 %: 0, 0.5 ... 3.5; Usual 2"},
      {{{F::SwhTable, "AZ"}, {F::Misc, "2.0"}}, -1, "", ""},
      {{{F::SwhTable, "GA"}, {F::SwhFilingStatus, "A"}, {F::SwhExemptions, "-1"}},
       30,
       "Check Exemptions# For GA:",
       "G-4 Lines 4 + 5: 0 To 99"},
      {{{F::SwhTable, "MA"}, {F::PayPeriod, "Q"}},
       13,
       "Check Pay Period For MA:",
       "Circular M: Not Quarterly"},
      // The tables of the older kinds keep the S, M, H check.
      {{{F::SwhTable, "PA"}, {F::SwhFilingStatus, "A"}}, 29, "Please Enter Filing Status.", ""},
      {{{F::SwhTable, "PA"}, {F::SwhFilingStatus, "S"}}, -1, "", ""},
      // The account suffix still comes first.
      {{{F::SwhTable, "CT"}, {F::SwhFilingStatus, "S"}, {F::EmployeeDed1, "25"}},
       21,
       "Please Enter Tillbox",
       "Account Suffix."},
  };
  for (const DoneCase& c : cases) {
    SCOPED_TRACE(c.line1 + " " + std::to_string(c.slot));
    ShippedRig r;
    ExpectDone(r, c);
  }
}

TEST(EditEmployee, TheStateFilingStatusTakesTheCertificatesLetter) {
  ShippedRig r;
  r.record.Set(F::SwhTable, "NJ");
  r.record.Set(F::SwhFilingStatus, " ");
  r.Tabs(29);
  r.Type("c");
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(r.record.Get(F::SwhFilingStatus), "C") << "typed in lower case, kept in upper";
  EXPECT_EQ(r.t.keys.bells, 0);
}

TEST(EditEmployee, AfterTheAccountIsFilledTheNextDoneNamesTheFilingStatus) {
  Rig r;
  r.record.Set(F::FwhFilingStatus, " ");
  r.record.Set(F::EmployeeDed1, "25");
  std::string a1, a2, b1, b2;
  r.Keys({k::CtrlEnter()});
  r.SnapBox(a1, a2);
  r.Keys({test::Ascii('x')});
  r.Type("med");
  r.Keys({k::CtrlEnter()});
  r.SnapBox(b1, b2);
  r.Keys({test::Ascii('x')});
  r.Type("s");
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(a1, "Please Enter Tillbox");
  EXPECT_EQ(b1, "Please Enter Filing Status.");
  EXPECT_EQ(r.record.Get(F::EmployeeDed1Acct), "med   ");
  EXPECT_EQ(r.record.Get(F::FwhFilingStatus), "S");
}

TEST(EditEmployee, TemplateSkipsEveryCheck) {
  Rig r;
  r.record = TemplateRecord();  // PayFwh "Y" without a filing status
  r.record.Set(F::SwhTable, "CA");
  r.record.Set(F::CommissionPct, "150");
  r.record.Set(F::EmployeeDed1, "25");
  r.Keys({k::CtrlBackspace()});
  r.Type("Default");
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Edit(false, true), Key::kCtrlEnter);
  EXPECT_EQ(r.t.keys.bells, 0) << "no message box";
  EXPECT_EQ(r.record.Trimmed(F::FullName), "Default")
      << "saved as typed; the main menu puts the template name back";
}

// The state table is looked up exactly as typed when the form moves on to the field after it and
// on done; leaving it upwards is not checked.
TEST(EditEmployee, StateTableCheck) {
  struct Case {
    std::vector<std::string> tables;
    std::string typed;
    KeyEvent leave;
    bool refused;
    int slot;                               // current slot afterwards (while the screen waits)
    std::vector<std::string> damaged = {};  // tables whose module is damaged
  } cases[] = {
      {{"CA"}, "CA", k::Tab(), false, 29},
      {{"CA"}, "ca", k::Tab(), false, 29},  // the field upper-cases
      {{"CA"}, "ZZ", k::Tab(), true, 28},
      {{"CA"}, "ZZ", k::Enter(), true, 28},
      {{"07"}, "7", k::Tab(), true, 28},  // "7 " is not "07"
      {{"7 "}, "7", k::Tab(), false, 29},
      {{"CA"}, "ZZ", k::Up(), false, 27},
      {{"CA"}, "ZZ", k::ShiftTab(), false, 27},
      {{"CA"}, "ZZ", k::CtrlEnter(), true, 28},
      {{"CA"}, "ZZ", k::F(10), true, 28},
      // A table whose module is damaged is refused like an unknown one.
      {{"CA"}, "DM", k::Tab(), true, 28, {"DM"}},
      {{"CA"}, "DM", k::CtrlEnter(), true, 28, {"DM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " " + std::to_string(c.slot));
    Rig rig(c.tables, c.damaged);
    rig.record.Set(F::SwhFilingStatus, "S");
    rig.Tabs(28);
    rig.Type(c.typed);
    rig.t.keys.Push(c.leave);
    rig.UntilIdle([&] { EditEmployee(rig.ctx, "Edit Employee", false, false); });
    EXPECT_EQ(rig.f.CurrentSlot, c.slot);
    const std::string message = "Please enter valid State Table.";
    std::string row21 = rig.Row(21, test::CentredCol(message), static_cast<int>(message.size()));
    EXPECT_EQ(row21 == message, c.refused);
    EXPECT_EQ(rig.t.keys.bells, c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_EQ(rig.t.Attr(21, test::CentredCol(message)), test::kRigFill);
    }
  }
}

TEST(EditEmployee, BlankStateTableIsNotLookedUpAndNeedsNoStatus) {
  Rig r;
  r.tax.LoadedTableCode = "CA";
  r.Tabs(29);
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(r.tax.LoadedTableCode, "CA") << "no lookup";
}

TEST(EditEmployee, RecordingChangesThroughEscChecksTheStateTableToo) {
  Rig r;
  r.record.Set(F::SwhFilingStatus, "S");
  r.Tabs(28);
  r.Type("ZZ");
  r.Keys({k::Up(), k::Esc(), test::Ascii('1')});
  r.EditUntilIdle();
  EXPECT_EQ(r.f.CurrentSlot, 28);
  EXPECT_EQ(r.record.Trimmed(F::SwhTable), "") << "not saved";
}

// After a message, the next key restores Edit Employee's row 21 with its centred hint.
TEST(EditEmployee, HintComesBackAfterAMessage) {
  Rig r;
  std::string opened, during, after;
  r.Snap(opened, 21);
  r.Tabs(14);
  r.Type("x");
  r.Snap(during, 21);
  r.Keys({k::Right()});
  r.Snap(after, 21);
  r.Keys({k::Esc()});
  EXPECT_EQ(r.Edit(), Key::kEsc);
  EXPECT_NE(during.find("   Please enter only 'YN'   "), std::string::npos);
  EXPECT_EQ(after, opened);
  EXPECT_NE(after.find(std::string(kEditEmployeeHint)), std::string::npos);
}

TEST(EditEmployee, AddingAsksAboutTheSubScreensNotVisited) {
  Rig r;
  r.record = TemplateRecord();
  r.record.Set(F::FwhFilingStatus, "S");
  ApplyNewEmployeeSettings(r.record, "12/22/26");
  std::string first, sub_title, second;
  r.Type("Carl Young");
  r.Keys({k::CtrlEnter()});
  r.SnapMenu(first);
  r.Keys({test::Ascii('2')});
  r.Snap(sub_title, 6, 18, 46);
  r.Keys({k::Esc()});
  std::string between;
  r.SnapMenu(between);
  r.Keys({k::CtrlEnter()});
  r.SnapMenu(second);
  r.Keys({test::Ascii('1')});
  EXPECT_EQ(r.Edit(true), Key::kCtrlEnter);
  EXPECT_EQ(first, "No SDI or Local Tax Entered");
  EXPECT_EQ(Trim(sub_title), "Edit SDI/LWH");
  EXPECT_NE(between, second) << "back in the form, which must be finished again";
  EXPECT_EQ(second, "No Year-To-Date Figures Entered");
  EXPECT_EQ(r.record.Trimmed(F::FullName), "Carl Young");
}

// A sub-screen opened before finishing makes its question disappear.
TEST(EditEmployee, VisitedSubScreensAreNotAskedAbout) {
  struct Case {
    std::vector<KeyEvent> before;
    std::vector<std::string> questions;
  } cases[] = {
      {{}, {"No SDI or Local Tax Entered", "No Year-To-Date Figures Entered"}},
      {{k::Ctrl('S'), k::Esc()}, {"No Year-To-Date Figures Entered"}},
      {{k::Ctrl('Y'), k::Esc()}, {"No SDI or Local Tax Entered"}},
      {{k::Ctrl('Y'), k::Esc(), k::Ctrl('S'), k::CtrlEnter()}, {}},
  };
  for (const Case& c : cases) {
    Rig r;
    for (const KeyEvent& e : c.before) r.t.keys.Push(e);
    r.Keys({k::CtrlEnter()});
    std::vector<std::string> asked(2);
    r.SnapMenu(asked[0]);
    r.Keys({test::Ascii('1')});
    r.SnapMenu(asked[1]);
    r.Keys({test::Ascii('1')});
    EXPECT_EQ(r.Edit(true), Key::kCtrlEnter);
    asked.resize(2 - r.t.keys.Pending());
    EXPECT_EQ(asked, c.questions);
  }
}

TEST(EditEmployee, EscAtAnAddingQuestionGoesBackToTheForm) {
  Rig r;
  r.Keys({k::CtrlEnter(), k::Esc()});
  int slot_row = 0;
  r.BeforeNextKey([&] { slot_row = CursorRow(r.s); });
  r.Keys({k::Esc()});
  EXPECT_EQ(r.Edit(true), Key::kEsc);
  EXPECT_EQ(slot_row, 6) << "back in the form on the field it was on";
}

// A change made only in a sub-screen sets the shared changed flag; "2." discards it with the rest.
TEST(EditEmployee, SubScreenChangeIsSavedOrDiscardedWithTheForm) {
  struct Case {
    char answer;
    KeyCode result;
    std::string sdi;
  } cases[] = {{'2', Key::kEsc, "       "}, {'1', Key::kCtrlEnter, "5      "}};
  for (const Case& c : cases) {
    Rig r;
    r.Keys({k::Ctrl('S')});
    r.Type("5");
    r.Keys({k::Esc(), k::Esc()});
    std::string title;
    r.SnapMenu(title);
    r.Type(std::string(1, c.answer));
    EXPECT_EQ(r.Edit(), c.result);
    EXPECT_EQ(title, "Leaving Transaction");
    EXPECT_EQ(r.record.Get(F::EmployeeSdiPct), c.sdi);
  }
}

// A release date before the hire date is a warning, not a refusal: the box, then the employee is
// saved as typed. Dates in order, a blank release date, or the template, show nothing.
TEST(EditEmployeeDates, AReleaseBeforeTheHireIsWarnedOfAndSaved) {
  struct Case {
    const char* hire;
    const char* release;
    bool is_template;
    bool warned;
  } cases[] = {{"05/01/26", "04/30/26", false, true},
               {"05/01/26", "05/01/26", false, false},
               {"12/31/99", "01/02/00", false, false},  // 1999, then 2000
               {"05/01/26", "", false, false},
               {"05/01/26", "04/30/26", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hire) + " " + c.release);
    test::EmployeeRig r;
    r.record.Set(EmployeeField::HireDate, c.hire);
    r.record.Set(EmployeeField::ReleaseDate, c.release);
    std::string line1, line2;
    r.Keys({test::keys::CtrlEnter()});
    if (c.warned) {
      r.SnapBox(line1, line2);
      r.Keys({test::keys::Enter()});
    }
    EXPECT_EQ(r.Edit(false, c.is_template), Key::kCtrlEnter);
    EXPECT_EQ(line1, c.warned ? "The Release Date Is Before" : "");
    EXPECT_EQ(line2, c.warned ? "The Hire Date (Saved)." : "");
    EXPECT_EQ(r.record.Trimmed(EmployeeField::ReleaseDate), c.release);
  }
}

}  // namespace
}  // namespace wl
