// The inner parts of TILLBOX shared by its source files: its state, its colour schemes, the text
// fields of its forms, and its files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/tillbox.h"
#include "ui/keycodes.h"
#include "ui/number_text.h"
#include "ui/screen.h"

namespace wl::tillbox {

// Check numbers are 1 to 9999999 (the Ref # field holds them); a new register starts at 1001.
constexpr int32_t kFirstCheckNumber = 1001;
constexpr int32_t kLastCheckNumber = 9999999;
// The alignment moves the print by at most an inch either way.
constexpr int32_t kMaxAlign = 100;

// Box characters that only the host draws.
constexpr char kTopLeft = '\xDA';   // ┌
constexpr char kTopRight = '\xBF';  // ┐

struct Settings {
  bool Mono = false;         // the monochrome scheme
  bool MessageLine = false;  // the check form with a message line ("Msg" at (11, 48))
  // Printing: the number the next printed check gets, and how far the print moves to meet the
  // check stock in the user's printer (hundredths of an inch, to the right and down).
  int32_t NextCheck = kFirstCheckNumber;
  int32_t AlignRight = 0;
  int32_t AlignDown = 0;
};

struct Scheme {
  uint8_t Screen;       // background of every screen
  uint8_t TopBar;       // row 1
  uint8_t Title;        // the menu window's title
  uint8_t Fill;         // the menu window's interior and top edge
  uint8_t Frame;        // frame and separator lines
  uint8_t Item;         // an unselected menu item
  uint8_t Selected;     // the selected menu item
  uint8_t Label;        // labels on the check
  uint8_t Field;        // a field without the cursor
  uint8_t ActiveField;  // the field with the cursor
  uint8_t HintBar;      // the last row
  uint8_t Window;       // question and message windows
};
Scheme ColourScheme();
Scheme MonoScheme();

enum class FieldKind : uint8_t { kText, kDate, kAmount };

// A one-line entry field: shown in `width` cells from (row, col), holding up to `max` characters;
// a longer value scrolls sideways so that the cursor stays inside the field.
struct TextField {
  int row = 1;
  int col = 1;
  int width = 1;
  std::size_t max = 1;
  FieldKind kind = FieldKind::kText;
  std::string value;
  std::size_t cursor = 0;  // index into value
  std::size_t scroll = 0;  // index of the first character shown
  bool fresh = false;      // just entered: a typed character replaces the whole value
};

// Applies an editing key (a character, Backspace, Del, Left, Right, Home, End). False when the key
// is not an editing key; a refused character sounds the tone.
bool EditKey(TextScreen& s, TextField& f, KeyCode k);
void DrawField(TextScreen& s, TextField& f, uint8_t attr);
void PlaceCursor(TextScreen& s, const TextField& f);
void ClearField(TextField& f);
// The cursor comes into the field: at its first character, ready to replace the value.
void EnterField(TextField& f);

// The fields of a check, in TAB order (the message line only on the form that has one).
enum CheckField : int {
  kDateField,
  kPayeeField,
  kAmountField,
  kRefField,
  kMessageField,
  kAddress1,
  kAddress2,
  kAddress3,
  kAddress4,
  kMemoField,
  kCategoryField,
  kCheckFieldCount
};

constexpr int kSplitLineCount = 40;
enum SplitColumn : int { kSplitCategory, kSplitMemo, kSplitAmount, kSplitColumnCount };
using SplitLine = std::array<TextField, kSplitColumnCount>;

struct Check {
  std::array<TextField, kCheckFieldCount> fields;
  std::vector<SplitLine> split;
};

struct Tillbox {
  explicit Tillbox(Machine& machine) : m(machine), Screen(machine) {}
  Machine& m;
  TextScreen Screen;
  Settings Options;
  Scheme Colours{};
  std::vector<std::string> Names;
  Check Form;
  int Current = kPayeeField;  // the check field with the cursor
  bool ElectronicPay = false;
  int MenuChoice = 0;
  std::string Today;  // MM/DD/YY
};

// --- Files ------------------------------------------------------------------------------------
// Removes the temporary files of the settings and the name list that a crash left while they
// were being written whole (their old files are still in place).
void RemoveStaleTempFiles(Dos& dos);
Settings LoadSettings(Dos& dos);
bool SaveSettings(Dos& dos, const Settings& settings);
// The name list; a missing file is created with the standard names.
std::vector<std::string> LoadNames(Dos& dos);
// Appends one name to the list file. False when it could not be written.
bool AppendName(Dos& dos, std::string_view name);
// Appends the text to the register as a whole and flushes it to the disk: a write that fails or
// falls short is taken back, so the file never holds part of a check. False when the text was
// not recorded.
bool AppendRegister(Dos& dos, std::string_view text);
// The register's check lines ("C" lines), for the register view: every one, however long the
// register has grown.
std::vector<std::string> ReadRegisterChecks(Dos& dos);

// --- Printing -----------------------------------------------------------------------------------
// The Print Checks window of the main menu: prints every recorded check not yet printed, or a
// range of the register, to a PDF on the data drive, numbering the new ones.
void PrintChecksScreen(Tillbox& t);

// --- Screens ------------------------------------------------------------------------------------
void CheckScreen(Tillbox& t);
void NewCheck(Tillbox& t);  // a blank check (the date stays)

// Rows r1 to r2 of video memory, saved and put back.
std::string SaveScreenRows(TextScreen& s, int r1, int r2);
void RestoreScreenRows(TextScreen& s, int r1, const std::string& rows);
// A window with a single-line frame, its interior cleared.
void DrawBox(TextScreen& s, int top, int left, int bottom, int right, uint8_t attr);
// A message window with two lines, closed by any key.
void Message(Tillbox& t, std::string_view line1, std::string_view line2);
// Clears the rest of the screen rows after `text` written at (row, col).
void PutLine(TextScreen& s, int row, int col, std::string_view text, uint8_t attr);

}  // namespace wl::tillbox
