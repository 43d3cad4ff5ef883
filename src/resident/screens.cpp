// The screens the main menu opens, each over the state of the running copy.
#include "payrun/compute_payroll.h"
#include "payrun/hand_check.h"
#include "resident/wageline.h"
#include "screens/edit_employee.h"
#include "screens/set_up_company.h"

namespace wl {

namespace {

// What Compute Payroll and a check written by hand work on: the running copy's state.
PayrollContext PayrollOf(Wageline& w) {
  PayrollContext ctx{w.Screen,
                     w.Form,
                     w.m,
                     w.Tax,
                     w.File,
                     w.Record,
                     w.Menu.ListCurrent,
                     w.Settings,
                     w.Pay,
                     w.Feed,
                     w.Texts.TodayText,
                     w.CheckFormExtraTab,
                     &w.Journal};
  ctx.Ledger = &w.Wages;
  return ctx;
}

}  // namespace

MainMenuScreens WagelineScreens(Wageline& w) {
  MainMenuScreens screens;
  screens.EditEmployee = [&w](std::string_view title, bool adding, EmployeeExtras& extras) {
    ScreenContext ctx{w.Screen, w.Form, w.m, w.Tax, w.Record, w.Settings, &extras, &w.EditWages};
    // Record 1 is the template: its edit skips the checks of an employee.
    return EditEmployee(ctx, title, adding, !adding && w.Menu.ListCurrent == 1);
  };
  screens.SetUpCompany = [&w] {
    ScreenContext ctx{w.Screen, w.Form, w.m, w.Tax, w.Record, w.Settings};
    SetUpCompany(ctx);
  };
  screens.ComputePayroll = [&w] {
    PayrollContext ctx = PayrollOf(w);
    return ComputePayroll(ctx);
  };
  screens.HandCheck = [&w] {
    PayrollContext ctx = PayrollOf(w);
    return HandCheck(ctx);
  };
  screens.Wages = &w.EditWages;
  return screens;
}

}  // namespace wl
