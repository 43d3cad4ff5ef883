#include <gtest/gtest.h>

#include "support/test_machine.h"
#include "ui/cp437.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace wl {
namespace {

using test::TestMachine;

struct WindowFixture : ::testing::Test {
  TestMachine t;
  TextScreen s{*t.m};
  void SetUp() override {
    DetectVideo(s);
    auto region = t.m->dos().Allocate(2560 / 16 + 1);
    ASSERT_TRUE(region);
    s.RegionSave = region.value;
  }
  std::string Row(int row, int col, int n) { return t.ScreenText(row, col, n); }
  // Fills the whole screen with a pattern so that restored rows can be checked byte for byte.
  void Pattern() {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        PutText(s, std::string(1, static_cast<char>('A' + (r + c) % 26)), r, c,
                static_cast<uint8_t>(r * 3 + c));
  }
  std::string Video() const { return t.m->mem().ReadBytes(Linear(0xB800, 0), 4000); }
};

TEST_F(WindowFixture, FramedWindowCells) {
  s.TextAttr = 15;
  s.FrameAttr = 0x0B;
  s.FillAttr = 0x0C;
  DrawWindow(s, 3, 2, 22, 79, "");
  EXPECT_EQ(Row(3, 2, 1), "\xB3");
  EXPECT_EQ(Row(3, 79, 1), "\xB3");
  EXPECT_EQ(Row(3, 3, 76), std::string(76, cp437::kUpperHalf));
  EXPECT_EQ(t.Attr(3, 3), 0x0C);
  EXPECT_EQ(Row(10, 2, 1), "\xB3");
  EXPECT_EQ(Row(10, 79, 1), "\xB3");
  EXPECT_EQ(t.Attr(10, 79), 0x0B);
  EXPECT_EQ(Row(10, 3, 76), std::string(76, ' '));
  EXPECT_EQ(Row(22, 2, 78), "\xC0" + std::string(76, '\xC4') + "\xD9");
  EXPECT_EQ(Row(5, 3, 76), std::string(76, ' ')) << "no separator without a title";
}

TEST_F(WindowFixture, FramelessWindowHasAShadowAndLeavesTheRightColumn) {
  Pattern();
  std::string col79;
  for (int r = 3; r <= 23; ++r) col79 += Row(r, 79, 1);
  s.TextAttr = 0x1F;
  s.FrameAttr = 0x3B;
  s.FillAttr = 0x3C;
  DrawWindow(s, 3, 2, 22, 79, "");
  EXPECT_NE(Row(3, 2, 1), "\xB3");
  for (int r = 4; r <= 22; ++r) {
    EXPECT_EQ(Row(r, 2, 1), " ");
    EXPECT_EQ(t.Attr(r, 2), 7);
  }
  std::string col79_after;
  for (int r = 3; r <= 23; ++r) col79_after += Row(r, 79, 1);
  EXPECT_EQ(col79_after, col79) << "column 79 untouched";
  EXPECT_EQ(Row(23, 2, 76), std::string(76, ' '));
  for (int c = 2; c <= 77; ++c) EXPECT_EQ(t.Attr(23, c), 7);
  EXPECT_NE(t.Attr(23, 78), 7);
  EXPECT_EQ(Row(22, 3, 76), std::string(76, ' '));
  EXPECT_EQ(t.Attr(22, 3), 0x3B);
  EXPECT_EQ(t.Attr(21, 3), 0x3C);
}

TEST_F(WindowFixture, TitleIsCentredWithASeparator) {
  struct Case {
    std::string title;
    int column;
  } cases[] = {{"Attention!", 24 + 16 - 5}, {"Odd", 24 + 16 - 1}, {"X", 24 + 16}};
  for (const Case& c : cases) {
    DrawWindow(s, 9, 24, 16, 57, c.title);
    EXPECT_EQ(Row(10, c.column, static_cast<int>(c.title.size())), c.title);
    EXPECT_EQ(Row(11, 25, 32), std::string(32, '\xC4'));
  }
}

TEST_F(WindowFixture, MessageBoxShowsLinesWaitsAndRestoresRows) {
  Pattern();
  std::string before = Video();
  std::string during;
  t.keys.Push(test::Ascii('x'));
  // Peek at the screen while the box waits: the key frontend has not delivered yet at the
  // first wait, so capture through a hook on the keyboard interrupt.
  FarPtr bios9 = t.m->Vector(9);
  t.m->SetVector(9, t.m->AddHandler(0x2000, [&](Machine& m, Regs& r) {
    during = Video();
    m.CallFar(bios9, r);
  }));
  KeyCode k = MessageBox(s, "Attention!", "Drive Not Ready", "Please Try Again");
  EXPECT_EQ(k, 'x');
  EXPECT_EQ(Video(), before) << "rows 9 to 17 are restored byte for byte";
  auto at = [&](int r, int c, int n) { return during.substr(CellOffset(r, c), n * 2); };
  auto text = [&](int r, int c, int n) {
    std::string cells = at(r, c, n), out;
    for (int i = 0; i < n; ++i) out.push_back(cells[static_cast<std::size_t>(i) * 2]);
    return out;
  };
  EXPECT_EQ(text(10, 35, 10), "Attention!");
  EXPECT_EQ(text(12, 33, 15), "Drive Not Ready");
  EXPECT_EQ(text(13, 32, 16), "Please Try Again");
  EXPECT_EQ(text(14, 25, 32), std::string(32, '\xC4'));
  EXPECT_EQ(text(15, 44, 12), "\x11\xC4\xD9 Continue");
  EXPECT_EQ(t.keys.bells, 1) << "the box sounds a tone";
}

TEST_F(WindowFixture, ChoiceMenuKeys) {
  struct Case {
    std::vector<KeyEvent> keys;
    int result;
  } cases[] = {
      {{test::Ascii('2')}, 2},
      {{test::keys::Enter()}, 1},
      {{test::keys::Down(), test::keys::Down(), test::keys::Enter()}, 1},
      {{test::keys::Up(), test::keys::Enter()}, 2},
      {{test::keys::End(), test::keys::Enter()}, 2},
      {{test::keys::PgDn(), test::keys::Home(), test::keys::Enter()}, 1},
      {{test::keys::F(1), test::keys::Esc()}, 27},
      {{test::keys::Down(), test::Ascii('1')}, 1},
  };
  for (const Case& c : cases) {
    Pattern();
    std::string before = Video();
    for (const KeyEvent& k : c.keys) t.keys.Push(k);
    EXPECT_EQ(ChoiceMenu(s, "OK to Sort Employees?", "1. Sort By Last Name",
                         "2. Sort By First Name"),
              c.result);
    EXPECT_EQ(Video(), before);
  }
  EXPECT_EQ(t.keys.bells, 0) << "no tone in the choice menu";
}

TEST_F(WindowFixture, ChoiceMenuDrawsPointerAndHighlight) {
  s.TextAttr = 0x1F;
  s.HintAttr = 0x17;
  s.FrameAttr = 0x1B;
  std::string seen;
  uint8_t a1 = 0, a2 = 0;
  t.keys.Push(test::keys::Down());
  t.keys.Push(test::keys::Esc());
  FarPtr bios9 = t.m->Vector(9);
  int presses = 0;
  t.m->SetVector(9, t.m->AddHandler(0x2000, [&](Machine& m, Regs& r) {
    if (++presses == 2) {  // after Down was handled
      seen = t.ScreenText(12, 28, 1) + t.ScreenText(13, 28, 1);
      a1 = t.Attr(12, 30);
      a2 = t.Attr(13, 30);
    }
    m.CallFar(bios9, r);
  }));
  ChoiceMenu(s, "Title", "1. One", "2. Two");
  EXPECT_EQ(seen, " \x10");
  EXPECT_EQ(a1, 0x17);
  EXPECT_EQ(a2, 0x1F);
}

}  // namespace
}  // namespace wl
