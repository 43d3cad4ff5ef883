// The real terminal and the real clock: draws video memory with ncursesw, reads the terminal's
// bytes and turns them into PC key events, and delivers timer ticks at 18.2065 per second. A
// lone Esc is taken as the Esc key once no more bytes came within ESCDELAY milliseconds (100
// by default).
//
// While a program asks for fast ticks (WAGELINE while it types a check) and the foreground
// waits for a key on an empty buffer, the clock delivers an extra tick at once instead of
// sleeping (FeedPace::kFast, real_clock.h); the terminal is looked at before each, so that keys
// typed meanwhile meet the keyboard as it is then (locked during a check). FeedPace::kRealTime
// keeps one portion per tick of the clock.
//
// While the terminal is smaller than the PC's screen it shows a notice asking for a larger one,
// and every key typed meanwhile is dropped with a beep. The screen's characters are sent in the
// locale's character set: under a locale that is not UTF-8, those it lacks (the box lines) as
// plain ASCII.
//
// The terminal is put into raw mode on the alternate screen while the object lives, and given
// back on every way out: the destructor, exit(), and the signals SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGTERM, SIGHUP, SIGINT and SIGQUIT (restored, then the signal is raised again). Only
// one TerminalFrontend may exist at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen_dump.h"
#include "platform/frontend.h"
#include "platform/real_clock.h"

struct screen;

namespace wl {

class TerminalFrontend : public Frontend {
 public:
  static constexpr double kTicksPerSecond = RealClock::kTicksPerSecond;

  // Takes over the terminal of standard input and output. Throws std::runtime_error, with a
  // one-line reason, when they are no terminal, TERM is not set or names a type that is unknown
  // or cannot place the cursor (TERM=dumb), or another TerminalFrontend exists.
  explicit TerminalFrontend(FeedPace pace = FeedPace::kFast);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // Delivers the ticks that are due and at most one key; with may_block, sleeps until there is
  // at least one. When the terminal goes away (end of input), throws MachineHalt.
  void Wait(Machine& m, bool may_block) override;
  void Bell() override;
  // Sends the cells that changed since the last call, and the cursor.
  void Present(const Machine& m) override;

 private:
  enum class ColourMode { kNone, kEight, kSixteen };
  using Clock = std::chrono::steady_clock;

  void InitColours();
  void ReadInput();
  bool InputReady();
  bool DeliverKey(Machine& m);
  bool DeliverExtraTick(Machine& m);  // true when it delivered a key or an extra tick
  bool Sleep(const Machine& m);       // true when the terminal has input
  bool CanTakeKey(const Machine& m) const;
  bool TooSmall(const Machine& m);  // for the PC's screen (looks at a resize first)
  void HandleResize();
  void ShowNotice(int rows);
  void DrawCell(int row, int col, uint8_t ch, uint8_t attr, bool mono);
  void ShowCursor(const CursorState& c);

  ::screen* screen_ = nullptr;
  int in_fd_;
  wchar_t glyphs_[256] = {};  // what each character byte is drawn as, in the locale's set
  ColourMode colours_ = ColourMode::kNone;

  RealClock clock_;
  Clock::time_point last_fast_present_;  // when the screen was last shown during extra ticks

  // How long an Esc waits for the rest of a sequence (ESCDELAY).
  std::chrono::milliseconds esc_delay_;

  // Bytes read from the terminal and not yet decoded, and when the last ones came.
  std::string input_;
  Clock::time_point last_input_;
  Clock::time_point last_busy_check_;
  bool input_closed_ = false;

  // What the terminal shows: one word per cell (character low, attribute high).
  std::vector<uint16_t> shadow_;
  bool shadow_valid_ = false;
  int shadow_rows_ = 0;
  bool shadow_mono_ = false;
  CursorState cursor_{};
  bool cursor_valid_ = false;
  int curs_set_ = -1;                         // what curs_set() was last given
  int cursor_shape_ = -1;                     // the shape last set where the terminal can set one
  int notice_lines_ = -1, notice_cols_ = -1;  // the size the notice was drawn for
};

}  // namespace wl
