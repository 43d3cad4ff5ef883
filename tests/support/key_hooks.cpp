#include "support/key_hooks.h"

#include <utility>

namespace wl::test {

KeyHooks::KeyHooks(TestMachine& t) : t_(t) {
  FarPtr bios9 = t.m->Vector(9);
  t.m->SetVector(9, t.m->AddHandler(0x2000, [this, bios9](Machine& m, Regs& r) {
    auto it = actions_.find(++presses_);
    if (it != actions_.end()) it->second();
    m.CallFar(bios9, r);
  }));
}

void KeyHooks::At(int press, std::function<void()> fn) {
  std::function<void()>& slot = actions_[press];
  if (slot) {
    slot = [first = std::move(slot), then = std::move(fn)] {
      first();
      then();
    };
  } else {
    slot = std::move(fn);
  }
}

void KeyHooks::BeforeNextKey(std::function<void()> fn) {
  At(presses_ + static_cast<int>(t_.keys.Pending()) + 1, std::move(fn));
}

}  // namespace wl::test
