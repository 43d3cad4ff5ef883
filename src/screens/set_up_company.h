// Set Up Company: the company settings form over form slots 0 to 20, saved to WAGELINE.SET.
#pragma once

#include "screens/screen_context.h"

namespace wl {

// Runs the screen; returns when the settings were saved or the user left. ctx.settings holds the
// saved values afterwards (it is unchanged when nothing was saved).
void SetUpCompany(ScreenContext& ctx);

}  // namespace wl
