#include "ui/form_engine.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ui/cp437.h"
#include "ui/number_text.h"
#include "ui/windows.h"

namespace wl {

namespace {

int TwoDigits(std::string_view label, std::size_t at) {
  if (label.size() < at + 2) return 0;
  char a = label[at], b = label[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return (a - '0') * 10 + (b - '0');
}

// The slot index kept inside the table, whatever a screen left in the engine state.
int SafeSlot(int slot) { return std::clamp(slot, 0, kFormSlotCount - 1); }

// The value cut or padded with blanks to exactly `width` characters.
std::string Fit(std::string_view value, int width) {
  std::string v(value.substr(0, static_cast<std::size_t>(width)));
  v.resize(static_cast<std::size_t>(width), ' ');
  return v;
}

bool IsNumericType(int type) {
  return type == FieldTypes::kNumber || type == FieldTypes::kMoney ||
         type == FieldTypes::kAmountOrPercent;
}

// Whether the amount ScaledValue reads from `text` fits in 32 bits. ScaledValue keeps only the
// low 32 bits, so a larger amount would be written back as a different number.
bool AmountFits(std::string_view text, int places) {
  std::size_t point = text.find('.');
  std::string t(TrimRight(text));
  t.append(static_cast<std::size_t>(places), '0');
  if (point != std::string_view::npos)
    t = t.substr(0, point) + t.substr(point + 1, static_cast<std::size_t>(places));
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = i < t.size() && t[i] == '-';
  if (negative) ++i;
  const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                 : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t value = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  return true;
}

// Row 21 after a message: the middle is blanked and the screen's own hint comes back.
void ClearMessageRow(TextScreen& s, const FormEngine& f) {
  PutText(s, std::string(50, ' '), 21, 15, s.TextAttr);
  if (f.FormKind == FormKinds::kEditEmployee) {
    CenterText(s, 21, 2, 79, f.BottomHint, s.HintAttr);
  } else if (f.FormKind == FormKinds::kComputePayroll || f.FormKind == FormKinds::kAdjustments) {
    PutText(s, WriteCheckHint(), 21, 59, s.HintAttr);
  }
}

void SetEditCursor(TextScreen& s, const FormEngine& f) {
  const uint8_t end = s.CursorEndLine;
  if (f.InsertMode) {
    SetCursorShape(s, 0, end);
  } else {
    SetCursorShape(s, static_cast<uint8_t>(end >= 2 ? end - 2 : 0), end);
  }
  ShowCursor(s);
}

bool EndsEdit(KeyCode k) {
  switch (k) {
    case Key::kEsc:
    case Key::kUp:
    case Key::kDown:
    case Key::kTab:
    case Key::kShiftTab:
    case Key::kCtrlEnter:
    case Key::kCtrlL:
    case Key::kCtrlS:
    case Key::kF10:
      return true;
    default:
      return false;
  }
}

// Removes the character at `at`; the rest moves one place left and a blank fills the end.
void RemoveAt(std::string& v, std::size_t at) {
  v.erase(at, 1);
  v.push_back(' ');
}

}  // namespace

FieldSpec ParseFieldSpec(std::string_view label) {
  FieldSpec spec;
  if (label.size() < 7) return spec;
  spec.Row = TwoDigits(label, 0);
  spec.Col = TwoDigits(label, 2);
  spec.Width = TwoDigits(label, 4);
  spec.Type = label[6];
  spec.FieldType = static_cast<unsigned char>(spec.Type) - '0';
  spec.Caption = label.substr(7);
  return spec;
}

std::string_view AcceptedCharacters(int field_type) {
  switch (field_type) {
    case FieldTypes::kNumber:
    case FieldTypes::kMoney:
    case FieldTypes::kSsn:
      return "0123456789.- ";
    case FieldTypes::kGrossNet:
      return "GN";
    case FieldTypes::kYesNo:
      return "YN";
    case FieldTypes::kFilingStatus:
      return "MSH";
    case FieldTypes::kPayPeriod:
      return "DWBSMQY";
    case FieldTypes::kSeven:
      return "BA ";
    case FieldTypes::kSdiBasis:
      return "GH";
    case FieldTypes::kAmountOrPercent:
      return "0123456789.-% ";
    case FieldTypes::kDate:
      return "0123456789/- ";
    case FieldTypes::kDeductionKind:
      return "KBCHN ";
    default:
      return {};
  }
}

bool UpperCases(int field_type) {
  return field_type != FieldTypes::kText && field_type != FieldTypes::kDate &&
         field_type != FieldTypes::kAccountSuffix;
}

std::string WriteCheckHint() { return "Ctrl" + std::string(cp437::kEnterSymbol) + " Write Check"; }

std::string DoneLine() {
  return "Esc-Cancel" + std::string(52, ' ') + "Ctrl" + std::string(cp437::kEnterSymbol) + " Done";
}

std::string_view SlotText(const FormEngine& f, int slot) {
  if (slot < 0 || slot >= kFormSlotCount) return {};
  return TrimRight(f.Slots[static_cast<std::size_t>(slot)].value);
}

void ClearForm(FormEngine& f) {
  for (FormField& field : f.Slots) {
    field.label.clear();
    field.value.clear();
  }
}

void ShowForm(TextScreen& s, FormEngine& f) {
  const int first = SafeSlot(f.FirstSlot), last = SafeSlot(f.LastSlot);
  for (int i = first; i <= last; ++i) {
    FormField& field = f.Slots[static_cast<std::size_t>(i)];
    FieldSpec spec = ParseFieldSpec(field.label);
    PutText(s, spec.Caption, spec.Row, spec.Col, s.TextAttr);
    field.value = Fit(field.value, spec.Width);
    PutText(s, field.value, spec.Row, spec.ValueCol(), s.HintAttr);
  }
}

void StartForm(TextScreen& s, FormEngine& f, int first, int last) {
  f.FirstSlot = static_cast<int16_t>(first);
  f.LastSlot = static_cast<int16_t>(last);
  ShowForm(s, f);
  f.CurrentSlot = static_cast<int16_t>(first);
  f.InsertMode = false;
  f.Changed = false;
}

KeyCode EditLine(TextScreen& s, FormEngine& f, const FieldSpec& spec, std::string& value) {
  const int w = spec.Width;
  const int row = spec.Row, col = spec.ValueCol();
  const uint8_t attr = s.HintAttr;
  const int type = spec.FieldType;
  value = Fit(value, w);
  int p = 0;

  const uint32_t saved_cursor = ReadCursor(s);
  SetEditCursor(s, f);

  // An account suffix belongs to the amount in the slot before it: explain it when there is one.
  if (type == FieldTypes::kAccountSuffix && !SlotText(f, f.CurrentSlot - 1).empty()) {
    PutText(s, kAccountHint, 21, 17, s.FillAttr);
    f.MessageShown = true;
  }

  KeyCode k = Key::kNone;
  for (;;) {
    PutText(s, value, row, col, attr);
    MoveCursor(s, row, col + p);
    k = WaitKeyCode(s);
    if (f.MessageShown) ClearMessageRow(s, f);
    bool leave = false;
    if (f.FormKind == FormKinds::kEditEmployee &&
        (k == Key::kCtrlY || k == Key::kCtrlS || k == Key::kCtrlW || k == Key::kCtrlD ||
         k == Key::kCtrlT || k == Key::kCtrlO || k == Key::kCtrlB)) {
      leave = true;
    } else if (f.FormKind == FormKinds::kComputePayroll && k == Key::kCtrlT) {
      leave = true;  // the cash tips window
    } else if (EndsEdit(k) || k == Key::kEnter) {
      leave = true;
    } else {
      switch (k) {
        case Key::kLeft:
          if (p == 0) Tone(s);
          else --p;
          break;
        case Key::kRight:
          if (p == w) Tone(s);
          else ++p;
          break;
        case Key::kHome:
          p = 0;
          break;
        case Key::kEnd:
          p = static_cast<int>(TrimRight(value).size());
          break;
        case Key::kBackspace:
        case 128:
          if (p == 0) {
            Tone(s);
          } else {
            --p;
            RemoveAt(value, static_cast<std::size_t>(p));
            f.Changed = true;
          }
          break;
        case Key::kCtrlBackspace:
          value.assign(static_cast<std::size_t>(w), ' ');
          p = 0;
          f.Changed = true;
          break;
        case Key::kDel:
          if (p < w) {
            RemoveAt(value, static_cast<std::size_t>(p));
            f.Changed = true;
          }
          break;
        case Key::kIns:
          f.InsertMode = !f.InsertMode;
          SetEditCursor(s, f);
          break;
        default:
          if (k >= 32 && k <= 126) {
            char ch = static_cast<char>(k);
            f.MessageShown = false;
            if (UpperCases(type) && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            std::string_view set = AcceptedCharacters(type);
            if (!set.empty() && set.find(ch) == std::string_view::npos) {
              FormMessage(s, f, "   Please enter only '" + std::string(set) + "'   ");
            } else if (p < w) {
              if (f.InsertMode) {
                value.insert(static_cast<std::size_t>(p), 1, ' ');
                value.resize(static_cast<std::size_t>(w));
              }
              value[static_cast<std::size_t>(p)] = ch;
              PutText(s, std::string_view(&value[static_cast<std::size_t>(p)], 1), row, col + p,
                      attr);
              ++p;
              f.Changed = true;
            }
          } else {
            Tone(s);
          }
          break;
      }
    }
    if (!leave) continue;
    // A numeric field is left only when its text is a well-formed number; the key that tried to
    // leave is dropped.
    if (IsNumericType(type) &&
        (CheckNumberText(value) || (type == FieldTypes::kMoney && !AmountFits(value, 2)))) {
      FormMessage(s, f, kValidAmountMessage);
      continue;
    }
    break;
  }

  if (type == FieldTypes::kMoney) {
    Money cents = ScaledValue(value, 2);
    if (cents != 0) value = Fit(CentsToText(cents), w);
  }
  PutText(s, value, row, col, attr);
  HideCursor(s);
  RestoreCursor(s, saved_cursor);
  return k;
}

KeyCode EditField(TextScreen& s, FormEngine& f) {
  const int first = SafeSlot(f.FirstSlot);
  const int last = std::max(first, SafeSlot(f.LastSlot));
  int current = std::clamp(static_cast<int>(f.CurrentSlot), first, last);
  f.CurrentSlot = static_cast<int16_t>(current);
  FormField& field = f.Slots[static_cast<std::size_t>(current)];
  const std::string label = field.label;  // the field's caption points into this copy
  FieldSpec spec = ParseFieldSpec(label);
  std::string value = field.value;
  KeyCode k = EditLine(s, f, spec, value);
  field.value = value;

  switch (k) {
    case Key::kTab:
    case Key::kDown:
      current = current + 1 > last ? first : current + 1;
      break;
    case Key::kEnter:
      if (current + 1 > last) {
        current = first;
        k = Key::kCtrlEnter;
      } else {
        ++current;
      }
      break;
    case Key::kUp:
    case Key::kShiftTab:
      current = current - 1 < first ? last : current - 1;
      break;
    case Key::kF10:
      k = Key::kCtrlEnter;
      break;
    default:
      break;
  }
  f.CurrentSlot = static_cast<int16_t>(current);
  return k;
}

void FormMessage(TextScreen& s, FormEngine& f, std::string_view text) {
  Tone(s);
  f.MessageShown = true;
  CenterText(s, 21, 2, 79, text, s.FillAttr);
}

KeyCode LeaveFormPrompt(TextScreen& s) {
  int choice = ChoiceMenu(s, "Leaving Transaction", "1. Record changes and leave",
                          "2. Cancel changes and leave");
  return choice == 1 ? Key::kCtrlEnter : Key::kEsc;
}

}  // namespace wl
