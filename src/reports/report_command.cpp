#include "reports/report_command.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "console/cp437_unicode.h"
#include "platform/host_files.h"
#include "reports/deposit_ledger.h"
#include "reports/deposits_report.h"
#include "reports/efw2.h"
#include "reports/form_check.h"
#include "reports/payroll_reports.h"
#include "reports/reconcile.h"
#include "reports/report_pdf.h"
#include "reports/tax_forms.h"

namespace wl {

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string Dir = ".";
  std::string CacheDir;  // of the journal's index; none when empty
  bool NoCache = false;
  bool Csv = false;
  bool FullSsn = false;
  bool Wide = false;   // text rows on one line each, however long
  bool Due = false;    // deposits: what is due when
  bool Again = false;  // deposit add: a second deposit like one already recorded
  bool Force = false;  // a form printed over problems of the journal; an EFW2 file replaced
  std::string Report;
  std::vector<std::string> Positional;
  std::map<std::string, std::string> Values;
};

// The options that take a value, for every report; each report says which of them it reads.
const std::set<std::string>& ValueOptions() {
  static const std::set<std::string> k = {"--dir",
                                          "--cache-dir",
                                          "--from",
                                          "--to",
                                          "--year",
                                          "--quarter",
                                          "--efw2",
                                          "--pdf",
                                          "--date",
                                          "--amount",
                                          "--form",
                                          "--credit-reduction",
                                          "--csv-table",
                                          "--state",
                                          "--bso-user-id",
                                          "--contact-name",
                                          "--contact-phone",
                                          "--contact-ext",
                                          "--contact-email",
                                          "--contact-fax",
                                          "--software-code",
                                          "--vendor-code",
                                          "--preparer-code",
                                          "--submitter-ein",
                                          "--submitter-name",
                                          "--submitter-address",
                                          "--submitter-city-state-zip"};
  return k;
}

// Which options each report reads; any other is a mistake.
const std::map<std::string, std::set<std::string>>& ReportOptions() {
  static const std::map<std::string, std::set<std::string>> k = {
      {"register", {"--from", "--to"}},
      {"employee", {"--year"}},
      {"941", {"--quarter", "--pdf"}},
      {"940", {"--year", "--pdf", "--credit-reduction"}},
      {"deposit", {"--date", "--amount", "--form", "--quarter", "--year"}},
      {"deposits", {"--year", "--date", "--credit-reduction"}},
      {"w2",
       {"--year", "--efw2", "--pdf", "--bso-user-id", "--contact-name", "--contact-phone",
        "--contact-ext", "--contact-email", "--contact-fax", "--software-code", "--vendor-code",
        "--preparer-code", "--submitter-ein", "--submitter-name", "--submitter-address",
        "--submitter-city-state-zip"}},
      {"state-ui", {"--quarter", "--state", "--pdf"}},
      {"reconcile", {"--year"}},
      {"stubs", {"--date", "--from", "--to", "--pdf"}},
  };
  return k;
}

// The reports that are forms: checked over the journal before they print (form_check.h).
bool IsForm(const std::string& report) {
  return report == "941" || report == "940" || report == "w2" || report == "state-ui";
}

// Parses the arguments; an empty string on success, otherwise what is wrong.
std::string Parse(const std::vector<std::string>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--csv") {
      o.Csv = true;
    } else if (a == "--full-ssn") {
      o.FullSsn = true;
    } else if (a == "--wide") {
      o.Wide = true;
    } else if (a == "--due") {
      o.Due = true;
    } else if (a == "--again") {
      o.Again = true;
    } else if (a == "--force") {
      o.Force = true;
    } else if (a == "--no-cache") {
      o.CacheDir.clear();
      o.NoCache = true;
    } else if (ValueOptions().count(a) != 0) {
      if (i + 1 >= args.size()) return a + " needs a value";
      const std::string& v = args[++i];
      if (a == "--dir") {
        o.Dir = v;
      } else if (a == "--cache-dir") {
        if (!o.NoCache) o.CacheDir = v;
      } else {
        o.Values[a] = v;
      }
    } else if (a.size() > 2 && a.starts_with("--")) {
      return "unknown option " + a;
    } else if (o.Report.empty()) {
      o.Report = a;
    } else {
      o.Positional.push_back(a);
    }
  }
  if (o.Report.empty())
    return "no report named (register, employee, 941, 940, w2, state-ui, reconcile, stubs, "
           "deposits, deposit)";
  auto known = ReportOptions().find(o.Report);
  if (known == ReportOptions().end()) return "unknown report " + o.Report;
  for (const auto& [key, value] : o.Values)
    if (key != "--csv-table" && known->second.count(key) == 0)
      return "the " + o.Report + " report takes no " + key;
  if (o.Due && o.Report != "deposits") return "--due is for the deposits report";
  if (o.Again && o.Report != "deposit") return "--again is for deposit add";
  if (o.Report == "deposit") {
    const std::string what = o.Positional.empty() ? "" : o.Positional[0];
    if (o.Positional.size() != 1 || (what != "add" && what != "remove" && what != "reported"))
      return "deposit needs add, remove or reported: wlreport deposit add --date DATE --amount "
             "AMOUNT";
    if (o.Again && what != "add") return "--again is for deposit add";
    return {};
  }
  const std::size_t positional = o.Report == "employee" ? 1 : 0;
  // Pay stubs are of every employee, or of the one named.
  const bool positional_ok =
      o.Report == "stubs" ? o.Positional.size() <= 1 : o.Positional.size() == positional;
  if (!positional_ok)
    return o.Positional.size() < positional ? "the employee report needs a name or an SSN"
                                            : "unexpected argument " + o.Positional.back();
  if (o.FullSsn && !o.Csv && o.Values.count("--pdf") == 0)
    return "--full-ssn is for --csv and --pdf output only";
  if (o.Values.count("--csv-table") != 0 && !o.Csv) return "--csv-table is for --csv output only";
  if (o.Force && !IsForm(o.Report)) return "--force is for the forms only (941, 940, w2, state-ui)";
  if (o.Report == "stubs" && o.Values.count("--pdf") == 0)
    return "the stubs report is pages: it needs --pdf FILE";
  for (const char* file : {"--efw2", "--pdf"}) {
    auto it = o.Values.find(file);
    if (it != o.Values.end() && it->second.empty())
      return std::string(file) + " needs the name of the file to write";
  }
  // The wage file goes to the SSA: one written before is replaced only when asked.
  // (Anything but a regular file there is refused when it is written, and left as it is.)
  if (auto it = o.Values.find("--efw2"); it != o.Values.end() && !o.Force) {
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(it->second, ec)))
      return it->second + " exists already: --force replaces it";
  }
  return {};
}

std::string Need(const Options& o, const std::string& key) {
  auto it = o.Values.find(key);
  return it == o.Values.end() ? std::string() : it->second;
}

bool YearOption(const Options& o, int& year, std::string& error) {
  const std::string v = Need(o, "--year");
  if (v.empty()) {
    error = "the " + o.Report + " report needs --year YYYY";
    return false;
  }
  if (!ParseYear(v, year)) {
    error = "malformed year " + v + " (YYYY)";
    return false;
  }
  return true;
}

bool QuarterOption(const Options& o, Quarter& q, std::string& error) {
  const std::string v = Need(o, "--quarter");
  if (v.empty()) {
    error = "the " + o.Report + " report needs --quarter YYYYQN";
    return false;
  }
  if (!ParseQuarter(v, q)) {
    error = "malformed quarter " + v + " (YYYYQN, such as 2026Q1)";
    return false;
  }
  return true;
}

bool DateOption(const Options& o, const std::string& key, Date& d, std::string& error) {
  const std::string v = Need(o, key);
  if (v.empty()) {
    error = (o.Report == "register" ? std::string("the register") : "the " + o.Report + " report") +
            " needs " + key + " DATE";
    return false;
  }
  if (!ParseReportDate(v, d)) {
    error = "malformed date " + v + " (YYYY-MM-DD, MM/DD/YYYY or MM/DD/YY)";
    return false;
  }
  return true;
}

Efw2Options EfwOptions(const Options& o) {
  Efw2Options e;
  e.UserId = Need(o, "--bso-user-id");
  e.ContactName = Need(o, "--contact-name");
  e.ContactPhone = Need(o, "--contact-phone");
  e.ContactPhoneExt = Need(o, "--contact-ext");
  e.ContactEmail = Need(o, "--contact-email");
  e.ContactFax = Need(o, "--contact-fax");
  if (!Need(o, "--software-code").empty()) e.SoftwareCode = Need(o, "--software-code");
  e.VendorCode = Need(o, "--vendor-code");
  if (!Need(o, "--preparer-code").empty()) e.PreparerCode = Need(o, "--preparer-code")[0];
  e.SubmitterEin = Need(o, "--submitter-ein");
  e.SubmitterName = Need(o, "--submitter-name");
  e.SubmitterAddress = Need(o, "--submitter-address");
  e.SubmitterCityStateZip = Need(o, "--submitter-city-state-zip");
  return e;
}

// What a deposit command names: the form, the day, the amount and the return, if given.
struct DepositArgs {
  Date Day;
  Cents Amount = 0;
  int Form = 941;
  Quarter Period;        // --quarter, for Form 941 and for a return filed
  int PeriodYear = 0;    // --year, for Form 940
  bool PeriodGiven = false;
};

std::string ParseDepositArgs(const Options& o, const std::string& what, DepositArgs& a) {
  const std::string form = Need(o, "--form");
  if (what == "reported") {
    for (const char* k : {"--date", "--form", "--year"})
      if (o.Values.count(k) != 0)
        return std::string("deposit reported takes --quarter and --amount, not ") + k;
    if (Need(o, "--quarter").empty() || Need(o, "--amount").empty())
      return "deposit reported needs --quarter YYYYQN --amount LINE12 (line 12 of the Form 941 "
             "filed)";
    if (!ParseQuarter(Need(o, "--quarter"), a.Period))
      return "malformed quarter " + Need(o, "--quarter") + " (YYYYQN, such as 2025Q3)";
    if (!ParseUserAmount(Need(o, "--amount"), a.Amount))
      return "malformed amount " + Need(o, "--amount") + " (such as 1234.56)";
    return {};
  }
  if (!form.empty() && form != "941" && form != "940")
    return "--form is 941 or 940, not " + form;
  a.Form = form == "940" ? 940 : 941;
  if (Need(o, "--date").empty() || Need(o, "--amount").empty())
    return "deposit " + what + " needs --date DATE --amount AMOUNT";
  if (!ParseReportDate(Need(o, "--date"), a.Day))
    return "malformed date " + Need(o, "--date") + " (YYYY-MM-DD, MM/DD/YYYY or MM/DD/YY)";
  if (!ParseUserAmount(Need(o, "--amount"), a.Amount) || a.Amount == 0)
    return "malformed amount " + Need(o, "--amount") + " (such as 1234.56, more than 0)";
  if (a.Form == 941 && o.Values.count("--year") != 0)
    return "a Form 941 deposit is for a quarter: --quarter YYYYQN, not --year";
  if (a.Form == 940 && o.Values.count("--quarter") != 0)
    return "a Form 940 deposit is for a year: --year YYYY, not --quarter";
  if (!Need(o, "--quarter").empty()) {
    if (!ParseQuarter(Need(o, "--quarter"), a.Period))
      return "malformed quarter " + Need(o, "--quarter") + " (YYYYQN, such as 2026Q1)";
    a.PeriodGiven = true;
  }
  if (!Need(o, "--year").empty()) {
    if (!ParseYear(Need(o, "--year"), a.PeriodYear))
      return "malformed year " + Need(o, "--year") + " (YYYY)";
    a.PeriodGiven = true;
  }
  return {};
}

std::string ReturnName(const Deposit& d) {
  return d.Form == 940 ? "Form 940 for " + std::to_string(d.For.Year)
                       : "Form 941 for quarter " + std::to_string(d.For.Number) + " of " +
                             std::to_string(d.For.Year);
}

// wlreport deposit add|remove|reported: a change of the deposits ledger, made whole under the
// data directory's lock.
int DepositCommand(const Options& o, std::ostream& out, std::ostream& err,
                   const DataDirWriteLock& lock) {
  auto bad = [&](const std::string& message) {
    err << "wlreport: " << message << "\n";
    return kReportBadInput;
  };
  auto failed = [&](const std::string& message) {
    err << "wlreport: " << message << "\n";
    return kReportFailed;
  };
  const std::string what = o.Positional[0];
  DepositArgs a;
  if (std::string e = ParseDepositArgs(o, what, a); !e.empty()) return bad(e);
  std::error_code ec;
  if (!fs::is_directory(o.Dir, ec)) return bad("no data directory " + o.Dir);
  std::shared_ptr<void> held;
  if (lock) {
    std::string refusal;
    held = lock(o.Dir, refusal);
    if (!held) return failed(refusal);
  }
  DepositLedger ledger;
  std::string error;
  if (!ReadDepositLedger(o.Dir, ledger, error)) return failed(error + "; nothing was changed");
  for (const std::string& p : ledger.Problems) err << "wlreport: " << p << "\n";
  std::vector<CompanionEntry>& entries = ledger.File.Entries;

  if (what == "reported") {
    const ReportedReturn r{a.Period, a.Amount};
    std::string replaced;
    bool done = false;
    for (CompanionEntry& e : entries)
      if (auto old = ReportedOf(e); old && old->Period.Year == a.Period.Year &&
                                    old->Period.Number == a.Period.Number) {
        replaced = MoneyText(old->Line12);
        e.Line = ReportedLine(r);
        done = true;
      }
    if (!done) entries.push_back(CompanionEntry{0, false, ReportedLine(r), {}, {}});
    if (!WriteDepositLedger(o.Dir, ledger.File, error)) return failed(error);
    out << "Recorded line 12 of the Form 941 filed for quarter " << a.Period.Number << " of "
        << a.Period.Year << ": " << MoneyText(a.Amount)
        << (replaced.empty() ? "" : " (in place of " + replaced + ")")
        << ". The deposit schedule counts it for that quarter in place of the journal.\n";
    return kReportOk;
  }

  Deposit d;
  d.Day = a.Day;
  d.Amount = a.Amount;
  d.Form = a.Form;
  if (what == "remove") {
    // The last deposit recorded with this day and amount (and return, when named).
    std::size_t found = entries.size();
    std::set<std::string> periods;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto x = DepositOf(entries[i]);
      if (!x || !(x->Day == d.Day) || x->Amount != d.Amount || x->Form != d.Form) continue;
      if (a.PeriodGiven && (x->For.Year != (d.Form == 940 ? a.PeriodYear : a.Period.Year) ||
                            (d.Form == 941 && x->For.Number != a.Period.Number)))
        continue;
      found = i;
      periods.insert(ReturnPeriodText(*x));
    }
    if (found == entries.size())
      return bad("no deposit of " + MoneyText(d.Amount) + " made on " + IsoDate(d.Day) +
                 " for Form " + std::to_string(d.Form) + " is recorded; nothing was changed");
    if (periods.size() > 1)
      return bad("deposits of " + MoneyText(d.Amount) + " made on " + IsoDate(d.Day) +
                 " are recorded for more than one return; name it with --quarter (or --year); "
                 "nothing was changed");
    const Deposit removed = *DepositOf(entries[found]);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(found));
    if (!WriteDepositLedger(o.Dir, ledger.File, error)) return failed(error);
    out << "Removed the deposit of " << MoneyText(removed.Amount) << " made on "
        << IsoDate(removed.Day) << " for " << ReturnName(removed) << ".\n";
    return kReportOk;
  }

  // add: the return it is for, as named or as the schedule makes likely.
  bool guessed = false;
  if (d.Form == 940) {
    d.For = {a.PeriodGiven ? a.PeriodYear : DefaultYear940(d.Day), 0};
    guessed = !a.PeriodGiven;
  } else if (a.PeriodGiven) {
    d.For = a.Period;
  } else {
    ReportInput in;
    if (std::string e = LoadReportInput(o.Dir, in); !e.empty()) return bad(e);
    LiabilityFold liabilities;
    if (!RunJournalPass(in, {&liabilities})) return failed(in.Journal.Error);
    d.For = DefaultQuarter941(d.Day, liabilities.Result(), ledger);
    guessed = true;
  }
  for (const Deposit& x : ledger.Deposits)
    if (x == d && !o.Again)
      return bad("a deposit of " + MoneyText(d.Amount) + " made on " + IsoDate(d.Day) + " for " +
                 ReturnName(d) + " is already recorded; --again records a second one; nothing "
                 "was changed");
  entries.push_back(CompanionEntry{0, false, DepositLine(d), {}, {}});
  if (!WriteDepositLedger(o.Dir, ledger.File, error)) return failed(error);
  ledger.Deposits.push_back(d);
  const Cents total = d.Form == 940 ? ledger.DepositedFor940(d.For.Year)
                                    : ledger.DepositedFor941(d.For);
  out << "Recorded a deposit of " << MoneyText(d.Amount) << " made on " << IsoDate(d.Day)
      << " for " << ReturnName(d) << (guessed ? " (a deposit of that day is most likely for it; "
                                               "name another with " +
                                                   std::string(d.Form == 940 ? "--year" : "--quarter") +
                                                   ")"
                                             : "")
      << ".\nDeposits recorded for " << ReturnName(d) << ": " << MoneyText(total)
      << " (line 13).\n";
  return kReportOk;
}

// Today, from the system clock.
Date Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace

void ReportHelp(std::ostream& out) {
  out << "Usage: wlreport [--dir DIR] [--csv [--csv-table NAME] [--full-ssn]] [--wide]\n"
         "                [--force] [--cache-dir DIR | --no-cache] REPORT [options]\n"
         "\n"
         "Reports from the payroll journal WAGELINE.JNL of the data directory DIR (default: the\n"
         "one wageline uses), with the company settings and the employee file beside it:\n"
         "  register --from DATE --to DATE   every paycheck of the days, with totals\n"
         "  employee NAME-OR-SSN --year YYYY an employee's earnings record\n"
         "  941 --quarter YYYYQN             Form 941 for the quarter, with Schedule B when the\n"
         "                                   employer is a semiweekly schedule depositor\n"
         "  940 --year YYYY [--credit-reduction ST=RATE,...]  Form 940 with Schedule A\n"
         "  w2 --year YYYY [--efw2 FILE ...] Forms W-2 and the W-3 totals; --efw2 writes the\n"
         "                                   SSA wage file (needs --bso-user-id ID,\n"
         "                                   --contact-name NAME, --contact-phone PHONE; may take\n"
         "                                   --contact-ext, --contact-email, --contact-fax,\n"
         "                                   --software-code 98|99, --vendor-code NNNN,\n"
         "                                   --preparer-code L, --submitter-ein,\n"
         "                                   --submitter-name, --submitter-address,\n"
         "                                   --submitter-city-state-zip)\n"
         "  state-ui --quarter YYYYQN [--state XX]  the state unemployment wage list\n"
         "  reconcile --year YYYY            the 941s against the W-3, WAGELINE.TXT and\n"
         "                                   TILLBOX.REG, and the journal's problems\n"
         "  stubs [NAME-OR-SSN] --date DATE --pdf FILE   the pay stubs of the paychecks of a\n"
         "                                   day (or --from DATE --to DATE), one per paycheck\n"
         "  deposits --year YYYY [--due [--date DATE]]  the tax deposits recorded for the\n"
         "                                   year; --due: what the deposit rules ask for, when,\n"
         "                                   against them (as of DATE, default today)\n"
         "\n"
         "The deposits ledger WAGELINE.DEP (lines 13 to 15 of Forms 941 and 940):\n"
         "  deposit add --date DATE --amount AMOUNT [--form 941|940] [--quarter YYYYQN |\n"
         "              --year YYYY] [--again]   records a deposit made (for the return named,\n"
         "                                   else the one a deposit of that day is for)\n"
         "  deposit remove --date DATE --amount AMOUNT [--form 941|940] [--quarter|--year]\n"
         "  deposit reported --quarter YYYYQN --amount LINE12   line 12 of a Form 941 filed\n"
         "                                   for a quarter the journal does not hold\n"
         "\n"
         "--pdf FILE (941, 940, w2, state-ui, stubs) writes the report's pages as PDF: the\n"
         "forms as worksheets of numbered lines (with Schedule B and Schedule A), for w2\n"
         "Copies B, C and 2 of every employee, Copies D and 1 and the W-3's figures.\n"
         "\n"
         "The forms (941, 940, w2, state-ui) refuse to print over a damaged or doubled journal\n"
         "line, totals the journal does not explain, or a register that disagrees (each named\n"
         "on standard error); --force prints them, marked incomplete on every page, and lets\n"
         "--efw2 replace an existing file.\n"
         "\n"
         "DATE is YYYY-MM-DD, MM/DD/YYYY or MM/DD/YY. Text output fits 80 columns (a row too\n"
         "wide takes several lines; --wide keeps each on one) and shows the last four digits of\n"
         "each social security number; --csv writes one table of the report as comma-separated\n"
         "values (--csv-table NAME another one; notes: the title and notes), and --full-ssn\n"
         "puts the whole numbers into them or into the PDF (for filing the state's wage list).\n"
         "Exit status: 0 success; 1 a form refused, a W-2 above the wage base (no copies, no\n"
         "EFW2 file), an EFW2 employee refused, a difference found by reconcile, a file that\n"
         "could not be read or written, or the deposits ledger kept by another deposit command;\n"
         "2 a wrong command line or a missing data directory.\n"
         "Damaged journal lines are named on standard error and skipped.\n"
         "\n"
         "A report of a year or quarter reads the journal from near that period's first line,\n"
         "with an index of the journal kept in --cache-dir DIR (default\n"
         "${XDG_CACHE_HOME:-~/.cache}/wageline); --no-cache reads the whole journal and keeps\n"
         "no index. The reports are the same either way.\n";
}

int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::function<void()>& loaded, const DataDirWriteLock& lock) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      ReportHelp(out);
      return kReportOk;
    }
    if (a == "--version") {
      out << "wlreport 1.0\n";
      return kReportOk;
    }
  }
  Options o;
  std::string error = Parse(args, o);
  auto bad = [&](const std::string& message) {
    err << "wlreport: " << message << "\n";
    return kReportBadInput;
  };
  if (!error.empty()) return bad(error);
  if (o.Report == "deposit") {
    if (loaded) loaded();  // the ledger's change holds a lock of its own
    return DepositCommand(o, out, err, lock);
  }

  // Every argument is checked before the files are read.
  int year = 0;
  Quarter quarter;
  Date from, to;
  bool ok = true;
  if (o.Report == "register") {
    ok = DateOption(o, "--from", from, error) && DateOption(o, "--to", to, error);
  } else if (o.Report == "stubs") {
    // One pay date, or a span of days.
    if (!Need(o, "--date").empty()) {
      ok = DateOption(o, "--date", from, error);
      to = from;
      if (ok && (!Need(o, "--from").empty() || !Need(o, "--to").empty())) {
        error = "the stubs report takes --date or --from and --to, not both";
        ok = false;
      }
    } else if (Need(o, "--from").empty() && Need(o, "--to").empty()) {
      error = "the stubs report needs --date DATE, or --from DATE --to DATE";
      ok = false;
    } else {
      ok = DateOption(o, "--from", from, error) && DateOption(o, "--to", to, error);
    }
  } else if (o.Report == "941" || o.Report == "state-ui") {
    ok = QuarterOption(o, quarter, error);
  } else {
    ok = YearOption(o, year, error);
  }
  if (ok && o.Report == "deposits") {
    from = Today();
    if (!Need(o, "--date").empty()) ok = DateOption(o, "--date", from, error);
  }
  CreditReductionRates rates;
  const bool rates_given = !Need(o, "--credit-reduction").empty();
  if (ok && rates_given) {
    error = ParseCreditReductions(Need(o, "--credit-reduction"), rates);
    ok = error.empty();
  }
  if (!ok) return bad(error);

  ReportInput in;
  in.FullSsn = o.FullSsn;
  error = LoadReportInput(o.Dir, in);
  if (loaded) loaded();
  if (!error.empty()) return bad(error);
  if (!o.CacheDir.empty()) in.CacheDir = std::filesystem::absolute(o.CacheDir);
  // What the pass found that the reader should know, on standard error before the report.
  auto warnings = [&] {
    for (const JournalWarning& w : in.Journal.Skipped)
      err << "wlreport: " << kJournalFileName << " line " << w.Line << ": " << w.Reason
          << "; skipped\n";
    if (!in.HasJournal)
      err << "wlreport: " << (fs::path(o.Dir) / kJournalFileName).string()
          << " does not exist yet: no paycheck has been booked with the journal\n";
  };
  auto unreadable = [&] { return bad(in.Journal.Error); };
  // The deposits ledger, for the returns' lines 13 to 15 and the deposit schedule: a ledger that
  // cannot be read stops the report (its lines would be wrong); a damaged line is named.
  DepositLedger ledger;
  if (o.Report == "941" || o.Report == "940" || o.Report == "deposits") {
    std::string ledger_error;
    if (!ReadDepositLedger(o.Dir, ledger, ledger_error)) {
      err << "wlreport: " << ledger_error << "\n";
      return kReportFailed;
    }
    for (const std::string& p : ledger.Problems) err << "wlreport: " << p << "\n";
  }
  // A form over problems of the journal: not printed (nothing on standard output, no file
  // written) unless --force; then every page says what it leaves out.
  auto refused = [&](const FormCheck& check, const std::string& what) {
    if (!check.Refuses() || o.Force) return false;
    err << "wlreport: " << what << " not printed: the journal has " << check.Problems.size()
        << (check.Problems.size() == 1 ? " problem" : " problems") << " in " << check.Period.Year
        << ":\n";
    for (const FormProblem& p : check.Problems) err << "wlreport:   - " << p.Text << "\n";
    err << "wlreport: see the manual's \"When a form is refused\" for each; wlreport reconcile "
           "--year "
        << check.Period.Year << " lists them with the rest; --force prints the form anyway, "
        << "marked incomplete on every page\n";
    return true;
  };
  auto notice = [](const FormCheck& check) { return Cp437ToUtf8(check.PageNotice()); };

  if (o.Report == "register") {
    const std::string table = Need(o, "--csv-table");
    if (!o.Csv || table.empty() || table == "register") {
      if (!WriteRegister(in, from, to, o.Csv, out, warnings, o.Wide ? 0 : kTextWidth))
        return unreadable();
      return kReportOk;
    }
    const Report r = RegisterReport(in, from, to);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    if (table != "notes")
      return bad("the register has no table " + table + " (it has register, notes)");
    WriteCsv(r, out, table);
    return kReportOk;
  }
  Report report;
  std::string pdf;  // the pages of --pdf
  const bool want_pdf = !Need(o, "--pdf").empty();  // the pages are made only when asked for
  int status = kReportOk;
  bool files = true;  // false: the report is printed, but no PDF or EFW2 file is made of it
  if (o.Report == "stubs") {
    std::string key;
    if (!o.Positional.empty()) {
      key = FindEmployee(in, o.Positional[0], error);
      if (!in.Journal.Error.empty()) return unreadable();
      if (key.empty()) {
        warnings();
        return bad(error);
      }
    }
    const std::vector<PaycheckStub> stubs = PayStubs(in, from, to, key);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    report = StubsReport(in, from, to, stubs);
    std::vector<paper::PayStub> pages;
    for (const PaycheckStub& s : stubs) pages.push_back(s.Stub);
    pdf = paper::RenderPayStubs(pages);
  } else if (o.Report == "employee") {
    std::optional<Report> r = EmployeeReportFor(in, o.Positional[0], year, error);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    if (!r) return bad(error);
    report = std::move(*r);
  } else if (o.Report == "941") {
    FormCheck check;
    const Form941 f = Compute941(in, quarter, &check, &ledger);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    if (refused(check, "Form 941 for " + check.Period.Name())) return kReportFailed;
    report = Report941(in, f);
    MarkForced(check, report);
    for (const std::string& p : ledger.Problems)
      report.Notes.push_back(p + ": line 13 may miss a deposit.");
    if (want_pdf) {
      std::vector<paper::FormWorksheet> sheets = {Worksheet941(in, f)};
      if (f.ScheduleB()) sheets.push_back(WorksheetScheduleB(in, f));
      for (paper::FormWorksheet& sheet : sheets) MarkForced(check, sheet);
      pdf = paper::RenderWorksheets(sheets, notice(check));
    }
  } else if (o.Report == "940") {
    FormCheck check;
    const Form940 f = Compute940(in, year, &check, &ledger, rates_given ? &rates : nullptr);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    if (refused(check, "Form 940 for " + check.Period.Name())) return kReportFailed;
    report = Report940(in, f);
    MarkForced(check, report);
    for (const std::string& p : ledger.Problems)
      report.Notes.push_back(p + ": line 13 may miss a deposit.");
    if (want_pdf) {
      std::vector<paper::FormWorksheet> sheets = {Worksheet940(in, f)};
      if (f.Line1b || f.Line2 || (!f.RatesKnown && !f.ScheduleA.empty()))
        sheets.push_back(WorksheetScheduleA(in, f));
      for (paper::FormWorksheet& sheet : sheets) MarkForced(check, sheet);
      pdf = paper::RenderWorksheets(sheets, notice(check));
    }
  } else if (o.Report == "deposits") {
    if (o.Due) {
      report = DepositsDueReport(in, ledger, year, from, rates_given ? &rates : nullptr);
    } else {
      report = DepositsReport(in, ledger, year);
    }
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
  } else if (o.Report == "w2") {
    FormCheck check;
    const W2Year w2 = ComputeW2(in, year, &check);
    in.ReleaseEmployees();  // the statements hold what they need of the records
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    const std::string file = Need(o, "--efw2");
    if (refused(check, "The W-2s of " + check.Period.Name() +
                           (file.empty() ? std::string() : " and the EFW2 file")))
      return kReportFailed;
    report = ReportW2(in, w2);
    MarkForced(check, report);
    // Wages above a base: the report says so and shows no such figure; no copy and no file is
    // made of forms that are wrong (--force does not change that).
    if (!w2.AboveBase.empty()) {
      for (const std::string& line : w2.AboveBase) err << "wlreport: W-2 of " << line << "\n";
      err << "wlreport: no W-2 copies or EFW2 file are made of forms above the wage base\n";
      status = kReportFailed;
      files = false;
    }
    if (files && want_pdf) pdf = W2Pdf(in, w2, &check);
    if (files && !file.empty()) {
      Efw2File efw2 = MakeEfw2(in, w2, EfwOptions(o));
      if (!efw2.Errors.empty()) {
        std::string all;
        for (const std::string& e : efw2.Errors) all += (all.empty() ? "" : "; ") + e;
        return bad("no EFW2 file written: " + all);
      }
      for (const std::string& w : efw2.Warnings) err << "wlreport: EFW2: " << w << "\n";
      if (!efw2.Refused.empty()) {
        // Nothing goes to SSA until every employee's W-2 is one it accepts.
        for (const std::string& r : efw2.Refused) err << "wlreport: EFW2: refused: " << r << "\n";
        err << "wlreport: no EFW2 file written: " << efw2.Refused.size()
            << (efw2.Refused.size() == 1 ? " problem" : " problems")
            << " of the employees' W-2s (above); correct them and run it again\n";
        return kReportFailed;
      }
      if (const std::string why = WriteHostFileWhole(file, efw2.Bytes, 0600); !why.empty()) {
        err << "wlreport: " << file << ": " << why << "\n";
        return kReportFailed;
      }
      report.Notes.push_back("EFW2 file written: " + file + " (" +
                             std::to_string(efw2.Bytes.size() / (kEfw2RecordLength + 2)) +
                             " records).");
    }
  } else if (o.Report == "state-ui") {
    FormCheck check;
    std::vector<StateWageList> lists = ComputeStateWages(in, quarter, &check);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    if (refused(check, "The state unemployment wage list of " + check.Period.Name()))
      return kReportFailed;
    const std::string state = Need(o, "--state");
    if (!state.empty())
      std::erase_if(lists, [&](const StateWageList& l) { return l.State != state; });
    report = ReportStateWages(in, quarter, lists);
    MarkForced(check, report);
    if (want_pdf) {
      std::vector<paper::FormWorksheet> sheets;
      for (const StateWageList& l : lists) sheets.push_back(WorksheetStateWages(in, quarter, l));
      if (sheets.empty()) sheets.push_back(WorksheetStateWages(in, quarter, StateWageList{}));
      for (paper::FormWorksheet& sheet : sheets) MarkForced(check, sheet);
      pdf = paper::RenderWorksheets(sheets, notice(check));
    }
  } else {
    const Reconciliation r = Reconcile(in, year);
    in.ReleaseEmployees();
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    report = ReportReconcile(in, r);
    if (!r.Differences.empty()) status = kReportFailed;  // printed, but not in order
  }
  // The employee file is read as the report needs it; it could be opened a moment ago.
  if (!in.EmployeeFileError().empty()) return bad(in.EmployeeFileError());
  if (const std::string file = Need(o, "--pdf"); files && !file.empty()) {
    // The pages hold wages and names (and with --full-ssn whole numbers): the owner's alone.
    const std::string why =
        pdf.empty() ? std::string("cannot be written") : WriteHostFileWhole(file, pdf, 0600);
    if (!why.empty()) {
      err << "wlreport: " << file << ": " << why << "\n";
      return kReportFailed;
    }
    report.Notes.push_back("PDF written: " + file + ".");
  }
  if (o.Csv) {
    const std::string table = Need(o, "--csv-table");
    if (!table.empty() && !HasCsvTable(report, table)) {
      std::string names;
      for (const std::string& n : CsvTableNames(report)) names += (names.empty() ? "" : ", ") + n;
      return bad("the " + o.Report + " report has no table " + table + " (it has " + names + ")");
    }
    WriteCsv(report, out, table);
  } else {
    WriteText(report, out, o.Wide ? 0 : kTextWidth);
  }
  return status;
}

}  // namespace wl
