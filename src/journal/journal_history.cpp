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
  HistoryBuilder(JournalHistory& h, std::size_t lines) : h_(h) {
    by_id_.reserve(lines);
    known_before_.reserve(lines);
  }

  void Paycheck(const JournalEntry& entry, const PaycheckEvent& e) {
    const std::size_t index = h_.Paychecks.size();
    JournalPaycheck p;
    p.Event = &e;
    p.Line = entry.Line;
    p.Id = entry.Id;
    p.Key = EmployeeKey(e.Ssn, e.Name);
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
    known_before_.push_back(emp.Known);
    emp.Known = true;
    emp.Totals = AddYtd(e.YtdBefore, e.YtdAdded());
    emp.Paychecks.push_back(index);
    by_id_[p.Id] = index;
    h_.Paychecks.push_back(std::move(p));
  }

  void Void(const JournalEntry& entry, const VoidEvent& v) {
    auto it = by_id_.find(v.PaycheckId);
    if (it == by_id_.end() || h_.Paychecks[it->second].Fate != PaycheckFate::kBooked) {
      h_.Notes.push_back({entry.Line, "a void line whose paycheck is not in the journal"});
      return;
    }
    JournalPaycheck& p = h_.Paychecks[it->second];
    p.Fate = PaycheckFate::kVoided;
    p.UndoneAtLine = entry.Line;
    // The booking never happened: the employee's totals are those the paycheck found.
    JournalEmployee& emp = h_.Employees[p.Key];
    auto& list = emp.Paychecks;
    for (auto i = list.begin(); i != list.end(); ++i) {
      if (*i == it->second) {
        list.erase(i);
        break;
      }
    }
    emp.Totals = SubtractYtd(emp.Totals, p.Event->YtdAdded());
    // Whatever the paycheck told about the totals before it goes with it.
    std::erase_if(emp.Changes, [&](const TotalsChangeLine& c) { return c.Line == p.Line; });
    std::erase_if(h_.Notes, [&](const JournalNote& n) { return n.Line == p.Line; });
    if (emp.Paychecks.empty() && emp.Changes.empty()) emp.Known = known_before_[it->second];
    by_id_.erase(it);
  }

  void Undo(const JournalEntry& entry, const UndoEvent& u) {
    JournalEmployee& emp = Employee(EmployeeKey(u.Ssn, u.Name), u.Ssn, u.Name);
    YtdAmounts expected = emp.Totals;
    if (!emp.Paychecks.empty()) {
      JournalPaycheck& last = h_.Paychecks[emp.Paychecks.back()];
      Date cleared{};
      const bool same_day =
          ParseRecordDate(u.ClearedPayDate, cleared) && DateKey(cleared) == DateKey(last.Event->PayDate);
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
  std::unordered_map<uint32_t, std::size_t> by_id_;  // booked paychecks by their line's checksum
  std::vector<bool> known_before_;
  std::unordered_map<std::string, JournalEmployee*> index_;  // per paycheck: whether the employee's totals were known
  bool cleared_once_ = false;
};

}  // namespace

JournalHistory BuildHistory(JournalContents contents) {
  JournalHistory h;
  h.Contents = std::move(contents);
  h.Paychecks.reserve(h.Contents.Entries.size());
  HistoryBuilder b(h, h.Contents.Entries.size());
  for (const JournalEntry& entry : h.Contents.Entries) {
    std::visit(
        [&](const auto& e) {
          using T = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<T, PaycheckEvent>) {
            b.Paycheck(entry, e);
          } else if constexpr (std::is_same_v<T, VoidEvent>) {
            b.Void(entry, e);
          } else if constexpr (std::is_same_v<T, UndoEvent>) {
            b.Undo(entry, e);
          } else if constexpr (std::is_same_v<T, YtdEditEvent>) {
            b.Edit(entry, e);
          } else {
            b.Clear(entry, e);
          }
        },
        entry.Event);
  }
  return h;
}

}  // namespace wl
