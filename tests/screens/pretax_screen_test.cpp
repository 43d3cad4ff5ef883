// The Pre-tax Deductions sub-screen of Edit Employee: its window, the kinds that fill in the
// answers, what done stores in the record, and the refusals of a W-2 code that box 12 does not
// have and of a damaged stored mask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_rig.h"
#include "screens/edit_employee.h"
#include "ui/cp437.h"

namespace wl {
namespace {

using test::EmployeeRig;
using test::Trim;
namespace k = test::keys;
using F = EmployeeField;

constexpr int kKind1 = 61, kCode1 = 62, kKind2 = 71, kCode2 = 72;
const std::string kValidCode = "Please enter a valid W-2 code.";

// An employee with both deductions: a 401(k) of 5 % and a health premium of 25.00.
void WithDeductions(EmployeeRig& r) {
  r.record.Set(F::EmployeeDed1, "5%");
  r.record.Set(F::EmployeeDed1Acct, "401K");
  r.record.Set(F::EmployeeDed2, "25.00");
  r.record.Set(F::EmployeeDed2Acct, "MED");
}

TEST(PretaxScreen, OpensOverEditEmployeeAndPutsItBack) {
  EmployeeRig r;
  WithDeductions(r);
  const test::SubScreenVisit v = r.VisitSubScreen(23, k::Ctrl('D'));  // from deduction 2's account

  EXPECT_EQ(v.At(5, 4, 74), std::string(74, cp437::kUpperHalf));
  EXPECT_EQ(Trim(v.At(6, 4, 74)), "Pre-tax Deductions");
  EXPECT_EQ(v.At(8, 8, 27), "Deduction 1: 5%      401K  ");
  EXPECT_EQ(v.At(8, 45, 27), "Deduction 2: 25.00   MED   ");
  // A record from before these fields: after every tax, no code.
  EXPECT_EQ(v.At(9, 9, 29), "Kind: N        W-2 Box 12:   ");
  EXPECT_EQ(v.At(9, 46, 29), "Kind: N        W-2 Box 12:   ");
  EXPECT_EQ(v.At(10, 9, 29), "FWH (Y/N): N     SWH (Y/N): N");
  EXPECT_EQ(v.At(11, 9, 29), "LWH (Y/N): N     SDI (Y/N): N");
  EXPECT_EQ(v.At(12, 9, 29), "SUI (Y/N): N    FUTA (Y/N): N");
  EXPECT_EQ(v.At(13, 8, 30), "FICA (Y/N): N   MCARE (Y/N): N");
  EXPECT_EQ(v.At(13, 45, 30), "FICA (Y/N): N   MCARE (Y/N): N");
  EXPECT_EQ(Trim(v.At(15, 4, 74)), "Y: taken out before that tax, which is then figured on less");
  EXPECT_EQ(Trim(v.At(16, 4, 74)), "Kind: K 401(k)  B 403(b)  C section 125  H HSA  N after tax");
  EXPECT_EQ(v.At(17, 4, 74), std::string(74, cp437::kHorizontal));
  EXPECT_EQ(v.At(18, 5, 10), "Esc-Cancel");
  EXPECT_EQ(v.At(18, 64, 12), "Ctrl" + std::string(cp437::kEnterSymbol) + " Done");
  EXPECT_EQ(v.open_row, 9);
  EXPECT_EQ(v.open_col, 52) << "opened from deduction 2, on deduction 2's kind";
  v.ExpectEditEmployeePutBack();
  EXPECT_EQ(v.back_row, 10);
  EXPECT_EQ(v.back_col, 72) << "back on deduction 2's account";
}

// A kind's letter answers the eight questions and sets the code; the user may change any answer
// afterwards. Done in the sub-screen and then in Edit Employee stores them.
TEST(PretaxScreen, KindsFillTheAnswersAndDoneStoresThem) {
  struct Case {
    const char* what;
    int tabs;                        // from deduction 1's kind to the field typed into
    std::vector<std::string> typed;  // one a field, Tab after each
    uint16_t mask1, mask2;
    std::string code1, code2;
  } cases[] = {
      {"401(k)", 0, {"k"}, 0x07, 0, "D ", "  "},
      {"403(b)", 0, {"b"}, 0x07, 0, "E ", "  "},
      {"section 125", 0, {"C"}, 0xFF, 0, "  ", "  "},
      {"HSA", 0, {"h"}, 0xFF, 0, "W ", "  "},
      {"401(k), then SWH answered N for a state that taxes it",
       0,
       {"k", "", "", "n"},
       0x05,
       0,
       "D ",
       "  "},
      {"a code and answers of the user's own",
       1,
       {"g", "y", "", "", "", "", "", "y"},
       0x41,
       0,
       "G ",
       "  "},
      {"deduction 2 as section 125", 10, {"c"}, 0, 0xFF, "  ", "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRig r;
    WithDeductions(r);
    r.Keys({k::Ctrl('D')});
    r.Tabs(c.tabs);
    r.TypeFields(c.typed);
    r.Keys({k::CtrlEnter(), k::CtrlEnter()});
    EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
    EXPECT_EQ(r.record.Word(F::Ded1TaxMask), c.mask1);
    EXPECT_EQ(r.record.Word(F::Ded2TaxMask), c.mask2);
    EXPECT_EQ(r.record.Get(F::Ded1W2Code), c.code1);
    EXPECT_EQ(r.record.Get(F::Ded2W2Code), c.code2);
  }

  // A kind typed over another replaces its answers and code: 401(k), then back to after tax.
  EmployeeRig r;
  r.Keys({k::Ctrl('D')});
  r.Type("k");
  r.Keys({k::Tab(), k::ShiftTab()});
  r.Type("n");
  r.Keys({k::Tab(), k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(r.record.Word(F::Ded1TaxMask), 0);
  EXPECT_EQ(r.record.Get(F::Ded1W2Code), "  ");
}

// The kind shows which usual kind the answers and code make, and a blank for none.
TEST(PretaxScreen, TheKindFollowsTheAnswers) {
  struct Case {
    const char* what;
    std::vector<std::string> typed;  // from deduction 1's kind, Tab after each
    char kind;
  } cases[] = {
      {"401(k) as filled in", {"k"}, 'K'},
      {"its code changed to 403(b)'s", {"k", "e"}, 'B'},
      {"FWH answered N: no usual kind", {"k", "", "n"}, ' '},
      {"every answer Y without a code: section 125", {"c"}, 'C'},
      {"section 125 with code W: an HSA", {"c", "W"}, 'H'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRig r;
    r.Keys({k::Ctrl('D')});
    r.TypeFields(c.typed);
    r.EditUntilIdle();
    EXPECT_EQ(r.Row(9, 15, 1), std::string(1, c.kind));
    EXPECT_EQ(r.Slot(kKind1), std::string(1, c.kind));
  }
}

// A code that box 12 does not have cannot be left, whichever key tries (Esc included), nor can
// the sub-screen be finished with one; a blank code means none.
TEST(PretaxScreen, AW2CodeMustBeABox12Code) {
  struct Case {
    std::string typed;
    KeyEvent leave;
    bool refused;
    std::string kept;  // the code as the slot holds it afterwards
  } cases[] = {
      {"dd", k::Tab(), false, "DD"}, {" w", k::Tab(), false, "W "},
      {"tt", k::Up(), false, "TT"},  {"", k::Tab(), false, "  "},
      {"i", k::Tab(), true, "I "},   {"x", k::Esc(), true, "X "},
      {"cc", k::Down(), true, "CC"}, {"d1", k::CtrlEnter(), true, "D1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EmployeeRig r;
    r.Keys({k::Ctrl('D'), k::Tab()});  // to deduction 1's code
    r.Type(c.typed);
    r.t.keys.Push(c.leave);
    r.EditUntilIdle();
    EXPECT_EQ(r.f.FormKind, FormKinds::kEmployeeSubScreen) << "still open";
    EXPECT_EQ(r.f.CurrentSlot == kCode1, c.refused);
    EXPECT_EQ(Trim(r.Row(21, 15, 50)), c.refused ? kValidCode : "");
    EXPECT_EQ(r.t.keys.bells, c.refused ? 1 : 0);
    EXPECT_EQ(r.Slot(kCode1), c.kept);
  }

  // Corrected, it is stored in upper case.
  EmployeeRig r;
  r.Keys({k::Ctrl('D'), k::Tab()});
  r.Type("x");
  r.Keys({k::Tab(), k::CtrlBackspace()});
  r.Type("aa");
  r.Keys({k::Tab(), k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(r.record.Get(F::Ded1W2Code), "AA");
}

// A stored code or mask that no screen writes: the code shows as it stands, the mask with blank
// answers, and done in the sub-screen sends the user to the first of them. Left alone, both keep
// their bytes through Edit Employee.
TEST(PretaxScreen, DamagedStoredSettings) {
  struct Case {
    const char* what;
    F field;
    uint16_t mask;
    const char* code;
    int slot;
    std::string message;
  } cases[] = {
      {"deduction 1's code", F::Ded1W2Code, 0, "Q9", kCode1, kValidCode},
      {"deduction 2's code", F::Ded2W2Code, 0, "x", kCode2, kValidCode},
      {"deduction 1's mask", F::Ded1TaxMask, 0x0103, nullptr, 63, "Please enter only 'YN'"},
      {"deduction 2's mask", F::Ded2TaxMask, 0x8000, nullptr, 73, "Please enter only 'YN'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto damage = [&c](EmployeeRig& r) {
      if (c.code)
        r.record.Set(c.field, c.code);
      else
        r.record.SetWord(c.field, c.mask);
    };
    const bool second = c.slot >= kKind2;
    EmployeeRig refused;
    damage(refused);
    refused.Keys({k::Ctrl('D'), k::CtrlEnter()});
    refused.EditUntilIdle();
    EXPECT_EQ(refused.f.CurrentSlot, c.slot);
    EXPECT_EQ(Trim(refused.Row(21, 15, 50)), c.message);
    EXPECT_EQ(refused.Row(9, second ? 52 : 15, 1), " ") << "no usual kind";
    if (c.code) {
      EXPECT_EQ(Trim(refused.Slot(c.slot)), c.code) << "shown as it stands";
    }

    EmployeeRig kept;
    damage(kept);
    const EmployeeRecord stored = kept.record;
    kept.Keys({k::Ctrl('D'), k::Esc(), k::CtrlEnter()});
    EXPECT_EQ(kept.Edit(), Key::kCtrlEnter);
    EXPECT_TRUE(kept.record.Get(c.field) == stored.Get(c.field)) << "left alone, kept as it was";
  }

  // Answered again in full (here through a kind), the mask is replaced.
  EmployeeRig r;
  r.record.SetWord(F::Ded1TaxMask, 0x0103);
  r.Keys({k::Ctrl('D')});
  r.Type("c");
  r.Keys({k::Tab(), k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(r.record.Word(F::Ded1TaxMask), 0xFF);
}

// The answers reach the record only with Edit Employee's done: Esc there, after "Leaving
// Transaction", discards them with everything else.
TEST(PretaxScreen, EscOnEditEmployeeDiscardsTheAnswers) {
  EmployeeRig r;
  const EmployeeRecord before = r.record;
  r.Keys({k::Ctrl('D')});
  r.Type("h");
  r.Keys({k::Tab(), k::Esc(), k::Esc()});
  std::string title;
  r.SnapMenu(title);
  r.Keys({test::Ascii('2')});
  EXPECT_EQ(r.Edit(), Key::kEsc);
  EXPECT_EQ(title, "Leaving Transaction") << "the sub-screen's change counts";
  EXPECT_TRUE(r.record == before);
}

}  // namespace
}  // namespace wl
