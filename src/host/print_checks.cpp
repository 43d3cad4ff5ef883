// TILLBOX's Print Checks window: every recorded check not yet printed, a range of the register,
// or an alignment test, printed to a PDF on the data drive on the voucher layout for pre-printed
// check stock. New checks get their numbers here, recorded in the register before the PDF is in
// place, so that a number is never given twice; a check printed again says "REPRINT".
#include <algorithm>
#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "console/cp437_unicode.h"
#include "host/check_register.h"
#include "host/tillbox_internal.h"
#include "paper/check_page.h"
#include "paper/pdf_pages.h"
#include "platform/dos_files.h"
#include "ui/cp437.h"

namespace wl::tillbox {

namespace {

constexpr int kTop = 5, kBottom = 20, kLeft = 8, kRight = 72;
constexpr int kLabelCol = kLeft + 3;
constexpr int kFieldCol = kLeft + 36;

enum PrintField : int { kChoice, kFrom, kTo, kNext, kRightField, kDownField, kPrintFieldCount };

struct Window {
  std::array<TextField, kPrintFieldCount> fields;
  int current = kChoice;
};

TextField Field(int row, int col, int width, FieldKind kind) {
  TextField f;
  f.row = row;
  f.col = col;
  f.width = width;
  f.max = static_cast<std::size_t>(width);
  f.kind = kind;
  return f;
}

std::string Trimmed(std::string_view text) {
  const std::size_t a = text.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(TrimRight(text.substr(a)));
}

// A whole number of up to 7 digits; -1 for anything else.
int32_t WholeNumber(std::string_view text) {
  const std::string t = Trimmed(text);
  if (t.empty() || t.size() > 7 || t.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return static_cast<int32_t>(std::stol(t));
}

// Inches with up to two decimals ("0.05", "-.1") as hundredths; false when malformed or beyond
// an inch.
bool Hundredths(std::string_view text, int32_t& out) {
  const std::string t = Trimmed(text);
  if (t.empty()) {
    out = 0;
    return true;
  }
  if (CheckNumberText(t) || t == "-" || t == "." || t == "-.") return false;
  const std::size_t dot = t.find('.');
  if (dot != std::string::npos && t.size() - dot - 1 > 2) return false;
  out = ScaledValue(t, 2);
  return out >= -kMaxAlign && out <= kMaxAlign;
}

std::string InchesText(int32_t hundredths) { return CentsToText(hundredths); }

std::string FileNumber(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%07d", static_cast<int>(n));
  return buf;
}

struct Register {
  bool ok = true;
  int count = 0;
  int unprinted = 0;
  int32_t highest = 0;  // the highest check number given
};

Register LookAtRegister(Dos& dos) {
  Register r;
  r.ok = ForEachRegisterCheck(dos, [&](RegisterCheck&& c) {
    ++r.count;
    if (c.Number == 0) ++r.unprinted;
    r.highest = std::max(r.highest, c.Number);
  });
  return r;
}

paper::PrintedCheck ToPrinted(const RegisterCheck& c, int32_t number, bool reprint) {
  paper::PrintedCheck p;
  p.Number = std::to_string(number);
  p.Date = Cp437ToUtf8(c.Date);
  p.Payee = Cp437ToUtf8(c.Payee);
  p.Amount = ScaledValue(c.Amount, 2);
  for (const std::string& line : c.Address) p.Address.push_back(Cp437ToUtf8(line));
  p.Memo = Cp437ToUtf8(c.Memo);
  for (const RegisterCheck::Split& s : c.Lines) {
    paper::CheckSplitLine line{Cp437ToUtf8(s.Category), Cp437ToUtf8(s.Memo), std::nullopt};
    if (!Trimmed(s.Amount).empty()) line.Amount = ScaledValue(s.Amount, 2);
    p.Split.push_back(std::move(line));
  }
  p.Reprint = reprint;
  return p;
}

paper::PrintedCheck SampleCheck() {
  paper::PrintedCheck p;
  p.Number = "0000000";
  p.Date = "MM/DD/YY";
  p.Payee = "Payee's name";
  p.Amount = 123456;
  p.Address = {"Address line 1", "Address line 2", "City, ST 12345"};
  p.Memo = "Memo";
  p.Split = {{"Category", "Memo of the first split line", 100000},
             {"[Account]", "Memo of the second split line", 23456}};
  p.Sample = true;
  return p;
}

// The PDF under its temporary name, flushed to the disk; false when it could not be written
// whole (nothing is left behind then). A temporary file already there (left by a crash, or put
// there) is removed first, never written through; the rename puts the new file in place of
// whatever the name held.
bool WriteTemp(Dos& dos, const std::string& temp, const std::string& bytes) {
  if (dos.Exists(temp)) dos.Delete(temp);
  auto h = dos.Create(temp);
  if (!h) return false;
  bool ok = WriteChunks(dos, h.value, bytes);
  if (ok) ok = dos.Commit(h.value) == DosError::kNone;
  if (dos.Close(h.value) != DosError::kNone) ok = false;
  if (!ok) dos.Delete(temp);
  return ok;
}

void DrawWindow(Tillbox& t, Window& w, const Register& reg) {
  TextScreen& s = t.Screen;
  const uint8_t attr = t.Colours.Window;
  DrawBox(s, kTop, kLeft, kBottom, kRight, attr);
  PutText(s, "Print Checks", kTop + 1, kLeft + 2, attr);
  PutText(s, std::string(kRight - kLeft - 1, cp437::kHorizontal), kTop + 2, kLeft + 1, attr);
  char info[80];
  std::snprintf(info, sizeof info, "Checks in the register: %-6d   Not yet printed: %d", reg.count,
                reg.unprinted);
  PutText(s, info, kTop + 3, kLabelCol, attr);
  PutText(s, "What to print (A, R or T):", kTop + 5, kLabelCol, attr);
  PutText(s, "A-every check not yet printed  R-a range  T-alignment test", kTop + 6, kLabelCol + 2,
          attr);
  PutText(s, "Register entries from:", kTop + 7, kLabelCol, attr);
  PutText(s, "to:", kTop + 7, kFieldCol + 8, attr);
  PutText(s, "Next check number:", kTop + 8, kLabelCol, attr);
  PutText(s, "Move the print right (inches):", kTop + 10, kLabelCol, attr);
  PutText(s, "Move the print down (inches):", kTop + 11, kLabelCol, attr);
  PutText(s, "The checks go to a PDF file on C: (the data directory).", kTop + 13, kLabelCol, attr);
  PutText(s, "Tab-Next Field  " + std::string(cp437::kEnterSymbol) + "-Print  Esc-Back to the Menu",
          kBottom - 1, kLabelCol, attr);
  for (int i = 0; i < kPrintFieldCount; ++i)
    DrawField(s, w.fields[static_cast<std::size_t>(i)], t.Colours.Field);
}

// What a press of Enter came to: the two lines of the message that says it, and whether the
// window closes (something was printed or failed) or stays for a correction.
struct Outcome {
  std::string line1, line2;
  bool done = true;
  bool settings_lost = false;  // the settings could not be saved
};

Outcome Fix(std::string line1, std::string line2) {
  return {std::move(line1), std::move(line2), false};
}

// Prints what the window asks for.
Outcome Print(Tillbox& t, Window& w) {
  Dos& dos = t.m.dos();
  auto value = [&](int id) { return Trimmed(w.fields[static_cast<std::size_t>(id)].value); };
  std::string choice = value(kChoice);
  if (!choice.empty())
    choice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(choice[0])));
  if (choice != "A" && choice != "R" && choice != "T")
    return Fix("Please choose what to print:", "A (all not yet printed), R or T.");
  const int32_t next = WholeNumber(value(kNext));
  if (next < 1 || next > kLastCheckNumber)
    return Fix("Please correct the next check number:", "a whole number from 1 to 9999999.");
  int32_t right = 0, down = 0;
  if (!Hundredths(value(kRightField), right) || !Hundredths(value(kDownField), down))
    return Fix("Please correct the alignment:", "inches from -1.00 to 1.00.");
  t.Options.NextCheck = next;
  t.Options.AlignRight = right;
  t.Options.AlignDown = down;
  bool lost = !SaveSettings(dos, t.Options);
  const paper::CheckAlignment align{.Right = right * paper::kInch / 100,
                                    .Down = down * paper::kInch / 100};

  if (choice == "T") {
    const std::string pdf = paper::RenderChecks({SampleCheck()}, align);
    const std::string temp = WholeFileTempName("ALIGN.PDF");
    const bool written = !pdf.empty() && WriteTemp(dos, temp, pdf);
    if (!written || dos.Rename(temp, "ALIGN.PDF") != DosError::kNone) {
      if (written) dos.Delete(temp);
      return {"The alignment test could not be written", "to ALIGN.PDF: is the disk full?", true,
              lost};
    }
    return {"The alignment test is in ALIGN.PDF:", "print it over a check to see where it falls.",
            true, lost};
  }

  int from = 1, to = 0;
  if (choice == "R") {
    from = WholeNumber(value(kFrom));
    to = value(kTo).empty() ? from : WholeNumber(value(kTo));
    if (from < 1 || to < from)
      return Fix("Please give the range of the register:",
                 "entries from and to (to not before from).");
  }
  // The checks to print, and the numbers the new ones get: never below a number given before.
  std::vector<RegisterCheck> chosen;
  int32_t highest = 0;
  const bool read = ForEachRegisterCheck(dos, [&](RegisterCheck&& c) {
    highest = std::max(highest, c.Number);
    const bool wanted = choice == "A" ? c.Number == 0 : c.Entry >= from && c.Entry <= to;
    if (wanted) chosen.push_back(std::move(c));
  });
  if (!read) return {"The register could not be read:", "nothing was printed.", true, lost};
  if (chosen.empty())
    return choice == "A"
               ? Outcome{"No checks to print:", "every recorded check is printed.", true, lost}
               : Fix("No checks to print:", "the register has no such entries.");
  int32_t number = std::max(next, highest + 1);
  std::map<int, int32_t> numbers;
  std::vector<paper::PrintedCheck> checks;
  int32_t first_new = 0, last_new = 0;
  for (const RegisterCheck& c : chosen) {
    if (c.Number != 0) {
      checks.push_back(ToPrinted(c, c.Number, true));
      continue;
    }
    if (number > kLastCheckNumber)
      return {"The check numbers would pass 9999999:", "nothing was printed.", true, lost};
    numbers[c.Entry] = number;
    if (first_new == 0) first_new = number;
    last_new = number;
    checks.push_back(ToPrinted(c, number++, false));
  }
  const bool reprint_only = numbers.empty();
  const std::string name = (reprint_only ? "R" : "C") +
                           FileNumber(first_new != 0 ? first_new : chosen.front().Number) + ".PDF";
  const std::string pdf = paper::RenderChecks(checks, align);
  const std::string temp = WholeFileTempName(name);
  if (pdf.empty() || !WriteTemp(dos, temp, pdf))
    return {"The checks could not be written to " + name + ":",
            "is the disk full? Nothing was printed.", true, lost};
  if (!numbers.empty() && !NumberRegisterChecks(dos, numbers, t.Today)) {
    dos.Delete(temp);
    return {"The check numbers could not be recorded", "in the register: nothing was printed.",
            true, lost};
  }
  if (!numbers.empty()) {
    // The register holds the numbers: should the setting not be saved, none is given twice.
    t.Options.NextCheck = std::min(last_new + 1, kLastCheckNumber);
    if (!SaveSettings(dos, t.Options)) lost = true;
  }
  if (dos.Rename(temp, name) != DosError::kNone) {
    dos.Delete(temp);
    return {"The numbered checks could not be put in " + name + ":", "print them again as a range.",
            true, lost};
  }
  const std::string count =
      std::to_string(checks.size()) + (checks.size() == 1 ? " check" : " checks");
  if (reprint_only)
    return {count + " printed again to " + name + ",", "marked REPRINT.", true, lost};
  std::string numbers_text = first_new == last_new ? "number " + std::to_string(first_new)
                                                   : "numbers " + std::to_string(first_new) +
                                                         " to " + std::to_string(last_new);
  if (checks.size() != numbers.size()) numbers_text += "; the others marked REPRINT";
  return {count + " printed to " + name + ",", numbers_text + ".", true, lost};
}

}  // namespace

void PrintChecksScreen(Tillbox& t) {
  TextScreen& s = t.Screen;
  Window w;
  w.fields[kChoice] = Field(kTop + 5, kFieldCol, 1, FieldKind::kText);
  w.fields[kFrom] = Field(kTop + 7, kFieldCol, 6, FieldKind::kDate);
  w.fields[kTo] = Field(kTop + 7, kFieldCol + 12, 6, FieldKind::kDate);
  w.fields[kNext] = Field(kTop + 8, kFieldCol, 7, FieldKind::kDate);
  w.fields[kRightField] = Field(kTop + 10, kFieldCol, 5, FieldKind::kAmount);
  w.fields[kDownField] = Field(kTop + 11, kFieldCol, 5, FieldKind::kAmount);
  const Register reg = LookAtRegister(t.m.dos());
  w.fields[kChoice].value = "A";
  w.fields[kNext].value = std::to_string(std::max(t.Options.NextCheck, reg.highest + 1));
  w.fields[kRightField].value = InchesText(t.Options.AlignRight);
  w.fields[kDownField].value = InchesText(t.Options.AlignDown);
  EnterField(w.fields[kChoice]);
  const std::string saved = SaveScreenRows(s, kTop, kBottom);
  DrawWindow(t, w, reg);
  for (;;) {
    TextField& f = w.fields[static_cast<std::size_t>(w.current)];
    DrawField(s, f, t.Colours.ActiveField);
    PlaceCursor(s, f);
    const KeyCode k = WaitKeyCode(s);
    DrawField(s, f, t.Colours.Field);
    int move = 0;
    switch (k) {
      case Key::kEsc:
        RestoreScreenRows(s, kTop, saved);
        return;
      case Key::kTab:
      case Key::kDown:
        move = 1;
        break;
      case Key::kShiftTab:
      case Key::kUp:
        move = -1;
        break;
      case Key::kEnter: {
        const Outcome o = Print(t, w);
        Message(t, o.line1, o.line2);
        if (!o.done) break;
        if (o.settings_lost)
          Message(t, "The print settings could not be saved;", "they hold until Tillbox ends.");
        RestoreScreenRows(s, kTop, saved);
        return;
      }
      default:
        if (!EditKey(s, f, k)) Tone(s);
        break;
    }
    if (move != 0) {
      w.current = (w.current + move + kPrintFieldCount) % kPrintFieldCount;
      EnterField(w.fields[static_cast<std::size_t>(w.current)]);
    }
  }
}

}  // namespace wl::tillbox
