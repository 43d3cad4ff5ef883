// The resident-program services on their own, with a small resident test program: when a pop-up
// request is granted, when it lapses, the timer service's guard, and removing a resident copy.
#include "platform/resident_services.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl {
namespace {

constexpr const char* kSignature = "Resident test program";

// A resident program that counts its pop-ups and timer-service runs.
struct TestTsr {
  int popups = 0;
  int service_runs = 0;
  uint16_t psp = 0;
  std::shared_ptr<ResidentServices> services;
  std::function<void(Machine&)> body;
  std::function<void(Machine&)> service;
};

struct Services : ::testing::Test {
  test::TestMachine t;
  TestTsr tsr;
  Machine& m = *t.m;
  std::vector<FarPtr> vectors_before;  // 8, 9, 10h, 13h, 16h, 28h before the program
  bool in_long_bios_call = false;

  std::vector<FarPtr> Vectors() {
    std::vector<FarPtr> v;
    for (uint8_t n : {0x08, 0x09, 0x10, 0x13, 0x16, 0x28}) v.push_back(m.Vector(n));
    return v;
  }

  void SetUp() override {
    // A BIOS keyboard function of our own that takes five ticks (AH = 90h), below the hooks.
    FarPtr bios = m.Vector(0x16);
    m.SetVector(0x16, m.AddHandler(0x3100, [this, bios](Machine& mm, Regs& r) {
      if (r.ah() != 0x90) return mm.CallFar(bios, r);
      in_long_bios_call = true;
      for (int i = 0; i < 5; ++i) mm.WaitForTick();
      in_long_bios_call = false;
    }));
    m.dos().RegisterProgram("TSR", ProgramInfo{[this](ProgramContext& ctx) -> int {
                                                 auto s = MakeResidentServices(ctx.machine, ctx.psp,
                                                                               kSignature);
                                                 tsr.psp = ctx.psp;
                                                 tsr.services = s;
                                                 RegisterPopUp(s, Scan::kF7, 0, [this] {
                                                   ++tsr.popups;
                                                   if (tsr.body) tsr.body(m);
                                                 });
                                                 HookTimer(s, [this] {
                                                   ++tsr.service_runs;
                                                   if (tsr.service) tsr.service(m);
                                                 });
                                                 StayResident(*s, s);
                                               },
                                               1024});
    vectors_before = Vectors();
    ASSERT_EQ(m.dos().Exec("TSR", ""), 0);
    ASSERT_NE(tsr.psp, 0);
  }

  // Runs `body` as the foreground program.
  void Foreground(std::function<void(Machine&)> body) {
    m.dos().RegisterProgram("FG", ProgramInfo{[body](ProgramContext& ctx) {
                                                body(ctx.machine);
                                                return 0;
                                              },
                                              1024});
    m.dos().Exec("FG", "");
  }

  void PressF7() { m.PressKey(test::Extended(Scan::kF7)); }
};

struct BusyCase {
  int busy_ticks;
  int popups;
};

class WhileDosIsBusy : public Services, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(WhileDosIsBusy, AHotKeyRequestWaitsEighteenTicksAtMost) {
  int popups_while_busy = -1;
  uint64_t granted_at = 0;
  tsr.body = [&](Machine& mm) { granted_at = mm.TicksElapsed(); };
  Foreground([&](Machine& mm) {
    uint64_t pressed_at = mm.TicksElapsed();
    PressF7();
    {
      Dos::Busy busy(mm.dos(), 0x3D);  // inside a file function: no pop-up
      for (int i = 0; i < GetParam().busy_ticks; ++i) mm.WaitForTick();
      popups_while_busy = tsr.popups;
    }
    for (int i = 0; i < 30; ++i) mm.WaitForTick();
    if (granted_at != 0) {
      EXPECT_EQ(granted_at, pressed_at + static_cast<uint64_t>(GetParam().busy_ticks) + 1);
    }
  });
  EXPECT_EQ(popups_while_busy, 0);
  EXPECT_EQ(tsr.popups, GetParam().popups);
  EXPECT_FALSE(tsr.services->RequestPending);
}

INSTANTIATE_TEST_SUITE_P(Ticks, WhileDosIsBusy,
                         ::testing::Values(BusyCase{10, 1}, BusyCase{17, 1}, BusyCase{18, 0},
                                           BusyCase{25, 0}),
                         [](const auto& info) {
                           return "Busy" + std::to_string(info.param.busy_ticks);
                         });

class WhileHeldBack : public Services, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(WhileHeldBack, ARequestWaitsForTheProgramAndLapsesAfterItsTicks) {
  bool held = true;
  tsr.services->HoldPopUp = [&] { return held; };
  int popups_while_held = -1;
  Foreground([&](Machine& mm) {
    TextScreen s(mm);
    PressF7();
    // Both ways of granting are tried: each key poll signals idle, then lets a tick pass.
    const uint64_t pressed_at = mm.TicksElapsed();
    while (mm.TicksElapsed() - pressed_at < static_cast<uint64_t>(GetParam().busy_ticks))
      ReadKeyCode(s);
    popups_while_held = tsr.popups;
    held = false;
    for (int i = 0; i < 30; ++i) ReadKeyCode(s);
  });
  EXPECT_EQ(popups_while_held, 0);
  EXPECT_EQ(tsr.popups, GetParam().popups);
  EXPECT_FALSE(tsr.services->RequestPending);
}

INSTANTIATE_TEST_SUITE_P(Ticks, WhileHeldBack,
                         ::testing::Values(BusyCase{5, 1}, BusyCase{17, 1}, BusyCase{18, 0}),
                         [](const auto& info) {
                           return "Held" + std::to_string(info.param.busy_ticks);
                         });

TEST_F(Services, ExtraTicksRunTheTimerServiceButDoNotCountDownARequest) {
  // A fast feed's extra ticks while a request waits: it must not lapse in a fraction of a second.
  bool held = true;
  tsr.services->HoldPopUp = [&] { return held; };
  int runs_during_extra_ticks = -1;
  bool pending_after_extra_ticks = false;
  Foreground([&](Machine& mm) {
    PressF7();
    const int runs = tsr.service_runs;
    for (int i = 0; i < 100; ++i) mm.ExtraTick();
    runs_during_extra_ticks = tsr.service_runs - runs;
    pending_after_extra_ticks = tsr.services->RequestPending;
    for (int i = 0; i < kHotKeyRequestTicks - 1; ++i) mm.Tick();
    held = false;
    mm.Tick();
  });
  EXPECT_EQ(runs_during_extra_ticks, 100);
  EXPECT_TRUE(pending_after_extra_ticks);
  EXPECT_EQ(tsr.popups, 1) << "granted at the request's last tick of the clock";
}

TEST_F(Services, AKeyWaitInsideAFileFunctionIsNoIdleTime) {
  int popups_inside = -1;
  Foreground([&](Machine& mm) {
    TextScreen s(mm);
    {
      Dos::Busy busy(mm.dos(), 0x3C);  // as DOS's own critical-error prompt waits for its key
      PressF7();
      for (int i = 0; i < 5; ++i) ReadKeyCode(s);
      popups_inside = tsr.popups;
    }
    ReadKeyCode(s);
  });
  EXPECT_EQ(popups_inside, 0);
  EXPECT_EQ(tsr.popups, 1) << "granted at the first idle signal once DOS was free";
}

TEST_F(Services, NoPopUpInsideABiosService) {
  bool nested = true;
  tsr.body = [&](Machine&) { nested = in_long_bios_call; };
  Foreground([&](Machine& mm) {
    PressF7();
    Regs r;
    r.set_ah(0x90);
    mm.Int(0x16, r);
    EXPECT_EQ(tsr.popups, 0) << "not granted while the BIOS was busy";
    TextScreen s(mm);
    ReadKeyCode(s);
  });
  EXPECT_EQ(tsr.popups, 1);
  EXPECT_FALSE(nested);
}

TEST_F(Services, DosLineInputIsIdleTime) {
  uint8_t in_dos = 0, function = 0;
  tsr.body = [&](Machine& mm) {
    in_dos = mm.dos().InDos();
    function = mm.dos().CurrentFunction();
  };
  t.keys.Push(test::Extended(Scan::kF7));
  t.keys.PushText("x");
  t.keys.Push(test::keys::Enter());
  std::string line;
  Foreground([&](Machine& mm) { line = mm.dos().ReadLine(10); });
  EXPECT_EQ(tsr.popups, 1);
  EXPECT_EQ(in_dos, 1);
  EXPECT_EQ(function, 0x0A);
  EXPECT_EQ(line, "x") << "F7 never reached the line";
}

TEST_F(Services, AHotKeyWhileThePopUpIsOpenIsDropped) {
  bool buffer_empty = false;
  tsr.body = [&](Machine& mm) {
    PressF7();
    buffer_empty =
        mm.mem().Peek16(Bda::kSeg, Bda::kKbdHead) == mm.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
    for (int i = 0; i < 3; ++i) mm.WaitForTick();
  };
  Foreground([&](Machine& mm) {
    PressF7();
    for (int i = 0; i < 40; ++i) mm.WaitForTick();
  });
  EXPECT_EQ(tsr.popups, 1);
  EXPECT_TRUE(buffer_empty) << "the hot key never reaches the buffer";
}

TEST_F(Services, TheTimerServiceIsNeverReentered) {
  int nested = 0;
  tsr.service = [&](Machine& mm) {
    if (nested++ < 3) mm.Tick();  // a tick that arrives while the service still runs
  };
  uint32_t count_before = m.mem().Peek32(Bda::kSeg, Bda::kTickCount);
  int runs_before = tsr.service_runs;
  m.Tick();
  EXPECT_EQ(tsr.service_runs - runs_before, 1);
  EXPECT_EQ(m.mem().Peek32(Bda::kSeg, Bda::kTickCount) - count_before, 2u)
      << "the nested tick still reached the previous handler";
}

TEST_F(Services, ACopyIsFreedOnlyOnceNoVectorLeadsIntoIt) {
  EXPECT_EQ(FindResidentCopy(m, kSignature), tsr.psp);
  uint32_t free_before = FreeMemory(m);
  EXPECT_FALSE(FreeResidentMemory(m, tsr.psp, kSignature)) << "its hooks are still in the vectors";
  EXPECT_EQ(FindResidentCopy(m, kSignature), tsr.psp);
  EXPECT_FALSE(FreeResidentMemory(m, tsr.psp, "Another program")) << "the signature must match";

  EXPECT_TRUE(ResidentHooksRemovable(m, tsr.psp, kSignature));
  EXPECT_FALSE(ResidentHooksRemovable(m, tsr.psp, "Another program"));
  EXPECT_TRUE(UnhookResidentTimer(m, tsr.psp));
  EXPECT_EQ(m.Vector(0x08), m.bios().TimerHandler());
  EXPECT_TRUE(RemoveResidentHooks(m, tsr.psp, kSignature));
  EXPECT_EQ(Vectors(), vectors_before);
  EXPECT_TRUE(FreeResidentMemory(m, tsr.psp, kSignature));
  EXPECT_EQ(FindResidentCopy(m, kSignature), 0);
  EXPECT_EQ(m.mem().ReadBytes(Linear(tsr.psp, kSignatureOffset), 8), std::string(8, '\0'));
  EXPECT_GT(FreeMemory(m), free_before);
  PressF7();
  EXPECT_FALSE(m.mem().Peek16(Bda::kSeg, Bda::kKbdHead) == m.mem().Peek16(Bda::kSeg, Bda::kKbdTail))
      << "F7 goes to the BIOS again";
}

TEST_F(Services, HooksAreGivenBackAllOrNothing) {
  FarPtr theirs = m.AddHandler(0x3000, [](Machine&, Regs&) {});
  m.SetVector(0x09, theirs);  // another program hooked the keyboard later
  FarPtr video = m.Vector(0x10);
  EXPECT_FALSE(ResidentHooksRemovable(m, tsr.psp, kSignature))
      << "asked before anything is given back";
  EXPECT_FALSE(RemoveResidentHooks(m, tsr.psp, kSignature));
  EXPECT_EQ(m.Vector(0x10), video) << "nothing was given back";
  EXPECT_EQ(m.Vector(0x09), theirs);
  EXPECT_FALSE(UnhookResidentTimer(m, 0)) << "no copy";
}

}  // namespace
}  // namespace wl
