// Windows, centred text, the message box and the two-choice menu.
#pragma once

#include <string_view>

#include "ui/keycodes.h"
#include "ui/screen.h"

namespace wl {

void DrawWindow(TextScreen& s, int top, int left, int bottom, int right, std::string_view title);
void CenterText(TextScreen& s, int row, int left, int width, std::string_view text, uint8_t attr);
KeyCode MessageBox(TextScreen& s, std::string_view title, std::string_view line1,
                   std::string_view line2);
// 1 or 2 for the chosen line, 27 for Esc.
int ChoiceMenu(TextScreen& s, std::string_view title, std::string_view choice1,
               std::string_view choice2);

// The window of a two-choice menu: always from (9, 24) to (16, right), with its button text.
struct ChoiceMenuLayout {
  int right;
  std::string_view buttons;  // at (15, 26)
};
// ChoiceMenu in another window: the same choices, pointer, keys and results.
int ChoiceMenuIn(TextScreen& s, const ChoiceMenuLayout& layout, std::string_view title,
                 std::string_view choice1, std::string_view choice2);

}  // namespace wl
