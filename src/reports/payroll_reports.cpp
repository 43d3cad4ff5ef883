#include "reports/payroll_reports.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace wl {

namespace {

const std::vector<std::string> kAmountHeaders = {"Hours",  "Gross", "Adjust",  "FWH", "SWH",
                                                 "LWH",    "FICA",  "MCARE",   "SDI", "SUI",
                                                 "Deduct", "Net",   "Employer"};

void AppendSums(std::vector<Cell>& row, const PaycheckSums& s) {
  for (Cents v : {s.Hours, s.Gross, s.Adjustments, s.Fwh, s.Swh, s.Lwh, s.Fica, s.Mcare, s.Sdi,
                  s.Sui, s.Deductions, s.Net, s.Employer})
    row.push_back(MoneyCell(v));
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

int TakenBack(const JournalHistory& h, const Date& from, const Date& to, const std::string* key) {
  int n = 0;
  for (const JournalPaycheck& p : h.Paychecks) {
    const int32_t d = DateKey(p.Event->PayDate);
    if (p.Fate == PaycheckFate::kTakenBack && d >= DateKey(from) && d <= DateKey(to) &&
        (key == nullptr || p.Key == *key))
      ++n;
  }
  return n;
}

void TakenBackNote(Report& r, int n) {
  if (n == 0) return;
  r.Notes.push_back(std::to_string(n) + " paycheck" + (n == 1 ? " was" : "s were") +
                    " taken back by Clear Last Payroll and " + (n == 1 ? "is" : "are") +
                    " not listed.");
}

const char* ChangeName(TotalsChange k) {
  switch (k) {
    case TotalsChange::kBeforeJournal:
      return "totals before the journal";
    case TotalsChange::kHandEdit:
      return "year-to-date amounts edited by hand";
    case TotalsChange::kUndo:
      return "totals restored by Clear Last Payroll";
    case TotalsChange::kCleared:
      return "year-to-date totals cleared by WLCLEAR";
    case TotalsChange::kUnexplained:
      return "totals changed outside the journal";
  }
  return "";
}

}  // namespace

void PaycheckSums::Add(const PaycheckEvent& p) {
  ++Count;
  Hours += p.TotalHours;
  Gross += p.GrossPay;
  Adjustments += Cents{p.Adjustments[0].Value} + p.Adjustments[1].Value;
  Fwh += p.Fwh;
  Swh += p.Swh;
  Lwh += Cents{p.Lwh1} + p.Lwh2;
  Fica += p.Fica;
  Mcare += p.Mcare;
  Sdi += p.Sdi;
  Sui += p.Sui;
  for (const auto* list : {&p.EmployeeDeductions, &p.CompanyDeductions})
    for (const PaycheckDeduction& d : *list) Deductions += d.Amount;
  Net += p.NetPay;
  Employer += Cents{p.CompanyFica} + p.CompanyMcare + p.CompanySdi + p.CompanySui + p.Futa;
  for (const PaycheckDeduction& d : p.EmployerDeductions) Employer += d.Amount;
}

Report RegisterReport(const ReportInput& in, const Date& from, const Date& to) {
  Report r;
  r.Title = "Payroll register";
  r.Heading.push_back("Paychecks from " + IsoDate(from) + " to " + IsoDate(to));
  Table t;
  t.Headers = {"Date", "Employee", "SSN"};
  t.Headers.insert(t.Headers.end(), kAmountHeaders.begin(), kAmountHeaders.end());
  const std::vector<const JournalPaycheck*> list = BookedPaychecks(in.History, from, to);
  t.Rows.reserve(list.size() + 1);
  PaycheckSums total;
  for (const JournalPaycheck* p : list) {
    const PaycheckEvent& e = *p->Event;
    PaycheckSums one;
    one.Add(e);
    total.Add(e);
    std::vector<Cell> row;
    row.reserve(t.Headers.size());
    row.push_back(TextCell(IsoDate(e.PayDate)));
    row.push_back(TextCell(e.Name));
    row.push_back(TextCell(ShownSsn(in, e.Ssn)));
    AppendSums(row, one);
    t.Add(std::move(row));
  }
  std::vector<Cell> sum = {
      TextCell("Total"),
      TextCell(std::to_string(total.Count) + (total.Count == 1 ? " paycheck" : " paychecks")),
      TextCell("")};
  AppendSums(sum, total);
  t.AddTotal(std::move(sum));
  r.Tables.push_back(std::move(t));
  TakenBackNote(r, TakenBack(in.History, from, to, nullptr));
  AddSkippedNote(in, r);
  return r;
}

std::string FindEmployee(const ReportInput& in, std::string_view name_or_ssn, std::string& error) {
  const auto& employees = in.History.Employees;
  std::string digits;
  for (char c : name_or_ssn)
    if (c >= '0' && c <= '9') digits += c;
  const bool looks_like_ssn =
      !digits.empty() && name_or_ssn.find_first_not_of("0123456789-. ") == std::string_view::npos;
  if (looks_like_ssn) {
    if (employees.count(digits) != 0) return digits;
    error = "no employee with that social security number in the journal";
    return {};
  }
  const std::string wanted = Upper(name_or_ssn);
  std::vector<std::string> partial;
  for (const auto& [key, emp] : employees) {
    const std::string name = Upper(emp.Name);
    if (name == wanted) return key;
    if (!wanted.empty() && name.find(wanted) != std::string::npos) partial.push_back(key);
  }
  if (partial.size() == 1) return partial[0];
  if (partial.empty()) {
    error = "no employee named \"" + std::string(name_or_ssn) + "\" in the journal";
  } else {
    error = "\"" + std::string(name_or_ssn) + "\" names " + std::to_string(partial.size()) +
            " employees:";
    for (const std::string& k : partial) error += " " + employees.at(k).Name + ";";
    error.pop_back();
  }
  return {};
}

Report EmployeeReport(const ReportInput& in, const std::string& key, int year) {
  const JournalEmployee& emp = in.History.Employees.at(key);
  Report r;
  r.Title = "Earnings record " + std::to_string(year);
  r.Heading.push_back("Employee: " + emp.Name + "   SSN " + ShownSsn(in, emp.Ssn));
  if (const EmployeeRecord* rec = FindEmployeeRecord(in, key)) {
    std::string address;
    for (EmployeeField f :
         {EmployeeField::Address1, EmployeeField::Address2, EmployeeField::CityStateZip}) {
      std::string_view v = rec->Trimmed(f);
      if (v.empty()) continue;
      if (!address.empty()) address += ", ";
      address += v;
    }
    if (!address.empty()) r.Heading.push_back("Address: " + address);
  }

  Table by_date;
  by_date.Title = "By pay date";
  by_date.Headers = {"Date"};
  by_date.Headers.insert(by_date.Headers.end(), kAmountHeaders.begin(), kAmountHeaders.end());
  std::array<PaycheckSums, 4> quarters;
  PaycheckSums total;
  // The wages each tax was figured on, by quarter.
  struct Wages {
    Cents w2 = 0, fica = 0, mcare = 0, futa = 0, sui = 0, swh = 0;
  };
  std::array<Wages, 5> wages;  // four quarters and the year
  for (const JournalPaycheck* p : BookedPaychecks(in.History, year)) {
    if (p->Key != key) continue;
    const PaycheckEvent& e = *p->Event;
    PaycheckSums one;
    one.Add(e);
    total.Add(e);
    const int q = QuarterOf(e.PayDate);
    quarters[static_cast<std::size_t>(q - 1)].Add(e);
    for (std::size_t i : {static_cast<std::size_t>(q - 1), std::size_t{4}}) {
      wages[i].w2 += e.SubjectWages[static_cast<std::size_t>(TaxItem::kFwh)];
      wages[i].fica += e.TaxableWages[static_cast<std::size_t>(TaxItem::kFica)];
      wages[i].mcare += e.SubjectWages[static_cast<std::size_t>(TaxItem::kMcare)];
      wages[i].futa += e.SubjectWages[static_cast<std::size_t>(TaxItem::kFuta)];
      wages[i].sui += e.SubjectWages[static_cast<std::size_t>(TaxItem::kSui)];
      wages[i].swh += e.SubjectWages[static_cast<std::size_t>(TaxItem::kSwh)];
    }
    std::vector<Cell> row = {TextCell(IsoDate(e.PayDate))};
    AppendSums(row, one);
    by_date.Add(std::move(row));
  }
  std::vector<Cell> sum = {TextCell("Year")};
  AppendSums(sum, total);
  by_date.AddTotal(std::move(sum));

  Table by_quarter;
  by_quarter.Title = "By quarter";
  by_quarter.Headers = {"Quarter", "Checks"};
  by_quarter.Headers.insert(by_quarter.Headers.end(), kAmountHeaders.begin(), kAmountHeaders.end());
  for (int q = 0; q < 4; ++q) {
    std::vector<Cell> row = {TextCell("Q" + std::to_string(q + 1)),
                             CountCell(quarters[static_cast<std::size_t>(q)].Count)};
    AppendSums(row, quarters[static_cast<std::size_t>(q)]);
    by_quarter.Add(std::move(row));
  }
  std::vector<Cell> year_row = {TextCell("Year"), CountCell(total.Count)};
  AppendSums(year_row, total);
  by_quarter.AddTotal(std::move(year_row));

  Table taxed;
  taxed.Title = "Wages by tax";
  taxed.Headers = {"Quarter",     "W-2 wages",  "SS wages", "Medicare wages",
                   "State wages", "FUTA wages", "SUI wages"};
  for (std::size_t q = 0; q < 5; ++q) {
    const Wages& w = wages[q];
    std::vector<Cell> row = {TextCell(q < 4 ? "Q" + std::to_string(q + 1) : "Year"),
                             MoneyCell(w.w2),
                             MoneyCell(w.fica),
                             MoneyCell(w.mcare),
                             MoneyCell(w.swh),
                             MoneyCell(w.futa),
                             MoneyCell(w.sui)};
    if (q < 4) {
      taxed.Add(std::move(row));
    } else {
      taxed.AddTotal(std::move(row));
    }
  }
  r.Tables.push_back(std::move(by_date));
  r.Tables.push_back(std::move(by_quarter));
  r.Tables.push_back(std::move(taxed));

  for (const TotalsChangeLine& c : emp.Changes) {
    if (c.Day.year != year) continue;
    std::string text = "Journal line " + std::to_string(c.Line) + " (" + IsoDate(c.Day) +
                       "): " + ChangeName(c.Kind) + ":";
    for (std::size_t i = 0; i < kYtdItemCount; ++i)
      if (c.Delta[i] != 0)
        text += " " + std::string(YtdItemKey(static_cast<YtdItem>(i))) + " " +
                (c.Delta[i] > 0 ? "+" : "") + MoneyText(c.Delta[i]);
    r.Notes.push_back(text);
  }
  TakenBackNote(r, TakenBack(in.History, Date{year, 1, 1}, Date{year, 12, 31}, &key));
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
