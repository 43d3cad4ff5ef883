// The BIOS of the emulated PC: its data area at 0040:0000 and the native handlers of the timer
// (8), keyboard (9), video (10h), keyboard services (16h), user tick (1Ch) and idle (28h)
// interrupts.
//
// The timer handler keeps the time of day: it advances the tick count at 0040:006C and calls
// interrupt 1Ch on every tick of the clock, and does nothing on an extra tick
// (Machine::ExtraTick).
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/regs.h"

namespace wl {

class Machine;

// Offsets inside the BIOS data segment 0040h.
namespace Bda {
constexpr uint16_t kSeg = 0x0040;
constexpr uint16_t kShiftFlags = 0x17;
constexpr uint16_t kKbdHead = 0x1A;
constexpr uint16_t kKbdTail = 0x1C;
constexpr uint16_t kKbdBufferStart = 0x1E;  // first slot; head = tail = 30 when empty
constexpr uint16_t kKbdBufferEnd = 0x3E;    // one past the sixteenth slot
constexpr uint16_t kVideoMode = 0x49;
constexpr uint16_t kColumns = 0x4A;
constexpr uint16_t kPageSize = 0x4C;
constexpr uint16_t kPageStart = 0x4E;
constexpr uint16_t kCursorPos = 0x50;    // one word per page: column low, row high (0-based)
constexpr uint16_t kCursorShape = 0x60;  // end line low, start line high
constexpr uint16_t kActivePage = 0x62;
constexpr uint16_t kCrtPort = 0x63;  // low byte: D4h colour, B4h monochrome
constexpr uint16_t kTickCount = 0x6C;
constexpr uint16_t kMidnight = 0x70;
constexpr uint16_t kKbdBufferStartPtr = 0x80;
constexpr uint16_t kKbdBufferEndPtr = 0x82;
constexpr uint16_t kRowsMinusOne = 0x84;
constexpr uint16_t kCharHeight = 0x85;
}  // namespace Bda

// Segment in which the BIOS's native handlers have their addresses.
constexpr uint16_t kBiosSeg = 0xF000;
constexpr uint16_t kColourVideoSeg = 0xB800;
constexpr uint16_t kMonoVideoSeg = 0xB000;
constexpr uint32_t kTicksPerDay = 0x1800B0;

class Bios {
 public:
  explicit Bios(Machine& m);

  // Vectors the BIOS installs at power-on, kept so tests can see which handler is the BIOS's.
  FarPtr TimerHandler() const { return int08_; }
  FarPtr KeyboardHandler() const { return int09_; }
  FarPtr VideoHandler() const { return int10_; }
  FarPtr KeyboardServices() const { return int16_; }

  bool HasEga() const { return ega_; }
  uint16_t VideoSegment() const;
  int Rows() const;

  // Clears the whole screen to an attribute (mode set), cursor to the top left.
  void ClearScreen(uint8_t attr);

 private:
  void Timer(Regs& r);
  void Keyboard(Regs& r);
  void Video(Regs& r);
  void KeyboardService(Regs& r);
  void Teletype(uint8_t ch);
  void ScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right);
  void ScrollDown(int lines, uint8_t attr, int top, int left, int bottom, int right);
  bool BufferEmpty() const;

  Machine& m_;
  bool ega_;
  FarPtr int08_, int09_, int10_, int16_;
};

}  // namespace wl
