// The programs of the emulated PC.
#include "host/tillbox.h"
#include "launcher.h"
#include "platform/dos.h"
#include "resident/wageline.h"
#include "utilities/utilities.h"

namespace wl {

void RegisterPrograms(Machine& m) {
  m.dos().RegisterProgram("WAGELINE", WagelineProgram());
  m.dos().RegisterProgram("TILLBOX", TillboxProgram());
  m.dos().RegisterProgram("WLBACK", WlbackProgram());
  m.dos().RegisterProgram("WLCLEAR", WlclearProgram());
}

}  // namespace wl
