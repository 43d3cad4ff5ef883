// The Pre-tax Deductions sub-screen of Edit Employee (Ctrl-D), on form slots 61 to 80: for each
// of the employee's two deductions, the taxes it is taken out before (eight Y/N questions, as the
// adjustment screen asks them) and its Form W-2 box 12 code. Typing the letter of a usual kind
// (401(k), 403(b), section 125, HSA, after tax) fills both in; the user may still change them.
#include <array>
#include <string>

#include "screens/edit_employee.h"
#include "screens/sub_screen_frame.h"
#include "tax/pretax_deductions.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

constexpr int kFirstSlot = 61;
constexpr int kSlotsPerDeduction = 10;  // kind, W-2 code, eight answers
constexpr int kLastSlot = kFirstSlot + 2 * kSlotsPerDeduction - 1;

// The slots of deduction 1 or 2.
struct DeductionSlots {
  int kind, code, answers;
  int amount, account;  // Edit Employee's own fields, shown in the heading
};
constexpr DeductionSlots kDeductions[] = {
    {kFirstSlot, kFirstSlot + 1, kDed1TaxAnswerSlot, 20, 21},
    {kFirstSlot + kSlotsPerDeduction, kFirstSlot + kSlotsPerDeduction + 1, kDed2TaxAnswerSlot, 22,
     23},
};

// Deduction 1 on the left, deduction 2 on the right, 37 columns further; the answers in the order
// of the mask's bits, two a row, as the adjustment screen has them.
constexpr std::array<std::string_view, 20> kLabels = {
    "090901>Kind: ",       "0924021W-2 Box 12: ",  "1009014FWH (Y/N): ",  "1026014SWH (Y/N): ",
    "1109014LWH (Y/N): ",  "1126014SDI (Y/N): ",   "1209014SUI (Y/N): ",  "1225014FUTA (Y/N): ",
    "1308014FICA (Y/N): ", "1324014MCARE (Y/N): ", "094601>Kind: ",       "0961021W-2 Box 12: ",
    "1046014FWH (Y/N): ",  "1063014SWH (Y/N): ",   "1146014LWH (Y/N): ",  "1163014SDI (Y/N): ",
    "1246014SUI (Y/N): ",  "1262014FUTA (Y/N): ",  "1345014FICA (Y/N): ", "1361014MCARE (Y/N): ",
};
constexpr int kHeadingCol = 8, kBlockStep = 37;
static_assert(kFirstSlot + kLabels.size() - 1 == kLastSlot);
static_assert(kDed1TaxAnswerSlot == kFirstSlot + 2 &&
              kDed2TaxAnswerSlot == kFirstSlot + kSlotsPerDeduction + 2);

// The window covers every field of Edit Employee's columns 4 to 77, so that none shows cut off
// beside it.
constexpr int kLeft = 3, kRight = 78;
constexpr int kInside = kRight - kLeft - 1;  // 74 columns between its sides
constexpr std::string_view kValidCodeMessage = "   Please enter a valid W-2 code.   ";
constexpr KeyCode kDone = Key::kCtrlEnter;

std::string& Value(FormEngine& f, int slot) {
  return f.Slots[static_cast<std::size_t>(slot)].value;
}

const DeductionSlots* DeductionOf(int slot) {
  for (const DeductionSlots& d : kDeductions)
    if (slot >= d.kind && slot < d.kind + kSlotsPerDeduction) return &d;
  return nullptr;
}

// The kind shows which usual kind the answers and the code make, a blank when they make none.
void ShowKind(FormEngine& f, const DeductionSlots& d) {
  uint16_t mask = 0;
  const char letter =
      MaskOfAnswers(f.Slots, d.answers, mask) ? PretaxKindLetter(mask, SlotText(f, d.code)) : ' ';
  Value(f, d.kind) = std::string(1, letter);
}

// Typing a kind's letter answers every question and sets the code for it.
void FillKind(FormEngine& f, const DeductionSlots& d) {
  const std::string_view typed = SlotText(f, d.kind);
  const PretaxKind* kind = typed.size() == 1 ? PretaxKindOf(typed[0]) : nullptr;
  if (!kind) return;
  for (int k = 0; k < kTaxMaskBits; ++k)
    Value(f, d.answers + k) = (kind->Mask >> k) & 1 ? "Y" : "N";
  Value(f, d.code) = std::string(kind->W2Code);
  f.Changed = true;
}

// A code is kept left-aligned; a blank one means none.
void AlignCode(std::string& v) {
  const std::size_t start = v.find_first_not_of(' ');
  v = start == std::string::npos ? std::string() : v.substr(start);
}

bool CodeOk(const FormEngine& f, int slot) {
  const std::string_view code = SlotText(f, slot);
  return code.empty() || IsW2Box12Code(code);
}

// After each field: a kind the user changed fills its deduction in; a W-2 code must be a box 12
// code when the user leaves it, whatever key leaves it; on done every code and every answer is
// checked. A refusal keeps the user in the field concerned.
KeyCode CheckFields(ScreenContext& ctx, KeyCode k, int left, const std::string& kind_on_entry) {
  FormEngine& f = ctx.form;
  if (const DeductionSlots* d = DeductionOf(left)) {
    if (left == d->kind && SlotText(f, left) != TrimRight(kind_on_entry)) FillKind(f, *d);
    if (left == d->code) {
      AlignCode(Value(f, left));
      if (!CodeOk(f, left)) return RefuseField(ctx, left, kValidCodeMessage);
    }
  }
  if (k == kDone) {
    for (const DeductionSlots& d : kDeductions) {
      if (!CodeOk(f, d.code)) return RefuseField(ctx, d.code, kValidCodeMessage);
      for (int slot = d.answers; slot < d.answers + kTaxMaskBits; ++slot) {
        const std::string_view a = SlotText(f, slot);
        if (a != "Y" && a != "N") return RefuseField(ctx, slot, kYesNoMessage);
      }
    }
  }
  return k;
}

std::string KindLegend() {
  std::string legend = "Kind:";
  for (const PretaxKind& k : PretaxKinds())
    legend += std::string(legend.size() > 5 ? "  " : " ") + k.Letter + " " + std::string(k.Name);
  return legend;
}

void PutCentred(TextScreen& s, std::string_view text, int row) {
  PutText(s, text, row, kLeft + 1 + (kInside - static_cast<int>(text.size())) / 2, s.TextAttr);
}

}  // namespace

void EditPretaxDeductions(ScreenContext& ctx, int deduction) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  for (const DeductionSlots& d : kDeductions) {
    ZeroBytesToBlanks(Value(f, d.code));
    AlignCode(Value(f, d.code));
    ShowKind(f, d);
  }

  const int start = deduction == 2 ? kDeductions[1].kind : kDeductions[0].kind;
  int editing = start;  // the field EditField edits next
  std::string kind_on_entry = Value(f, start);
  RunSubScreenForm(
      ctx, kLabels, kFirstSlot,
      [&] {
        DrawWindow(s, 5, kLeft, 19, kRight, "Pre-tax Deductions");
        for (int i = 0; i < 2; ++i) {
          const DeductionSlots& d = kDeductions[i];
          // The deduction as Edit Employee holds it: its amount and account suffix.
          std::string heading = "Deduction " + std::to_string(i + 1) + ": ";
          heading += Value(f, d.amount) + " " + Value(f, d.account);
          PutText(s, heading, 8, kHeadingCol + kBlockStep * i, s.TextAttr);
        }
        PutCentred(s, "Y: taken out before that tax, which is then figured on less", 15);
        PutCentred(s, KindLegend(), 16);
        PutText(s, std::string(kInside, cp437::kHorizontal), 17, kLeft + 1, s.FrameAttr);
        PutText(s, "Esc-Cancel", 18, kLeft + 2, s.HintAttr);
        PutText(s, DoneHint(), 18, kRight - 2 - static_cast<int>(DoneHint().size()), s.HintAttr);
      },
      [&](KeyCode k) {
        k = CheckFields(ctx, k, editing, kind_on_entry);
        for (const DeductionSlots& d : kDeductions) ShowKind(f, d);
        ShowForm(s, f);
        editing = f.CurrentSlot;
        kind_on_entry = Value(f, editing);
        return k;
      },
      start);
}

}  // namespace wl
