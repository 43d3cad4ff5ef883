// wlclear: the emulated PC running WLCLEAR alone; the floppy drives come from --drive-a / --drive-b.
#include <iostream>

#include "launcher.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
  return wl::Launch({"wlclear", "Clears every employee's year-to-date totals."}, argc, argv,
                    [](wl::Machine& m) {
                      int code = m.dos().Exec("WLCLEAR", "");
                      if (code == -1) {
                        std::cerr << "wlclear: the program is not part of this build\n";
                        return 1;
                      }
                      return 0;
                    });
}
