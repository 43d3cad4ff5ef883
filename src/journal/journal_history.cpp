#include "journal/journal_history.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "journal/journal_bytes.h"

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

std::size_t JournalPlayer::Prefetch(const JournalEntry& entry, bool employee) const {
  if (index_.empty() || entry.Key.empty()) return kNoEmployee;
  const std::size_t mask = index_.size() - 1;
  const std::size_t first = entry.KeyHash & mask;
  auto fetch = [](const void* p, std::size_t bytes) {
    for (std::size_t at = 0; at < bytes; at += 64)
      __builtin_prefetch(static_cast<const char*>(p) + at);
  };
  if (!employee) {
    // The employee's place in the index.
    __builtin_prefetch(&index_[first]);
    if (const auto* p = std::get_if<PaycheckEvent>(&entry.Event))
      __builtin_prefetch(p->Name.data());
    return kNoEmployee;
  }
  // The first slot of the same hash names the employee (almost always).
  for (std::size_t i = first, n = 0; n < 4; i = (i + 1) & mask, ++n) {
    const IndexSlot& s = index_[i];
    if (s.id == 0) return kNoEmployee;
    if (s.id == kGone || s.hash != entry.KeyHash) continue;
    // The employee (not read yet: what it points to is fetched by PrefetchHeld).
    fetch(&employees_[s.id - 1], sizeof(PlayedEmployee));
    return s.id - 1;
  }
  return kNoEmployee;
}

void JournalPlayer::PrefetchHeld(std::size_t employee) const {
  if (employee >= employees_.size()) return;
  // The paycheck held that the line may settle (which the folds read), and the name.
  const PlayedEmployee& emp = employees_[employee];
  __builtin_prefetch(emp.Name.data());
  // The sums of the employee's first state, which the paycheck adds to.
  if (!emp.Wages.States.empty()) {
    const char* state = reinterpret_cast<const char*>(emp.Wages.States.data());
    __builtin_prefetch(state);
    __builtin_prefetch(state + sizeof(StateYear) - 1);
  }
  if (const JournalEntry* held = emp.Held.get())
    for (std::size_t at = 0; at < sizeof(JournalEntry); at += 64)
      __builtin_prefetch(reinterpret_cast<const char*>(held) + at);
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

std::unique_ptr<JournalEntry> JournalPlayer::Release(PlayedEmployee& emp, std::size_t id,
                                                     PaycheckFate fate, int undone_at) {
  // No longer held while it is settled: the sink sees the employee holding nothing.
  std::unique_ptr<JournalEntry> held = std::move(emp.Held);
  sink_.Settled({&std::get<PaycheckEvent>(held->Event), held->Line, held->Id, emp.HeldOffset, fate,
                 undone_at, id});
  return held;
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

void JournalPlayer::Paycheck(std::unique_ptr<JournalEntry>& line, uint64_t offset, int voided_at) {
  JournalEntry& entry = *line;
  const PaycheckEvent& e = std::get<PaycheckEvent>(entry.Event);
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
  std::unique_ptr<JournalEntry> settled;
  if (emp.Held) settled = Release(emp, id, PaycheckFate::kBooked, 0);
  emp.HeldRestores = e.YtdBefore;
  // This line is held in its place; the caller gets back the one settled.
  emp.Held = std::move(line);
  line = std::move(settled);
  emp.HeldOffset = offset;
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
  if (emp.Held) emp.HeldRestores = AddYtd(emp.HeldRestores, added);
  AddWages(emp.Wages.Wages, e.SubjectWages);
  emp.Wages.Gross = Plus(emp.Wages.Gross, e.GrossWages);
  AddToStates(emp.Wages, e, 1);
  sink_.Settled({&e, entry.Line, entry.Id, offset, PaycheckFate::kBooked, 0, id});
}

void JournalPlayer::Undo(const JournalEntry& entry, const UndoEvent& u) {
  const std::size_t id = Employee(entry, u.Ssn, u.Name);
  PlayedEmployee& emp = employees_[id];
  YtdAmounts expected = emp.Totals;
  if (emp.Held) {
    const PaycheckEvent& held = emp.HeldPaycheck();
    Date cleared{};
    const bool same_day =
        ParseRecordDate(u.ClearedPayDate, cleared) && DateKey(cleared) == DateKey(held.PayDate);
    if (same_day && emp.HeldRestores == u.Restored) {
      expected = SubtractYtd(expected, held.YtdAdded());
      SubtractWages(emp.Wages.Wages, held.SubjectWages);
      emp.Wages.Gross = Minus(emp.Wages.Gross, held.GrossWages);
      AddToStates(emp.Wages, held, -1);
      spare_ = Release(emp, id, PaycheckFate::kTakenBack, entry.Line);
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
  if (emp.Held) spare_ = Release(emp, id, PaycheckFate::kBooked, 0);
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
  for (std::size_t id = 0; id < employees_.size(); ++id) {
    PlayedEmployee& emp = employees_[id];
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
  if (std::holds_alternative<PaycheckEvent>(entry.Event)) {
    // Into an entry of the player's own, which it may keep.
    std::unique_ptr<JournalEntry> own = std::move(spare_);
    if (!own) own = std::make_unique<JournalEntry>();
    own->Line = entry.Line;
    own->Id = entry.Id;
    own->Event = std::move(entry.Event);
    own->Key = entry.Key;
    own->KeyHash = entry.KeyHash;
    Paycheck(own, offset, voided_at);
    spare_ = std::move(own);
    return;
  }
  Other(entry, voided_at);
}

void JournalPlayer::Play(std::unique_ptr<JournalEntry>& entry, uint64_t offset, int voided_at) {
  if (std::holds_alternative<PaycheckEvent>(entry->Event)) {
    Paycheck(entry, offset, voided_at);
  } else {
    Other(*entry, voided_at);
  }
}

void JournalPlayer::Other(const JournalEntry& entry, int voided_at) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, PaycheckEvent>) {
          // Played above.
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
    if (employees_[id].Held) {
      Release(employees_[id], id, PaycheckFate::kBooked, 0);
    }
}

namespace {

void SaveYtd(ByteWriter& w, const YtdAmounts& a) {
  for (Money m : a) w.I32(m);
}
YtdAmounts LoadYtd(ByteReader& r) {
  YtdAmounts a{};
  for (Money& m : a) m = r.I32();
  return a;
}
void SaveWages(ByteWriter& w, const JournalWages& a) {
  for (Money m : a.Wages) w.I32(m);
  w.I32(a.Gross);
  w.U32(static_cast<uint32_t>(a.States.size()));
  for (const StateYear& s : a.States) {
    w.Text(s.State.View());
    for (Money m : s.Wages) w.I32(m);
    w.U32(static_cast<uint32_t>(s.Programs.size()));
    for (const ProgramYear& p : s.Programs) {
      w.Text(p.Id.View());
      w.I32(p.Wages);
      w.I32(p.TaxWages);
      w.I32(p.Employee);
      w.I32(p.Employer);
    }
  }
}
JournalWages LoadWages(ByteReader& r) {
  JournalWages a{};
  for (Money& m : a.Wages) m = r.I32();
  a.Gross = r.I32();
  const uint32_t states = r.Count(4 + 8 * 4 + 4);
  for (uint32_t i = 0; i < states && r.ok(); ++i) {
    StateYear& s = a.States.emplace_back();
    const std::string_view state = r.Text();
    if (state.size() > ShortText::kMax) r.Fail();
    s.State.Assign(state);
    for (Money& m : s.Wages) m = r.I32();
    const uint32_t programs = r.Count(4 + 4 * 4);
    for (uint32_t k = 0; k < programs && r.ok(); ++k) {
      ProgramYear& p = s.Programs.emplace_back();
      const std::string_view id = r.Text();
      if (id.size() > ShortText::kMax) r.Fail();
      p.Id.Assign(id);
      p.Wages = r.I32();
      p.TaxWages = r.I32();
      p.Employee = r.I32();
      p.Employer = r.I32();
    }
  }
  return a;
}

}  // namespace

void JournalPlayer::Save(std::string& out) const {
  ByteWriter w(out);
  w.U32(static_cast<uint32_t>(employees_.size()));
  for (const PlayedEmployee& e : employees_) {
    w.Text(e.Key);
    w.Text(e.Ssn);
    w.Text(e.Name);
    SaveYtd(w, e.Totals);
    w.U8(e.Known ? 1 : 0);
    w.U32(static_cast<uint32_t>(e.Changes.size()));
    for (const TotalsChangeLine& c : e.Changes) {
      w.I32(c.Line);
      w.I32(c.Day.year);
      w.I32(c.Day.month);
      w.I32(c.Day.day);
      w.U8(static_cast<uint8_t>(c.Kind));
      SaveYtd(w, c.Delta);
      w.U8(c.OnForms ? 1 : 0);
    }
    SaveWages(w, e.Wages);
    w.U8(e.Deleted ? 1 : 0);
    w.I32(e.PendingBefore);
    w.U8(e.Held ? 1 : 0);
    if (e.Held) {
      w.U64(e.HeldOffset);
      w.I32(e.Held->Line);
      w.U32(e.Held->Id);
      SaveYtd(w, e.HeldRestores);
    }
  }
  w.U32(static_cast<uint32_t>(clear_lines_.size()));
  for (int line : clear_lines_) w.I32(line);
  w.U32(static_cast<uint32_t>(notes_.size()));
  for (const JournalNote& n : notes_) {
    w.I32(n.Line);
    w.Text(n.Text);
  }
  w.U8(cleared_once_ ? 1 : 0);
}

bool JournalPlayer::Restore(std::string_view bytes, const LineReader& line_at) {
  auto fail = [this] {
    employees_.clear();
    index_.clear();
    index_used_ = 0;
    clear_lines_.clear();
    notes_.clear();
    cleared_once_ = false;
    return false;
  };
  ByteReader r(bytes);
  const uint32_t count = r.Count(3 * 4 + 9 * 4 + 9 * 4 + 4 + 4 + 3);
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    PlayedEmployee& e = employees_.emplace_back();
    e.Key = r.Text();
    e.Ssn = r.Text();
    e.Name = r.Text();
    e.Totals = LoadYtd(r);
    e.Known = r.U8() != 0;
    const uint32_t changes = r.Count(4 * 4 + 1 + 9 * 4 + 1);
    e.Changes.reserve(changes);
    for (uint32_t k = 0; k < changes && r.ok(); ++k) {
      TotalsChangeLine& c = e.Changes.emplace_back();
      c.Line = r.I32();
      c.Day.year = r.I32();
      c.Day.month = r.I32();
      c.Day.day = r.I32();
      const uint8_t kind = r.U8();
      if (kind > static_cast<uint8_t>(TotalsChange::kDeleted)) r.Fail();
      c.Kind = static_cast<TotalsChange>(kind);
      c.Delta = LoadYtd(r);
      c.OnForms = r.U8() != 0;
    }
    e.Wages = LoadWages(r);
    e.Deleted = r.U8() != 0;
    e.PendingBefore = r.I32();
    if (e.PendingBefore < -1 || e.PendingBefore >= static_cast<int>(e.Changes.size())) r.Fail();
    if (r.U8() != 0) {
      e.HeldOffset = r.U64();
      const int line = r.I32();
      const uint32_t id = r.U32();
      e.HeldRestores = LoadYtd(r);
      if (!r.ok()) break;
      // The paycheck held, read again from the journal: it must be the line it was.
      auto held = std::make_unique<JournalEntry>();
      if (!line_at(e.HeldOffset, *held) || held->Id != id ||
          !std::holds_alternative<PaycheckEvent>(held->Event))
        return fail();
      held->Line = line;
      e.Held = std::move(held);
    }
    if (!r.ok()) break;
    if (e.Key.empty() || Lookup(e.Key, EmployeeKeyHash(e.Key)) != kNoEmployee) return fail();
    Insert(EmployeeKeyHash(e.Key), employees_.size() - 1);
  }
  const uint32_t clears = r.Count(4);
  for (uint32_t k = 0; k < clears && r.ok(); ++k) clear_lines_.push_back(r.I32());
  const uint32_t notes = r.Count(8);
  for (uint32_t k = 0; k < notes && r.ok(); ++k) {
    JournalNote& n = notes_.emplace_back();
    n.Line = r.I32();
    n.Text = r.Text();
  }
  cleared_once_ = r.U8() != 0;
  if (!r.ok() || !r.AtEnd()) return fail();
  return true;
}

PlayedEmployees JournalPlayer::TakeEmployees() {
  PlayedEmployees out = std::move(employees_);
  employees_.clear();
  index_.clear();
  index_used_ = 0;
  return out;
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
