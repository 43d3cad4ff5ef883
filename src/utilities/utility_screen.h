// The screen of the two maintenance utilities: their fixed colours, the full-screen background,
// the 1440-byte save area, and their own message box, notice and two-choice menu, all drawn in
// the window (9, 24)-(16, 57).
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/keycodes.h"
#include "ui/screen.h"

namespace wl {

constexpr uint16_t kUtilityRegionBytes = 1440;  // rows 9 to 17
constexpr uint8_t kColourBackground = 0x17;     // white on blue
constexpr uint8_t kPlainScreen = 0x07;          // what DOS gets back

// Requests RegionSave from DOS, detects the adapter, sets the fixed colour variables, clears the
// screen to the background and switches the cursor off. Returns false, with the screen untouched,
// when DOS refuses the save area.
bool OpenUtilityScreen(TextScreen& s);
// Switches the cursor on and clears the screen to attribute 7, the cursor at (1, 1).
void CloseUtilityScreen(TextScreen& s);

// 0x17 on a colour adapter, 0x07 on a monochrome one.
uint8_t BackgroundAttr(const TextScreen& s);
// Clears every row of the screen to blanks in `attr` and puts the cursor at (1, 1), through the
// video BIOS (scroll the whole window up, then set the cursor).
void ClearWholeScreen(TextScreen& s, uint8_t attr);

// The message box without a tone, optionally with "Esc-Cancel" at (15, 26). Saves and restores
// rows 9 to 17; returns the key that closed it.
KeyCode UtilityMessageBox(TextScreen& s, std::string_view title, std::string_view line1,
                          std::string_view line2, bool esc_label);
// The same box without "Continue", drawn and left on the screen; returns at once.
void UtilityNotice(TextScreen& s, std::string_view title, std::string_view line1,
                   std::string_view line2, bool esc_label);
// The two-choice menu in the narrower window: 1 or 2 for the chosen line, 27 for Esc.
int UtilityChoiceMenu(TextScreen& s, std::string_view title, std::string_view choice1,
                      std::string_view choice2);

}  // namespace wl
