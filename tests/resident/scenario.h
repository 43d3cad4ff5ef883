// Scenario support for the resident program's tests: a frontend that presses keys when the
// screen shows what a step waits for, a stand-in main menu for the pop-up, a minimal tax file,
// and small emulated programs (a host that records its keys, another resident program).
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "resident/wageline.h"
#include "support/test_machine.h"

namespace wl::test {

// Each cue waits until its condition holds (looked at whenever the foreground waits, after that
// wait's timer tick), then runs its action and presses its key (a key only into an empty BIOS
// buffer). Waits with no cue due count as idle; too many in a row end the machine (MachineHalt),
// so a scenario that goes wrong fails instead of hanging.
class CueFrontend : public Frontend {
 public:
  using Condition = std::function<bool(Machine&)>;
  using Action = std::function<void(Machine&)>;

  void Press(KeyEvent key, Condition when = {}) { cues_.push_back({std::move(when), key, {}}); }
  void Type(std::string_view text, Condition when = {});
  void Do(Action action, Condition when = {}) {
    cues_.push_back({std::move(when), std::nullopt, std::move(action)});
  }
  bool Done() const { return cues_.empty(); }
  std::size_t Pending() const { return cues_.size(); }

  void Wait(Machine& m, bool may_block) override;
  void Bell() override { ++bells; }

  int bells = 0;
  int idle_limit = 1500;

 private:
  struct Cue {
    Condition when;
    std::optional<KeyEvent> key;
    Action action;
  };
  std::deque<Cue> cues_;
  int idle_ = 0;
};

// Conditions on the screen.
CueFrontend::Condition Shows(int row, int col, std::string text);
CueFrontend::Condition RowHas(int row, std::string text);  // anywhere on the row
CueFrontend::Condition CursorAt(int row, int col);
CueFrontend::Condition Both(CueFrontend::Condition a, CueFrontend::Condition b);
CueFrontend::Condition Flag(const bool& flag);

// The pop-up's main menu replaced: counts its calls, runs `body` if set (otherwise waits for a
// key and returns as Esc does).
struct FakeMainMenu {
  int calls = 0;
  bool open = false;  // true while the fake menu runs
  std::function<MainMenuExit(Wageline&)> body;
  MainMenuExit operator()(Wageline& w);
};

// A machine with the cue frontend, WAGELINE (with the fake menu, or with its real main menu) and
// TILLBOX registered and a tax file on drive C:.
enum class Menu { kFake, kReal };
struct Scenario {
  explicit Scenario(Adapter adapter = Adapter::kVga, int rows = 25, Menu menu_kind = Menu::kFake);
  FakeMainMenu menu;  // declared first: it outlives the machine whose resident copy calls it
  TestMachine t;
  CueFrontend cues;
  Machine& m() { return *t.m; }
  Dos& dos() { return t.m->dos(); }
  // Runs WAGELINE with a tail; true when it stayed resident.
  int Install(std::string_view tail = "");
  int RunHost() { return dos().Exec("TILLBOX", ""); }
  std::string Video() const;  // the first 4000 bytes of video memory
  uint32_t Cursor();          // position and shape, as ReadCursor gives them
  int LastRow() const { return t.m->bios().Rows(); }
};

// A WAGELINE.DAT with its header ("2026" edition) and one federal module that takes no tax.
std::string MinimalTaxFile();

// The keys of the example check of the check transaction: Ann Lee, 400.00 gross, net 329.40.
// `address` are the lines after the name (Address1, and Address2 when set, then CityStateZip).
std::string ExampleCheckKeys(std::string_view tab_prefix, std::string_view extra_tab,
                             const std::vector<std::string>& address);

// A host stand-in that paints the cells of a check screen (or nothing), puts its cursor at (row,
// col) and records every key it reads through the BIOS until it reads Esc.
struct RecordingHost {
  bool check_screen = true;
  int row = 7;
  int col = 17;
  std::vector<KeyCode> keys;
};
ProgramInfo RecordingHostProgram(RecordingHost& host);

// Another resident program that hooks the timer tick after WAGELINE; counts its ticks.
ProgramInfo TimerTsrProgram(int& ticks);
// The same with interrupt `n`; counts its calls.
ProgramInfo VectorTsrProgram(uint8_t n, int& calls);

// Cells of the host's check screen that WAGELINE recognises: "Pay", "O", "D", a blank payee.
void PaintCheckCells(TextScreen& s);

}  // namespace wl::test
