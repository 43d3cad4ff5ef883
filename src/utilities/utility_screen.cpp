#include "utilities/utility_screen.h"

#include <string>

#include "platform/bios.h"
#include "platform/dos.h"
#include "ui/cp437.h"
#include "ui/windows.h"

namespace wl {

namespace {

constexpr int kTop = 9;
constexpr int kLeft = 24;
constexpr int kBottom = 16;
constexpr int kRight = 57;
constexpr int kInner = kRight - kLeft - 1;  // 32

// The box shared by the message box and the notice: window, separator, optional Esc label and
// the two centred lines.
void DrawUtilityBox(TextScreen& s, std::string_view title, std::string_view line1,
                    std::string_view line2, bool esc_label) {
  DrawWindow(s, kTop, kLeft, kBottom, kRight, title);
  PutText(s, std::string(kInner, cp437::kHorizontal), kBottom - 2, kLeft + 1, s.FrameAttr);
  if (esc_label) PutText(s, "Esc-Cancel", kBottom - 1, kLeft + 2, s.HintAttr);
  CenterText(s, kTop + 3, kLeft, kInner, line1, s.TextAttr);
  CenterText(s, kTop + 4, kLeft, kInner, line2, s.TextAttr);
}

}  // namespace

bool OpenUtilityScreen(TextScreen& s) {
  auto region = s.m->dos().Allocate(kUtilityRegionBytes / 16);
  if (!region) return false;
  s.RegionSave = region.value;
  DetectVideo(s);
  if (s.VideoSegment == kMonoVideoSeg) {
    s.TextAttr = 15;
    s.FillAttr = 7;
    s.FrameAttr = 7;
    s.HintAttr = 7;
  } else {
    s.TextAttr = 0x30;
    s.FillAttr = 0x3C;
    s.FrameAttr = 0x3B;
    s.HintAttr = 0x31;
  }
  ClearWholeScreen(s, BackgroundAttr(s));
  HideCursor(s);
  return true;
}

void CloseUtilityScreen(TextScreen& s) {
  ShowCursor(s);
  ClearWholeScreen(s, kPlainScreen);
}

uint8_t BackgroundAttr(const TextScreen& s) {
  return s.VideoSegment == kMonoVideoSeg ? kPlainScreen : kColourBackground;
}

void ClearWholeScreen(TextScreen& s, uint8_t attr) {
  // The windows sit at fixed places on the first 25 rows; on a taller EGA or VGA screen the
  // rows below are cleared as well so that nothing of the DOS screen shows through.
  Regs scroll;
  scroll.set_ah(0x06);
  scroll.set_al(0);  // 0 lines: blank the whole window
  scroll.set_bh(attr);
  scroll.cx = 0;  // row 0, column 0
  scroll.set_dh(static_cast<uint8_t>(s.ScreenRows - 1));
  scroll.set_dl(kScreenColumns - 1);
  s.m->Int(0x10, scroll);
  MoveCursor(s, 1, 1);
}

KeyCode UtilityMessageBox(TextScreen& s, std::string_view title, std::string_view line1,
                          std::string_view line2, bool esc_label) {
  SaveRows(s, kTop, kBottom + 1, s.RegionSave);
  DrawUtilityBox(s, title, line1, line2, esc_label);
  PutText(s, std::string(cp437::kEnterSymbol) + " Continue", kBottom - 1, kRight - 13,
          s.HintAttr);
  KeyCode k = WaitKeyCode(s);
  RestoreRows(s, kTop, kBottom + 1, s.RegionSave);
  return k;
}

void UtilityNotice(TextScreen& s, std::string_view title, std::string_view line1,
                   std::string_view line2, bool esc_label) {
  DrawUtilityBox(s, title, line1, line2, esc_label);
}

int UtilityChoiceMenu(TextScreen& s, std::string_view title, std::string_view choice1,
                      std::string_view choice2) {
  static const std::string buttons =
      "Esc-Cancel" + std::string(10, ' ') + std::string(cp437::kEnterSymbol) + " Select";
  return ChoiceMenuIn(s, {kRight, buttons}, title, choice1, choice2);
}

}  // namespace wl
