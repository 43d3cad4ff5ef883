// What the maintenance screens work on: the screen, the form engine with its slot table, the
// machine (for DOS and the tax file), the tax modules, and the shared record buffers.
#pragma once

#include "data/employee_extras.h"
#include "data/employee_wages.h"
#include "data/records.h"
#include "platform/machine.h"
#include "tax/tax_modules.h"
#include "ui/form_engine.h"
#include "ui/screen.h"

namespace wl {

struct ScreenContext {
  TextScreen& screen;
  FormEngine& form;
  Machine& machine;
  TaxModules& tax;
  EmployeeRecord& record;      // the record buffer shared by the screens of the pop-up
  CompanySettings& settings;   // the one CompanySettings buffer
  // Edit Employee: the employee's values of WAGELINE.EMX, edited with the record (none: the
  // screens beyond the record have nothing to keep them in).
  EmployeeExtras* extras = nullptr;
  // Edit Employee: the employee's wages of each tax (none, or not Shown: no window for them).
  EmployeeWages* wages = nullptr;
};

}  // namespace wl
