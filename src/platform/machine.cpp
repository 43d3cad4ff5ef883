#include "platform/machine.h"

#include <utility>

#include "platform/bios.h"
#include "platform/dos.h"

namespace wl {

namespace {

// Gives a flag a value for as long as the object lives, and its old value back afterwards: a
// wait or a tick that runs inside another (a pop-up granted by a tick) says what kind it is, and
// the outer one's kind is back once it returns.
class ScopedFlag {
 public:
  ScopedFlag(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~ScopedFlag() { flag_ = saved_; }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

Machine::Machine(MachineConfig config, Frontend* frontend)
    : config_(std::move(config)), frontend_(frontend) {
  bios_ = std::make_unique<Bios>(*this);
  dos_ = std::make_unique<Dos>(*this);
}

Machine::~Machine() = default;

FarPtr Machine::AddHandler(uint16_t seg, InterruptHandler handler) {
  // Each handler gets its own 16-byte slot so that addresses stay distinct and recognisable.
  uint16_t& next = next_handler_off_[seg];
  if (next == 0) next = 0x0100;
  while (handlers_.count(Key(FarPtr{next, seg})) != 0) next = static_cast<uint16_t>(next + 16);
  FarPtr p{next, seg};
  next = static_cast<uint16_t>(next + 16);
  handlers_[Key(p)] = std::make_shared<InterruptHandler>(std::move(handler));
  return p;
}

void Machine::RemoveHandlers(uint16_t seg) {
  auto first = handlers_.lower_bound(uint32_t{seg} << 16);
  auto last = handlers_.lower_bound((uint32_t{seg} + 1) << 16);
  handlers_.erase(first, last);
  next_handler_off_.erase(seg);
}

void Machine::CallFar(FarPtr p, Regs& r) {
  auto it = handlers_.find(Key(p));
  if (it == handlers_.end()) return;  // no code there: behaves as IRET
  // Keep the handler alive even if it removes itself while it runs.
  std::shared_ptr<InterruptHandler> h = it->second;
  (*h)(*this, r);
}

uint8_t Machine::In(uint16_t port) {
  switch (port) {
    case 0x21:
      return pic_mask_;
    case 0x60:
      if (held_key_) {
        latch_ = *held_key_;
        held_key_.reset();
      }
      return latch_.scan;
    case 0x61:
      return port61_;
    case 0x64:
      return held_key_ ? 0x01 : 0x00;
    case 0x3DA:
      // Retrace and vertical-sync bits toggle on every read, so a retrace wait always ends.
      status_3da_ ^= 0x09;
      return status_3da_;
    default:
      return 0xFF;
  }
}

void Machine::Out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x21:
      pic_mask_ = value;
      break;
    case 0x42:
      if (pit2_low_next_) {
        pit2_divisor_ = static_cast<uint16_t>((pit2_divisor_ & 0xFF00) | value);
      } else {
        pit2_divisor_ = static_cast<uint16_t>((pit2_divisor_ & 0x00FF) | (value << 8));
      }
      pit2_low_next_ = !pit2_low_next_;
      break;
    case 0x43:
      if ((value & 0xC0) == 0x80) pit2_low_next_ = true;  // channel 2 programmed anew
      break;
    case 0x61: {
      bool was_on = SpeakerOn();
      port61_ = value;
      if (!was_on && SpeakerOn()) Bell();
      break;
    }
    default:
      break;
  }
}

bool Machine::DeliverPending() {
  if (held_key_ && !KeyboardIrqMasked()) {
    KeyEvent k = *held_key_;
    held_key_.reset();
    DeliverKey(k);
    return true;
  }
  return false;
}

void Machine::WaitForEvent(bool may_block, bool for_key) {
  if (DeliverPending()) return;
  if (frontend_ == nullptr) {
    // Without a frontend time still passes, one tick per wait.
    Tick();
    return;
  }
  ScopedFlag kind(waiting_for_key_, for_key);
  frontend_->Wait(*this, may_block);
}

void Machine::WaitForTick() {
  uint64_t start = ticks_elapsed_;
  while (ticks_elapsed_ == start) WaitForEvent(true);
}

void Machine::Tick() {
  if ((pic_mask_ & 0x01) != 0) return;
  ++ticks_elapsed_;
  ScopedFlag kind(in_extra_tick_, false);
  Regs r;
  Int(0x08, r);
}

void Machine::ExtraTick() {
  if ((pic_mask_ & 0x01) != 0) return;
  ++extra_ticks_elapsed_;
  ScopedFlag kind(in_extra_tick_, true);
  Regs r;
  Int(0x08, r);
}

bool Machine::WaitsForKey() const {
  return waiting_for_key_ &&
         mem_.Peek16(Bda::kSeg, Bda::kKbdHead) == mem_.Peek16(Bda::kSeg, Bda::kKbdTail);
}

void Machine::PressKey(const KeyEvent& key) {
  if (KeyboardIrqMasked()) {
    // The controller keeps one key in its output buffer; later ones are lost.
    if (!held_key_) held_key_ = key;
    return;
  }
  DeliverKey(key);
}

void Machine::DeliverKey(const KeyEvent& key) {
  latch_ = key;
  // The shift keys were pressed before this key: the BIOS has already seen them.
  uint8_t flags = mem_.Peek8(Bda::kSeg, Bda::kShiftFlags);
  flags = static_cast<uint8_t>((flags & ~ShiftBits::kShiftCtrlAlt) | (key.shift & ShiftBits::kShiftCtrlAlt));
  mem_.Poke8(Bda::kSeg, Bda::kShiftFlags, flags);
  Regs r;
  Int(0x09, r);
  // The key is released again; shift keys are let go with it.
  mem_.Poke8(Bda::kSeg, Bda::kShiftFlags,
             static_cast<uint8_t>(mem_.Peek8(Bda::kSeg, Bda::kShiftFlags) & ~ShiftBits::kShiftCtrlAlt));
}

void Machine::Bell() {
  if (frontend_ != nullptr) frontend_->Bell();
}

void Machine::Present() {
  if (frontend_ != nullptr) frontend_->Present(*this);
}

}  // namespace wl
