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

const std::string kDoneHint = "Ctrl" + std::string(cp437::kEnterSymbol) + " Done";

// Both sub-screens: their window and texts, and Edit Employee exactly as before once they close,
// with the user back on the field they left.
TEST(EmployeeSubScreens, OpenOverEditEmployeeAndPutItBack) {
  struct Case {
    KeyEvent key;
    int title_col;
    std::string title;
    int left, right;  // window columns
    std::vector<std::pair<int, std::string>> texts;  // at row 18: column, text
    int first_caption_col;
    std::string first_caption;
  } cases[] = {
      {k::Ctrl('S'), 34, "Edit SDI/LWH", 17, 64, {{19, "Esc-Cancel"}, {50, kDoneHint}}, 19,
       "Employee SDI%: "},
      {k::Ctrl('Y'), 32, "Edit Year to Date", 28, 53, {{39, kDoneHint}}, 30, "YTD Gross $: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EmployeeRig r;
    const test::SubScreenVisit v = r.VisitSubScreen(5, c.key);  // from Memo

    const auto width = static_cast<std::size_t>(c.right - c.left - 1);
    EXPECT_EQ(v.At(6, c.title_col, c.title.size()), c.title);
    EXPECT_EQ(v.At(5, c.left + 1, width), std::string(width, cp437::kUpperHalf));
    EXPECT_EQ(v.At(17, c.left + 1, width), std::string(width, cp437::kHorizontal));
    for (const auto& [col, text] : c.texts) EXPECT_EQ(v.At(18, col, text.size()), text);
    EXPECT_EQ(v.At(8, c.first_caption_col, c.first_caption.size()), c.first_caption);
    v.ExpectEditEmployeePutBack();
    EXPECT_EQ(v.back_row, 11);
    EXPECT_EQ(v.back_col, 15);
  }
}

// The local table check of Edit SDI/LWH when the user moves on from the first table field.
TEST(EmployeeSubScreens, LocalTableCheck) {
  struct Case {
    std::vector<std::string> tables;
    std::string typed;
    bool refused;
    std::string looked_up;                  // LoadedTableCode afterwards
    std::vector<std::string> damaged = {};  // tables whose module is damaged
  } cases[] = {
      {{"07"}, "7", false, "07"},
      {{"07", "12"}, "12", false, "12"},
      {{"07"}, "12", true, ""},
      {{"04"}, "4", true, "04"},
      {{"04"}, "04", true, "04"},
      {{"05"}, "5", true, "05"},
      {{"07"}, "", false, "untouched"},
      {{"07"}, "8", true, "", {"08"}},  // a damaged module is refused like an unknown table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EmployeeRig r(c.tables, c.damaged);
    r.tax.LoadedTableCode = "untouched";
    r.Keys({k::Ctrl('S')});
    r.Tabs(5);
    r.Type(c.typed);
    r.Keys({k::Tab()});
    r.EditUntilIdle();
    EXPECT_EQ(r.f.CurrentSlot, c.refused ? 40 : 41);
    EXPECT_EQ(r.tax.LoadedTableCode, c.looked_up);
    const std::string message = "Please enter valid Local Table.";
    EXPECT_EQ(r.Row(21, test::CentredCol(message), static_cast<int>(message.size())) == message,
              c.refused);
    EXPECT_EQ(r.t.keys.bells, c.refused ? 1 : 0);
  }
}

// Done checks the first table, then the second, and closes only when both are valid.
TEST(EmployeeSubScreens, DoneChecksBothLocalTables) {
  struct Case {
    std::string table1, table2;
    int slot;  // -1: the sub-screen closed
  } cases[] = {
      {"07", "99", 43},
      {"99", "99", 40},
      {"99", "07", 40},
      {"7", "12", -1},
      {"", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table1 + "/" + c.table2);
    EmployeeRig r;
    r.record.Set(F::Lwh1Table, c.table1);
    r.record.Set(F::Lwh2Table, c.table2);
    std::string title;
    r.Keys({k::Ctrl('S'), k::CtrlEnter()});
    r.Snap(title, 6, 34, 12);
    r.Keys({k::Right()});
    r.EditUntilIdle();
    if (c.slot < 0) {
      EXPECT_NE(title, "Edit SDI/LWH");
      EXPECT_EQ(r.f.FormKind, FormKinds::kEditEmployee) << "back in Edit Employee";
    } else {
      EXPECT_EQ(title, "Edit SDI/LWH") << "still open after done";
      EXPECT_EQ(r.f.CurrentSlot, c.slot);
    }
  }
}

TEST(EmployeeSubScreens, EscClosesWithoutCheckingAndDoneSavesTheCode) {
  EmployeeRig r;
  r.Keys({k::Ctrl('S')});
  r.Tabs(5);
  r.Type("99");
  r.Keys({k::Esc(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(r.record.Get(F::Lwh1Table), "99");
  EXPECT_EQ(r.t.keys.bells, 0);
}

TEST(EmployeeSubScreens, YearToDateAmountsAreStoredAsMoneyText) {
  EmployeeRig r;
  r.Keys({k::Ctrl('Y')});
  r.Type("1500");
  r.Keys({k::Tab()});
  r.Type("0");
  r.Keys({k::Tab()});
  r.Type("12.5");
  r.Keys({k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(r.record.Get(F::YtdGross), "1500.00  ");
  EXPECT_EQ(r.record.Get(F::YtdFwh), "0      ");
  EXPECT_EQ(r.record.Get(F::YtdSwh), "12.50  ") << "done leaves the field as Tab does";
}

// The seven-character amounts are edited 9 characters wide, as YTD Gross is, and hold up to
// 359999.99 with their high characters; they are shown whole.
TEST(EmployeeSubScreens, YearToDateAmountsAreEditedWhole) {
  EmployeeRig r;
  ASSERT_TRUE(WriteYtd(r.record, F::YtdFica, "11438.94"));
  std::string fica_shown;
  r.Keys({k::Ctrl('Y')});
  r.Snap(fica_shown, 15, 43, 10);
  r.Keys({k::Tab()});
  r.Type("12345.67");
  r.Keys({k::Tab()});
  r.Type("359999.99");
  r.Keys({k::Tab(), k::Tab(), k::Tab(), k::Tab()});
  r.Type("9999.99");
  r.Keys({k::CtrlEnter(), k::CtrlEnter()});
  EXPECT_EQ(r.Edit(), Key::kCtrlEnter);
  EXPECT_EQ(fica_shown, "11438.94  ") << "the whole amount, in a 9-character field";
  const struct {
    F field;
    Money cents;
  } want[] = {
      {F::YtdFwh, 1234567}, {F::YtdSwh, 35999999}, {F::YtdSui, 999999}, {F::YtdFica, 1143894}};
  for (const auto& w : want)
    EXPECT_EQ(ReadYtd(r.record, w.field).Cents, w.cents) << Def(w.field).name;
  EXPECT_EQ(r.record.Get(F::YtdFwh), "2345.67");
  EXPECT_EQ(r.record.Get(F::YtdSui), "9999.99");
  EXPECT_EQ(r.record.Get(F::YtdHigh), std::string({'1', 'Z', '\0', '\0', '\0', '\0', '1', '\0'}));
}

// An amount beyond what its field holds is refused as any amount that does not fit: the user
// stays on it with "Please enter a valid amount.", whichever key tried to leave.
TEST(EmployeeSubScreens, YearToDateAmountBeyondItsLimitIsRefused) {
  const std::string message = "Please enter a valid amount.";
  struct Case {
    int tabs;  // to the field
    std::string typed;
    KeyEvent leave;
  } cases[] = {
      {1, "360000", k::Tab()}, {1, "360000", k::Esc()}, {7, "1000000", k::CtrlEnter()},
      {3, "-1000", k::Tab()},  {8, "3600000", k::Up()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " after " + std::to_string(c.tabs) + " tabs");
    EmployeeRig r;
    const EmployeeRecord before = r.record;
    r.Keys({k::Ctrl('Y')});
    r.Tabs(c.tabs);
    r.Type(c.typed);
    r.Keys({c.leave});
    r.EditUntilIdle();
    EXPECT_EQ(r.f.FormKind, FormKinds::kEmployeeSubScreen) << "still open";
    EXPECT_EQ(r.f.CurrentSlot, 47 + c.tabs);
    EXPECT_EQ(r.Row(21, test::CentredCol(message), static_cast<int>(message.size())), message);
    EXPECT_EQ(r.t.keys.bells, 1);
    EXPECT_EQ(r.record, before);
  }
}

}  // namespace
}  // namespace wl
