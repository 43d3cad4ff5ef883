// State Settings, opened with Ctrl-S from Set Up Company: the list of the states the company pays
// in (WAGELINE.STX), where a state is added, edited or deleted, and the window of one state's
// settings: its withholding and unemployment account numbers, the employer's SUI rate, the
// state's SUI wage base, the employer's size and the state programs that apply.
#pragma once

#include "screens/screen_context.h"

namespace wl {

// The form slots the screen uses, after Set Up Company's 0 to 20.
inline constexpr int kStateSettingsFirstSlot = 21;

// Runs the screen over Set Up Company and returns when the user leaves it with Esc. Every change
// is written to the file when that state's window is finished (or a state deleted); the rows it
// covered and Set Up Company's form state are as before when it returns.
void StateSettings(ScreenContext& ctx);

}  // namespace wl
