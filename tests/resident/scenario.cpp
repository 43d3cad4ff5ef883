#include "resident/scenario.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/tillbox.h"
#include "platform/bios.h"
#include "tax/tax_file.h"
#include "tax/tax_table.h"
#include "ui/screen.h"

namespace wl::test {

void CueFrontend::Type(std::string_view text, Condition when) {
  for (char c : text) {
    Press(Ascii(c), std::move(when));
    when = {};
  }
}

void CueFrontend::Wait(Machine& m, bool) {
  m.Tick();
  if (!cues_.empty()) {
    const Memory& mem = m.mem();
    bool buffer_empty =
        mem.Peek16(Bda::kSeg, Bda::kKbdHead) == mem.Peek16(Bda::kSeg, Bda::kKbdTail);
    Cue& next = cues_.front();
    bool may_press = !next.key || (buffer_empty && !m.KeyHeld());
    if (may_press && (!next.when || next.when(m))) {
      Cue cue = std::move(next);
      cues_.pop_front();
      idle_ = 0;
      if (cue.action) cue.action(m);
      if (cue.key) m.PressKey(*cue.key);
      return;
    }
  }
  if (++idle_ > idle_limit) throw MachineHalt{};
}

namespace {
std::string CellsAt(const Machine& m, int row, int col, std::size_t n) {
  uint16_t seg = m.bios().VideoSegment();
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(
        static_cast<char>(m.mem().Peek8(seg, static_cast<uint16_t>(CellOffset(row, col) + 2 * i))));
  return out;
}
}  // namespace

CueFrontend::Condition Shows(int row, int col, std::string text) {
  return [=](Machine& m) { return CellsAt(m, row, col, text.size()) == text; };
}

CueFrontend::Condition RowHas(int row, std::string text) {
  return [=](Machine& m) {
    return CellsAt(m, row, 1, kScreenColumns).find(text) != std::string::npos;
  };
}

CueFrontend::Condition CursorAt(int row, int col) {
  return [=](Machine& m) {
    uint16_t pos = m.mem().Peek16(Bda::kSeg, Bda::kCursorPos);
    return (pos >> 8) + 1 == row && (pos & 0xFF) + 1 == col;
  };
}

CueFrontend::Condition Both(CueFrontend::Condition a, CueFrontend::Condition b) {
  return [=](Machine& m) { return a(m) && b(m); };
}

CueFrontend::Condition Flag(const bool& flag) {
  return [&flag](Machine&) { return flag; };
}

MainMenuExit FakeMainMenu::operator()(Wageline& w) {
  ++calls;
  open = true;
  struct Closed {
    bool& open;
    ~Closed() { open = false; }
  } closed{open};
  if (body) return body(w);
  WaitKeyCode(w.Screen);
  return MainMenuExit::kEsc;
}

Scenario::Scenario(Adapter adapter, int rows, Menu menu_kind) : t(adapter, rows) {
  t.m->SetFrontend(&cues);
  WagelineOptions options;
  if (menu_kind == Menu::kFake) options.MainMenu = [this](Wageline& w) { return menu(w); };
  dos().RegisterProgram("WAGELINE", WagelineProgram(options));
  dos().RegisterProgram("TILLBOX", TillboxProgram());
  t.WriteFile("WAGELINE.DAT", MinimalTaxFile());
}

int Scenario::Install(std::string_view tail) { return dos().Exec("WAGELINE", tail); }

std::string Scenario::Video() const {
  return t.m->mem().ReadBytes(Linear(t.m->bios().VideoSegment(), 0), kScreenBytes);
}

uint32_t Scenario::Cursor() {
  TextScreen s(*t.m);
  return ReadCursor(s);
}

std::string MinimalTaxFile() {
  TaxTable federal;  // no tax at all: every rate 0
  federal.Kind = TaxKind::kFederal;
  for (TaxSchedule& s : federal.Schedules) s.Count = 1;
  std::string error;
  std::vector<uint8_t> bytes = BuildTaxFile("2026", {{"00", 1, EncodeTaxModule(federal)}}, error);
  EXPECT_TRUE(error.empty()) << error;
  return std::string(bytes.begin(), bytes.end());
}

std::string ExampleCheckKeys(std::string_view tab_prefix, std::string_view extra_tab,
                             const std::vector<std::string>& address) {
  std::string k(tab_prefix);
  k += "Ann Lee\t\t\t";
  k += extra_tab;
  k += "Ann Lee";
  for (const std::string& line : address) k += "\t" + line;
  if (address.size() < 3) k += "\r";  // three lines: one more Enter
  k += "\rWeekly pay";
  k += "\x13Payroll:Gross\tYTD Gross Wages $4000.00  \t400.00\r";
  k += "[Payroll-FWH]\tYTD Federal Tax $400.00 \t-40.00\r";
  k += "[Payroll-FICA]\tYTD Social Sec. $248.00 \t-24.80\r";
  k += "[Payroll-MCARE]\tYTD Medicare    $58.00  \t-5.80\r";
  k += "\tTotal Hours     :40.00\t\r";
  k += "Payroll:Comp FICA\tCompany FICA\t24.80\r[Payroll-FICA]\tCompany FICA\t-24.80\r";
  k += "Payroll:Comp MCARE\tCompany MCARE\t5.80\r[Payroll-MCARE]\tCompany MCARE\t-5.80\r";
  k += std::string("\0\x44\0\x44", 4);
  return k;
}

void PaintCheckCells(TextScreen& s) {
  PutText(s, "Pay to the", 6, 6, 0x17);
  PutText(s, "Order of", 7, 6, 0x17);
  PutText(s, "Dollars", 9, 69, 0x17);
  PutText(s, " ", 7, 17, 0x1F);
  PutText(s, std::string(80, ' '), s.ScreenRows, 1, 0x30);
}

ProgramInfo RecordingHostProgram(RecordingHost& host) {
  return ProgramInfo{[&host](ProgramContext& ctx) {
                       TextScreen s(ctx.machine);
                       DetectVideo(s);
                       if (host.check_screen) PaintCheckCells(s);
                       MoveCursor(s, host.row, host.col);
                       for (;;) {
                         KeyCode k = WaitKeyCode(s);
                         if (k == Key::kEsc) return 0;
                         host.keys.push_back(k);
                       }
                     },
                     1024};
}

ProgramInfo TimerTsrProgram(int& ticks) { return VectorTsrProgram(0x08, ticks); }

ProgramInfo VectorTsrProgram(uint8_t n, int& calls) {
  return ProgramInfo{[n, &calls](ProgramContext& ctx) -> int {
                       Machine& m = ctx.machine;
                       auto prev = std::make_shared<FarPtr>(m.Vector(n));
                       FarPtr hook = m.AddHandler(ctx.psp, [prev, &calls](Machine& mm, Regs& r) {
                         mm.CallFar(*prev, r);
                         ++calls;
                       });
                       m.SetVector(n, hook);
                       m.dos().KeepResident(0, nullptr);
                     },
                     1024};
}

}  // namespace wl::test
