// The programs of the emulated PC.
#include "launcher.h"
#include "platform/dos.h"
#include "utilities/utilities.h"

namespace wl {

void RegisterPrograms(Machine& m) {
  m.dos().RegisterProgram("WLBACK", WlbackProgram());
  m.dos().RegisterProgram("WLCLEAR", WlclearProgram());
}

}  // namespace wl
