// The sub-screens of Edit Employee whose values are kept in WAGELINE.EMX rather than in the
// record: State Certificate (Ctrl-T, slots 81 to 90), the lines of the state and local
// certificates that the record has no field for, and Overtime and Tips (Ctrl-O, slots 91 to 94).
#include <array>
#include <string>

#include "screens/edit_employee.h"
#include "screens/sub_screen_frame.h"
#include "tax/certificate_lines.h"
#include "tax/overtime_tips.h"
#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

constexpr int kTipCodes = 2;
constexpr KeyCode kDone = Key::kCtrlEnter;

// One label per certificate line, in the order of CertificateLines(): Illinois and Indiana on the
// left, Connecticut and New York on the right, the values in columns 33 and 69.
constexpr std::array<std::string_view, kCertificateLineCount> kCertificateLabels = {
    "0805012IL-W-4 line 2, 65+/blind #: ", "1005022WH-4 line 6, dependents  #: ",
    "1105022WH-4 line 7, first year  #: ", "1205022WH-4 line 8, adopted     #: ",
    "1305079WH-4 line 10, county     $: ", "0841014No CT-W4 given       (Y/N): ",
    "0941079CT-W4 line 3, reduced    $: ", "1141022IT-2104 line 2, NYC      #: ",
    "1241079IT-2104 line 4, NYC      $: ", "1341079IT-2104 line 5, Yonkers  $: ",
};

constexpr std::array<std::string_view, 4> kOvertimeLabels = {
    "0815011Payrate that is FLSA overtime (1, 2, 3)   : ",
    "0915042Its multiple of the regular rate (1.5)    : ",
    "1215031Tipped occupation code (TTOC) 1           : ",
    "1315031Tipped occupation code (TTOC) 2           : ",
};
constexpr int kOvertimeRateSlot = kOvertimeFirstSlot;
constexpr int kOvertimeMultipleSlot = kOvertimeFirstSlot + 1;
constexpr int kTipCodeSlot = kOvertimeFirstSlot + 2;

constexpr std::string_view kValidCountMessage = "   Please enter a valid number.   ";
constexpr std::string_view kValidRateMessage = "   Please enter 1, 2, 3 or blank.   ";
constexpr std::string_view kValidMultipleMessage = "   Please enter 1.5 to 3.   ";
constexpr std::string_view kValidCodeMessage = "   Please enter a 3-digit code.   ";

std::string& Value(FormEngine& f, int slot) {
  return f.Slots[static_cast<std::size_t>(slot)].value;
}

// The text a line is kept as: a count without leading zeros, an amount as money text, Y; blank
// for a line not given.
std::string KeptText(const CertificateLine& line, std::string_view typed) {
  int32_t value = 0;
  bool given = false;
  if (!ParseCertificateValue(line, typed, value, given) || !given) return std::string();
  switch (line.Kind) {
    case CertificateKind::kCount:
      return std::to_string(value);
    case CertificateKind::kAmount:
      return CentsToText(value);
    case CertificateKind::kYesNo:
      return "Y";
  }
  return std::string();
}

bool CertificateSlotOk(FormEngine& f, int slot) {
  const CertificateLine& line =
      CertificateLines()[static_cast<std::size_t>(slot - kCertificateFirstSlot)];
  int32_t value = 0;
  bool given = false;
  return ParseCertificateValue(line, SlotText(f, slot), value, given);
}

std::string_view CertificateMessage(int slot) {
  const CertificateLine& line =
      CertificateLines()[static_cast<std::size_t>(slot - kCertificateFirstSlot)];
  return line.Kind == CertificateKind::kAmount  ? kValidAmountMessage
         : line.Kind == CertificateKind::kYesNo ? kYesNoMessage
                                                : kValidCountMessage;
}

bool IsCertificateSlot(int slot) {
  return slot >= kCertificateFirstSlot &&
         slot < kCertificateFirstSlot + static_cast<int>(kCertificateLineCount);
}

// The line just left must read; on done every line must.
KeyCode CheckCertificate(ScreenContext& ctx, KeyCode k, int left) {
  FormEngine& f = ctx.form;
  if (IsCertificateSlot(left) && !CertificateSlotOk(f, left))
    return RefuseField(ctx, left, CertificateMessage(left));
  if (k != kDone) return k;
  for (int slot = kCertificateFirstSlot; IsCertificateSlot(slot); ++slot)
    if (!CertificateSlotOk(f, slot)) return RefuseField(ctx, slot, CertificateMessage(slot));
  return k;
}

bool OvertimeSlotOk(FormEngine& f, int slot, std::string_view& message) {
  const std::string_view v = SlotText(f, slot);
  int rate = 0;
  int32_t multiple = 0;
  switch (slot) {
    case kOvertimeRateSlot:
      message = kValidRateMessage;
      return ParseOvertimeRate(v, rate);
    case kOvertimeMultipleSlot:
      message = kValidMultipleMessage;
      return ParseOvertimeMultiple(v, multiple);
    default:
      message = kValidCodeMessage;
      return v.empty() || IsTipOccupationCode(v);
  }
}

KeyCode CheckOvertime(ScreenContext& ctx, KeyCode k, int left) {
  std::string_view message;
  if (left >= kOvertimeFirstSlot && left <= kOvertimeLastSlot &&
      !OvertimeSlotOk(ctx.form, left, message))
    return RefuseField(ctx, left, message);
  if (k != kDone) return k;
  for (int slot = kOvertimeFirstSlot; slot <= kOvertimeLastSlot; ++slot)
    if (!OvertimeSlotOk(ctx.form, slot, message)) return RefuseField(ctx, slot, message);
  return k;
}

}  // namespace

void UnpackExtras(const EmployeeExtras& extras, FormSlots& slots) {
  const std::span<const CertificateLine> lines = CertificateLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string v(extras.Get(lines[i].Key));
    if (lines[i].Kind == CertificateKind::kYesNo && v.empty()) v = "N";
    slots[static_cast<std::size_t>(kCertificateFirstSlot) + i].value = v;
  }
  slots[kOvertimeRateSlot].value = std::string(extras.Get(kOvertimeRateKey));
  slots[kOvertimeMultipleSlot].value = std::string(extras.Get(kOvertimeMultipleKey));
  // The codes as kept ("102,101"); a kept value that does not split into codes shows whole in the
  // first field, where the window refuses it.
  std::string_view codes = extras.Get(kTipOccupationsKey);
  for (int i = 0; i < kTipCodes; ++i) {
    const std::size_t comma = codes.find(',');
    const bool last = i == kTipCodes - 1;
    slots[static_cast<std::size_t>(kTipCodeSlot + i)].value =
        std::string(last ? codes : codes.substr(0, comma));
    codes = comma == std::string_view::npos || last ? std::string_view() : codes.substr(comma + 1);
  }
}

void PackExtras(const FormSlots& slots, EmployeeExtras& extras) {
  auto text = [&](int slot) {
    std::string_view v = TrimRight(slots[static_cast<std::size_t>(slot)].value);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return std::string(v);
  };
  const std::span<const CertificateLine> lines = CertificateLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string typed = text(kCertificateFirstSlot + static_cast<int>(i));
    // A line that does not read (only a damaged file can hold one: the window refuses to be left
    // with one) is kept as it stands, so that it is still refused at paying.
    int32_t value = 0;
    bool given = false;
    extras.Set(lines[i].Key, ParseCertificateValue(lines[i], typed, value, given)
                                 ? KeptText(lines[i], typed)
                                 : typed);
  }
  extras.Set(kOvertimeRateKey, text(kOvertimeRateSlot));
  extras.Set(kOvertimeMultipleKey, text(kOvertimeMultipleSlot));
  std::string codes;
  for (int i = 0; i < kTipCodes; ++i) {
    const std::string code = text(kTipCodeSlot + i);
    if (code.empty()) continue;
    if (!codes.empty()) codes += ',';
    codes += code;
  }
  extras.Set(kTipOccupationsKey, codes);
}

void EditStateCertificate(ScreenContext& ctx, int start) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  for (int slot = kCertificateFirstSlot; IsCertificateSlot(slot); ++slot)
    ZeroBytesToBlanks(Value(f, slot));
  int editing = IsCertificateSlot(start) ? start : kCertificateFirstSlot;
  RunSubScreenForm(
      ctx, kCertificateLabels, kCertificateFirstSlot,
      [&] {
        // Over every field of Edit Employee's columns 4 to 77, as the Pre-tax Deductions window.
        DrawWindow(s, 5, 3, 19, 78, "State Certificate");
        PutText(s, "#: a number; $: an amount a pay (IT-2104 4, 5: extra", 15, 5, s.TextAttr);
        PutText(s, "withholding). Blank: the line is not on the employee's form.", 16, 5,
                s.TextAttr);
        PutText(s, std::string(74, cp437::kHorizontal), 17, 4, s.FrameAttr);
        PutText(s, "Esc-Cancel", 18, 5, s.HintAttr);
        PutText(s, DoneHint(), 18, 76 - static_cast<int>(DoneHint().size()), s.HintAttr);
      },
      [&](KeyCode k) {
        k = CheckCertificate(ctx, k, editing);
        editing = f.CurrentSlot;
        return k;
      },
      editing);
  static_assert(kCertificateFirstSlot + kCertificateLabels.size() - 1 == kCertificateLastSlot);
}

void EditOvertimeTips(ScreenContext& ctx) {
  TextScreen& s = ctx.screen;
  FormEngine& f = ctx.form;
  for (int slot = kOvertimeFirstSlot; slot <= kOvertimeLastSlot; ++slot)
    ZeroBytesToBlanks(Value(f, slot));
  int editing = kOvertimeFirstSlot;
  RunSubScreenForm(
      ctx, kOvertimeLabels, kOvertimeFirstSlot,
      [&] {
        DrawWindow(s, 5, 12, 19, 69, "Overtime and Tips");
        PutText(s, "The half of the regular rate is qualified overtime.", 10, 15, s.TextAttr);
        PutText(s, "Codes of IRS.gov/TippedOccupations; 000: none of them.", 14, 15, s.TextAttr);
        PutText(s, "Cash tips are entered when paying (Ctrl-T).", 15, 15, s.TextAttr);
        PutText(s, std::string(56, cp437::kHorizontal), 17, 13, s.FrameAttr);
        PutText(s, "Esc-Cancel", 18, 14, s.HintAttr);
        PutText(s, DoneHint(), 18, 55, s.HintAttr);
      },
      [&](KeyCode k) {
        k = CheckOvertime(ctx, k, editing);
        editing = f.CurrentSlot;
        return k;
      });
  static_assert(kOvertimeFirstSlot + kOvertimeLabels.size() - 1 == kOvertimeLastSlot);
}

}  // namespace wl
