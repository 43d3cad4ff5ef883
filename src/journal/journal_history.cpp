#include "journal/journal_history.h"

#include <algorithm>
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

std::size_t JournalPlayer::Find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? kNoEmployee : it->second;
}

std::size_t JournalPlayer::Employee(const std::string& key, const std::string& ssn,
                                    const std::string& name) {
  auto [it, added] = index_.try_emplace(key, employees_.size());
  if (added) {
    employees_.emplace_back();
    employees_.back().Key = key;
    // An employee first named after a clearing had blank totals then.
    employees_.back().Known = cleared_once_;
  }
  PlayedEmployee& emp = employees_[it->second];
  if (!ssn.empty() && emp.Ssn != ssn) emp.Ssn = ssn;
  if (!name.empty() && emp.Name != name) emp.Name = name;
  return it->second;
}

void JournalPlayer::Release(PlayedEmployee& emp, std::size_t id, PaycheckFate fate,
                            int undone_at) {
  emp.Holding = false;
  sink_.Settled({&emp.Held, emp.HeldLine, emp.HeldId, emp.HeldOffset, fate, undone_at, id});
}

void JournalPlayer::Paycheck(JournalEntry& entry, PaycheckEvent& e, uint64_t offset,
                             int voided_at) {
  if (voided_at != 0) {
    // The booking never happened: the line changes nothing.
    sink_.Settled({&e, entry.Line, entry.Id, offset, PaycheckFate::kVoided, voided_at,
                   kNoEmployee});
    return;
  }
  const std::size_t id = Employee(EmployeeKey(e.Ssn, e.Name), e.Ssn, e.Name);
  PlayedEmployee& emp = employees_[id];
  // The totals this paycheck was added to: the journal's, unless something changed them
  // without a line (or the journal starts here).
  if (!emp.Known) {
    if (!IsZero(e.YtdBefore))
      emp.Changes.push_back({entry.Line, e.PayDate, TotalsChange::kBeforeJournal, e.YtdBefore});
  } else if (emp.Totals != e.YtdBefore) {
    emp.Changes.push_back({entry.Line, e.PayDate, TotalsChange::kUnexplained,
                           SubtractYtd(e.YtdBefore, emp.Totals)});
    notes_.push_back({entry.Line, "the totals before this paycheck differ from the journal's"});
  }
  emp.Known = true;
  emp.Totals = AddYtd(e.YtdBefore, e.YtdAdded());
  // The paycheck before can no longer be taken back.
  if (emp.Holding) Release(emp, id, PaycheckFate::kBooked, 0);
  emp.Held = std::move(e);
  emp.HeldLine = entry.Line;
  emp.HeldId = entry.Id;
  emp.HeldOffset = offset;
  emp.Holding = true;
}

void JournalPlayer::Undo(const JournalEntry& entry, const UndoEvent& u) {
  const std::size_t id = Employee(EmployeeKey(u.Ssn, u.Name), u.Ssn, u.Name);
  PlayedEmployee& emp = employees_[id];
  YtdAmounts expected = emp.Totals;
  if (emp.Holding) {
    Date cleared{};
    const bool same_day = ParseRecordDate(u.ClearedPayDate, cleared) &&
                          DateKey(cleared) == DateKey(emp.Held.PayDate);
    if (same_day && emp.Held.YtdBefore == u.Restored) {
      expected = SubtractYtd(expected, emp.Held.YtdAdded());
      Release(emp, id, PaycheckFate::kTakenBack, entry.Line);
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

void JournalPlayer::Edit(const JournalEntry& entry, const YtdEditEvent& e) {
  PlayedEmployee& emp = employees_[Employee(EmployeeKey(e.Ssn, e.Name), e.Ssn, e.Name)];
  if (!emp.Known) {
    if (!IsZero(e.Old))
      emp.Changes.push_back({entry.Line, e.Day, TotalsChange::kBeforeJournal, e.Old});
  } else if (emp.Totals != e.Old) {
    emp.Changes.push_back(
        {entry.Line, e.Day, TotalsChange::kUnexplained, SubtractYtd(e.Old, emp.Totals)});
    notes_.push_back({entry.Line, "the totals before this edit differ from the journal's"});
  }
  emp.Changes.push_back({entry.Line, e.Day, TotalsChange::kHandEdit, SubtractYtd(e.New, e.Old)});
  emp.Totals = e.New;
  emp.Known = true;
}

// The employee's lines so far go with the new number or name.
void JournalPlayer::Rename(const JournalEntry& entry, const RenameEvent& r) {
  const std::string from = EmployeeKey(r.FromSsn, r.FromName);
  const std::string to = EmployeeKey(r.Ssn, r.Name);
  auto it = index_.find(from);
  if (from == to || it == index_.end()) {
    Employee(to, r.Ssn, r.Name);
    return;
  }
  if (index_.count(to) != 0) {
    notes_.push_back({entry.Line, "a change of number or name onto an employee already known"});
    return;
  }
  const std::size_t id = it->second;
  index_.erase(it);
  index_.emplace(to, id);
  PlayedEmployee& emp = employees_[id];
  emp.Key = to;
  emp.Ssn = r.Ssn;
  emp.Name = r.Name;
}

void JournalPlayer::Clear(const JournalEntry& entry, const ClearEvent& c) {
  clear_lines_.push_back(entry.Line);
  for (PlayedEmployee& emp : employees_) {
    if (!IsZero(emp.Totals))
      emp.Changes.push_back(
          {entry.Line, c.Day, TotalsChange::kCleared, SubtractYtd(YtdAmounts{}, emp.Totals)});
    emp.Totals = YtdAmounts{};
    emp.Known = true;
  }
  cleared_once_ = true;
}

void JournalPlayer::Play(JournalEntry& entry, uint64_t offset, int voided_at) {
  std::visit(
      [&](auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, PaycheckEvent>) {
          Paycheck(entry, e, offset, voided_at);
        } else if constexpr (std::is_same_v<T, VoidEvent>) {
          // Taken into account before the lines it takes back are played.
        } else if (voided_at != 0) {
          // An undo, hand edit, clearing or change of name never written changes nothing.
        } else if constexpr (std::is_same_v<T, UndoEvent>) {
          Undo(entry, e);
        } else if constexpr (std::is_same_v<T, YtdEditEvent>) {
          Edit(entry, e);
        } else if constexpr (std::is_same_v<T, RenameEvent>) {
          Rename(entry, e);
        } else {
          Clear(entry, e);
        }
      },
      entry.Event);
}

void JournalPlayer::Finish() {
  for (std::size_t id = 0; id < employees_.size(); ++id)
    if (employees_[id].Holding) Release(employees_[id], id, PaycheckFate::kBooked, 0);
}

void VoidResolver::Entry(const JournalEntry& entry) {
  const auto* v = std::get_if<VoidEvent>(&entry.Event);
  if (v == nullptr) {
    if (only_ == nullptr || only_->count(entry.Id) != 0) open_[entry.Id].push_back(entry.Line);
    return;
  }
  auto it = open_.find(v->LineId);
  if (it == open_.end() || it->second.empty()) {
    notes_.push_back({entry.Line, "a void line whose line is not in the journal"});
    return;
  }
  voided_[it->second.back()] = entry.Line;
  it->second.pop_back();
}

namespace {

// Keeps what the player settles, for a history of the whole journal.
class HistorySink : public SettledPaycheckSink {
 public:
  explicit HistorySink(JournalHistory& h) : h_(h) {}
  void Settled(const SettledPaycheck& p) override {
    JournalPaycheck& out = h_.Paychecks[by_line_.at(p.Line)];
    out.Fate = p.Fate;
    out.UndoneAtLine = p.UndoneAtLine;
    employee_.emplace_back(by_line_.at(p.Line), p.Employee);
  }
  std::unordered_map<int, std::size_t> by_line_;
  std::vector<std::pair<std::size_t, std::size_t>> employee_;  // paycheck, player's employee

 private:
  JournalHistory& h_;
};

}  // namespace

JournalHistory BuildHistory(JournalContents contents) {
  JournalHistory h;
  h.Contents = std::move(contents);
  HistorySink sink(h);
  for (const JournalEntry& entry : h.Contents.Entries) {
    if (const auto* p = std::get_if<PaycheckEvent>(&entry.Event)) {
      sink.by_line_[entry.Line] = h.Paychecks.size();
      JournalPaycheck out;
      out.Event = p;
      out.Line = entry.Line;
      out.Id = entry.Id;
      out.Key = EmployeeKey(p->Ssn, p->Name);
      h.Paychecks.push_back(std::move(out));
    }
  }
  VoidResolver voids;
  for (const JournalEntry& entry : h.Contents.Entries) voids.Entry(entry);
  h.Notes = voids.Notes();
  JournalPlayer player(sink);
  for (const JournalEntry& entry : h.Contents.Entries) {
    JournalEntry copy = entry;  // the player may keep the event; the history keeps its own
    auto v = voids.Voided().find(entry.Line);
    player.Play(copy, 0, v == voids.Voided().end() ? 0 : v->second);
  }
  player.Finish();
  // Every paycheck that was not voided goes with its employee's key at the end of the journal.
  std::sort(sink.employee_.begin(), sink.employee_.end());
  for (const auto& [paycheck, id] : sink.employee_) {
    if (id == kNoEmployee) continue;
    const PlayedEmployee& emp = player.Employees()[id];
    h.Paychecks[paycheck].Key = emp.Key;
    h.Employees[emp.Key].Paychecks.push_back(paycheck);
  }
  for (const PlayedEmployee& emp : player.Employees()) {
    JournalEmployee& out = h.Employees[emp.Key];
    out.Key = emp.Key;
    out.Ssn = emp.Ssn;
    out.Name = emp.Name;
    out.Totals = emp.Totals;
    out.Known = emp.Known;
    out.Changes = emp.Changes;
  }
  h.ClearLines = player.ClearLines();
  h.Notes.insert(h.Notes.end(), player.Notes().begin(), player.Notes().end());
  return h;
}

}  // namespace wl
