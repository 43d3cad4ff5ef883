// The virtual clock driven by a key script: time passes only when the machine waits, and the
// script decides what each wait delivers. Used by scripted runs (--script) and scenario tests.
//
// Script lines:
//   key NAME [COUNT]   press a named key (key_names.h), COUNT times
//   type TEXT          type the rest of the line (after one blank) character by character
//   wait TICKS         let TICKS timer ticks pass
//   dump | dump attrs  print the screen (and its attributes) at once
//   dump png FILE      write a picture of the screen to FILE (screen_png.h), printing nothing
//   # comment, blank lines
//
// Each wait of the machine delivers one event: a tick, or the next key. A key is pressed only
// when the BIOS keyboard buffer is empty and the controller holds no key, and never before a
// tick has passed since the previous key (a person does not type faster than the timer, and
// per-tick work must see the screen between keys); otherwise the wait delivers a tick. After the
// last line, waits deliver ticks until the machine has been found at rest by kQuietWaits waits
// in a row: the foreground waits for a key (a blocking wait, not the keyboard poll of a program
// at work, such as a utility that copies records), the BIOS buffer is empty, the keyboard
// interrupt is not masked and the controller holds no key. Then the final screen is dumped and
// MachineHalt is thrown. After kTickCap ticks without progress (a key that the machine never
// takes, or a machine that never comes to rest after the script) the run ends the same way, but
// with stop_reason() saying why; the application prints it and exits with status 1.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_dump.h"
#include "platform/frontend.h"
#include "platform/keys.h"

namespace wl {

// A script line that cannot be run. The constructor throws it before anything runs; what() is
// "script line N: ...". The application prints it on the error stream and exits with status 2.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message);
  int line() const { return line_; }

 private:
  int line_;
};

class ScriptFrontend : public Frontend {
 public:
  static constexpr int kQuietWaits = 40;
  static constexpr uint64_t kTickCap = 200000;

  // Parses the whole script (throws ScriptError); dumps are printed on `out`.
  ScriptFrontend(std::string_view script, std::ostream& out);

  void Wait(Machine& m, bool may_block) override;
  void Bell() override { ++bells_; }

  // Prints the screen as the final dump does, for a run whose program ended before the script.
  void FinalDump(const Machine& m) { Dump(m, false); }

  // Every dump so far, the final one included.
  const std::vector<ScreenDump>& dumps() const { return dumps_; }
  int bells() const { return bells_; }
  // The pictures that could not be written ("script line N: cannot write FILE: reason").
  const std::vector<std::string>& failures() const { return failures_; }
  // Ticks and keys this frontend delivered.
  uint64_t ticks_delivered() const { return ticks_; }
  uint64_t keys_delivered() const { return keys_; }
  // All script lines have been carried out.
  bool script_done() const { return next_ == steps_.size() && wait_left_ == 0; }
  // Why the run was cut short at the tick cap; empty when it ended at rest (or has not ended).
  const std::string& stop_reason() const { return stop_reason_; }

 private:
  struct Step {
    enum class Kind { kKey, kWait, kDump } kind;
    KeyEvent key{};
    uint32_t ticks = 0;
    bool attrs = false;
    std::string png_file{};  // a picture instead of printed text
    int line = 0;            // the script line it came from
  };

  void Parse(std::string_view script);
  void ParseLine(std::string_view line, int number);
  void Dump(const Machine& m, bool attrs);
  void Picture(const Machine& m, const Step& step);
  void DeliverTick(Machine& m);
  [[noreturn]] void Finish(const Machine& m);
  [[noreturn]] void GiveUp(const Machine& m);

  std::ostream& out_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;    // the next step to carry out
  uint32_t wait_left_ = 0;  // ticks still owed to the current `wait`
  bool ticked_since_key_ = false;
  int quiet_waits_ = 0;
  uint64_t ticks_without_progress_ = 0;
  uint64_t ticks_ = 0;
  uint64_t keys_ = 0;
  int bells_ = 0;
  std::vector<ScreenDump> dumps_;
  std::vector<std::string> failures_;
  std::string stop_reason_;
};

}  // namespace wl
