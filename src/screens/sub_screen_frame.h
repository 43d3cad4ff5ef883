// The frame that the sub-screens of Edit Employee share: rows 5 to 20 saved, the window drawn,
// the middle of row 21 blanked, the labels put into their slots and shown, the fields edited
// until Esc or done, rows 5 to 20 restored. Insert mode and the changed flag carry over from
// Edit Employee; the values stay in the slots whichever key closed the sub-screen.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "screens/screen_context.h"
#include "ui/cp437.h"
#include "ui/form_engine.h"
#include "ui/windows.h"

namespace wl {

inline std::string DoneHint() { return "Ctrl" + std::string(cp437::kEnterSymbol) + " Done"; }

// Zero bytes (a record from before the extension fields) read as blanks.
inline void ZeroBytesToBlanks(std::string& v) {
  for (char& c : v)
    if (c == '\0') c = ' ';
}

inline constexpr std::string_view kYesNoMessage = "   Please enter only 'YN'   ";

// A field the sub-screen's check refuses: the message shows, the user is put back on the field
// and the key that would have left it is dropped.
inline KeyCode RefuseField(ScreenContext& ctx, int slot, std::string_view message) {
  FormMessage(ctx.screen, ctx.form, message);
  ctx.form.CurrentSlot = static_cast<int16_t>(slot);
  return Key::kNone;
}

// `draw` draws the window and its fixed texts; `check` gets each key EditField returns and gives
// back the key to act on (0 to stay in the sub-screen). The user starts on slot `start`, or on
// the first slot when it lies outside the labels' range.
template <std::size_t N, class Draw, class Check>
void RunSubScreenForm(ScreenContext& ctx, const std::array<std::string_view, N>& labels, int first,
                      Draw draw, Check check, int start = -1) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  f.FormKind = FormKinds::kEmployeeSubScreen;
  SaveRows(s, 5, 20, s.RegionSave);
  draw();
  PutText(s, std::string(50, ' '), 21, 15, s.TextAttr);
  for (std::size_t i = 0; i < N; ++i)
    f.Slots[static_cast<std::size_t>(first) + i].label = std::string(labels[i]);
  f.FirstSlot = static_cast<int16_t>(first);
  f.LastSlot = static_cast<int16_t>(first + static_cast<int>(N) - 1);
  ShowForm(s, f);
  const bool inside = start >= first && start < first + static_cast<int>(N);
  f.CurrentSlot = static_cast<int16_t>(inside ? start : first);
  for (;;) {
    KeyCode k = check(EditField(s, f));
    if (k == Key::kEsc || k == Key::kCtrlEnter) break;
  }
  RestoreRows(s, 5, 20, s.RegionSave);
}

}  // namespace wl
