#include "ui/form_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/key_hooks.h"
#include "support/test_machine.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace wl {
namespace {

using test::TestMachine;
namespace k = test::keys;

constexpr uint8_t kText = 15, kFrame = 0x1B, kFill = 0x1E, kHint = 0x30;

// A machine with a screen and a form engine, and a way to look at the screen while the editor
// waits: a hook on the keyboard interrupt runs the check registered for the n-th key (counted
// from 1) before the BIOS stores that key.
struct FormRig {
  TestMachine t;
  TextScreen s{*t.m};
  FormEngine f;
  test::KeyHooks hooks{t};

  FormRig() {
    DetectVideo(s);
    auto region = t.m->dos().Allocate(2560 / 16 + 1);
    s.RegionSave = region.value;
    s.TextAttr = kText;
    s.FrameAttr = kFrame;
    s.FillAttr = kFill;
    s.HintAttr = kHint;
  }
  void Field(int slot, std::string label, std::string value) {
    f.Slots[static_cast<std::size_t>(slot)] = {std::move(label), std::move(value)};
  }
  void Range(int first, int last, int current) {
    f.FirstSlot = static_cast<int16_t>(first);
    f.LastSlot = static_cast<int16_t>(last);
    f.CurrentSlot = static_cast<int16_t>(current);
  }
  // A single field in slot 0 of the given type and width at (10, 5), caption "F: ".
  void One(char type, int width, std::string value = "") {
    char spec[8];
    std::snprintf(spec, sizeof spec, "1005%02d%c", width, type);
    Field(0, std::string(spec) + "F: ", std::move(value));
    Range(0, 0, 0);
    ShowForm(s, f);
  }
  void Keys(std::initializer_list<KeyEvent> ks) {
    for (const KeyEvent& e : ks) t.keys.Push(e);
  }
  void Type(std::string_view text) { t.keys.PushText(text); }
  int KeysQueued() const { return static_cast<int>(t.keys.Pending()); }
  // Registers a check to run just before the next key that is queued from now on.
  void BeforeNextKey(std::function<void()> fn) { hooks.BeforeNextKey(std::move(fn)); }
  std::string Row21() { return t.ScreenText(21, 1, 80); }
  std::string Value(int slot = 0) const { return f.Slots[static_cast<std::size_t>(slot)].value; }
  uint16_t CursorShape() { return static_cast<uint16_t>(ReadCursor(s) & 0xFFFF); }
};

std::string Centred(std::string_view text) {
  std::string row(80, ' ');
  std::size_t at = 2 + 79 / 2 - text.size() / 2 - 1;
  row.replace(at, text.size(), text);
  return row;
}

TEST(FieldSpec, ReadsRowColumnWidthTypeAndCaption) {
  FieldSpec a = ParseFieldSpec("0604260Full Name: ");
  EXPECT_EQ(a.Row, 6);
  EXPECT_EQ(a.Col, 4);
  EXPECT_EQ(a.Width, 26);
  EXPECT_EQ(a.FieldType, 0);
  EXPECT_EQ(a.Caption, "Full Name: ");
  EXPECT_EQ(a.ValueCol(), 15);
  EXPECT_EQ(ParseFieldSpec("064308;Hire Date   : ").FieldType, FieldTypes::kDate);
  EXPECT_EQ(ParseFieldSpec("131011=SSN: ").FieldType, FieldTypes::kSsn);
  FieldSpec damaged = ParseFieldSpec("06x");
  EXPECT_EQ(damaged.Width, 0);
  EXPECT_EQ(ParseFieldSpec("06xx260Name").Col, 0);
}

TEST(ShowForm, DrawsCaptionsAndValuesCutOrPaddedToTheirWidth) {
  FormRig r;
  r.Field(3, "0604050Name: ", "Alexander");
  r.Field(4, "0710041Code: ", "ab");
  r.Field(5, "9999990Not shown: ", "x");
  r.Range(3, 4, 3);
  ShowForm(r.s, r.f);
  EXPECT_EQ(r.t.ScreenText(6, 4, 11), "Name: Alexa");
  EXPECT_EQ(r.t.Attr(6, 4), kText);
  EXPECT_EQ(r.t.Attr(6, 10), kHint);
  EXPECT_EQ(r.t.ScreenText(7, 10, 10), "Code: ab  ");
  EXPECT_EQ(r.t.Attr(7, 16), kHint);
  EXPECT_EQ(r.Value(3), "Alexa") << "the shown value is kept at its edit width";
  EXPECT_EQ(r.Value(4), "ab  ");
  EXPECT_EQ(r.Value(5), "x") << "slots outside the range are left alone";
}

TEST(ClearForm, EmptiesEveryLabelAndValue) {
  FormRig r;
  r.Field(0, "0101010A", "x");
  r.Field(55, "0101010B", "y");
  ClearForm(r.f);
  for (const FormField& field : r.f.Slots) {
    EXPECT_TRUE(field.label.empty());
    EXPECT_TRUE(field.value.empty());
  }
}

// What each field type takes from the keyboard.
TEST(EditLine, AcceptedCharactersAndUpperCasing) {
  struct Case {
    char type;
    int width;
    std::string typed;
    std::string value;    // after Tab
    std::string refused;  // the set named in the message, "" when nothing is refused
  } cases[] = {
      {'4', 1, "y", "Y", ""},
      {'4', 1, "X", " ", "YN"},
      {'4', 1, " ", " ", "YN"},
      {'0', 6, "aZ~ 1", "aZ~ 1 ", ""},
      {'1', 4, "ab-c", "AB-C", ""},
      {'2', 6, "1a2", "12    ", "0123456789.- "},
      {'3', 1, "n", "N", ""},
      {'5', 1, "q", " ", "MSH"},
      {'5', 1, "h", "H", ""},
      {'6', 1, "m", "M", ""},
      {'7', 1, "b", "B", ""},
      {'8', 1, "x", " ", "GH"},
      {':', 7, "5%", "5%     ", ""},
      {':', 7, "5$", "5      ", "0123456789.-% "},
      {';', 8, "12/22/26", "12/22/26", ""},
      {';', 8, "1a", "1       ", "0123456789/- "},
      {'<', 6, "med", "med   ", ""},
      {'=', 11, "123-45-678x", "123-45-678 ", "0123456789.- "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.typed);
    FormRig r;
    r.One(c.type, c.width);
    // Row 21 and its colour as each later key arrives (after the key before it was handled).
    std::vector<std::pair<std::string, uint8_t>> seen;
    for (int i = 2; i <= static_cast<int>(c.typed.size()) + 1; ++i)
      r.hooks.At(i, [&] { seen.emplace_back(r.Row21(), r.t.Attr(21, 30)); });
    r.Type(c.typed);
    r.Keys({k::Tab()});
    EXPECT_EQ(EditField(r.s, r.f), Key::kTab);
    EXPECT_EQ(r.Value(), c.value);
    EXPECT_EQ(r.Row21(), std::string(80, ' ')) << "the next key clears any message";
    std::string message = "   Please enter only '" + c.refused + "'   ";
    int shown = 0;
    for (const auto& [row, attr] : seen) {
      if (row == std::string(80, ' ')) continue;
      EXPECT_EQ(row, Centred(message));
      EXPECT_EQ(attr, kFill);
      ++shown;
    }
    EXPECT_EQ(shown, c.refused.empty() ? 0 : 1);
    EXPECT_EQ(r.t.keys.bells, c.refused.empty() ? 0 : 1);
  }
}

// On leaving a money field a non-zero amount is written back in canonical form.
TEST(EditLine, MoneyFieldsBecomeCanonicalText) {
  struct Case {
    int width;
    std::string typed;
    std::string value;
  } cases[] = {
      {6, "12.5", "12.50 "}, {6, "0", "0     "},    {6, "", "      "},  {6, "-.5", "-0.50 "},
      {9, "1500", "1500.00  "}, {6, "1.239", "1.23  "}, {7, "0.00", "0.00   "},
      {7, "9999999", "9999999"},  // cut to the width, the amount unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FormRig r;
    r.One('9', c.width);
    r.Type(c.typed);
    r.Keys({k::Tab()});
    EditField(r.s, r.f);
    EXPECT_EQ(r.Value(), c.value);
    EXPECT_EQ(r.t.ScreenText(10, 8, c.width), c.value);
  }
}

// A malformed number keeps the user in the field whatever key tries to leave it.
TEST(EditLine, MalformedNumberCannotBeLeftWithAnyKey) {
  struct Case {
    char type;
    std::string typed;
    bool malformed;
  } cases[] = {
      {'2', "1.2.3", true}, {'2', "5-", true},  {'9', "--1", true}, {':', "1.5-", true},
      {'2', "-5", false},   {'9', "-.5", false}, {':', "-5%", false},
      {'9', "999999999", true},  // more than a 32-bit count of cents
      {'=', "1.2.3", false},     // a social security number is not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.typed);
    FormRig r;
    r.One(c.type, 9);
    r.Type(c.typed);
    if (!c.malformed) {
      r.Keys({k::Esc()});
      EXPECT_EQ(EditField(r.s, r.f), Key::kEsc);
      EXPECT_EQ(r.t.keys.bells, 0);
      continue;
    }
    std::string row21;
    r.BeforeNextKey([&] { row21 = r.Row21(); });
    r.Keys({k::Tab(), k::Esc(), k::Enter(), k::Up(), k::Down(), k::ShiftTab(), k::CtrlEnter(),
            k::F(10), k::Ctrl('S'), k::Ctrl('L')});
    std::string value_while_refused;
    r.BeforeNextKey([&] { value_while_refused = r.Value(); });
    r.Keys({k::CtrlBackspace()});
    r.Type("7");
    r.Keys({k::Tab()});
    EXPECT_EQ(EditField(r.s, r.f), Key::kTab) << "only the key after the correction leaves";
    EXPECT_EQ(r.t.keys.Pending(), 0u);
    EXPECT_EQ(row21, std::string(80, ' ')) << "typing itself was accepted";
    EXPECT_EQ(r.t.keys.bells, 10) << "each key that tried to leave sounded a tone";
    EXPECT_EQ(value_while_refused, std::string(9, ' ')) << "the slot is written only when the field is left";
    EXPECT_EQ(TrimRight(r.Value()), c.type == '9' ? "7.00" : "7");
  }
}

TEST(EditLine, ValidAmountMessageIsCentredInFillColour) {
  FormRig r;
  r.One('2', 6);
  r.Type("1.2.3");
  std::string row21;
  uint8_t attr = 0;
  r.Keys({k::Tab()});
  r.BeforeNextKey([&] {
    row21 = r.Row21();
    attr = r.t.Attr(21, 30);
  });
  r.Keys({k::Backspace(), k::Backspace(), k::Esc()});
  EXPECT_EQ(EditField(r.s, r.f), Key::kEsc);
  EXPECT_EQ(row21, Centred(kValidAmountMessage));
  EXPECT_EQ(attr, kFill);
  EXPECT_EQ(r.Value(), "1.2   ");
}

TEST(EditLine, OverwriteAndInsertAtAFullField) {
  struct Case {
    bool insert;
    std::vector<KeyEvent> keys;
    std::string value;
    int bells;
  } cases[] = {
      {false, {test::Ascii('x')}, "xBCD", 0},
      {true, {test::Ascii('x')}, "xABC", 0},
      {true, {k::Right(), test::Ascii('x'), test::Ascii('y')}, "AxyB", 0},
      {false, {k::End(), test::Ascii('z')}, "ABCD", 0},  // at the last position: silently ignored
      {true, {k::End(), test::Ascii('z')}, "ABCD", 0},
      {false, {k::Ins(), test::Ascii('x')}, "xABC", 0},  // Ins switches to insert at once
  };
  for (const Case& c : cases) {
    FormRig r;
    r.One('0', 4, "ABCD");
    r.f.InsertMode = c.insert;
    for (const KeyEvent& e : c.keys) r.t.keys.Push(e);
    r.Keys({k::Tab()});
    EditField(r.s, r.f);
    EXPECT_EQ(r.Value(), c.value);
    EXPECT_EQ(r.t.keys.bells, c.bells);
    EXPECT_EQ(r.f.Changed, c.value != "ABCD");
  }
}

TEST(EditLine, CursorFollowsTheEditPositionAndShowsTheMode) {
  FormRig r;
  r.s.CursorEndLine = 13;
  r.One('0', 5, "abc");
  uint16_t overwrite = 0, insert = 0;
  int col_at_start = 0, col_after_end = 0, col_after_right = 0;
  r.BeforeNextKey([&] {
    overwrite = r.CursorShape();
    col_at_start = CursorCol(r.s);
  });
  r.Keys({k::End()});
  r.BeforeNextKey([&] { col_after_end = CursorCol(r.s); });
  r.Keys({k::Right()});
  r.BeforeNextKey([&] { col_after_right = CursorCol(r.s); });
  r.Keys({k::Ins()});
  r.BeforeNextKey([&] { insert = r.CursorShape(); });
  r.Keys({k::Esc()});
  MoveCursor(r.s, 2, 3);
  SetCursorShape(r.s, 6, 7);
  EditField(r.s, r.f);
  EXPECT_EQ(overwrite, (11 << 8) | 13) << "a three-line underline";
  EXPECT_EQ(insert, 13) << "a block from line 0";
  EXPECT_EQ(col_at_start, 8);
  EXPECT_EQ(col_after_end, 11);
  EXPECT_EQ(col_after_right, 12);
  EXPECT_TRUE(r.f.InsertMode) << "the mode is kept for the next field";
  EXPECT_EQ(CursorRow(r.s), 2) << "the cursor is put back";
  EXPECT_EQ(CursorCol(r.s), 3);
  EXPECT_EQ(r.CursorShape(), (6 << 8) | 7);
}

TEST(EditLine, EditingKeys) {
  struct Case {
    std::vector<KeyEvent> keys;
    std::string value;
    int bells;
    bool changed;
  } cases[] = {
      {{k::Left()}, "abc  ", 1, false},
      {{k::End(), k::Right(), k::Right(), k::Right()}, "abc  ", 1, false},
      {{k::Backspace()}, "abc  ", 1, false},
      {{k::End(), k::Backspace()}, "ab   ", 0, true},
      {{k::Right(), k::Backspace(), test::Ascii('X')}, "Xc   ", 0, true},
      {{k::Right(), k::Del()}, "ac   ", 0, true},
      {{k::End(), k::Right(), k::Right(), k::Del()}, "abc  ", 0, false},
      {{k::End(), k::Home(), test::Ascii('Z')}, "Zbc  ", 0, true},
      {{k::Right(), k::CtrlBackspace(), test::Ascii('q')}, "q    ", 0, true},
      {{k::F(1)}, "abc  ", 1, false},
      {{k::Ctrl('Y')}, "abc  ", 1, false},  // only Edit Employee acts on Ctrl-Y
      {{k::Ctrl('W')}, "abc  ", 1, false},  // and on Ctrl-W
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    FormRig r;
    r.One('0', 5, "abc");
    for (const KeyEvent& e : c.keys) r.t.keys.Push(e);
    r.Keys({k::Tab()});
    EXPECT_EQ(EditField(r.s, r.f), Key::kTab);
    EXPECT_EQ(r.Value(), c.value);
    EXPECT_EQ(r.t.keys.bells, c.bells);
    EXPECT_EQ(r.f.Changed, c.changed);
  }
}

// Three fields in slots 5 to 7.
struct Nav : ::testing::Test {
  FormRig r;
  void SetUp() override {
    r.Field(5, "0501040A: ", "");
    r.Field(6, "0601040B: ", "");
    r.Field(7, "0701040C: ", "");
    r.Range(5, 7, 5);
    ShowForm(r.s, r.f);
  }
};

TEST_F(Nav, KeysMoveTheCurrentSlotAndWrap) {
  struct Case {
    int kind;
    int from;
    KeyEvent key;
    KeyCode returned;
    int to;
  } cases[] = {
      {2, 5, k::Tab(), Key::kTab, 6},
      {2, 7, k::Tab(), Key::kTab, 5},
      {2, 7, k::Down(), Key::kDown, 5},
      {2, 5, k::Enter(), Key::kEnter, 6},
      {2, 7, k::Enter(), Key::kCtrlEnter, 5},
      {2, 5, k::Up(), Key::kUp, 7},
      {2, 6, k::ShiftTab(), Key::kShiftTab, 5},
      {2, 6, k::F(10), Key::kCtrlEnter, 6},
      {2, 6, k::CtrlEnter(), Key::kCtrlEnter, 6},
      {2, 6, k::Esc(), Key::kEsc, 6},
      {2, 6, k::Ctrl('L'), Key::kCtrlL, 6},
      {2, 6, k::Ctrl('S'), Key::kCtrlS, 6},
      {1, 6, k::Ctrl('Y'), Key::kCtrlY, 6},
      {1, 6, k::Ctrl('S'), Key::kCtrlS, 6},
      {1, 6, k::Ctrl('W'), Key::kCtrlW, 6},
  };
  for (const Case& c : cases) {
    r.f.FormKind = c.kind;
    r.f.CurrentSlot = static_cast<int16_t>(c.from);
    r.t.keys.Push(c.key);
    EXPECT_EQ(EditField(r.s, r.f), c.returned) << c.from << " " << c.returned;
    EXPECT_EQ(r.f.CurrentSlot, c.to) << c.from << " " << c.returned;
  }
  EXPECT_FALSE(r.f.Changed) << "moving is no change";
}

TEST_F(Nav, OneFieldFormStaysAndEnterIsDone) {
  r.Range(6, 6, 6);
  r.Keys({k::Tab()});
  EXPECT_EQ(EditField(r.s, r.f), Key::kTab);
  EXPECT_EQ(r.f.CurrentSlot, 6);
  r.Keys({k::Up()});
  EXPECT_EQ(EditField(r.s, r.f), Key::kUp);
  EXPECT_EQ(r.f.CurrentSlot, 6);
  r.Keys({k::Enter()});
  EXPECT_EQ(EditField(r.s, r.f), Key::kCtrlEnter);
  EXPECT_EQ(r.f.CurrentSlot, 6);
}

TEST_F(Nav, CurrentSlotOutsideTheRangeIsBroughtBackIntoIt) {
  r.f.CurrentSlot = 40;
  r.Keys({k::Esc()});
  EXPECT_EQ(EditField(r.s, r.f), Key::kEsc);
  EXPECT_EQ(r.f.CurrentSlot, 7);
}

// After a message the next key clears row 21 and brings back the screen's own hint.
TEST(EditLine, HintComesBackAfterAMessage) {
  struct Case {
    int kind;
    std::string restored;  // row 21 after the next key
  } cases[] = {
      {FormKinds::kEditEmployee, Centred(kEditEmployeeHint)},
      {FormKinds::kComputePayroll,
       std::string(58, ' ') + WriteCheckHint() + std::string(3, ' ')},
      {FormKinds::kAdjustments, std::string(58, ' ') + WriteCheckHint() + std::string(3, ' ')},
      {FormKinds::kSetUpCompany, std::string(80, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FormRig r;
    r.f.FormKind = c.kind;
    r.f.BottomHint = std::string(kEditEmployeeHint);
    if (c.kind == FormKinds::kComputePayroll || c.kind == FormKinds::kAdjustments)
      PutText(r.s, WriteCheckHint(), 21, 59, kHint);
    if (c.kind == FormKinds::kEditEmployee) CenterText(r.s, 21, 2, 79, kEditEmployeeHint, kHint);
    r.One('4', 1);
    r.Type("x");
    std::string during, after;
    r.BeforeNextKey([&] { during = r.Row21(); });
    r.Keys({k::Right()});
    r.BeforeNextKey([&] { after = r.Row21(); });
    r.Keys({k::Esc()});
    EditField(r.s, r.f);
    EXPECT_NE(during.find("Please enter only 'YN'"), std::string::npos);
    EXPECT_EQ(after, c.restored);
    EXPECT_EQ(r.t.Attr(21, 59), c.restored[58] == ' ' ? kText : kHint);
  }
}

TEST(EditLine, AccountHintWhenTheAmountBeforeIsNotBlank) {
  for (std::string amount : {"25", "  "}) {
    SCOPED_TRACE(amount);
    FormRig r;
    r.Field(20, "094307:Employee Ded$: ", amount);
    r.Field(21, "096606<Acct: ", "");
    r.Range(20, 21, 21);
    ShowForm(r.s, r.f);
    std::string row21;
    uint8_t attr = 0;
    r.BeforeNextKey([&] {
      row21 = r.Row21();
      attr = r.t.Attr(21, 17);
    });
    r.Type("m");
    std::string after;
    r.BeforeNextKey([&] { after = r.Row21(); });
    r.Keys({k::Tab()});
    EditField(r.s, r.f);
    if (amount == "25") {
      EXPECT_EQ(kAccountHint.size(), 46u);
      EXPECT_EQ(row21.substr(16, 46), kAccountHint);
      EXPECT_EQ(attr, kFill);
    } else {
      EXPECT_EQ(row21, std::string(80, ' '));
    }
    EXPECT_EQ(after, std::string(80, ' ')) << "the first key clears the hint";
    EXPECT_EQ(r.Value(21), "m     ");
  }
}

TEST(LeaveFormPrompt, RecordOrCancel) {
  struct Case {
    KeyEvent key;
    KeyCode result;
  } cases[] = {{test::Ascii('1'), Key::kCtrlEnter},
               {test::Ascii('2'), Key::kEsc},
               {k::Esc(), Key::kEsc},
               {k::Enter(), Key::kCtrlEnter}};
  for (const Case& c : cases) {
    FormRig r;
    std::string title, one, two;
    r.BeforeNextKey([&] {
      title = r.t.ScreenText(10, 32, 19);
      one = r.t.ScreenText(12, 30, 27);
      two = r.t.ScreenText(13, 30, 27);
    });
    r.t.keys.Push(c.key);
    EXPECT_EQ(LeaveFormPrompt(r.s), c.result);
    EXPECT_EQ(title, "Leaving Transaction");
    EXPECT_EQ(one, "1. Record changes and leave");
    EXPECT_EQ(two, "2. Cancel changes and leave");
  }
}

}  // namespace
}  // namespace wl
