// The notices of the pop-up: the welcome notice after a new employee file was made, the notice
// about a check that the host stopped, and the one about a drive that is not ready.
#include <array>
#include <string>
#include <string_view>

#include "data/main_menu.h"
#include "ui/cp437.h"
#include "ui/windows.h"

namespace wl {

// The notice window (6, 14)-(18, 68) over rows 6 to 20, which are saved and put back.
void NoticeWindow(TextScreen& s, std::string_view title, const NoticeLines& lines) {
  SaveRows(s, 6, 20, s.RegionSave);
  DrawWindow(s, 6, 14, 18, 68, title);
  PutText(s, std::string(cp437::kEnterSymbol) + " Continue", 17, 55, s.HintAttr);
  PutText(s, std::string(53, cp437::kHorizontal), 16, 15, s.FrameAttr);
  for (std::size_t k = 0; k < lines.size(); ++k)
    PutText(s, lines[k], 9 + static_cast<int>(k), 16, s.HintAttr);
  WaitKeyCode(s);  // any key closes it
  RestoreRows(s, 6, 20, s.RegionSave);
}

void FirstUseNotice(TextScreen& s) {
  NoticeWindow(s, "Welcome to Wageline",
               {"To use Wageline it is necessary that your Tillbox",
                "payroll categories (eg. Payroll:Gross) and accounts",
                "(eg. [Payroll-FWH]) exactly match those found in",
                "the Wageline manual. Please take a minute to add or",
                "modify your current payroll categories and/or",
                "accounts so that they are identical to those found", "in the Wageline Manual."});
}

void CheckStoppedNotice(TextScreen& s) {
  NoticeWindow(s, "Check Processing Stopped!",
               {"This Payroll check has not been completed.",
                "Delete this check and add the necessary Account,",
                "Category or Class. Select the employee to pay",
                "again and then select 1. Clear Last Payroll.", "", "", ""});
}

void DriveNotReadyNotice(TextScreen& s) {
  MessageBox(s, "Attention!", "Drive Not Ready", "Please Try Again");
}

}  // namespace wl
