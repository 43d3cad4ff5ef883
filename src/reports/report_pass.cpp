#include "reports/report_pass.h"

#include <array>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <deque>
#include <memory>
#include <unordered_set>
#include <vector>

namespace wl {

namespace {

// How many lines the pass plays late: a void line is looked for among them.
constexpr std::size_t kWindow = 16;

class Pass : public JournalVisitor, public SettledPaycheckSink {
 public:
  Pass(std::initializer_list<ReportFold*> folds, const std::unordered_map<int, int>* voided)
      : folds_(folds), voided_(voided), player_(*this) {}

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
    if (voided_ != nullptr) {
      auto it = voided_->find(entry.Line);
      for (ReportFold* f : folds_) f->Played(entry);
      player_.Play(slot, offset, it == voided_->end() ? 0 : it->second);
      if (!slot) slot = Spare();
      return;
    }
    if (count_ == kWindow) PlayOldest();
    Waiting& w = waiting_[(first_ + count_) % kWindow];
    std::swap(w.entry, slot);
    if (!slot) slot = Spare();
    w.offset = offset;
    w.voided_at = 0;
    ++count_;
    // The employees of the lines waiting are fetched while they wait, in two steps.
    player_.Prefetch(*w.entry, false);
    if (count_ > kWindow / 2)
      player_.Prefetch(*waiting_[(first_ + count_ - 1 - kWindow / 2) % kWindow].entry, true);
  }
  void Skipped(JournalWarning w) override { skipped_.push_back(std::move(w)); }
  void Settled(const SettledPaycheck& p) override {
    for (ReportFold* f : folds_) f->Paycheck(p, player_);
  }

  void Finish() {
    while (count_ > 0) PlayOldest();
    player_.Finish();
  }
  // A void line named a line that is not among those waiting.
  bool unresolved() const { return unresolved_; }
  const std::unordered_set<uint32_t>& void_ids() const { return void_ids_; }

  void Facts(JournalFacts& f, std::vector<JournalNote> void_notes) {
    f.Read = true;
    f.Skipped = std::move(skipped_);
    f.Employees.clear();
    f.ByKey.clear();
    // The pass is over: what the player knows of each employee moves into the facts.
    std::deque<PlayedEmployee> played = player_.TakeEmployees();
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
  };

  std::unique_ptr<JournalEntry> Spare() {
    if (spares_.empty()) return std::make_unique<JournalEntry>();
    std::unique_ptr<JournalEntry> e = std::move(spares_.back());
    spares_.pop_back();
    return e;
  }
  void Recycle(std::unique_ptr<JournalEntry>& e) {
    if (e) spares_.push_back(std::move(e));
  }

  void PlayOldest() {
    Waiting& s = waiting_[first_];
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
  const std::unordered_map<int, int>* voided_;
  JournalPlayer player_;
  std::array<Waiting, kWindow> waiting_;
  std::vector<std::unique_ptr<JournalEntry>> spares_;
  std::size_t first_ = 0, count_ = 0;
  std::vector<JournalWarning> skipped_;
  std::unordered_set<uint32_t> void_ids_;
  bool unresolved_ = false;
};

// Works out which line every void line takes back, following only the checksums they name.
class VoidPass : public JournalVisitor {
 public:
  explicit VoidPass(const std::unordered_set<uint32_t>& ids) : resolver_(&ids) {}
  void Entry(JournalEntry& entry, uint64_t) override { resolver_.Entry(entry); }
  void Skipped(JournalWarning) override {}
  VoidResolver resolver_;
};

// The pass's memory (the entries held, decoded on other threads into their own heaps) goes back
// to the system, so that what the report builds next does not come on top of it.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

std::unique_ptr<JournalSource> OpenJournal(const ReportInput& in, std::string* error) {
  if (in.JournalInMemory || !in.HasJournal)
    return std::make_unique<MemoryJournalSource>(in.JournalBytes);
  auto file = FileJournalSource::Open(in.JournalPath);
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
  std::unordered_set<uint32_t> void_ids;
  bool again = false;
  {
    Pass pass(folds, nullptr);
    if (!ScanJournal(*source, {}, pass)) return failed();
    pass.Finish();
    again = pass.unresolved();
    if (again) {
      void_ids = pass.void_ids();
    } else {
      pass.Facts(in.Journal, {});
    }
  }
  if (again) {
    // A void line far from its line: every void line worked out first, then played again.
    VoidPass voids(void_ids);
    if (!ScanJournal(*source, {}, voids)) return failed();
    for (ReportFold* f : folds) f->Restart();
    Pass pass(folds, &voids.resolver_.Voided());
    if (!ScanJournal(*source, {}, pass)) return failed();
    pass.Finish();
    pass.Facts(in.Journal, voids.resolver_.Notes());
  }
  ReturnFreedMemory();
  return true;
}

}  // namespace wl
