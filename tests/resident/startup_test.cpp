// Start-up and residency of WAGELINE: installing, refusing, and removing a resident copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "journal/journal_events.h"
#include "platform/bios.h"
#include "platform/resident_services.h"
#include "resident/scenario.h"
#include "resident/wageline.h"
#include "ui/screen.h"

namespace wl {
namespace {

using test::Scenario;

constexpr uint8_t kHookedVectors[] = {0x08, 0x09, 0x10, 0x13, 0x16, 0x28};

// The cursor where the program is started from (a DOS prompt line).
void PutCursor(Scenario& sc, int row, int col) {
  TextScreen s(sc.m());
  DetectVideo(s);
  MoveCursor(s, row, col);
}

std::vector<FarPtr> Vectors(Machine& m) {
  std::vector<FarPtr> v;
  for (uint8_t n : kHookedVectors) v.push_back(m.Vector(n));
  return v;
}

struct AdapterCase {
  Adapter adapter;
  uint16_t video;
};

class Install : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(Install, WritesTheBannerWhereTheCursorIsAndStaysResident) {
  Scenario sc(GetParam().adapter);
  PutCursor(sc, 3, 5);
  EXPECT_EQ(sc.Install(), 0);
  const std::string banner = kBanner;
  EXPECT_EQ(sc.t.ScreenText(3, 5, static_cast<int>(banner.size())), banner);
  EXPECT_EQ(sc.t.Attr(3, 5), 15);
  EXPECT_EQ(sc.m().bios().VideoSegment(), GetParam().video);
  TextScreen s(sc.m());
  EXPECT_EQ(CursorRow(s), 3) << "start-up messages do not move the cursor";
  EXPECT_EQ(CursorCol(s), 5);

  uint16_t copy = FindResidentCopy(sc.m(), kResidentSignature);
  ASSERT_NE(copy, 0);
  EXPECT_TRUE(sc.dos().IsResident(copy));
  for (uint8_t n : kHookedVectors) EXPECT_EQ(sc.m().Vector(n).seg, copy) << "vector " << int{n};
}

INSTANTIATE_TEST_SUITE_P(Adapters, Install,
                         ::testing::Values(AdapterCase{Adapter::kVga, kColourVideoSeg},
                                           AdapterCase{Adapter::kMono, kMonoVideoSeg}),
                         [](const auto& info) {
                           return std::string(info.param.adapter == Adapter::kMono ? "Mono"
                                                                                   : "Vga");
                         });

TEST(StartUp, RecordsItsStartValuesForThePopUp) {
  Scenario sc;
  test::RecordingHost host;
  sc.dos().RegisterProgram("HOST", test::RecordingHostProgram(host));
  ASSERT_EQ(sc.Install(), 0);
  uint16_t copy = FindResidentCopy(sc.m(), kResidentSignature);
  bool checked = false;
  sc.menu.body = [&](Wageline& w) {
    checked = true;
    EXPECT_EQ(w.Psp, copy);
    EXPECT_EQ(w.Texts.TodayText, "12/22/26");
    EXPECT_EQ(w.Texts.TaxTableText, "102026");
    EXPECT_EQ(w.Texts.VersionText, "1.0");
    EXPECT_EQ(w.Texts.ReleaseText, "Release 1");
    EXPECT_EQ(w.StartTimerVector, sc.m().bios().TimerHandler());
    EXPECT_EQ(w.Tax.ParamSeg, copy);
    EXPECT_EQ(w.Tax.ParamOff, kTaxParamOffset);
    EXPECT_NE(w.Tax.FederalBlock, 0);
    EXPECT_NE(w.Screen.RegionSave, 0);
    EXPECT_NE(w.Screen.ScreenSave, 0);
    EXPECT_EQ(w.Screen.CursorStartLine, 6);
    EXPECT_EQ(w.Screen.CursorEndLine, 7);
    EXPECT_EQ(w.Menu.ListTop, 1);
    EXPECT_EQ(w.Menu.ListCurrent, 2);
    EXPECT_TRUE(w.Feed.FeedIdle);
    return MainMenuExit::kEsc;
  };
  sc.cues.Press(test::keys::F(7), test::Shows(sc.LastRow(), 37, "  F7-Payroll   "));
  sc.cues.Press(test::keys::Esc(), [&](Machine&) { return checked; });
  EXPECT_EQ(sc.dos().Exec("HOST", ""), 0);
  EXPECT_TRUE(checked);
}

struct MemoryCase {
  uint32_t free_bytes;
  bool resident;
  const char* text;
  uint8_t attr;
};

class FreeMemoryLimit : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(FreeMemoryLimit, NeedsTwoHundredThousandBytes) {
  const MemoryCase& c = GetParam();
  Scenario sc;
  sc.dos().SetFreeMemoryLimit(c.free_bytes);
  PutCursor(sc, 4, 1);
  sc.Install();
  std::string text = c.text;
  EXPECT_EQ(sc.t.ScreenText(4, 1, static_cast<int>(text.size())), text);
  EXPECT_EQ(sc.t.Attr(4, 1), c.attr);
  EXPECT_EQ(FindResidentCopy(sc.m(), kResidentSignature) != 0, c.resident);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FreeMemoryLimit,
    ::testing::Values(MemoryCase{200000, true, kBanner, 15},
                      MemoryCase{199999, false, "Wageline - Out of memory", 15}),
    [](const auto& info) { return "Bytes" + std::to_string(info.param.free_bytes); });

TEST(StartUp, SecondCopyRefusesAndChangesNothing) {
  Scenario sc;
  ASSERT_EQ(sc.Install(), 0);
  auto blocks = sc.dos().Blocks();
  auto vectors = Vectors(sc.m());
  PutCursor(sc, 6, 1);
  sc.Install();
  EXPECT_EQ(sc.t.ScreenText(6, 1, 26), "Wageline already installed");
  EXPECT_EQ(sc.t.Attr(6, 1), 7);
  EXPECT_EQ(Vectors(sc.m()), vectors);
  auto after = sc.dos().Blocks();
  ASSERT_EQ(after.size(), blocks.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(after[i].owner, blocks[i].owner);
    EXPECT_EQ(after[i].paragraphs, blocks[i].paragraphs);
  }
}

struct TailCase {
  const char* name;
  const char* tail;
};

class Deinstall : public ::testing::TestWithParam<TailCase> {};

TEST_P(Deinstall, RemovesTheResidentCopySilently) {
  Scenario sc;
  auto vectors = Vectors(sc.m());
  uint32_t free_before = FreeMemory(sc.m());
  ASSERT_EQ(sc.Install(), 0);
  ASSERT_NE(FindResidentCopy(sc.m(), kResidentSignature), 0);
  ASSERT_LT(FreeMemory(sc.m()), free_before);

  PutCursor(sc, 8, 1);
  sc.Install(GetParam().tail);
  EXPECT_EQ(sc.t.ScreenText(8, 1, 60), std::string(60, ' ')) << "a removal prints nothing";
  EXPECT_EQ(FindResidentCopy(sc.m(), kResidentSignature), 0);
  EXPECT_EQ(Vectors(sc.m()), vectors);
  EXPECT_EQ(FreeMemory(sc.m()), free_before);

  PutCursor(sc, 9, 1);
  sc.Install();
  EXPECT_EQ(sc.t.ScreenText(9, 1, 8), "Wageline") << "it can be installed again";
}

INSTANTIATE_TEST_SUITE_P(Tails, Deinstall,
                         ::testing::Values(TailCase{"LowerCase", " /u"},
                                           TailCase{"UpperCase", " /U"},
                                           TailCase{"InsideOtherText", " x/uy"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartUp, RemovalWithoutResidentCopy) {
  Scenario sc;
  PutCursor(sc, 2, 1);
  sc.Install(" /U");
  const std::string text = "Wageline is not resident -- try again without /U";
  EXPECT_EQ(sc.t.ScreenText(2, 1, static_cast<int>(text.size())), text);
  EXPECT_EQ(sc.t.Attr(2, 1), 7);
  EXPECT_EQ(FindResidentCopy(sc.m(), kResidentSignature), 0);
}

// Whichever of its vectors another program hooked after it, the removal touches none of them.
class RemovalRefused : public ::testing::TestWithParam<uint8_t> {};

TEST_P(RemovalRefused, WhenAnotherProgramHookedAVectorLater) {
  Scenario sc;
  int other_ticks = 0;
  sc.dos().RegisterProgram("OTHER", test::VectorTsrProgram(GetParam(), other_ticks));
  test::RecordingHost host;
  sc.dos().RegisterProgram("HOST", test::RecordingHostProgram(host));
  ASSERT_EQ(sc.Install(), 0);
  uint16_t copy = FindResidentCopy(sc.m(), kResidentSignature);
  sc.dos().Exec("OTHER", "");
  auto vectors = Vectors(sc.m());

  PutCursor(sc, 5, 1);
  sc.Install(" /U");
  EXPECT_EQ(sc.t.ScreenText(5, 1, 23), "Remove other TSRs first");
  EXPECT_EQ(sc.t.Attr(5, 1), 7);
  EXPECT_EQ(FindResidentCopy(sc.m(), kResidentSignature), copy);
  EXPECT_EQ(Vectors(sc.m()), vectors);

  // The copy still works behind the other program's timer hook: it paints its hint on a check
  // screen and F7 opens its pop-up.
  sc.cues.Press(test::keys::F(7), test::Shows(sc.LastRow(), 37, "  F7-Payroll   "));
  sc.cues.Press(test::keys::Esc(), test::Flag(sc.menu.open));
  sc.cues.Press(test::keys::Esc(), [&](Machine&) { return sc.menu.calls == 1 && !sc.menu.open; });
  EXPECT_EQ(sc.dos().Exec("HOST", ""), 0);
  EXPECT_EQ(sc.menu.calls, 1);
  EXPECT_GT(other_ticks, 0);
  EXPECT_TRUE(host.keys.empty()) << "F7 and the Esc of the pop-up never reached the host";
}

INSTANTIATE_TEST_SUITE_P(Vectors, RemovalRefused, ::testing::Values(0x08, 0x09, 0x16, 0x28),
                         [](const auto& info) {
                           char name[16];
                           std::snprintf(name, sizeof name, "Int%02X", info.param);
                           return std::string(name);
                         });

TEST(StartUp, MissingTaxFileShowsTheBoxRestoresTheScreenAndEnds) {
  Scenario sc;
  std::filesystem::remove(sc.t.File("WAGELINE.DAT"));
  TextScreen s(sc.m());
  DetectVideo(s);
  for (int r = 1; r <= 25; ++r)
    PutText(s, std::string(80, static_cast<char>('a' + r)), r, 1, static_cast<uint8_t>(r));
  MoveCursor(s, 20, 1);
  const std::string before = sc.Video();
  uint32_t free_before = FreeMemory(sc.m());

  std::string box;
  std::vector<std::string> box_rows(26);
  sc.cues.Do(
      [&](Machine&) {
        box = sc.Video();
        for (int r = 1; r <= 25; ++r)
          box_rows[static_cast<std::size_t>(r)] = sc.t.ScreenText(r, 1, 80);
      },
      test::RowHas(12, "Tax Tables Missing"));
  sc.cues.Press(test::keys::Enter());
  sc.Install();

  ASSERT_FALSE(box.empty()) << "the box was shown";
  EXPECT_NE(box_rows[10].find("Attention!"), std::string::npos) << box_rows[10];
  EXPECT_NE(box_rows[13].find("WAGELINE.DAT not found"), std::string::npos);
  auto row = [](const std::string& video, int r) {
    return video.substr(static_cast<std::size_t>((r - 1) * 160), 160);
  };
  for (int r = 9; r <= 16; ++r) EXPECT_NE(row(box, r), row(before, r)) << "box row " << r;
  for (int r : {1, 8, 17, 25}) EXPECT_EQ(row(box, r), row(before, r)) << "row " << r;
  std::string after = sc.Video();
  // The banner of step 8 stays on row 20; everything else is as before.
  for (int r = 1; r <= 25; ++r) {
    if (r == 20) continue;
    EXPECT_EQ(row(after, r), row(before, r)) << "row " << r;
  }
  EXPECT_EQ(FindResidentCopy(sc.m(), kResidentSignature), 0);
  EXPECT_EQ(FreeMemory(sc.m()), free_before);
}

// A paycheck booked whose check Tillbox never recorded is named at start-up, in the notice window
// over the DOS screen, which is restored after any key; the program then stays resident. The
// notice comes again at the next start, and no more once the check is in the register.
TEST(StartUp, APaycheckWithoutItsCheckIsNamedAtEveryStartUntilResolved) {
  Scenario sc;
  auto start = [&] {
    const bool resident = sc.Install() == 0 && FindResidentCopy(sc.m(), kResidentSignature) != 0;
    sc.Install("/U");
    return resident;
  };
  ASSERT_TRUE(start());  // a start before the paycheck: the journal is watched from here on
  PaycheckEvent p;
  p.PayDate = {2026, 12, 22};
  p.Ssn = "111-11-1111";
  p.Name = "Ann Lee";
  p.NetPay = 32940;
  sc.t.WriteFile("WAGELINE.JNL", JournalLine(p));

  TextScreen s(sc.m());
  DetectVideo(s);
  const std::string before = sc.Video();
  std::vector<std::string> names;
  for (int shown = 0; shown < 2; ++shown) {
    sc.cues.Do([&](Machine&) { names.push_back(sc.t.ScreenText(11, 16, 52)); },
               test::RowHas(7, "Checks Not Recorded In Tillbox!"));
    sc.cues.Press(test::keys::Enter());
    ASSERT_TRUE(start()) << "stays resident after the notice";
    EXPECT_TRUE(sc.cues.Done());
  }
  ASSERT_EQ(names.size(), 2u);
  for (const std::string& n : names) EXPECT_EQ(std::string(TrimRight(n)), "Ann Lee 12/22/26");
  const std::string after = sc.Video();
  for (int r = 6; r <= 20; ++r)
    EXPECT_EQ(after.substr(static_cast<std::size_t>((r - 1) * 160), 160),
              before.substr(static_cast<std::size_t>((r - 1) * 160), 160))
        << "row " << r;

  // Its check is found in the register: no notice any more (one would wait for a key here).
  sc.t.WriteFile("TILLBOX.REG", "C\t12/22/26\tAnn Lee\t329.40\tPay\r\n");
  EXPECT_TRUE(start());
}

// What a crash left of the program's temporary files goes at the next start: the rewrite of the
// employee file (unless the employee file is missing: then it may be the only copy left), the
// host screen of a pop-up, and the files that were being written whole.
TEST(StartUp, StaleTemporaryFilesAreRemoved) {
  const char* stale[] = {"WAGELINE.$$T", "WAGELINE.$$1", "WAGELINE.$SE", "WAGELINE.$$$"};
  for (bool employees : {true, false}) {
    SCOPED_TRACE(employees ? "with the employee file" : "without it");
    Scenario sc;
    if (employees) sc.t.WriteFile("WAGELINE.TXT", std::string(689 * 2, 'e'));
    sc.t.WriteFile("WAGELINE.SET", std::string(250, 's'));
    for (const char* name : stale) sc.t.WriteFile(name, "stale");
    ASSERT_EQ(sc.Install(), 0);
    EXPECT_EQ(sc.t.FileExists("WAGELINE.$$T"), !employees);
    for (const char* name : {"WAGELINE.$$1", "WAGELINE.$SE", "WAGELINE.$$$"})
      EXPECT_FALSE(sc.t.FileExists(name)) << name;
    EXPECT_EQ(sc.t.ReadFile("WAGELINE.SET"), std::string(250, 's'));
    if (employees) {
      EXPECT_EQ(sc.t.ReadFile("WAGELINE.TXT"), std::string(689 * 2, 'e'));
    }
  }
}

// A tax file whose federal entry points past its end, or whose federal module is damaged in any
// part, is reported, not taken for a memory shortage nor for a module that takes no tax; nothing
// stays resident and no memory is lost.
TEST(StartUp, DamagedTaxFileIsReportedAndNothingStays) {
  std::string beyond(816, '\0');
  beyond.replace(0, 4, "2026");
  beyond[16] = 'U';
  beyond[17] = 'S';
  beyond[18] = 1;       // EntryWord 1
  beyond[20] = '\x10';  // CodeOffset 0x10000: beyond the end of the file
  beyond[22] = 1;
  beyond[24] = 10;  // CodeSize 10
  // The minimal file's federal module starts at byte 816: its signature, format version, kind,
  // and the social security rate of its body.
  auto damaged = [](std::size_t at, char value) {
    std::string dat = test::MinimalTaxFile();
    dat[816 + at] = value;
    return dat;
  };
  struct Case {
    const char* what;
    std::string dat;
  } cases[] = {
      {"the federal module beyond the end", beyond},
      {"signature", damaged(0, 'w')},
      {"format version", damaged(4, 2)},
      {"kind", damaged(5, 4)},
      {"a rate in the body", damaged(8 + 7, '\x7F')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario sc;
    sc.t.WriteFile("WAGELINE.DAT", c.dat);
    uint32_t free_before = FreeMemory(sc.m());
    std::string line1, line2;
    sc.cues.Do(
        [&](Machine&) {
          line1 = sc.t.ScreenText(12, 25, 32);
          line2 = sc.t.ScreenText(13, 25, 32);
        },
        test::RowHas(12, "Tax Tables Damaged"));
    sc.cues.Press(test::keys::Enter());
    sc.Install();
    EXPECT_NE(line1.find("Tax Tables Damaged"), std::string::npos);
    EXPECT_NE(line2.find("WAGELINE.DAT cannot be read"), std::string::npos);
    EXPECT_EQ(FindResidentCopy(sc.m(), kResidentSignature), 0);
    EXPECT_EQ(FreeMemory(sc.m()), free_before);
  }
  // The file undamaged stays resident.
  Scenario sound;
  EXPECT_EQ(sound.Install(), 0);
  EXPECT_NE(FindResidentCopy(sound.m(), kResidentSignature), 0);
}

}  // namespace
}  // namespace wl
