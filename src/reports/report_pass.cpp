#include "reports/report_pass.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "journal/journal_bytes.h"
#include "journal/journal_index.h"

namespace wl {

namespace {

// How many lines the pass plays late: a void line is looked for among them.
constexpr std::size_t kWindow = 16;
// The room for an employee's name that a new entry is made with (the heap's smallest block holds
// it).
constexpr std::size_t kNameRoom = 23;
// How many lines apart the steps of fetching a waiting line's employee are.
constexpr std::size_t kPrefetchStep = 5;
// At most this many years get a state of their own in the index (a journal of more reads from
// the state of an earlier year).
constexpr std::size_t kMaxYearStates = 256;

// What a pass writes into a new index as it reads: the lines from `from` on are new to it.
struct IndexBuild {
  JournalIndexStore* store = nullptr;
  const JournalIndex* old = nullptr;  // the index it extends (none: a new one)
  uint64_t from = 0;
  std::map<int, uint64_t> first_of_year;       // years whose first paycheck is a new line
  std::vector<JournalCheckpoint> year_states;  // written into the new index file
  bool has_clear = false;  // a WLCLEAR among the new lines; the state before the last
  uint64_t clear_offset = 0;
  int clear_line = 0;
  std::string clear_state;
  std::string end_state;           // after the last line
  std::vector<std::string> kinds;  // of the folds' states kept in each of these
  bool ok = true;

  bool KnownYear(int year) const {
    return first_of_year.count(year) != 0 || (old != nullptr && old->FirstOfYear.count(year) != 0);
  }
};

// The kinds of state of these folds, each once, in order.
std::vector<std::string> Kinds(const std::vector<ReportFold*>& keepers) {
  std::vector<std::string> kinds;
  for (const ReportFold* f : keepers) {
    const std::string kind(f->StateKind());
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  }
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

// Why the state before a line is kept.
enum StateMark : uint8_t { kNoState = 0, kYearState = 1, kClearState = 2 };

class Pass : public JournalVisitor, public SettledPaycheckSink {
 public:
  Pass(std::initializer_list<ReportFold*> folds, const std::unordered_map<int, int>* voided,
       IndexBuild* build)
      : folds_(folds), voided_(voided), build_(build), player_(*this) {
    for (ReportFold* f : folds_) f->Keepers(keepers_);
    if (build_ != nullptr) build_->kinds = Kinds(keepers_);
  }

  // Back to a state of the index: the player's and every keeper's (on folds as new).
  bool Restore(std::string_view state, const JournalPlayer::LineReader& line_at) {
    ByteReader r(state);
    const std::string_view player = r.Text();
    std::map<std::string_view, std::string_view> kept;
    const uint32_t count = r.Count(8);
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
      const std::string_view kind = r.Text();
      kept[kind] = r.Text();
    }
    // Amounts entered by hand that wait for a paycheck held.
    const uint32_t waiting = r.Count(1 + 4 * 4 + 4 + 9 * 4 + 8 * 4);
    for (uint32_t i = 0; i < waiting && r.ok(); ++i) {
      EnteredAmounts& a = held_back_.emplace_back();
      const uint8_t kind = r.U8();
      if (kind > static_cast<uint8_t>(EnteredAmounts::Kind::kOpening)) r.Fail();
      a.From = static_cast<EnteredAmounts::Kind>(kind);
      a.Line = r.I32();
      a.Day.year = r.I32();
      a.Day.month = r.I32();
      a.Day.day = r.I32();
      a.Employee = r.U32();
      for (Money& m : a.Totals) m = r.I32();
      for (Money& m : a.Wages) m = r.I32();
    }
    if (!r.ok() || !r.AtEnd()) return false;
    for (ReportFold* f : keepers_) {
      auto it = kept.find(f->StateKind());
      if (it == kept.end() || !f->RestoreState(it->second)) return false;
    }
    if (!player_.Restore(player, line_at)) return false;
    for (const EnteredAmounts& a : held_back_)
      if (a.Employee >= player_.Employees().size() || !player_.Employees()[a.Employee].Held)
        return false;
    return true;
  }

  void Entry(JournalEntry& entry, uint64_t offset) override {
    std::unique_ptr<JournalEntry> own = Spare();
    *own = std::move(entry);
    EntrySlot(own, offset);
    Recycle(own);
  }
  // Entries wait in the window in their own storage: the scan's slot gets a spare one instead.
  void EntrySlot(std::unique_ptr<JournalEntry>& slot, uint64_t offset) override {
    JournalEntry& entry = *slot;
    if (const auto* v = std::get_if<VoidEvent>(&entry.Event)) {
      void_ids_.insert(v->LineId);
      if (voided_ == nullptr) Resolve(entry.Line, v->LineId);
      return;  // a void line itself changes nothing
    }
    const uint8_t mark = Mark(entry, offset);
    if (voided_ != nullptr) {
      auto it = voided_->find(entry.Line);
      if (mark != kNoState) KeepState(mark, entry.Line, offset);
      for (ReportFold* f : folds_) f->Played(entry);
      player_.Play(slot, offset, it == voided_->end() ? 0 : it->second);
      if (!slot) slot = Kept();
      return;
    }
    if (count_ == kWindow) PlayOldest();
    Waiting& w = waiting_[(first_ + count_) % kWindow];
    std::swap(w.entry, slot);
    if (!slot) slot = Kept();
    w.offset = offset;
    w.voided_at = 0;
    w.mark = mark;
    w.employee = kNoEmployee;
    ++count_;
    // The employees of the lines waiting are fetched while they wait, in three steps, each
    // reading only what the one before fetched: the place in the index, the employee, then what
    // the employee points to and the folds' places.
    player_.Prefetch(*w.entry, false);
    if (count_ > kPrefetchStep) {
      Waiting& b = waiting_[(first_ + count_ - 1 - kPrefetchStep) % kWindow];
      b.employee = player_.Prefetch(*b.entry, true);
    }
    if (count_ > 2 * kPrefetchStep) {
      const std::size_t id = waiting_[(first_ + count_ - 1 - 2 * kPrefetchStep) % kWindow].employee;
      if (id != kNoEmployee) {
        player_.PrefetchHeld(id);
        for (const ReportFold* f : folds_) f->Prefetch(id);
      }
    }
  }
  void Skipped(JournalWarning w) override { skipped_.push_back(std::move(w)); }
  void Settled(const SettledPaycheck& p) override {
    for (ReportFold* f : folds_) f->Paycheck(p, player_);
    // A voided paycheck names no employee; a check written by hand leaves the one held held.
    if (!held_back_.empty() && p.Employee != kNoEmployee && !player_.Employees()[p.Employee].Held)
      Deliver(p.Employee);
  }
  // Amounts entered by hand after a paycheck that the player still holds (the employee's last,
  // which Clear Last Payroll may take back) wait until it is settled: the folds measure them
  // against the year's wages with that paycheck in them or not, as its fate says, in journal
  // order.
  void Entered(const EnteredAmounts& a) override {
    if (player_.Employees()[a.Employee].Held) {
      held_back_.push_back(a);
      return;
    }
    for (ReportFold* f : folds_) f->Entered(a, player_);
  }

  // `keep_end`: the index is written after the pass, with the state after its last line.
  void Finish(bool keep_end) {
    while (count_ > 0) PlayOldest();
    if (build_ != nullptr && keep_end) build_->end_state = State();
    player_.Finish();  // settles every paycheck held, and so delivers what waited for it
  }
  // A void line named a line that is not among those waiting.
  bool unresolved() const { return unresolved_; }
  const std::unordered_set<uint32_t>& void_ids() const { return void_ids_; }
  const std::vector<JournalWarning>& skipped() const { return skipped_; }

  // `before`: the lines not read before the pass's first line.
  void Facts(JournalFacts& f, std::vector<JournalNote> void_notes,
             std::vector<JournalWarning> before) {
    f.Read = true;
    f.Skipped = std::move(before);
    f.Skipped.insert(f.Skipped.end(), skipped_.begin(), skipped_.end());
    f.Employees.clear();
    f.ByKey.clear();
    // The pass is over: what the player knows of each employee moves into the facts.
    PlayedEmployees played = player_.TakeEmployees();
    f.Employees.reserve(played.size());
    f.ByKey.reserve(played.size());
    while (!played.empty()) {
      PlayedEmployee& e = played.front();
      JournalEmployee out;
      out.Key = std::move(e.Key);
      out.Ssn = std::move(e.Ssn);
      out.Name = std::move(e.Name);
      out.Totals = e.Totals;
      out.Known = e.Known;
      out.Wages = e.Wages;
      out.Deleted = e.Deleted;
      out.Changes = std::move(e.Changes);
      f.ByKey.emplace(out.Key, f.Employees.size());
      f.Employees.push_back(std::move(out));
      played.pop_front();
    }
    f.ClearLines = player_.ClearLines();
    f.Notes = std::move(void_notes);
    f.Notes.insert(f.Notes.end(), player_.Notes().begin(), player_.Notes().end());
  }

 private:
  struct Waiting {
    std::unique_ptr<JournalEntry> entry;
    uint64_t offset = 0;
    int voided_at = 0;
    uint8_t mark = kNoState;
    std::size_t employee = kNoEmployee;  // found by the second step of the prefetching
  };

  // Whether the index being made keeps the state before this line: the first line of a year the
  // index does not know (a paycheck, a hand edit or opening balances dated in it), and every
  // WLCLEAR (the last one's is kept).
  uint8_t Mark(const JournalEntry& entry, uint64_t offset) {
    if (build_ == nullptr || offset < build_->from) return kNoState;
    // The lines that bring amounts of their day to the forms: paychecks (checks written by hand
    // among them), hand edits and opening balances.
    int year = 0;
    if (const auto* p = std::get_if<PaycheckEvent>(&entry.Event))
      year = p->PayDate.year;
    else if (const auto* h = std::get_if<YtdEditEvent>(&entry.Event))
      year = h->Day.year;
    else if (const auto* o = std::get_if<OpeningEvent>(&entry.Event))
      year = o->Day.year;
    else
      return std::holds_alternative<ClearEvent>(entry.Event) ? kClearState : kNoState;
    if (build_->KnownYear(year)) return kNoState;
    build_->first_of_year[year] = offset;
    return build_->year_states.size() < kMaxYearStates ? kYearState : kNoState;
  }
  // The state of the index before the line being played: the player's, then each keeper's.
  std::string State() const {
    std::string state;
    // Room for what an employee's state usually takes, so that the text rarely grows (each
    // growth holds the old and the new room at once).
    state.reserve(4096 + 256 * player_.Employees().size());
    ByteWriter w(state);
    // The player's state as a text, written in its place (its length put before it after).
    w.U32(0);
    player_.Save(state);
    const auto player_bytes = static_cast<uint32_t>(state.size() - 4);
    for (int i = 0; i < 4; ++i)
      state[static_cast<std::size_t>(i)] = static_cast<char>(player_bytes >> (8 * i));
    const std::vector<std::string> kinds = Kinds(keepers_);
    w.U32(static_cast<uint32_t>(kinds.size()));
    for (const std::string& kind : kinds) {
      // Keepers of one kind were given the same paychecks: the first one's state is theirs.
      for (const ReportFold* f : keepers_) {
        if (f->StateKind() != kind) continue;
        std::string bytes;
        f->SaveState(bytes);
        w.Text(kind);
        w.Text(bytes);
        break;
      }
    }
    w.U32(static_cast<uint32_t>(held_back_.size()));
    for (const EnteredAmounts& a : held_back_) {
      w.U8(static_cast<uint8_t>(a.From));
      w.I32(a.Line);
      w.I32(a.Day.year);
      w.I32(a.Day.month);
      w.I32(a.Day.day);
      w.U32(static_cast<uint32_t>(a.Employee));
      for (Money m : a.Totals) w.I32(m);
      for (Money m : a.Wages) w.I32(m);
    }
    return state;
  }
  void KeepState(uint8_t mark, int line, uint64_t offset) {
    std::string state = State();
    if (mark == kClearState) {
      build_->has_clear = true;
      build_->clear_offset = offset;
      build_->clear_line = line;
      build_->clear_state = std::move(state);
      return;
    }
    JournalCheckpoint c;
    if (build_->ok && build_->store->AddState(offset, line, state, c)) {
      c.Kinds = build_->kinds;
      build_->year_states.push_back(c);
    } else {
      build_->ok = false;
    }
  }

  std::unique_ptr<JournalEntry> Spare() {
    if (spares_.empty()) return std::make_unique<JournalEntry>();
    std::unique_ptr<JournalEntry> e = std::move(spares_.back());
    spares_.pop_back();
    return e;
  }
  // A spare entry for the scan's slot. The player holds the first line of each employee, so
  // that while the journal names new employees there are none: a new entry is made here, with
  // room for a name, rather than by the decoding threads, whose making it (and the name's room)
  // would wait for the one heap's lock while this thread makes the employees.
  std::unique_ptr<JournalEntry> Kept() {
    if (spares_.empty()) {
      auto e = std::make_unique<JournalEntry>();
      if (auto* p = std::get_if<PaycheckEvent>(&e->Event)) p->Name.reserve(kNameRoom);
      return e;
    }
    std::unique_ptr<JournalEntry> e = std::move(spares_.back());
    spares_.pop_back();
    return e;
  }
  void Recycle(std::unique_ptr<JournalEntry>& e) {
    if (e) spares_.push_back(std::move(e));
  }

  // The amounts of `employee` that waited for the paycheck just settled, in journal order.
  void Deliver(std::size_t employee) {
    std::vector<EnteredAmounts> ready;
    std::erase_if(held_back_, [&](const EnteredAmounts& a) {
      if (a.Employee != employee) return false;
      ready.push_back(a);
      return true;
    });
    for (const EnteredAmounts& a : ready)
      for (ReportFold* f : folds_) f->Entered(a, player_);
  }

  void PlayOldest() {
    Waiting& s = waiting_[first_];
    if (s.mark != kNoState) KeepState(s.mark, s.entry->Line, s.offset);
    for (ReportFold* f : folds_) f->Played(*s.entry);
    player_.Play(s.entry, s.offset, s.voided_at);
    Recycle(s.entry);
    first_ = (first_ + 1) % kWindow;
    --count_;
  }
  void Resolve(int line, uint32_t id) {
    for (std::size_t k = count_; k-- > 0;) {
      Waiting& s = waiting_[(first_ + k) % kWindow];
      if (s.voided_at == 0 && s.entry->Id == id) {
        s.voided_at = line;
        return;
      }
    }
    unresolved_ = true;
  }

  std::vector<ReportFold*> folds_;
  std::vector<ReportFold*> keepers_;  // the folds that keep a state of their own in the index
  const std::unordered_map<int, int>* voided_;
  IndexBuild* build_;
  JournalPlayer player_;
  std::array<Waiting, kWindow> waiting_;
  std::vector<std::unique_ptr<JournalEntry>> spares_;
  std::size_t first_ = 0, count_ = 0;
  std::vector<JournalWarning> skipped_;
  std::unordered_set<uint32_t> void_ids_;
  bool unresolved_ = false;
  std::vector<EnteredAmounts> held_back_;  // waiting for a paycheck held to be settled
};

// A file changed at least this long ago: a later write shows in its times of change (which the
// system keeps in steps of a few milliseconds).
bool SettledLongAgo(const JournalFileIdentity& id) {
  constexpr int64_t kSettledNs = int64_t{2} * 1000000000;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return now - std::max(id.ModifiedNs, id.ChangedNs) >= kSettledNs;
}

// The pass's memory (the entries held, decoded on other threads) goes back to the system, so that
// what the report builds next does not come on top of it.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Where a pass of these folds starts, in an index: the latest state at or before the first line
// any of them needs that holds the states of the kinds they keep (nullptr: the journal's first
// line). `wanting` tells whether a later state would do but for the kinds it lacks.
const JournalCheckpoint* StartOf(const JournalIndex& index,
                                 std::initializer_list<ReportFold*> folds,
                                 const std::vector<std::string>& kinds, bool& wanting) {
  wanting = false;
  uint64_t need = index.Covered;
  for (const ReportFold* f : folds) {
    const PassPeriod p = f->Period();
    if (p.Whole) return nullptr;
    if (p.SinceLastClear && index.HasClear) need = std::min(need, index.LastClear);
    if (p.From > p.To) continue;
    for (auto it = index.FirstOfYear.lower_bound(p.From / 10000);
         it != index.FirstOfYear.end() && it->first <= p.To / 10000; ++it)
      need = std::min(need, it->second);
  }
  const JournalCheckpoint* best = nullptr;
  const JournalCheckpoint* any = nullptr;
  for (const JournalCheckpoint& c : index.Checkpoints) {
    if (c.Offset > need || c.Offset == 0) continue;  // a state at the first line is no state
    any = &c;
    if (std::all_of(kinds.begin(), kinds.end(), [&](const std::string& k) {
          return std::find(c.Kinds.begin(), c.Kinds.end(), k) != c.Kinds.end();
        }))
      best = &c;
  }
  wanting = any != best;
  return best;
}

// The index of the journal after a pass from `start` that read the rest of it (`totals`):
// the old one's parts kept, the new lines' added. False when it cannot be written.
bool WriteIndex(JournalIndexStore& store, const JournalIndex* old, IndexBuild& build,
                const JournalScanTotals& totals, int start_line,
                const std::vector<JournalWarning>& skipped, const std::vector<JournalNote>& notes,
                const JournalFileIdentity& identity) {
  if (!build.ok) return false;
  JournalIndex x;
  x.Covered = totals.End;
  x.Lines = start_line - 1 + totals.WholeLines;
  x.Identity = identity;
  if (old != nullptr) {
    x.Crc = Crc32Combine(old->Crc, totals.Crc, totals.End - old->Covered);
    x.Skipped = old->Skipped;
    x.VoidNotes = old->VoidNotes;
    x.FirstOfYear = old->FirstOfYear;
    x.HasClear = old->HasClear;
    x.LastClear = old->LastClear;
  } else {
    x.Crc = totals.Crc;
  }
  const int first_new = old != nullptr ? old->Lines + 1 : 1;
  for (const JournalWarning& w : skipped)
    if (w.Line >= first_new && w.Line <= x.Lines) x.Skipped.push_back(w);
  x.VoidNotes.insert(x.VoidNotes.end(), notes.begin(), notes.end());
  for (const auto& [year, offset] : build.first_of_year) x.FirstOfYear[year] = offset;
  // The states: the old index's years and clearing (unless a later clearing replaces it), the
  // new years', the new clearing's, the end's.
  std::vector<JournalCheckpoint> states = build.year_states;
  if (old != nullptr)
    for (std::size_t i = 0; i + 1 < old->Checkpoints.size(); ++i) {
      const JournalCheckpoint& c = old->Checkpoints[i];
      if (build.has_clear && old->HasClear && c.Offset == old->LastClear) continue;
      JournalCheckpoint copy;
      if (!store.CopyState(c, copy)) return false;
      states.push_back(copy);
    }
  if (build.has_clear) {
    x.HasClear = true;
    x.LastClear = build.clear_offset;
    JournalCheckpoint c;
    if (!store.AddState(build.clear_offset, build.clear_line, build.clear_state, c)) return false;
    c.Kinds = build.kinds;
    states.push_back(c);
  }
  JournalCheckpoint end;
  if (!store.AddState(totals.End, x.Lines + 1, build.end_state, end)) return false;
  end.Kinds = build.kinds;
  std::sort(
      states.begin(), states.end(),
      [](const JournalCheckpoint& a, const JournalCheckpoint& b) { return a.Offset < b.Offset; });
  // A state at the end's place (a year or clearing with no line after it) gives way to the end.
  while (!states.empty() && states.back().Offset >= end.Offset) states.pop_back();
  states.push_back(end);
  x.Checkpoints = std::move(states);
  return store.Commit(x);
}

}  // namespace

bool JournalLineReader::operator()(uint64_t offset, JournalEntry& entry) {
  std::string_view line;
  if (!Find(offset, line)) return false;
  return ReadJournalLine(line, entry, fields_).empty();
}

bool JournalLineReader::Load(uint64_t offset, std::size_t n) {
  buf_.resize(n);
  std::size_t got = 0;
  while (got < n) {
    const int64_t r = source_.ReadAt(offset + got, buf_.data() + got, n - got);
    if (r < 0) return false;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  buf_.resize(got);
  at_ = offset;
  return true;
}

bool JournalLineReader::Find(uint64_t offset, std::string_view& line) {
  constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
  for (std::size_t want = kWindowBytes;; want *= 2) {
    if (offset < at_ || offset >= at_ + buf_.size() || want > kWindowBytes) {
      if (!Load(offset, want)) return false;
    }
    const std::string_view rest = std::string_view(buf_).substr(offset - at_);
    const std::size_t nl = rest.find('\n');
    if (nl != std::string_view::npos) {
      line = rest.substr(0, nl);
      return true;
    }
    if (buf_.size() < want || want >= (std::size_t{64} << 20)) return false;  // no line end
  }
}

std::unique_ptr<JournalSource> OpenJournal(const ReportInput& in, std::string* error) {
  if (in.JournalInMemory || !in.HasJournal)
    return std::make_unique<MemoryJournalSource>(in.JournalBytes);
  auto file = FileJournalSource::Open(in.JournalPath, in.JournalLength);
  if (!file && error != nullptr) *error = in.JournalPath.string() + ": cannot be read";
  return file;
}

bool RunJournalPass(const ReportInput& in, std::initializer_list<ReportFold*> folds) {
  in.Journal = JournalFacts{};
  std::string error;
  std::unique_ptr<JournalSource> source = OpenJournal(in, &error);
  auto failed = [&] {
    in.Journal = JournalFacts{};
    in.Journal.Read = true;
    in.Journal.Error = error.empty() ? in.JournalPath.string() + ": cannot be read" : error;
    return false;
  };
  if (!source) return failed();

  // The journal's index, when it is a file and there is a cache.
  std::unique_ptr<JournalIndexStore> store;
  std::optional<JournalIndex> index;
  std::optional<JournalFileIdentity> before;
  if (auto* file = dynamic_cast<FileJournalSource*>(source.get());
      file != nullptr && !in.CacheDir.empty()) {
    before = IdentityOf(file->Descriptor());
    if (before) {
      store = std::make_unique<JournalIndexStore>(in.CacheDir, in.JournalPath);
      index = store->Load(*source, *before);
    }
  }
  // The index's identity of the journal: what it was before the pass, if nothing wrote to it
  // during the pass and its last change is older than the clock's step for file times could
  // hide (otherwise none, so that the next pass checks the bytes again).
  auto identity_after = [&]() -> JournalFileIdentity {
    auto* file = dynamic_cast<FileJournalSource*>(source.get());
    const std::optional<JournalFileIdentity> now = IdentityOf(file->Descriptor());
    if (!now || !before || !(*now == *before) || !SettledLongAgo(*now)) return {};
    return *now;
  };

  std::vector<ReportFold*> keepers;
  for (ReportFold* f : folds) f->Keepers(keepers);
  bool wanting = false;
  const JournalCheckpoint* start =
      index ? StartOf(*index, folds, Kinds(keepers), wanting) : nullptr;
  if (wanting) {
    // The index lacks the states these folds keep: it is made anew by a pass from the first line.
    index.reset();
    start = nullptr;
  }
  std::unordered_set<uint32_t> void_ids;
  bool again = false;
  for (;;) {
    IndexBuild build;
    build.store = store.get();
    build.old = index ? &*index : nullptr;
    build.from = index ? index->Covered : 0;
    Pass pass(folds, nullptr, store ? &build : nullptr);
    JournalRange range;
    std::vector<JournalWarning> skipped_before;
    if (start != nullptr) {
      JournalLineReader reader(*source);
      const std::optional<std::string> state = store->State(*start);
      if (state && pass.Restore(*state, std::ref(reader))) {
        range = {start->Offset, std::numeric_limits<uint64_t>::max(), start->Line};
        for (const JournalWarning& w : index->Skipped)
          if (w.Line < start->Line) skipped_before.push_back(w);
      } else {
        // A state that does not match the journal: the index is of no use.
        index.reset();
        start = nullptr;
        for (ReportFold* f : folds) f->Restart();  // a keeper may hold part of its state
        continue;
      }
    }
    JournalScanTotals totals;
    if (!ScanJournal(*source, range, pass, &totals, build.from)) {
      if (store) store->Abandon();
      return failed();
    }
    // The index is written when there was none, the journal grew, or its file may have been
    // written since the index was checked; only then is the state after the last line kept.
    const JournalFileIdentity after = store ? identity_after() : JournalFileIdentity{};
    const bool write = store && totals.End > 0 &&
                       (!index || totals.End > index->Covered || !(index->Identity == after));
    pass.Finish(write);
    if (pass.unresolved()) {
      if (start != nullptr) {
        // A void line names a line before the start: the whole journal, from its first line.
        start = nullptr;
        if (store) store->Abandon();
        for (ReportFold* f : folds) f->Restart();
        continue;
      }
      again = true;
      void_ids = pass.void_ids();
      if (store) store->Abandon();
      break;
    }
    if (write && !WriteIndex(*store, index ? &*index : nullptr, build, totals, range.FirstLine,
                             pass.skipped(), {}, after))
      store->Abandon();
    pass.Facts(in.Journal, index ? index->VoidNotes : std::vector<JournalNote>{},
               std::move(skipped_before));
    in.Journal.PassStart = range.Begin;
    in.Journal.PassStartLine = range.FirstLine;
    break;
  }
  if (again) {
    // A void line far from its line: every void line worked out first, then played again from
    // the first line (and the index made anew from what that pass finds).
    VoidLinesPass voids(void_ids);
    if (!ScanJournal(*source, {}, voids)) return failed();
    for (ReportFold* f : folds) f->Restart();
    IndexBuild build;
    build.store = store.get();
    Pass pass(folds, &voids.resolver.Voided(), store ? &build : nullptr);
    JournalScanTotals totals;
    if (!ScanJournal(*source, {}, pass, &totals, 0)) {
      if (store) store->Abandon();
      return failed();
    }
    pass.Finish(store != nullptr && totals.End > 0);
    if (store && totals.End > 0 &&
        !WriteIndex(*store, nullptr, build, totals, 1, pass.skipped(), voids.resolver.Notes(),
                    identity_after()))
      store->Abandon();
    pass.Facts(in.Journal, voids.resolver.Notes(), {});
  }
  ReturnFreedMemory();
  return true;
}

}  // namespace wl
