#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "support/test_machine.h"

namespace wl {
namespace {

using test::TestMachine;

uint16_t ReadKeyWord(Machine& m) {
  Regs r;
  r.set_ah(0x00);
  m.Int(0x16, r);
  return r.ax;
}

uint16_t BufferCount(Machine& m) {
  uint16_t head = m.mem().Peek16(Bda::kSeg, Bda::kKbdHead);
  uint16_t tail = m.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
  return static_cast<uint16_t>(((tail - head + 32) % 32) / 2);
}

TEST(BiosDataArea, StartsAsAPcDoes) {
  TestMachine colour;
  Memory& mem = colour.m->mem();
  EXPECT_EQ(mem.Peek16(Bda::kSeg, Bda::kKbdHead), 0x1E);
  EXPECT_EQ(mem.Peek16(Bda::kSeg, Bda::kKbdTail), 0x1E);
  EXPECT_EQ(mem.Peek8(Bda::kSeg, Bda::kCrtPort), 0xD4);
  EXPECT_EQ(mem.Peek8(Bda::kSeg, Bda::kRowsMinusOne), 24);
  TestMachine mono(Adapter::kMono);
  EXPECT_EQ(mono.m->mem().Peek8(Bda::kSeg, Bda::kCrtPort), 0xB4);
  EXPECT_EQ(mono.m->bios().VideoSegment(), kMonoVideoSeg);
  TestMachine tall(Adapter::kVga, 50);
  EXPECT_EQ(tall.m->mem().Peek8(Bda::kSeg, Bda::kRowsMinusOne), 49);
}

TEST(Interrupts, HookChainsToTheVectorItReplacedAndRestores) {
  TestMachine t;
  Machine& m = *t.m;
  std::vector<int> calls;
  FarPtr bios_timer = m.Vector(8);
  FarPtr hook = m.AddHandler(0x2000, [&](Machine& mm, Regs& r) {
    mm.CallFar(bios_timer, r);  // the old handler first, as a timer hook does
    calls.push_back(1);
  });
  m.SetVector(8, hook);
  uint32_t before = m.mem().Peek32(Bda::kSeg, Bda::kTickCount);
  m.Tick();
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(m.mem().Peek32(Bda::kSeg, Bda::kTickCount), before + 1) << "BIOS handler was chained";
  m.SetVector(8, bios_timer);
  m.Tick();
  EXPECT_EQ(calls.size(), 1u) << "restored vector no longer reaches the hook";
  m.RemoveHandlers(0x2000);
  EXPECT_FALSE(m.HasHandler(hook));
  m.SetVector(8, hook);
  m.Tick();  // a vector into removed code behaves as IRET
  EXPECT_EQ(m.mem().Peek32(Bda::kSeg, Bda::kTickCount), before + 2);
}

TEST(Keyboard, MaskedIrqHoldsOneKeyUntilUnmasked) {
  TestMachine t;
  Machine& m = *t.m;
  m.Out(0x21, static_cast<uint8_t>(m.In(0x21) | 0x02));
  m.PressKey(test::Ascii('a'));
  m.PressKey(test::Ascii('b'));  // the controller holds only one key
  EXPECT_TRUE(m.KeyHeld());
  EXPECT_EQ(BufferCount(m), 0);
  m.Out(0x21, static_cast<uint8_t>(m.In(0x21) & ~0x02));
  m.WaitForEvent();
  EXPECT_FALSE(m.KeyHeld());
  ASSERT_EQ(BufferCount(m), 1);
  EXPECT_EQ(ReadKeyWord(m) & 0xFF, 'a');
}

TEST(Keyboard, FullBufferBeepsAndDropsTheKey) {
  TestMachine t;
  Machine& m = *t.m;
  for (char c : std::string("abcdefghijklmno")) m.PressKey(test::Ascii(c));
  EXPECT_EQ(BufferCount(m), 15);
  EXPECT_EQ(t.keys.bells, 0);
  m.PressKey(test::Ascii('p'));
  EXPECT_EQ(BufferCount(m), 15);
  EXPECT_EQ(t.keys.bells, 1);
  for (char c : std::string("abcdefghijklmno")) EXPECT_EQ(ReadKeyWord(m) & 0xFF, c);
}

TEST(Keyboard, ShiftStateIsVisibleToKeyboardHooks) {
  TestMachine t;
  Machine& m = *t.m;
  uint8_t seen = 0xFF;
  FarPtr bios = m.Vector(9);
  m.SetVector(9, m.AddHandler(0x2000, [&](Machine& mm, Regs& r) {
    seen = mm.mem().Peek8(Bda::kSeg, Bda::kShiftFlags);
    mm.CallFar(bios, r);
  }));
  m.PressKey(test::Extended(Scan::kShiftF1 + 6, ShiftBits::kLeftShift));
  EXPECT_EQ(seen & ShiftBits::kShiftCtrlAlt, ShiftBits::kLeftShift);
  EXPECT_EQ(ReadKeyWord(m), 0x5A00) << "Shift-F7 has its own scan code";
}

TEST(Keyboard, WaitingReadTakesTheKeyFromTheFrontend) {
  TestMachine t;
  t.keys.PushText("x");
  EXPECT_EQ(ReadKeyWord(*t.m), (0x2D << 8) | 'x');
  EXPECT_GE(t.m->TicksElapsed(), 1u) << "a tick passes before a typed key";
}

TEST(Ports, RetraceBitToggles) {
  TestMachine t;
  uint8_t a = t.m->In(0x3DA) & 1;
  uint8_t b = t.m->In(0x3DA) & 1;
  EXPECT_NE(a, b);
}

TEST(Ports, SpeakerRingsWhenGated) {
  TestMachine t;
  t.m->Out(0x61, 0x03);
  EXPECT_TRUE(t.m->SpeakerOn());
  EXPECT_EQ(t.keys.bells, 1);
  t.m->Out(0x61, 0x00);
  EXPECT_FALSE(t.m->SpeakerOn());
}

TEST(Video, EgaInformationCallAnswersOnlyOnEgaOrVga) {
  struct Case {
    Adapter adapter;
    bool answers;
  } cases[] = {{Adapter::kVga, true}, {Adapter::kCga, false}, {Adapter::kMono, false}};
  for (const Case& c : cases) {
    TestMachine t(c.adapter);
    Regs r;
    r.set_ah(0x12);
    r.set_bl(0x10);
    t.m->Int(0x10, r);
    EXPECT_EQ(r.bl() != 0x10, c.answers);
  }
}

TEST(Video, TeletypeWritesScrollsAndRingsTheBell) {
  TestMachine t;
  Machine& m = *t.m;
  m.dos().WriteText("AB\r\nC");
  EXPECT_EQ(t.ScreenText(1, 1, 2), "AB");
  EXPECT_EQ(t.ScreenText(2, 1, 1), "C");
  m.dos().WriteText("\a");
  EXPECT_EQ(t.keys.bells, 1);
  for (int i = 0; i < 24; ++i) m.dos().WriteText("\r\n");
  EXPECT_EQ(t.ScreenText(1, 1, 1), "C") << "the screen scrolled up by one row";
}

}  // namespace
}  // namespace wl
