// TILLBOX's check-writing screen: the check form, the split-transaction window, the questions
// about names missing from the list, and the recording of a check in the register.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "host/tillbox_internal.h"
#include "ui/cp437.h"

namespace wl::tillbox {

namespace {

// The split window: rows 11 to 23, eight lines visible from row 13. The columns leave column 36
// free, so the cursor never stands where it would mean a question of ours.
constexpr int kSplitTop = 11;
constexpr int kSplitBottom = 23;
constexpr int kSplitFirstRow = 13;
constexpr int kSplitVisible = 8;
constexpr int kSplitCol[kSplitColumnCount] = {5, 37, 65};
constexpr int kSplitWidth[kSplitColumnCount] = {29, 27, 12};
constexpr std::size_t kSplitMax[kSplitColumnCount] = {48, 40, 10};
constexpr FieldKind kSplitKind[kSplitColumnCount] = {FieldKind::kText, FieldKind::kText,
                                                     FieldKind::kAmount};

// Amounts are at most 10 characters ("9999999.99"), so each fits a 32-bit count of cents; a
// check's total must stay within the same bound.
constexpr int64_t kMaxCheckCents = 999999999;

constexpr const char* kSplitPlaceholder = "--- Split ---";

TextField MakeField(int row, int col, int width, std::size_t max, FieldKind kind) {
  TextField f;
  f.row = row;
  f.col = col;
  f.width = width;
  f.max = max;
  f.kind = kind;
  return f;
}

bool Accepts(FieldKind kind, char c) {
  switch (kind) {
    case FieldKind::kAmount:
      return (c >= '0' && c <= '9') || c == '.' || c == '-';
    case FieldKind::kDate:
      return (c >= '0' && c <= '9') || c == '/';
    case FieldKind::kText:
      return true;
  }
  return false;
}

std::string Trimmed(std::string_view text) {
  std::size_t a = text.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(TrimRight(text.substr(a)));
}

bool LineUsed(const SplitLine& line) {
  return std::any_of(line.begin(), line.end(),
                     [](const TextField& f) { return !Trimmed(f.value).empty(); });
}

bool HasSplit(const Check& c) { return std::any_of(c.split.begin(), c.split.end(), LineUsed); }

int64_t SplitTotal(const Check& c) {
  int64_t total = 0;
  for (const SplitLine& line : c.split) total += ScaledValue(line[kSplitAmount].value, 2);
  return total;
}

std::string TotalText(int64_t cents) {
  if (cents < -kMaxCheckCents || cents > kMaxCheckCents) return "*****";
  return CentsToText(static_cast<Money>(cents));
}

bool IsAddressLine(int field) { return field >= kAddress1 && field <= kAddress4; }

bool ReadOnly(const Tillbox& t, int field) {
  return (field == kAmountField || field == kCategoryField) && HasSplit(t.Form);
}

// --- Drawing ------------------------------------------------------------------------------------

void DrawCheckField(Tillbox& t, int id, uint8_t attr) {
  TextField& f = t.Form.fields[static_cast<std::size_t>(id)];
  if (id == kCategoryField && HasSplit(t.Form)) {
    std::string shown(kSplitPlaceholder);
    shown.resize(static_cast<std::size_t>(f.width), ' ');
    PutText(t.Screen, shown, f.row, f.col, attr);
    return;
  }
  DrawField(t.Screen, f, attr);
}

// The amount once more on the dollars line, filled with stars against alteration.
void DrawWrittenAmount(Tillbox& t) {
  const TextField& amount = t.Form.fields[kAmountField];
  std::string text =
      Trimmed(amount.value).empty() ? std::string() : TotalText(ScaledValue(amount.value, 2));
  std::string line =
      text.empty() ? std::string(60, ' ') : std::string(60 - text.size(), '*') + text;
  PutText(t.Screen, line, 9, 6, t.Colours.Label);
}

void DrawLastRow(Tillbox& t) {
  TextScreen& s = t.Screen;
  const int last = s.ScreenRows;
  PutLine(s, last, 1, " Checking", t.Colours.HintBar);
  PutText(s, "Mode: ", last, 17, t.Colours.HintBar);
  PutText(s, t.ElectronicPay ? "Paying online" : "Check", last, 23, t.Colours.HintBar);
  PutText(s, "Business Account", last, 62, t.Colours.HintBar);
}

void DrawCheckScreen(Tillbox& t) {
  TextScreen& s = t.Screen;
  const Scheme& c = t.Colours;
  RefreshScreenRows(s);
  for (int r = 1; r <= s.ScreenRows; ++r)
    PutText(s, std::string(kScreenColumns, ' '), r, 1, c.Screen);
  PutLine(s, 1, 1, "", c.TopBar);
  PutText(s, "Esc Menu", 1, 2, c.TopBar);
  PutText(s, "Tab Field", 1, 12, c.TopBar);
  PutText(s, "^S  Split", 1, 28, c.TopBar);
  PutText(s, "F9  E-Pay", 1, 38, c.TopBar);
  PutText(s, "F10 Record", 1, 54, c.TopBar);
  PutText(s, "^D  Delete", 1, 67, c.TopBar);
  PutText(s, "Write Checks", 2, 2, c.Screen);

  DrawBox(s, 4, 3, 15, 78, c.Label);
  PutText(s, "Tillbox Business Checking", 5, 6, c.Label);
  PutText(s, "Date", 5, 46, c.Label);
  PutText(s, "Pay to the", 6, 6, c.Label);
  PutText(s, "Order of", 7, 6, c.Label);
  PutText(s, "$", 7, 60, c.Label);
  PutText(s, "Ref #", 8, 56, c.Label);
  PutText(s, "Dollars", 9, 69, c.Label);
  PutText(s, "Address", 10, 6, c.Label);
  if (t.Options.MessageLine) PutText(s, "Msg", 11, 48, c.Label);
  PutText(s, "Memo", 14, 6, c.Label);
  PutText(s, "Category", 20, 4, c.Screen);
  DrawWrittenAmount(t);
  for (int id = 0; id < kCheckFieldCount; ++id) {
    if (id == kMessageField && !t.Options.MessageLine) continue;
    DrawCheckField(t, id, c.Field);
  }
  DrawLastRow(t);
}

// --- Questions about names ----------------------------------------------------------------------

bool Known(const Tillbox& t, std::string_view name) {
  return std::find(t.Names.begin(), t.Names.end(), name) != t.Names.end();
}

// The host's question about a name it does not hold: the cursor waits at (16, 36) for a category
// or an account and at (10, 16) for a class. True when the user added the name.
bool AskToAdd(Tillbox& t, std::string_view title, const std::string& name, bool class_question) {
  TextScreen& s = t.Screen;
  const uint8_t attr = t.Colours.Window;
  const int top = class_question ? 7 : 13;
  const int bottom = class_question ? 12 : 18;
  const int left = class_question ? 3 : 8;
  const int right = class_question ? 45 : 66;
  const std::string prompt = class_question ? "Add (Y/N)? " : "Add it to the list (Y/N)? ";
  const int prompt_row = class_question ? 10 : 16;
  const int prompt_col = class_question ? 5 : 10;

  std::string saved = SaveScreenRows(s, top, bottom);
  DrawBox(s, top, left, bottom, right, attr);
  PutText(s, title, top + 1, left + 2, attr);
  PutText(s, name.substr(0, static_cast<std::size_t>(right - left - 3)), top + 2, left + 2, attr);
  PutText(s, prompt, prompt_row, prompt_col, attr);
  MoveCursor(s, prompt_row, prompt_col + static_cast<int>(prompt.size()));
  // Keys typed ahead belong to the entry the question interrupts: they are not answers.
  while (!KeyboardBufferEmpty(s)) ReadKeyCode(s);
  Tone(s);
  bool add = false;
  for (;;) {
    KeyCode k = WaitKeyCode(s);
    if (k == 'Y' || k == 'y') {
      add = true;
      break;
    }
    if (k == 'N' || k == 'n' || k == Key::kEsc) break;
    Tone(s);
  }
  RestoreScreenRows(s, top, saved);
  if (add) {
    t.Names.push_back(name);
    if (!AppendName(t.m.dos(), name))
      Message(t, "The list of names could not be saved;", "the name holds until Tillbox ends.");
  }
  return add;
}

// A category ("Payroll:Gross") or an account ("[Payroll-FWH]"), optionally followed by "/" and a
// class: each part must be in the list, or be added to it. False when the user declined.
bool CheckNames(Tillbox& t, std::string_view text) {
  std::size_t slash = text.find('/');
  std::string name = Trimmed(text.substr(0, slash));
  std::string cls =
      slash == std::string_view::npos ? std::string() : Trimmed(text.substr(slash + 1));
  if (!name.empty() && !Known(t, name)) {
    bool account = name.front() == '[';
    if (!AskToAdd(t, account ? "Account not in the list:" : "Category not in the list:", name,
                  false))
      return false;
  }
  if (!cls.empty() && !Known(t, "/" + cls)) {
    if (!AskToAdd(t, "Class not in the list:", "/" + cls, true)) return false;
  }
  return true;
}

// --- The split window
// -----------------------------------------------------------------------------

void DrawSplitLines(Tillbox& t, int top) {
  for (int i = 0; i < kSplitVisible; ++i) {
    SplitLine& line = t.Form.split[static_cast<std::size_t>(top + i)];
    for (TextField& f : line) {
      f.row = kSplitFirstRow + i;
      DrawField(t.Screen, f, t.Colours.Field);
    }
  }
  std::string total = "Total " + TotalText(SplitTotal(t.Form));
  total.insert(0, 20 - std::min<std::size_t>(total.size(), 20), ' ');
  PutText(t.Screen, total, kSplitBottom - 1, 57, t.Colours.Window);
}

void DrawSplitFrame(Tillbox& t) {
  TextScreen& s = t.Screen;
  const uint8_t attr = t.Colours.Window;
  DrawBox(s, kSplitTop, 3, kSplitBottom, 78, attr);
  PutText(s, " Split Transaction ", kSplitTop, 6, attr);
  PutText(s, "Category", kSplitTop + 1, kSplitCol[kSplitCategory], attr);
  PutText(s, "Memo", kSplitTop + 1, kSplitCol[kSplitMemo], attr);
  PutText(s, "Amount", kSplitTop + 1, kSplitCol[kSplitAmount], attr);
  PutText(s, std::string(74, cp437::kHorizontal), kSplitBottom - 2, 4, attr);
  PutText(s, "Tab-Next  " + std::string(cp437::kEnterSymbol) + "-Next Line  F10/Esc-Done",
          kSplitBottom - 1, 5, attr);
}

void SplitWindow(Tillbox& t) {
  TextScreen& s = t.Screen;
  std::string saved = SaveScreenRows(s, kSplitTop, kSplitBottom);
  DrawSplitFrame(t);
  const int lines = static_cast<int>(t.Form.split.size());
  int line = 0;
  int col = kSplitCategory;
  int top = 0;
  EnterField(t.Form.split[0][kSplitCategory]);
  for (bool done = false; !done;) {
    if (line < top) top = line;
    if (line >= top + kSplitVisible) top = line - kSplitVisible + 1;
    DrawSplitLines(t, top);
    TextField& f = t.Form.split[static_cast<std::size_t>(line)][static_cast<std::size_t>(col)];
    DrawField(s, f, t.Colours.ActiveField);
    PlaceCursor(s, f);
    KeyCode k = WaitKeyCode(s);
    DrawField(s, f, t.Colours.Field);
    const int from_line = line;
    const int from_col = col;
    switch (k) {
      case Key::kEsc:
      case Key::kF10:
        done = true;
        break;
      case Key::kTab:
        if (col == kSplitCategory && !CheckNames(t, f.value)) break;
        if (++col == kSplitColumnCount) {
          col = kSplitCategory;
          line = std::min(line + 1, lines - 1);
        }
        break;
      case Key::kShiftTab:
        if (col > 0) {
          --col;
        } else if (line > 0) {
          --line;
          col = kSplitAmount;
        }
        break;
      case Key::kEnter:
        if (col == kSplitCategory && !CheckNames(t, f.value)) break;
        line = std::min(line + 1, lines - 1);
        col = kSplitCategory;
        break;
      case Key::kUp:
        line = std::max(line - 1, 0);
        break;
      case Key::kDown:
        line = std::min(line + 1, lines - 1);
        break;
      case Key::kPgUp:
        line = std::max(line - kSplitVisible, 0);
        break;
      case Key::kPgDn:
        line = std::min(line + kSplitVisible, lines - 1);
        break;
      default:
        if (!EditKey(s, f, k)) Tone(s);
        break;
    }
    if (line != from_line || col != from_col)
      EnterField(t.Form.split[static_cast<std::size_t>(line)][static_cast<std::size_t>(col)]);
  }
  RestoreScreenRows(s, kSplitTop, saved);
  TextField& amount = t.Form.fields[kAmountField];
  if (HasSplit(t.Form)) {
    amount.value = TotalText(SplitTotal(t.Form));
    amount.cursor = amount.value.size();
  }
  DrawCheckField(t, kAmountField, t.Colours.Field);
  DrawCheckField(t, kCategoryField, t.Colours.Field);
  DrawWrittenAmount(t);
}

// --- Moving and recording
// -------------------------------------------------------------------------

void Enter(Tillbox& t, int field) {
  t.Current = field;
  EnterField(t.Form.fields[static_cast<std::size_t>(field)]);
}

// The next field in TAB order (backwards for dir < 0); the message line only on its form.
int Step(const Tillbox& t, int from, int dir) {
  int next = from;
  do {
    next = (next + dir + kCheckFieldCount) % kCheckFieldCount;
  } while (next == kMessageField && !t.Options.MessageLine);
  return next;
}

// Leaving the category line checks its names first.
void Move(Tillbox& t, int dir, bool check_names) {
  if (check_names && t.Current == kCategoryField && !HasSplit(t.Form) &&
      !CheckNames(t, t.Form.fields[kCategoryField].value))
    return;
  Enter(t, Step(t, t.Current, dir));
}

bool Malformed(std::string_view amount) {
  if (CheckNumberText(amount)) return true;
  std::string_view a = TrimRight(amount);
  return a == "-" || a == "." || a == "-.";
}

std::string RegisterText(const Tillbox& t, int64_t total) {
  const Check& c = t.Form;
  auto field = [&](int id) {
    return std::string(TrimRight(c.fields[static_cast<std::size_t>(id)].value));
  };
  std::string text = "C\t" + field(kDateField) + "\t" + field(kPayeeField) + "\t" +
                     TotalText(total) + "\t" + field(kMemoField);
  int last_address = kAddress1 - 1;
  for (int id = kAddress1; id <= kAddress4; ++id)
    if (!field(id).empty()) last_address = id;
  for (int id = kAddress1; id <= last_address; ++id) text += "\t" + field(id);
  text += "\r\n";
  if (HasSplit(c)) {
    for (const SplitLine& line : c.split) {
      if (!LineUsed(line)) continue;
      // A line without an amount (a memo only, such as the hours of a paycheck) is recorded
      // without one, not as 0.00.
      const std::string amount = Trimmed(line[kSplitAmount].value);
      text += "S\t" + std::string(TrimRight(line[kSplitCategory].value)) + "\t" +
              std::string(TrimRight(line[kSplitMemo].value)) + "\t" +
              (amount.empty() ? std::string() : CentsToText(ScaledValue(amount, 2))) + "\r\n";
    }
  } else {
    text +=
        "S\t" + field(kCategoryField) + "\t" + field(kMemoField) + "\t" + TotalText(total) + "\r\n";
  }
  return text;
}

// The register could not take the check: asked like the questions about names, with the cursor
// at (16, 36), so that a program typing the check knows it stopped. Any key goes back to the
// check as it was, the whole screen drawn again.
void RegisterNotWritten(Tillbox& t) {
  TextScreen& s = t.Screen;
  const uint8_t attr = t.Colours.Window;
  DrawBox(s, 13, 8, 18, 66, attr);
  PutText(s, "The check was not recorded:", 14, 10, attr);
  PutText(s, "the register could not be written.", 15, 10, attr);
  const std::string prompt = "Press any key to continue ";
  PutText(s, prompt, 16, 10, attr);
  MoveCursor(s, 16, 10 + static_cast<int>(prompt.size()));
  // Keys typed ahead belong to the check, not to this question.
  while (!KeyboardBufferEmpty(s)) ReadKeyCode(s);
  Tone(s);
  WaitKeyCode(s);
  DrawCheckScreen(t);
}

void RecordCheck(Tillbox& t) {
  Check& c = t.Form;
  if (Trimmed(c.fields[kPayeeField].value).empty()) {
    Message(t, "Please enter the payee.", "");
    Enter(t, kPayeeField);
    return;
  }
  const bool split = HasSplit(c);
  bool malformed =
      split ? std::any_of(c.split.begin(), c.split.end(),
                          [](const SplitLine& l) { return Malformed(l[kSplitAmount].value); })
            : Malformed(c.fields[kAmountField].value);
  if (malformed) {
    Message(t, "Please correct the amount:", "it is not a number.");
    return;
  }
  int64_t total = split ? SplitTotal(c) : ScaledValue(c.fields[kAmountField].value, 2);
  if (total < 0) {
    Message(t, "A check cannot be for less than 0.", "Please correct the amount.");
    return;
  }
  if (total > kMaxCheckCents) {
    Message(t, "The amount is too large for a check.", "");
    return;
  }
  // Every name on the check must be in the list (a split line may have been left by Esc or the
  // arrow keys without its check).
  if (split) {
    for (const SplitLine& line : c.split)
      if (LineUsed(line) && !CheckNames(t, line[kSplitCategory].value)) return;
  } else if (!CheckNames(t, c.fields[kCategoryField].value)) {
    Enter(t, kCategoryField);
    return;
  }
  // The check is in the register, on the disk, before the next blank check appears.
  if (!AppendRegister(t.m.dos(), RegisterText(t, total))) {
    RegisterNotWritten(t);
    return;
  }
  NewCheck(t);
  DrawCheckScreen(t);
}

}  // namespace

// --- Fields
// ---------------------------------------------------------------------------------------

bool EditKey(TextScreen& s, TextField& f, KeyCode k) {
  f.cursor = std::min(f.cursor, f.value.size());
  const bool fresh = std::exchange(f.fresh, false);
  switch (k) {
    case Key::kBackspace:
      if (fresh) {
        ClearField(f);  // as a typed character would replace it
      } else if (f.cursor == 0) {
        Tone(s);
      } else {
        f.value.erase(--f.cursor, 1);
      }
      return true;
    case Key::kDel:
      if (f.cursor < f.value.size()) f.value.erase(f.cursor, 1);
      return true;
    case Key::kLeft:
      if (f.cursor > 0) --f.cursor;
      return true;
    case Key::kRight:
      if (f.cursor < f.value.size()) ++f.cursor;
      return true;
    case Key::kHome:
      f.cursor = 0;
      return true;
    case Key::kEnd:
      f.cursor = f.value.size();
      return true;
    default:
      break;
  }
  if (k < 32 || k > 255 || k == 127) {
    f.fresh = fresh;
    return false;
  }
  char c = static_cast<char>(static_cast<uint8_t>(k));
  if (fresh && Accepts(f.kind, c)) ClearField(f);
  if (!Accepts(f.kind, c) || f.value.size() >= f.max) {
    Tone(s);
    return true;
  }
  f.value.insert(f.cursor, 1, c);
  ++f.cursor;
  return true;
}

void DrawField(TextScreen& s, TextField& f, uint8_t attr) {
  const std::size_t width = static_cast<std::size_t>(f.width);
  f.cursor = std::min(f.cursor, f.value.size());
  if (f.max <= width) {
    f.scroll = 0;
  } else {
    if (f.cursor < f.scroll) f.scroll = f.cursor;
    if (f.cursor >= f.scroll + width) f.scroll = f.cursor - width + 1;
    f.scroll = std::min(f.scroll, f.value.size());
  }
  std::string shown = f.value.substr(f.scroll, width);
  shown.resize(width, ' ');
  PutText(s, shown, f.row, f.col, attr);
}

void PlaceCursor(TextScreen& s, const TextField& f) {
  std::size_t offset =
      std::min(f.cursor - std::min(f.cursor, f.scroll), static_cast<std::size_t>(f.width - 1));
  MoveCursor(s, f.row, f.col + static_cast<int>(offset));
}

void ClearField(TextField& f) {
  f.value.clear();
  f.cursor = 0;
  f.scroll = 0;
  f.fresh = false;
}

void EnterField(TextField& f) {
  f.cursor = 0;
  f.scroll = 0;
  f.fresh = true;
}

void NewCheck(Tillbox& t) {
  Check& c = t.Form;
  if (c.split.empty()) {
    // The form's layout, set once.
    c.fields[kDateField] = MakeField(5, 52, 8, 8, FieldKind::kDate);
    c.fields[kPayeeField] = MakeField(7, 17, 40, 40, FieldKind::kText);
    c.fields[kAmountField] = MakeField(7, 62, 11, 10, FieldKind::kAmount);
    c.fields[kRefField] = MakeField(8, 62, 8, 8, FieldKind::kText);
    c.fields[kMessageField] = MakeField(11, 53, 24, 24, FieldKind::kText);
    for (int i = 0; i < 4; ++i)
      c.fields[static_cast<std::size_t>(kAddress1 + i)] =
          MakeField(10 + i, 17, 30, 30, FieldKind::kText);
    c.fields[kMemoField] = MakeField(14, 17, 31, 40, FieldKind::kText);
    c.fields[kCategoryField] = MakeField(21, 4, 40, 48, FieldKind::kText);
    c.fields[kDateField].value = t.Today;
    c.split.resize(kSplitLineCount);
    for (SplitLine& line : c.split)
      for (int col = 0; col < kSplitColumnCount; ++col)
        line[static_cast<std::size_t>(col)] = MakeField(
            kSplitFirstRow, kSplitCol[col], kSplitWidth[col], kSplitMax[col], kSplitKind[col]);
  }
  for (int id = 0; id < kCheckFieldCount; ++id)
    if (id != kDateField) ClearField(c.fields[static_cast<std::size_t>(id)]);
  for (SplitLine& line : c.split)
    for (TextField& f : line) ClearField(f);
  Enter(t, kPayeeField);
}

void CheckScreen(Tillbox& t) {
  TextScreen& s = t.Screen;
  DrawCheckScreen(t);
  for (;;) {
    TextField& f = t.Form.fields[static_cast<std::size_t>(t.Current)];
    DrawCheckField(t, t.Current, t.Colours.ActiveField);
    PlaceCursor(s, f);
    KeyCode k = WaitKeyCode(s);
    DrawCheckField(t, t.Current, t.Colours.Field);
    switch (k) {
      case Key::kEsc:
        return;  // the check stays as it is until the user comes back
      case Key::kTab:
        Move(t, +1, true);
        break;
      case Key::kDown:
        Move(t, +1, false);
        break;
      case Key::kShiftTab:
      case Key::kUp:
        Move(t, -1, false);
        break;
      case Key::kEnter:
        // Enter ends the address block; on the memo line it does nothing.
        if (IsAddressLine(t.Current)) {
          Enter(t, kMemoField);
        } else if (t.Current != kMemoField) {
          Move(t, +1, true);
        }
        break;
      case Key::kCtrlS:
        SplitWindow(t);
        break;
      case Key::kF9:
        t.ElectronicPay = !t.ElectronicPay;
        DrawLastRow(t);
        break;
      case Key::kF10:
        RecordCheck(t);
        break;
      case Key::kCtrlD:  // delete the check on the screen
        NewCheck(t);
        DrawCheckScreen(t);
        break;
      default:
        if (ReadOnly(t, t.Current) || !EditKey(s, f, k)) Tone(s);
        if (t.Current == kAmountField) DrawWrittenAmount(t);
        break;
    }
  }
}

}  // namespace wl::tillbox
