// wlback: the emulated PC running WLBACK alone; the floppy drives come from --drive-a / --drive-b.
#include <iostream>

#include "launcher.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
  bool no_drive = false;
  int status = wl::Launch({"wlback", "Copies the payroll files to a floppy disk (drive A: or B:)."}, argc, argv,
                    [&](wl::Machine& m) {
                      no_drive = !m.config().drive_a && !m.config().drive_b;
                      int code = m.dos().Exec("WLBACK", "");
                      if (code == -1) {
                        std::cerr << "wlback: the program is not part of this build\n";
                        return 1;
                      }
                      return 0;
                    });
  // Said once the terminal is given back, so that it stays in view: without a directory for a
  // floppy drive, every backup ends in "Drive Not Ready".
  if (no_drive) {
    std::cerr << "wlback: no directory was given for drive A: or B:, so neither is ready: start it "
                 "with --drive-a DIR to back up into the directory DIR\n";
  }
  return status;
}
