#include "tax/company_programs.h"

#include "ui/number_text.h"

namespace wl {

CompanyPrograms CompanyProgramsFor(const StateSetting& setting) {
  CompanyPrograms c;
  c.Employees = setting.Employees;
  c.SmallEmployer = setting.SmallEmployer;
  for (const StateProgramSetting& p : setting.Programs) {
    CompanyProgramChoice choice;
    choice.Id = p.Id;
    choice.Choice = p.Choice == 'Y'   ? ProgramChoice::kTaken
                    : p.Choice == 'P' ? ProgramChoice::kPrivatePlan
                                      : ProgramChoice::kNotTaken;
    choice.PlanNumber = p.PlanNumber;
    if (ValidPercentText(p.EmployerRate)) {
      // A percentage with four decimals is millionths of the base: 0.25 is 2500.
      const int32_t rate = ScaledValue(p.EmployerRate, 4);
      if (rate >= 0 && rate <= 1000000) {
        choice.HasEmployerRate = true;
        choice.EmployerRate = static_cast<uint32_t>(rate);
      }
    }
    c.Programs.push_back(std::move(choice));
  }
  return c;
}

StateSetting NewStateSetting(std::string_view state, const StateProgramSet& programs) {
  StateSetting s;
  s.State = std::string(state);
  s.SuiBase = programs.SuiBase;
  for (const StateProgram& p : programs.Programs) {
    StateProgramSetting setting;
    setting.Id = p.Id;
    setting.Choice = 'Y';
    s.Programs.push_back(std::move(setting));
  }
  return s;
}

}  // namespace wl
