// wageline: the emulated PC in the terminal; WAGELINE is installed, then the host TILLBOX runs.
// Leaving the host returns to the DOS prompt, where EXIT ends.
#include "launcher.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
  return wl::Launch({"wageline", "Payroll for the Tillbox check writer, on an emulated PC."}, argc,
                    argv, [](wl::Machine& m) {
                      std::vector<std::string> autoexec;
                      for (const char* name : {"WAGELINE", "TILLBOX"})
                        if (m.dos().HasProgram(name)) autoexec.emplace_back(name);
                      return wl::RunDosPrompt(m, autoexec);
                    });
}
