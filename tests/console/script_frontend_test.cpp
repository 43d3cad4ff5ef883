#include "console/script_frontend.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "support/test_machine.h"

namespace wl {
namespace {

// A machine on a scratch drive whose frontend is a script.
struct ScriptedMachine {
  explicit ScriptedMachine(std::string_view script) : frontend(script, out) {
    MachineConfig cfg;
    cfg.drive_c = dir.path();
    cfg.fixed_date = Date{2026, 12, 22};
    m = std::make_unique<Machine>(cfg, &frontend);
  }
  test::TempDir dir;
  std::ostringstream out;
  ScriptFrontend frontend;
  std::unique_ptr<Machine> m;
};

struct Received {
  uint16_t word;
  uint64_t tick;
};

// The foreground program of these tests: reads keys through interrupt 16h, as a DOS program
// does, until the script ends the run.
std::vector<Received> ReadKeysUntilHalt(Machine& m) {
  std::vector<Received> got;
  try {
    for (;;) {
      Regs r;
      r.set_ah(0x00);
      m.Int(0x16, r);
      got.push_back({r.ax, m.TicksElapsed()});
    }
  } catch (const MachineHalt&) {
  }
  return got;
}

bool BufferEmpty(const Machine& m) {
  return m.mem().Peek16(Bda::kSeg, Bda::kKbdHead) == m.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
}

void Write(Machine& m, int row, int col, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    m.mem().Poke8(kColourVideoSeg, static_cast<uint16_t>((row - 1) * 160 + (col - 1 + i) * 2),
                  static_cast<uint8_t>(text[i]));
  }
}

TEST(ScriptFrontend, DeliversTheKeysInOrderWithATickBeforeEach) {
  ScriptedMachine s(
      "# a comment, then a blank line\n"
      "\n"
      "key F1\n"
      "type aB é\n"
      "key enter 2\n"
      "key Shift-F7\n");
  std::vector<Received> got = ReadKeysUntilHalt(*s.m);
  const std::vector<uint16_t> want = {0x3B00, 0x1E61, 0x3042, 0x3920,
                                      0x0082, 0x1C0D, 0x1C0D, 0x5A00};
  ASSERT_EQ(got.size(), want.size());
  uint64_t previous = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].word, want[i]) << "key " << i;
    EXPECT_GT(got[i].tick, previous) << "no tick before key " << i;
    previous = got[i].tick;
  }
  EXPECT_TRUE(s.frontend.script_done());
  EXPECT_EQ(s.frontend.dumps().size(), 1u) << "the final dump";
}

TEST(ScriptFrontend, WaitAdvancesExactlyThatManyTicks) {
  for (uint32_t n : {0u, 1u, 7u, 250u}) {
    ScriptedMachine s("type a\nwait " + std::to_string(n) + "\ntype b\n");
    std::vector<Received> got = ReadKeysUntilHalt(*s.m);
    ASSERT_EQ(got.size(), 2u);
    // A wait of 0 still leaves the tick that comes before every key.
    EXPECT_EQ(got[1].tick - got[0].tick, n == 0 ? 1u : n) << "wait " << n;
  }
}

TEST(ScriptFrontend, DumpsShowTheScreenAtTheMomentOfTheWait) {
  ScriptedMachine s("dump\nkey Enter\ndump attrs\n");
  Machine& m = *s.m;
  Write(m, 2, 3, "HELLO \xB3");
  Regs r;
  r.set_ah(0x00);
  m.Int(0x16, r);  // the first dump is taken on this wait, before Enter is pressed
  EXPECT_EQ(r.ax, 0x1C0D);
  Write(m, 3, 1, "BYE");
  EXPECT_TRUE(ReadKeysUntilHalt(m).empty());

  const std::vector<ScreenDump>& dumps = s.frontend.dumps();
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(RowText(dumps[0], 2).substr(0, 11), "  HELLO \u2502");
  EXPECT_EQ(RowText(dumps[0], 3), std::string(80, ' '));
  EXPECT_EQ(RowText(dumps[1], 3).substr(0, 4), "BYE ");
  EXPECT_EQ(s.out.str(),
            FormatDump(dumps[0], false) + FormatDump(dumps[1], true) + FormatDump(dumps[2], false));
}

TEST(ScriptFrontend, AKeyWaitsUntilTheBiosBufferIsEmpty) {
  ScriptedMachine s("type a\ntype b\n");
  Machine& m = *s.m;
  for (int i = 0; i < 20; ++i) m.WaitForEvent(true);  // busy, not reading the keyboard
  uint16_t head = m.mem().Peek16(Bda::kSeg, Bda::kKbdHead);
  uint16_t tail = m.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
  EXPECT_EQ(tail - head, 2) << "one key in the buffer, the next held back";
  Regs r;
  r.set_ah(0x00);
  m.Int(0x16, r);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_TRUE(BufferEmpty(m));
  EXPECT_EQ(s.frontend.keys_delivered(), 1u);
  std::vector<Received> rest = ReadKeysUntilHalt(m);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].word, 0x3062);
}

TEST(ScriptFrontend, EndsOnlyOnceTheKeyboardHasBeenQuietFortyWaits) {
  ScriptedMachine s("type a\n");
  Machine& m = *s.m;
  Regs r;
  r.set_ah(0x00);
  m.Int(0x16, r);
  m.Out(0x21, static_cast<uint8_t>(m.In(0x21) | 0x02));  // keyboard interrupt held back
  for (int i = 0; i < 500; ++i) m.WaitForEvent(true);
  EXPECT_TRUE(s.frontend.dumps().empty());
  m.Out(0x21, static_cast<uint8_t>(m.In(0x21) & ~0x02));
  int waits = 0;
  EXPECT_THROW(
      for (;;) {
        ++waits;
        m.WaitForEvent(true);
      },
      MachineHalt);
  EXPECT_EQ(waits, ScriptFrontend::kQuietWaits);
  EXPECT_EQ(s.frontend.dumps().size(), 1u);
}

TEST(ScriptFrontend, StopsAfterTheTickCapWhenAKeyIsNeverTaken) {
  ScriptedMachine s("type a\ntype b\n");
  Machine& m = *s.m;
  EXPECT_THROW(for (;;) m.WaitForEvent(true), MachineHalt);
  EXPECT_FALSE(s.frontend.script_done());
  EXPECT_GE(s.frontend.ticks_delivered(), ScriptFrontend::kTickCap);
  EXPECT_LE(s.frontend.ticks_delivered(), ScriptFrontend::kTickCap + 2);
  EXPECT_EQ(s.frontend.dumps().size(), 1u);
}

TEST(ScriptFrontend, AProgramAtWorkIsNotAtRestWhileItPollsTheKeyboard) {
  ScriptedMachine s("type a\n");
  Machine& m = *s.m;
  Regs r;
  r.set_ah(0x00);
  m.Int(0x16, r);
  // A utility copying records: it looks for Esc between its file calls, without waiting.
  for (int i = 0; i < 500; ++i) m.WaitForEvent(false);
  EXPECT_TRUE(s.frontend.dumps().empty()) << "the run ended in the middle of the work";
  int waits = 0;
  EXPECT_THROW(
      for (;;) {
        ++waits;
        m.WaitForEvent(true);
      },
      MachineHalt);
  EXPECT_EQ(waits, ScriptFrontend::kQuietWaits);
  EXPECT_TRUE(s.frontend.stop_reason().empty());
}

TEST(ScriptFrontend, ARunCutShortAtTheTickCapSaysWhy) {
  const struct {
    const char* what;
    std::string script;
    bool masked;     // the keyboard interrupt is masked from the start
    bool may_block;  // the foreground's waits
    const char* says;
  } cases[] = {
      {"a key never read", "type a\ntype b\n", false, true,
       "script line 2: its key was not taken in 200000 ticks: keys stayed in the keyboard buffer"},
      {"a locked keyboard", "type a\ntype b\n", true, true,
       "script line 2: its key was not taken in 200000 ticks: the keyboard stayed locked "
       "(interrupt masked)"},
      {"locked after the script", "", true, true,
       "the machine did not come to rest within 200000 ticks after the last script line: the "
       "keyboard stayed locked (interrupt masked)"},
      {"busy after the script", "", false, false,
       "the machine did not come to rest within 200000 ticks after the last script line: the "
       "machine never waited for a key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMachine s(c.script);
    Machine& m = *s.m;
    if (c.masked) m.Out(0x21, static_cast<uint8_t>(m.In(0x21) | 0x02));
    EXPECT_THROW(for (;;) m.WaitForEvent(c.may_block), MachineHalt);
    EXPECT_EQ(s.frontend.stop_reason(), c.says);
    EXPECT_EQ(s.frontend.dumps().size(), 1u) << "the final dump is printed all the same";
  }
}

TEST(ScriptFrontend, MalformedLinesAreReportedWithTheirNumber) {
  const struct {
    std::string script;
    int line;
    const char* says;
  } cases[] = {
      {"key F1\n\n# comment\nkey Foo\n", 4, "unknown key name \"Foo\""},
      {"key F1 x\n", 1, "bad count"},
      {"key F1 0\n", 1, "bad count"},
      {"key F1 2 3\n", 1, "too many words"},
      {"key\n", 1, "key needs"},
      {"wait 3\nwait\n", 2, "wait needs"},
      {"wait -3\n", 1, "wait needs"},
      {"type\n", 1, "type needs"},
      {"type \u263A\n", 1, "cannot type"},
      {"dump all\n", 1, "dump takes"},
      {"press F1\n", 1, "unknown command \"press\""},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    try {
      ScriptFrontend f(c.script, out);
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line(), c.line) << c.script;
      std::string what = e.what();
      EXPECT_EQ(what.rfind("script line " + std::to_string(c.line) + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

TEST(ScriptFrontend, TypeKeepsEveryCharacterAfterTheBlankAndLinesMayEndInCrLf) {
  ScriptedMachine s("type  x \r\nkey Esc\r\n");
  std::vector<Received> got = ReadKeysUntilHalt(*s.m);
  std::vector<uint16_t> words;
  for (const Received& k : got) words.push_back(k.word);
  EXPECT_EQ(words, (std::vector<uint16_t>{0x3920, 0x2D78, 0x3920, 0x011B}));
}

}  // namespace
}  // namespace wl
