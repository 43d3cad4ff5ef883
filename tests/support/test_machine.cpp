#include "support/test_machine.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace wl::test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "wltest-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

namespace {
// US-layout scan codes of the printable characters (unshifted key position).
uint8_t ScanOf(char c) {
  static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "zxcvbnm,./"};
  static const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "ZXCVBNM<>?"};
  static const uint8_t first[] = {0x02, 0x10, 0x1E, 0x2C};
  if (c == ' ') return 0x39;
  if (c == '\\' || c == '|') return 0x2B;
  for (int r = 0; r < 4; ++r) {
    std::string_view a(rows[r]), b(shifted[r]);
    auto i = a.find(c);
    if (i == std::string_view::npos) i = b.find(c);
    if (i != std::string_view::npos) return static_cast<uint8_t>(first[r] + i);
  }
  return 0;
}
}  // namespace

KeyEvent Ascii(char c) {
  return KeyEvent{static_cast<uint8_t>(c), ScanOf(c), 0};
}

std::string ReadHostBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

KeyEvent Extended(uint8_t scan, uint8_t shift) { return KeyEvent{0, scan, shift}; }

void KeyQueueFrontend::PushText(std::string_view text) {
  for (char c : text) Push(Ascii(c));
}

void KeyQueueFrontend::Wait(Machine& m, bool) {
  const Memory& mem = m.mem();
  bool buffer_empty = mem.Peek16(Bda::kSeg, Bda::kKbdHead) == mem.Peek16(Bda::kSeg, Bda::kKbdTail);
  if (!keys_.empty() && buffer_empty && !m.KeyHeld()) {
    if (!ticked_since_key_) {
      ticked_since_key_ = true;
      m.Tick();
      return;
    }
    KeyEvent k = keys_.front();
    keys_.pop_front();
    ticked_since_key_ = false;
    idle_ = 0;
    m.PressKey(k);
    return;
  }
  if (keys_.empty() && ++idle_ > idle_limit) throw MachineHalt{};
  ticked_since_key_ = true;
  m.Tick();
}

TestMachine::TestMachine(Adapter adapter, int rows) {
  MachineConfig cfg;
  cfg.adapter = adapter;
  cfg.rows = rows;
  cfg.drive_c = dir.path();
  cfg.fixed_date = Date{2026, 12, 22};
  m = std::make_unique<Machine>(cfg, &keys);
}

void TestMachine::WriteFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(File(name), std::ios::binary) << bytes;
}

std::string TestMachine::ReadFile(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TestMachine::FileExists(const std::string& name) const {
  return std::filesystem::exists(File(name));
}

std::string TestMachine::ScreenText(int row, int col, int count) const {
  uint16_t seg = m->bios().VideoSegment();
  std::string out;
  for (int i = 0; i < count; ++i)
    out.push_back(static_cast<char>(
        m->mem().Peek8(seg, static_cast<uint16_t>((row - 1) * 160 + (col - 1 + i) * 2))));
  return out;
}

uint8_t TestMachine::Attr(int row, int col) const {
  uint16_t seg = m->bios().VideoSegment();
  return m->mem().Peek8(seg, static_cast<uint16_t>((row - 1) * 160 + (col - 1) * 2 + 1));
}

namespace keys {
KeyEvent Enter() { return {13, Scan::kEnter, 0}; }
KeyEvent Esc() { return {27, Scan::kEsc, 0}; }
KeyEvent Tab() { return {9, Scan::kTab, 0}; }
KeyEvent ShiftTab() { return {0, Scan::kTab, ShiftBits::kLeftShift}; }
KeyEvent CtrlEnter() { return {10, Scan::kEnter, ShiftBits::kCtrl}; }
KeyEvent Ctrl(char letter) {
  char lower = static_cast<char>(letter | 0x20);
  return {static_cast<uint8_t>(lower - 'a' + 1), Ascii(lower).scan, ShiftBits::kCtrl};
}
KeyEvent Backspace() { return {8, Scan::kBackspace, 0}; }
KeyEvent CtrlBackspace() { return {127, Scan::kBackspace, ShiftBits::kCtrl}; }
KeyEvent Up() { return Extended(Scan::kUp); }
KeyEvent Down() { return Extended(Scan::kDown); }
KeyEvent Left() { return Extended(Scan::kLeft); }
KeyEvent Right() { return Extended(Scan::kRight); }
KeyEvent Home() { return Extended(Scan::kHome); }
KeyEvent End() { return Extended(Scan::kEnd); }
KeyEvent PgUp() { return Extended(Scan::kPgUp); }
KeyEvent PgDn() { return Extended(Scan::kPgDn); }
KeyEvent Ins() { return Extended(Scan::kIns); }
KeyEvent Del() { return Extended(Scan::kDel); }
KeyEvent F(int n) { return Extended(static_cast<uint8_t>(Scan::kF1 + n - 1)); }
}  // namespace keys

}  // namespace wl::test

// LeakSanitizer, in the sanitizer builds of the tests: fontconfig (under pango, which lays out
// the printed pages) keeps what it parsed of its configuration files for the life of the
// process, partly where no pointer leads to it. That is the library's own, once per process;
// every leak of this program's code is still reported. Test support is in every test program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
