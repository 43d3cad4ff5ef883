// The timer-tick service: types the pending key sequence into the host, a portion per tick, and
// probes the host's screen cells to take over its colours and paint the banner and the hint.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "resident/host_interface.h"
#include "resident/wageline.h"
#include "ui/cp437.h"

namespace wl {

namespace {

// The bytes of positions [from, to) (1-based) of the sequence, as far as the text holds them.
struct Range {
  std::size_t begin;
  std::size_t end;
};

Range FeedRange(const KeyFeed& f) {
  std::size_t size = f.PendingKeys.size();
  std::size_t begin = f.FeedPos >= 1 ? static_cast<std::size_t>(f.FeedPos - 1) : 0;
  std::size_t end = f.FeedLen >= 1 ? static_cast<std::size_t>(f.FeedLen - 1) : 0;
  end = std::min(end, size);
  begin = std::min(begin, end);
  return {begin, end};
}

// Bytes in the next full portion from `begin`: up to `portion` bytes, cut just after the first
// TAB; an extended key whose 0 byte is the last one taken brings its scan code along, so the
// portion holds whole keys only (13 at most).
std::size_t FullPortionBytes(const std::string& keys, Range r, int portion) {
  std::size_t limit = static_cast<std::size_t>(portion);
  std::size_t taken = 0;
  while (taken < limit && r.begin + taken < r.end) {
    char c = keys[r.begin + taken];
    if (c == '\0') {
      taken += 2;
      continue;
    }
    ++taken;
    if (c == '\t') break;
  }
  return std::min(taken, r.end - r.begin);
}

std::string Banner(const std::string& version) {
  std::string b;
  b += cp437::kShadeLight;
  b += cp437::kShadeMedium;
  b += cp437::kShadeDark;
  b += " With Wageline - Version " + version + " ";
  b += cp437::kShadeDark;
  b += cp437::kShadeMedium;
  b += cp437::kShadeLight;
  return b;
}

}  // namespace

void TimerTickService(Wageline& w) {
  if (w.PopActive) return;
  int row = CursorRow(w.Screen);
  int col = CursorCol(w.Screen);
  if (!w.Feed.FeedIdle) KeyFeeder(w, row, col);
  HostScreenProbe(w, row, col);
}

void KeyFeeder(Wageline& w, int cursor_row, int cursor_col) {
  TextScreen& s = w.Screen;
  KeyFeed& f = w.Feed;

  // 1. The host has not yet taken the previous portion.
  if (!KeyboardBufferEmpty(s)) return;

  // 2.
  ResetKeyboardBuffer(s);

  // 3. The host left the transaction with a question of its own: drop the rest.
  if (host::AtStopPosition(cursor_row, cursor_col)) {
    EndKeyFeed(s, f, FeedEnd::kStopped);
    RequestPopUp(*w.Services, w.StopPopFlag, kPopUpRequestTicks);
    return;
  }

  Range r = FeedRange(f);
  // The end of what there is to type: FeedLen, or the end of the text if a hand-over promised
  // more than it holds (the feed must still end, or the keyboard would stay locked).
  const int feed_len = std::min(f.FeedLen, static_cast<int>(f.PendingKeys.size()) + 1);

  // 4. The last portion: fewer than 13 keys remain (possibly none).
  if (kFeedPortion + f.FeedPos > feed_len) {
    std::string portion = f.PendingKeys.substr(r.begin, r.end - r.begin);
    EndKeyFeed(s, f, FeedEnd::kCompleted);
    w.ListAdvanced = w.Menu.ListCurrent < std::numeric_limits<int16_t>::max();
    if (w.ListAdvanced) ++w.Menu.ListCurrent;
    StuffKeys(s, portion);
    return;
  }

  // 5. A full portion, cut after its first TAB.
  std::size_t bytes = FullPortionBytes(f.PendingKeys, r, kFeedPortion);
  std::string portion = f.PendingKeys.substr(r.begin, bytes);
  f.FeedPos += static_cast<int>(bytes);
  StuffKeys(s, portion);
}

void HostScreenProbe(Wageline& w, int cursor_row, int cursor_col) {
  TextScreen& s = w.Screen;
  RefreshScreenRows(s);
  const int last = s.ScreenRows;

  if (host::IsMainMenu(s)) {
    s.TextAttr = CellAttr(s, 9, 37);
    s.FillAttr = CellAttr(s, 8, 37);
    s.FrameAttr = CellAttr(s, 11, 36);
    s.HintAttr = CellAttr(s, 15, 35);
    PutText(s, Banner(w.Texts.VersionText), host::kBannerRow, host::kBannerColumn,
            CellAttr(s, last, 2));
    return;
  }

  if (host::IsCheckScreen(s)) {
    s.HostHintAttr = CellAttr(s, last, 2);
    PutText(s, host::kHotKeyHint, last, host::kHotKeyHintColumn, s.HostHintAttr);
    if (w.Feed.FeedDone && host::Is(cursor_row, cursor_col, host::kPayeeField)) {
      // The host shows the next blank check: open the main menu for the next employee.
      w.Feed.FeedDone = false;
      w.ListAdvanced = false;
      RequestPopUp(*w.Services, w.NextCheckPopFlag, kPopUpRequestTicks);
    }
  }

  // The host took every key of the check but stopped with a question of its own before it
  // recorded it (it could not write its register): the check stopped as if in the middle, and
  // the stopped employee is selected again for the recovery. The host's screen need not show
  // its check cells then: a pop-up that could not save the host's screen (a full disk) leaves
  // its own screen there until the host draws again.
  if (w.Feed.FeedDone && host::AtStopPosition(cursor_row, cursor_col)) {
    w.Feed.FeedDone = false;
    if (w.ListAdvanced) --w.Menu.ListCurrent;
    w.ListAdvanced = false;
    RequestPopUp(*w.Services, w.StopPopFlag, kPopUpRequestTicks);
  }
}

}  // namespace wl
