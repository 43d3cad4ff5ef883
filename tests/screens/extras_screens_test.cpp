// The windows of Edit Employee whose values are kept in WAGELINE.EMX: State Certificate (Ctrl-T)
// and Overtime and Tips (Ctrl-O), their place over Edit Employee, what they store, what they
// refuse, and the refusal of a certificate line that none of the employee's tables reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_rig.h"
#include "screens/edit_employee.h"
#include "tax/tax_test_support.h"
#include "ui/cp437.h"

namespace wl {
namespace {

using test::EmployeeRig;
using test::Trim;
namespace k = test::keys;
using F = EmployeeField;

// The shipped tables in place of the rig's, so that a state's lines are read by its table.
void UseShippedTables(EmployeeRig& r) {
  const std::vector<uint8_t> file = taxtest::ShippedTaxFile();
  r.t.WriteFile("WAGELINE.DAT", std::string(file.begin(), file.end()));
  r.tax.TableBlockBytes = 0xFFFF;
  r.tax.TableBlock = r.t.m->dos().Allocate((0xFFFF + 512) / 16 + 1).value;
}

TEST(ExtrasScreens, TheirKeysSitBesideTheDescribedCells) {
  EmployeeRig r;
  std::string row19, row21;
  r.Snap(row19, 19);
  r.Snap(row21, 21);
  r.Keys({k::Esc()});
  EXPECT_EQ(r.Edit(), Key::kEsc);
  EXPECT_EQ(row19.substr(3, 38), "Pay FUTA: Y  SUI: Y  FICA: Y  MCARE: Y") << "the described cells";
  EXPECT_EQ(row19.substr(42, 26), "Ctrl-T Cert Ctrl-O OT/Tips");
  EXPECT_EQ(Trim(row21.substr(15, 50)), "Ctrl-W W-4  Ctrl-S SDI/LWH  Ctrl-Y YTD Ctrl-D Ded");
}

TEST(ExtrasScreens, StateCertificateOpensOverEditEmployeeAndPutsItBack) {
  EmployeeRig r;
  const test::SubScreenVisit v = r.VisitSubScreen(0, k::Ctrl('T'));
  EXPECT_EQ(Trim(v.At(6, 4, 74)), "State Certificate");
  EXPECT_EQ(v.At(7, 4, 74), std::string(74, cp437::kHorizontal));
  EXPECT_EQ(v.At(8, 5, 28), "IL-W-4 line 2, 65+/blind #: ");
  EXPECT_EQ(v.At(8, 41, 29), "No CT-W4 given       (Y/N): N");
  EXPECT_EQ(v.At(10, 5, 28), "WH-4 line 6, dependents  #: ");
  EXPECT_EQ(v.At(13, 5, 28), "WH-4 line 10, county     $: ");
  EXPECT_EQ(v.At(13, 41, 28), "IT-2104 line 5, Yonkers  $: ");
  EXPECT_EQ(v.At(17, 4, 74), std::string(74, cp437::kHorizontal));
  EXPECT_EQ(v.At(18, 5, 10), "Esc-Cancel");
  EXPECT_EQ(v.open_row, 8);
  EXPECT_EQ(v.open_col, 33);
  v.ExpectEditEmployeePutBack();

  EmployeeRig o;
  const test::SubScreenVisit w = o.VisitSubScreen(0, k::Ctrl('O'));
  EXPECT_EQ(Trim(w.At(6, 13, 56)), "Overtime and Tips");
  EXPECT_EQ(w.At(8, 15, 45), "Payrate that is FLSA overtime (1, 2, 3)   :  ");
  EXPECT_EQ(w.At(12, 15, 44), "Tipped occupation code (TTOC) 1           : ");
  w.ExpectEditEmployeePutBack();
}

// Done in Edit Employee stores what the windows hold as WAGELINE.EMX keeps it; Esc there discards
// it; keys that no window shows stay.
TEST(ExtrasScreens, DoneStoresTheValuesAndEscDiscardsThem) {
  for (const bool save : {true, false}) {
    EmployeeRig r;
    UseShippedTables(r);
    r.record.Set(F::SwhTable, "IN");
    r.extras.Set("later.key", "kept");
    r.extras.Set("in.adopted", "1");
    r.Keys({k::Ctrl('T')});
    r.TypeFields({"", "03", "", "", "4"});  // WH-4 lines 6 and 10; line 8 kept
    r.Keys({k::CtrlEnter(), k::Ctrl('O')});
    r.TypeFields({"2", "2", "102", "000"});
    r.Keys({k::CtrlEnter(), save ? k::CtrlEnter() : k::Esc()});
    if (!save) r.Keys({test::Ascii('2')});  // "Leaving Transaction": do not record
    EXPECT_EQ(r.Edit(), save ? Key::kCtrlEnter : Key::kEsc);
    if (!save) {
      EXPECT_EQ(r.extras, (EmployeeExtras{{{"later.key", "kept"}, {"in.adopted", "1"}}}));
      continue;
    }
    EXPECT_EQ(r.extras.Get("later.key"), "kept");
    EXPECT_EQ(r.extras.Get("in.adopted"), "1");
    EXPECT_EQ(r.extras.Get("in.dependents"), "3");
    EXPECT_EQ(r.extras.Get("in.countyextra"), "4.00");
    EXPECT_EQ(r.extras.Get("ot.rate"), "2");
    EXPECT_EQ(r.extras.Get("ot.multiple"), "2");
    EXPECT_EQ(r.extras.Get("tips.occupations"), "102,000");
    EXPECT_EQ(r.extras.Get("in.firstyear"), "") << "a blank line is no key";
  }
}

// What the windows' slots hold, as WAGELINE.EMX keeps it and back.
TEST(ExtrasScreens, SlotsAndKeptValues) {
  FormSlots slots;
  UnpackExtras(EmployeeExtras{{{"ct.nocert", "Y"}, {"tips.occupations", "101"}}}, slots);
  EXPECT_EQ(slots[kCertificateFirstSlot + 5].value, "Y");
  EXPECT_EQ(slots[kCertificateFirstSlot].value, "");
  EXPECT_EQ(slots[kOvertimeLastSlot - 1].value, "101");
  EXPECT_EQ(slots[kOvertimeLastSlot].value, "");
  UnpackExtras(EmployeeExtras{}, slots);
  EXPECT_EQ(slots[kCertificateFirstSlot + 5].value, "N") << "no CT-W4 shows as N";
  slots[kCertificateFirstSlot + 1].value = "07";
  slots[kCertificateFirstSlot + 6].value = "12.5   ";
  slots[kCertificateFirstSlot + 7].value = " 0";
  slots[kOvertimeLastSlot].value = "109";
  EmployeeExtras kept;
  PackExtras(slots, kept);
  EXPECT_EQ(kept, (EmployeeExtras{{{"in.dependents", "7"},
                                   {"ct.reduced", "12.50"},
                                   {"nyc.allowances", "0"},
                                   {"tips.occupations", "109"}}}));
}

// A value that is not one of the line's is refused when the user leaves it, with the message on
// row 21, and the user stays in the field.
TEST(ExtrasScreens, ValuesOutsideTheirLinesAreRefused) {
  struct Case {
    KeyEvent window;
    int tabs;
    const char* typed;
    const char* message;
  } cases[] = {
      {k::Ctrl('T'), 0, "5", "Please enter a valid number."},      // IL-W-4 line 2: 0 to 4
      {k::Ctrl('T'), 4, "99999", "Please enter a valid amount."},  // more than it holds
      {k::Ctrl('O'), 0, "4", "Please enter 1, 2, 3 or blank."},
      {k::Ctrl('O'), 1, "1.25", "Please enter 1.5 to 3."},
      {k::Ctrl('O'), 2, "12", "Please enter a 3-digit code."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EmployeeRig r;
    r.Keys({c.window});
    r.Tabs(c.tabs);
    r.Type(c.typed);
    std::string row21;
    int slot = -1;
    r.Keys({k::Tab()});
    r.BeforeNextKey([&] {
      row21 = r.Row(21);
      slot = r.f.CurrentSlot;
    });
    // The field must be corrected before the window can be left, even with Esc.
    r.Keys({k::CtrlBackspace(), k::Esc(), k::Esc(), test::Ascii('2')});
    r.Edit();
    EXPECT_EQ(Trim(row21.substr(14, 50)), c.message);
    const int first =
        c.window.scan == k::Ctrl('T').scan ? kCertificateFirstSlot : kOvertimeFirstSlot;
    EXPECT_EQ(slot, first + c.tabs) << "still in the field";
  }
}

// Finishing Edit Employee with a certificate line that none of its tables reads names it and
// opens the window on it.
TEST(ExtrasScreens, ALineNoTableReadsIsNamedAndItsWindowOpens) {
  EmployeeRig r;
  r.record.Set(F::SwhTable, "CA");
  r.record.Set(F::SwhFilingStatus, "S");
  r.extras.Set("nyc.extra", "5.00");
  std::string line1, line2, title;
  int slot = -1;
  r.Keys({k::CtrlEnter()});
  r.SnapBox(line1, line2);
  r.Keys({k::Enter()});
  r.BeforeNextKey([&] {
    title = Trim(r.Row(6, 4, 74));
    slot = r.f.CurrentSlot;
  });
  r.Keys({k::CtrlBackspace()});  // the line blanked
  r.Keys({k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(line1, "Check IT-2104 Line 4 For CA:");
  EXPECT_EQ(line2, "CA's Form Has No Such Line");
  EXPECT_EQ(title, "State Certificate");
  EXPECT_EQ(slot, kCertificateFirstSlot + 8);
  EXPECT_EQ(r.extras.Get("nyc.extra"), "");
}

}  // namespace
}  // namespace wl
