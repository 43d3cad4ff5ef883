#include "screens/set_up_company.h"

#include <array>
#include <string>

#include "data/settings_file.h"
#include "screens/state_settings_screen.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

constexpr std::array<std::string_view, 21> kLabels = {
    "0607300Company Name: ",
    "0712300Address: ",
    "0804300City, State Zip: ",
    "0753111Federal ID #: ",
    "0855111State ID #: ",
    "1004062Employee SUI  Rate%: ",
    "1033082Maximum Earnings$: ",
    "1104062Employer SUI  Rate%: ",
    "1133082Maximum Earnings$: ",
    "1204062Employer FUTA Rate%: ",
    "1233082Maximum Earnings$: ",
    "150407:Employer Ded$: ",
    "152706<Acct: ",
    "160407:Employer Ded$: ",
    "162706<Acct: ",
    "154207:Employee Ded$: ",
    "156506<Acct: ",
    "164207:Employee Ded$: ",
    "166506<Acct: ",
    "1804018Figure SDI on Gross wages or Hours (G/H): ",
    "1904014Are you using voucher checks (Y/N): ",
};
constexpr int kLastSlot = 20;
// The deductions in the order they are checked; each has its account suffix in the next slot.
constexpr std::array<int, 4> kDeductionSlots = {11, 13, 15, 17};

constexpr KeyCode kDone = Key::kCtrlEnter;

void CloseScreen(ScreenContext& ctx) {
  RestoreRows(ctx.screen, 1, 25, ctx.screen.ScreenSave);
  ClearForm(ctx.form);
}

// The account slot of the first positive deduction without an account suffix, or -1.
int MissingAccount(const FormEngine& f) {
  for (int ded : kDeductionSlots)
    if (ScaledValue(f.Slots[static_cast<std::size_t>(ded)].value, 3) > 0 &&
        SlotText(f, ded + 1).empty())
      return ded + 1;
  return -1;
}

}  // namespace

void SetUpCompany(ScreenContext& ctx) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  Dos& dos = ctx.machine.dos();

  f.FormKind = FormKinds::kSetUpCompany;
  SaveRows(s, 1, 25, s.ScreenSave);
  DrawWindow(s, 3, 2, 22, 79, "Set Up Company");
  PutText(s, std::string(76, cp437::kHorizontal), 20, 3, s.FrameAttr);
  PutText(s, DoneLine(), 21, 4, s.HintAttr);
  // The settings per state open from here; the key's hint sits in the empty row under the SUI
  // and FUTA lines, so that no cell of the form moves.
  PutText(s, "Ctrl-S State Settings", 13, 4, s.HintAttr);
  for (std::size_t i = 0; i < kLabels.size(); ++i) f.Slots[i].label = std::string(kLabels[i]);

  CompanySettings current = DefaultSettings();
  if (SettingsExist(dos)) {
    if (!ReadSettings(dos, current)) {
      // Editing blank values over a file that is there but cannot be read could save them over
      // the real settings, so the screen is not opened.
      MessageBox(s, "Attention!", "Unable To Read Settings", "Please Try Again");
      CloseScreen(ctx);
      return;
    }
  }
  UnpackSettings(current, f.Slots);
  StartForm(s, f, 0, kLastSlot);

  for (;;) {
    KeyCode k = EditField(s, f);
    if (k == Key::kCtrlS) StateSettings(ctx);
    if (k != Key::kEsc && k != kDone) continue;
    if (k == Key::kEsc && f.Changed) k = LeaveFormPrompt(s);
    if (k == Key::kEsc) break;

    if (int slot = MissingAccount(f); slot >= 0) {
      MessageBox(s, "Attention!", "Please Enter Tillbox", "Account Suffix.");
      f.CurrentSlot = static_cast<int16_t>(slot);
      continue;
    }
    CompanySettings edited = current;
    PackSettings(f.Slots, edited);
    if (!WriteSettings(dos, edited)) {
      // Nothing was saved: the user keeps the values typed and may try again or leave.
      MessageBox(s, "Attention!", "Unable To Save Settings", "Please Try Again");
      continue;
    }
    ctx.settings = edited;
    break;
  }
  CloseScreen(ctx);
}

}  // namespace wl
