// What the Compute Payroll screen and the check transaction work on: the screen and the form
// engine, the machine (DOS, the tax file, the parameter block), the open employee file with the
// shared record buffer and the selected record's number, the settings buffer, the pay results,
// the key feed of the timer-tick service and the texts the pop-up took when it opened.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "data/employee_extras.h"
#include "data/employee_file.h"
#include "data/records.h"
#include "data/state_settings.h"
#include "journal/journal_appender.h"
#include "journal/journal_wages.h"
#include "payrun/key_feed.h"
#include "platform/machine.h"
#include "tax/certificate_lines.h"
#include "tax/compute_pay.h"
#include "tax/overtime_tips.h"
#include "tax/tax_modules.h"
#include "ui/form_engine.h"
#include "ui/screen.h"

namespace wl {

// The record fields that keep the Compute Payroll entries (form slots 0 to 10) between payrolls.
inline constexpr std::array<EmployeeField, 11> kPayEntryFields = {
    EmployeeField::Rate1Hours,       EmployeeField::Rate2Hours,  EmployeeField::Rate3Hours,
    EmployeeField::CommissionAmount, EmployeeField::SalaryHours, EmployeeField::Adjust1Amount,
    EmployeeField::Adjust1GrossNet,  EmployeeField::Adjust1Desc, EmployeeField::Adjust2Amount,
    EmployeeField::Adjust2GrossNet,  EmployeeField::Adjust2Desc};

struct PayrollContext {
  TextScreen& screen;
  FormEngine& form;
  Machine& machine;
  TaxModules& tax;
  EmployeeFile& file;         // open for the whole pop-up
  EmployeeRecord& record;     // the record buffer, holding the selected employee
  int record_number;          // ListCurrent: the employee's record in the file
  CompanySettings& settings;  // read afresh from WAGELINE.SET when the screen opens
  PayResult& pay;
  KeyFeed& feed;
  std::string_view TodayText;          // MM/DD/YY, the date booked as LastPayDate
  std::string_view CheckFormExtraTab;  // one TAB on the host's check form with a message line
  JournalBacklog* Backlog = nullptr;   // the journal lines the running program still owes

  // What the screen reads when it opens: the employee's values beyond the record (WAGELINE.EMX)
  // and what they say.
  EmployeeExtras Extras{};
  CertificateValues Certificate{};
  OvertimeSetting Overtime{};
  std::array<std::string, 2> TipOccupations{};
  Money Tips = 0;  // this pay's cash tips, entered on the screen (Ctrl-T); 0 when it opens
  // Each tax's wages of the year before this pay, which the yearly ceilings are measured on:
  // from the journal when the screen opens (none: the year-to-date gross for every tax).
  std::optional<TaxWageSums> YtdWages{};
  // Where the running program keeps each employee's wages from the journal (none: the screen
  // reads no journal, and the gross stands for every tax).
  WageLedger* Ledger = nullptr;
  // The company's settings per state (WAGELINE.STX), read when the screen opens: the SUI of the
  // employee's state and its programs. Empty: every state is paid with Set Up Company's SUI.
  StateSettingsFile StateSettings{};
  // The employee's state programs' sums of the year before this pay, from the journal with
  // YtdWages (none without a ledger).
  std::optional<StateProgramYear> ProgramYear{};
};

}  // namespace wl
