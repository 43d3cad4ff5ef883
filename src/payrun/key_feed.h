// The pending key sequence of a check and the key feeder's state, shared by the check
// transaction (which composes and hands it over) and the timer-tick service (which types it).
#pragma once

#include <string>

namespace wl {

struct KeyFeed {
  // Every byte is one key, except a 0 byte, which with the scan code after it is one extended key.
  std::string PendingKeys;
  int FeedPos = 0;        // 1-based position of the next key to type
  int FeedLen = 0;        // one more than the length of the sequence
  bool FeedIdle = true;   // nothing to type
  bool FeedDone = false;  // the last portion was typed; waiting for the next blank check
};

}  // namespace wl
