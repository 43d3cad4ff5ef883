// The Form W-4 sub-screen of Edit Employee (Ctrl-W), on form slots 56 to 60: which kind of form
// the employee gave, and the Step 2 box and the Step 3, 4(a) and 4(b) amounts of a form from
// 2020 or later. Step 1(c), the filing status, and Step 4(c), the extra withholding per pay, are
// Edit Employee's own Filing Status and Extra$ fields.
#include <array>
#include <string>

#include "screens/edit_employee.h"
#include "screens/sub_screen_frame.h"
#include "tax/form_w4.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

constexpr int kFormSlot = 56;     // W4Form, shown as Y (2020 or later) or N (2019 or earlier)
constexpr int kStep2Slot = 57;    // W4Step2, Y or N
constexpr int kFirstAmount = 58;  // W4Step3, W4Step4a, W4Step4b: whole dollars a year
constexpr int kLastSlot = 60;

constexpr std::array<std::string_view, 5> kLabels = {
    "0815014Form from 2020 or later (Y/N): ", "1015014Step 2 box checked      (Y/N): ",
    "1115062Step 3 credits              $: ", "1215072Step 4(a) other income      $: ",
    "1315072Step 4(b) deductions        $: ",
};

constexpr KeyCode kDone = Key::kCtrlEnter;

std::string& Value(FormEngine& f, int slot) {
  return f.Slots[static_cast<std::size_t>(slot)].value;
}

// The record keeps "2" for a form from 2020 or later and a blank or zero byte for one from 2019
// or earlier; the screen asks Y or N. Anything else is left as it stands, so that a damaged value
// shows and is refused when the user finishes.
void FormFieldToAnswer(std::string& v) {
  const std::string_view t = TrimRight(v);
  if (t.empty())
    v = "N";
  else if (t == "2")
    v = "Y";
}
void AnswerToFormField(std::string& v) {
  const std::string_view t = TrimRight(v);
  if (t.empty() || t == "N")
    v = " ";
  else if (t == "Y")
    v = "2";
}

bool IsAmountSlot(int slot) { return slot >= kFirstAmount && slot <= kLastSlot; }

// A Y/N field that holds another letter (only a damaged record can) is refused when the user
// finishes; a blank counts as N.
bool YesNoOk(const FormEngine& f, int slot) {
  std::string_view v = SlotText(f, slot);
  return v.empty() || v == "Y" || v == "N";
}

// Each amount must be whole dollars when the user leaves it, whatever key leaves it (the form
// engine's own number check has run before); on done every field is checked. A refusal keeps the
// user in the field concerned.
KeyCode CheckFields(ScreenContext& ctx, KeyCode k, int left) {
  FormEngine& f = ctx.form;
  if (IsAmountSlot(left) && !W4DollarsToCents(Value(f, left)))
    return RefuseField(ctx, left, kValidAmountMessage);
  if (k != kDone) return k;
  for (int slot : {kFormSlot, kStep2Slot})
    if (!YesNoOk(f, slot)) return RefuseField(ctx, slot, kYesNoMessage);
  for (int slot = kFirstAmount; slot <= kLastSlot; ++slot)
    if (!W4DollarsToCents(Value(f, slot))) return RefuseField(ctx, slot, kValidAmountMessage);
  return k;
}

}  // namespace

void EditFormW4(ScreenContext& ctx) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  for (int slot = kFormSlot; slot <= kLastSlot; ++slot) ZeroBytesToBlanks(Value(f, slot));
  FormFieldToAnswer(Value(f, kFormSlot));
  if (SlotText(f, kStep2Slot).empty()) Value(f, kStep2Slot) = "N";

  int editing = kFormSlot;  // the field EditField edits next
  RunSubScreenForm(
      ctx, kLabels, kFormSlot,
      [&] {
        DrawWindow(s, 5, 12, 19, 69, "Form W-4");
        PutText(s, "N: a form from 2019 or earlier, with allowances", 9, 17, s.TextAttr);
        PutText(s, "Steps 3, 4(a) and 4(b): for the year, whole dollars.", 14, 15, s.TextAttr);
        PutText(s, "Step 4(c), extra per pay: Extra$ of Edit Employee.", 15, 15, s.TextAttr);
        PutText(s, "With a 2020 or later form, Exemptions# is ignored.", 16, 15, s.TextAttr);
        PutText(s, std::string(56, cp437::kHorizontal), 17, 13, s.FrameAttr);
        PutText(s, "Esc-Cancel", 18, 14, s.HintAttr);
        PutText(s, DoneHint(), 18, 55, s.HintAttr);
      },
      [&](KeyCode k) {
        k = CheckFields(ctx, k, editing);
        editing = f.CurrentSlot;
        return k;
      });
  static_assert(kFormSlot + kLabels.size() - 1 == kLastSlot);

  AnswerToFormField(Value(f, kFormSlot));
}

}  // namespace wl
