// TILLBOX: a small check-writing program, the host over which WAGELINE pops up. It shows a main
// menu and a check-writing screen with a split-transaction window, keeps a list of category,
// account and class names (TILLBOX.CAT) and appends every recorded check to TILLBOX.REG.
//
// Its settings (TILLBOX.CFG, one "NAME=VALUE" per line): COLOURS=COLOUR or MONO (the screen
// scheme), CHECKFORM=STANDARD or MESSAGE (a check form with a message line, "Msg" at (11, 48)),
// NEXTCHECK=n (the number of the next printed check), ALIGNRIGHT=n and ALIGNDOWN=n (hundredths
// of an inch that the printed checks move to meet the stock).
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

namespace wl {

inline constexpr const char* kTillboxNamesFile = "TILLBOX.CAT";
inline constexpr const char* kTillboxRegisterFile = "TILLBOX.REG";
inline constexpr const char* kTillboxSettingsFile = "TILLBOX.CFG";

// The names TILLBOX.CAT starts with: every category, account and class that WAGELINE types for a
// standard set-up.
std::vector<std::string> StandardPayrollNames();

// The program for the launcher to register under the name "TILLBOX".
ProgramInfo TillboxProgram();

}  // namespace wl
