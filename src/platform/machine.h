// The emulated PC: memory image, I/O ports, interrupt vectors with native handlers, the keyboard
// controller, the timer, and the BIOS and DOS that live in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/memory.h"
#include "platform/regs.h"

namespace wl {

class Bios;
class Dos;
class Machine;

enum class Adapter { kVga, kCga, kMono };

struct Date {
  int year = 1990;
  int month = 1;
  int day = 1;
  friend bool operator==(const Date&, const Date&) = default;
};

struct MachineConfig {
  Adapter adapter = Adapter::kVga;
  int rows = 25;  // 25, 43 or 50; more than 25 only on a VGA
  std::filesystem::path drive_c = ".";
  std::optional<std::filesystem::path> drive_a;
  std::optional<std::filesystem::path> drive_b;
  std::optional<Date> fixed_date;  // the system date; the host's local date when empty
};

// A native interrupt handler: runs when an INT or a far call reaches its address.
using InterruptHandler = std::function<void(Machine&, Regs&)>;

// Thrown to stop the whole machine (the end of a script run); unwinds every program.
struct MachineHalt {};

class Machine {
 public:
  explicit Machine(MachineConfig config, Frontend* frontend = nullptr);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& mem() { return mem_; }
  const Memory& mem() const { return mem_; }
  Bios& bios() { return *bios_; }
  const Bios& bios() const { return *bios_; }
  Dos& dos() { return *dos_; }
  const MachineConfig& config() const { return config_; }
  Frontend* frontend() const { return frontend_; }
  void SetFrontend(Frontend* frontend) { frontend_ = frontend; }

  // --- Interrupts -------------------------------------------------------------------------
  FarPtr Vector(uint8_t n) const { return mem_.ReadFar(uint32_t{n} * 4); }
  void SetVector(uint8_t n, FarPtr p) { mem_.WriteFar(uint32_t{n} * 4, p); }
  // Places a native handler at a fresh address inside `seg` and returns that address.
  FarPtr AddHandler(uint16_t seg, InterruptHandler handler);
  // Removes every native handler placed inside `seg` (a program that leaves memory).
  void RemoveHandlers(uint16_t seg);
  bool HasHandler(FarPtr p) const { return handlers_.count(Key(p)) != 0; }
  // INT n: runs the handler that vector n points at.
  void Int(uint8_t n, Regs& r) { CallFar(Vector(n), r); }
  void Int(uint8_t n) {
    Regs r;
    Int(n, r);
  }
  // A far call to a handler address, as a hook chains to the vector it replaced. An address with
  // no handler behaves as a lone IRET.
  void CallFar(FarPtr p, Regs& r);

  // --- CPU interrupt flag -------------------------------------------------------------------
  void Cli() { interrupts_enabled_ = false; }
  void Sti() { interrupts_enabled_ = true; }
  bool InterruptsEnabled() const { return interrupts_enabled_; }

  // --- I/O ports ----------------------------------------------------------------------------
  // 0x21 interrupt mask (bit 0 timer, bit 1 keyboard), 0x3DA CGA status (bit 0 toggles),
  // 0x40-0x43 timer, 0x60 keyboard data, 0x61 speaker gate, 0x64 keyboard controller status
  // (bit 0: the controller holds a key that IRQ1 has not delivered yet). Reading port 0x60
  // while the controller holds a key takes that key out of it: it is never delivered.
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

  // --- Time and keys ------------------------------------------------------------------------
  // The foreground waits: pending interrupts are delivered and the frontend lets time pass.
  // `for_key` says that it waits in the BIOS keyboard services for a key (WaitsForKey).
  void WaitForEvent(bool may_block = true, bool for_key = false);
  // Waits until the next tick of the clock has been delivered (the tone's "one tick"); extra
  // ticks do not end it.
  void WaitForTick();
  // Delivers one timer tick: IRQ0, interrupt 8 (unless masked at port 0x21).
  void Tick();

  // --- Fast ticks -----------------------------------------------------------------------------
  // A program that types keys into the foreground through the BIOS buffer, one portion per
  // tick, asks for fast ticks while it does (RequestFastTicks(true), then false). While the
  // request stands and the foreground waits for a key with the buffer empty (WantsExtraTick),
  // a real clock that allows it delivers extra timer interrupts at once instead of sleeping to
  // the next tick, so the keys go in as fast as the foreground takes them. The virtual clock
  // ignores the request.
  void RequestFastTicks(bool on) { fast_ticks_requested_ = on; }
  bool FastTicksRequested() const { return fast_ticks_requested_; }
  // The foreground waits in the BIOS keyboard services for a key, and the BIOS buffer is empty.
  bool WaitsForKey() const;
  bool WantsExtraTick() const { return fast_ticks_requested_ && WaitsForKey(); }
  // An extra timer interrupt between two ticks of the clock: interrupt 8 runs as on a tick
  // (unless masked), but time is kept by the clock's ticks alone: the BIOS neither advances its
  // tick count nor calls interrupt 1Ch, and a pop-up request does not count it among its ticks.
  void ExtraTick();
  // True while the innermost timer interrupt being delivered is an extra one.
  bool InExtraTick() const { return in_extra_tick_; }
  // A key pressed at the keyboard: IRQ1, interrupt 9, unless port 0x21 masks it; then the
  // controller holds it (one key at most) until the mask is cleared.
  void PressKey(const KeyEvent& key);
  // The key being delivered, as the keyboard handlers read it from the controller.
  const KeyEvent& KeyboardLatch() const { return latch_; }
  bool KeyboardIrqMasked() const { return (pic_mask_ & 0x02) != 0; }
  bool KeyHeld() const { return held_key_.has_value(); }
  // Ticks of the clock delivered since the machine was built (extra ticks not included).
  uint64_t TicksElapsed() const { return ticks_elapsed_; }
  // Extra ticks delivered since the machine was built.
  uint64_t ExtraTicksElapsed() const { return extra_ticks_elapsed_; }

  // DOS calls this on every service: a keyboard poll after work is a poll, not a busy wait.
  void NoteActivity() { activity_ = true; }
  bool TakeActivity() {
    bool a = activity_;
    activity_ = false;
    return a;
  }

  // The speaker: true while port 0x61 has both gate bits set.
  bool SpeakerOn() const { return (port61_ & 0x03) == 0x03; }
  uint16_t SpeakerDivisor() const { return pit2_divisor_; }
  void Bell();

  // A frame of video memory changed or the foreground is about to wait.
  void Present();

 private:
  static uint32_t Key(FarPtr p) { return (uint32_t{p.seg} << 16) | p.off; }
  bool DeliverPending();
  void DeliverKey(const KeyEvent& key);

  MachineConfig config_;
  Frontend* frontend_;
  Memory mem_;
  std::unique_ptr<Bios> bios_;
  std::unique_ptr<Dos> dos_;
  std::map<uint32_t, std::shared_ptr<InterruptHandler>> handlers_;
  std::map<uint16_t, uint16_t> next_handler_off_;
  bool interrupts_enabled_ = true;
  uint8_t pic_mask_ = 0xB8;
  uint8_t port61_ = 0;
  uint8_t status_3da_ = 0;
  uint16_t pit2_divisor_ = 0;
  bool pit2_low_next_ = true;
  KeyEvent latch_;
  std::optional<KeyEvent> held_key_;
  uint64_t ticks_elapsed_ = 0;
  uint64_t extra_ticks_elapsed_ = 0;
  bool activity_ = false;
  bool fast_ticks_requested_ = false;
  bool waiting_for_key_ = false;  // the wait in progress is one for a key (WaitForEvent)
  bool in_extra_tick_ = false;
};

}  // namespace wl
