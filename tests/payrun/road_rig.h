// Support of the tests that run a paycheck's whole road through the machine (WAGELINE resident
// over the host TILLBOX): a frontend that presses each key when the screen shows what it waits
// for, conditions on the screen, and the bytes of the data files they start from.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"
#include "platform/bios.h"
#include "platform/machine.h"
#include "support/test_machine.h"
#include "ui/screen.h"

namespace wl::payruntest {

// Presses each key when its condition holds (looked at on every foreground wait, after that
// wait's tick; a key without one is pressed at its turn), and only into an empty BIOS buffer. A
// key whose condition never comes ends the machine, so a road that goes wrong fails instead of
// hanging.
class CueFrontend : public Frontend {
 public:
  using Condition = std::function<bool(Machine&)>;
  void Press(KeyEvent key, Condition when = {}) {
    cues_.push_back({std::move(when), key, false, {}});
  }
  // Pressed as soon as `when` holds, whatever the BIOS buffer holds: a person does not see it.
  void PressAtOnce(KeyEvent key, Condition when) {
    cues_.push_back({std::move(when), key, true, {}});
  }
  // Runs `action` (something the user does outside the machine) at its turn once `when` holds.
  void Do(std::function<void()> action, Condition when) {
    cues_.push_back({std::move(when), {}, false, std::move(action)});
  }
  void Type(std::string_view text) {
    for (char c : text) Press(test::Ascii(c));
  }
  bool Done() const { return cues_.empty(); }
  std::size_t Pending() const { return cues_.size(); }

  void Wait(Machine& m, bool) override {
    m.Tick();
    if (!cues_.empty()) {
      const Memory& mem = m.mem();
      const bool empty =
          mem.Peek16(Bda::kSeg, Bda::kKbdHead) == mem.Peek16(Bda::kSeg, Bda::kKbdTail);
      const Cue& next = cues_.front();
      if (next.action && (!next.when || next.when(m))) {
        const std::function<void()> action = next.action;
        cues_.pop_front();
        idle_ = 0;
        action();
        return;
      }
      if (!next.action && ((empty && !m.KeyHeld()) || next.at_once) &&
          (!next.when || next.when(m))) {
        const KeyEvent key = next.key;
        cues_.pop_front();
        idle_ = 0;
        m.PressKey(key);
        return;
      }
    }
    if (++idle_ > 3000) throw MachineHalt{};
  }
  void Bell() override { ++bells; }
  int bells = 0;

 private:
  struct Cue {
    Condition when;
    KeyEvent key;
    bool at_once = false;
    std::function<void()> action;  // instead of a key
  };
  std::deque<Cue> cues_;
  int idle_ = 0;
};

// The characters of `n` cells from (row, col) of the screen.
inline std::string CellsAt(const Machine& m, int row, int col, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(static_cast<char>(m.mem().Peek8(
        m.bios().VideoSegment(), static_cast<uint16_t>(CellOffset(row, col) + 2 * i))));
  return out;
}
inline std::string ScreenRow(const Machine& m, int row) { return CellsAt(m, row, 1, 80); }

inline CueFrontend::Condition Shows(int row, int col, std::string text) {
  return [=](Machine& m) { return CellsAt(m, row, col, text.size()) == text; };
}
inline CueFrontend::Condition RowHas(int row, std::string text) {
  return [=](Machine& m) { return ScreenRow(m, row).find(text) != std::string::npos; };
}
inline CueFrontend::Condition Not(CueFrontend::Condition c) {
  return [=](Machine& m) { return !c(m); };
}
inline CueFrontend::Condition Both(CueFrontend::Condition a, CueFrontend::Condition b) {
  return [=](Machine& m) { return a(m) && b(m); };
}
// The keyboard is locked: a check is being typed.
inline CueFrontend::Condition Locked() {
  return [](Machine& m) { return m.KeyboardIrqMasked(); };
}
inline CueFrontend::Condition CursorAt(int row, int col) {
  return [=](Machine& m) {
    const uint16_t pos = m.mem().Peek16(Bda::kSeg, Bda::kCursorPos);
    return (pos >> 8) + 1 == row && (pos & 0xFF) + 1 == col;
  };
}

// Where the road stands, as the screen shows it.
inline CueFrontend::Condition HostMenu() { return Shows(10, 36, "Main Menu"); }
inline CueFrontend::Condition BlankCheck() {
  return Both(Both(Shows(6, 6, "Pay"), Shows(25, 39, "F7")),
              Both(CursorAt(7, 17), Shows(7, 17, " ")));
}
inline CueFrontend::Condition WagelineMenu() { return RowHas(4, "Wageline Main Menu"); }
inline CueFrontend::Condition Paying(const std::string& name) {
  return RowHas(4, "Compute Payroll for " + name);
}

// The main menu with the pointer on the employee's line.
inline CueFrontend::Condition OnEmployee(std::string name) {
  return [=](Machine& m) {
    if (ScreenRow(m, 4).find("Wageline Main Menu") == std::string::npos) return false;
    for (int row = 8; row <= 18; ++row) {
      const std::string r = ScreenRow(m, row);
      if (r[3] == '\x10') return r.substr(5, name.size()) == name;
    }
    return false;
  };
}
// The "Edit Year to Date" window is up (or gone).
inline CueFrontend::Condition YtdScreen(bool up) {
  return [=](Machine& m) {
    const bool shown = ScreenRow(m, 5).find("Edit Year to Date") != std::string::npos ||
                       ScreenRow(m, 6).find("Edit Year to Date") != std::string::npos;
    return shown == up;
  };
}

// The bytes of a record as a data file holds them.
template <class Rec>
std::string RecordBytes(const Rec& r) {
  return std::string(r.bytes.begin(), r.bytes.end());
}
// WAGELINE.TXT: the template record, then the employees.
inline std::string EmployeeFileBytes(const std::vector<EmployeeRecord>& employees) {
  std::string file = RecordBytes(TemplateRecord());
  for (const EmployeeRecord& e : employees) file += RecordBytes(e);
  return file;
}

}  // namespace wl::payruntest
