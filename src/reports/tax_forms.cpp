#include "reports/tax_forms.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "reports/form_check.h"

namespace wl {

using forms::CompanyLine;
using forms::Tax;
using forms::Year;

namespace {

// Each state's wage list of a quarter as a fold: per state table code, per employee. Amounts
// entered by hand (hand edits with each tax's wages, opening balances) name no state table: they
// go to the employee's own (WAGELINE.TXT), else to the state of their paychecks of the quarter.
// The employee's SUI of a paycheck: Set Up Company's employee SUI and the state's unemployment
// program.
Cents EmployeeSuiOf(const PaycheckEvent& e) {
  Cents sui = e.Sui;
  for (const PaycheckProgram& p : e.Programs)
    if (p.Kind == 'U') sui += p.Employee;
  return sui;
}

class StateWagesFold : public ReportFold {
 public:
  StateWagesFold(const ReportInput& in, const Quarter& q) : in_(in), q_(q) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    if (p.Fate != PaycheckFate::kBooked) return;
    const PaycheckEvent& e = *p.Event;
    if (e.PayDate.year != q_.Year || QuarterOf(e.PayDate) > q_.Number) return;
    // The taxable part is what each paycheck booked under the SUI wage base of its state.
    const Cents wages = e.SubjectWages[Tax(TaxItem::kSui)];
    subject_[p.Employee] += wages;
    last_state_[p.Employee] = e.SwhTable.Str();
    if (QuarterOf(e.PayDate) != q_.Number) return;
    const Cents employee_sui = EmployeeSuiOf(e);
    if (wages == 0 && employee_sui == 0 && e.CompanySui == 0) return;
    StateWageLine& l = lines_[e.SwhTable.Str()][p.Employee];
    l.Gross += wages;
    l.Taxable += e.TaxableWages[Tax(TaxItem::kSui)];
    l.OverBase = l.Gross - l.Taxable;
    l.EmployeeSui += employee_sui;
    l.EmployerSui += e.CompanySui;
  }
  void Entered(const EnteredAmounts& a, const JournalPlayer& journal) override {
    if (a.Day.year != q_.Year || QuarterOf(a.Day) > q_.Number) return;
    const Cents wages = a.Wages[Tax(TaxItem::kSui)];
    // Under the base of the employee's state: of their paychecks so far, else of their record.
    std::string state;
    if (auto it = last_state_.find(a.Employee); it != last_state_.end()) {
      state = it->second;
    } else if (const EmployeeRecord* rec =
                   FindEmployeeRecord(in_, journal.Employees()[a.Employee].Key)) {
      state = std::string(rec->Trimmed(EmployeeField::SwhTable));
    }
    const Cents taxable =
        UnderBaseChange(subject_[a.Employee], wages,
                        SuiTermsFor(in_.StateSettings, in_.Settings, state).EmployerBase);
    const Cents sui = a.Totals[static_cast<std::size_t>(YtdItem::kSui)];
    if (QuarterOf(a.Day) != q_.Number || (wages == 0 && sui == 0)) return;
    StateWageLine& l = entered_[a.Employee];
    l.Gross += wages;
    l.Taxable += taxable;
    l.OverBase = l.Gross - l.Taxable;
    l.EmployeeSui += sui;
  }
  void Restart() override {
    lines_.clear();
    subject_.clear();
    last_state_.clear();
    entered_.clear();
  }
  // The quarter's lines, and the year's before them for the wage base.
  PassPeriod Period() const override {
    return {false, q_.Year * 10000 + 101, q_.Year * 10000 + q_.Number * 300 + 31, false};
  }

  std::vector<StateWageList> Result(const ReportInput& in) const {
    std::map<std::string, std::unordered_map<std::size_t, StateWageLine>> lines = lines_;
    for (const auto& [id, hand] : entered_) {
      std::string state;
      bool found = false;
      if (const EmployeeRecord* rec = FindEmployeeRecord(in, in.Journal.Employees[id].Key);
          rec != nullptr && !rec->Trimmed(EmployeeField::SwhTable).empty()) {
        state = std::string(rec->Trimmed(EmployeeField::SwhTable));
        found = true;
      }
      for (const auto& [code, employees] : lines_)
        if (!found && employees.count(id) != 0) {
          state = code;
          found = true;
        }
      StateWageLine& l = lines[state][id];
      l.Gross += hand.Gross;
      l.Taxable += hand.Taxable;
      l.OverBase = l.Gross - l.Taxable;
      l.EmployeeSui += hand.EmployeeSui;
    }
    std::vector<StateWageList> out;
    for (const auto& [state, employees] : lines) {
      StateWageList list;
      list.State = state;
      const SuiTerms terms = SuiTermsFor(in.StateSettings, in.Settings, state);
      list.Rate = terms.EmployerRate;
      list.Base = terms.EmployerBase;
      if (const StateSetting* s = in.StateSettings.Find(state)) {
        list.Account = s->UnemploymentAccount;
      } else if (!state.empty()) {
        list.Account = EmployerStateId(in, state, lines.size() == 1);
      }
      for (const auto& [id, line] : employees) {
        const JournalEmployee& emp = in.Journal.Employees[id];
        StateWageLine l = line;
        l.Key = emp.Key;
        l.Ssn = emp.Ssn;
        l.Name = emp.Name;
        list.Total.Gross += l.Gross;
        list.Total.OverBase += l.OverBase;
        list.Total.Taxable += l.Taxable;
        list.Total.EmployeeSui += l.EmployeeSui;
        list.Total.EmployerSui += l.EmployerSui;
        list.Lines.push_back(std::move(l));
      }
      // By the journal's key, then by name.
      std::sort(list.Lines.begin(), list.Lines.end(),
                [](const StateWageLine& a, const StateWageLine& b) { return a.Key < b.Key; });
      std::stable_sort(
          list.Lines.begin(), list.Lines.end(),
          [](const StateWageLine& a, const StateWageLine& b) { return a.Name < b.Name; });
      out.push_back(std::move(list));
    }
    return out;
  }

 private:
  const ReportInput& in_;
  Quarter q_;
  std::map<std::string, std::unordered_map<std::size_t, StateWageLine>> lines_;
  std::unordered_map<std::size_t, Cents> subject_;  // SUI wages of the year so far
  std::unordered_map<std::size_t, std::string> last_state_;  // of the latest paycheck
  std::map<std::size_t, StateWageLine> entered_;
};

}  // namespace

std::vector<StateWageList> ComputeStateWages(const ReportInput& in, const Quarter& q,
                                             FormCheck* check) {
  StateWagesFold fold(in, q);
  RunFormPass(in, FormPeriod::OfQuarter(q), {&fold}, check);
  return fold.Result(in);
}

Report ReportStateWages(const ReportInput& in, const Quarter& q,
                        const std::vector<StateWageList>& lists) {
  Report r;
  r.Title =
      "State unemployment wage list for " + Year(q.Year) + ", quarter " + std::to_string(q.Number);
  r.Heading.push_back(CompanyLine(in));
  // A company without settings per state has one State ID, Set Up Company's, as before.
  const bool per_state = !in.StateSettings.Entries.empty();
  const std::string state_id(in.Settings.Trimmed(SettingsField::StateId));
  if (!per_state && !state_id.empty()) r.Heading.push_back("State ID: " + state_id);
  // One table of every state's employees (a spreadsheet sorts and filters it), each state's
  // total under its lines.
  Table t;
  t.Name = "wages";
  t.Headers = {"State",         "Employee",      "SSN",          "Gross wages",
               "Over SUI base", "Taxable wages", "Employee SUI", "Employer SUI"};
  for (const StateWageList& list : lists) {
    const std::string state = list.State.empty() ? "(none)" : list.State;
    for (const StateWageLine& l : list.Lines)
      t.Add({TextCell(state), TextCell(l.Name), TextCell(ShownSsn(in, l.Ssn)), MoneyCell(l.Gross),
             MoneyCell(l.OverBase), MoneyCell(l.Taxable), MoneyCell(l.EmployeeSui),
             MoneyCell(l.EmployerSui)});
    t.AddTotal({TextCell(state), TextCell("Total"),
                TextCell(std::to_string(list.Lines.size()) + " employees"),
                MoneyCell(list.Total.Gross), MoneyCell(list.Total.OverBase),
                MoneyCell(list.Total.Taxable), MoneyCell(list.Total.EmployeeSui),
                MoneyCell(list.Total.EmployerSui)});
  }
  r.Tables.push_back(std::move(t));
  // Each state's unemployment account, the employer's SUI rate and the state's wage base.
  Table states;
  states.Name = "states";
  states.Title = "Each state's account, SUI rate and wage base";
  states.Headers = {"State", "Unemployment account", "Employer SUI rate", "SUI wage base"};
  for (const StateWageList& list : lists) {
    if (list.State.empty()) continue;
    states.Add({TextCell(list.State), TextCell(list.Account.empty() ? "(none)" : list.Account),
                TextCell(list.Rate.empty() ? "(none)" : list.Rate + "%"),
                list.Base == 0 ? TextCell("(none)") : MoneyCell(list.Base)});
  }
  if (per_state && !states.Rows.empty()) r.Tables.push_back(std::move(states));
  if (std::any_of(lists.begin(), lists.end(),
                  [](const StateWageList& l) { return l.State.empty(); }))
    r.Notes.push_back("State (none): paychecks without a state table.");
  if (lists.empty()) r.Notes.push_back("No wages subject to SUI in this quarter.");
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
