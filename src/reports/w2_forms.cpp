/*
 * Adds up a year's journal into one W-2 statement per employee and the W-3 totals over them, and
 * lays both out as a report. ComputeW2 runs the journal through a W2Fold, whose Paycheck and
 * Entered gather amounts in a slot per employee. Gather then turns the slots into statements: it
 * joins codes and places, puts lines in order, assigns amounts entered by hand to a state and
 * locality, and sums the totals. It empties the fold it is given, so Result works on a copy, while
 * TakeResult and TakeTotals use up the fold itself. ReportW2 only formats a finished W2Year.
 * Amounts are in cents throughout.
 */
#include "reports/w2_forms.h"

#include <algorithm>
#include <deque>

#include "reports/efw2.h"
#include "reports/form_check.h"
#include "reports/form_common.h"

namespace wl {

namespace {

constexpr std::size_t Tax(TaxItem t) { return static_cast<std::size_t>(t); }

std::string Year(int y) { return std::to_string(y); }

// The name and the EIN are each optional; the fallback text appears only when both are blank, so
// the heading line is never empty.
std::string CompanyLine(const ReportInput& in) {
  std::string name(in.Settings.Trimmed(SettingsField::CompanyName));
  std::string ein(in.Settings.Trimmed(SettingsField::FederalId));
  if (name.empty() && ein.empty()) return "Employer: (Set Up Company holds no name)";
  return "Employer: " + name + (ein.empty() ? "" : "   EIN " + ein);
}

bool OneOf(const std::string& code, std::initializer_list<std::string_view> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The wage bases of the years the forms know (SSA's announcements; 2026: the 2026 W-2 and W-3
// instructions and Pub. 15).
struct WageBase {
  int year;
  // In cents: 17610000 is 176,100.00.
  Cents base;
};
constexpr WageBase kWageBases[] = {
    {2023, 16020000}, {2024, 16860000}, {2025, 17610000}, {2026, 18450000}};

}  // namespace

// Divides a paycheck's taxable social security wages between box 3 and box 7, other wages using up
// the room under the wage base before tips do. With 1,000.00 subject, 200.00 of it tips, and
// 900.00 taxable, wages are min(800.00, 900.00) = 800.00 and tips the remaining 100.00; with
// 500.00 taxable, wages take it all and tips are 0. The two parts add up to the taxable amount in
// every case.
SocialSecurityParts SocialSecuritySplit(const PaycheckEvent& e) {
  const Cents subject = e.SubjectWages[Tax(TaxItem::kFica)];
  const Cents taxable = e.TaxableWages[Tax(TaxItem::kFica)];
  // Tips are held between 0 and the subject wages, so that subject minus tips cannot turn negative
  // because of tips larger than the wages.
  const Cents tips = std::clamp<Cents>(e.Tips, 0, std::max<Cents>(subject, 0));
  SocialSecurityParts p;
  p.Wages = std::min(subject - tips, taxable);
  p.Tips = taxable - p.Wages;
  return p;
}

// Returns 0 for a year that is not in the table; AboveWageBase takes that as no limit known. A new
// tax year needs its line in kWageBases before its forms can be checked.
Cents SocialSecurityWageBase(int year) {
  for (const WageBase& b : kWageBases)
    if (b.year == year) return b.base;
  return 0;
}

// The employee's 6.2% of the full wage base. The multiplication comes first so that the integer
// division loses nothing early: for 2025, 17610000 * 62 / 1000 = 1091820, or 10,918.20.
Cents SocialSecurityMaxTax(int year) { return SocialSecurityWageBase(year) * 62 / 1000; }

// Boxes 3 and 7 share one wage base, so their sum is tested; exactly at the base is still allowed,
// and a year without a known base is never above.
bool AboveWageBase(const W2Statement& s, int year) {
  const Cents base = SocialSecurityWageBase(year);
  return base != 0 && s.Box3 + s.Box7 > base;
}

// The codes that mark the retirement plan box. This list is narrower than
// DeferredCompensationCode: G, Y and EE count towards W-3 box 12a but do not mark the plan.
bool RetirementCode(const std::string& code) {
  return OneOf(code, {"D", "E", "F", "H", "S", "AA", "BB"});
}

bool DeferredCompensationCode(const std::string& code) {
  return OneOf(code, {"D", "E", "F", "G", "H", "S", "Y", "AA", "BB", "EE"});
}

// Looks for the state's ID in a fixed order. A line of the state's own settles it, even if its
// account is blank; a blocked state gives an empty ID and does not fall back. Only then may the
// company's single State ID serve, and only when the year has one state or the state is that of
// the company's address, since it would be wrong for another state.
std::string EmployerStateId(const ReportInput& in, const std::string& state, bool one_state) {
  if (const StateSetting* s = in.StateSettings.Find(state)) return s->WithholdingAccount;
  if (in.StateSettings.Blocks(state)) return {};
  const std::string id(in.Settings.Trimmed(SettingsField::StateId));
  const CityStateZip company =
      SplitCityStateZip(in.Settings.Trimmed(SettingsField::CompanyCityStateZip));
  if (one_state || (company.Parsed && company.State == state)) return id;
  return {};
}

void W2Fold::Paycheck(const SettledPaycheck& p, const JournalPlayer&) {
  // The year is that of the pay date, and paychecks with any fate other than booked add nothing.
  if (p.Fate != PaycheckFate::kBooked || p.Event->PayDate.year != year_) return;
  const PaycheckEvent& e = *p.Event;
  Employee& emp = forms::Slot(employees_, p.Employee);
  // Gather makes a statement only for slots with this mark; the others merely fill the numbering
  // by employee.
  emp.paid = true;
  Boxes& s = emp.s;
  const SocialSecurityParts ss = SocialSecuritySplit(e);
  s.Box1 += e.SubjectWages[Tax(TaxItem::kFwh)];
  s.Box2 += e.Fwh;
  s.Box3 += ss.Wages;
  // The whole subject wages, without the limit of the wage base. Entered needs this running total
  // to tell how much of an amount entered by hand still fits under the base.
  emp.social += e.SubjectWages[Tax(TaxItem::kFica)];
  s.Box4 += e.Fica;
  s.Box5 += e.SubjectWages[Tax(TaxItem::kMcare)];
  s.Box6 += e.Mcare;
  s.Box7 += ss.Tips;
  for (const auto* list : {&e.EmployeeDeductions, &e.CompanyDeductions, &e.EmployerDeductions})
    for (const PaycheckDeduction& d : *list) {
      // A deduction of zero is passed over before its code is looked at, so it neither makes a box
      // 12 entry nor marks the retirement plan.
      if (d.W2Code.empty() || d.Amount == 0) continue;
      std::size_t k = 0;
      while (k < emp.codes && !(emp.code[k].code == d.W2Code)) ++k;
      // The first codes of an employee are kept in a small fixed array, searched in sequence; once
      // it is full, further codes go to the Box12 map below. A code stays where it was first put,
      // and Gather adds the array to the map.
      if (k == emp.codes && k < emp.code.size()) {
        // A code new to the employee: whether it marks a retirement plan, once.
        emp.code[emp.codes++].code = d.W2Code;
        if (RetirementCode(d.W2Code.Str())) s.RetirementPlan = true;
      }
      if (k < emp.codes) {
        emp.code[k].amount += d.Amount;
      } else {
        s.Box12[d.W2Code.Str()] += d.Amount;
        if (RetirementCode(d.W2Code.Str())) s.RetirementPlan = true;
      }
    }
  // Zero amounts are left out, because merely naming a code in the map would create an entry that
  // prints as a box 12 line.
  auto box12 = [&](const char* code, Cents amount) {
    if (amount != 0) s.Box12[code] += amount;
  };
  box12("A", e.Uncollected[Tax(TaxItem::kFica)]);
  box12("B", e.Uncollected[Tax(TaxItem::kMcare)]);
  box12("TP", e.Tips);
  box12("TT", e.QualifiedOvertime);
  const int32_t date = DateKey(e.PayDate);
  if (e.Tips != 0) {
    std::string_view codes = e.TipOccupations.View();
    // Takes the comma-separated codes one at a time. The slot counts empty entries too, so
    // "101,,205" gives 101 slot 0 and 205 slot 2; the loop ends when no text is left after the
    // last comma.
    for (int slot = 0; !codes.empty(); ++slot) {
      const std::size_t comma = codes.find(',');
      const std::string code(codes.substr(0, comma));
      codes = comma == std::string_view::npos ? std::string_view() : codes.substr(comma + 1);
      if (code.empty()) continue;
      auto it = std::find_if(emp.occupations.begin(), emp.occupations.end(),
                             [&](const auto& o) { return o.second == code; });
      const Order at{date, p.Line, slot};
      if (it == emp.occupations.end()) {
        // Each occupation is kept once with the earliest place that named it. Paychecks need not
        // be read in date order, so a later one may move that place forward.
        emp.occupations.emplace_back(at, code);
      } else if (at < it->first) {
        it->first = at;
      }
    }
  }
  const std::string_view state = e.SwhTable.View();
  // Sums under a label led by the state code, such as "NY SDI", or plain "SDI" without a state.
  // Gather builds the same keys for amounts entered by hand, so both fall on one line; the two
  // forms must stay alike.
  auto box14 = [&](const char* label, Cents amount) {
    if (amount == 0) return;
    std::string key(state);
    if (!key.empty()) key += ' ';
    emp.box14[key += label] += amount;
  };
  box14("SDI", e.Sdi);
  box14("UI", e.Sui);
  for (const PaycheckProgram& q : e.Programs) {
    // What was withheld for the program; a private plan is named with its number instead.
    const bool plan = q.Status == 'P' && !q.PlanNumber.empty();
    // A numbered private plan gets its line even when nothing was withheld; any other program
    // needs an amount.
    if (!plan && q.Employee == 0) continue;
    std::string label = q.Label.Str();
    if (plan) label += " #" + q.PlanNumber;
    // Programs are told apart by state and label together; Gather decides later whether the state
    // has to be shown.
    auto it = std::find_if(emp.programs.begin(), emp.programs.end(),
                           [&](const auto& l) { return l.state == state && l.label == label; });
    if (it == emp.programs.end()) it = emp.programs.insert(it, {std::string(state), label, 0});
    it->amount += q.Employee;
  }
  // Adds wages and tax to the line of a state or locality. Like the box 12 codes, the first places
  // go to a fixed array and the rest to `lines`, with `order` holding the first appearance of each
  // entry of `lines` at the same index. Both vectors must grow together. A paycheck without a
  // table code adds no line.
  auto add_line = [&](auto& kept, uint8_t& count, std::vector<W2StateLine>& lines,
                      std::vector<Order>& order, const ShortText& code, Cents wages, Cents tax,
                      int slot) {
    if (code.empty()) return;
    const Order at{date, p.Line, slot};
    std::size_t k = 0;
    while (k < count && !(kept[k].code == code)) ++k;
    if (k == count && k < kept.size()) kept[count++] = Place{code, 0, 0, at};
    if (k < count) {
      Place& place = kept[k];
      // Keeps the earliest appearance, which decides the order of the lines on the statement.
      if (at < place.first) place.first = at;
      place.wages += wages;
      place.tax += tax;
      return;
    }
    auto it = std::find_if(lines.begin(), lines.end(),
                           [&](const W2StateLine& l) { return l.Code == code.View(); });
    if (it == lines.end()) {
      it = lines.insert(lines.end(), W2StateLine{code.Str(), {}, 0, 0});
      order.push_back(at);
    }
    Order& first = order[static_cast<std::size_t>(it - lines.begin())];
    if (at < first) first = at;
    it->Wages += wages;
    it->Tax += tax;
  };
  add_line(emp.state, emp.states_kept, s.States, emp.states, e.SwhTable,
           e.SubjectWages[Tax(TaxItem::kSwh)], e.Swh, 0);
  // Each of the two local lines takes the paycheck's full local wages with its own tax: 1,000.00
  // of wages in two localities puts 1,000.00 on both lines and 2,000.00 into W-3 box 18. Slots 0
  // and 1 keep the first table ahead of the second within one paycheck.
  add_line(emp.local, emp.locals_kept, s.Locals, emp.locals, e.Lwh1Table,
           e.SubjectWages[Tax(TaxItem::kLwh)], e.Lwh1, 0);
  add_line(emp.local, emp.locals_kept, s.Locals, emp.locals, e.Lwh2Table,
           e.SubjectWages[Tax(TaxItem::kLwh)], e.Lwh2, 1);
}

// Amounts entered by hand carry no tips, deduction codes or table codes here. The federal boxes
// take them at once; state and local amounts wait in `entered` until Gather knows where they
// belong.
void W2Fold::Entered(const EnteredAmounts& a, const JournalPlayer&) {
  if (a.Day.year != year_) return;
  Employee& emp = forms::Slot(employees_, a.Employee);
  // An employee with nothing but amounts entered by hand gets a statement too.
  emp.paid = true;
  Boxes& s = emp.s;
  auto total = [&](YtdItem item) { return Cents{a.Totals[static_cast<std::size_t>(item)]}; };
  s.Box1 += a.Wages[Tax(TaxItem::kFwh)];
  s.Box2 += total(YtdItem::kFwh);
  // Only the part that fits under the wage base after the wages counted so far goes into box 3, so
  // the result depends on the journal being read in sequence.
  s.Box3 +=
      UnderBaseChange(emp.social, a.Wages[Tax(TaxItem::kFica)], SocialSecurityWageBase(year_));
  s.Box4 += total(YtdItem::kFica);
  s.Box5 += a.Wages[Tax(TaxItem::kMcare)];
  s.Box6 += total(YtdItem::kMcare);
  HandLines& h = emp.entered;
  h.swh_wages += a.Wages[Tax(TaxItem::kSwh)];
  h.swh += total(YtdItem::kSwh);
  h.lwh_wages += a.Wages[Tax(TaxItem::kLwh)];
  h.lwh1 += total(YtdItem::kLwh1);
  h.lwh2 += total(YtdItem::kLwh2);
  h.sdi += total(YtdItem::kSdi);
  h.sui += total(YtdItem::kSui);
}

namespace {

// A table code of the record as the pay computation names it: a local code of one character
// with a leading "0".
std::string LocalTableCode(std::string_view table) {
  if (table.empty()) return {};
  // "5" becomes "05", while "12" becomes "012" and is cut back to "12". Without the zero, an
  // amount entered by hand would open a second line beside the "05" of the paychecks.
  std::string code = "0" + std::string(table);
  return code.substr(code.size() - 2);
}

// Adds `wages` and `tax` to the line of `code`, made (last) when the statement has none.
void AddToLine(std::vector<W2StateLine>& lines, const std::string& code, Cents wages, Cents tax) {
  // With neither wages nor tax there is nothing to report, and a new line would print as zeros.
  if (code.empty() || (wages == 0 && tax == 0)) return;
  auto it = std::find_if(lines.begin(), lines.end(),
                         [&](const W2StateLine& l) { return l.Code == code; });
  if (it == lines.end()) it = lines.insert(lines.end(), W2StateLine{code, {}, 0, 0});
  it->Wages += wages;
  it->Tax += tax;
}

// Lines in the order of their first paycheck.
template <class T, class O>
std::vector<T> InOrder(const std::vector<T>& items, const std::vector<O>& order) {
  // Sorts indexes instead of the items, because the sort keys stand in a separate vector; `order`
  // must have an entry for each item.
  std::vector<std::size_t> idx(items.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  std::sort(idx.begin(), idx.end(),
            [&](std::size_t a, std::size_t b) { return order[a] < order[b]; });
  std::vector<T> out;
  for (std::size_t i : idx) out.push_back(items[i]);
  return out;
}

// Box 14b: at most two codes, in the order the year's tips first named them; when the tips came
// from more than two occupations, any two, but "000" (an occupation not on the Treasury's list)
// must be one of them.
template <class O>
std::vector<std::string> TwoOccupations(std::vector<std::pair<O, std::string>> codes,
                                        std::vector<std::string>& notes) {
  std::sort(codes.begin(), codes.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> all;
  for (const auto& c : codes) all.push_back(c.second);
  if (all.size() <= 2) return all;
  // "000" when there is one, and the first others; in the order the tips named them.
  const bool zero = std::find(all.begin(), all.end(), "000") != all.end();
  std::vector<std::string> two;
  bool other = false;
  for (const std::string& c : all) {
    // With "101", "205", "000", the first code is taken, "205" is passed over because the one
    // other place is filled, and "000" is added. Without "000", the first two codes are taken.
    if (c == "000") {
      two.push_back(c);
    } else if (!zero ? two.size() < 2 : !other) {
      two.push_back(c);
      other = true;
    }
  }
  std::string list;
  for (const std::string& c : all) list += (list.empty() ? "" : ", ") + c;
  // The note lists all the codes, so that whoever reads the form can see what was left out.
  notes.push_back("tips of " + std::to_string(all.size()) + " occupations (" + list +
                  "): box 14b holds two of them, as the instructions allow");
  return two;
}

}  // namespace

// Leaves the fold intact, at the price of copying every employee's slot; Gather empties the copy.
W2Year W2Fold::Result(const ReportInput& in) const {
  // The statements are put together in a copy, the fold left as it is.
  W2Fold copy = *this;
  return Gather(copy, in);
}
// The fold holds no employees after this, so the result can be taken only once.
W2Year W2Fold::TakeResult(const ReportInput& in) { return Gather(*this, in); }
// For callers that need just the W-3 figures: each statement is built and counted but not kept,
// which saves its memory. Warnings and wage base messages are dropped with the rest of the W2Year.
W3Totals W2Fold::TakeTotals(const ReportInput& in) {
  return Gather(*this, in, /*keep_statements=*/false).Totals;
}

// The statements out of the fold: copied from a fold kept as it is, moved out of one taken.
template <class Fold>
W2Year W2Fold::Gather(Fold& fold, const ReportInput& in, bool keep_statements) {
  // Refers to the fold passed in, which for Result is the copy and not the object it was called
  // on.
  auto& employees_ = fold.employees_;
  const int year_ = fold.year_;
  W2Year w;
  w.Year = year_;
  // By the journal's key, then by name.
  std::vector<std::pair<const std::string*, std::size_t>> paid;
  for (std::size_t id = 0; id < employees_.size(); ++id)
    if (employees_[id].paid) paid.emplace_back(&in.Journal.Employees[id].Key, id);
  // Sorting by key first gives employees of the same name a fixed order, which the stable sort by
  // name at the end preserves.
  std::sort(paid.begin(), paid.end(),
            [](const auto& a, const auto& b) { return *a.first < *b.first; });
  // The codes and places kept in each employee's slot join those of the statement.
  for (const auto& [key_ptr, id] : paid) {
    auto& e = employees_[id];
    Boxes& s = e.s;
    // Added to what is there, since the map may already hold the same code from the uncollected
    // taxes, tips or overtime.
    for (std::size_t k = 0; k < e.codes; ++k) s.Box12[e.code[k].code.Str()] += e.code[k].amount;
    // Puts the places of the fixed array ahead of the overflow lines and returns the matching
    // first appearances, so that lines and order still agree index by index for InOrder.
    auto join = [](const auto& kept, std::size_t count, std::vector<W2StateLine>& lines,
                   auto& order) {
      std::vector<W2StateLine> all;
      std::vector<Order> first;
      for (std::size_t k = 0; k < count; ++k) {
        all.push_back(W2StateLine{kept[k].code.Str(), {}, kept[k].wages, kept[k].tax});
        first.push_back(kept[k].first);
      }
      all.insert(all.end(), lines.begin(), lines.end());
      first.insert(first.end(), order.begin(), order.end());
      lines = std::move(all);
      return first;
    };
    if constexpr (!std::is_const_v<Fold>) {
      e.states = join(e.state, e.states_kept, s.States, e.states);
      e.locals = join(e.local, e.locals_kept, s.Locals, e.locals);
      // With the counts at zero, the array's places cannot be joined a second time.
      e.codes = e.states_kept = e.locals_kept = 0;
    }
  }
  // Each employee's statement with its state and local lines in order, those of amounts entered
  // by hand included, moved out of the fold (copied when the fold is kept).
  if (keep_statements) w.Statements.reserve(paid.size());
  std::vector<std::string> states;  // every state of the year's lines, for its ID
  for (const auto& [key_ptr, id] : paid) {
    auto& e = employees_[id];
    const JournalEmployee& emp = in.Journal.Employees[id];
    W2Statement s;
    s.Box1 = e.s.Box1;
    s.Box2 = e.s.Box2;
    s.Box3 = e.s.Box3;
    s.Box4 = e.s.Box4;
    s.Box5 = e.s.Box5;
    s.Box6 = e.s.Box6;
    s.Box7 = e.s.Box7;
    s.Box12 = std::move(e.s.Box12);  // copies when the fold is kept
    s.RetirementPlan = e.s.RetirementPlan;
    // Must run after the join above and before amounts entered by hand are added, because lines
    // added by AddToLine have no entry in the order vectors.
    s.States = InOrder(e.s.States, e.states);
    s.Locals = InOrder(e.s.Locals, e.locals);
    s.Box14b = TwoOccupations(std::move(e.occupations), s.Notes);
    // What the statement now holds leaves the fold (its room serves the next statements).
    std::vector<W2StateLine>().swap(e.s.States);
    std::vector<W2StateLine>().swap(e.s.Locals);
    std::vector<Order>().swap(e.states);
    std::vector<Order>().swap(e.locals);
    std::map<std::string, Cents> box14 = std::move(e.box14);
    s.Key = emp.Key;
    s.Ssn = emp.Ssn;
    s.Name = emp.Name;
    // The state and local tables that amounts entered by hand go to: the employee's own, else
    // those of the first lines of their paychecks.
    std::string state = s.States.empty() ? std::string() : s.States.front().Code;
    std::string local1 = s.Locals.empty() ? std::string() : s.Locals.front().Code;
    std::string local2 = s.Locals.size() < 2 ? std::string() : s.Locals[1].Code;
    // Tables named in the employee's record take precedence over those of the paychecks. The names
    // and addresses matter only for kept statements, but the table codes are read in both cases
    // because the totals depend on them.
    if (const EmployeeRecord* rec = FindEmployeeRecord(in, emp.Key)) {
      if (keep_statements) {
        // The name as the employee file holds it now: a correction made during the year counts.
        if (!rec->Trimmed(EmployeeField::FullName).empty())
          s.Name = std::string(rec->Trimmed(EmployeeField::FullName));
        s.Address1 = std::string(rec->Trimmed(EmployeeField::Address1));
        s.Address2 = std::string(rec->Trimmed(EmployeeField::Address2));
        s.CityStateZip = std::string(rec->Trimmed(EmployeeField::CityStateZip));
      }
      if (!rec->Trimmed(EmployeeField::SwhTable).empty())
        state = std::string(rec->Trimmed(EmployeeField::SwhTable));
      if (!rec->Trimmed(EmployeeField::Lwh1Table).empty())
        local1 = LocalTableCode(rec->Trimmed(EmployeeField::Lwh1Table));
      if (!rec->Trimmed(EmployeeField::Lwh2Table).empty())
        local2 = LocalTableCode(rec->Trimmed(EmployeeField::Lwh2Table));
    }
    // As a paycheck's: the state line takes the state wages, each local line the local wages.
    const HandLines& h = e.entered;
    // A line made here comes after those of the paychecks, as the sorting is already done.
    AddToLine(s.States, state, h.swh_wages, h.swh);
    AddToLine(s.Locals, local1, h.lwh_wages, h.lwh1);
    AddToLine(s.Locals, local2, h.lwh_wages, h.lwh2);
    const std::string prefix = state.empty() ? "" : state + " ";
    if (h.sdi != 0) box14[prefix + "SDI"] += h.sdi;
    if (h.sui != 0) box14[prefix + "UI"] += h.sui;
    for (const auto& [label, amount] : box14) s.Box14.push_back({label, amount});
    // Then each state program with the state's own label; a label that two states use is named
    // with its state.
    for (const Employee::ProgramLine& l : e.programs) {
      // If NJ and NY both use the label "FLI", the lines read "NJ FLI" and "NY FLI"; if only one
      // state uses it, the line reads "FLI".
      const bool shared = std::any_of(e.programs.begin(), e.programs.end(), [&](const auto& o) {
        return o.label == l.label && o.state != l.state;
      });
      s.Box14.push_back({shared && !l.state.empty() ? l.state + " " + l.label : l.label, l.amount});
    }
    // Changes of the totals that reach no form: the W-2 shows the rest only.
    for (const TotalsChangeLine& c : emp.Changes)
      if (c.Day.year == year_ && c.Kind != TotalsChange::kCleared &&
          c.Kind != TotalsChange::kDeleted && !c.OnForms)
        s.ChangedOutsidePaychecks = true;
    // Boxes 3 and 7 never above the year's wage base: such a form is not printed as if it were
    // right.
    if (AboveWageBase(s, year_))
      w.AboveBase.push_back(s.Name + " (" + MaskedSsn(s.Ssn) +
                            "): social security wages and tips (boxes 3 and 7) of " +
                            MoneyText(s.Box3 + s.Box7) + " lie above the " + Year(year_) +
                            " wage base of " + MoneyText(SocialSecurityWageBase(year_)));
    for (const W2StateLine& l : s.States)
      if (std::find(states.begin(), states.end(), l.Code) == states.end()) states.push_back(l.Code);
    W3Totals& t = w.Totals;
    // The totals are summed from the finished statement, and before it is moved into the list
    // below, so they match the statements whether or not these are kept.
    ++t.Forms;
    t.Box1 += s.Box1;
    t.Box2 += s.Box2;
    t.Box3 += s.Box3;
    t.Box4 += s.Box4;
    t.Box5 += s.Box5;
    t.Box6 += s.Box6;
    t.Box7 += s.Box7;
    t.Box8 += s.Box8;
    t.Box10 += s.Box10;
    t.Box11 += s.Box11;
    // Only deferral codes go into box 12a; others, such as tips under TP, appear on the statements
    // alone.
    for (const auto& [code, amount] : s.Box12)
      if (DeferredCompensationCode(code)) t.Box12a += amount;
    for (const W2StateLine& l : s.States) {
      t.Box16 += l.Wages;
      t.Box17 += l.Tax;
    }
    for (const W2StateLine& l : s.Locals) {
      t.Box18 += l.Wages;
      t.Box19 += l.Tax;
    }
    if (keep_statements) w.Statements.push_back(std::move(s));
  }
  std::sort(states.begin(), states.end());
  std::map<std::string, std::string> ids;
  for (const std::string& st : states) {
    // Whether the year has just one state is known only after the last employee, which is why the
    // IDs are looked up here and written into the statements' lines afterwards.
    ids[st] = EmployerStateId(in, st, states.size() == 1);
    if (ids[st].empty())
      w.Warnings.push_back("no employer's state ID for " + st +
                           (in.StateSettings.Blocks(st)
                                ? ": its line of WAGELINE.STX is damaged (State Settings)"
                                : ": enter its withholding account in State Settings (Set Up "
                                  "Company, Ctrl-S)") +
                           "; box 15 is left blank");
  }
  for (W2Statement& s : w.Statements)
    for (W2StateLine& l : s.States) l.Id = ids[l.Code];
  // Box 15 shows "X" when the forms name several states; with one state it shows the code and, if
  // known, the ID.
  if (states.size() > 1) {
    w.Totals.Box15 = "X";
  } else if (states.size() == 1) {
    w.Totals.Box15 = states[0] + (ids[states[0]].empty() ? "" : " " + ids[states[0]]);
  }
  // Frees the slots before the statements are sorted, so that both are not held in memory longer
  // than needed.
  if constexpr (!std::is_const_v<Fold>) std::deque<Employee>().swap(employees_);
  // By name, the statements moved into place one by one (sorting them whole would want room for
  // a second copy of every statement).
  std::vector<uint32_t> by_name(w.Statements.size());
  for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = static_cast<uint32_t>(i);
  // Sorts only the numbers: afterwards by_name[i] tells which statement belongs at place i.
  std::stable_sort(by_name.begin(), by_name.end(), [&](uint32_t a, uint32_t b) {
    return w.Statements[a].Name < w.Statements[b].Name;
  });
  for (std::size_t i = 0; i < by_name.size(); ++i) {
    // The cycle through i: the statement that belongs at each place is moved there.
    if (by_name[i] == i) continue;
    W2Statement held = std::move(w.Statements[i]);
    std::size_t at = i;
    // For names C, A, B, by_name is 1, 2, 0. C is held aside, A moves to place 0, B to place 1,
    // and C goes into place 2, where the cycle closes.
    while (by_name[at] != i) {
      const std::size_t from = by_name[at];
      w.Statements[at] = std::move(w.Statements[from]);
      // Marks the place as done; the outer loop then passes over it, so no statement is moved
      // again.
      by_name[at] = static_cast<uint32_t>(at);
      at = from;
    }
    w.Statements[at] = std::move(held);
    by_name[at] = static_cast<uint32_t>(at);
  }
  return w;
}

// The fold is local and used up here, so taking its contents avoids the copy that Result would
// make.
W2Year ComputeW2(const ReportInput& in, int year, FormCheck* check) {
  W2Fold fold(year);
  RunFormPass(in, FormPeriod::OfYear(year), {&fold}, check);
  return fold.TakeResult(in);
}

// Lays out a finished W2Year without changing any figures. Cells are matched to headers by
// position alone, so a column must be added to both at the same place.
Report ReportW2(const ReportInput& in, const W2Year& w) {
  Report r;
  r.Title = "Forms W-2 and W-3 for " + Year(w.Year);
  r.Heading.push_back(CompanyLine(in));
  Table t;
  t.Name = "w2";
  t.Title = "Forms W-2";
  t.Headers = {"Employee",       "SSN",        "Other changes", "1 Wages",
               "2 Fed. tax",     "3 SS wages", "4 SS tax",      "5 Medicare wages",
               "6 Medicare tax", "7 SS tips",  "13 Retirement", "14b Occupations"};
  Table box12;
  box12.Name = "box12";
  box12.Title = "Forms W-2, box 12";
  box12.Headers = {"Employee", "SSN", "Code", "Amount"};
  Table box14;
  box14.Name = "box14";
  box14.Title = "Forms W-2, box 14a";
  box14.Headers = {"Employee", "SSN", "Label", "Amount"};
  Table states;
  states.Name = "states";
  states.Title = "Forms W-2, state lines";
  states.Headers = {"Employee",       "SSN",         "15 State", "Employer's state ID",
                    "16 State wages", "17 State tax"};
  Table locals;
  locals.Name = "locals";
  locals.Title = "Forms W-2, local lines";
  locals.Headers = {"Employee", "SSN", "18 Local wages", "19 Local tax", "20 Locality"};
  bool any_changed = false;
  // Boxes 3 and 7 above the wage base are never printed as if they were right.
  constexpr const char* kAboveBase = "ABOVE BASE";
  for (const W2Statement& s : w.Statements) {
    // The same test that filled AboveBase in Gather, so the marked rows and the closing notes name
    // the same employees.
    const bool above = AboveWageBase(s, w.Year);
    const std::string ssn = ShownSsn(in, s.Ssn);
    std::string codes;
    for (const std::string& c : s.Box14b) codes += (codes.empty() ? "" : " ") + c;
    t.Add({TextCell(s.Name), TextCell(ssn), TextCell(s.ChangedOutsidePaychecks ? "Y" : ""),
           MoneyCell(s.Box1), MoneyCell(s.Box2), above ? TextCell(kAboveBase) : MoneyCell(s.Box3),
           MoneyCell(s.Box4), MoneyCell(s.Box5), MoneyCell(s.Box6),
           above && s.Box7 != 0 ? TextCell(kAboveBase) : MoneyCell(s.Box7),
           TextCell(s.RetirementPlan ? "X" : ""), TextCell(codes)});
    any_changed = any_changed || s.ChangedOutsidePaychecks;
    for (const auto& [code, amount] : s.Box12)
      box12.Add({TextCell(s.Name), TextCell(ssn), TextCell(code), MoneyCell(amount)});
    for (const W2Amount& a : s.Box14)
      box14.Add({TextCell(s.Name), TextCell(ssn), TextCell(a.Label), MoneyCell(a.Amount)});
    for (const W2StateLine& l : s.States)
      states.Add({TextCell(s.Name), TextCell(ssn), TextCell(l.Code), TextCell(l.Id),
                  MoneyCell(l.Wages), MoneyCell(l.Tax)});
    for (const W2StateLine& l : s.Locals)
      locals.Add({TextCell(s.Name), TextCell(ssn), MoneyCell(l.Wages), MoneyCell(l.Tax),
                  TextCell(l.Code)});
    for (const std::string& n : s.Notes) r.Notes.push_back(s.Name + ": " + n + ".");
  }
  // The order matters: the CSV form gives the first table, "w2", when none is named.
  r.Tables.push_back(std::move(t));
  r.Tables.push_back(std::move(box12));
  r.Tables.push_back(std::move(box14));
  r.Tables.push_back(std::move(states));
  r.Tables.push_back(std::move(locals));

  const W3Totals& x = w.Totals;
  Table w3;
  w3.Name = "w3";
  w3.Title = "Form W-3 totals";
  w3.Headers = {"Box", "Description", "Amount"};
  w3.Add({TextCell("c"), TextCell("Total number of Forms W-2"), CountCell(x.Forms)});
  auto box = [&](std::string b, std::string text, Cents v) {
    w3.Add({TextCell(std::move(b)), TextCell(std::move(text)), MoneyCell(v)});
  };
  box("1", "Wages, tips, other compensation", x.Box1);
  box("2", "Federal income tax withheld", x.Box2);
  // One statement above the base makes the sum unusable as well, so the total is marked along with
  // that employee's row.
  if (w.AboveBase.empty()) {
    box("3", "Social security wages", x.Box3);
  } else {
    w3.Add({TextCell("3"), TextCell("Social security wages"), TextCell(kAboveBase)});
  }
  box("4", "Social security tax withheld", x.Box4);
  box("5", "Medicare wages and tips", x.Box5);
  box("6", "Medicare tax withheld", x.Box6);
  // As on the statements, box 7 is marked only when there are tips; a zero is shown as it is.
  if (w.AboveBase.empty() || x.Box7 == 0) {
    box("7", "Social security tips", x.Box7);
  } else {
    w3.Add({TextCell("7"), TextCell("Social security tips"), TextCell(kAboveBase)});
  }
  box("8", "Allocated tips", x.Box8);
  box("10", "Dependent care benefits", x.Box10);
  box("11", "Nonqualified plans", x.Box11);
  box("12a", "Deferred compensation", x.Box12a);
  w3.Add({TextCell("15"), TextCell("State / Employer's state ID number"), TextCell(x.Box15)});
  box("16", "State wages, tips, etc.", x.Box16);
  box("17", "State income tax", x.Box17);
  box("18", "Local wages, tips, etc.", x.Box18);
  box("19", "Local income tax", x.Box19);
  r.Tables.push_back(std::move(w3));
  for (const std::string& warning : w.Warnings) r.Notes.push_back("Warning: " + warning + ".");
  if (any_changed)
    r.Notes.push_back(
        "Other changes Y: the employee's year-to-date totals were also changed outside the "
        "paychecks (see wlreport employee and wlreport reconcile); the W-2 shows the paychecks "
        "only.");
  if (!w.AboveBase.empty()) {
    r.Notes.push_back(
        "ATTENTION: boxes 3 and 7 together cannot be more than the year's social security wage "
        "base; these forms are wrong and must not be filed until the journal is mended (see "
        "wlreport employee):");
    for (const std::string& line : w.AboveBase) r.Notes.push_back("  " + line);
  }
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
