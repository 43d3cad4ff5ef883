// The check transaction: the payroll booked in the employee file, the paycheck composed as the
// keystrokes of a split transaction for the host's check-writing screen, and the keys handed to
// the key feeder of the timer-tick service.
#pragma once

#include <string>
#include <string_view>

#include "data/records.h"
#include "payrun/key_feed.h"
#include "payrun/payroll_context.h"
#include "tax/compute_pay.h"
#include "ui/form_slots.h"
#include "ui/screen.h"

namespace wl {

// Key bytes of the sequence: ordinary keys are their code; F10 is 0 and its scan code.
namespace CheckKeys {
constexpr char kTab = '\t';
constexpr char kEnter = '\r';
constexpr char kCtrlS = '\x13';
inline constexpr std::string_view kF10{"\0\x44", 2};
}  // namespace CheckKeys

// The keys of one check and the number of pieces they were composed of (the check header, each
// split line and the closing F10 F10).
struct CheckSequence {
  std::string Keys;
  int KeyItemCount = 0;
};

// The names a state program is booked to: its account, "[Payroll-" + the state + the program's id
// in upper case + "]" ("[Payroll-NJDI]"), and the category of the employer's share,
// "Payroll:Comp NJDI".
std::string ProgramAccount(std::string_view state, std::string_view id);
std::string ProgramCategory(std::string_view state, std::string_view id);

// TAB or two TABs before the payee when the pop-up opened on the check's date (5, 52) or its
// category line (21, 4); nothing on the payee line.
std::string TabPrefixFor(int cursor_row, int cursor_col);

// Whether a high character of the year-to-date amounts is damaged (see ReadYtd).
bool YtdDamaged(const EmployeeRecord& rec);

// Books the payroll into `rec`: the year-to-date figures and the last pay date kept for "Clear
// Last Payroll", this payroll's amounts added to the nine year-to-date amounts, `today` as the
// last pay date, and the eleven Compute Payroll entries (slots 0 to 10) stored. False when a
// year-to-date sum would not fit its field (see WriteYtd) or an amount is damaged; `rec` is then
// unchanged.
bool BookPayroll(EmployeeRecord& rec, const FormSlots& entries, const PayResult& pay,
                 std::string_view today);

// The whole check as one key sequence, from the booked record: payee, address and memo, the
// split lines with their categories, memos and amounts, and F10 F10. Its length is whatever the
// check needs.
CheckSequence ComposeCheck(const EmployeeRecord& rec, const CompanySettings& settings,
                           const PayResult& pay, std::string_view tab_prefix,
                           std::string_view check_form_extra_tab);

// Gives the keys to the key feeder (StartKeyFeed): a clean feed state, the keyboard locked,
// FeedIdle cleared last.
void HandOverKeys(TextScreen& s, KeyFeed& feed, std::string keys);

enum class CheckOutcome {
  kTyping,         // booked and written; the feeder types the check once the pop-up has closed
  kYtdTooLarge,    // nothing written: a year-to-date sum would not fit its field
  kYtdDamaged,     // nothing written: a year-to-date amount of the record is damaged
  kWriteFailed,    // the record could not be written; nothing is typed
  kJournalFailed,  // the journal could not be written: nothing booked, nothing typed
  kJournalFull,    // the journal has reached its largest size: nothing booked, nothing typed
};

// Books the payroll, writes the record, composes the check and hands it over. The paycheck's
// journal line is appended first, so that a paycheck is in the journal exactly when it is in the
// year-to-date totals: without the line nothing is booked, and a record that then cannot be
// written takes its line back. The record buffer takes the booking only when the record was
// written.
CheckOutcome WriteCheck(PayrollContext& ctx, std::string_view tab_prefix);

}  // namespace wl
