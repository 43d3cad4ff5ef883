#include "journal/journal_history.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace wl {

YtdAmounts AddYtd(const YtdAmounts& a, const YtdAmounts& b) {
  YtdAmounts out{};
  for (std::size_t i = 0; i < kYtdItemCount; ++i)
    out[i] = static_cast<Money>(static_cast<uint32_t>(a[i]) + static_cast<uint32_t>(b[i]));
  return out;
}

YtdAmounts SubtractYtd(const YtdAmounts& a, const YtdAmounts& b) {
  YtdAmounts out{};
  for (std::size_t i = 0; i < kYtdItemCount; ++i)
    out[i] = static_cast<Money>(static_cast<uint32_t>(a[i]) - static_cast<uint32_t>(b[i]));
  return out;
}

bool IsZero(const YtdAmounts& a) {
  for (Money m : a)
    if (m != 0) return false;
  return true;
}

namespace {

class HistoryBuilder {
 public:
  explicit HistoryBuilder(JournalHistory& h) : h_(h) {}

  void Paycheck(const JournalEntry& entry, const PaycheckEvent& e, int voided_at) {
    const std::size_t index = h_.Paychecks.size();
    JournalPaycheck p;
    p.Event = &e;
    p.Line = entry.Line;
    p.Id = entry.Id;
    p.Key = EmployeeKey(e.Ssn, e.Name);
    if (voided_at != 0) {
      // The booking never happened: the line changes nothing.
      p.Fate = PaycheckFate::kVoided;
      p.UndoneAtLine = voided_at;
      h_.Paychecks.push_back(std::move(p));
      return;
    }
    JournalEmployee& emp = Employee(p.Key, e.Ssn, e.Name);
    // The totals this paycheck was added to: the journal's, unless something changed them
    // without a line (or the journal starts here).
    if (!emp.Known) {
      if (!IsZero(e.YtdBefore))
        emp.Changes.push_back({entry.Line, e.PayDate, TotalsChange::kBeforeJournal, e.YtdBefore});
    } else if (emp.Totals != e.YtdBefore) {
      emp.Changes.push_back({entry.Line, e.PayDate, TotalsChange::kUnexplained,
                             SubtractYtd(e.YtdBefore, emp.Totals)});
      h_.Notes.push_back({entry.Line, "the totals before this paycheck differ from the journal's"});
    }
    emp.Known = true;
    emp.Totals = AddYtd(e.YtdBefore, e.YtdAdded());
    emp.Paychecks.push_back(index);
    h_.Paychecks.push_back(std::move(p));
  }

  void Undo(const JournalEntry& entry, const UndoEvent& u) {
    JournalEmployee& emp = Employee(EmployeeKey(u.Ssn, u.Name), u.Ssn, u.Name);
    YtdAmounts expected = emp.Totals;
    if (!emp.Paychecks.empty()) {
      JournalPaycheck& last = h_.Paychecks[emp.Paychecks.back()];
      Date cleared{};
      const bool same_day = ParseRecordDate(u.ClearedPayDate, cleared) &&
                            DateKey(cleared) == DateKey(last.Event->PayDate);
      if (last.Fate == PaycheckFate::kBooked && same_day && last.Event->YtdBefore == u.Restored) {
        last.Fate = PaycheckFate::kTakenBack;
        last.UndoneAtLine = entry.Line;
        expected = SubtractYtd(expected, last.Event->YtdAdded());
      }
    }
    if (emp.Known && expected != u.Restored)
      emp.Changes.push_back(
          {entry.Line, u.Day, TotalsChange::kUndo, SubtractYtd(u.Restored, expected)});
    else if (!emp.Known && !IsZero(u.Restored))
      emp.Changes.push_back({entry.Line, u.Day, TotalsChange::kBeforeJournal, u.Restored});
    emp.Totals = u.Restored;
    emp.Known = true;
  }

  void Edit(const JournalEntry& entry, const YtdEditEvent& e) {
    JournalEmployee& emp = Employee(EmployeeKey(e.Ssn, e.Name), e.Ssn, e.Name);
    if (!emp.Known) {
      if (!IsZero(e.Old))
        emp.Changes.push_back({entry.Line, e.Day, TotalsChange::kBeforeJournal, e.Old});
    } else if (emp.Totals != e.Old) {
      emp.Changes.push_back(
          {entry.Line, e.Day, TotalsChange::kUnexplained, SubtractYtd(e.Old, emp.Totals)});
      h_.Notes.push_back({entry.Line, "the totals before this edit differ from the journal's"});
    }
    emp.Changes.push_back({entry.Line, e.Day, TotalsChange::kHandEdit, SubtractYtd(e.New, e.Old)});
    emp.Totals = e.New;
    emp.Known = true;
  }

  // The employee's lines so far go with the new number or name.
  void Rename(const JournalEntry& entry, const RenameEvent& r) {
    const std::string from = EmployeeKey(r.FromSsn, r.FromName);
    const std::string to = EmployeeKey(r.Ssn, r.Name);
    auto it = h_.Employees.find(from);
    if (from == to || it == h_.Employees.end()) {
      Employee(to, r.Ssn, r.Name);
      return;
    }
    if (h_.Employees.count(to) != 0) {
      h_.Notes.push_back({entry.Line, "a change of number or name onto an employee already known"});
      return;
    }
    auto node = h_.Employees.extract(it);
    node.key() = to;
    JournalEmployee& emp = node.mapped();
    emp.Key = to;
    emp.Ssn = r.Ssn;
    emp.Name = r.Name;
    for (std::size_t i : emp.Paychecks) h_.Paychecks[i].Key = to;
    auto moved = h_.Employees.insert(std::move(node));
    index_.erase(from);
    index_[to] = &moved.position->second;
  }

  void Clear(const JournalEntry& entry, const ClearEvent& c) {
    h_.ClearLines.push_back(entry.Line);
    for (auto& [key, emp] : h_.Employees) {
      if (!IsZero(emp.Totals))
        emp.Changes.push_back(
            {entry.Line, c.Day, TotalsChange::kCleared, SubtractYtd(YtdAmounts{}, emp.Totals)});
      emp.Totals = YtdAmounts{};
      emp.Known = true;
    }
    cleared_once_ = true;
  }

 private:
  JournalEmployee& Employee(const std::string& key, const std::string& ssn,
                            const std::string& name) {
    // The map's nodes stay where they are, so a hash index in front of it is safe.
    JournalEmployee* found = nullptr;
    if (auto at = index_.find(key); at != index_.end()) found = at->second;
    bool added = false;
    if (found == nullptr) {
      auto [it, inserted] = h_.Employees.try_emplace(key);
      found = &it->second;
      index_.emplace(key, found);
      added = inserted;
    }
    JournalEmployee& emp = *found;
    if (added) {
      emp.Key = key;
      // An employee first named after a clearing had blank totals then.
      emp.Known = cleared_once_;
    }
    if (!ssn.empty() && emp.Ssn != ssn) emp.Ssn = ssn;
    if (!name.empty() && emp.Name != name) emp.Name = name;
    return emp;
  }

  JournalHistory& h_;
  std::unordered_map<std::string, JournalEmployee*>
      index_;  // per paycheck: whether the employee's totals were known
  bool cleared_once_ = false;
};

}  // namespace

// For each entry, the line of the void line that takes it back (0: none). A void line names the
// checksum of the line it takes back: the latest line before it with that checksum that no other
// void has taken back.
std::vector<int> VoidedLines(JournalHistory& h) {
  const auto& entries = h.Contents.Entries;
  std::vector<int> voided(entries.size(), 0);
  const bool any = std::any_of(entries.begin(), entries.end(), [](const JournalEntry& e) {
    return std::holds_alternative<VoidEvent>(e.Event);
  });
  if (!any) return voided;
  std::unordered_map<uint32_t, std::vector<std::size_t>> open;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto* v = std::get_if<VoidEvent>(&entries[i].Event);
    if (v == nullptr) {
      open[entries[i].Id].push_back(i);
      continue;
    }
    auto it = open.find(v->LineId);
    if (it == open.end() || it->second.empty()) {
      h.Notes.push_back({entries[i].Line, "a void line whose line is not in the journal"});
      continue;
    }
    voided[it->second.back()] = entries[i].Line;
    it->second.pop_back();
  }
  return voided;
}

JournalHistory BuildHistory(JournalContents contents) {
  JournalHistory h;
  h.Contents = std::move(contents);
  h.Paychecks.reserve(h.Contents.Entries.size());
  const std::vector<int> voided = VoidedLines(h);
  HistoryBuilder b(h);
  for (std::size_t i = 0; i < h.Contents.Entries.size(); ++i) {
    const JournalEntry& entry = h.Contents.Entries[i];
    std::visit(
        [&](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, PaycheckEvent>) {
            b.Paycheck(entry, e, voided[i]);
          } else if constexpr (std::is_same_v<T, VoidEvent>) {
            // Taken into account before the others are played.
          } else if (voided[i] != 0) {
            // An undo, hand edit, clearing or change of name never written changes nothing.
          } else if constexpr (std::is_same_v<T, UndoEvent>) {
            b.Undo(entry, e);
          } else if constexpr (std::is_same_v<T, YtdEditEvent>) {
            b.Edit(entry, e);
          } else if constexpr (std::is_same_v<T, RenameEvent>) {
            b.Rename(entry, e);
          } else {
            b.Clear(entry, e);
          }
        },
        entry.Event);
  }
  return h;
}

}  // namespace wl
