#include "journal/journal_history.h"

#include <algorithm>
#include <limits>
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

// Sums and differences of wages keep their low 32 bits, as the totals do.
Money Plus(Money a, Money b) {
  return static_cast<Money>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
Money Minus(Money a, Money b) {
  return static_cast<Money>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
void AddWages(TaxWages& to, const TaxWages& w) {
  for (std::size_t i = 0; i < kTaxItemCount; ++i) to[i] = Plus(to[i], w[i]);
}
void SubtractWages(TaxWages& from, const TaxWages& w) {
  for (std::size_t i = 0; i < kTaxItemCount; ++i) from[i] = Minus(from[i], w[i]);
}
TaxWages WagesChange(const TaxWages& before, const TaxWages& after) {
  TaxWages d{};
  for (std::size_t i = 0; i < kTaxItemCount; ++i) d[i] = Minus(after[i], before[i]);
  return d;
}

// A paycheck's wages of each tax and its programs' records into the sums of its state, added
// (sign 1) or taken away again (sign -1, an undo).
void AddToStates(JournalWages& w, const PaycheckEvent& e, int sign) {
  auto it = std::find_if(w.States.begin(), w.States.end(),
                         [&](const StateYear& s) { return s.State == e.SwhTable; });
  if (it == w.States.end()) {
    if (sign < 0) return;
    w.States.push_back(StateYear{e.SwhTable, {}, {}});
    it = w.States.end() - 1;
  }
  auto add = [sign](Money& to, Money v) { to = sign > 0 ? Plus(to, v) : Minus(to, v); };
  for (std::size_t i = 0; i < kTaxItemCount; ++i) add(it->Wages[i], e.SubjectWages[i]);
  for (const PaycheckProgram& p : e.Programs) {
    auto prog = std::find_if(it->Programs.begin(), it->Programs.end(),
                             [&](const ProgramYear& y) { return y.Id == p.Id; });
    if (prog == it->Programs.end()) {
      it->Programs.push_back(ProgramYear{p.Id});
      prog = it->Programs.end() - 1;
    }
    add(prog->Wages, p.Wages);
    add(prog->TaxWages, e.SubjectWages[static_cast<std::size_t>(ProgramTax(p.Kind))]);
    add(prog->Employee, p.Employee);
    add(prog->Employer, p.Employer);
  }
}

}  // namespace

TaxItem ProgramTax(char kind) { return kind == 'U' ? TaxItem::kSui : TaxItem::kSdi; }

TaxWages StateProgramBase(const JournalWages* journal, Money ytd_gross, std::string_view state) {
  const TaxWages year = YtdTaxWagesOf(journal, ytd_gross);
  TaxWages out{};
  for (std::size_t i = 0; i < kTaxItemCount; ++i) {
    // The tax's wages of the year beyond the paychecks of every state, then the state's own.
    int64_t w = year[i];
    if (journal != nullptr)
      for (const StateYear& s : journal->States)
        if (s.State != state) w -= s.Wages[i];
    out[i] = static_cast<Money>(std::clamp<int64_t>(w, 0, std::numeric_limits<Money>::max()));
  }
  return out;
}

const StateYear* FindStateYear(const JournalWages* journal, std::string_view state) {
  if (journal == nullptr) return nullptr;
  for (const StateYear& s : journal->States)
    if (s.State == state) return &s;
  return nullptr;
}

TaxWages YtdTaxWagesOf(const JournalWages* journal, Money ytd_gross) {
  TaxWages out{};
  const int64_t rest = int64_t{ytd_gross} - (journal != nullptr ? journal->Gross : 0);
  for (std::size_t i = 0; i < kTaxItemCount; ++i) {
    const int64_t w = (journal != nullptr ? journal->Wages[i] : 0) + rest;
    out[i] = static_cast<Money>(std::clamp<int64_t>(w, 0, std::numeric_limits<Money>::max()));
  }
  return out;
}

std::size_t JournalPlayer::Lookup(const std::string& key, uint64_t hash) const {
  if (index_.empty()) return kNoEmployee;
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const IndexSlot& s = index_[i];
    if (s.id == 0) return kNoEmployee;
    if (s.id != kGone && s.hash == hash && employees_[s.id - 1].Key == key) return s.id - 1;
  }
}

void JournalPlayer::Insert(uint64_t hash, std::size_t id) {
  if (2 * (index_used_ + 1) > index_.size()) {
    // Twice as many slots, without the keys that moved.
    std::vector<IndexSlot> old;
    old.swap(index_);
    index_.assign(std::max<std::size_t>(64, old.size() * 2), IndexSlot{});
    index_used_ = 0;
    for (const IndexSlot& s : old)
      if (s.id != 0 && s.id != kGone) Insert(s.hash, s.id - 1);
  }
  const std::size_t mask = index_.size() - 1;
  std::size_t i = hash & mask;
  while (index_[i].id != 0) i = (i + 1) & mask;
  index_[i] = {hash, static_cast<uint32_t>(id + 1)};
  ++index_used_;
}

void JournalPlayer::Erase(uint64_t hash, std::size_t id) {
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = hash & mask; index_[i].id != 0; i = (i + 1) & mask)
    if (index_[i].id == id + 1) {
      index_[i].id = kGone;
      return;
    }
}

std::size_t JournalPlayer::Find(const std::string& key) const {
  return Lookup(key, EmployeeKeyHash(key));
}

std::size_t JournalPlayer::Employee(const std::string& key, uint64_t hash, const std::string& ssn,
                                    const std::string& name) {
  std::size_t id = Lookup(key, hash);
  if (id == kNoEmployee) {
    id = employees_.size();
    employees_.emplace_back();
    employees_.back().Key = key;
    // An employee first named after a clearing had blank totals then.
    employees_.back().Known = cleared_once_;
    Insert(hash, id);
  }
  PlayedEmployee& emp = employees_[id];
  if (!ssn.empty() && emp.Ssn != ssn) emp.Ssn = ssn;
  if (!name.empty() && emp.Name != name) emp.Name = name;
  return id;
}

std::size_t JournalPlayer::Employee(const JournalEntry& entry, const std::string& ssn,
                                    const std::string& name) {
  if (!entry.Key.empty()) return Employee(entry.Key, entry.KeyHash, ssn, name);
  const std::string key = EmployeeKey(ssn, name);
  return Employee(key, EmployeeKeyHash(key), ssn, name);
}

void JournalPlayer::Release(PlayedEmployee& emp, std::size_t id, PaycheckFate fate,
                            int undone_at) {
  emp.Holding = false;
  sink_.Settled({&emp.Held, emp.HeldLine, emp.HeldId, emp.HeldOffset, fate, undone_at, id});
}

void JournalPlayer::FoundTotals(PlayedEmployee& emp, const JournalEntry& entry, const Date& day,
                                const YtdAmounts& found, const char* what) {
  if (!emp.Known) {
    if (!IsZero(found)) {
      emp.PendingBefore = static_cast<int>(emp.Changes.size());
      emp.Changes.push_back({entry.Line, day, TotalsChange::kBeforeJournal, found});
    }
  } else if (emp.Totals != found) {
    emp.Changes.push_back(
        {entry.Line, day, TotalsChange::kUnexplained, SubtractYtd(found, emp.Totals)});
    notes_.push_back(
        {entry.Line, std::string("the totals before this ") + what + " differ from the journal's"});
  }
}

void JournalPlayer::Paycheck(JournalEntry& entry, PaycheckEvent& e, uint64_t offset,
                             int voided_at) {
  if (voided_at != 0) {
    // The booking never happened: the line changes nothing.
    sink_.Settled({&e, entry.Line, entry.Id, offset, PaycheckFate::kVoided, voided_at,
                   kNoEmployee});
    return;
  }
  if (e.ByHand) {
    HandCheck(entry, e, offset);
    return;
  }
  const std::size_t id = Employee(entry, e.Ssn, e.Name);
  PlayedEmployee& emp = employees_[id];
  // The totals this paycheck was added to: the journal's, unless something changed them
  // without a line (or the journal starts here).
  FoundTotals(emp, entry, e.PayDate, e.YtdBefore, "paycheck");
  emp.Known = true;
  emp.Deleted = false;
  emp.Totals = AddYtd(e.YtdBefore, e.YtdAdded());
  AddWages(emp.Wages.Wages, e.SubjectWages);
  emp.Wages.Gross = Plus(emp.Wages.Gross, e.GrossWages);
  AddToStates(emp.Wages, e, 1);
  // The paycheck before can no longer be taken back.
  if (emp.Holding) Release(emp, id, PaycheckFate::kBooked, 0);
  emp.HeldRestores = e.YtdBefore;
  emp.Held = std::move(e);
  emp.HeldLine = entry.Line;
  emp.HeldId = entry.Id;
  emp.HeldOffset = offset;
  emp.Holding = true;
}

// A check written by hand is booked for good at once; the paycheck held for an undo stays held,
// and the totals that its undo restores grow by this check, as the record's copies did.
void JournalPlayer::HandCheck(JournalEntry& entry, const PaycheckEvent& e, uint64_t offset) {
  const std::size_t id = Employee(entry, e.Ssn, e.Name);
  PlayedEmployee& emp = employees_[id];
  FoundTotals(emp, entry, e.PayDate, e.YtdBefore, "paycheck");
  emp.Known = true;
  emp.Deleted = false;
  const YtdAmounts added = e.YtdAdded();
  emp.Totals = AddYtd(e.YtdBefore, added);
  if (emp.Holding) emp.HeldRestores = AddYtd(emp.HeldRestores, added);
  AddWages(emp.Wages.Wages, e.SubjectWages);
  emp.Wages.Gross = Plus(emp.Wages.Gross, e.GrossWages);
  AddToStates(emp.Wages, e, 1);
  sink_.Settled({&e, entry.Line, entry.Id, offset, PaycheckFate::kBooked, 0, id});
}

void JournalPlayer::Undo(const JournalEntry& entry, const UndoEvent& u) {
  const std::size_t id = Employee(entry, u.Ssn, u.Name);
  PlayedEmployee& emp = employees_[id];
  YtdAmounts expected = emp.Totals;
  if (emp.Holding) {
    Date cleared{};
    const bool same_day = ParseRecordDate(u.ClearedPayDate, cleared) &&
                          DateKey(cleared) == DateKey(emp.Held.PayDate);
    if (same_day && emp.HeldRestores == u.Restored) {
      expected = SubtractYtd(expected, emp.Held.YtdAdded());
      SubtractWages(emp.Wages.Wages, emp.Held.SubjectWages);
      emp.Wages.Gross = Minus(emp.Wages.Gross, emp.Held.GrossWages);
      AddToStates(emp.Wages, emp.Held, -1);
      Release(emp, id, PaycheckFate::kTakenBack, entry.Line);
    }
  }
  if (emp.Known && expected != u.Restored) {
    emp.Changes.push_back(
        {entry.Line, u.Day, TotalsChange::kUndo, SubtractYtd(u.Restored, expected)});
  } else if (!emp.Known && !IsZero(u.Restored)) {
    emp.PendingBefore = static_cast<int>(emp.Changes.size());
    emp.Changes.push_back({entry.Line, u.Day, TotalsChange::kBeforeJournal, u.Restored});
  }
  emp.Totals = u.Restored;
  emp.Known = true;
  emp.Deleted = false;
}

void JournalPlayer::Edit(const JournalEntry& entry, const YtdEditEvent& e) {
  const std::size_t id = Employee(entry, e.Ssn, e.Name);
  PlayedEmployee& emp = employees_[id];
  FoundTotals(emp, entry, e.Day, e.Old, "edit");
  const YtdAmounts change = SubtractYtd(e.New, e.Old);
  emp.Changes.push_back({entry.Line, e.Day, TotalsChange::kHandEdit, change, e.HasWages});
  emp.Totals = e.New;
  emp.Known = true;
  emp.Deleted = false;
  if (!e.HasWages) return;  // an edit from before each tax's wages were kept reaches no form
  // The wages the edit gave each tax, and the gross they stand for, move by what it changed.
  const TaxWages wages = WagesChange(e.OldWages, e.NewWages);
  AddWages(emp.Wages.Wages, wages);
  emp.Wages.Gross = Plus(emp.Wages.Gross, change[static_cast<std::size_t>(YtdItem::kGross)]);
  sink_.Entered({EnteredAmounts::Kind::kHandEdit, entry.Line, e.Day, id, change, wages});
}

// Opening balances change each tax's wages, not the totals; the totals the employee had before
// the journal named them reach the forms with them (once).
void JournalPlayer::Opening(const JournalEntry& entry, const OpeningEvent& o) {
  const std::size_t id = Employee(entry, o.Ssn, o.Name);
  PlayedEmployee& emp = employees_[id];
  FoundTotals(emp, entry, o.Day, o.Totals, "edit");
  emp.Totals = o.Totals;
  emp.Known = true;
  emp.Deleted = false;
  EnteredAmounts a{EnteredAmounts::Kind::kOpening, entry.Line, o.Day, id, {}, {}};
  const TaxWages change = WagesChange(o.OldWages, o.NewWages);
  if (emp.PendingBefore >= 0) {
    // The first opening balances after totals from before the journal bring those totals to the
    // forms, and the wages they now give each tax: all of them beyond the journal's own.
    TotalsChangeLine& before = emp.Changes[static_cast<std::size_t>(emp.PendingBefore)];
    before.OnForms = true;
    a.Totals = before.Delta;
    a.Wages = WagesChange(emp.Wages.Wages, o.NewWages);
    emp.PendingBefore = -1;
  } else {
    a.Wages = change;
  }
  AddWages(emp.Wages.Wages, change);
  sink_.Entered(a);
}

// A delete: the employee's last paycheck can no longer be taken back, and WAGELINE.TXT holds no
// totals of theirs any more.
void JournalPlayer::Delete(const JournalEntry& entry, const DeleteEvent& d) {
  const std::size_t id = Employee(entry, d.Ssn, d.Name);
  PlayedEmployee& emp = employees_[id];
  FoundTotals(emp, entry, d.Day, d.Totals, "delete");
  if (emp.Holding) Release(emp, id, PaycheckFate::kBooked, 0);
  if (!IsZero(d.Totals))
    emp.Changes.push_back(
        {entry.Line, d.Day, TotalsChange::kDeleted, SubtractYtd(YtdAmounts{}, d.Totals)});
  emp.Totals = YtdAmounts{};
  emp.Known = true;
  emp.Wages = JournalWages{};
  emp.Deleted = true;
  emp.PendingBefore = -1;
}

// The employee's lines so far go with the new number or name.
void JournalPlayer::Rename(const JournalEntry& entry, const RenameEvent& r) {
  const std::string from = EmployeeKey(r.FromSsn, r.FromName);
  const std::string to = EmployeeKey(r.Ssn, r.Name);
  const uint64_t from_hash = EmployeeKeyHash(from), to_hash = EmployeeKeyHash(to);
  const std::size_t id = Lookup(from, from_hash);
  if (from == to || id == kNoEmployee) {
    Employee(to, to_hash, r.Ssn, r.Name);
    return;
  }
  if (Lookup(to, to_hash) != kNoEmployee) {
    notes_.push_back({entry.Line, "a change of number or name onto an employee already known"});
    return;
  }
  Erase(from_hash, id);
  Insert(to_hash, id);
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
    emp.Wages = JournalWages{};
    emp.PendingBefore = -1;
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
        } else if constexpr (std::is_same_v<T, OpeningEvent>) {
          Opening(entry, e);
        } else if constexpr (std::is_same_v<T, DeleteEvent>) {
          Delete(entry, e);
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
    out.Wages = emp.Wages;
    out.Deleted = emp.Deleted;
    out.Changes = emp.Changes;
  }
  h.ClearLines = player.ClearLines();
  h.Notes.insert(h.Notes.end(), player.Notes().begin(), player.Notes().end());
  return h;
}

}  // namespace wl
