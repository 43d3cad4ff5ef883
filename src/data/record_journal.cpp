#include "data/record_journal.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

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

// The employee file looked through a chunk of records per DOS call, each record looked at in
// the chunk where it stands; a lookup stops at the first record it wants. `readable` turns false
// when the file cannot be read.
class RecordScan {
 public:
  explicit RecordScan(Dos& dos) : dos_(dos) {}

  // The first employee record (the template is none) for which `wanted` holds.
  template <class Wanted>
  std::optional<EmployeeRecord> Find(Wanted&& wanted) {
    auto h = dos_.Open(kEmployeeFileName, OpenMode::kRead);
    if (!h) {
      readable = false;
      return std::nullopt;
    }
    std::optional<EmployeeRecord> found;
    // The chunk is read straight into the records' bytes.
    static_assert(sizeof(EmployeeRecord) == kEmployeeRecordSize);
    std::vector<EmployeeRecord> chunk(kRecordsPerRead);
    const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(chunk.data()),
                                   chunk.size() * kEmployeeRecordSize);
    for (std::size_t whole = 0; !found;) {
      auto r = dos_.Read(h.value, bytes);
      if (!r) {
        readable = false;
        break;
      }
      // A short read ends the file; a partial record at its end is no record.
      const std::size_t records = r.value / kEmployeeRecordSize;
      for (std::size_t i = 0; i < records && !found; ++i, ++whole)
        if (whole > 0 && wanted(chunk[i])) found = chunk[i];
      if (r.value < bytes.size()) break;
    }
    dos_.Close(h.value);
    return found;
  }

  // The record of the employee the journal names `key`.
  std::optional<EmployeeRecord> ByKey(const std::string& key) {
    // The key is the digits of the number, or "name:" and the name in upper case: a record
    // whose number holds other digits is passed over without making its key.
    const bool by_name = key.rfind("name:", 0) == 0;
    return Find([&](const EmployeeRecord& rec) {
      const std::string_view ssn = rec.Trimmed(EmployeeField::Ssn);
      if (!by_name && !DigitsAre(ssn, key)) return false;
      return EmployeeKey(ssn, rec.Trimmed(EmployeeField::FullName)) == key;
    });
  }

  bool readable = true;

 private:
  static constexpr std::size_t kRecordsPerRead = 95;  // 65455 bytes: one DOS call

  static bool DigitsAre(std::string_view text, std::string_view digits) {
    std::size_t k = 0;
    for (char c : text) {
      if (c < '0' || c > '9') continue;
      if (k == digits.size() || digits[k] != c) return false;
      ++k;
    }
    return k == digits.size();
  }

  Dos& dos_;
};

// Whether the file shows the change of the event as not made.
struct NotMade {
  RecordScan& records;

  bool operator()(const PaycheckEvent& p) const {
    const std::optional<EmployeeRecord> rec = records.ByKey(EmployeeKey(p.Ssn, p.Name));
    if (!rec) return false;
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
    const std::optional<EmployeeRecord> rec = records.ByKey(EmployeeKey(u.Ssn, u.Name));
    return rec && RecordTotals(*rec) != u.Restored &&
           TrimRight(rec->Get(EmployeeField::LastPayDate)) == u.ClearedPayDate &&
           u.ClearedPayDate != u.RestoredPayDate;
  }
  bool operator()(const YtdEditEvent& e) const {
    const std::optional<EmployeeRecord> rec = records.ByKey(EmployeeKey(e.Ssn, e.Name));
    return rec && RecordTotals(*rec) == e.Old;
  }
  bool operator()(const ClearEvent&) const {
    return records
        .Find([](const EmployeeRecord& rec) { return RecordTotals(rec) != YtdAmounts{}; })
        .has_value();
  }
  bool operator()(const VoidEvent&) const { return false; }
  // Opening balances change nothing in the file: there is nothing that could show them unmade.
  bool operator()(const OpeningEvent&) const { return false; }
  // Not made while the file still holds the employee with the totals the delete named.
  bool operator()(const DeleteEvent& d) const {
    const std::optional<EmployeeRecord> rec = records.ByKey(EmployeeKey(d.Ssn, d.Name));
    return rec && RecordTotals(*rec) == d.Totals;
  }
  bool operator()(const RenameEvent& r) const {
    // Not made when the file still holds the employee under the old number or name only.
    const std::string from = EmployeeKey(r.FromSsn, r.FromName);
    const std::string to = EmployeeKey(r.Ssn, r.Name);
    return records.ByKey(from).has_value() && !records.ByKey(to).has_value();
  }
};

}  // namespace

JournalRepair RepairJournalTail(Dos& dos, const Date& day) {
  const std::optional<std::string> last = ReadLastJournalLine(dos);
  if (!last || last->empty()) return JournalRepair::kNothing;
  const JournalContents c = ParseJournal(*last);
  if (c.Entries.size() != 1) return JournalRepair::kNothing;
  // Only the records the line names are looked for, each up to where it stands.
  RecordScan records(dos);
  const bool not_made = std::visit(NotMade{records}, c.Entries[0].Event);
  if (!records.readable || !not_made) return JournalRepair::kNothing;
  return AppendJournalLine(dos, VoidLineFor(*last, day)) == JournalAppend::kOk
             ? JournalRepair::kTakenBack
             : JournalRepair::kFailed;
}

}  // namespace wl
