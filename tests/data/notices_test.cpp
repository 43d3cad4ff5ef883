#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "data/main_menu.h"

namespace wl {
namespace {

using datatest::AttrOf;
using datatest::Cells;

constexpr uint8_t kText = 15, kHint = 0x02, kFrame = 0x03, kFill = 0x04;

struct NoticeTest : datatest::DataFixture {
  datatest::ProbeFrontend probe{t.keys};
  TextScreen s{*t.m};

  NoticeTest() {
    t.m->SetFrontend(&probe);
    DetectVideo(s);
    s.RegionSave = dos.Allocate(2560 / 16).value;
    s.TextAttr = kText;
    s.HintAttr = kHint;
    s.FrameAttr = kFrame;
    s.FillAttr = kFill;
    // A screen in which every cell differs from its neighbours, so that a restore is exact.
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        PutText(s, std::string(1, static_cast<char>('!' + (r * 7 + c) % 90)), r, c,
                static_cast<uint8_t>(r + c));
  }
  std::string Video() const { return t.m->mem().ReadBytes(Linear(0xB800, 0), kScreenBytes); }
};

TEST_F(NoticeTest, NoticeWindowCellsAndAnyKeyRestoresTheScreen) {
  struct Case {
    void (*show)(TextScreen&);
    std::string title;
    std::vector<std::string> lines;
  } cases[] = {
      {FirstUseNotice,
       "Welcome to Wageline",
       {"To use Wageline it is necessary that your Tillbox",
        "payroll categories (eg. Payroll:Gross) and accounts",
        "(eg. [Payroll-FWH]) exactly match those found in",
        "the Wageline manual. Please take a minute to add or",
        "modify your current payroll categories and/or",
        "accounts so that they are identical to those found", "in the Wageline Manual."}},
      {CheckStoppedNotice,
       "Check Processing Stopped!",
       {"This Payroll check has not been completed.",
        "Delete this check and add the necessary Account,",
        "Category or Class. Select the employee to pay",
        "again and then select 1. Clear Last Payroll.", "", "", ""}},
  };
  for (const Case& c : cases) {
    probe.at_key.clear();
    const std::string before = Video();
    t.keys.Push(test::keys::F(1));  // not Enter: any key closes it
    c.show(s);
    ASSERT_EQ(probe.at_key.size(), 1u);
    const std::string& sc = probe.at_key[0];
    const int title_col = 14 + 26 - static_cast<int>(c.title.size()) / 2;
    EXPECT_EQ(Cells(sc, 7, title_col, static_cast<int>(c.title.size())), c.title);
    EXPECT_EQ(AttrOf(sc, 7, title_col), kText);
    EXPECT_EQ(Cells(sc, 6, 14, 1), "\xB3");
    EXPECT_EQ(Cells(sc, 6, 68, 1), "\xB3");
    EXPECT_EQ(Cells(sc, 18, 14, 55), "\xC0" + std::string(53, '\xC4') + "\xD9");
    for (int k = 0; k < 7; ++k) {
      const std::string& line = c.lines[static_cast<std::size_t>(k)];
      // Each line from column 16; the rest of the row up to the frame stays blank.
      EXPECT_EQ(Cells(sc, 9 + k, 15, 53), " " + line + std::string(52 - line.size(), ' ')) << k;
      if (!line.empty()) {
        EXPECT_EQ(AttrOf(sc, 9 + k, 16), kHint);
      }
    }
    EXPECT_EQ(Cells(sc, 16, 15, 53), std::string(53, '\xC4'));
    EXPECT_EQ(AttrOf(sc, 16, 15), kFrame);
    EXPECT_EQ(Cells(sc, 17, 55, 12), "\x11\xC4\xD9 Continue");
    EXPECT_EQ(AttrOf(sc, 17, 55), kHint);
    EXPECT_EQ(Cells(sc, 5, 1, 80), Cells(before, 5, 1, 80)) << "nothing above the window";
    EXPECT_EQ(Video(), before) << c.title;
  }
}

TEST_F(NoticeTest, DriveNotReadyIsTheAttentionBox) {
  const std::string before = Video();
  t.keys.Push(test::Ascii('q'));
  DriveNotReadyNotice(s);
  ASSERT_EQ(probe.at_key.size(), 1u);
  const std::string& sc = probe.at_key[0];
  EXPECT_EQ(Cells(sc, 10, 35, 10), "Attention!");
  EXPECT_EQ(Cells(sc, 12, 25, 32), std::string(8, ' ') + "Drive Not Ready" + std::string(9, ' '));
  EXPECT_EQ(Cells(sc, 13, 25, 32), std::string(7, ' ') + "Please Try Again" + std::string(9, ' '));
  EXPECT_EQ(AttrOf(sc, 12, 33), kText);
  EXPECT_EQ(Video(), before);
}

}  // namespace
}  // namespace wl
