#include "data/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "data/record_journal.h"
#include "data/settings_file.h"
#include "journal/journal_format.h"
#include "journal/journal_history.h"
#include "ui/cp437.h"
#include "ui/number_text.h"

namespace wl {
namespace {

using datatest::AttrOf;
using datatest::Bytes;
using datatest::Cells;
using datatest::Employee;
using datatest::FileOf;
using datatest::Names;
using datatest::Records;
using F = EmployeeField;
namespace keys = test::keys;

constexpr uint8_t kText = 15, kHint = 0x02, kFrame = 0x03, kFill = 0x04, kHostHint = 0x70;

struct MenuTest : datatest::DataFixture {
  datatest::ProbeFrontend probe{t.keys};
  TextScreen s{*t.m};
  EmployeeRecord record;
  MainMenuState state;
  MainMenuTexts texts{"12/22/26", "101226", "1.0", "Release 1"};
  MainMenuScreens screens;
  WageLedger* ledger = nullptr;  // each employee's wages of each tax, when a test gives them
  int setups = 0;
  std::function<void()> on_setup;  // runs inside Set Up Company (Ctrl-U)

  MenuTest() {
    t.m->SetFrontend(&probe);
    DetectVideo(s);
    s.RegionSave = dos.Allocate(2560 / 16).value;
    s.ScreenSave = dos.Allocate(4000 / 16 + 1).value;
    s.TextAttr = kText;
    s.HintAttr = kHint;
    s.FrameAttr = kFrame;
    s.FillAttr = kFill;
    s.HostHintAttr = kHostHint;
    WriteSettings(dos, DefaultSettings());
    screens.SetUpCompany = [this] {
      ++setups;
      if (on_setup) on_setup();
    };
  }

  MainMenuExit Run(std::vector<KeyEvent> keys) {
    probe.at_key.clear();
    for (const KeyEvent& k : keys) t.keys.Push(k);
    MainMenuContext ctx{s, file, record, state, texts, screens};
    ctx.Ledger = ledger;
    MainMenuExit exit = MainMenu(ctx);
    CloseEmployeeFile(file);
    EXPECT_TRUE(t.keys.Empty()) << "the menu left before every key was used";
    return exit;
  }
  // The screen as it was when key i arrived; the last one is the screen that Esc left.
  const std::string& At(std::size_t i) const { return probe.at_key.at(i); }
  const std::string& Last() const { return probe.at_key.back(); }

  // Every character of the screen, row after row.
  static std::string Text(const std::string& screen) {
    std::string out;
    for (std::size_t i = 0; i < screen.size(); i += 2) out.push_back(screen[i]);
    return out;
  }
  static bool Shows(const std::string& screen, std::string_view text) {
    return Text(screen).find(text) != std::string::npos;
  }
  static std::string Name(const std::string& screen, int row) {
    return std::string(TrimRight(Cells(screen, row, 6, 22)));
  }
  static std::vector<std::string> ListNames(const std::string& screen) {
    std::vector<std::string> out;
    for (int row = 8; row <= 18; ++row) out.push_back(Name(screen, row));
    return out;
  }
  static int PointerRow(const std::string& screen) {
    int found = 0;
    for (int row = 8; row <= 18; ++row)
      if (Cells(screen, row, 4, 1)[0] == cp437::kPointerRight) found = found ? -1 : row;
    return found;  // -1 when more than one
  }
  std::string Row21(std::string_view text, int col) const {
    std::string row(51, ' ');
    row.replace(static_cast<std::size_t>(col - 18), text.size(), text);
    return row;
  }
};

KeyEvent K(char c) { return test::Ascii(c); }

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> names;
  for (int r = 2; r <= n + 1; ++r) names.push_back("Employee " + std::to_string(r));
  return names;
}

TEST_F(MenuTest, FirstUseMakesTheTemplateShowsTheNoticeOnceAndListsIt) {
  EXPECT_EQ(Run({K('x'), keys::Esc()}), MainMenuExit::kEsc);
  EXPECT_EQ(FileBytes(), Bytes({TemplateRecord()}));
  EXPECT_EQ(Cells(At(0), 7, 31, 19), "Welcome to Wageline");
  const std::string& list = At(1);
  EXPECT_EQ(Cells(list, 8, 6, 22), "<New Employee>        ");
  EXPECT_EQ(AttrOf(list, 8, 6), kText);
  EXPECT_EQ(Cells(list, 8, 61, 8), "WEEKLY  ");
  EXPECT_EQ(PointerRow(list), 8);
  EXPECT_EQ(Name(list, 9), "");
  EXPECT_EQ(state.ListCurrent, 1);

  // The next pop-up finds the template and shows no notice, even with every employee gone.
  EXPECT_EQ(Run({keys::Esc()}), MainMenuExit::kEsc);
  ASSERT_EQ(probe.at_key.size(), 1u);
  EXPECT_EQ(Name(Last(), 8), "<New Employee>");
  EXPECT_FALSE(Shows(Last(), "Welcome to Wageline"));
  EXPECT_EQ(setups, 0);
}

TEST_F(MenuTest, FixedScreenAndTheLineOfAnEmployee) {
  EmployeeRecord e = Employee("Abcdefghijklmnopqrstuvwxyz", "123-45-6789");
  e.Set(F::YearlySalary, "52000");
  e.Set(F::PayRate1, "25.50");
  e.Set(F::Rate1Hours, "40");
  e.Set(F::Rate2Hours, "2.5");
  e.Set(F::SalaryHours, "1");
  e.Set(F::PayPeriod, "B");
  e.Set(F::LastPayDate, "12/15/26");
  WriteEmployees({TemplateRecord(), e});
  Run({keys::Esc()});
  const std::string& sc = Last();
  EXPECT_EQ(Cells(sc, 3, 2, 1), "\xB3");
  EXPECT_EQ(Cells(sc, 4, 31, 18), "Wageline Main Menu");
  EXPECT_EQ(Cells(sc, 6, 3, 75),
            "       Employee           Soc. Sec. #  Salary  Hrs  Rate   Period    Last  ");
  EXPECT_EQ(AttrOf(sc, 6, 10), kHint);
  std::string top(76, '\xC4'), middle(76, ' '), bottom(76, '\xC4');
  for (int col : {28, 40, 49, 53, 60, 69}) {
    top[col - 3] = '\xC2';
    middle[col - 3] = '\xB3';
    bottom[col - 3] = '\xC1';
  }
  EXPECT_EQ(Cells(sc, 7, 3, 76), top);
  EXPECT_EQ(Cells(sc, 12, 3, 76), middle);
  EXPECT_EQ(Cells(sc, 19, 3, 76), bottom);
  EXPECT_EQ(AttrOf(sc, 7, 3), kFrame);
  EXPECT_EQ(Cells(sc, 20, 4, 66),
            "         Ctrl-E Edit   Ctrl-D Delete   Ctrl-S Sort   Ctrl-U Set Up");
  EXPECT_EQ(Cells(sc, 21, 4, 10), "Esc-Cancel");
  EXPECT_EQ(Cells(sc, 21, 19, 36), "Tax Table # 101226 (c) 2026 Wageline");
  EXPECT_EQ(Cells(sc, 21, 71, 7), "\x11\xC4\xD9 Pay");
  EXPECT_EQ(AttrOf(sc, 21, 71), kHint);
  EXPECT_EQ(Cells(sc, 25, 1, 51), std::string(51, ' '));
  EXPECT_EQ(AttrOf(sc, 25, 51), kHostHint);
  EXPECT_NE(AttrOf(sc, 25, 52), kHostHint);

  // The selected employee (record 2) in TextAttr with the pointer; the template in HintAttr.
  EXPECT_EQ(Cells(sc, 9, 4, 74),
            "\x10 Abcdefghijklmnopqrstuv\xB3"
            "123-45-6789\xB3   52000\xB3 43\xB3 25.50\xB3"
            "BIWEEKLY\xB3"
            "12/15/26");
  EXPECT_EQ(AttrOf(sc, 9, 6), kText);
  EXPECT_EQ(AttrOf(sc, 9, 70), kText);
  EXPECT_EQ(AttrOf(sc, 9, 4), kFrame);
  EXPECT_EQ(AttrOf(sc, 8, 6), kHint);
  EXPECT_EQ(Cells(sc, 8, 4, 1), " ");
}

// Records that another program or a damaged disk could leave: the list shows them as they are,
// and looking at them changes nothing in the file.
TEST_F(MenuTest, OddRecordsAreShownAndLeftAlone) {
  struct Case {
    std::function<void(EmployeeRecord&)> make;
    int col;
    std::string cells;
  } cases[] = {
      {[](EmployeeRecord& r) { r.bytes.fill('\0'); }, 61, "NONE    "},
      {[](EmployeeRecord& r) { r.bytes.fill('\0'); }, 50, "   "},
      {[](EmployeeRecord& r) {
         r.Set(F::Rate1Hours, "abc");
         r.Set(F::SalaryHours, "x1");
       },
       50, "   "},
      {[](EmployeeRecord& r) {
         r.Set(F::Rate1Hours, "7h");
         r.Set(F::Rate2Hours, "-12");
       },
       50, " -5"},
      {[](EmployeeRecord& r) {
         r.Set(F::Rate1Hours, "999");
         r.Set(F::Rate2Hours, "999");
       },
       50, "***"},
      {[](EmployeeRecord& r) { r.Set(F::Rate1Hours, "65536"); }, 50, "   "},  // 16-bit sum
      {[](EmployeeRecord& r) { r.Set(F::YearlySalary, "12abc"); }, 41, "   12abc"},
      {[](EmployeeRecord& r) { r.Set(F::FullName, "\x8E\x99\xE1 \xFF"); }, 6, "\x8E\x99\xE1 \xFF"},
      {[](EmployeeRecord& r) { r.Set(F::PayPeriod, "w"); }, 61, "NONE    "},
  };
  std::vector<EmployeeRecord> records{TemplateRecord()};
  for (const Case& c : cases) {
    records.push_back(Employee("Odd"));
    c.make(records.back());
  }
  WriteEmployees(records, "tail");
  const std::string before = FileBytes();
  Run({keys::End(), keys::Up(), keys::Home(), keys::Esc()});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const int row = 9 + static_cast<int>(i);
    EXPECT_EQ(Cells(Last(), row, c.col, static_cast<int>(c.cells.size())), c.cells) << "case " << i;
  }
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(MenuTest, TheSelectionStaysInViewAndWithinTheFile) {
  WriteEmployees(FileOf(Numbered(25)));  // records 1 to 26
  struct Case {
    int start;
    std::vector<KeyEvent> keys;
    int current, top;
  } cases[] = {
      {2, {keys::Up(), keys::Up()}, 1, 1},
      {26, {keys::Down()}, 26, 16},
      {20, {keys::PgDn()}, 26, 16},
      {5, {keys::PgDn()}, 14, 4},
      {14, {keys::PgUp(), keys::PgUp()}, 1, 1},
      {5, {keys::End()}, 26, 16},
      {27, {}, 26, 16},  // the employee after the last one paid: the last one
      {40, {keys::Home()}, 1, 1},
  };
  for (const Case& c : cases) {
    state = MainMenuState{};
    state.ListCurrent = static_cast<int16_t>(c.start);
    std::vector<KeyEvent> keys = c.keys;
    keys.push_back(keys::Esc());
    Run(keys);
    // The last key moved the selection; Esc arrived at the screen it left.
    EXPECT_EQ(state.ListCurrent, c.current) << c.start;
    if (c.keys.empty()) continue;
    EXPECT_EQ(ListNames(Last()).front(),
              c.top == 1 ? "<New Employee>" : "Employee " + std::to_string(c.top))
        << c.start;
    EXPECT_EQ(PointerRow(Last()), 8 + c.current - c.top) << c.start;
  }
}

TEST_F(MenuTest, PgUpFromTheLastOfTwentyFiveDoesNotScrollAndHomeShowsTheTop) {
  WriteEmployees(FileOf(Numbered(25)));
  state.ListCurrent = 26;
  Run({keys::PgUp(), keys::Home(), keys::Esc()});
  std::vector<std::string> bottom;
  for (int r = 16; r <= 26; ++r) bottom.push_back("Employee " + std::to_string(r));
  EXPECT_EQ(ListNames(At(0)), bottom);
  EXPECT_EQ(PointerRow(At(0)), 18);
  EXPECT_EQ(ListNames(At(1)), bottom) << "PgUp selects 17 without scrolling";
  EXPECT_EQ(PointerRow(At(1)), 9);
  EXPECT_EQ(AttrOf(At(1), 9, 6), kText);
  EXPECT_EQ(AttrOf(At(1), 18, 6), kHint);
  std::vector<std::string> top{"<New Employee>"};
  for (int r = 2; r <= 11; ++r) top.push_back("Employee " + std::to_string(r));
  EXPECT_EQ(ListNames(Last()), top);
  EXPECT_EQ(PointerRow(Last()), 8);
}

TEST_F(MenuTest, AddAppendsTheNewEmployeeMadeFromTheTemplate) {
  EmployeeRecord tmpl = TemplateRecord();
  tmpl.Set(F::PayPeriod, "M");
  tmpl.Set(F::YtdGross, "5.00");
  tmpl.Set(F::Rate1Hours, "40");
  tmpl.Set(F::PrevYtdGross, "1.00");
  for (KeyCode result : {KeyCode{10}, KeyCode{27}}) {
    WriteEmployees({tmpl, Employee("Ann"), Employee("Bob")});
    state.ListCurrent = 1;
    std::string title;
    bool adding = false;
    int current_during_form = 0;
    screens.EditEmployee = [&](std::string_view t, bool a, EmployeeExtras&) {
      title = t;
      adding = a;
      current_during_form = state.ListCurrent;
      record.Set(F::FullName, "Dan New");
      return result;
    };
    Run({keys::Enter(), keys::Esc()});
    EXPECT_EQ(title, "Add New Employee");
    EXPECT_TRUE(adding);
    EXPECT_EQ(current_during_form, 2);
    EXPECT_EQ(state.ListCurrent, 1);
    std::vector<EmployeeRecord> after = Records(FileBytes());
    if (result == 27) {
      EXPECT_EQ(after.size(), 3u);
      continue;
    }
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], tmpl);
    EmployeeRecord expected = tmpl;
    ApplyNewEmployeeSettings(expected, "12/22/26");
    expected.Set(F::FullName, "Dan New");
    expected.Set(F::EmployeeNo, "0001");  // the first number given; the others get theirs later
    EXPECT_EQ(after[3], expected);
    EXPECT_EQ(after[1], Employee("Ann")) << "adding writes no other record";
    EXPECT_EQ(after[2], Employee("Bob"));
    EXPECT_EQ(after[3].Get(F::PrevYtdGross), "1.00     ") << "kept from the template";
    EXPECT_EQ(Name(Last(), 11), "Dan New") << "the list shows the new employee";
  }
}

TEST_F(MenuTest, AddIsRefusedWhenTheFileHoldsTheMostRecords) {
  WriteEmployees({TemplateRecord()});
  const uintmax_t full = uintmax_t{kMaxEmployeeRecords} * kEmployeeRecordSize;
  std::filesystem::resize_file(t.File(kEmployeeFileName), full);
  int edits = 0;
  screens.EditEmployee = [&](std::string_view, bool, EmployeeExtras&) {
    ++edits;
    return KeyCode{10};
  };
  state.ListCurrent = 1;
  Run({keys::Enter(), K('x'), keys::Esc()});
  EXPECT_EQ(Cells(At(1), 10, 35, 10), "Attention!");
  EXPECT_EQ(Cells(At(1), 12, 30, 21), "Employee File Is Full");
  EXPECT_EQ(Cells(At(1), 13, 30, 21), "32767 Records At Most");
  EXPECT_EQ(edits, 0);
  EXPECT_EQ(std::filesystem::file_size(t.File(kEmployeeFileName)), full);
}

TEST_F(MenuTest, EditWritesTheBufferBackUnlessCancelled) {
  EmployeeRecord e = Employee("Ann");
  e.Set(F::Memo, std::string(26, 'm'));  // as another program may have written them
  e.Set(F::Class, std::string(15, 'c'));
  struct Case {
    int current;
    KeyCode result;
    std::function<void(EmployeeRecord&)> check;
  } cases[] = {
      // The form edits 23 characters of Memo and 11 of Class; what it packs back is kept.
      {2, 10,
       [](EmployeeRecord& r) {
         EXPECT_EQ(r.Get(F::Memo), std::string(23, 'm') + "   ");
         EXPECT_EQ(r.Get(F::Class), std::string(11, 'c') + "    ");
         EXPECT_EQ(r.Trimmed(F::FullName), "Typed");
       }},
      {2, 27, [&](EmployeeRecord& r) { EXPECT_EQ(r, e); }},
      // The template keeps its name whatever was typed; its other changes are the new defaults.
      {1, 10,
       [](EmployeeRecord& r) {
         EXPECT_EQ(r.Trimmed(F::FullName), "<New Employee>");
         EXPECT_EQ(r.Trimmed(F::Memo), std::string(23, 'm'));
       }},
  };
  for (const Case& c : cases) {
    EmployeeRecord tmpl = TemplateRecord();
    tmpl.Set(F::Memo, std::string(26, 'm'));
    WriteEmployees({tmpl, e});
    state.ListCurrent = static_cast<int16_t>(c.current);
    std::string title;
    screens.EditEmployee = [&](std::string_view t, bool adding, EmployeeExtras&) {
      title = t;
      EXPECT_FALSE(adding);
      FormSlots slots;
      UnpackEmployee(record, slots);
      slots[5].value.resize(23);
      slots[6].value.resize(11);
      slots[0].value = "Typed";
      PackEmployee(slots, record);
      return c.result;
    };
    Run({keys::Ctrl('E'), keys::Esc()});
    EXPECT_EQ(title, "Edit Employee");
    EmployeeRecord r = Records(FileBytes()).at(static_cast<std::size_t>(c.current - 1));
    c.check(r);
  }
}

TEST_F(MenuTest, DeleteInTheMiddleAtTheEndAndTheOnlyEmployee) {
  struct Case {
    std::vector<std::string> names;
    int select;
    std::string title;
    std::vector<std::string> after;
    int current;
  } cases[] = {
      {{"Ann A", "John Q Public", "Cy C", "Dee D"},
       3,
       "OK to Delete Public?",
       {"<New Employee>", "Ann A", "Cy C", "Dee D"},
       3},
      {{"Ann A", "Bob B", "Cy C", "Dee D"},
       5,
       "OK to Delete D?",
       {"<New Employee>", "Ann A", "Bob B", "Cy C"},
       4},
      {{"Ann"}, 2, "OK to Delete Ann?", {"<New Employee>"}, 1},
  };
  for (const Case& c : cases) {
    WriteEmployees(FileOf(c.names));
    state.ListCurrent = static_cast<int16_t>(c.select);
    Run({keys::Ctrl('D'), K('2'), keys::Esc()});
    const int width = static_cast<int>(c.title.size());
    EXPECT_EQ(Cells(At(1), 10, 24 + 17 - width / 2, width), c.title);
    EXPECT_EQ(Names(FileBytes()), c.after);
    EXPECT_EQ(FileBytes().size(), c.after.size() * kEmployeeRecordSize);
    EXPECT_EQ(state.ListCurrent, c.current);
    std::vector<std::string> shown = ListNames(Last());
    shown.resize(5);
    std::vector<std::string> expected = c.after;
    expected.resize(5);
    EXPECT_EQ(shown, expected) << "no stale line below the list";
    EXPECT_EQ(PointerRow(Last()), 7 + c.current);
    EXPECT_EQ(AttrOf(Last(), 7 + c.current, 6), kText);
  }
}

// The last employee alone on the first list line: after the delete the selection lies above the
// list until the next turn scrolls, and neither the pointer nor the line may land on the frame.
TEST_F(MenuTest, DeleteOfTheOnlyLineShownKeepsTheFrame) {
  WriteEmployees(FileOf(Numbered(25)));
  state.ListTop = 26;
  state.ListCurrent = 26;
  Run({keys::Ctrl('D'), K('2'), keys::Esc()});
  EXPECT_EQ(state.ListCurrent, 25);
  EXPECT_EQ(state.ListTop, 25);
  std::string top(76, '\xC4');
  for (int col : {28, 40, 49, 53, 60, 69}) top[col - 3] = '\xC2';
  EXPECT_EQ(Cells(Last(), 7, 3, 76), top);
  EXPECT_EQ(ListNames(Last())[0], "Employee 25");
  EXPECT_EQ(ListNames(Last())[1], "");
  EXPECT_EQ(PointerRow(Last()), 8);
}

TEST_F(MenuTest, DeleteNeedsAnEmployeeAndConsent) {
  const std::string before = Bytes(FileOf({"Ann", "Bob"}));
  struct Case {
    int select;
    std::vector<KeyEvent> keys;
  } cases[] = {
      {2, {keys::Ctrl('D'), K('1'), keys::Esc()}},
      {2, {keys::Ctrl('D'), keys::Enter(), keys::Esc()}},
      {2, {keys::Ctrl('D'), keys::Esc(), keys::Esc()}},
      {1, {keys::Ctrl('D'), keys::Esc()}},
  };
  for (const Case& c : cases) {
    t.WriteFile(kEmployeeFileName, before);
    state.ListCurrent = static_cast<int16_t>(c.select);
    Run(c.keys);
    EXPECT_EQ(FileBytes(), before);
    if (c.select == 1) {
      EXPECT_FALSE(Shows(At(1), "OK to Delete")) << "no question on the template";
    }
  }
}

TEST_F(MenuTest, SortThroughTheMenu) {
  const std::string before = Bytes(FileOf({"Ann Zed", "bob adams", "Carl Young"}));
  t.WriteFile(kEmployeeFileName, before);
  Run({keys::Ctrl('S'), keys::Esc(), keys::Esc()});
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(Cells(At(1), 10, 31, 21), "OK to Sort Employees?");

  Run({keys::Ctrl('S'), K('1'), keys::Esc()});
  EXPECT_EQ(Names(FileBytes()),
            (std::vector<std::string>{"<New Employee>", "Carl Young", "Ann Zed", "bob adams"}));
  EXPECT_EQ(ListNames(Last())[1], "Carl Young");
  EXPECT_EQ(ListNames(Last())[3], "bob adams");
  EXPECT_EQ(PointerRow(Last()), 9) << "the selection keeps its number";

  const std::string one = Bytes(FileOf({"Zed"}));
  t.WriteFile(kEmployeeFileName, one);
  Run({keys::Ctrl('S'), keys::Esc()});
  EXPECT_FALSE(Shows(At(1), "OK to Sort")) << "nothing to sort";
}

TEST_F(MenuTest, PayChecksReleaseAndTodaysPayroll) {
  struct Case {
    const char* what;
    const char* release;
    const char* last_pay;
    std::vector<KeyEvent> keys;
    KeyCode compute_result;
    MainMenuExit exit;
    int computes;
    bool undone;
    const char* question;  // on the screen when the second key arrived
  } cases[] = {
      {"released",
       "12/01/26",
       "",
       {keys::Enter(), K('x'), keys::Esc()},
       27,
       MainMenuExit::kEsc,
       0,
       false,
       "A Release Date For This"},
      {"paid today, Esc",
       "",
       "12/22/26",
       {keys::Enter(), keys::Esc(), keys::Esc()},
       27,
       MainMenuExit::kEsc,
       0,
       false,
       "Payroll Already Computed"},
      {"paid today, do not clear",
       "",
       "12/22/26",
       {keys::Enter(), K('2'), keys::Esc()},
       27,
       MainMenuExit::kEsc,
       1,
       false,
       "Payroll Already Computed"},
      {"paid today, clear",
       "",
       "12/22/26",
       {keys::Enter(), K('1'), keys::Esc()},
       27,
       MainMenuExit::kEsc,
       1,
       true,
       "Payroll Already Computed"},
      {"paid earlier, check written",
       "",
       "12/15/26",
       {keys::Enter()},
       10,
       MainMenuExit::kCheckWritten,
       1,
       false,
       nullptr},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(t.File(kEmployeeExtrasFileName));
    EmployeeRecord e = Employee("Ann");
    e.Set(F::ReleaseDate, c.release);
    e.Set(F::LastPayDate, c.last_pay);
    e.Set(F::YtdGross, "100.00");
    e.Set(F::PrevYtdGross, "50.00");
    e.Set(F::PrevLastPayDate, "12/08/26");
    WriteEmployees({TemplateRecord(), e});
    state.ListCurrent = 2;
    int computes = 0;
    EmployeeRecord seen;
    screens.ComputePayroll = [&] {
      ++computes;
      seen = record;
      return c.compute_result;
    };
    EXPECT_EQ(Run(c.keys), c.exit) << c.what;
    EXPECT_EQ(computes, c.computes) << c.what;
    EmployeeRecord expected = e;
    if (c.undone) {
      // Clearing writes the record: the file's first write gives the employee a number.
      UndoLastPayroll(expected);
      expected.Set(F::EmployeeNo, "0001");
    }
    EXPECT_EQ(Records(FileBytes()).at(1), expected) << c.what;
    if (c.computes) {
      EXPECT_EQ(seen, expected) << c.what;
    }
    if (c.question) {
      EXPECT_TRUE(Shows(At(1), c.question)) << c.what;
    }
  }
}

TEST_F(MenuTest, PayrollThenClearLastPayrollRestoresTheYearToDate) {
  EmployeeRecord e = Employee("Ann");
  e.Set(F::YtdGross, "1000.00");
  e.Set(F::YtdFwh, "80.00");
  e.Set(F::YtdMcare, "14.50");
  e.Set(F::LastPayDate, "12/15/26");
  WriteEmployees({TemplateRecord(), e, Employee("Bob")});
  screens.ComputePayroll = [&] {
    SaveLastPayroll(record, texts.TodayText);
    record.Set(F::YtdGross, "1500.00");
    record.Set(F::YtdFwh, "120.00");
    record.Set(F::YtdMcare, "21.75");
    EXPECT_TRUE(WriteEmployee(file, state.ListCurrent, record));
    return KeyCode{10};
  };
  EXPECT_EQ(Run({keys::Enter()}), MainMenuExit::kCheckWritten);
  EXPECT_EQ(Records(FileBytes()).at(1).Get(F::LastPayDate), "12/22/26");

  auto check = [&] {
    EmployeeRecord r = Records(FileBytes()).at(1);
    for (F f : kYtdFields) EXPECT_EQ(r.Get(f), e.Get(f)) << Def(f).name;
    EXPECT_EQ(r.Get(F::LastPayDate), "12/15/26");
  };
  for (int undo = 0; undo < 2; ++undo) {
    Run({keys::Ctrl('C'), K('1'), keys::Esc()});
    EXPECT_TRUE(Shows(At(1), "OK to Clear Last Payroll?"));
    check();
  }
  Run({keys::Ctrl('C'), K('2'), keys::Esc()});
  check();

  // An employee never paid gets the template's copies: zero bytes, which read as blank.
  state.ListCurrent = 3;
  Run({keys::Ctrl('C'), K('1'), keys::Esc()});
  EmployeeRecord bob = Records(FileBytes()).at(2);
  for (F f : kYtdFields) EXPECT_EQ(bob.Trimmed(f), "");
  EXPECT_EQ(bob.Trimmed(F::LastPayDate), "");
}

// The journal's lines of the menu's own changes, each appended before its record is written.
struct MenuJournalTest : MenuTest {
  JournalContents Journal() const {
    return ParseJournal(t.FileExists("WAGELINE.JNL") ? t.ReadFile("WAGELINE.JNL") : "");
  }
  // What the journal says WAGELINE.TXT holds for the employee of record k equals what it holds.
  void ExpectJournalMatchesRecord(int k) {
    const EmployeeRecord r = Records(FileBytes()).at(static_cast<std::size_t>(k - 1));
    const JournalHistory h = BuildHistory(Journal());
    const auto emp = h.Employees.find(EmployeeKey(r.Trimmed(F::Ssn), r.Trimmed(F::FullName)));
    ASSERT_NE(emp, h.Employees.end());
    EXPECT_EQ(emp->second.Totals, RecordTotals(r));
  }
};

TEST_F(MenuJournalTest, ClearLastPayrollIsJournaledAndASecondOneTakesNothingMore) {
  EmployeeRecord e = Employee("Ann", "111-11-1111");
  e.Set(F::YtdGross, "1500.00");
  e.Set(F::YtdFwh, "120.00");
  e.Set(F::PrevYtdGross, "1000.00");
  e.Set(F::PrevYtdFwh, "80.00");
  e.Set(F::LastPayDate, "12/15/26");
  e.Set(F::PrevLastPayDate, "12/08/26");
  WriteEmployees({TemplateRecord(), e});
  state.ListCurrent = 2;
  Run({keys::Ctrl('C'), K('1'), keys::Ctrl('C'), K('1'), keys::Esc()});
  const JournalContents j = Journal();
  ASSERT_EQ(j.Entries.size(), 2u);
  const auto& u = std::get<UndoEvent>(j.Entries[0].Event);
  EXPECT_EQ(u.Ssn, "111-11-1111");
  EXPECT_EQ(u.Name, "Ann");
  EXPECT_EQ(u.Day, (Date{2026, 12, 22}));
  EXPECT_EQ(u.ClearedPayDate, "12/15/26");
  EXPECT_EQ(u.RestoredPayDate, "12/08/26");
  EXPECT_EQ(u.Restored, (YtdAmounts{100000, 8000, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::get<UndoEvent>(j.Entries[1].Event).ClearedPayDate, "12/08/26");
  ExpectJournalMatchesRecord(2);
}

TEST_F(MenuJournalTest, HandEditsOfTheTotalsAreJournaledWithOldAndNewAmounts) {
  EmployeeRecord e = Employee("Ann", "111-11-1111");
  e.Set(F::YtdGross, "1500.00");
  WriteEmployees({TemplateRecord(), e});
  struct Case {
    const char* what;
    int current;
    KeyCode result;
    std::function<void(EmployeeRecord&)> edit;
    bool journaled;
  } cases[] = {
      {"totals edited", 2, 10,
       [](EmployeeRecord& r) {
         ASSERT_TRUE(WriteYtd(r, F::YtdFica, "12345.67"));
         r.Set(F::YtdGross, "1600.00");
       },
       true},
      {"only the address", 2, 10, [](EmployeeRecord& r) { r.Set(F::Address1, "New St"); }, false},
      {"totals edited, then cancelled", 2, 27,
       [](EmployeeRecord& r) { r.Set(F::YtdGross, "9.00"); }, false},
      {"the template's totals", 1, 10, [](EmployeeRecord& r) { r.Set(F::YtdGross, "9.00"); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(t.File("WAGELINE.JNL"));
    const EmployeeRecord before = Records(FileBytes()).at(static_cast<std::size_t>(c.current - 1));
    state.ListCurrent = static_cast<int16_t>(c.current);
    screens.EditEmployee = [&](std::string_view, bool, EmployeeExtras&) {
      c.edit(record);
      return c.result;
    };
    Run({keys::Ctrl('E'), keys::Esc()});
    const JournalContents j = Journal();
    ASSERT_EQ(j.Entries.size(), c.journaled ? 1u : 0u);
    if (!c.journaled) continue;
    const auto& h = std::get<YtdEditEvent>(j.Entries[0].Event);
    EXPECT_EQ(h.Old, RecordTotals(before));
    EXPECT_EQ(h.New, (YtdAmounts{160000, 0, 0, 0, 0, 0, 0, 1234567, 0}));
    EXPECT_EQ(RecordTotals(Records(FileBytes()).at(1)), h.New);
  }
  // A new employee's typed totals are a hand edit of blank ones.
  std::filesystem::remove(t.File("WAGELINE.JNL"));
  state.ListCurrent = 1;
  screens.EditEmployee = [&](std::string_view, bool adding, EmployeeExtras&) {
    EXPECT_TRUE(adding);
    record.Set(F::FullName, "Cy");
    record.Set(F::Ssn, "333-33-3333");
    record.Set(F::YtdGross, "2500.00");
    return KeyCode{10};
  };
  Run({keys::Enter(), keys::Esc()});
  const JournalContents j = Journal();
  ASSERT_EQ(j.Entries.size(), 1u);
  const auto& h = std::get<YtdEditEvent>(j.Entries[0].Event);
  EXPECT_EQ(h.Name, "Cy");
  EXPECT_EQ(h.Old, YtdAmounts{});
  EXPECT_EQ(h.New, (YtdAmounts{250000, 0, 0, 0, 0, 0, 0, 0, 0}));
  ExpectJournalMatchesRecord(3);
}

// A corrected number is journaled before the record, with the hand edit that came with it.
TEST_F(MenuJournalTest, ACorrectedNumberIsJournaledBeforeTheRecord) {
  EmployeeRecord e = Employee("Ann", "111-11-1111");
  e.Set(F::YtdGross, "1500.00");
  WriteEmployees({TemplateRecord(), e});
  state.ListCurrent = 2;
  screens.EditEmployee = [&](std::string_view, bool, EmployeeExtras&) {
    record.Set(F::Ssn, "111-11-1112");
    record.Set(F::YtdFwh, "10.00");
    return KeyCode{10};
  };
  Run({keys::Ctrl('E'), keys::Esc()});
  const JournalContents j = Journal();
  ASSERT_EQ(j.Entries.size(), 2u);
  const auto& r = std::get<RenameEvent>(j.Entries[0].Event);
  EXPECT_EQ(r.FromSsn, "111-11-1111");
  EXPECT_EQ(r.Ssn, "111-11-1112");
  EXPECT_EQ(std::get<YtdEditEvent>(j.Entries[1].Event).Ssn, "111-11-1112");
  ExpectJournalMatchesRecord(2);
  // A new name with the same number names the same employee: no line for it.
  std::filesystem::remove(t.File("WAGELINE.JNL"));
  screens.EditEmployee = [&](std::string_view, bool, EmployeeExtras&) {
    record.Set(F::FullName, "Ann Q Lee");
    return KeyCode{10};
  };
  Run({keys::Ctrl('E'), keys::Esc()});
  EXPECT_TRUE(Journal().Entries.empty());
}

// Each tax's wages reach Edit Employee from the journal (the gross beyond them counting for every
// tax), and what it changes of them is journaled: with a hand edit of the totals, or as opening
// balances when the totals stayed. The template shows none.
TEST_F(MenuJournalTest, EachTaxsWagesAreShownAndTheirChangeJournaled) {
  EmployeeRecord ann = Employee("Ann Lee", "111-11-1111");
  ann.Set(F::YtdGross, "1500.00");
  WriteEmployees({TemplateRecord(), ann});
  PaycheckEvent p;
  p.PayDate = {2026, 12, 18};
  p.Ssn = "111-11-1111";
  p.Name = "Ann Lee";
  p.GrossPay = p.GrossWages = p.AdjustedGross = 100000;
  p.SubjectWages.fill(100000);
  p.SubjectWages[static_cast<std::size_t>(TaxItem::kFica)] = 90000;
  p.TaxableWages = p.SubjectWages;
  p.YtdBefore = {50000, 0, 0, 0, 0, 0, 0, 0, 0};  // 500.00 from before the journal
  t.WriteFile("WAGELINE.JNL", JournalLine(p));
  WageLedger wage_ledger;
  ledger = &wage_ledger;
  EmployeeWages wages;
  screens.Wages = &wages;
  constexpr std::size_t kFica = static_cast<std::size_t>(TaxItem::kFica);

  struct Case {
    const char* what;
    int current;
    std::function<void()> edit;
    char kind;  // the line journaled, 0: none
  } cases[] = {
      {"only a wage changed", 2, [&] { wages.After[kFica] = 120000; }, 'O'},
      {"the totals and a wage", 2,
       [&] {
         record.Set(F::YtdGross, "1600.00");
         wages.After[kFica] = 130000;
       },
       'H'},
      {"nothing", 2, [] {}, 0},
      {"the template", 1, [] {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = t.ReadFile("WAGELINE.JNL");
    state.ListCurrent = static_cast<int16_t>(c.current);
    EmployeeWages seen;
    screens.EditEmployee = [&](std::string_view, bool, EmployeeExtras&) {
      seen = wages;
      c.edit();
      return KeyCode{10};
    };
    Run({keys::Ctrl('E'), keys::Esc()});
    EXPECT_EQ(seen.Shown, c.current == 2);
    const std::string added = t.ReadFile("WAGELINE.JNL").substr(before.size());
    if (c.kind == 0) {
      EXPECT_EQ(added, "");
      continue;
    }
    ASSERT_FALSE(added.empty());
    EXPECT_EQ(added[0], c.kind);
    const JournalContents j = ParseJournal(added);
    ASSERT_EQ(j.Entries.size(), 1u);
    if (c.kind == 'O') {
      // The journal's 900.00 of social security wages and the 500.00 from before it.
      EXPECT_EQ(seen.Before[kFica], 140000);
      EXPECT_TRUE(seen.FromJournal);
      EXPECT_EQ(seen.Unexplained, 50000);
      const auto& o = std::get<OpeningEvent>(j.Entries[0].Event);
      EXPECT_EQ(o.OldWages[kFica], 140000);
      EXPECT_EQ(o.NewWages[kFica], 120000);
      EXPECT_EQ(o.Totals, RecordTotals(ann));
    } else {
      EXPECT_EQ(seen.Before[kFica], 120000) << "the opening balances as saved";
      const auto& h = std::get<YtdEditEvent>(j.Entries[0].Event);
      EXPECT_TRUE(h.HasWages);
      EXPECT_EQ(h.NewWages[kFica], 130000);
      EXPECT_EQ(h.New[0], 160000);
    }
  }
}

// Ctrl-K opens the check written by hand for an employee, never for the template.
TEST_F(MenuTest, CtrlKOpensTheCheckByHandForAnEmployee) {
  WriteEmployees(FileOf({"Ann"}));
  int opened = 0;
  screens.HandCheck = [&] {
    ++opened;
    EXPECT_EQ(record.Trimmed(F::FullName), "Ann");
    return KeyCode{10};
  };
  state.ListCurrent = 1;
  Run({keys::Ctrl('K'), keys::Down(), keys::Ctrl('K'), keys::Esc()});
  EXPECT_EQ(opened, 1);
}

// A delete is journaled with the employee's totals before the record goes; the journal then holds
// no totals of theirs, as the file holds none. An employee without number or name leaves no line.
TEST_F(MenuJournalTest, ADeleteIsJournaledWithTheTotalsTheRecordHeld) {
  EmployeeRecord ann = Employee("Ann Lee", "111-11-1111");
  ann.Set(F::YtdGross, "1500.00");
  ann.Set(F::YtdFica, "93.00");
  ann.Set(F::LastPayDate, "12/15/26");
  ann.Set(F::EmployeeNo, "0007");
  EmployeeRecord blank = Employee("", "");
  WriteEmployees({TemplateRecord(), ann, blank});
  state.ListCurrent = 2;
  Run({keys::Ctrl('D'), K('2'), keys::Esc()});
  JournalContents j = Journal();
  ASSERT_EQ(j.Entries.size(), 1u);
  const auto& d = std::get<DeleteEvent>(j.Entries[0].Event);
  EXPECT_EQ(d.Ssn, "111-11-1111");
  EXPECT_EQ(d.Name, "Ann Lee");
  EXPECT_EQ(d.EmployeeNo, "0007");
  EXPECT_EQ(d.Totals, (YtdAmounts{150000, 0, 0, 0, 0, 0, 0, 9300, 0}));
  EXPECT_EQ(d.LastPayDate, "12/15/26");
  EXPECT_EQ(d.Day, (Date{2026, 12, 22}));
  ASSERT_EQ(Records(FileBytes()).size(), 2u);
  const JournalHistory h = BuildHistory(Journal());
  EXPECT_EQ(h.Employees.at("111111111").Totals, YtdAmounts{});
  EXPECT_TRUE(h.Employees.at("111111111").Deleted);
  // The blank record names no one: deleted without a line.
  state.ListCurrent = 2;
  Run({keys::Ctrl('D'), K('2'), keys::Esc()});
  EXPECT_EQ(Records(FileBytes()).size(), 1u);
  EXPECT_EQ(Journal().Entries.size(), 1u);
}

// A delete whose line cannot be written deletes nothing.
TEST_F(MenuJournalTest, ADeleteWhoseLineCannotBeWrittenKeepsTheEmployee) {
  EmployeeRecord ann = Employee("Ann Lee", "111-11-1111");
  ann.Set(F::YtdGross, "1500.00");
  WriteEmployees({TemplateRecord(), ann});
  const std::string before = FileBytes();
  dos.Drive('C').quota_bytes = before.size() + 250;
  state.ListCurrent = 2;
  EXPECT_EQ(Run({keys::Ctrl('D'), K('2'), keys::Enter()}), MainMenuExit::kFileError);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_TRUE(Journal().Entries.empty());
}

// Without its journal line a change is not made: the drive's answer is "Drive Not Ready" and the
// record stays as it was.
TEST_F(MenuJournalTest, AChangeWhoseLineCannotBeWrittenIsNotMade) {
  EmployeeRecord e = Employee("Ann", "111-11-1111");
  e.Set(F::YtdGross, "1500.00");
  e.Set(F::PrevYtdGross, "1000.00");
  e.Set(F::LastPayDate, "12/15/26");
  WriteEmployees({TemplateRecord(), e});
  const std::string before = FileBytes();
  // The disk holds what it holds and not a byte more: records are written in place, the
  // journal's line would need room.
  dos.Drive('C').quota_bytes = before.size() + 250;  // settings file and a little
  state.ListCurrent = 2;
  EXPECT_EQ(Run({keys::Ctrl('C'), K('1'), keys::Enter()}), MainMenuExit::kFileError);
  EXPECT_TRUE(Shows(At(2), "Drive Not Ready"));
  EXPECT_EQ(FileBytes(), before);
  EXPECT_TRUE(Journal().Entries.empty());
}

// Paying an employee still on last year's totals asks first; only "2" pays.
TEST_F(MenuTest, ANewYearAsksBeforePayingOnLastYearsTotals) {
  struct Case {
    const char* what;
    const char* last_pay;
    const char* ytd_fwh;
    std::vector<KeyEvent> keys;
    bool asked;
    int computes;
  } cases[] = {
      {"last year, do not pay", "12/18/25", "80.00", {keys::Enter(), K('1'), keys::Esc()}, true, 0},
      {"last year, Esc", "12/18/25", "80.00", {keys::Enter(), keys::Esc(), keys::Esc()}, true, 0},
      {"last year, Enter on the default",
       "12/18/25",
       "80.00",
       {keys::Enter(), keys::Enter(), keys::Esc()},
       true,
       0},
      {"last year, pay anyway", "12/18/25", "80.00", {keys::Enter(), K('2'), keys::Esc()}, true, 1},
      {"last year, totals cleared", "12/18/25", "", {keys::Enter(), keys::Esc()}, false, 1},
      {"this year", "12/15/26", "80.00", {keys::Enter(), keys::Esc()}, false, 1},
      {"never paid", "", "80.00", {keys::Enter(), keys::Esc()}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord e = Employee("Ann");
    e.Set(F::LastPayDate, c.last_pay);
    e.Set(F::YtdFwh, c.ytd_fwh);
    WriteEmployees({TemplateRecord(), e});
    state.ListCurrent = 2;
    int computes = 0;
    screens.ComputePayroll = [&] {
      ++computes;
      return KeyCode{27};
    };
    Run(c.keys);
    EXPECT_EQ(computes, c.computes);
    EXPECT_EQ(Shows(At(1), "New Year: Reports, WLCLEAR First"), c.asked);
    if (c.asked) {
      EXPECT_TRUE(Shows(At(1), "1. Do not pay now"));
      EXPECT_TRUE(Shows(At(1), "2. Pay on last year's totals"));
    }
  }
}

TEST_F(MenuTest, PrivacyToggleHidesThePayColumnsAndIsKeptInTheFile) {
  EmployeeRecord e = Employee("Ann");
  e.Set(F::YearlySalary, "52000");
  e.Set(F::PayRate1, "25.50");
  e.Set(F::Rate1Hours, "8");
  WriteEmployees({TemplateRecord(), e});
  struct Step {
    std::vector<KeyEvent> keys;
    char stored;
    const char* salary;
    const char* rate;
  } steps[] = {
      {{keys::Ctrl('P'), keys::Esc()}, 'P', "        ", "      "},
      {{keys::Esc()}, 'P', "        ", "      "},  // a later pop-up
      {{keys::Ctrl('P'), keys::Esc()}, ' ', "   52000", " 25.50"},
  };
  for (const Step& st : steps) {
    Run(st.keys);
    EXPECT_EQ(FileBytes()[638], st.stored);
    EXPECT_EQ(Cells(Last(), 9, 41, 8), st.salary);
    EXPECT_EQ(Cells(Last(), 9, 54, 6), st.rate);
    EXPECT_EQ(Cells(Last(), 9, 50, 3), "  8") << "the hours stay";
  }
}

TEST_F(MenuTest, ReleaseAndVersionTextsOnRow21) {
  WriteEmployees(FileOf({"Ann"}));
  Run({K('r'), K('V'), keys::Esc()});
  EXPECT_EQ(Cells(At(1), 21, 18, 51), Row21("Release 1", 37));
  EXPECT_EQ(Cells(Last(), 21, 18, 51), Row21("Version 1.0", 36));
  EXPECT_EQ(Cells(Last(), 21, 4, 10), "Esc-Cancel");
  EXPECT_EQ(Cells(Last(), 21, 71, 7), "\x11\xC4\xD9 Pay");
}

TEST_F(MenuTest, MissingSettingsRunSetUpCompanyFirst) {
  struct Case {
    bool exists;
    std::string content;
    int setups;
  } cases[] = {{false, "", 1},
               {true, "", 1},  // an empty file holds no settings: it counts as missing
               {true, "Short Co", 0}};
  for (const Case& c : cases) {
    std::filesystem::remove(t.File(kSettingsFileName));
    if (c.exists) t.WriteFile(kSettingsFileName, c.content);
    WriteEmployees(FileOf({"Ann"}));
    setups = 0;
    EXPECT_EQ(Run({keys::Esc()}), MainMenuExit::kEsc);
    EXPECT_EQ(setups, c.setups);
    EXPECT_EQ(Name(Last(), 9), "Ann");
  }
}

// Every failure of the employee file ends the menu after "Drive Not Ready"; the file keeps its
// contents.
TEST_F(MenuTest, FileErrorsShowDriveNotReadyAndLeave) {
  struct Case {
    const char* what;
    std::function<void(MenuTest&)> before;    // before the menu starts
    std::function<void(MenuTest&)> in_setup;  // inside Ctrl-U, while the list is shown
    std::vector<KeyEvent> keys;               // up to the key that closes the notice
  } cases[] = {
      {"not ready at the start",
       [](MenuTest& m) { m.dos.Drive('C').not_ready = true; },
       nullptr,
       {K('x')}},
      {"write-protected at the start",
       [](MenuTest& m) { m.dos.Drive('C').write_protected = true; },
       nullptr,
       {K('x')}},
      {"a list read fails",
       nullptr,
       [](MenuTest& m) { m.dos.Drive('C').not_ready = true; },
       {keys::Ctrl('U'), K('x')}},
      {"clear last payroll cannot write",
       nullptr,
       [](MenuTest& m) { m.dos.Drive('C').write_protected = true; },
       {keys::Ctrl('U'), keys::Ctrl('C'), K('1'), K('x')}},
      {"privacy cannot write",
       nullptr,
       [](MenuTest& m) { m.dos.Drive('C').write_protected = true; },
       {keys::Ctrl('U'), keys::Ctrl('P'), K('x')}},
      {"disk full during a delete",
       nullptr,
       [](MenuTest& m) { m.SetFreeSpace(1000); },
       {keys::Ctrl('U'), keys::Ctrl('D'), K('2'), K('x')}},
      {"disk full during a sort",
       nullptr,
       [](MenuTest& m) { m.SetFreeSpace(1000); },
       {keys::Ctrl('U'), keys::Ctrl('S'), K('2'), K('x')}},
      {"disk full when adding",
       nullptr,
       [](MenuTest& m) {
         m.SetFreeSpace(100);
         m.state.ListCurrent = 1;
       },
       {keys::Ctrl('U'), keys::Enter(), K('x')}},
  };
  const std::string before = Bytes(FileOf({"Zed", "Ann", "Bob"}));
  for (const Case& c : cases) {
    ResetDrive();
    t.WriteFile(kEmployeeFileName, before);
    state = MainMenuState{};
    on_setup = [&] {
      if (c.in_setup) c.in_setup(*this);
    };
    screens.EditEmployee = [](std::string_view, bool, EmployeeExtras&) { return KeyCode{10}; };
    if (c.before) c.before(*this);
    EXPECT_EQ(Run(c.keys), MainMenuExit::kFileError) << c.what;
    const std::string& notice = Last();
    EXPECT_EQ(Cells(notice, 10, 35, 10), "Attention!") << c.what;
    EXPECT_EQ(Cells(notice, 12, 33, 15), "Drive Not Ready") << c.what;
    EXPECT_EQ(Cells(notice, 13, 32, 16), "Please Try Again") << c.what;
    ResetDrive();
    EXPECT_EQ(FileBytes(), before) << c.what;
    EXPECT_FALSE(t.FileExists("WAGELINE.$$T")) << c.what;
  }
}

// Each employee's values of WAGELINE.EMX go with the employee's number, which travels inside the
// record: they stay with the right employee through edits, a new employee (who starts with the
// template's values), a sort and a delete, and a deleted employee's number is never given again.
TEST_F(MenuTest, CompanionValuesFollowTheirEmployee) {
  WriteEmployees(FileOf({"Zed Z", "Ann A", "Bob B"}));  // an older file, without numbers
  {
    CompanionFile f;
    PutExtras(f, "", EmployeeExtras{{{"ot.rate", "2"}}});
    ASSERT_TRUE(WriteEmployeeExtras(dos, f));
  }
  auto mark = [&](int current, std::string_view name) {
    state.ListCurrent = static_cast<int16_t>(current);
    screens.EditEmployee = [name](std::string_view, bool, EmployeeExtras& extras) {
      EXPECT_TRUE(extras.Empty()) << "nothing on file for " << name << " yet";
      extras.Set("mark", name);
      return KeyCode{10};
    };
    Run({keys::Ctrl('E'), keys::Esc()});
  };
  mark(2, "Zed Z");
  std::vector<EmployeeRecord> r = Records(FileBytes());
  EXPECT_EQ(EmployeeNumber(r[0]), "") << "the template has none";
  EXPECT_EQ(EmployeeNumber(r[1]), "0001");
  EXPECT_EQ(EmployeeNumber(r[2]), "0002") << "the first write numbered every employee";
  EXPECT_EQ(EmployeeNumber(r[3]), "0003");
  mark(4, "Bob B");

  auto add = [&](std::string_view name) {
    state.ListCurrent = 1;
    screens.EditEmployee = [&, name](std::string_view, bool adding, EmployeeExtras& extras) {
      EXPECT_TRUE(adding);
      EXPECT_EQ(extras.Get("ot.rate"), "2") << "the template's values";
      extras.Set("mark", name);
      record.Set(F::FullName, name);
      return KeyCode{10};
    };
    Run({keys::Enter(), keys::Esc()});
  };
  add("Cy C");
  state.ListCurrent = 2;
  Run({keys::Ctrl('S'), K('1'), keys::Esc()});
  EXPECT_EQ(Names(FileBytes()),
            (std::vector<std::string>{"<New Employee>", "Ann A", "Bob B", "Cy C", "Zed Z"}));
  state.ListCurrent = 2;
  Run({keys::Ctrl('D'), K('2'), keys::Esc()});  // Ann A, number 0002
  add("Dee D");

  CompanionFile f;
  ASSERT_EQ(ReadEmployeeExtras(dos, f), CompanionRead::kRead);
  r = Records(FileBytes());
  ASSERT_EQ(r.size(), 5u);
  const std::vector<std::string> numbers = {"0003", "0004", "0001", "0005"};
  for (std::size_t i = 1; i < r.size(); ++i) {
    const std::string name(r[i].Trimmed(F::FullName));
    EXPECT_EQ(EmployeeNumber(r[i]), numbers[i - 1]) << name;
    ASSERT_TRUE(FindExtras(f, EmployeeNumber(r[i]))) << name;
    EXPECT_EQ(FindExtras(f, EmployeeNumber(r[i]))->Get("mark"), name);
  }
  EXPECT_EQ(f.Entries.at(0).Line.Get("last"), "0005");
  EXPECT_EQ(TemplateExtras(f).Get("ot.rate"), "2");
}

// The template's values beyond the record are kept on the template's own line: the template
// gets no number, and a cancelled edit writes nothing.
TEST_F(MenuTest, TheTemplatesValuesAreKeptWithoutANumber) {
  WriteEmployees(FileOf({"Ann"}));
  for (KeyCode result : {KeyCode{27}, KeyCode{10}}) {
    state.ListCurrent = 1;
    screens.EditEmployee = [result](std::string_view, bool, EmployeeExtras& extras) {
      extras.Set("ot.rate", "3");
      return result;
    };
    Run({keys::Ctrl('E'), keys::Esc()});
  }
  CompanionFile f;
  ASSERT_EQ(ReadEmployeeExtras(dos, f), CompanionRead::kRead);
  EXPECT_EQ(TemplateExtras(f).Get("ot.rate"), "3");
  ASSERT_EQ(f.Entries.size(), 2u) << "the count of numbers and the template's line";
  EXPECT_EQ(f.Entries[0].Line.Get("last"), "0001");
  EXPECT_EQ(f.Entries[1].Line.Kind, kTemplateLineKind);
  EXPECT_EQ(EmployeeNumber(Records(FileBytes()).at(0)), "");
  EXPECT_EQ(EmployeeNumber(Records(FileBytes()).at(1)), "0001") << "the file's first write";
}

// A damaged line of the employee is named before the edit; saving replaces it.
TEST_F(MenuTest, ADamagedCompanionLineIsNamedAndReplacedBySaving) {
  EmployeeRecord e = Employee("Ann");
  e.Set(F::EmployeeNo, "0007");
  WriteEmployees({TemplateRecord(), e});
  JournalLineWriter w('E');
  w.Text("no", "0007").Text("ct.nocert", "Y");
  std::string bad = w.Finish();
  bad[bad.size() - 4] ^= 1;
  t.WriteFile(kEmployeeExtrasFileName, "\r\n" + bad);
  state.ListCurrent = 2;
  bool edited = false;
  screens.EditEmployee = [&](std::string_view, bool, EmployeeExtras& extras) {
    edited = true;
    EXPECT_TRUE(extras.Empty()) << "a damaged line gives no values";
    extras.Set("ct.nocert", "Y");
    return KeyCode{10};
  };
  Run({keys::Ctrl('E'), K('x'), keys::Esc()});
  EXPECT_TRUE(edited);
  EXPECT_TRUE(Shows(At(1), "WAGELINE.EMX Line 2 Damaged:"));
  EXPECT_TRUE(Shows(At(1), "Check This Employee's Extras"));
  CompanionFile f;
  ASSERT_EQ(ReadEmployeeExtras(dos, f), CompanionRead::kRead);
  EXPECT_TRUE(f.DamagedEntries().empty());
  EXPECT_EQ(FindExtras(f, "0007")->Get("ct.nocert"), "Y");
}

// The journal's lines of the menu name the employee by number too, from the first write on.
TEST_F(MenuJournalTest, NewLinesCarryTheEmployeeNumber) {
  EmployeeRecord e = Employee("Ann", "111-11-1111");
  e.Set(F::YtdGross, "1500.00");
  e.Set(F::PrevYtdGross, "1000.00");
  e.Set(F::LastPayDate, "12/15/26");
  WriteEmployees({TemplateRecord(), Employee("Zed"), e});
  state.ListCurrent = 3;
  screens.EditEmployee = [&](std::string_view, bool, EmployeeExtras&) {
    record.Set(F::YtdGross, "1600.00");
    record.Set(F::Ssn, "111-11-1112");
    return KeyCode{10};
  };
  Run({keys::Ctrl('E'), keys::Ctrl('C'), K('1'), keys::Esc()});
  const JournalContents j = Journal();
  ASSERT_EQ(j.Entries.size(), 3u);
  EXPECT_EQ(std::get<RenameEvent>(j.Entries[0].Event).EmployeeNo, "0002");
  EXPECT_EQ(std::get<YtdEditEvent>(j.Entries[1].Event).EmployeeNo, "0002");
  EXPECT_EQ(std::get<UndoEvent>(j.Entries[2].Event).EmployeeNo, "0002");
}

}  // namespace
}  // namespace wl
