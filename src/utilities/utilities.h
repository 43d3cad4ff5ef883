// The two maintenance utilities, as programs of the emulated PC. The launcher registers them as
// "WLBACK" and "WLCLEAR".
//
// WLBACK copies WAGELINE.TXT and WAGELINE.SET from the current directory to the root of the
// floppy disk in drive A: or B:. WLCLEAR blanks the nine year-to-date fields of every employee
// record of WAGELINE.TXT. Neither takes arguments; both always end with a plain screen.
#pragma once

#include "platform/dos.h"

namespace wl {

ProgramInfo WlbackProgram();
ProgramInfo WlclearProgram();

// The entries themselves (what the ProgramInfo above runs).
int RunWlback(ProgramContext& ctx);
int RunWlclear(ProgramContext& ctx);

}  // namespace wl
