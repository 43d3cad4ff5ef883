#include <array>
#include <string>

#include "screens/edit_employee.h"
#include "screens/sub_screen_frame.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

constexpr std::array<std::string_view, 11> kSdiLwhLabels = {
    "0819072Employee SDI%: ", "0842079Max$: ",         "0919072Employer SDI%: ",
    "0942079Max$: ",          "1019072Maximum Earnings$: ", "1219021LWH 1 Table: ",
    "1319070LWH Value 1: ",   "1342070LWH Value 2: ",  "1519021LWH 2 Table: ",
    "1619070LWH Value 1: ",   "1642070LWH Value 2: ",
};
constexpr int kSdiLwhFirst = 35;
constexpr int kSdiLwhLast = 45;
constexpr int kAfterLocal1 = 41;  // the field after each local table field
constexpr int kAfterLocal2 = 44;

// Every amount is 9 characters wide, as YtdGross is: the 7-character fields hold up to
// 359999.99 with their high characters, and the window has room up to column 51.
constexpr std::array<std::string_view, 9> kYtdLabels = {
    "0830099YTD Gross $: ", "0930099YTD FWH   $: ", "1030099YTD SWH   $: ",
    "1130099YTD LWH 1 $: ", "1230099YTD LWH 2 $: ", "1330099YTD SDI   $: ",
    "1430099YTD SUI   $: ", "1530099YTD FICA  $: ", "1630099YTD MCARE $: ",
};
constexpr int kYtdFirst = 47;
constexpr int kYtdLast = 55;

constexpr KeyCode kDone = Key::kCtrlEnter;

// A local table code: a one-character code stands for that code with a leading "0". Tables 04
// and 05 are never valid here, whatever the tax file holds.
bool LocalTableValid(ScreenContext& ctx, std::string_view table) {
  std::string code = "0" + std::string(table);
  code = code.substr(code.size() - 2);
  bool found = LoadTaxTable(ctx.machine, ctx.tax, code) != 0;
  return found && code != "04" && code != "05";
}

// Checks the local table before the current slot when the form has just moved onto the field
// after it, and both tables (first, then second) when the user finishes. A refusal moves the
// user back to the table field and cancels the key.
KeyCode CheckLocalTables(ScreenContext& ctx, KeyCode k) {
  FormEngine& f = ctx.form;
  if (f.CurrentSlot != kAfterLocal1 && f.CurrentSlot != kAfterLocal2 && k != kDone) return k;
  if (k == kDone) f.CurrentSlot = kAfterLocal1;
  for (;;) {
    std::string_view table = SlotText(f, f.CurrentSlot - 1);
    if (!table.empty() && !LocalTableValid(ctx, table))
      return RefuseField(ctx, f.CurrentSlot - 1, "Please enter valid Local Table.");
    if (k != kDone || f.CurrentSlot == kAfterLocal2) return k;
    f.CurrentSlot = kAfterLocal2;
  }
}

// Every amount must fit its year-to-date field. Only the one just typed can fail (what the slots
// were given to show always fits), so the user goes back to it with "Please enter a valid
// amount." and the key that left it is dropped (Esc included, as the form engine does for a
// malformed number).
KeyCode CheckYtdAmounts(ScreenContext& ctx, KeyCode k) {
  FormEngine& f = ctx.form;
  for (int slot = kYtdFirst; slot <= kYtdLast; ++slot) {
    EmployeeRecord scratch;
    const EmployeeField field = kYtdFields[static_cast<std::size_t>(slot - kYtdFirst)];
    if (!WriteYtd(scratch, field, f.Slots[static_cast<std::size_t>(slot)].value))
      return RefuseField(ctx, slot, kValidAmountMessage);
  }
  return k;
}

}  // namespace

void EditSdiLwh(ScreenContext& ctx, EmployeeScreenState& state) {
  state.SdiLwhVisited = true;
  TextScreen& s = ctx.screen;
  RunSubScreenForm(
      ctx, kSdiLwhLabels, kSdiLwhFirst,
      [&] {
        DrawWindow(s, 5, 17, 19, 64, "Edit SDI/LWH");
        PutText(s, std::string(46, cp437::kHorizontal), 17, 18, s.FrameAttr);
        PutText(s, "Esc-Cancel", 18, 19, s.HintAttr);
        PutText(s, DoneHint(), 18, 50, s.HintAttr);
      },
      [&](KeyCode k) { return CheckLocalTables(ctx, k); });
  static_assert(kSdiLwhFirst + kSdiLwhLabels.size() - 1 == kSdiLwhLast);
}

void EditYtd(ScreenContext& ctx, EmployeeScreenState& state) {
  state.YtdVisited = true;
  TextScreen& s = ctx.screen;
  RunSubScreenForm(
      ctx, kYtdLabels, kYtdFirst,
      [&] {
        DrawWindow(s, 5, 28, 19, 53, "Edit Year to Date");
        PutText(s, std::string(24, cp437::kHorizontal), 17, 29, s.FrameAttr);
        PutText(s, DoneHint(), 18, 39, s.HintAttr);
      },
      [&](KeyCode k) { return CheckYtdAmounts(ctx, k); });
  static_assert(kYtdFirst + kYtdLabels.size() - 1 == kYtdLast);
}

}  // namespace wl
