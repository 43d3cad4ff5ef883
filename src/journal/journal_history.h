// What the journal's lines add up to: every paycheck with its fate (booked, taken back by
// "Clear Last Payroll", or voided because its booking did not happen), and per employee the
// year-to-date totals that WAGELINE.TXT holds according to the journal, with every change of
// those totals that was not a paycheck.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "journal/journal_reader.h"
#include "journal/journal_scan.h"

namespace wl {

enum class PaycheckFate {
  kBooked,
  kTakenBack,  // by a later "Clear Last Payroll"
  kVoided,     // the booking did not happen (its record could not be written)
};

struct JournalPaycheck {
  const PaycheckEvent* Event = nullptr;
  int Line = 0;
  uint32_t Id = 0;
  PaycheckFate Fate = PaycheckFate::kBooked;
  int UndoneAtLine = 0;  // the line of the undo or void, when not booked
  std::string Key;       // EmployeeKey of the paycheck
};

// A change of an employee's totals that is not a paycheck, and how much it changed each total.
enum class TotalsChange {
  kBeforeJournal,  // the totals the employee already had when the journal first named them
  kHandEdit,       // an edit of the year-to-date amounts
  kUndo,           // "Clear Last Payroll" restored totals other than those before the paycheck
  kCleared,        // WLCLEAR
  kUnexplained,    // a paycheck found totals other than the journal's (a change not journaled)
  kDeleted,        // the employee was deleted from WAGELINE.TXT with these totals
};

struct TotalsChangeLine {
  int Line = 0;
  Date Day;
  TotalsChange Kind = TotalsChange::kHandEdit;
  YtdAmounts Delta{};
  // The change reaches the forms: a hand edit that gave each tax's wages, or totals from before
  // the journal that opening balances brought there.
  bool OnForms = false;
};

// Each tax's wages that go with an employee's totals, as the journal gives them: from the last
// WLCLEAR (or the journal's start) on, what the booked paychecks, the checks written by hand,
// the hand edits with wages and the opening balances gave each tax, and the part of the
// year-to-date gross those wages stand for. Of a gross that holds more (totals from before the
// journal, an edit that gave no wages), the rest counts for every tax (YtdTaxWagesOf).
//
// Per state of the paychecks, it also keeps what the state programs measure their wage bases on:
// each tax's wages of the state's paychecks, and each program's own record (the wages it saw,
// the wages of its tax on the paychecks that recorded it, and its amounts).
struct ProgramYear {
  ShortText Id;
  Money Wages = 0;     // the wages the program saw, as its paychecks recorded them
  Money TaxWages = 0;  // the wages of the program's tax (ProgramTax) on those paychecks
  Money Employee = 0, Employer = 0;
  friend bool operator==(const ProgramYear&, const ProgramYear&) = default;
};
struct StateYear {
  ShortText State;   // the paychecks' state table code (empty: paychecks without one)
  TaxWages Wages{};  // each tax's wages of those paychecks
  std::vector<ProgramYear> Programs;
  friend bool operator==(const StateYear&, const StateYear&) = default;
};
struct JournalWages {
  TaxWages Wages{};
  Money Gross = 0;
  std::vector<StateYear> States;  // in the order the paychecks first named them
  friend bool operator==(const JournalWages&, const JournalWages&) = default;
};

// The tax whose wages a state program of `kind` (PaycheckProgram::Kind) is figured and measured
// on: SUI's for the employee's share of unemployment insurance, SDI's for the others.
TaxItem ProgramTax(char kind);

// Each tax's wages of the employee's year that count for the programs of `state` (from what the
// journal gives, nullptr: nothing): the wages of that state's paychecks and the wages from outside
// any paycheck (opening balances, a hand edit with wages, totals from before the journal, the
// year-to-date gross beyond the journal's), never below 0. A program's wage bases are measured on
// its tax's of these, with its own record (ProgramYear) in place of its tax's wages on the
// paychecks that recorded it; so the paychecks of the state written before the state had
// settings of its own, or while the company did not take the program, count with their tax's
// wages.
TaxWages StateProgramBase(const JournalWages* journal, Money ytd_gross, std::string_view state);
// The sums of the paychecks of `state`, when the journal names any.
const StateYear* FindStateYear(const JournalWages* journal, std::string_view state);

// Each tax's year-to-date wages of an employee whose year-to-date gross is `ytd_gross`, from
// what the journal gives (nullptr: the journal does not name the employee): every tax's wages,
// raised or lowered by the part of the gross the journal's wages do not stand for, never below
// 0. Without any line, every tax's wages are the gross.
TaxWages YtdTaxWagesOf(const JournalWages* journal, Money ytd_gross);

struct JournalEmployee {
  std::string Key;
  std::string Ssn;      // as last written
  std::string Name;     // as last written
  YtdAmounts Totals{};  // what WAGELINE.TXT holds according to the journal
  bool Known = false;   // some line gave the totals (otherwise they are taken as blank)
  JournalWages Wages;   // each tax's wages that go with the totals
  bool Deleted = false;  // the last line naming the employee deleted them from WAGELINE.TXT
  std::vector<std::size_t> Paychecks;  // indexes into JournalHistory::Paychecks
  std::vector<TotalsChangeLine> Changes;
};

// A line that the history could not match: it changes no report, but the reader should know.
struct JournalNote {
  int Line = 0;
  std::string Text;
};

struct JournalHistory {
  JournalContents Contents;                // owns the events the paychecks point to
  std::vector<JournalPaycheck> Paychecks;  // every paycheck line, in journal order
  std::map<std::string, JournalEmployee> Employees;
  std::vector<int> ClearLines;  // the lines of WLCLEAR, in order
  std::vector<JournalNote> Notes;

  JournalHistory() = default;
  JournalHistory(const JournalHistory&) = delete;
  JournalHistory& operator=(const JournalHistory&) = delete;
  JournalHistory(JournalHistory&&) = default;
  JournalHistory& operator=(JournalHistory&&) = default;
};

// Amounts that reach the forms without being a paycheck: a hand edit of the totals that gave
// each tax's wages, or opening balances. They count on the line's date.
struct EnteredAmounts {
  enum class Kind : uint8_t { kHandEdit, kOpening };
  Kind From = Kind::kHandEdit;
  int Line = 0;
  Date Day;
  std::size_t Employee = 0;  // the employee's number in the player's table
  YtdAmounts Totals{};       // how much each total changed (gross and each tax withheld)
  TaxWages Wages{};          // how much each tax's wages changed
};

// A paycheck whose fate is settled, as the journal is played: booked (no later line can take it
// back any more, or the journal ends), taken back by "Clear Last Payroll", or voided.
struct SettledPaycheck {
  const PaycheckEvent* Event = nullptr;
  int Line = 0;
  uint32_t Id = 0;
  uint64_t Offset = 0;  // where its line starts in the file
  PaycheckFate Fate = PaycheckFate::kBooked;
  int UndoneAtLine = 0;
  // The employee's number in the player's table (kNoEmployee for a voided paycheck, which names
  // nobody); the table's entry gives the employee's key at the end of the journal.
  std::size_t Employee = 0;
};
inline constexpr std::size_t kNoEmployee = static_cast<std::size_t>(-1);

class SettledPaycheckSink {
 public:
  virtual ~SettledPaycheckSink() = default;
  virtual void Settled(const SettledPaycheck& p) = 0;
  // Amounts of a hand edit or opening balances that reach the forms, as the line is played.
  virtual void Entered(const EnteredAmounts& a) { (void)a; }
};

// An employee while the journal is played.
struct PlayedEmployee {
  std::string Key;
  std::string Ssn, Name;  // as last written
  YtdAmounts Totals{};
  bool Known = false;
  std::vector<TotalsChangeLine> Changes;
  // The employee's last paycheck while it is booked: the one "Clear Last Payroll" can still take
  // back, held until the employee's next paycheck (or the end of the journal) settles it.
  std::unique_ptr<JournalEntry> Held;  // its line, when one is held
  uint64_t HeldOffset = 0;
  const PaycheckEvent& HeldPaycheck() const { return std::get<PaycheckEvent>(Held->Event); }
  // The totals an undo of the held paycheck restores: those before it, raised by each check
  // written by hand since (its booking raises the copies that the undo restores as well).
  YtdAmounts HeldRestores{};
  JournalWages Wages;
  bool Deleted = false;
  // Totals from before the journal that no opening balances have brought to the forms yet (the
  // index of their change in Changes, or -1).
  int PendingBefore = -1;
};

// The employees a player knows, by number: blocks of a fixed number of them, which never move
// (a new employee moves none of the others), so that an employee's place is a shift and a mask
// away. Taken from the front, they go back to the system a block at a time.
class PlayedEmployees {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  PlayedEmployee& operator[](std::size_t i) {
    const std::size_t at = first_ + i;
    return blocks_[at >> kShift][at & kMask];
  }
  const PlayedEmployee& operator[](std::size_t i) const {
    const std::size_t at = first_ + i;
    return blocks_[at >> kShift][at & kMask];
  }
  PlayedEmployee& front() { return (*this)[0]; }
  PlayedEmployee& back() { return (*this)[size_ - 1]; }
  // A new employee at the end, as default-made.
  PlayedEmployee& emplace_back() {
    if (((first_ + size_) >> kShift) == blocks_.size())
      blocks_.push_back(std::make_unique<PlayedEmployee[]>(kBlock));
    ++size_;
    return back();
  }
  void pop_front() {
    front() = PlayedEmployee{};
    ++first_;
    --size_;
    if (first_ == kBlock) {
      blocks_.erase(blocks_.begin());
      first_ = 0;
    }
  }
  void clear() {
    blocks_.clear();
    first_ = size_ = 0;
  }
  class const_iterator {
   public:
    const_iterator(const PlayedEmployees* t, std::size_t i) : t_(t), i_(i) {}
    const PlayedEmployee& operator*() const { return (*t_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

   private:
    const PlayedEmployees* t_;
    std::size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  static constexpr std::size_t kShift = 6;
  static constexpr std::size_t kBlock = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kBlock - 1;
  std::vector<std::unique_ptr<PlayedEmployee[]>> blocks_;
  std::size_t first_ = 0;  // the place of the first employee in the first block
  std::size_t size_ = 0;
};

// Plays the journal's events one at a time, in journal order, each with the line of the void
// line that takes it back (0: none), and settles every paycheck into a sink. What it keeps is one
// entry per employee (with their last paycheck), never the journal.
class JournalPlayer {
 public:
  explicit JournalPlayer(SettledPaycheckSink& sink) : sink_(sink) {}
  // The entry's event may be moved from.
  void Play(JournalEntry& entry, uint64_t offset, int voided_at);
  // The same, taking the entry itself when the player keeps its paycheck: `entry` then holds
  // another entry the player is done with (its paycheck settled), or nothing.
  void Play(std::unique_ptr<JournalEntry>& entry, uint64_t offset, int voided_at);
  // The end of the journal: every paycheck still held is booked.
  void Finish();
  // A hint that `entry` is played soon: the place of its employee in the index is fetched into
  // the cache, or (`employee`, some time later) the employee, whose number it returns
  // (kNoEmployee when it finds none).
  std::size_t Prefetch(const JournalEntry& entry, bool employee) const;
  // Later still: what the employee points to (the paycheck held, the name, the sums by state).
  void PrefetchHeld(std::size_t employee) const;

  // What the player holds after the lines played so far, as bytes (the paychecks held by their
  // place in the journal, line number and checksum), for a pass that starts there later.
  void Save(std::string& out) const;
  // Back to what Save wrote, on a player that has played nothing. `line_at` reads the line that
  // starts at an offset into an entry. False when the bytes or a line do not match (the player
  // is then as new).
  using LineReader = std::function<bool(uint64_t offset, JournalEntry& entry)>;
  bool Restore(std::string_view bytes, const LineReader& line_at);

  const PlayedEmployees& Employees() const { return employees_; }
  // After Finish: the employees, moved out (the player knows none after).
  PlayedEmployees TakeEmployees();
  // The employee of a key, kNoEmployee when the journal does not name them.
  std::size_t Find(const std::string& key) const;
  const std::vector<int>& ClearLines() const { return clear_lines_; }
  const std::vector<JournalNote>& Notes() const { return notes_; }

 private:
  void Paycheck(std::unique_ptr<JournalEntry>& entry, uint64_t offset, int voided_at);
  void Other(const JournalEntry& entry, int voided_at);
  void Undo(const JournalEntry& entry, const UndoEvent& u);
  void Edit(const JournalEntry& entry, const YtdEditEvent& e);
  void Rename(const JournalEntry& entry, const RenameEvent& r);
  void Clear(const JournalEntry& entry, const ClearEvent& c);
  void Opening(const JournalEntry& entry, const OpeningEvent& o);
  void Delete(const JournalEntry& entry, const DeleteEvent& d);
  void HandCheck(JournalEntry& entry, const PaycheckEvent& e, uint64_t offset);
  // The totals a line found, against the journal's: the change from before the journal, or one
  // made without a line.
  void FoundTotals(PlayedEmployee& emp, const JournalEntry& entry, const Date& day,
                   const YtdAmounts& found, const char* what);
  std::size_t Employee(const std::string& key, uint64_t hash, const std::string& ssn,
                       const std::string& name);
  std::size_t Employee(const JournalEntry& entry, const std::string& ssn, const std::string& name);
  // Settles the paycheck held and hands back its entry.
  std::unique_ptr<JournalEntry> Release(PlayedEmployee& emp, std::size_t id, PaycheckFate fate,
                                        int undone_at);

  SettledPaycheckSink& sink_;
  PlayedEmployees employees_;
  // The employees by key: open addressing on the key's hash, the keys themselves in the
  // employees (small enough to stay in the cache while the journal is played).
  struct IndexSlot {
    uint64_t hash = 0;
    uint32_t id = 0;  // the employee's number + 1; 0 empty, kGone a key that moved
  };
  static constexpr uint32_t kGone = 0xFFFFFFFFu;
  std::size_t Lookup(const std::string& key, uint64_t hash) const;
  void Insert(uint64_t hash, std::size_t id);
  void Erase(uint64_t hash, std::size_t id);
  std::vector<IndexSlot> index_;
  std::size_t index_used_ = 0;
  std::vector<int> clear_lines_;
  std::vector<JournalNote> notes_;
  bool cleared_once_ = false;
  std::unique_ptr<JournalEntry> spare_;  // room for an entry played by reference
};

// Which lines the journal's void lines take back: a void line names the checksum of the line
// it takes back, the latest line before it with that checksum that no other void has taken back.
// Fed every entry in order; `Voided` gives, by line number, the line of the void line.
class VoidResolver {
 public:
  // With `only`, just the void lines of those checksums are followed (the rest of the journal's
  // checksums need not be kept).
  explicit VoidResolver(const std::unordered_set<uint32_t>* only = nullptr) : only_(only) {}
  void Entry(const JournalEntry& entry);
  const std::unordered_map<int, int>& Voided() const { return voided_; }
  // Void lines whose line is not in the journal.
  const std::vector<JournalNote>& Notes() const { return notes_; }

 private:
  const std::unordered_set<uint32_t>* only_;
  std::unordered_map<uint32_t, std::vector<int>> open_;
  std::unordered_map<int, int> voided_;
  std::vector<JournalNote> notes_;
};

// A pass over the journal that only works out which line each void line takes back, following
// the void lines of the checksums in `ids`.
class VoidLinesPass : public JournalVisitor {
 public:
  explicit VoidLinesPass(const std::unordered_set<uint32_t>& ids) : resolver(&ids) {}
  void Entry(JournalEntry& entry, uint64_t) override { resolver.Entry(entry); }
  void Skipped(JournalWarning) override {}
  VoidResolver resolver;
};

// Plays the journal's events in order:
// - a paycheck adds its amounts to the employee's totals;
// - a void line takes its paycheck out as if it had never been written;
// - an undo takes back the employee's last paycheck when that paycheck is still booked, was paid
//   on the date the undo clears and found the totals the undo restores (a second undo of the
//   same paycheck takes nothing back), and sets the totals to those it restored;
// - a hand edit sets the totals to its new amounts; WLCLEAR sets every employee's totals to 0;
// - a change of number or name moves the employee's paychecks and totals to the new name;
// - a check written by hand is booked at once (never taken back by an undo);
// - opening balances change each tax's wages only; a delete leaves the employee with no totals.
JournalHistory BuildHistory(JournalContents contents);

// Sum of two sets of totals, and their difference.
YtdAmounts AddYtd(const YtdAmounts& a, const YtdAmounts& b);
YtdAmounts SubtractYtd(const YtdAmounts& a, const YtdAmounts& b);
bool IsZero(const YtdAmounts& a);

}  // namespace wl
