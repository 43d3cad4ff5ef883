// The year-end reconciliation: the four quarters of Form 941 against the W-3 totals, the year's
// paychecks against the year-to-date totals in WAGELINE.TXT, and everything the check of the
// forms finds (form_check.h: damaged lines, a paycheck written twice, totals the journal does
// not explain, the host's register TILLBOX.REG against the paychecks), every difference listed
// with its own amount. Changes of the totals that the journal explains (totals the employees had
// before the journal, hand edits, Clear Last Payroll, WLCLEAR) are shown as such and are no
// differences. wlreport exits 1 when there is any difference.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "reports/form_check.h"
#include "reports/tax_forms.h"

namespace wl {

struct ReconcileFormRow {
  std::string Item;
  std::array<Cents, 4> Quarters{};
  Cents QuarterSum = 0;
  Cents W3 = 0;
  Cents Difference = 0;  // the quarters less the W-3
};

struct ReconcileTotalsRow {
  YtdItem Item = YtdItem::kGross;
  Cents YearPaychecks = 0;  // what the year's booked paychecks added
  Cents OtherChanges = 0;   // the rest of what the journal says the file holds
  Cents Journal = 0;        // the sum of the journal's totals
  Cents File = 0;           // the sum of WAGELINE.TXT's totals
  Cents Difference = 0;     // the file less the journal
};

struct Reconciliation {
  int Year = 0;
  std::vector<ReconcileFormRow> Forms;
  bool FileCompared = false;
  std::string FileNote;  // why the file was not compared
  std::vector<ReconcileTotalsRow> Totals;
  std::vector<std::string> Explained;    // the journal's lines behind OtherChanges
  std::vector<std::string> Differences;  // every difference, one line each
  FormCheck Check;                       // the check of the year's forms
  std::string RegisterNote;              // why the register was not compared
};

Reconciliation Reconcile(const ReportInput& in, int year);
Report ReportReconcile(const ReportInput& in, const Reconciliation& r);

}  // namespace wl
