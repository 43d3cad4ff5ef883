#include "data/record_journal.h"

#include "data/employee_file.h"
#include "journal/journal_appender.h"
#include "journal/journal_reader.h"
#include "ui/number_text.h"

namespace wl {

YtdAmounts RecordTotals(const EmployeeRecord& rec) {
  YtdAmounts out{};
  for (std::size_t i = 0; i < kYtdItemCount; ++i) out[i] = ReadYtd(rec, kYtdFields[i]).Cents;
  return out;
}

Date JournalDay(Dos& dos, std::string_view today_text) {
  Date d;
  if (ParseRecordDate(today_text, d)) return d;
  return dos.Today();
}

UndoEvent UndoFor(const EmployeeRecord& before, const EmployeeRecord& after, const Date& day) {
  UndoEvent u;
  u.Day = day;
  u.Ssn = std::string(before.Trimmed(EmployeeField::Ssn));
  u.Name = std::string(before.Trimmed(EmployeeField::FullName));
  u.EmployeeNo = EmployeeNumber(before);
  u.ClearedPayDate = std::string(TrimRight(before.Get(EmployeeField::LastPayDate)));
  u.Restored = RecordTotals(after);
  u.RestoredPayDate = std::string(TrimRight(after.Get(EmployeeField::LastPayDate)));
  return u;
}

std::optional<YtdEditEvent> YtdEditFor(const EmployeeRecord& before, const EmployeeRecord& after,
                                       const Date& day) {
  YtdEditEvent e;
  e.Day = day;
  e.Ssn = std::string(after.Trimmed(EmployeeField::Ssn));
  e.Name = std::string(after.Trimmed(EmployeeField::FullName));
  e.EmployeeNo = EmployeeNumber(after);
  e.Old = RecordTotals(before);
  e.New = RecordTotals(after);
  if (e.Old == e.New) return std::nullopt;
  return e;
}

std::optional<OpeningEvent> OpeningFor(const EmployeeRecord& rec, const TaxWages& before,
                                       const TaxWages& after, const Date& day) {
  OpeningEvent o;
  o.Day = day;
  o.Ssn = std::string(rec.Trimmed(EmployeeField::Ssn));
  o.Name = std::string(rec.Trimmed(EmployeeField::FullName));
  if (o.Ssn.empty() && o.Name.empty()) return std::nullopt;
  o.EmployeeNo = EmployeeNumber(rec);
  o.Totals = RecordTotals(rec);
  o.OldWages = before;
  o.NewWages = after;
  return o;
}

std::optional<DeleteEvent> DeleteFor(const EmployeeRecord& rec, const Date& day) {
  DeleteEvent d;
  d.Day = day;
  d.Ssn = std::string(rec.Trimmed(EmployeeField::Ssn));
  d.Name = std::string(rec.Trimmed(EmployeeField::FullName));
  if (d.Ssn.empty() && d.Name.empty()) return std::nullopt;
  d.EmployeeNo = EmployeeNumber(rec);
  d.Totals = RecordTotals(rec);
  d.LastPayDate = TrimRight(rec.Get(EmployeeField::LastPayDate));
  return d;
}

std::optional<RenameEvent> RenameFor(const EmployeeRecord& before, const EmployeeRecord& after,
                                     const Date& day) {
  RenameEvent r;
  r.Day = day;
  r.FromSsn = std::string(before.Trimmed(EmployeeField::Ssn));
  r.FromName = std::string(before.Trimmed(EmployeeField::FullName));
  r.Ssn = std::string(after.Trimmed(EmployeeField::Ssn));
  r.Name = std::string(after.Trimmed(EmployeeField::FullName));
  r.EmployeeNo = EmployeeNumber(after);
  if (EmployeeKey(r.FromSsn, r.FromName) == EmployeeKey(r.Ssn, r.Name)) return std::nullopt;
  if (r.Ssn.empty() && r.Name.empty()) return std::nullopt;
  if (r.FromSsn.empty() && r.FromName.empty()) return std::nullopt;
  return r;
}

namespace {

const EmployeeRecord* FindByKey(const std::vector<EmployeeRecord>& records,
                                const std::string& key) {
  for (const EmployeeRecord& rec : records)
    if (EmployeeKey(rec.Trimmed(EmployeeField::Ssn), rec.Trimmed(EmployeeField::FullName)) == key)
      return &rec;
  return nullptr;
}

// Whether the file shows the change of the event as not made.
struct NotMade {
  const std::vector<EmployeeRecord>& records;

  bool operator()(const PaycheckEvent& p) const {
    const EmployeeRecord* rec = FindByKey(records, EmployeeKey(p.Ssn, p.Name));
    if (rec == nullptr) return false;
    const YtdAmounts totals = RecordTotals(*rec);
    const YtdAmounts after = [&] {
      YtdAmounts a{};
      const YtdAmounts added = p.YtdAdded();
      for (std::size_t i = 0; i < kYtdItemCount; ++i) a[i] = p.YtdBefore[i] + added[i];
      return a;
    }();
    return totals == p.YtdBefore && totals != after;
  }
  bool operator()(const UndoEvent& u) const {
    const EmployeeRecord* rec = FindByKey(records, EmployeeKey(u.Ssn, u.Name));
    return rec != nullptr && RecordTotals(*rec) != u.Restored &&
           TrimRight(rec->Get(EmployeeField::LastPayDate)) == u.ClearedPayDate &&
           u.ClearedPayDate != u.RestoredPayDate;
  }
  bool operator()(const YtdEditEvent& e) const {
    const EmployeeRecord* rec = FindByKey(records, EmployeeKey(e.Ssn, e.Name));
    return rec != nullptr && RecordTotals(*rec) == e.Old;
  }
  bool operator()(const ClearEvent&) const {
    for (const EmployeeRecord& rec : records)
      if (RecordTotals(rec) != YtdAmounts{}) return true;
    return false;
  }
  bool operator()(const VoidEvent&) const { return false; }
  // Opening balances change nothing in the file: there is nothing that could show them unmade.
  bool operator()(const OpeningEvent&) const { return false; }
  // Not made while the file still holds the employee with the totals the delete named.
  bool operator()(const DeleteEvent& d) const {
    const EmployeeRecord* rec = FindByKey(records, EmployeeKey(d.Ssn, d.Name));
    return rec != nullptr && RecordTotals(*rec) == d.Totals;
  }
  bool operator()(const RenameEvent& r) const {
    // Not made when the file still holds the employee under the old number or name only.
    const std::string from = EmployeeKey(r.FromSsn, r.FromName);
    const std::string to = EmployeeKey(r.Ssn, r.Name);
    return FindByKey(records, from) != nullptr && FindByKey(records, to) == nullptr;
  }
};

}  // namespace

JournalRepair RepairJournalTail(Dos& dos, const Date& day) {
  const std::optional<std::string> last = ReadLastJournalLine(dos);
  if (!last || last->empty()) return JournalRepair::kNothing;
  const JournalContents c = ParseJournal(*last);
  if (c.Entries.size() != 1) return JournalRepair::kNothing;
  const std::optional<std::vector<EmployeeRecord>> records = ReadEmployeeRecords(dos);
  if (!records) return JournalRepair::kNothing;
  if (!std::visit(NotMade{*records}, c.Entries[0].Event)) return JournalRepair::kNothing;
  return AppendJournalLine(dos, VoidLineFor(*last, day)) == JournalAppend::kOk
             ? JournalRepair::kTakenBack
             : JournalRepair::kFailed;
}

}  // namespace wl
