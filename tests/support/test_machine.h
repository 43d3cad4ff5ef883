// Test support: a machine on a fresh temporary drive C: with a fixed date, fed by a queue of
// keys on the virtual clock.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace wl::test {

// A temporary directory removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Delivers queued keys one per wait (a tick before each), only into an empty BIOS buffer;
// otherwise each wait is one tick. After `idle_limit` waits with nothing left to deliver it
// throws MachineHalt, so a program that waits forever ends the test instead of hanging it.
class KeyQueueFrontend : public Frontend {
 public:
  void Push(KeyEvent k) { keys_.push_back(k); }
  void PushText(std::string_view text);  // ordinary characters, scan codes from a US layout
  bool Empty() const { return keys_.empty(); }
  std::size_t Pending() const { return keys_.size(); }
  void Wait(Machine& m, bool may_block) override;
  void Bell() override { ++bells; }
  int bells = 0;
  int idle_limit = 2000;

 private:
  std::deque<KeyEvent> keys_;
  bool ticked_since_key_ = false;
  int idle_ = 0;
};

// A machine ready for a test: drive C: is a temporary directory, the date is 12/22/26.
struct TestMachine {
  explicit TestMachine(Adapter adapter = Adapter::kVga, int rows = 25);
  TempDir dir;
  KeyQueueFrontend keys;
  std::unique_ptr<Machine> m;

  Machine& machine() { return *m; }
  std::filesystem::path File(const std::string& name) const { return dir.path() / name; }
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;
  // Text of `count` cells from (row, col), 1-based, of the colour or monochrome video memory.
  std::string ScreenText(int row, int col, int count) const;
  uint8_t Attr(int row, int col) const;
};

KeyEvent Ascii(char c);  // an ordinary key as the keyboard produces it

// The lines of a DOS text file (CR LF line ends), without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The bytes of a host file; empty when it cannot be read.
std::string ReadHostBytes(const std::filesystem::path& path);
KeyEvent Extended(uint8_t scan, uint8_t shift = 0);

// Named keys of the PC keyboard for tests.
namespace keys {
KeyEvent Enter();
KeyEvent Esc();
KeyEvent Tab();
KeyEvent ShiftTab();
KeyEvent CtrlEnter();
KeyEvent Ctrl(char letter);
KeyEvent Backspace();
KeyEvent CtrlBackspace();
KeyEvent Up();
KeyEvent Down();
KeyEvent Left();
KeyEvent Right();
KeyEvent Home();
KeyEvent End();
KeyEvent PgUp();
KeyEvent PgDn();
KeyEvent Ins();
KeyEvent Del();
KeyEvent F(int n);  // F1 to F10
}  // namespace keys

}  // namespace wl::test
