// Each tax's wages of the year of the employee that Edit Employee shows: what its Opening
// Balances window and the window after Edit Year to Date show and change, and what the main menu
// journals of them when the employee is saved (with a hand edit of the totals, or as opening
// balances when the totals stayed).
#pragma once

#include "data/records.h"
#include "journal/journal_history.h"

namespace wl {

struct EmployeeWages {
  bool Shown = false;  // an employee (not the template) whose wages the windows show
  TaxWages Before{};   // each tax's wages when Edit Employee opened
  TaxWages After{};    // as the windows left them
  // What the windows say of them: whether the journal gives any (else the year-to-date gross
  // stands for every tax), and the part of the gross that the journal's wages do not stand for.
  bool FromJournal = false;
  Money Unexplained = 0;
};

// The wages of the employee of `rec` as the pay computation takes them, from what the journal
// gives them (nullptr: nothing).
EmployeeWages WagesOfEmployee(const EmployeeRecord& rec, const JournalWages* journal);

}  // namespace wl
