// The Compute Payroll screen: one employee's pay for one pay period entered in form slots 0 to
// 10, the pay computed after every changed entry, the adjustment screen (slots 35 to 43) for
// each adjustment line, and Write Check, which runs the check transaction.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "payrun/payroll_context.h"
#include "ui/keycodes.h"

namespace wl {

// Labels of the entries (slots 0 to 10) and of the adjustment screen (slots 35 to 43).
inline constexpr std::array<std::string_view, 11> kComputePayrollLabels = {
    "0604062Payrate 1 Hours: ",
    "0704062Payrate 2 Hours: ",
    "0804062Payrate 3 Hours: ",
    "0908062Commission$: ",
    "1007031Salary Hours: ",
    "110708:Add/-Deduct$: ",
    "1131013Gross or Net (G/N): ",
    "1154180Desc: ",
    "120708:Add/-Deduct$: ",
    "1231013Gross or Net (G/N): ",
    "1254180Desc: "};
inline constexpr int kAdjustmentFirstSlot = 35;
inline constexpr std::array<std::string_view, 9> kAdjustmentLabels = {
    "0919190Category: ",   "1119014Adjust FWH (Y/N): ", "1143014SWH (Y/N): ",
    "1226014LWH (Y/N): ",  "1243014SDI (Y/N): ",        "1326014SUI (Y/N): ",
    "1342014FUTA (Y/N): ", "1425014FICA (Y/N): ",       "1441014MCARE (Y/N): "};

// Runs the screen for the employee in ctx.record. Returns 10 when the screen closed after Write
// Check (the check is being typed, or the record could not be written and the pop-up should
// end), 27 when it was left with Esc, 0 when a precondition refused to open it.
KeyCode ComputePayroll(PayrollContext& ctx);

// What Compute Payroll and a check written by hand read before they open. The company settings,
// read afresh: false (after "Press Ctrl-U To Set Up" when there are none, "Drive Not Ready" when
// they cannot be read) when there are none to pay with.
bool ReadPaySettings(PayrollContext& ctx);
// Each tax's wages of the year of the employee in ctx.record, from the journal, into
// ctx.YtdWages (left empty without a ledger: the gross then stands for every tax). False, after
// "Drive Not Ready", when the journal is there but cannot be read.
bool ReadYtdWages(PayrollContext& ctx);
// The company's settings per state (WAGELINE.STX) into ctx.StateSettings. False, after a message,
// when they cannot be read ("Drive Not Ready") or a damaged line stands for the employee's state
// ("WAGELINE.STX Line N Damaged:" / "Check NJ In State Settings"): that state's SUI and programs
// are not known, so its employees are not paid until the line is mended. No file: no state has
// settings of its own.
bool ReadStateSettingsFor(PayrollContext& ctx);
// Hands the pay computation what those read: each tax's wages of the year, the state's settings
// and its programs' year, so that every wage base is measured on them.
void UseYearRead(const PayrollContext& ctx, PayContext& pc);
// The line of `file` that stands in the way of paying an employee of `state` (Blocks), 0: none.
int BlockingStateLine(const StateSettingsFile& file, std::string_view state);

// "Add $ 25.00 to Gross wages", "Deduct $ 10.50 from Net wages".
std::string AdjustmentTitle(Money amount, std::string_view gross_net);

// The adjustment screen for one line: asks for its category and, for a gross adjustment ("G"),
// for the taxes it is subject to. `category` and `tax_mask` are read and written; the category
// comes back as edited (at most 19 characters), the mask with a set bit for each "N".
void EditAdjustment(TextScreen& s, FormEngine& f, Money amount, std::string_view gross_net,
                    std::string& category, uint16_t& tax_mask);

}  // namespace wl
