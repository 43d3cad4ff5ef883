// A machine with everything the maintenance screens work on: screen save areas, the form engine,
// a small tax file with a few tables, the record buffers, and a look at the screen while a
// screen waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/records.h"
#include "screens/edit_employee.h"
#include "screens/screen_context.h"
#include "support/key_hooks.h"
#include "support/test_machine.h"
#include "tax/tax_file.h"
#include "tax/tax_modules.h"
#include "tax/tax_table.h"
#include "ui/form_engine.h"
#include "ui/number_text.h"
#include "ui/screen.h"

namespace wl::test {

inline constexpr uint8_t kRigText = 15, kRigFrame = 0x1B, kRigFill = 0x1E, kRigHint = 0x30;

// WAGELINE.DAT with a federal entry and the given table codes, every entry usable: the federal
// entry holds a federal module, every other one the same state module. The screens only ask
// whether a code is found. The `damaged` codes follow, each with a module whose signature is
// overwritten.
inline std::string TaxFile(const std::vector<std::string>& codes,
                           const std::vector<std::string>& damaged = {}) {
  TaxTable federal;  // no tax at all
  federal.Kind = TaxKind::kFederal;
  for (TaxSchedule& s : federal.Schedules) s.Count = 1;
  TaxTable state;
  state.Kind = TaxKind::kStateOfFederal;
  std::vector<TaxFileEntry> entries = {{"FD", 1, EncodeTaxModule(federal)}};
  for (const std::string& code : codes) entries.push_back({code, 1, EncodeTaxModule(state)});
  for (const std::string& code : damaged) {
    entries.push_back({code, 1, EncodeTaxModule(state)});
    entries.back().Module[0] = 'X';
  }
  std::string error;
  std::vector<uint8_t> bytes = BuildTaxFile("2026", entries, error);
  EXPECT_TRUE(error.empty()) << error;
  return std::string(bytes.begin(), bytes.end());
}

struct ScreenRig {
  TestMachine t;
  TextScreen s{*t.m};
  FormEngine f;
  TaxModules tax;
  EmployeeRecord record = TemplateRecord();
  CompanySettings settings;
  EmployeeExtras extras;  // the employee's values of WAGELINE.EMX
  ScreenContext ctx{s, f, *t.m, tax, record, settings, &extras};
  test::KeyHooks hooks{t};

  explicit ScreenRig(const std::vector<std::string>& tables = {"07", "04", "05", "CA", "12"},
                     const std::vector<std::string>& damaged = {}) {
    t.keys.idle_limit = 50;
    DetectVideo(s);
    s.RegionSave = t.m->dos().Allocate(2560 / 16 + 1).value;
    s.ScreenSave = t.m->dos().Allocate(4000 / 16 + 1).value;
    s.TextAttr = kRigText;
    s.FrameAttr = kRigFrame;
    s.FillAttr = kRigFill;
    s.HintAttr = kRigHint;
    t.WriteFile("WAGELINE.DAT", TaxFile(tables, damaged));
    // The block a state or local module is loaded into, as start-up reserves it.
    tax.TableBlockBytes = 128;
    tax.TableBlock = t.m->dos().Allocate((128 + 512) / 16 + 1).value;
  }

  void Keys(std::initializer_list<KeyEvent> ks) {
    for (const KeyEvent& e : ks) t.keys.Push(e);
  }
  void Type(std::string_view text) { t.keys.PushText(text); }
  void Tabs(int n) {
    for (int i = 0; i < n; ++i) t.keys.Push(keys::Tab());
  }
  // Runs `fn` just before the next key queued from now on is pressed (the keys queued so far
  // have all been handled then).
  void BeforeNextKey(std::function<void()> fn) { hooks.BeforeNextKey(std::move(fn)); }
  // Records the text of a screen row at that moment.
  void Snap(std::string& out, int row, int col = 1, int n = 80) {
    BeforeNextKey([this, &out, row, col, n] { out = t.ScreenText(row, col, n); });
  }

  // Runs a screen that must end once its keys are used up.
  template <class Fn>
  auto Finish(Fn fn) -> decltype(fn()) {
    try {
      return fn();
    } catch (const MachineHalt&) {
      ADD_FAILURE() << "the screen was still waiting for a key";
      return decltype(fn()){};
    }
  }
  // Runs a screen until it waits with no key left; the screen stays as it is then.
  template <class Fn>
  void UntilIdle(Fn fn) {
    try {
      fn();
      ADD_FAILURE() << "the screen ended before its keys were used up";
    } catch (const MachineHalt&) {
    }
  }

  std::string Video() const { return t.m->mem().ReadBytes(Linear(0xB800, 0), 4000); }
  // The cells (characters and attributes) of rows r1 to r2.
  std::string Rows(int r1, int r2) const {
    return t.m->mem().ReadBytes(Linear(0xB800, CellOffset(r1, 1)),
                                static_cast<std::size_t>(160 * (r2 - r1 + 1)));
  }
  std::string Row(int row, int col = 1, int n = 80) const { return t.ScreenText(row, col, n); }
  std::string Slot(int slot) const { return f.Slots[static_cast<std::size_t>(slot)].value; }
  // Fills the screen with a pattern, as the main menu would leave something under a screen.
  void Pattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        PutText(s, std::string(1, static_cast<char>('a' + (r * 7 + c) % 26)), r, c,
                static_cast<uint8_t>(r + c));
  }
};

// The text centred on row 21 as CenterText(21, 2, 79, ...) puts it, at its column.
inline int CentredCol(std::string_view text) {
  return 2 + 79 / 2 - static_cast<int>(text.size()) / 2;
}

inline std::string Trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  return std::string(TrimRight(t));
}

// An employee that passes every check of the screen.
inline EmployeeRecord ValidEmployee() {
  EmployeeRecord r = TemplateRecord();
  r.Set(EmployeeField::FullName, "Ann Zed");
  r.Set(EmployeeField::FwhFilingStatus, "S");
  return r;
}

// What a sub-screen of Edit Employee showed and left behind: Edit Employee's rows 1 to 20 and
// its hint row 21 just before the sub-screen opened and just after it closed, every row while it
// was open, and the cursor then and afterwards.
struct SubScreenVisit {
  std::string before, before21, after, after21;
  std::vector<std::string> during = std::vector<std::string>(22);  // rows 1 to 21
  int open_row = 0, open_col = 0, back_row = 0, back_col = 0;

  // `n` characters of row `row` from column `col`, while the sub-screen was open.
  std::string At(int row, int col, std::size_t n) const {
    return during[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(col - 1), n);
  }
  // What every sub-screen does to Edit Employee: its hint is erased while the sub-screen is open,
  // and every cell of rows 1 to 21 is back once it has closed.
  void ExpectEditEmployeePutBack() const {
    EXPECT_EQ(At(21, 15, 50), std::string(50, ' ')) << "the hint is erased while it is open";
    EXPECT_TRUE(after == before) << "rows 1 to 20 are back cell for cell";
    EXPECT_EQ(after21, before21) << "and row 21 shows its hint again";
  }
};

// A machine with a valid employee in the record buffer and the ways to run the screen on it.
struct EmployeeRig : ScreenRig {
  explicit EmployeeRig(const std::vector<std::string>& tables = {"07", "04", "05", "CA", "12"},
                       const std::vector<std::string>& damaged = {})
      : ScreenRig(tables, damaged) {
    record = ValidEmployee();
  }
  KeyCode Edit(bool adding = false, bool is_template = false) {
    return Finish([&] {
      return EditEmployee(ctx, adding ? "Add New Employee" : "Edit Employee", adding,
                          is_template);
    });
  }
  void EditUntilIdle(bool adding = false) {
    UntilIdle([&] { EditEmployee(ctx, "Edit Employee", adding, false); });
  }
  // The two lines of the message box while it waits for the next key.
  void SnapBox(std::string& line1, std::string& line2) {
    BeforeNextKey([this, &line1, &line2] {
      line1 = Trim(Row(12, 25, 32));
      line2 = Trim(Row(13, 25, 32));
    });
  }
  // The title of the choice menu while it waits for the next key.
  void SnapMenu(std::string& title) {
    BeforeNextKey([this, &title] { title = Trim(Row(10, 25, 34)); });
  }
  // Types each text into a field and Tabs on after it.
  void TypeFields(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
      Type(text);
      Keys({keys::Tab()});
    }
  }
  // Tabs `tabs` fields on in Edit Employee, opens a sub-screen with `key`, closes it with Esc and
  // leaves Edit Employee with Esc, looking at the screen on the way.
  SubScreenVisit VisitSubScreen(int tabs, KeyEvent key) {
    SubScreenVisit v;
    Tabs(tabs);
    BeforeNextKey([&] {
      v.before = Rows(1, 20);
      v.before21 = Row(21);
    });
    t.keys.Push(key);
    BeforeNextKey([&] {
      for (int row = 1; row <= 21; ++row) v.during[static_cast<std::size_t>(row)] = Row(row);
      v.open_row = CursorRow(s);
      v.open_col = CursorCol(s);
    });
    Keys({keys::Esc()});
    BeforeNextKey([&] {
      v.after = Rows(1, 20);
      v.after21 = Row(21);
      v.back_row = CursorRow(s);
      v.back_col = CursorCol(s);
    });
    Keys({keys::Esc()});
    EXPECT_EQ(Edit(), Key::kEsc);
    return v;
  }
};

}  // namespace wl::test
