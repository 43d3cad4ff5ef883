// The pending key sequence of a check and the key feeder's state, shared by the check
// transaction (which hands a sequence over) and the timer-tick service (which types it).
//
// The feed is in one of two states, told apart by FeedIdle:
//
//   idle     nothing to type; the keyboard belongs to the user.
//   feeding  PendingKeys is being typed into the host, one portion per timer tick. The keyboard
//            interrupt is masked the whole time, so the user's keys do not reach the host, and
//            the resident services grant no pop-up (WAGELINE holds its pop-up requests back
//            while a feed holds the keyboard).
//
// Every move between them goes through the two functions below, and nothing else writes the
// state while feeding:
//
//   idle -> feeding   StartKeyFeed, called by the check transaction inside the pop-up. It starts
//                     from a clean state whatever the previous feed left behind.
//   feeding -> idle   EndKeyFeed, called by the timer-tick service when the feed ends:
//                       completed  the last portion was typed. FeedDone stays set until the
//                                  host shows the next blank check, where the probe asks for
//                                  the pop-up with the next employee selected.
//                       stopped    the host stopped the check with a question of its own; the
//                                  rest is dropped and the pop-up that is asked for shows only
//                                  the stopped-check notice.
//                     Either way the keyboard is unmasked in the same tick, and a key the user
//                     pressed while it was locked is thrown away (with one beep), never typed
//                     into the host afterwards.
//
// While feeding, the machine is asked for fast ticks (Machine::RequestFastTicks): on the real
// clock the next tick comes as soon as the host has taken a portion and waits for a key, instead
// of at the next 1/18.2 s, so a check goes in as fast as the host takes it. The portions, the cut
// at TAB and the stop on a host question are the same at either pace; only the wall-clock
// spacing of the ticks differs. The request is withdrawn in the same tick as the feed ends, before
// any pop-up is asked for, and the extra ticks never count as time (the BIOS tick count and the
// pop-up requests' ticks follow the clock alone).
//
// FeedDone is only a note for the probe of the host's screen; it never keeps the feed busy.
#pragma once

#include <string>

#include "ui/screen.h"

namespace wl {

struct KeyFeed {
  // Every byte is one key, except a 0 byte, which with the scan code after it is one extended key.
  std::string PendingKeys;
  int FeedPos = 0;        // 1-based position of the next key to type
  int FeedLen = 0;        // one more than the length of the sequence
  bool FeedIdle = true;   // nothing to type
  bool FeedDone = false;  // the last portion was typed; waiting for the next blank check
};

// True from StartKeyFeed until EndKeyFeed: the keyboard is locked for the feed.
inline bool FeedHoldsKeyboard(const KeyFeed& feed) { return !feed.FeedIdle; }

// idle -> feeding. Clears what an earlier feed left (FeedDone), drops keys typed ahead into the
// BIOS buffer for the pop-up (they are not meant for the host; one beep says so), then hands
// over in the order the feeder relies on: FeedLen, the keyboard interrupt masked, FeedPos, and
// FeedIdle cleared last; then asks for fast ticks.
void StartKeyFeed(TextScreen& s, KeyFeed& feed, std::string keys);

enum class FeedEnd { kCompleted, kStopped };

// feeding -> idle: fast ticks no longer asked for, PendingKeys emptied, FeedIdle set, FeedDone
// set for a completed feed, the key the user pressed meanwhile (if any) dropped with one beep,
// and the keyboard unmasked.
void EndKeyFeed(TextScreen& s, KeyFeed& feed, FeedEnd how);

}  // namespace wl
