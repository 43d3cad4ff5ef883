#include "reports/report_pass.h"

#include <array>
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
    if (const auto* v = std::get_if<VoidEvent>(&entry.Event)) {
      void_ids_.insert(v->LineId);
      if (voided_ == nullptr) Resolve(entry.Line, v->LineId);
      return;  // a void line itself changes nothing
    }
    if (voided_ != nullptr) {
      auto it = voided_->find(entry.Line);
      for (ReportFold* f : folds_) f->Played(entry);
      player_.Play(entry, offset, it == voided_->end() ? 0 : it->second);
      return;
    }
    // Waits in place, in the chunk the scan decoded it into, until the chunk ends.
    if (count_ == kWindow) PlayOldest();
    Waiting& w = waiting_[(first_ + count_) % kWindow];
    w.entry = &entry;
    w.offset = offset;
    w.voided_at = 0;
    ++count_;
  }
  // What still waits moves out of the chunk before the scan reuses it.
  void ChunkEnd() override {
    std::array<bool, kWindow> used{};
    for (std::size_t k = 0; k < count_; ++k) {
      const Waiting& w = waiting_[(first_ + k) % kWindow];
      for (std::size_t s = 0; s < kWindow; ++s)
        if (w.entry == &own_[s]) used[s] = true;
    }
    std::size_t free_slot = 0;
    for (std::size_t k = 0; k < count_; ++k) {
      Waiting& w = waiting_[(first_ + k) % kWindow];
      if (w.entry >= own_.data() && w.entry < own_.data() + kWindow) continue;
      while (used[free_slot]) ++free_slot;
      std::swap(own_[free_slot], *w.entry);
      w.entry = &own_[free_slot];
      used[free_slot] = true;
    }
  }
  void Skipped(JournalWarning w) override { skipped_.push_back(std::move(w)); }
  void Settled(const SettledPaycheck& p) override {
    for (ReportFold* f : folds_) f->Paycheck(p, player_);
    if (!held_back_.empty() && !player_.Employees()[p.Employee].Holding) Deliver(p.Employee);
  }
  // Amounts entered by hand after a paycheck that the player still holds (the employee's last,
  // which Clear Last Payroll may take back) wait until it is settled: the folds measure them
  // against the year's wages with that paycheck in them or not, as its fate says, in journal
  // order.
  void Entered(const EnteredAmounts& a) override {
    if (player_.Employees()[a.Employee].Holding) {
      held_back_.push_back(a);
      return;
    }
    for (ReportFold* f : folds_) f->Entered(a, player_);
  }

  void Finish() {
    while (count_ > 0) PlayOldest();
    player_.Finish();  // settles every paycheck held, and so delivers what waited for it
  }
  // A void line named a line that is not among those waiting.
  bool unresolved() const { return unresolved_; }
  const std::unordered_set<uint32_t>& void_ids() const { return void_ids_; }

  void Facts(JournalFacts& f, std::vector<JournalNote> void_notes) {
    f.Read = true;
    f.Skipped = std::move(skipped_);
    f.Employees.clear();
    f.ByKey.clear();
    for (const PlayedEmployee& e : player_.Employees()) {
      JournalEmployee out;
      out.Key = e.Key;
      out.Ssn = e.Ssn;
      out.Name = e.Name;
      out.Totals = e.Totals;
      out.Known = e.Known;
      out.Wages = e.Wages;
      out.Deleted = e.Deleted;
      out.Changes = e.Changes;
      f.ByKey.emplace(e.Key, f.Employees.size());
      f.Employees.push_back(std::move(out));
    }
    f.ClearLines = player_.ClearLines();
    f.Notes = std::move(void_notes);
    f.Notes.insert(f.Notes.end(), player_.Notes().begin(), player_.Notes().end());
  }

 private:
  struct Waiting {
    JournalEntry* entry = nullptr;  // in the scan's chunk, or in own_
    uint64_t offset = 0;
    int voided_at = 0;
  };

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
    for (ReportFold* f : folds_) f->Played(*s.entry);
    player_.Play(*s.entry, s.offset, s.voided_at);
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
  std::array<JournalEntry, kWindow> own_;
  std::size_t first_ = 0, count_ = 0;
  std::vector<JournalWarning> skipped_;
  std::unordered_set<uint32_t> void_ids_;
  bool unresolved_ = false;
  std::vector<EnteredAmounts> held_back_;  // waiting for a paycheck held to be settled
};

// Works out which line every void line takes back, following only the checksums they name.
class VoidPass : public JournalVisitor {
 public:
  explicit VoidPass(const std::unordered_set<uint32_t>& ids) : resolver_(&ids) {}
  void Entry(JournalEntry& entry, uint64_t) override { resolver_.Entry(entry); }
  void Skipped(JournalWarning) override {}
  VoidResolver resolver_;
};

}  // namespace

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
  {
    Pass pass(folds, nullptr);
    if (!ScanJournal(*source, {}, pass)) return failed();
    pass.Finish();
    if (!pass.unresolved()) {
      pass.Facts(in.Journal, {});
      return true;
    }
    // A void line far from its line: every void line worked out first, then played again.
    VoidPass voids(pass.void_ids());
    if (!ScanJournal(*source, {}, voids)) return failed();
    for (ReportFold* f : folds) f->Restart();
    Pass again(folds, &voids.resolver_.Voided());
    if (!ScanJournal(*source, {}, again)) return failed();
    again.Finish();
    again.Facts(in.Journal, voids.resolver_.Notes());
  }
  return true;
}

}  // namespace wl
