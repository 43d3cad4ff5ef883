// The programs of the emulated PC.
#include "launcher.h"
#include "platform/dos.h"

namespace wl {

void RegisterPrograms(Machine&) {}

}  // namespace wl
