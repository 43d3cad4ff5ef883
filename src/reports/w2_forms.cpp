#include "reports/w2_forms.h"

#include <algorithm>

#include "reports/form_check.h"

namespace wl {

namespace {

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

std::string Year(int y) { return std::to_string(y); }

// The W-2 box 12 codes that count as deferred compensation on the W-3 (box 12a).
bool DeferredCompensation(const std::string& code) {
  return code == "D" || code == "E" || code == "F" || code == "G" || code == "H" || code == "S";
}

std::string CompanyLine(const ReportInput& in) {
  std::string name(in.Settings.Trimmed(SettingsField::CompanyName));
  std::string ein(in.Settings.Trimmed(SettingsField::FederalId));
  if (name.empty() && ein.empty()) return "Employer: (Set Up Company holds no name)";
  return "Employer: " + name + (ein.empty() ? "" : "   EIN " + ein);
}

// The employee's slot of a fold's table, grown as the journal names more employees.
template <class T>
T& Slot(std::vector<T>& table, std::size_t id) {
  if (id >= table.size()) table.resize(id + 1);
  return table[id];
}

}  // namespace

void W2Fold::Paycheck(const SettledPaycheck& p, const JournalPlayer&) {
  if (p.Fate != PaycheckFate::kBooked || p.Event->PayDate.year != year_) return;
  const PaycheckEvent& e = *p.Event;
  Employee& emp = Slot(employees_, p.Employee);
  emp.paid = true;
  W2Statement& s = emp.s;
  s.Box1 += e.SubjectWages[Tax(TaxItem::kFwh)];
  s.Box2 += e.Fwh;
  s.Box3 += e.TaxableWages[Tax(TaxItem::kFica)];
  s.Box4 += e.Fica;
  s.Box5 += e.SubjectWages[Tax(TaxItem::kMcare)];
  s.Box6 += e.Mcare;
  for (const auto* list : {&e.EmployeeDeductions, &e.CompanyDeductions, &e.EmployerDeductions})
    for (const PaycheckDeduction& d : *list)
      if (!d.W2Code.empty() && d.Amount != 0) s.Box12[d.W2Code.Str()] += d.Amount;
  const int32_t date = DateKey(e.PayDate);
  auto add_line = [&](std::vector<W2StateLine>& lines, std::vector<Order>& order,
                      std::string_view code, Cents wages, Cents tax, int slot) {
    if (code.empty()) return;
    const Order here{date, p.Line, slot};
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const W2StateLine& l) { return l.Code == code; });
    if (it == lines.end()) {
      it = lines.insert(lines.end(), W2StateLine{std::string(code), 0, 0});
      order.push_back(here);
    }
    Order& first = order[static_cast<std::size_t>(it - lines.begin())];
    if (here < first) first = here;
    it->Wages += wages;
    it->Tax += tax;
  };
  add_line(s.States, emp.states, e.SwhTable, e.SubjectWages[Tax(TaxItem::kSwh)], e.Swh, 0);
  add_line(s.Locals, emp.locals, e.Lwh1Table, e.SubjectWages[Tax(TaxItem::kLwh)], e.Lwh1, 0);
  add_line(s.Locals, emp.locals, e.Lwh2Table, e.SubjectWages[Tax(TaxItem::kLwh)], e.Lwh2, 1);
}

W2Year W2Fold::Result(const ReportInput& in) const {
  W2Year w;
  w.Year = year_;
  // By the journal's key, then by name.
  std::vector<std::pair<const std::string*, std::size_t>> paid;
  for (std::size_t id = 0; id < employees_.size(); ++id)
    if (employees_[id].paid) paid.emplace_back(&in.Journal.Employees[id].Key, id);
  std::sort(paid.begin(), paid.end(),
            [](const auto& a, const auto& b) { return *a.first < *b.first; });
  for (const auto& [key_ptr, id] : paid) {
    const Employee& e = employees_[id];
    const JournalEmployee& emp = in.Journal.Employees[id];
    W2Statement s = e.s;
    // Lines in the order of their first paycheck.
    auto in_order = [](const std::vector<W2StateLine>& lines, const std::vector<Order>& order) {
      std::vector<std::size_t> idx(lines.size());
      for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
      std::sort(idx.begin(), idx.end(),
                [&](std::size_t a, std::size_t b) { return order[a] < order[b]; });
      std::vector<W2StateLine> out;
      for (std::size_t i : idx) out.push_back(lines[i]);
      return out;
    };
    s.States = in_order(e.s.States, e.states);
    s.Locals = in_order(e.s.Locals, e.locals);
    s.Key = emp.Key;
    s.Ssn = emp.Ssn;
    s.Name = emp.Name;
    if (const EmployeeRecord* rec = FindEmployeeRecord(in, emp.Key)) {
      // The name as the employee file holds it now: a correction made during the year counts.
      if (!rec->Trimmed(EmployeeField::FullName).empty())
        s.Name = std::string(rec->Trimmed(EmployeeField::FullName));
      s.Address1 = std::string(rec->Trimmed(EmployeeField::Address1));
      s.Address2 = std::string(rec->Trimmed(EmployeeField::Address2));
      s.CityStateZip = std::string(rec->Trimmed(EmployeeField::CityStateZip));
    }
    for (const TotalsChangeLine& c : emp.Changes)
      if (c.Day.year == year_ && c.Kind != TotalsChange::kCleared) s.ChangedOutsidePaychecks = true;
    W3Totals& t = w.Totals;
    ++t.Forms;
    t.Box1 += s.Box1;
    t.Box2 += s.Box2;
    t.Box3 += s.Box3;
    t.Box4 += s.Box4;
    t.Box5 += s.Box5;
    t.Box6 += s.Box6;
    for (const auto& [code, amount] : s.Box12)
      if (DeferredCompensation(code)) t.Box12a += amount;
    for (const W2StateLine& l : s.States) {
      t.Box16 += l.Wages;
      t.Box17 += l.Tax;
    }
    for (const W2StateLine& l : s.Locals) {
      t.Box18 += l.Wages;
      t.Box19 += l.Tax;
    }
    w.Statements.push_back(std::move(s));
  }
  std::stable_sort(w.Statements.begin(), w.Statements.end(),
                   [](const W2Statement& a, const W2Statement& b) { return a.Name < b.Name; });
  return w;
}

W2Year ComputeW2(const ReportInput& in, int year, FormCheck* check) {
  W2Fold fold(year);
  RunFormPass(in, FormPeriod::OfYear(year), {&fold}, check);
  return fold.Result(in);
}

Report ReportW2(const ReportInput& in, const W2Year& w) {
  Report r;
  r.Title = "Forms W-2 and W-3 for " + Year(w.Year);
  r.Heading.push_back(CompanyLine(in));
  const std::string state_id(in.Settings.Trimmed(SettingsField::StateId));
  Table t;
  t.Title = "Forms W-2";
  t.Headers = {"Employee",   "SSN",      "1 Wages",          "2 Fed. tax",
               "3 SS wages", "4 SS tax", "5 Medicare wages", "6 Medicare tax",
               "12 Codes"};
  Table states;
  states.Title = "Forms W-2, state and local lines";
  states.Headers = {"Employee",     "15 State",       "Employer's state ID", "16 State wages",
                    "17 State tax", "18 Local wages", "19 Local tax",        "20 Locality"};
  bool any_changed = false;
  for (const W2Statement& s : w.Statements) {
    std::string codes;
    for (const auto& [code, amount] : s.Box12)
      codes += (codes.empty() ? "" : " ") + code + " " + MoneyText(amount);
    t.Add({TextCell(s.Name + (s.ChangedOutsidePaychecks ? " *" : "")),
           TextCell(ShownSsn(in, s.Ssn)), MoneyCell(s.Box1), MoneyCell(s.Box2), MoneyCell(s.Box3),
           MoneyCell(s.Box4), MoneyCell(s.Box5), MoneyCell(s.Box6), TextCell(codes)});
    any_changed = any_changed || s.ChangedOutsidePaychecks;
    const std::size_t n = std::max(s.States.size(), s.Locals.size());
    for (std::size_t i = 0; i < n; ++i) {
      std::vector<Cell> row = {TextCell(i == 0 ? s.Name : "")};
      if (i < s.States.size()) {
        row.push_back(TextCell(s.States[i].Code));
        row.push_back(TextCell(state_id));
        row.push_back(MoneyCell(s.States[i].Wages));
        row.push_back(MoneyCell(s.States[i].Tax));
      } else {
        for (int k = 0; k < 4; ++k) row.push_back(TextCell(""));
      }
      if (i < s.Locals.size()) {
        row.push_back(MoneyCell(s.Locals[i].Wages));
        row.push_back(MoneyCell(s.Locals[i].Tax));
        row.push_back(TextCell(s.Locals[i].Code));
      }
      states.Add(std::move(row));
    }
  }
  r.Tables.push_back(std::move(t));
  if (!states.Rows.empty()) r.Tables.push_back(std::move(states));

  const W3Totals& x = w.Totals;
  Table w3;
  w3.Title = "Form W-3 totals";
  w3.Headers = {"Box", "", "Amount"};
  w3.Add({TextCell("c"), TextCell("Total number of Forms W-2"), CountCell(x.Forms)});
  auto box = [&](std::string b, std::string text, Cents v) {
    w3.Add({TextCell(std::move(b)), TextCell(std::move(text)), MoneyCell(v)});
  };
  box("1", "Wages, tips, other compensation", x.Box1);
  box("2", "Federal income tax withheld", x.Box2);
  box("3", "Social security wages", x.Box3);
  box("4", "Social security tax withheld", x.Box4);
  box("5", "Medicare wages and tips", x.Box5);
  box("6", "Medicare tax withheld", x.Box6);
  box("12a", "Deferred compensation", x.Box12a);
  box("16", "State wages, tips, etc.", x.Box16);
  box("17", "State income tax", x.Box17);
  box("18", "Local wages, tips, etc.", x.Box18);
  box("19", "Local income tax", x.Box19);
  r.Tables.push_back(std::move(w3));
  if (any_changed)
    r.Notes.push_back(
        "* The employee's year-to-date totals were also changed outside the paychecks (see "
        "wlreport employee and wlreport reconcile); the W-2 shows the paychecks only.");
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
