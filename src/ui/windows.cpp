#include "ui/windows.h"

#include <string>

#include "ui/cp437.h"

namespace wl {

void DrawWindow(TextScreen& s, int top, int left, int bottom, int right, std::string_view title) {
  const int w = right - left - 1;
  const bool framed = s.TextAttr == 15;
  const std::string vertical(1, cp437::kVertical);
  const std::string blanks(static_cast<std::size_t>(w), ' ');
  if (framed) {
    PutText(s, vertical, top, left, s.FrameAttr);
    PutText(s, vertical, top, right, s.FrameAttr);
  }
  PutText(s, std::string(static_cast<std::size_t>(w), cp437::kUpperHalf), top, left + 1,
          s.FillAttr);
  for (int r = top + 1; r <= bottom; ++r) {
    if (framed) {
      PutText(s, vertical, r, left, s.FrameAttr);
      PutText(s, vertical, r, right, s.FrameAttr);
    } else {
      PutText(s, " ", r, left, 7);  // the left shadow
    }
    PutText(s, blanks, r, left + 1, s.FillAttr);
  }
  if (framed) {
    std::string bottom_line(1, cp437::kBottomLeft);
    bottom_line.append(static_cast<std::size_t>(w), cp437::kHorizontal);
    bottom_line.push_back(cp437::kBottomRight);
    PutText(s, bottom_line, bottom, left, s.FrameAttr);
  } else {
    PutText(s, blanks, bottom, left + 1, s.FrameAttr);
    PutText(s, blanks, bottom + 1, left, 7);  // the bottom shadow
  }
  if (!title.empty()) {
    PutText(s, std::string(static_cast<std::size_t>(w), cp437::kHorizontal), top + 2, left + 1,
            s.FrameAttr);
    CenterText(s, top + 1, left, w, title, s.TextAttr);
  }
}

void CenterText(TextScreen& s, int row, int left, int width, std::string_view text, uint8_t attr) {
  PutText(s, text, row, left + width / 2 - static_cast<int>(text.size()) / 2, attr);
}

KeyCode MessageBox(TextScreen& s, std::string_view title, std::string_view line1,
                   std::string_view line2) {
  SaveRows(s, 9, 17, s.RegionSave);
  DrawWindow(s, 9, 24, 16, 57, title);
  PutText(s, std::string(cp437::kEnterSymbol) + " Continue", 15, 44, s.HintAttr);
  PutText(s, std::string(32, cp437::kHorizontal), 14, 25, s.FrameAttr);
  CenterText(s, 12, 24, 32, line1, s.TextAttr);
  CenterText(s, 13, 24, 32, line2, s.TextAttr);
  Tone(s);
  KeyCode k = WaitKeyCode(s);
  RestoreRows(s, 9, 17, s.RegionSave);
  return k;
}

int ChoiceMenu(TextScreen& s, std::string_view title, std::string_view choice1,
               std::string_view choice2) {
  static const std::string buttons =
      "Esc-Cancel            " + std::string(cp437::kEnterSymbol) + " Select";
  return ChoiceMenuIn(s, {59, buttons}, title, choice1, choice2);
}

int ChoiceMenuIn(TextScreen& s, const ChoiceMenuLayout& layout, std::string_view title,
                 std::string_view choice1, std::string_view choice2) {
  constexpr int kTop = 9, kLeft = 24, kBottom = 16;
  const int inner = layout.right - kLeft - 1;
  SaveRows(s, kTop, kBottom + 1, s.RegionSave);
  DrawWindow(s, kTop, kLeft, kBottom, layout.right, title);
  PutText(s, std::string(static_cast<std::size_t>(inner), cp437::kHorizontal), 14, 25,
          s.FrameAttr);
  PutText(s, layout.buttons, 15, 26, s.HintAttr);
  int selected = 12;
  int result = 0;
  while (result == 0) {
    PutText(s, choice1, 12, 30, selected == 12 ? s.TextAttr : s.HintAttr);
    PutText(s, choice2, 13, 30, selected == 13 ? s.TextAttr : s.HintAttr);
    PutText(s, " ", 12, 28, s.FrameAttr);
    PutText(s, " ", 13, 28, s.FrameAttr);
    PutText(s, std::string(1, cp437::kPointerRight), selected, 28, s.FrameAttr);
    switch (WaitKeyCode(s)) {
      case '1':
        result = 1;
        break;
      case '2':
        result = 2;
        break;
      case Key::kEnter:
        result = selected - 11;
        break;
      case Key::kEsc:
        result = 27;
        break;
      case Key::kPgUp:
      case Key::kHome:
        selected = 12;
        break;
      case Key::kPgDn:
      case Key::kEnd:
        selected = 13;
        break;
      case Key::kUp:
      case Key::kDown:
        selected = selected == 12 ? 13 : 12;
        break;
      default:
        break;
    }
  }
  RestoreRows(s, kTop, kBottom + 1, s.RegionSave);
  return result;
}

}  // namespace wl
