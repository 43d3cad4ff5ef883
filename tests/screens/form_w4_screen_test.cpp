// The Form W-4 sub-screen of Edit Employee: its window over Edit Employee, what it stores in the
// record, and its refusals of amounts that are not whole dollars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_rig.h"
#include "screens/edit_employee.h"
#include "tax/form_w4.h"
#include "ui/cp437.h"

namespace wl {
namespace {

using test::EmployeeRig;
using test::Trim;
namespace k = test::keys;
using F = EmployeeField;

const std::string kValidAmount = "Please enter a valid amount.";

TEST(FormW4Screen, OpensOverEditEmployeeAndPutsItBack) {
  EmployeeRig r;
  const test::SubScreenVisit v = r.VisitSubScreen(27, k::Ctrl('W'));  // from Extra$

  EXPECT_EQ(Trim(v.At(6, 13, 56)), "Form W-4");
  EXPECT_EQ(v.At(5, 13, 56), std::string(56, cp437::kUpperHalf));
  EXPECT_EQ(v.At(7, 13, 56), std::string(56, cp437::kHorizontal)) << "the line under the title";
  EXPECT_EQ(v.At(17, 13, 56), std::string(56, cp437::kHorizontal));
  EXPECT_EQ(v.At(18, 14, 10), "Esc-Cancel");
  EXPECT_EQ(v.At(18, 55, 12), "Ctrl" + std::string(cp437::kEnterSymbol) + " Done");
  // A record from before these fields: a form from 2019 or earlier, no Step 2, no amounts.
  EXPECT_EQ(v.At(8, 15, 32), "Form from 2020 or later (Y/N): N");
  EXPECT_EQ(v.At(9, 17, 47), "N: a form from 2019 or earlier, with allowances");
  EXPECT_EQ(v.At(10, 15, 32), "Step 2 box checked      (Y/N): N");
  EXPECT_EQ(v.At(11, 15, 37), "Step 3 credits              $:       ");
  EXPECT_EQ(v.At(12, 15, 38), "Step 4(a) other income      $:        ");
  EXPECT_EQ(v.At(13, 15, 38), "Step 4(b) deductions        $:        ");
  EXPECT_EQ(v.At(16, 15, 50), "With a 2020 or later form, Exemptions# is ignored.");
  EXPECT_EQ(v.open_row, 8);
  EXPECT_EQ(v.open_col, 46);
  v.ExpectEditEmployeePutBack();
  EXPECT_EQ(v.back_row, 13);
  EXPECT_EQ(v.back_col, 69) << "back on Extra$";
}

TEST(FormW4Screen, DoneStoresTheFormWithEditEmployee) {
  struct Case {
    const char* what;
    std::vector<std::string> typed;  // Y/N, Y/N, Step 3, 4(a), 4(b); one per field
    std::string form, step2, step3, step4a, step4b;
  } cases[] = {
      {"a 2020 or later form with every step",
       {"y", "Y", "2000", "1500.00", "300"},
       "2",
       "Y",
       "2000  ",
       "1500.00",
       "300    "},
      {"a 2020 or later form with the filing status only",
       {"Y", "", "", "", ""},
       "2",
       "N",
       "      ",
       "       ",
       "       "},
      {"back to a 2019 or earlier form",
       {"N", "N", "", "", ""},
       " ",
       "N",
       "      ",
       "       ",
       "       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRig r;
    r.Keys({k::Ctrl('W')});
    r.TypeFields(c.typed);
    r.Keys({k::CtrlEnter(), k::CtrlEnter()});
    EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
    EXPECT_EQ(r.record.Get(F::W4Form), c.form);
    EXPECT_EQ(r.record.Get(F::W4Step2), c.step2);
    EXPECT_EQ(r.record.Get(F::W4Step3), c.step3);
    EXPECT_EQ(r.record.Get(F::W4Step4a), c.step4a);
    EXPECT_EQ(r.record.Get(F::W4Step4b), c.step4b);
    FormW4 w4;
    EXPECT_TRUE(ReadFormW4(r.record, w4)) << "what the screen stores can be paid";
  }
}

// An employee saved without opening the window keeps the zero bytes of a record from before the
// W-4 fields, byte for byte.
TEST(FormW4Screen, SavingWithoutTheWindowKeepsTheStoredBytes) {
  EmployeeRig r;
  const EmployeeRecord before = r.record;
  r.Keys({k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  for (F f : {F::W4Form, F::W4Step2, F::W4Step3, F::W4Step4a, F::W4Step4b})
    EXPECT_EQ(r.record.Get(f), before.Get(f)) << Def(f).name;
  EXPECT_EQ(r.record.Get(F::W4Form), std::string(1, '\0'));
}

TEST(FormW4Screen, EscOnEditEmployeeDiscardsTheForm) {
  EmployeeRig r;
  const EmployeeRecord before = r.record;
  r.Keys({k::Ctrl('W')});
  r.Type("Y");
  r.Keys({k::CtrlEnter(), k::Esc()});
  std::string title;
  r.SnapMenu(title);
  r.Keys({test::Ascii('2')});
  EXPECT_EQ(r.Edit(), Key::kEsc);
  EXPECT_EQ(title, "Leaving Transaction") << "the sub-screen's change counts";
  EXPECT_TRUE(r.record == before);
}

// The template's choice is every new employee's: an employer makes "2020 or later" the default.
TEST(FormW4Screen, NewEmployeesTakeTheTemplatesForm) {
  EmployeeRig r;
  r.record = TemplateRecord();
  r.Keys({k::Ctrl('W')});
  r.Type("Y");
  r.Keys({k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(false, true), Key::kCtrlEnter);
  EmployeeRecord added = r.record;
  ApplyNewEmployeeSettings(added, "12/22/26");
  EXPECT_EQ(added.Get(F::W4Form), "2");
}

// Refusals: "Please enter a valid amount." for an amount that is not whole dollars, whichever
// key tries to leave it, as the form engine refuses a malformed number; and the engine's own
// refusal of a character that no number has.
TEST(FormW4Screen, StepAmountsMustBeWholeDollars) {
  struct Case {
    std::string typed;
    KeyEvent leave;
    bool refused;
  } cases[] = {
      {"2000", k::Tab(), false}, {"2000.00", k::Tab(), false}, {"  250", k::Tab(), false},
      {"12.50", k::Tab(), true}, {"12.50", k::Esc(), true},    {"12.50", k::CtrlEnter(), true},
      {"-5", k::Tab(), true},    {"1.2.3", k::Tab(), true},    {"0.5", k::Down(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EmployeeRig r;
    r.Keys({k::Ctrl('W'), k::Tab(), k::Tab()});  // to Step 3
    r.Type(c.typed);
    r.t.keys.Push(c.leave);
    r.EditUntilIdle();
    EXPECT_EQ(r.f.FormKind, FormKinds::kEmployeeSubScreen) << "still open";
    EXPECT_EQ(r.f.CurrentSlot, c.refused ? 58 : 59);
    EXPECT_EQ(test::Trim(r.Row(21, 15, 50)), c.refused ? kValidAmount : "");
    EXPECT_EQ(r.t.keys.bells, c.refused ? 1 : 0);
  }

  EmployeeRig r;
  r.Keys({k::Ctrl('W'), k::Tab(), k::Tab()});
  r.Type("2x");
  r.EditUntilIdle();
  EXPECT_EQ(test::Trim(r.Row(21, 15, 50)), "Please enter only '0123456789.- '");
  EXPECT_EQ(r.Row(11, 46, 6), "2     ") << "the letter is not taken";

  EmployeeRig yes_no;
  yes_no.Keys({k::Ctrl('W'), k::Tab()});  // to the Step 2 box
  yes_no.Type("X");
  yes_no.EditUntilIdle();
  EXPECT_EQ(Trim(yes_no.Row(21, 15, 50)), "Please enter only 'YN'");
  EXPECT_EQ(yes_no.Row(10, 46, 1), "N");
}

// A record whose W-4 fields hold what no screen writes: the fields show as they stand and done
// sends the user to the first damaged one.
TEST(FormW4Screen, DoneRefusesDamagedFieldsOfAStoredRecord) {
  struct Case {
    F field;
    const char* stored;
    int slot;
    std::string message;
  } cases[] = {
      {F::W4Form, "X", 56, "Please enter only 'YN'"},
      {F::W4Step2, "Q", 57, "Please enter only 'YN'"},
      {F::W4Step3, "ABC", 58, kValidAmount},
      {F::W4Step4b, "7.5", 60, kValidAmount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EmployeeRig r;
    r.record.Set(F::W4Form, "2");
    r.record.Set(c.field, c.stored);
    r.Keys({k::Ctrl('W'), k::CtrlEnter()});
    r.EditUntilIdle();
    EXPECT_EQ(r.f.FormKind, FormKinds::kEmployeeSubScreen) << "still open";
    EXPECT_EQ(r.f.CurrentSlot, c.slot);
    EXPECT_EQ(test::Trim(r.Row(21, 15, 50)), c.message);
    EXPECT_EQ(SlotText(r.f, c.slot), c.stored);
  }
}

}  // namespace
}  // namespace wl
