// Runs test actions at chosen moments of a scenario: a hook on the keyboard interrupt counts the
// key presses and runs what is registered for a press just before the BIOS stores that key, so a
// test can look at the screen exactly as the user saw it when pressing the key.
#pragma once

#include <functional>
#include <map>

#include "support/test_machine.h"

namespace wl::test {

class KeyHooks {
 public:
  explicit KeyHooks(TestMachine& t);
  // Runs `fn` just before press number `press` (counted from 1), after what is already there.
  void At(int press, std::function<void()> fn);
  // Runs `fn` just before the next key queued from now on is pressed (when every key queued so
  // far has been handled).
  void BeforeNextKey(std::function<void()> fn);
  int presses() const { return presses_; }

 private:
  TestMachine& t_;
  std::map<int, std::function<void()>> actions_;
  int presses_ = 0;
};

}  // namespace wl::test
