/*
 * Stands between the journal and a tax form's folds, and gathers what makes the form's figures
 * doubtful. During a pass, the fold takes in each settled paycheck, holds back those it finds to
 * be repeats, and hands the others to the forms; a repeat that is not next to its first copy needs
 * a second pass. Result then joins what the pass collected with the journal's skipped lines, its
 * changes of totals, the employee file and the host's check register, sorting the findings into
 * problems and plain notes. RunFormPass keeps the order of these steps, and MarkForced writes the
 * problems onto a report that is printed in spite of them.
 */
#include "reports/form_check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "console/cp437_unicode.h"
#include "data/record_journal.h"
#include "host/check_register.h"
#include "host/tillbox.h"
#include "payrun/check_watch.h"
#include "platform/machine.h"

namespace wl {

namespace {

// Indexed by YtdItem, in YtdItemName and in YtdAmountsText, so the order here must stay that of
// the enum.
constexpr const char* kItemNames[kYtdItemCount] = {
    "Gross wages", "Federal income tax", "State income tax", "Local tax 1", "Local tax 2", "SDI",
    "SUI",         "Social security",    "Medicare"};

// Index 0 is blank so that a quarter's number can be the index; a number outside 1 to 4 gives an
// empty text instead of reading past the array.
const char* Ordinal(int n) {
  static const char* kNames[] = {"", "1st", "2nd", "3rd", "4th"};
  return n >= 1 && n <= 4 ? kNames[n] : "";
}

// --- Lines that were not read ---------------------------------------------------------------

// The text of the journal's lines `wanted` (their numbers), read again from the journal; at most
// a few kilobytes of each.
std::map<int, std::string> RawLines(const ReportInput& in, const std::set<int>& wanted) {
  // A map keeps its elements in place, so `current` may point into it while more lines are added.
  std::map<int, std::string> out;
  if (wanted.empty()) return out;
  std::unique_ptr<JournalSource> source = OpenJournal(in, nullptr);
  if (!source) return out;
  // The cap only bounds what is kept: the rest of a longer line is still read through, so that the
  // line count stays right.
  constexpr std::size_t kKeep = 4096;
  std::string chunk(64 * 1024, '\0');
  uint64_t offset = 0;
  int line = 1;
  // `wanted` is not empty here, so rbegin is valid; knowing the highest number lets the reading
  // stop before the end of a long journal.
  const int last = *wanted.rbegin();
  std::string* current = wanted.count(1) != 0 ? &out[1] : nullptr;
  for (;;) {
    const int64_t got = source->ReadAt(offset, chunk.data(), chunk.size());
    if (got <= 0) break;
    offset += static_cast<uint64_t>(got);
    for (int64_t i = 0; i < got; ++i) {
      const char c = chunk[static_cast<std::size_t>(i)];
      if (c == '\n') {
        // The newline that ends line `last` raises the count above it, and everything wanted has
        // been gathered by then.
        if (++line > last) return out;
        current = wanted.count(line) != 0 ? &out[line] : nullptr;
        continue;
      }
      if (current != nullptr && current->size() < kKeep) *current += c;
    }
  }
  return out;
}

// Only lowercase digits pass, so a tail in capitals does not count as a checksum.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether a line ends in its checksum (a TAB and eight hex digits): a line written whole, which
// was damaged afterwards. A line without one was torn while it was written.
bool EndsInChecksum(std::string_view text) {
  // A line that ends in CR LF still carries the CR here, which would shift the nine characters
  // looked at below.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  // Nine is the TAB and the eight digits: in a line of 50 characters the TAB must be at index 41
  // and the digits at 42 to 49.
  if (text.size() < 9 || text[text.size() - 9] != '\t') return false;
  for (std::size_t i = text.size() - 8; i < text.size(); ++i)
    if (!IsHex(text[i])) return false;
  return true;
}

// The value of `key` in a line's text, as far as it can be made out.
std::string RawValue(std::string_view text, std::string_view key) {
  // The TAB in front keeps a key from matching the tail of a longer one: "date" is not found in a
  // field called "update". The first match counts, and a missing key gives an empty text, just as
  // an empty value does.
  const std::string needle = "\t" + std::string(key) + "=";
  const std::size_t at = text.find(needle);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + needle.size();
  const std::size_t end = text.find('\t', from);
  std::string v(text.substr(from, end == std::string_view::npos ? end : end - from));
  while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
  return v;
}

// The kind is the first character of a journal line; in a damaged line it may be any character,
// hence the default.
std::string KindText(char kind) {
  switch (kind) {
    case 'P':
      return "a paycheck";
    case 'X':
      return "a line taking back a change";
    case 'U':
      return "a Clear Last Payroll";
    case 'H':
      return "a hand edit of year-to-date totals";
    case 'C':
      return "a clearing by WLCLEAR";
    case 'R':
      return "a change of an employee's number or name";
    case 'M':
      return "a check written by hand";
    case 'O':
      return "opening balances";
    case 'D':
      return "a delete";
    default:
      return "a line of a kind this wlreport does not know";
  }
}

struct Unread {
  int Line = 0;
  bool Torn = false;
  // Day holds a date only when Dated is true.
  bool Dated = false;
  Date Day;
  std::string What;  // "a paycheck of Ann Able of 2026-01-09"
};

Unread Describe(const JournalWarning& w, const std::string* raw) {
  Unread u;
  u.Line = w.Line;
  // Either sign is enough. When the line could not be read again (`raw` is null), the player's
  // reason alone decides, because a missing text proves nothing about the checksum.
  u.Torn = w.Reason.starts_with("torn") || (raw != nullptr && !EndsInChecksum(*raw));
  if (raw == nullptr || raw->empty()) {
    u.What = "a line";
    return u;
  }
  u.What = KindText((*raw)[0]);
  const std::string name = RawValue(*raw, "name");
  if (!name.empty()) u.What += " of " + name;
  const std::string date = RawValue(*raw, "date");
  // A date that does not parse leaves Dated false, and Result then keeps the line for any year, as
  // it cannot be ruled out.
  if (ParseIsoDate(date, u.Day)) {
    u.Dated = true;
    u.What += " of " + date;
  }
  return u;
}

std::string Lines(int n) { return std::to_string(n) + (n == 1 ? " problem" : " problems"); }

// --- The host's register ------------------------------------------------------------------------

struct RegisterEntry {
  int Entry = 0;  // as the Check Register numbers it
  int32_t Date = 0;
  std::string DateText, Payee, Amount;
  // The hash of payee and amount, made the same way as Booked::Key in FormCheckFold::Paycheck; the
  // two must change together or no paycheck will find its check.
  uint64_t Key = 0;
  bool Payroll = false;  // it has a "Payroll:Gross" line: a check Wageline typed
  // Set once a paycheck has taken this check, so that two equal paychecks need two checks.
  bool Used = false;
};

// The checks of TILLBOX.REG dated in `year`, read with the host's reader through a PC whose C: is
// the data directory (so that the register is read as the host reads it, and no link is
// followed). False when there is no register; `error` is set when it cannot be read.
bool RegisterOfYear(const std::filesystem::path& dir, int year, std::vector<RegisterEntry>& out,
                    std::string& error) {
  MachineConfig config;
  config.drive_c = dir;
  Machine machine(config);
  Dos& dos = machine.dos();
  if (!dos.Exists(kTillboxRegisterFile)) return false;
  const bool read = tillbox::ForEachRegisterCheck(dos, [&](tillbox::RegisterCheck&& c) {
    Date d{};
    int64_t cents = 0;
    // A check whose date cannot be read is passed over like one of another year; neither can be
    // matched or reported.
    if (!ParseRecordDate(c.Date, d) || d.year != year) return;
    // The range is tested before the amount is narrowed to Money for the key below.
    if (!ParseAmount(c.Amount, cents) || cents < INT32_MIN || cents > INT32_MAX) return;
    RegisterEntry e;
    e.Entry = c.Entry;
    e.Date = DateKey(d);
    e.DateText = c.Date;
    e.Payee = c.Payee;
    e.Amount = MoneyText(cents);
    e.Key = std::hash<std::string>{}(RegisterCheckKey(c.Payee, static_cast<Money>(cents)));
    for (const tillbox::RegisterCheck::Split& line : c.Lines)
      if (line.Category == "Payroll:Gross") e.Payroll = true;
    out.push_back(std::move(e));
  });
  // A failed read still returns true, with `error` set: the register exists, which the caller must
  // tell apart from having none. Entries gathered before the failure may remain in `out`, so
  // `error` has to be looked at first.
  if (!read) error = (dir / kTillboxRegisterFile).string() + " cannot be read";
  return true;
}

}  // namespace

void FormCheckFold::CompareRegister(const ReportInput& in, FormCheck& c) const {
  if (in.DataDir.empty()) return;
  std::vector<RegisterEntry> reg;
  std::string error;
  // No register is not a problem: RegisterCompared stays as it was and nothing is reported.
  if (!RegisterOfYear(in.DataDir, period_.Year, reg, error)) return;
  if (!error.empty()) {
    c.Problems.push_back({FormProblemKind::kRegister, 0, error});
    return;
  }
  c.RegisterCompared = true;
  std::unordered_map<uint64_t, std::vector<RegisterEntry*>> by_key;
  // These are pointers into `reg`, which must not grow or be reordered from here on.
  for (RegisterEntry& e : reg) by_key[e.Key].push_back(&e);
  // A paycheck takes a check of its payee and amount: of its own day when `same_day`, else any.
  auto take = [&](const Booked& b, bool same_day) -> RegisterEntry* {
    auto it = by_key.find(b.Key);
    if (it == by_key.end()) return nullptr;
    for (RegisterEntry* e : it->second)
      if (!e->Used && (!same_day || e->Date == b.Date)) {
        e->Used = true;
        return e;
      }
    return nullptr;
  };
  auto who = [&](const Booked& b) {
    const JournalEmployee* emp =
        b.Employee < in.Journal.Employees.size() ? &in.Journal.Employees[b.Employee] : nullptr;
    return emp != nullptr ? WhoText(emp->Name, emp->Ssn) : std::string("an employee");
  };
  auto check_of = [](const RegisterEntry& e) {
    return "Tillbox's check to " + e.Payee + " for " + e.Amount + " dated " + e.DateText +
           " (register entry " + std::to_string(e.Entry) + ")";
  };
  std::vector<const Booked*> order;
  for (const Booked& b : booked_) order.push_back(&b);
  // Paychecks compete for equal checks, so the order decides who gets one; by journal line, the
  // earlier paycheck chooses first.
  std::stable_sort(order.begin(), order.end(),
                   [](const Booked* a, const Booked* b) { return a->Line < b->Line; });
  // The booked paychecks first (a check of the employee for the amount is theirs), then those
  // taken back, then the checks written by hand (a check the user recorded for one of them is
  // its own); each takes a check of its own day before any other.
  std::vector<bool> found(order.size(), false);
  // Remembers which check each paycheck took, so that the message for a paycheck taken back can
  // name it.
  std::vector<RegisterEntry*> kept(order.size(), nullptr);
  auto group = [](const Booked& b) { return b.ByHand ? 2 : b.TakenBack ? 1 : 0; };
  // The group is the outer loop, so a booked paycheck may take a check of another day before one
  // taken back gets its own. With one check dated January 2, a paycheck of January 2 taken back
  // and an equal one booked for January 9, the booked one takes the check on its second round, and
  // neither is reported.
  for (int g : {0, 1, 2})
    for (bool same_day : {true, false})
      for (std::size_t i = 0; i < order.size(); ++i)
        if (group(*order[i]) == g && !found[i])
          if ((kept[i] = take(*order[i], same_day)) != nullptr) found[i] = true;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Booked* b = order[i];
    if (b->ByHand) continue;  // never typed into the register: nothing is missing
    // Two outcomes are problems: a booked paycheck without a check, and one taken back whose check
    // is still there. The other two are as expected and add nothing.
    if (!b->TakenBack && !found[i]) {
      // The date key is split by digits: 20260109 gives 2026, then 1, then 9.
      c.Problems.push_back(
          {FormProblemKind::kRegister, b->Line,
           "the paycheck of journal line " + std::to_string(b->Line) + " (" + who(*b) + ", paid " +
               IsoDate(Date{b->Date / 10000, b->Date / 100 % 100, b->Date % 100}) + ", net " +
               MoneyText(b->Net) +
               ") has no check in TILLBOX.REG: it never reached Tillbox (write the check there, "
               "or take the paycheck back with Clear Last Payroll and pay it again)"});
    } else if (b->TakenBack && found[i]) {
      c.Problems.push_back(
          {FormProblemKind::kRegister, b->Line,
           check_of(*kept[i]) + " stays in the register, but its paycheck (journal line " +
               std::to_string(b->Line) + ", " + who(*b) + ") was taken back by Clear Last " +
               "Payroll (line " + std::to_string(b->UndoneAt) + "): void the check in Tillbox"});
    }
  }
  // What is left over matters only with a payroll line; other unused entries are the user's
  // ordinary checks. There is no journal line to name, so the line is 0.
  for (const RegisterEntry& e : reg)
    if (!e.Used && e.Payroll)
      c.Problems.push_back({FormProblemKind::kRegister, 0,
                            check_of(e) + " is a payroll check that no paycheck of the journal "
                                          "stands for (written outside Wageline, or its journal "
                                          "line is missing)"});
}

namespace {}  // namespace

// A QuarterNumber of 0 stands for the whole year.
bool FormPeriod::Holds(const Date& d) const {
  return d.year == Year && (QuarterNumber == 0 || QuarterOf(d) == QuarterNumber);
}

std::string FormPeriod::Name() const {
  if (QuarterNumber == 0) return std::to_string(Year);
  return std::string("the ") + Ordinal(QuarterNumber) + " quarter of " + std::to_string(Year);
}

const char* YtdItemName(YtdItem item) { return kItemNames[static_cast<std::size_t>(item)]; }

// Amounts of zero are left out, so totals that are all zero give an empty text. With `signs`, a
// positive amount gets a plus, as suits a difference; without it the amounts read as plain totals.
std::string YtdAmountsText(const YtdAmounts& a, bool signs) {
  std::string text;
  for (std::size_t i = 0; i < kYtdItemCount; ++i)
    if (a[i] != 0)
      text += std::string(text.empty() ? "" : ", ") + kItemNames[i] + " " +
              (signs && a[i] > 0 ? "+" : "") + MoneyText(a[i]);
  return text;
}

std::string WhoText(const std::string& name, const std::string& ssn) {
  const std::string masked = MaskedSsn(ssn);
  return masked.empty() ? name : name + " (" + masked + ")";
}

// The first line is the heading and each problem follows as its own line; without problems the
// list is empty, so nothing is added to a report.
std::vector<std::string> FormCheck::LeavesOut() const {
  std::vector<std::string> out;
  if (Problems.empty()) return out;
  out.push_back("INCOMPLETE: printed with --force over " +
                Lines(static_cast<int>(Problems.size())) + " of the journal in " +
                std::to_string(Period.Year) + "; these figures leave out:");
  for (const FormProblem& p : Problems) out.push_back("  - " + p.Text);
  return out;
}

std::string FormCheck::PageNotice() const {
  if (Problems.empty()) return {};
  return "INCOMPLETE: printed with --force over " + Lines(static_cast<int>(Problems.size())) +
         " of the journal in " + std::to_string(Period.Year) +
         " (listed with the report; wlreport reconcile shows them)";
}

// The forms are called through these pointers during the passes, so they must outlive the fold.
FormCheckFold::FormCheckFold(const FormPeriod& period, std::initializer_list<ReportFold*> forms)
    : period_(period), forms_(forms) {}

bool FormCheckFold::Unexplained(const SettledPaycheck& p, const JournalPlayer& journal) {
  if (p.Employee >= journal.Employees().size()) return false;
  const std::vector<TotalsChangeLine>& changes = journal.Employees()[p.Employee].Changes;
  // Walks back from the newest change and stops at the first one older than the paycheck, which
  // relies on the changes being in line order.
  for (auto it = changes.rbegin(); it != changes.rend() && it->Line >= p.Line; ++it)
    if (it->Line == p.Line && it->Kind == TotalsChange::kUnexplained) return true;
  return false;
}

void FormCheckFold::Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) {
  const PaycheckEvent& e = *p.Event;
  // Voided paychecks and those of other years skip all the checks below but still go to the forms,
  // which decide for themselves what to count.
  const bool of_year = p.Fate != PaycheckFate::kVoided && e.PayDate.year == period_.Year;
  if (of_year && p.Fate == PaycheckFate::kBooked) {
    // Zero means no paycheck yet, so it must not win the comparison as the smallest line. A copy
    // counts here too, since this comes before the copy is recognized.
    if (first_line_ == 0 || p.Line < first_line_) first_line_ = p.Line;
    last_line_ = std::max(last_line_, p.Line);
    const Seen here{p.Id, DateKey(e.PayDate), p.Line};
    // The first line of a copy: the employee's last paycheck, or (second pass) an earlier one.
    int first = 0;
    // Must come before the reference below is taken, since growing the vector can move its
    // elements.
    if (p.Employee >= last_.size()) last_.resize(p.Employee + 1);
    Seen& last = last_[p.Employee];
    // The same id and date are not enough to make a copy: the player must also have found the
    // totals before this line unexplained.
    const bool candidate = Unexplained(p, journal);
    if (candidate && last.Line != 0 && last.Id == here.Id && last.Date == here.Date)
      first = last.Line;
    if (looking_) {
      auto watched = watched_.find(p.Employee);
      if (watched != watched_.end()) {
        if (candidate && first == 0)
          for (const Seen& s : watched->second)
            if (s.Id == here.Id && s.Date == here.Date) first = s.Line;
        watched->second.push_back(here);
      }
    } else if (candidate && first == 0) {
      // Not yet known to be a copy, so it goes on to the forms in this pass; the second pass
      // starts them afresh and decides.
      unresolved_.emplace_back(p.Employee, p.Line);
    }
    if (first != 0) {
      // The same line again: left out of the forms, and named.
      Copy c;
      c.Line = p.Line;
      c.FirstLine = first;
      c.PayDate = e.PayDate;
      c.Name = e.Name;
      c.Ssn = e.Ssn;
      c.Gross = e.AdjustedGross;
      c.Net = e.NetPay;
      c.InPeriod = period_.Holds(e.PayDate);
      copies_.push_back(std::move(c));
      // Leaving here keeps the copy from the forms and the register list, and leaves `last` alone:
      // a third copy in a row is again traced to the first line.
      return;
    }
    last = here;
  }
  // Paychecks taken back are kept as well, because a check of theirs left in the register has to
  // be reported.
  if (of_year && keep_for_register_) {
    Booked b;
    b.Key = std::hash<std::string>{}(RegisterCheckKey(e.Name, e.NetPay));
    b.Line = p.Line;
    b.UndoneAt = p.UndoneAtLine;
    b.Date = DateKey(e.PayDate);
    b.Employee = static_cast<uint32_t>(p.Employee);
    b.Net = e.NetPay;
    b.TakenBack = p.Fate == PaycheckFate::kTakenBack;
    b.ByHand = e.ByHand;
    booked_.push_back(b);
  }
  for (ReportFold* f : forms_) f->Paycheck(p, journal);
}

void FormCheckFold::Played(const JournalEntry& entry) {
  for (ReportFold* f : forms_) f->Played(entry);
}

void FormCheckFold::Entered(const EnteredAmounts& a, const JournalPlayer& journal) {
  for (ReportFold* f : forms_) f->Entered(a, journal);
}

void FormCheckFold::Restart() {
  // A pass after one that found copies it could not place looks at their employees.
  if (!unresolved_.empty() && !looking_) {
    looking_ = true;
    for (const auto& [employee, line] : unresolved_) watched_[employee];
  }
  // Only the lists are emptied; the employees stay as keys, since they tell the second pass whom
  // to watch.
  for (auto& [employee, seen] : watched_) seen.clear();
  last_.clear();
  copies_.clear();
  booked_.clear();
  first_line_ = last_line_ = 0;
  // The forms must start over together with the fold, or the next pass would add every paycheck to
  // their sums again.
  for (ReportFold* f : forms_) f->Restart();
}

FormCheck FormCheckFold::Result(const ReportInput& in) const {
  FormCheck c;
  c.Period = period_;

  // Lines that were not read.
  std::set<int> wanted;
  for (const JournalWarning& w : in.Journal.Skipped) wanted.insert(w.Line);
  const std::map<int, std::string> raw = RawLines(in, wanted);
  for (const JournalWarning& w : in.Journal.Skipped) {
    auto it = raw.find(w.Line);
    const Unread u = Describe(w, it == raw.end() ? nullptr : &it->second);
    // A line with a readable date of another year has no bearing on this form.
    if (u.Dated && u.Day.year != period_.Year) continue;
    const std::string line = "journal line " + std::to_string(u.Line);
    // A torn line gives a note and not a problem, so by itself it does not make the form
    // incomplete.
    if (u.Torn) {
      c.Notes.push_back({u.Line, line + " was torn while it was written (" + u.What +
                                     "): its change never happened, so nothing is missing"});
      continue;
    }
    c.Problems.push_back(
        {FormProblemKind::kUnreadableLine, u.Line,
         line + " cannot be read (" + w.Reason + "): " + u.What + ", left out of these figures"});
  }

  // A paycheck written twice.
  std::unordered_set<int> copy_lines;
  for (const Copy& copy : copies_) {
    // Recorded before the period is tested: a copy paid in another quarter is not reported here,
    // yet its unexplained totals must still be recognized below as those of a copy.
    copy_lines.insert(copy.Line);
    if (!copy.InPeriod) continue;
    c.Problems.push_back({FormProblemKind::kDuplicate, copy.Line,
                          "journal line " + std::to_string(copy.Line) +
                              " is the paycheck of line " + std::to_string(copy.FirstLine) +
                              " again (" + WhoText(copy.Name, copy.Ssn) + ", paid " +
                              IsoDate(copy.PayDate) + "): a paycheck of " + MoneyText(copy.Gross) +
                              " gross pay and " + MoneyText(copy.Net) +
                              " net counted twice; the second is left out"});
  }

  // Totals the journal does not explain, and those it does.
  for (const JournalEmployee& emp : in.Journal.Employees) {
    for (const TotalsChangeLine& ch : emp.Changes) {
      // The whole year counts here, even for a form of one quarter.
      if (ch.Day.year != period_.Year || ch.Kind == TotalsChange::kCleared) continue;
      const std::string where = "journal line " + std::to_string(ch.Line) + " (" +
                                WhoText(emp.Name, emp.Ssn) + ", " + IsoDate(ch.Day) + ")";
      switch (ch.Kind) {
        case TotalsChange::kUnexplained:
          if (copy_lines.count(ch.Line) != 0) break;  // the copy of a paycheck, named above
          c.Problems.push_back(
              {FormProblemKind::kUnexplained, ch.Line,
               "the totals before " + where +
                   " are not the journal's: " + YtdAmountsText(ch.Delta) +
                   " changed with no journal line for it (a paycheck missing from the journal, "
                   "or a change made outside Wageline), left out of these figures"});
          break;
        case TotalsChange::kBeforeJournal:
          c.Notes.push_back({ch.Line, where + ": the year's totals also hold " +
                                          YtdAmountsText(ch.Delta, false) +
                                          (ch.OnForms ? " from before the journal, which the "
                                                        "opening balances bring to the forms"
                                                      : " from before the journal, which no "
                                                        "paycheck here shows")});
          break;
        case TotalsChange::kHandEdit:
          c.Notes.push_back({ch.Line, where + ": year-to-date totals edited by hand: " +
                                          YtdAmountsText(ch.Delta) +
                                          (ch.OnForms ? "; the forms show them with each tax's "
                                                        "wages as entered"
                                                      : "; the forms show the paychecks only")});
          break;
        case TotalsChange::kDeleted:
          // A delete takes the totals away, so the change is negative; subtracting it from zero
          // turns a change of -500 into 500, the amount that was deleted.
          c.Notes.push_back({ch.Line, where + ": deleted from WAGELINE.TXT with the totals " +
                                          YtdAmountsText(SubtractYtd({}, ch.Delta), false) +
                                          "; the paychecks stay on the forms"});
          break;
        case TotalsChange::kUndo:
          c.Notes.push_back({ch.Line, where +
                                          ": Clear Last Payroll restored totals other than "
                                          "those before the paycheck: " +
                                          YtdAmountsText(ch.Delta)});
          break;
        case TotalsChange::kCleared:
          break;
      }
    }
  }

  // WAGELINE.TXT against the journal, while it holds the year's totals (no WLCLEAR since the
  // year's last paycheck).
  const std::vector<int>& clears = in.Journal.ClearLines;
  const int last_clear = clears.empty() ? 0 : clears.back();
  if (in.HasEmployeeFile && last_line_ != 0 && last_clear < last_line_) {
    std::map<std::string, const EmployeeRecord*> records;
    for (const EmployeeRecord& rec : in.Employees()) {
      const std::string name(rec.Trimmed(EmployeeField::FullName));
      const std::string ssn(rec.Trimmed(EmployeeField::Ssn));
      const std::string key = EmployeeKey(ssn, name);
      // emplace keeps the first record of a key, so a second one is reported here and only the
      // first has its totals compared below.
      if (!records.emplace(key, &rec).second)
        c.Problems.push_back({FormProblemKind::kFileDiffers, 0,
                              "WAGELINE.TXT holds two employees named " + WhoText(name, ssn) +
                                  ": the journal cannot tell their paychecks apart"});
    }
    for (const auto& [key, rec] : records) {
      const JournalEmployee* emp = in.Journal.Find(key);
      const YtdAmounts file = RecordTotals(*rec);
      // An employee unknown to the journal counts as having zero totals, so a new record without
      // any amounts is not a problem.
      const YtdAmounts journal = emp != nullptr ? emp->Totals : YtdAmounts{};
      if (file == journal) continue;
      const std::string who = WhoText(std::string(rec->Trimmed(EmployeeField::FullName)),
                                      std::string(rec->Trimmed(EmployeeField::Ssn)));
      c.Problems.push_back(
          {FormProblemKind::kFileDiffers, 0,
           who + ": WAGELINE.TXT's totals less the journal's: " +
               YtdAmountsText(SubtractYtd(file, journal)) +
               (emp == nullptr ? " (the journal does not know the employee)"
                               : " (a paycheck missing from the journal, or a change made "
                                 "outside Wageline)")});
    }
  }
  CompareRegister(in, c);
  // Notes were gathered by cause and by employee; the stable sort puts them in journal order and
  // keeps the order of those on the same line. Problems stay grouped by cause.
  std::stable_sort(c.Notes.begin(), c.Notes.end(),
                   [](const FormNote& a, const FormNote& b) { return a.Line < b.Line; });
  return c;
}

bool RunFormPass(const ReportInput& in, const FormPeriod& period,
                 std::initializer_list<ReportFold*> forms, FormCheck& check) {
  FormCheckFold fold(period, forms);
  // Must be set before the pass, since the paychecks are kept for the register while the journal
  // is read. Without a register they need not be stored.
  fold.KeepForRegister(!in.DataDir.empty() &&
                       FindDataFile(in.DataDir, kTillboxRegisterFile).has_value());
  // Cleared first, so that a pass that fails leaves an empty check with its period and not the
  // findings of an earlier run.
  check = FormCheck{};
  check.Period = period;
  if (!RunJournalPass(in, {&fold})) return false;
  if (fold.WantsAnotherPass()) {
    // Restart turns the candidates left over from the first pass into the employees to watch, and
    // so must come between the two passes.
    fold.Restart();
    if (!RunJournalPass(in, {&fold})) return false;
  }
  check = fold.Result(in);
  return true;
}

bool RunFormPass(const ReportInput& in, const FormPeriod& period,
                 std::initializer_list<ReportFold*> forms, FormCheck* check) {
  // A caller that passes null still gets the repeats held back from its forms; only the findings
  // are dropped.
  FormCheck ignored;
  return RunFormPass(in, period, forms, check != nullptr ? *check : ignored);
}

void MarkForced(const FormCheck& check, Report& report) {
  // A check that does not refuse leaves the report untouched, so this can be called for any
  // report.
  if (!check.Refuses()) return;
  report.Title += " (INCOMPLETE)";
  std::vector<std::string> lines = check.LeavesOut();
  report.Heading.insert(report.Heading.end(), lines.begin(), lines.end());
  report.Incomplete = check.PageNotice();
}

void MarkForced(const FormCheck& check, paper::FormWorksheet& sheet) {
  if (!check.Refuses()) return;
  sheet.Title += " (INCOMPLETE)";
  std::vector<std::string> lines = check.LeavesOut();
  // The texts carry names in code page 437, while the worksheet takes UTF-8; the Report version
  // above adds them unconverted.
  for (std::string& l : lines) l = Cp437ToUtf8(l);
  sheet.Heading.insert(sheet.Heading.end(), lines.begin(), lines.end());
}

}  // namespace wl
