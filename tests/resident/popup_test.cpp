// The pop-up over the host: when it opens, what it refuses with which message, and that it gives
// the host's screen, cursor, timer vector and disk-error handling back exactly.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/bios.h"
#include "platform/resident_services.h"
#include "resident/scenario.h"
#include "resident/wageline.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace wl {
namespace {

using test::CueFrontend;
using test::Scenario;
namespace keys = test::keys;

CueFrontend::Condition HostMenu() { return test::Shows(10, 36, "Main Menu"); }
CueFrontend::Condition HintShown(Scenario& sc) {
  return test::Shows(sc.LastRow(), 37, "  F7-Payroll   ");
}

// Opens TILLBOX's check screen from its main menu and waits for the hint.
void OpenCheckScreen(Scenario& sc) { sc.cues.Press(keys::Enter(), HostMenu()); }

// Leaves TILLBOX: from the check screen to the menu, and out.
void LeaveHost(Scenario& sc, CueFrontend::Condition when) {
  sc.cues.Press(keys::Esc(), std::move(when));
  sc.cues.Press(keys::Esc(), HostMenu());
}

struct Snapshot {
  std::string video;
  uint32_t cursor = 0;
};

// Takes the screen and the cursor into `shot` as soon as `when` holds.
template <class Condition>
void TakeSnapshot(Scenario& sc, Snapshot& shot, Condition when) {
  sc.cues.Do(
      [&sc, &shot](Machine&) {
        shot.video = sc.Video();
        shot.cursor = sc.Cursor();
      },
      when);
}

struct RefusalCase {
  const char* name;
  std::vector<KeyEvent> before;  // keys that set the host up
  const char* line1;
  const char* line2;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ShowsItsMessageAndLeavesTheHostAsItWas) {
  const RefusalCase& c = GetParam();
  Scenario sc;
  ASSERT_EQ(sc.Install(), 0);
  OpenCheckScreen(sc);
  for (const KeyEvent& k : c.before) sc.cues.Press(k, HintShown(sc));
  Snapshot before;
  TakeSnapshot(sc, before, HintShown(sc));
  sc.cues.Press(keys::F(7));
  std::string row12, row13;
  sc.cues.Do(
      [&](Machine&) {
        row12 = sc.t.ScreenText(12, 25, 32);
        row13 = sc.t.ScreenText(13, 25, 32);
      },
      test::RowHas(10, "Attention!"));
  sc.cues.Press(keys::Enter());
  Snapshot after;
  TakeSnapshot(sc, after, [&](Machine&) { return !test::RowHas(10, "Attention!")(sc.m()); });
  LeaveHost(sc, {});
  EXPECT_EQ(sc.RunHost(), 0);

  EXPECT_NE(row12.find(c.line1), std::string::npos) << row12;
  EXPECT_NE(row13.find(c.line2), std::string::npos) << row13;
  EXPECT_EQ(sc.menu.calls, 0);
  EXPECT_EQ(after.video, before.video);
  EXPECT_EQ(after.cursor, before.cursor);
  EXPECT_FALSE(sc.t.FileExists("WAGELINE.$$1"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal,
                         ::testing::Values(RefusalCase{"ElectronicPayment",
                                                       {keys::F(9)},
                                                       "Please Press F9 To Turn Off",
                                                       "Electronic Payment."},
                                           RefusalCase{"PayeeNotBlank",
                                                       {test::Ascii('B'), test::Ascii('o')},
                                                       "Please Page Down To A Blank",
                                                       "Check."},
                                           RefusalCase{"CursorInTheAmount",
                                                       {keys::Tab()},
                                                       "Cursor Must Be At `Date' or",
                                                       "`Pay to the Order of' Line."}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OpenCase {
  const char* name;
  std::vector<KeyEvent> before;
  bool message_form;
  int row, col;
  const char* extra_tab;
};

class Opens : public ::testing::TestWithParam<OpenCase> {};

TEST_P(Opens, RunsTheMainMenuAndGivesEverythingBackAfterEsc) {
  const OpenCase& c = GetParam();
  Scenario sc;
  if (c.message_form) sc.t.WriteFile("TILLBOX.CFG", "CHECKFORM=MESSAGE\r\n");
  ASSERT_EQ(sc.Install(), 0);
  const uint16_t copy = FindResidentCopy(sc.m(), kResidentSignature);
  const FarPtr host_timer = sc.m().Vector(0x08);
  const FarPtr dos_critical = sc.m().Vector(0x24);
  OpenCheckScreen(sc);
  for (const KeyEvent& k : c.before) sc.cues.Press(k, HintShown(sc));
  Snapshot before;
  TakeSnapshot(sc, before, test::Both(HintShown(sc), test::CursorAt(c.row, c.col)));
  sc.cues.Press(keys::F(7));

  bool inside = false;
  sc.menu.body = [&](Wageline& w) {
    inside = true;
    Machine& m = w.m;
    EXPECT_EQ(w.CheckFormExtraTab, c.extra_tab);
    EXPECT_TRUE(w.PopActive);
    EXPECT_EQ(sc.t.ReadFile("WAGELINE.$$1"), before.video) << "the host's screen, saved";
    EXPECT_EQ(m.Vector(0x08), w.StartTimerVector) << "the timer bypasses our hooks";
    EXPECT_EQ(m.Vector(0x24), w.DiskErrorHandler);
    EXPECT_NE(ReadCursor(w.Screen) & 0x2000, 0u) << "cursor hidden";
    for (int col : {2, 12, 28, 38, 54, 67}) {
      EXPECT_EQ(sc.t.ScreenText(1, col, 3), "   ");
      EXPECT_EQ(sc.t.Attr(1, col), sc.t.Attr(1, 1));
    }
    // While the pop-up is open the timer-tick service is idle: no hint on a check screen.
    PutText(w.Screen, std::string(80, ' '), sc.LastRow(), 1, 0x07);
    for (int i = 0; i < 3; ++i) m.WaitForTick();
    EXPECT_EQ(sc.t.ScreenText(sc.LastRow(), 37, 15), std::string(15, ' '));
    // Draw over everything; the closing must bring the host's screen back.
    for (int r = 1; r <= 25; ++r) PutText(w.Screen, std::string(80, '#'), r, 1, 0x4E);
    MoveCursor(w.Screen, 1, 1);
    return MainMenuExit::kEsc;
  };

  Snapshot after;
  TakeSnapshot(sc, after, [&](Machine&) { return inside && !sc.menu.open; });
  LeaveHost(sc, {});
  EXPECT_EQ(sc.RunHost(), 0);

  EXPECT_EQ(sc.menu.calls, 1);
  EXPECT_EQ(after.video, before.video);
  EXPECT_EQ(after.cursor, before.cursor) << "cursor position and shape";
  EXPECT_FALSE(sc.t.FileExists("WAGELINE.$$1"));
  EXPECT_EQ(sc.m().Vector(0x08), host_timer);
  EXPECT_EQ(sc.m().Vector(0x08).seg, copy);
  EXPECT_EQ(sc.m().Vector(0x24), dos_critical);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, Opens,
    ::testing::Values(OpenCase{"Payee", {}, false, 7, 17, ""},
                      OpenCase{"Date", {keys::ShiftTab()}, false, 5, 52, ""},
                      OpenCase{"Category", {keys::ShiftTab(), keys::ShiftTab()}, false, 21, 4, ""},
                      OpenCase{"MessageForm", {}, true, 7, 17, "\t"}),
    [](const auto& info) { return std::string(info.param.name); });

class TallScreen : public ::testing::TestWithParam<int> {};

TEST_P(TallScreen, EveryRowOfTheHostsScreenComesBack) {
  const int rows = GetParam();
  Scenario sc(Adapter::kVga, rows);
  ASSERT_EQ(sc.Install(), 0);
  auto video = [&] {
    return sc.m().mem().ReadBytes(Linear(sc.m().bios().VideoSegment(), 0),
                                  static_cast<std::size_t>(rows) * 160);
  };
  OpenCheckScreen(sc);
  std::string before, after;
  sc.cues.Do([&](Machine&) { before = video(); }, HintShown(sc));
  sc.cues.Press(keys::F(7));
  sc.menu.body = [&](Wageline& w) {
    // As the main menu hides the host's hints on the last row, and more.
    for (int r = 1; r <= rows; ++r) PutText(w.Screen, std::string(80, '#'), r, 1, 0x4E);
    return MainMenuExit::kEsc;
  };
  sc.cues.Do([&](Machine&) { after = video(); },
             [&](Machine&) { return sc.menu.calls == 1 && !sc.menu.open; });
  LeaveHost(sc, {});
  EXPECT_EQ(sc.RunHost(), 0);
  ASSERT_EQ(after.size(), before.size());
  for (int r = 1; r <= rows; ++r) {
    const std::size_t at = static_cast<std::size_t>(r - 1) * 160;
    EXPECT_EQ(after.substr(at, 160), before.substr(at, 160)) << "row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, TallScreen, ::testing::Values(43, 50),
                         [](const auto& info) { return "Rows" + std::to_string(info.param); });

// A host screen that could not be saved (a full disk) is not loaded back at the closing: a file
// left from before would paint a screen that is not the host's. The host shows what the pop-up
// left until it redraws; everything else is given back.
TEST(PopUp, AHostScreenThatCouldNotBeSavedIsNotLoadedBack) {
  Scenario sc;
  ASSERT_EQ(sc.Install(), 0);
  const FarPtr host_timer = sc.m().Vector(0x08);
  const FarPtr dos_critical = sc.m().Vector(0x24);
  OpenCheckScreen(sc);
  Snapshot before;
  TakeSnapshot(sc, before, HintShown(sc));
  sc.cues.Do(
      [&](Machine& m) {
        sc.t.WriteFile("WAGELINE.$$1", std::string(4000, 'X'));  // another screen's file
        uint64_t used = 0;
        for (const auto& e : std::filesystem::directory_iterator(sc.t.dir.path()))
          used += e.file_size();
        m.dos().Drive('C').quota_bytes = used + 100;
      },
      HintShown(sc));
  sc.cues.Press(keys::F(7));
  sc.menu.body = [&](Wageline& w) {
    for (int r = 1; r <= 25; ++r) PutText(w.Screen, std::string(80, '#'), r, 1, 0x4E);
    return MainMenuExit::kEsc;
  };
  Snapshot after;
  TakeSnapshot(sc, after, [&](Machine&) { return sc.menu.calls == 1 && !sc.menu.open; });
  LeaveHost(sc, {});
  EXPECT_EQ(sc.RunHost(), 0);

  EXPECT_EQ(sc.menu.calls, 1);
  EXPECT_EQ(after.video.find('X'), std::string::npos) << "no stale screen painted";
  EXPECT_EQ(after.video.substr(CellOffset(12, 1), 2), "#\x4E") << "what the pop-up left";
  EXPECT_EQ(after.cursor, before.cursor);
  EXPECT_FALSE(sc.t.FileExists("WAGELINE.$$1"));
  EXPECT_EQ(sc.m().Vector(0x08), host_timer);
  EXPECT_EQ(sc.m().Vector(0x24), dos_critical);
}

struct ColourCase {
  const char* name;
  const char* cfg;
  bool framed;
  uint8_t text_attr;
};

class HostColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(HostColours, TheRealMainMenuOpensInTheColoursOfTheHostsMenu) {
  const ColourCase& c = GetParam();
  Scenario sc(Adapter::kVga, 25, test::Menu::kReal);
  if (*c.cfg != '\0') sc.t.WriteFile("TILLBOX.CFG", c.cfg);
  sc.t.WriteFile("WAGELINE.SET", std::string(250, ' '));  // no Set Up Company before the list
  ASSERT_EQ(sc.Install(), 0);
  Snapshot before;
  uint8_t host_title_attr = 0;
  sc.cues.Do([&](Machine&) { host_title_attr = sc.t.Attr(9, 37); },
             test::Both(HostMenu(), test::RowHas(21, "With Wageline - Version 1.0")));
  OpenCheckScreen(sc);
  TakeSnapshot(sc, before, HintShown(sc));
  sc.cues.Press(keys::F(7));
  std::string corner, notice_title_attr;
  sc.cues.Do(
      [&](Machine&) {
        corner = sc.t.ScreenText(6, 14, 1);
        notice_title_attr = std::string(1, static_cast<char>(sc.t.Attr(7, 33)));
      },
      test::RowHas(7, "Welcome to Wageline"));
  sc.cues.Press(keys::Enter());
  sc.cues.Press(keys::Esc(), test::RowHas(4, "Wageline Main Menu"));
  Snapshot after;
  TakeSnapshot(sc, after, [&](Machine& m) { return !test::RowHas(4, "Wageline Main Menu")(m); });
  LeaveHost(sc, {});
  EXPECT_EQ(sc.RunHost(), 0);

  EXPECT_EQ(host_title_attr, c.text_attr);
  EXPECT_EQ(corner == "\xB3", c.framed) << "framed exactly when the host's title is attribute 15";
  EXPECT_EQ(static_cast<uint8_t>(notice_title_attr[0]), c.text_attr);
  EXPECT_EQ(after.video, before.video);
  EXPECT_EQ(after.cursor, before.cursor);
  EXPECT_TRUE(sc.t.FileExists("WAGELINE.TXT")) << "the real menu made the employee file";
  EXPECT_FALSE(sc.t.FileExists("WAGELINE.$$1"));
}

INSTANTIATE_TEST_SUITE_P(Schemes, HostColours,
                         ::testing::Values(ColourCase{"Colour", "", false, 0x1E},
                                           ColourCase{"Mono", "COLOURS=MONO\r\n", true, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PopUp, F7OnTheHostMainMenuReachesTheHost) {
  // Without the resident program, TILLBOX's menu answers F7 with its tone.
  Scenario plain;
  plain.cues.Press(keys::F(7), HostMenu());
  plain.cues.Press(keys::Esc(), HostMenu());
  ASSERT_EQ(plain.RunHost(), 0);
  ASSERT_EQ(plain.cues.bells, 1);

  Scenario sc;
  ASSERT_EQ(sc.Install(), 0);
  std::string before;
  sc.cues.Do([&](Machine&) { before = sc.Video(); }, HostMenu());
  sc.cues.Press(keys::F(7));
  std::string after;
  sc.cues.Do([&](Machine&) { after = sc.Video(); }, [&](Machine&) { return sc.cues.bells == 1; });
  sc.cues.Press(keys::Esc());
  EXPECT_EQ(sc.RunHost(), 0);
  EXPECT_EQ(sc.cues.bells, 1) << "the host got F7 back";
  EXPECT_EQ(sc.menu.calls, 0);
  EXPECT_EQ(after, before);
  EXPECT_FALSE(sc.t.FileExists("WAGELINE.$$1"));
}

struct ShiftCase {
  const char* name;
  uint8_t shift;
  bool pops_up;
};

class HotKeyShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(HotKeyShift, OnlyAPlainF7IsTakenFromTheHost) {
  const ShiftCase& c = GetParam();
  Scenario sc;
  test::RecordingHost host;
  sc.dos().RegisterProgram("HOST", test::RecordingHostProgram(host));
  ASSERT_EQ(sc.Install(), 0);
  sc.cues.Press(test::Extended(Scan::kF7, c.shift), HintShown(sc));
  sc.cues.Press(keys::Esc(), [&](Machine&) { return !c.pops_up || sc.menu.open; });
  if (c.pops_up) sc.cues.Press(keys::Esc(), [&](Machine&) { return !sc.menu.open; });
  EXPECT_EQ(sc.dos().Exec("HOST", ""), 0);
  EXPECT_EQ(sc.menu.calls, c.pops_up ? 1 : 0);
  EXPECT_EQ(host.keys, c.pops_up ? std::vector<KeyCode>{} : std::vector<KeyCode>{Key::kF7});
}

INSTANTIATE_TEST_SUITE_P(Shifts, HotKeyShift,
                         ::testing::Values(ShiftCase{"Plain", 0, true},
                                           ShiftCase{"Shift", ShiftBits::kLeftShift, false},
                                           ShiftCase{"RightShift", ShiftBits::kRightShift, false},
                                           ShiftCase{"Ctrl", ShiftBits::kCtrl, false},
                                           ShiftCase{"Alt", ShiftBits::kAlt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PopUp, DiskErrorWhileOpenFailsTheCallWithoutADosPrompt) {
  Scenario sc;
  test::RecordingHost host;
  sc.dos().RegisterProgram("HOST", test::RecordingHostProgram(host));
  ASSERT_EQ(sc.Install(), 0);
  const FarPtr dos_critical = sc.m().Vector(0x24);
  DosError error = DosError::kNone;
  bool ours = false;
  sc.menu.body = [&](Wageline& w) {
    Dos& dos = w.m.dos();
    ours = w.m.Vector(0x24) == w.DiskErrorHandler;
    dos.Drive('C').not_ready = true;
    error = dos.Create("WAGELINE.TXT").error;
    dos.Drive('C').not_ready = false;
    return MainMenuExit::kFileError;
  };
  sc.cues.Press(keys::F(7), HintShown(sc));
  sc.cues.Press(keys::Esc(), [&](Machine&) { return sc.menu.calls == 1 && !sc.menu.open; });
  EXPECT_EQ(sc.dos().Exec("HOST", ""), 0);
  EXPECT_EQ(error, DosError::kNotReady);
  EXPECT_TRUE(ours) << "our handler answered, not DOS's prompt";
  EXPECT_EQ(sc.m().Vector(0x24), dos_critical);
  EXPECT_FALSE(sc.t.FileExists("WAGELINE.TXT"));
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(sc.t.ScreenText(r, 1, 80).find("Abort"), std::string::npos) << "row " << r;
}

}  // namespace
}  // namespace wl
