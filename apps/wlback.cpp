// wlback: the emulated PC running WLBACK alone; the floppy drives come from --drive-a / --drive-b.
#include <iostream>

#include "launcher.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
  return wl::Launch({"wlback", "Copies the payroll files to a floppy disk (drive A: or B:)."}, argc, argv,
                    [](wl::Machine& m) {
                      int code = m.dos().Exec("WLBACK", "");
                      if (code == -1) {
                        std::cerr << "wlback: the program is not part of this build\n";
                        return 1;
                      }
                      return 0;
                    });
}
