// What sits above the emulated PC: a real terminal with the real clock, or a script with the
// virtual clock. The machine calls it whenever its foreground waits.
#pragma once

namespace wl {

class Machine;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // The foreground is waiting for input. Let time pass: deliver the events that are due through
  // Machine::Tick() and Machine::PressKey(). With may_block true, return only after at least one
  // event was delivered (sleeping meanwhile); with may_block false, deliver only what is due now
  // and return at once (the foreground is busy and merely polls the keyboard).
  virtual void Wait(Machine& machine, bool may_block) = 0;

  // The speaker sounded (a tone or the BIOS bell).
  virtual void Bell() {}

  // Video memory or the cursor may have changed; show them if the frontend shows anything.
  virtual void Present(const Machine&) {}
};

}  // namespace wl
