// The form engine of every data-entry screen: the shared table of form slots, the field
// description at the start of each label, showing a range of fields, and the one-line editor
// that restricts, checks and normalises what the user types and tells the screen which key ended
// the field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/form_slots.h"
#include "ui/keycodes.h"
#include "ui/screen.h"

namespace wl {

// Which screen is editing; it decides which keys end a field and what row 21 gets back after a
// message.
namespace FormKinds {
constexpr int kEditEmployee = 1;
constexpr int kSetUpCompany = 2;
constexpr int kComputePayroll = 3;
// Edit SDI/LWH, Edit Year to Date, Form W-4 and Pre-tax Deductions.
constexpr int kEmployeeSubScreen = 4;
constexpr int kAdjustments = 5;
}  // namespace FormKinds

// The field types: the type character of a label minus '0'.
namespace FieldTypes {
constexpr int kText = 0;
constexpr int kUpperText = 1;
constexpr int kNumber = 2;
constexpr int kGrossNet = 3;
constexpr int kYesNo = 4;
constexpr int kFilingStatus = 5;
constexpr int kPayPeriod = 6;
constexpr int kSeven = 7;  // no form uses it
constexpr int kSdiBasis = 8;
constexpr int kMoney = 9;
constexpr int kAmountOrPercent = 10;
constexpr int kDate = 11;
constexpr int kAccountSuffix = 12;
constexpr int kSsn = 13;
// ">": the kind of a pre-tax deduction, one of the letters of the usual kinds or a blank.
constexpr int kDeductionKind = 14;
}  // namespace FieldTypes

// The engine state shared by every form of one program, with the slot table it edits.
struct FormEngine {
  FormSlots Slots;
  int16_t FirstSlot = 0;
  int16_t LastSlot = 0;
  int16_t CurrentSlot = 0;
  bool InsertMode = false;
  bool Changed = false;
  bool MessageShown = false;
  int FormKind = 0;
  std::string BottomHint;  // Edit Employee's row-21 hint, drawn again after a message
};

// RRCCWWT, the first seven characters of a label, and the caption after them.
struct FieldSpec {
  int Row = 0;
  int Col = 0;
  int Width = 0;
  char Type = '0';
  int FieldType = 0;
  std::string_view Caption;  // points into the label
  // Column of the value: right after the caption.
  int ValueCol() const { return Col + static_cast<int>(Caption.size()); }
};

// Reads the field description of a label. A digit pair that is not two digits counts as 0 and
// a label shorter than seven characters has width 0, so that a damaged label edits nothing.
FieldSpec ParseFieldSpec(std::string_view label);

// The characters that a field type accepts; empty for the types that take any printable
// character (text, upper-case text, account suffix and unknown types).
std::string_view AcceptedCharacters(int field_type);
// Whether typed lower-case letters become upper case in that type.
bool UpperCases(int field_type);

// Texts of row 21.
inline constexpr std::string_view kEditEmployeeHint = "Ctrl-S SDI/LWH  Ctrl-Y YTD";
inline constexpr std::string_view kValidAmountMessage = "   Please enter a valid amount.   ";
// "Tillbox Acct Suffix eg.`MED' for `Payroll-MED'", 46 characters.
inline constexpr std::string_view kAccountHint =
    "Tillbox Acct Suffix eg.\x60MED' for \x60Payroll-MED'";
std::string WriteCheckHint();  // "Ctrl" + Enter symbol + " Write Check"
std::string DoneLine();        // "Esc-Cancel", 52 blanks, "Ctrl" + Enter symbol + " Done"

// Sets the label and the value of every slot to empty texts.
void ClearForm(FormEngine& f);
// Shows the captions and values of FirstSlot to LastSlot; each value is cut or padded to its
// edit width, and kept so.
void ShowForm(TextScreen& s, FormEngine& f);
// Opens a screen's form on slots first to last: shows them, makes the first current, and starts
// in overwrite mode with nothing changed.
void StartForm(TextScreen& s, FormEngine& f, int first, int last);
// Edits the current slot and moves the current slot by the key that ended the edit. Returns that
// key; 10 means done (Enter after the last slot, Ctrl-Enter, F10). On Edit Employee, Ctrl-S,
// Ctrl-Y, Ctrl-W, Ctrl-D, Ctrl-T and Ctrl-O (its sub-screens) also end the edit, and on Compute
// Payroll Ctrl-T (its cash tips window).
KeyCode EditField(TextScreen& s, FormEngine& f);
// The one-line editor under EditField: edits `value` (exactly spec.Width characters) of the
// current slot and returns the key that ended the edit.
KeyCode EditLine(TextScreen& s, FormEngine& f, const FieldSpec& spec, std::string& value);
// A refusal on row 21: Tone, the text centred in FillAttr, message shown set (the next key
// clears it). Screens use it for their own row-21 refusals too.
void FormMessage(TextScreen& s, FormEngine& f, std::string_view text);
// "Leaving Transaction": 10 when the user chose to record the changes, 27 otherwise.
KeyCode LeaveFormPrompt(TextScreen& s);

// The value text of a slot without trailing blanks; empty for a slot outside the table.
std::string_view SlotText(const FormEngine& f, int slot);

}  // namespace wl
