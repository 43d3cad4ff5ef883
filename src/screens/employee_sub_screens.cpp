#include <algorithm>
#include <array>
#include <limits>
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

// Each tax's wages, in their slots' order (the bit order of the tax masks), right of the
// year-to-date amounts, 9 characters each as YtdGross.
constexpr std::array<std::string_view, 8> kWagesLabels = {
    "0957099FWH   $: ", "1057099SWH   $: ", "1157099LWH   $: ", "1257099SDI   $: ",
    "1357099SUI   $: ", "1457099FUTA  $: ", "1557099FICA  $: ", "1657099MCARE $: ",
};
static_assert(kWagesFirstSlot + kWagesLabels.size() - 1 == kWagesLastSlot);
// The window: rows 5 to 19 as Edit Year to Date's, in columns 54 to 78 beside it.
constexpr int kWagesLeft = 54;
constexpr int kWagesRight = 78;
constexpr int kWagesNoteCol = 55;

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

// Each wage typed must be an amount of 0 or more (a blank one is 0).
KeyCode CheckWages(ScreenContext& ctx, KeyCode k) {
  FormEngine& f = ctx.form;
  for (int slot = kWagesFirstSlot; slot <= kWagesLastSlot; ++slot)
    if (ScaledValue(f.Slots[static_cast<std::size_t>(slot)].value, 2) < 0)
      return RefuseField(ctx, slot, kValidAmountMessage);
  return k;
}

// The window's frame, its two lines of what the wages stand on, and its hint.
void DrawWagesWindow(ScreenContext& ctx, std::string_view title) {
  TextScreen& s = ctx.screen;
  DrawWindow(s, 5, kWagesLeft, 19, kWagesRight, title);
  // Row 8, beside the year-to-date gross: what the wages stand on when it is not the journal
  // alone.
  const EmployeeWages& w = *ctx.wages;
  std::string note;
  if (!w.FromJournal && w.Unexplained != 0) {
    note = "Gross counts for each";  // no line gives the employee's wages: today's rule
  } else if (w.Unexplained != 0) {
    note = "Off-journal" + RightJustify(MoneyFieldText(w.Unexplained), 11);
  }
  PutText(s, note, 8, kWagesNoteCol, s.TextAttr);
  PutText(s, std::string(kWagesRight - kWagesLeft - 1, cp437::kHorizontal), 17, kWagesLeft + 1,
          s.FrameAttr);
  PutText(s, DoneHint(), 18, 60, s.HintAttr);
}

bool WagesShown(const ScreenContext& ctx) { return ctx.wages != nullptr && ctx.wages->Shown; }

}  // namespace

void UnpackWages(const EmployeeWages& wages, FormSlots& slots) {
  for (std::size_t i = 0; i < kTaxItemCount; ++i)
    slots[kWagesFirstSlot + i].value = wages.Shown ? CentsToText(wages.After[i]) : std::string();
}

void PackWages(const FormSlots& slots, EmployeeWages& wages) {
  if (!wages.Shown) return;
  for (std::size_t i = 0; i < kTaxItemCount; ++i)
    wages.After[i] = ScaledValue(slots[kWagesFirstSlot + i].value, 2);
}

void EditOpeningBalances(ScreenContext& ctx) {
  if (!WagesShown(ctx)) {
    MessageBox(ctx.screen, "Attention!", "Opening Balances Are Kept", "For Employees Only.");
    return;
  }
  RunSubScreenForm(
      ctx, kWagesLabels, kWagesFirstSlot, [&] { DrawWagesWindow(ctx, "Opening Balances"); },
      [&](KeyCode k) { return CheckWages(ctx, k); });
}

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
  FormEngine& f = ctx.form;
  const bool wages = WagesShown(ctx);
  // Each tax's wages stand beside the totals, in a window of their own that Tab from the last
  // total (or Shift-Tab from the first) moves into and out of; done or Esc in either closes both.
  // A change of the gross moves every tax's wages by as much: it counts for every tax unless the
  // user types otherwise there.
  Money last_gross = ScaledValue(SlotText(f, kYtdFirst), 2);
  auto follow_gross = [&] {
    const Money gross = ScaledValue(SlotText(f, kYtdFirst), 2);
    if (!wages || gross == last_gross) return;
    const int64_t change = int64_t{gross} - last_gross;
    last_gross = gross;
    for (int slot = kWagesFirstSlot; slot <= kWagesLastSlot; ++slot) {
      std::string& v = f.Slots[static_cast<std::size_t>(slot)].value;
      v = CentsToText(static_cast<Money>(
          std::clamp<int64_t>(ScaledValue(v, 2) + change, 0, std::numeric_limits<Money>::max())));
    }
    const int16_t first = f.FirstSlot, last = f.LastSlot;
    f.FirstSlot = kWagesFirstSlot;
    f.LastSlot = kWagesLastSlot;
    ShowForm(s, f);
    f.FirstSlot = first;
    f.LastSlot = last;
  };
  // The wages' window from `start`: the key that closes both windows, or 0 back in the totals.
  auto in_wages = [&](int start) -> KeyCode {
    f.FirstSlot = kWagesFirstSlot;
    f.LastSlot = kWagesLastSlot;
    f.CurrentSlot = static_cast<int16_t>(start);
    int left = start;
    for (;;) {
      const KeyCode k = CheckWages(ctx, EditField(s, f));
      if (k == Key::kEsc || k == kDone) return k;
      const bool forward = k == Key::kTab || k == Key::kDown;
      const bool back = k == Key::kShiftTab || k == Key::kUp;
      if ((forward && left == kWagesLastSlot) || (back && left == kWagesFirstSlot)) {
        f.FirstSlot = kYtdFirst;
        f.LastSlot = kYtdLast;
        f.CurrentSlot = static_cast<int16_t>(forward ? kYtdFirst : kYtdLast);
        return Key::kNone;
      }
      left = f.CurrentSlot;
    }
  };
  int left = kYtdFirst;
  RunSubScreenForm(
      ctx, kYtdLabels, kYtdFirst,
      [&] {
        DrawWindow(s, 5, 28, 19, 53, "Edit Year to Date");
        PutText(s, std::string(24, cp437::kHorizontal), 17, 29, s.FrameAttr);
        PutText(s, DoneHint(), 18, 39, s.HintAttr);
        if (!wages) return;
        DrawWagesWindow(ctx, "Each Tax's Wages");
        for (std::size_t i = 0; i < kWagesLabels.size(); ++i)
          f.Slots[kWagesFirstSlot + i].label = std::string(kWagesLabels[i]);
        f.FirstSlot = kWagesFirstSlot;
        f.LastSlot = kWagesLastSlot;
        ShowForm(s, f);
      },
      [&](KeyCode k) {
        k = CheckYtdAmounts(ctx, k);
        follow_gross();
        const bool forward = k == Key::kTab || k == Key::kDown;
        const bool back = k == Key::kShiftTab || k == Key::kUp;
        if (wages && ((forward && left == kYtdLast) || (back && left == kYtdFirst)))
          k = in_wages(forward ? kWagesFirstSlot : kWagesLastSlot);
        left = f.CurrentSlot;
        return k;
      });
  static_assert(kYtdFirst + kYtdLabels.size() - 1 == kYtdLast);
}

}  // namespace wl
