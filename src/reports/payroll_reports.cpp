#include "reports/payroll_reports.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "reports/report_pass.h"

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
    case TotalsChange::kDeleted:
      return "employee deleted from WAGELINE.TXT";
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
  // The state programs: the employee's share of unemployment insurance with SUI, the disability
  // and other insurance programs with SDI.
  for (const PaycheckProgram& q : p.Programs) (q.Kind == 'U' ? Sui : Sdi) += q.Employee;
  for (const auto* list : {&p.EmployeeDeductions, &p.CompanyDeductions})
    for (const PaycheckDeduction& d : *list) Deductions += d.Amount;
  Net += p.NetPay;
  Employer += Cents{p.CompanyFica} + p.CompanyMcare + p.CompanySdi + p.CompanySui + p.Futa;
  Employer += p.ProgramsEmployer();
  for (const PaycheckDeduction& d : p.EmployerDeductions) Employer += d.Amount;
}

namespace {

std::vector<std::string> RegisterHeaders() {
  std::vector<std::string> h = {"Date", "Employee", "SSN"};
  h.insert(h.end(), kAmountHeaders.begin(), kAmountHeaders.end());
  return h;
}

std::vector<Cell> RegisterRow(const ReportInput& in, const PaycheckEvent& e) {
  PaycheckSums one;
  one.Add(e);
  std::vector<Cell> row;
  row.reserve(3 + kAmountHeaders.size());
  row.push_back(TextCell(IsoDate(e.PayDate)));
  row.push_back(TextCell(e.Name));
  row.push_back(TextCell(ShownSsn(in, e.Ssn)));
  AppendSums(row, one);
  return row;
}

std::vector<Cell> RegisterTotal(const PaycheckSums& total) {
  std::vector<Cell> sum = {
      TextCell("Total"),
      TextCell(std::to_string(total.Count) + (total.Count == 1 ? " paycheck" : " paychecks")),
      TextCell("")};
  AppendSums(sum, total);
  return sum;
}

std::array<Cents, 13> SumValues(const PaycheckSums& s) {
  return {s.Hours, s.Gross, s.Adjustments, s.Fwh, s.Swh, s.Lwh, s.Fica, s.Mcare, s.Sdi,
          s.Sui, s.Deductions, s.Net, s.Employer};
}

// The register's first pass: which paychecks of the days stay booked, their totals, and how wide
// each column of the text form must be.
class RegisterFold : public ReportFold {
 public:
  RegisterFold(const ReportInput& in, const Date& from, const Date& to)
      : in_(&in), from_(DateKey(from)), to_(DateKey(to)) {}
  bool InRange(const Date& d) const {
    const int32_t k = DateKey(d);
    return k >= from_ && k <= to_;
  }
  void Played(const JournalEntry& entry) override {
    const auto* e = std::get_if<PaycheckEvent>(&entry.Event);
    if (e == nullptr || !InRange(e->PayDate)) return;
    const int32_t d = DateKey(e->PayDate);
    if (d < last_date_) in_date_order_ = false;
    last_date_ = d;
  }
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    const PaycheckEvent& e = *p.Event;
    if (!InRange(e.PayDate)) return;
    if (p.Fate != PaycheckFate::kBooked) {
      not_booked_.push_back(p.Offset);
      if (p.Fate == PaycheckFate::kTakenBack) ++taken_back_;
      return;
    }
    total_.Add(e);
    PaycheckSums one;
    one.Add(e);
    const std::array<Cents, 13> v = SumValues(one);
    for (std::size_t i = 0; i < v.size(); ++i) {
      high_[i] = std::max(high_[i], v[i]);
      low_[i] = std::min(low_[i], v[i]);
    }
    name_width_ = std::max(name_width_, e.Name.size());
    ssn_width_ = std::max(ssn_width_, ShownSsnWidth(*in_, e.Ssn));
  }
  PassPeriod Period() const override { return {false, from_, to_, false}; }
  void Restart() override {
    total_ = PaycheckSums{};
    taken_back_ = 0;
    not_booked_.clear();
    in_date_order_ = true;
    last_date_ = std::numeric_limits<int32_t>::min();
    name_width_ = ssn_width_ = 0;
    high_ = {};
    low_ = {};
  }

  TextTableLayout Layout() const {
    const std::vector<std::string> headers = RegisterHeaders();
    std::vector<std::size_t> width(headers.size());
    for (std::size_t i = 0; i < headers.size(); ++i) width[i] = headers[i].size();
    const std::vector<Cell> total = RegisterTotal(total_);
    width[0] = std::max<std::size_t>(width[0], 5);  // "Total"
    if (total_.Count > 0) width[0] = std::max<std::size_t>(width[0], 10);
    width[1] = std::max({width[1], name_width_, total[1].Text.size()});
    width[2] = std::max(width[2], ssn_width_);
    const std::array<Cents, 13> sums = SumValues(total_);
    for (std::size_t i = 0; i < sums.size(); ++i) {
      std::size_t w = std::max(width[3 + i], MoneyWidth(sums[i]));
      if (total_.Count > 0) w = std::max({w, MoneyWidth(high_[i]), MoneyWidth(low_[i])});
      width[3 + i] = w;
    }
    std::vector<bool> right(headers.size(), true);
    right[0] = right[1] = right[2] = false;
    return TextTableLayout(std::move(width), std::move(right));
  }

  const ReportInput* in_;
  int32_t from_, to_;
  PaycheckSums total_;
  int taken_back_ = 0;
  std::vector<uint64_t> not_booked_;  // where the lines of the days' checks not booked start
  bool in_date_order_ = true;

 private:
  int32_t last_date_ = std::numeric_limits<int32_t>::min();
  std::size_t name_width_ = 0, ssn_width_ = 0;
  std::array<Cents, 13> high_{}, low_{};
};

// The register's second pass: the rows, as the journal holds them. Each booked paycheck of the
// days is handed to `row`; or, with a `layout`, written by the decoding threads straight into
// the text of their chunk, which `out` gets in journal order.
class RegisterRows : public JournalVisitor {
 public:
  RegisterRows(const RegisterFold& fold, std::function<void(const PaycheckEvent&)> row)
      : fold_(fold), row_(std::move(row)) {
    Sort();
  }
  RegisterRows(const RegisterFold& fold, const TextTableLayout& layout, bool csv,
               std::function<void(std::string&)> out)
      : fold_(fold), layout_(&layout), csv_(csv), out_(std::move(out)) {
    Sort();
  }
  void Entry(JournalEntry& entry, uint64_t offset) override {
    if (layout_ != nullptr) return;
    if (const PaycheckEvent* e = Listed(entry, offset)) row_(*e);
  }
  void Skipped(JournalWarning) override {}
  // The first pass read these lines: of a paycheck, what a row shows.
  const PaycheckKeys* KeysRead() const override {
    static const PaycheckKeys kRow = {
        "hrs", "gross", "a1", "a2", "fwh", "swh", "lwh1", "lwh2", "fica", "mcare", "sdi", "sui",
        "ed1", "ed2", "cd1", "cd2", "net", "cfica", "cmcare", "csdi", "csui", "futa", "er1", "er2",
        // The state programs: their id, kind and both shares.
        "sp1", "sp1.k", "sp1.e", "sp1.r", "sp2", "sp2.k", "sp2.e", "sp2.r", "sp3", "sp3.k", "sp3.e",
        "sp3.r", "sp4", "sp4.k", "sp4.e", "sp4.r", "sp5", "sp5.k", "sp5.e", "sp5.r", "sp6", "sp6.k",
        "sp6.e", "sp6.r", "sp7", "sp7.k", "sp7.e", "sp7.r", "sp8", "sp8.k", "sp8.e", "sp8.r"};
    return &kRow;
  }
  bool Prepares() const override { return layout_ != nullptr; }
  void Prepare(const JournalEntry& entry, uint64_t offset, std::string& out) const override {
    if (const PaycheckEvent* e = Listed(entry, offset)) WriteRow(*e, out);
  }
  void Prepared(std::string& out) override { out_(out); }

  // A row written straight from the paycheck, as the cells of RegisterRow would write it.
  void WriteRow(const PaycheckEvent& e, std::string& out) const {
    PaycheckSums one;
    one.Add(e);
    const std::array<Cents, 13> v = SumValues(one);
    char date[10];
    const std::string iso = IsoDate(e.PayDate);
    std::copy_n(iso.data(), sizeof date, date);
    char ssn[16];
    const std::string_view shown = ShownSsnInto(*fold_.in_, e.Ssn, ssn);
    char money[13][32];
    std::array<std::string_view, 16> cells;
    cells[0] = std::string_view(date, sizeof date);
    cells[1] = e.Name;
    cells[2] = shown;
    for (std::size_t i = 0; i < 13; ++i)
      cells[3 + i] = std::string_view(money[i], WriteMoney(money[i], v[i], !csv_));
    if (csv_) {
      CsvTexts(out, cells.data(), cells.size());
    } else {
      layout_->Row(out, cells.data(), cells.size());
    }
  }

 private:
  // The lines left out: the checks not booked, and the lines the first pass could not read.
  void Sort() {
    not_booked_ = fold_.not_booked_;
    for (const JournalWarning& w : fold_.in_->Journal.Skipped) not_booked_.push_back(w.Offset);
    std::sort(not_booked_.begin(), not_booked_.end());
  }
  // The paycheck of a line when the register lists it.
  const PaycheckEvent* Listed(const JournalEntry& entry, uint64_t offset) const {
    const auto* e = std::get_if<PaycheckEvent>(&entry.Event);
    if (e == nullptr || !fold_.InRange(e->PayDate)) return nullptr;
    if (std::binary_search(not_booked_.begin(), not_booked_.end(), offset)) return nullptr;
    return e;
  }

  const RegisterFold& fold_;
  std::function<void(const PaycheckEvent&)> row_;
  const TextTableLayout* layout_ = nullptr;
  bool csv_ = false;
  std::function<void(std::string&)> out_;
  std::vector<uint64_t> not_booked_;
};

// Writes texts to a stream in the order given, on a thread of its own, so that the rows are made
// and written side by side. At most a few texts wait at a time.
class OrderedWriter {
 public:
  explicit OrderedWriter(std::ostream& out) : out_(out), thread_([this] { Work(); }) {}
  ~OrderedWriter() { Finish(); }
  OrderedWriter(const OrderedWriter&) = delete;
  OrderedWriter& operator=(const OrderedWriter&) = delete;

  // Takes the text (leaving an empty string of some room in its place).
  void Write(std::string& text) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < kWaiting; });
    queue_.push_back(std::move(text));
    text.clear();
    if (!spare_.empty()) {
      text = std::move(spare_.back());
      spare_.pop_back();
    }
    work_.notify_one();
  }
  // Everything given is written.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (done_) return;
      done_ = true;
    }
    work_.notify_one();
    thread_.join();
  }

 private:
  static constexpr std::size_t kWaiting = 16;
  void Work() {
    for (;;) {
      std::string text;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) return;
        text = std::move(queue_.front());
        queue_.pop_front();
      }
      room_.notify_one();
      out_.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
      std::lock_guard<std::mutex> lock(mutex_);
      spare_.push_back(std::move(text));
    }
  }

  std::ostream& out_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<std::string> queue_;
  std::vector<std::string> spare_;
  bool done_ = false;
  std::thread thread_;
};

// The journal from where the latest pass started (the register's days are all after it).
JournalRange FromPassStart(const ReportInput& in) {
  return {in.Journal.PassStart, std::numeric_limits<uint64_t>::max(), in.Journal.PassStartLine};
}

void RegisterNotes(const ReportInput& in, const RegisterFold& fold, Report& r) {
  TakenBackNote(r, fold.taken_back_);
  AddSkippedNote(in, r);
}

std::string RegisterHeading(const Date& from, const Date& to) {
  return "Paychecks from " + IsoDate(from) + " to " + IsoDate(to);
}

}  // namespace

Report RegisterReport(const ReportInput& in, const Date& from, const Date& to) {
  RegisterFold fold(in, from, to);
  RunJournalPass(in, {&fold});
  Report r;
  r.Title = "Payroll register";
  r.Heading.push_back(RegisterHeading(from, to));
  Table t;
  t.Name = "register";
  t.Headers = RegisterHeaders();
  std::vector<std::pair<int32_t, std::vector<Cell>>> rows;
  RegisterRows visit(fold, [&](const PaycheckEvent& e) {
    rows.emplace_back(DateKey(e.PayDate), RegisterRow(in, e));
  });
  if (std::unique_ptr<JournalSource> source = OpenJournal(in, nullptr))
    ScanJournal(*source, FromPassStart(in), visit);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [date, row] : rows) t.Add(std::move(row));
  t.AddTotal(RegisterTotal(fold.total_));
  r.Tables.push_back(std::move(t));
  RegisterNotes(in, fold, r);
  return r;
}

bool WriteRegister(const ReportInput& in, const Date& from, const Date& to, bool csv,
                   std::ostream& out, const std::function<void()>& read, std::size_t width) {
  RegisterFold fold(in, from, to);
  if (!RunJournalPass(in, {&fold})) return false;
  if (read) read();
  std::string error;
  std::unique_ptr<JournalSource> source = OpenJournal(in, &error);
  if (!source) {
    in.Journal.Error = error;
    return false;
  }
  const TextTableLayout layout = fold.Layout().Fitted(width);
  std::string buf;
  auto flush = [&](bool always) {
    if (!always && buf.size() < 64 * 1024) return;
    out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
    buf.clear();
  };
  auto line = [&](const std::vector<Cell>& row) {
    if (csv) {
      CsvCells(buf, row);
    } else {
      layout.Row(buf, row);
    }
    flush(false);
  };
  const std::vector<std::string> headers = RegisterHeaders();
  if (csv) {
    // One table, its header in row 1 (the title and notes are in --csv-table notes).
    CsvTexts(buf, headers);
  } else {
    buf = "Payroll register\n" + RegisterHeading(from, to) + "\n\n";
    layout.Header(buf, headers);
    layout.Rule(buf);
  }
  // Rows in pay-date order: the journal's order, written as the journal is read, unless some
  // day's paychecks were booked after a later day's (then they are held and sorted first).
  std::vector<std::pair<int32_t, std::vector<Cell>>> held;
  std::unique_ptr<RegisterRows> visit;
  std::optional<OrderedWriter> writer;
  if (fold.in_date_order_) {
    flush(true);
    writer.emplace(out);
    visit = std::make_unique<RegisterRows>(fold, layout, csv,
                                           [&](std::string& rows) { writer->Write(rows); });
  } else {
    visit = std::make_unique<RegisterRows>(fold, [&](const PaycheckEvent& e) {
      held.emplace_back(DateKey(e.PayDate), RegisterRow(in, e));
    });
  }
  const bool scanned = ScanJournal(*source, FromPassStart(in), *visit);
  if (writer) writer->Finish();
  if (!scanned) {
    in.Journal.Error = in.JournalPath.string() + ": cannot be read";
    flush(true);
    return false;
  }
  std::stable_sort(held.begin(), held.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [date, row] : held) line(row);
  if (!csv) {
    layout.Rule(buf);
    line(RegisterTotal(fold.total_));
    Report notes;
    RegisterNotes(in, fold, notes);
    if (!notes.Notes.empty()) buf += "\n";
    for (const std::string& n : notes.Notes)
      for (const std::string& l : WrapText(n, width, 2)) buf += l + "\n";
  }
  flush(true);
  return true;
}

namespace {

// An employee's paycheck of the year, as the earnings record shows it.
struct EarningsRow {
  Date Day;
  PaycheckSums One;
  Cents W2 = 0, Fica = 0, Mcare = 0, Futa = 0, Sui = 0, Swh = 0;
};

// The earnings records of the employees `wanted` says (asked again whenever an employee's key or
// name changes), with a mark for each employee one of whose paychecks of the year came while
// they were not wanted.
class EarningsFold : public ReportFold {
 public:
  using Wanted = std::function<bool(std::size_t id, const PlayedEmployee&)>;
  EarningsFold(int year, Wanted wanted) : year_(year), wanted_(std::move(wanted)) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override {
    if (p.Fate == PaycheckFate::kVoided || p.Event->PayDate.year != year_) return;
    Employee& emp = Slot(p.Employee);
    const PlayedEmployee& who = journal.Employees()[p.Employee];
    if (!emp.asked || emp.key != who.Key || emp.name != who.Name) {
      emp.asked = true;
      emp.key = who.Key;
      emp.name = who.Name;
      emp.wanted = wanted_(p.Employee, who);
    }
    if (!emp.wanted) {
      emp.missed = true;
      return;
    }
    if (p.Fate == PaycheckFate::kTakenBack) {
      ++emp.taken_back;
      return;
    }
    const PaycheckEvent& e = *p.Event;
    EarningsRow row;
    row.Day = e.PayDate;
    row.One.Add(e);
    row.W2 = e.SubjectWages[static_cast<std::size_t>(TaxItem::kFwh)];
    row.Fica = e.TaxableWages[static_cast<std::size_t>(TaxItem::kFica)];
    row.Mcare = e.SubjectWages[static_cast<std::size_t>(TaxItem::kMcare)];
    row.Futa = e.SubjectWages[static_cast<std::size_t>(TaxItem::kFuta)];
    row.Sui = e.SubjectWages[static_cast<std::size_t>(TaxItem::kSui)];
    row.Swh = e.SubjectWages[static_cast<std::size_t>(TaxItem::kSwh)];
    emp.rows.push_back(row);
  }
  void Restart() override { employees_.clear(); }
  PassPeriod Period() const override { return PassPeriod::Year(year_); }

  struct Employee {
    bool asked = false, wanted = false, missed = false;
    std::string key, name;
    int taken_back = 0;
    std::vector<EarningsRow> rows;
  };
  // The employee's record when every paycheck of theirs was kept; nullptr otherwise.
  const Employee* Complete(std::size_t id) const {
    if (id >= employees_.size()) {
      static const Employee kNone;
      return &kNone;  // no paycheck of the year at all
    }
    const Employee& e = employees_[id];
    return e.missed ? nullptr : &e;
  }

 private:
  Employee& Slot(std::size_t id) {
    if (id >= employees_.size()) employees_.resize(id + 1);
    return employees_[id];
  }
  int year_;
  Wanted wanted_;
  std::vector<Employee> employees_;
};

Report EarningsReport(const ReportInput& in, const JournalEmployee& emp, int year,
                      const EarningsFold::Employee& e) {
  Report r;
  r.Title = "Earnings record " + std::to_string(year);
  r.Heading.push_back("Employee: " + emp.Name + "   SSN " + ShownSsn(in, emp.Ssn));
  if (const EmployeeRecord* rec = FindEmployeeRecord(in, emp.Key)) {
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
  by_date.Name = "checks";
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
  std::vector<EarningsRow> rows = e.rows;
  std::stable_sort(rows.begin(), rows.end(), [](const EarningsRow& a, const EarningsRow& b) {
    return DateKey(a.Day) < DateKey(b.Day);
  });
  auto add = [](PaycheckSums& to, const PaycheckSums& one) {
    to.Count += one.Count;
    to.Hours += one.Hours;
    to.Gross += one.Gross;
    to.Adjustments += one.Adjustments;
    to.Fwh += one.Fwh;
    to.Swh += one.Swh;
    to.Lwh += one.Lwh;
    to.Fica += one.Fica;
    to.Mcare += one.Mcare;
    to.Sdi += one.Sdi;
    to.Sui += one.Sui;
    to.Deductions += one.Deductions;
    to.Net += one.Net;
    to.Employer += one.Employer;
  };
  for (const EarningsRow& row : rows) {
    add(total, row.One);
    const int q = QuarterOf(row.Day);
    add(quarters[static_cast<std::size_t>(q - 1)], row.One);
    for (std::size_t i : {static_cast<std::size_t>(q - 1), std::size_t{4}}) {
      wages[i].w2 += row.W2;
      wages[i].fica += row.Fica;
      wages[i].mcare += row.Mcare;
      wages[i].futa += row.Futa;
      wages[i].sui += row.Sui;
      wages[i].swh += row.Swh;
    }
    std::vector<Cell> cells = {TextCell(IsoDate(row.Day))};
    AppendSums(cells, row.One);
    by_date.Add(std::move(cells));
  }
  std::vector<Cell> sum = {TextCell("Year")};
  AppendSums(sum, total);
  by_date.AddTotal(std::move(sum));

  Table by_quarter;
  by_quarter.Name = "quarters";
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
  taxed.Name = "wages";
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
  TakenBackNote(r, e.taken_back);
  AddSkippedNote(in, r);
  return r;
}

// The test of FindEmployee, for one employee as the journal names them at some point.
EarningsFold::Wanted Matches(std::string_view name_or_ssn) {
  std::string digits;
  for (char c : name_or_ssn)
    if (c >= '0' && c <= '9') digits += c;
  const bool looks_like_ssn =
      !digits.empty() && name_or_ssn.find_first_not_of("0123456789-. ") == std::string_view::npos;
  if (looks_like_ssn)
    return [digits](std::size_t, const PlayedEmployee& e) { return e.Key == digits; };
  const std::string wanted = Upper(name_or_ssn);
  return [wanted](std::size_t, const PlayedEmployee& e) {
    const std::string name = Upper(e.Name);
    return name == wanted || (!wanted.empty() && name.find(wanted) != std::string::npos);
  };
}

// The employee's paychecks by the player's number, which stays with them through a change of
// number or name (and is the same in every pass).
Report EarningsOf(const ReportInput& in, std::size_t id, int year) {
  EarningsFold fold(year, [id](std::size_t other, const PlayedEmployee&) { return other == id; });
  RunJournalPass(in, {&fold});
  static const EarningsFold::Employee kNone;
  const EarningsFold::Employee* e = fold.Complete(id);
  return EarningsReport(in, in.Journal.Employees[id], year, e != nullptr ? *e : kNone);
}

}  // namespace

std::string FindEmployee(const ReportInput& in, std::string_view name_or_ssn, std::string& error) {
  if (!in.Journal.Read) RunJournalPass(in, {});
  std::map<std::string, const JournalEmployee*> employees;
  for (const JournalEmployee& e : in.Journal.Employees) employees.emplace(e.Key, &e);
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
    const std::string name = Upper(emp->Name);
    if (name == wanted) return key;
    if (!wanted.empty() && name.find(wanted) != std::string::npos) partial.push_back(key);
  }
  if (partial.size() == 1) return partial[0];
  if (partial.empty()) {
    error = "no employee named \"" + std::string(name_or_ssn) + "\" in the journal";
  } else {
    error = "\"" + std::string(name_or_ssn) + "\" names " + std::to_string(partial.size()) +
            " employees:";
    for (const std::string& k : partial) error += " " + employees.at(k)->Name + ";";
    error.pop_back();
  }
  return {};
}

Report EmployeeReport(const ReportInput& in, const std::string& key, int year) {
  if (!in.Journal.Read) RunJournalPass(in, {});
  return EarningsOf(in, in.Journal.ByKey.at(key), year);
}

std::optional<Report> EmployeeReportFor(const ReportInput& in, std::string_view name_or_ssn,
                                        int year, std::string& error) {
  EarningsFold fold(year, Matches(name_or_ssn));
  RunJournalPass(in, {&fold});
  const std::string key = FindEmployee(in, name_or_ssn, error);
  if (key.empty()) return std::nullopt;
  const std::size_t id = in.Journal.ByKey.at(key);
  if (const EarningsFold::Employee* e = fold.Complete(id))
    return EarningsReport(in, in.Journal.Employees[id], year, *e);
  // The name matched only after some of the employee's paychecks: read again for them alone.
  return EarningsOf(in, id, year);
}

}  // namespace wl
