#include "payrun/key_feed.h"

#include <utility>

#include "platform/machine.h"

namespace wl {

void StartKeyFeed(TextScreen& s, KeyFeed& feed, std::string keys) {
  feed.FeedDone = false;
  if (!KeyboardBufferEmpty(s)) {
    ResetKeyboardBuffer(s);
    Beep(s);
  }
  feed.PendingKeys = std::move(keys);
  feed.FeedLen = static_cast<int>(feed.PendingKeys.size()) + 1;
  MaskKeyboardIrq(s);
  feed.FeedPos = 1;
  feed.FeedIdle = false;
  s.m->RequestFastTicks(true);
}

void EndKeyFeed(TextScreen& s, KeyFeed& feed, FeedEnd how) {
  s.m->RequestFastTicks(false);
  feed.PendingKeys.clear();
  feed.FeedPos = feed.FeedLen;
  feed.FeedIdle = true;
  feed.FeedDone = how == FeedEnd::kCompleted;
  if (DropHeldKey(s)) Beep(s);
  UnmaskKeyboardIrq(s);
}

}  // namespace wl
