#include "data/employee_wages.h"

namespace wl {

EmployeeWages WagesOfEmployee(const EmployeeRecord& rec, const JournalWages* journal) {
  EmployeeWages w;
  w.Shown = true;
  const Money gross = ReadYtd(rec, EmployeeField::YtdGross).Cents;
  w.Before = w.After = YtdTaxWagesOf(journal, gross);
  w.FromJournal = journal != nullptr;
  w.Unexplained = static_cast<Money>(int64_t{gross} - (journal != nullptr ? journal->Gross : 0));
  return w;
}

}  // namespace wl
