// TILLBOX: the program, its main menu, its list views and the drawing helpers of its screens.
#include <cstdio>
#include <string>
#include <vector>

#include "host/check_register.h"
#include "host/tillbox_internal.h"
#include "platform/bios.h"
#include "ui/cp437.h"

namespace wl {
namespace tillbox {

namespace {

// The main menu: a window at rows 8 to 20, columns 24 to 58, its title centred on row 9 and its
// subtitle on row 10, a separator on row 11 and the items from row 12.
constexpr int kMenuTop = 8;
constexpr int kMenuBottom = 20;
constexpr int kMenuLeft = 24;
constexpr int kMenuRight = 58;
constexpr int kMenuFirstItemRow = 12;
constexpr int kMenuItemCol = 32;
constexpr int kMenuValueCol = 48;

enum MenuItem : int {
  kWriteChecks,
  kRegister,
  kCategoryList,
  kColourScheme,
  kCheckForm,
  kPrintChecks,
  kExit,
  kMenuItemCount
};
constexpr const char* kMenuItems[kMenuItemCount] = {
    "Write Checks", "Check Register", "Category List", "Colour Scheme",
    "Check Form",   "Print Checks",   "Exit"};

std::string DateText(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month % 100, d.day % 100, d.year % 100);
  return buf;
}

void ClearScreenTo(TextScreen& s, uint8_t attr) {
  for (int r = 1; r <= s.ScreenRows; ++r) PutText(s, std::string(kScreenColumns, ' '), r, 1, attr);
}

std::string MenuValue(const Tillbox& t, int item) {
  if (item == kColourScheme) return t.Options.Mono ? "Mono    " : "Colour  ";
  if (item == kCheckForm) return t.Options.MessageLine ? "Message " : "Standard";
  return "";
}

void DrawMenuItems(Tillbox& t) {
  const Scheme& c = t.Colours;
  for (int i = 0; i < kMenuItemCount; ++i) {
    uint8_t attr = i == t.MenuChoice ? c.Selected : c.Item;
    int row = kMenuFirstItemRow + i;
    PutText(t.Screen, std::string(kMenuRight - kMenuLeft - 1, ' '), row, kMenuLeft + 1, attr);
    PutText(t.Screen, kMenuItems[i], row, kMenuItemCol, attr);
    PutText(t.Screen, MenuValue(t, i), row, kMenuValueCol, attr);
  }
}

void DrawMainMenu(Tillbox& t) {
  TextScreen& s = t.Screen;
  const Scheme& c = t.Colours;
  RefreshScreenRows(s);
  ClearScreenTo(s, c.Screen);
  PutLine(s, 1, 1, " Tillbox Check Writer", c.TopBar);
  PutText(s, t.Today, 1, 72, c.TopBar);

  const int w = kMenuRight - kMenuLeft - 1;
  PutText(s, std::string(w + 2, cp437::kUpperHalf), kMenuTop, kMenuLeft, c.Fill);
  for (int r = kMenuTop + 1; r < kMenuBottom; ++r) {
    PutText(s, std::string(1, cp437::kVertical), r, kMenuLeft, c.Frame);
    PutText(s, std::string(static_cast<std::size_t>(w), ' '), r, kMenuLeft + 1, c.Fill);
    PutText(s, std::string(1, cp437::kVertical), r, kMenuRight, c.Frame);
  }
  std::string bottom(1, cp437::kBottomLeft);
  bottom.append(static_cast<std::size_t>(w), cp437::kHorizontal);
  bottom.push_back(cp437::kBottomRight);
  PutText(s, bottom, kMenuBottom, kMenuLeft, c.Frame);
  // Centred as every title: left + width / 2 - length / 2.
  PutText(s, "Tillbox", 9, kMenuLeft + w / 2 - 7 / 2, c.Title);
  PutText(s, "Main Menu", 10, kMenuLeft + w / 2 - 9 / 2, c.Fill);
  PutText(s, std::string(static_cast<std::size_t>(w), cp437::kHorizontal), 11, kMenuLeft + 1,
          c.Frame);
  DrawMenuItems(t);
  PutLine(s, s.ScreenRows, 1,
          " Up/Down-Move  " + std::string(cp437::kEnterSymbol) + "-Select  Esc-Exit", c.HintBar);
}

// Returns the chosen item, kExit for Esc.
int MainMenu(Tillbox& t) {
  TextScreen& s = t.Screen;
  DrawMainMenu(t);
  for (;;) {
    DrawMenuItems(t);
    MoveCursor(s, kMenuFirstItemRow + t.MenuChoice, kMenuItemCol - 1);
    KeyCode k = WaitKeyCode(s);
    switch (k) {
      case Key::kUp:
        t.MenuChoice = (t.MenuChoice + kMenuItemCount - 1) % kMenuItemCount;
        break;
      case Key::kDown:
        t.MenuChoice = (t.MenuChoice + 1) % kMenuItemCount;
        break;
      case Key::kHome:
        t.MenuChoice = 0;
        break;
      case Key::kEnd:
        t.MenuChoice = kMenuItemCount - 1;
        break;
      case Key::kEnter:
        return t.MenuChoice;
      case Key::kEsc:
        return kExit;
      default:
        Tone(s);  // a key the menu does not use
        break;
    }
  }
}

// A scrolling list of lines in a window; any of Esc and Enter closes it.
void ListView(Tillbox& t, std::string_view title, const std::vector<std::string>& lines) {
  TextScreen& s = t.Screen;
  const Scheme& c = t.Colours;
  constexpr int kTop = 4, kBottom = 22, kLeft = 6, kRight = 74, kFirst = 7, kVisible = 14;
  std::string saved = SaveScreenRows(s, kTop, kBottom);
  DrawBox(s, kTop, kLeft, kBottom, kRight, c.Window);
  PutText(s, title, kTop + 1, kLeft + 2, c.Window);
  PutText(s, std::string(kRight - kLeft - 1, cp437::kHorizontal), kTop + 2, kLeft + 1, c.Window);
  PutText(s, "Up/Down PgUp/PgDn-Scroll   Esc-Close", kBottom - 1, kLeft + 2, c.Window);
  int top = 0;
  const int last_top = std::max(0, static_cast<int>(lines.size()) - kVisible);
  for (;;) {
    for (int i = 0; i < kVisible; ++i) {
      std::size_t n = static_cast<std::size_t>(top + i);
      std::string text = n < lines.size() ? lines[n] : std::string();
      text.resize(kRight - kLeft - 3, ' ');
      PutText(s, text, kFirst + i, kLeft + 2, c.Window);
    }
    if (lines.empty()) PutText(s, "(none)", kFirst, kLeft + 2, c.Window);
    MoveCursor(s, kBottom - 1, kLeft + 1);
    KeyCode k = WaitKeyCode(s);
    if (k == Key::kEsc || k == Key::kEnter) break;
    if (k == Key::kUp)
      top = std::max(0, top - 1);
    else if (k == Key::kDown)
      top = std::min(last_top, top + 1);
    else if (k == Key::kPgUp)
      top = std::max(0, top - kVisible);
    else if (k == Key::kPgDn)
      top = std::min(last_top, top + kVisible);
    else
      Tone(s);
  }
  RestoreScreenRows(s, kTop, saved);
}

// The register's checks as the view lists them: entry, date, Ref # (the check number given at
// printing), payee and amount.
std::vector<std::string> RegisterLines(Dos& dos) {
  std::vector<std::string> out;
  ForEachRegisterCheck(dos, [&](RegisterCheck&& c) {
    char buf[96];
    const std::string ref = c.Number == 0 ? std::string() : std::to_string(c.Number);
    std::snprintf(buf, sizeof buf, "%4d %-8.8s %-7.7s %-30.30s %12.12s", c.Entry, c.Date.c_str(),
                  ref.c_str(), c.Payee.c_str(), c.Amount.c_str());
    out.emplace_back(buf);
  });
  return out;
}

void UseScheme(Tillbox& t) {
  t.Colours =
      t.Options.Mono || t.Screen.VideoSegment == kMonoVideoSeg ? MonoScheme() : ColourScheme();
}

void ChangeSettings(Tillbox& t, Settings next) {
  t.Options = next;
  UseScheme(t);
  if (!SaveSettings(t.m.dos(), t.Options)) {
    DrawMainMenu(t);
    Message(t, "The settings could not be saved;", "they hold until Tillbox ends.");
  }
}

int TillboxMain(ProgramContext& ctx) {
  Tillbox t(ctx.machine);
  Dos& dos = ctx.machine.dos();
  DetectVideo(t.Screen);
  RemoveStaleTempFiles(dos);
  t.Options = LoadSettings(dos);
  UseScheme(t);
  t.Names = LoadNames(dos);
  t.Today = DateText(dos.Today());
  NewCheck(t);
  ShowCursor(t.Screen);
  for (;;) {
    switch (MainMenu(t)) {
      case kWriteChecks:
        CheckScreen(t);
        break;
      case kRegister:
        ListView(t, "Check Register: entry, date, Ref #, payee, amount", RegisterLines(dos));
        break;
      case kCategoryList:
        ListView(t, "Categories, Accounts and Classes", t.Names);
        break;
      case kColourScheme: {
        Settings next = t.Options;
        next.Mono = !next.Mono;
        ChangeSettings(t, next);
        break;
      }
      case kCheckForm: {
        Settings next = t.Options;
        next.MessageLine = !next.MessageLine;
        ChangeSettings(t, next);
        break;
      }
      case kPrintChecks:
        PrintChecksScreen(t);
        break;
      default: {
        // Back to DOS on a cleared screen.
        Regs r;
        r.set_ah(0x00);
        r.set_al(ctx.machine.mem().Peek8(Bda::kSeg, Bda::kVideoMode));
        ctx.machine.Int(0x10, r);
        return 0;
      }
    }
  }
}

}  // namespace

Scheme ColourScheme() {
  return Scheme{.Screen = 0x17,
                .TopBar = 0x70,
                .Title = 0x1E,
                .Fill = 0x17,
                .Frame = 0x1B,
                .Item = 0x1F,
                .Selected = 0x70,
                .Label = 0x17,
                .Field = 0x1F,
                .ActiveField = 0x70,
                .HintBar = 0x30,
                .Window = 0x4F};
}

Scheme MonoScheme() {
  return Scheme{.Screen = 0x07,
                .TopBar = 0x70,
                .Title = 0x0F,
                .Fill = 0x07,
                .Frame = 0x07,
                .Item = 0x07,
                .Selected = 0x70,
                .Label = 0x07,
                .Field = 0x0F,
                .ActiveField = 0x70,
                .HintBar = 0x70,
                .Window = 0x0F};
}

std::string SaveScreenRows(TextScreen& s, int r1, int r2) {
  return s.m->mem().ReadBytes(Linear(s.VideoSegment, CellOffset(r1, 1)),
                              static_cast<std::size_t>(kRowBytes * (r2 - r1 + 1)));
}

void RestoreScreenRows(TextScreen& s, int r1, const std::string& rows) {
  s.m->mem().WriteBytes(Linear(s.VideoSegment, CellOffset(r1, 1)), rows);
}

void DrawBox(TextScreen& s, int top, int left, int bottom, int right, uint8_t attr) {
  const std::size_t w = static_cast<std::size_t>(right - left - 1);
  std::string edge(w, cp437::kHorizontal);
  PutText(s, kTopLeft + edge + kTopRight, top, left, attr);
  std::string middle = cp437::kVertical + std::string(w, ' ') + cp437::kVertical;
  for (int r = top + 1; r < bottom; ++r) PutText(s, middle, r, left, attr);
  PutText(s, cp437::kBottomLeft + edge + cp437::kBottomRight, bottom, left, attr);
}

void PutLine(TextScreen& s, int row, int col, std::string_view text, uint8_t attr) {
  std::string line(text.substr(0, static_cast<std::size_t>(kScreenColumns - col + 1)));
  line.resize(static_cast<std::size_t>(kScreenColumns - col + 1), ' ');
  PutText(s, line, row, col, attr);
}

void Message(Tillbox& t, std::string_view line1, std::string_view line2) {
  TextScreen& s = t.Screen;
  constexpr int kTop = 13, kBottom = 18, kLeft = 14, kRight = 66;
  std::string saved = SaveScreenRows(s, kTop, kBottom);
  DrawBox(s, kTop, kLeft, kBottom, kRight, t.Colours.Window);
  PutText(s, line1, kTop + 1, kLeft + 2, t.Colours.Window);
  PutText(s, line2, kTop + 2, kLeft + 2, t.Colours.Window);
  PutText(s, "Press any key", kTop + 4, kLeft + 2, t.Colours.Window);
  // The cursor waits in the window, not in the field behind it: the key answers the message.
  MoveCursor(s, kTop + 4, kLeft + 16);
  Tone(s);
  WaitKeyCode(s);
  RestoreScreenRows(s, kTop, saved);
}

}  // namespace tillbox

ProgramInfo TillboxProgram() { return ProgramInfo{tillbox::TillboxMain, 4096}; }

}  // namespace wl
