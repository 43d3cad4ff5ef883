// Drives TILLBOX with a script of steps on the virtual clock: each step, a key to press or a
// look at the screen, runs when the host waits for a key with an empty BIOS buffer.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <variant>

#include "host/tillbox.h"
#include "platform/bios.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl::test {

class StepFrontend : public Frontend {
 public:
  using Look = std::function<void(Machine&)>;
  void Press(KeyEvent k) { steps_.emplace_back(k); }
  void Type(std::string_view text) {
    for (char c : text) Press(Ascii(c));
  }
  void Then(Look look) { steps_.emplace_back(std::move(look)); }
  bool Done() const { return steps_.empty(); }

  void Wait(Machine& m, bool) override {
    m.Tick();
    const Memory& mem = m.mem();
    bool empty = mem.Peek16(Bda::kSeg, Bda::kKbdHead) == mem.Peek16(Bda::kSeg, Bda::kKbdTail);
    if (steps_.empty() || !empty) {
      if (++idle_ > 500) throw MachineHalt{};
      return;
    }
    idle_ = 0;
    auto step = std::move(steps_.front());
    steps_.pop_front();
    if (auto* k = std::get_if<KeyEvent>(&step)) {
      m.PressKey(*k);
    } else {
      std::get<Look>(step)(m);
    }
  }
  void Bell() override { ++bells; }
  int bells = 0;

 private:
  std::deque<std::variant<KeyEvent, Look>> steps_;
  int idle_ = 0;
};

struct TillboxTest : ::testing::Test {
  TestMachine t;
  StepFrontend steps;
  TextScreen s{*t.m};

  void SetUp() override {
    t.m->SetFrontend(&steps);
    t.m->dos().RegisterProgram("TILLBOX", TillboxProgram());
    DetectVideo(s);
  }
  // Runs the host to its end; fails the test when the script does not end it.
  void Run() {
    int code = -1;
    try {
      code = t.m->dos().Exec("TILLBOX", "");
    } catch (const MachineHalt&) {
      ADD_FAILURE() << "the host did not end; screen:\n" << Screen();
      return;
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(steps.Done());
  }
  std::string Screen() const {
    std::string out;
    for (int r = 1; r <= 25; ++r) out += t.ScreenText(r, 1, 80) + "\n";
    return out;
  }
  // A look that checks where the cursor is.
  void ExpectCursor(int row, int col, std::string what = "") {
    steps.Then([this, row, col, what](Machine&) {
      EXPECT_EQ(CursorRow(s), row) << what;
      EXPECT_EQ(CursorCol(s), col) << what;
    });
  }
  // From the main menu into the check screen, and out of both at the end.
  void OpenChecks() { steps.Press(keys::Enter()); }
  void LeaveAll() {
    steps.Press(keys::Esc());
    steps.Press(keys::Esc());
  }
};

}  // namespace wl::test
