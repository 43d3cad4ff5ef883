#include "reports/report_command.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "reports/efw2.h"
#include "reports/payroll_reports.h"
#include "reports/reconcile.h"
#include "reports/report_pdf.h"
#include "reports/tax_forms.h"

namespace wl {

namespace {

namespace fs = std::filesystem;

struct Options {
  std::string Dir = ".";
  bool Csv = false;
  bool FullSsn = false;
  std::string Report;
  std::vector<std::string> Positional;
  std::map<std::string, std::string> Values;
};

// The options that take a value, for every report; each report says which of them it reads.
const std::set<std::string>& ValueOptions() {
  static const std::set<std::string> k = {"--dir",
                                          "--from",
                                          "--to",
                                          "--year",
                                          "--quarter",
                                          "--efw2",
                                          "--pdf",
                                          "--date",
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
      {"940", {"--year", "--pdf"}},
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

// Parses the arguments; an empty string on success, otherwise what is wrong.
std::string Parse(const std::vector<std::string>& args, Options& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--csv") {
      o.Csv = true;
    } else if (a == "--full-ssn") {
      o.FullSsn = true;
    } else if (ValueOptions().count(a) != 0) {
      if (i + 1 >= args.size()) return a + " needs a value";
      const std::string& v = args[++i];
      if (a == "--dir") {
        o.Dir = v;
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
    return "no report named (register, employee, 941, 940, w2, state-ui, reconcile, stubs)";
  auto known = ReportOptions().find(o.Report);
  if (known == ReportOptions().end()) return "unknown report " + o.Report;
  for (const auto& [key, value] : o.Values)
    if (known->second.count(key) == 0) return "the " + o.Report + " report takes no " + key;
  const std::size_t positional = o.Report == "employee" ? 1 : 0;
  // Pay stubs are of every employee, or of the one named.
  const bool positional_ok =
      o.Report == "stubs" ? o.Positional.size() <= 1 : o.Positional.size() == positional;
  if (!positional_ok)
    return o.Positional.size() < positional ? "the employee report needs a name or an SSN"
                                            : "unexpected argument " + o.Positional.back();
  if (o.FullSsn && !o.Csv && o.Values.count("--pdf") == 0)
    return "--full-ssn is for --csv and --pdf output only";
  if (o.Report == "stubs" && o.Values.count("--pdf") == 0)
    return "the stubs report is pages: it needs --pdf FILE";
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

// Writes through a temporary file beside the target, so that a failed write leaves no partial
// file behind.
bool WriteWhole(const fs::path& target, const std::string& bytes) {
  fs::path temp = target;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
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

}  // namespace

void ReportHelp(std::ostream& out) {
  out << "Usage: wlreport [--dir DIR] [--csv [--full-ssn]] REPORT [options]\n"
         "\n"
         "Reports from the payroll journal WAGELINE.JNL of the data directory DIR (default: the\n"
         "one wageline uses), with the company settings and the employee file beside it:\n"
         "  register --from DATE --to DATE   every paycheck of the days, with totals\n"
         "  employee NAME-OR-SSN --year YYYY an employee's earnings record\n"
         "  941 --quarter YYYYQN             Form 941 lines for the quarter\n"
         "  940 --year YYYY                  Form 940 lines for the year\n"
         "  w2 --year YYYY [--efw2 FILE ...] Forms W-2 and the W-3 totals; --efw2 writes the\n"
         "                                   SSA wage file (needs --bso-user-id ID,\n"
         "                                   --contact-name NAME, --contact-phone PHONE; may take\n"
         "                                   --contact-ext, --contact-email, --contact-fax,\n"
         "                                   --software-code 98|99, --vendor-code NNNN,\n"
         "                                   --preparer-code L, --submitter-ein,\n"
         "                                   --submitter-name, --submitter-address,\n"
         "                                   --submitter-city-state-zip)\n"
         "  state-ui --quarter YYYYQN [--state XX]  the state unemployment wage list\n"
         "  reconcile --year YYYY            the 941s against the W-3 and WAGELINE.TXT\n"
         "  stubs [NAME-OR-SSN] --date DATE --pdf FILE   the pay stubs of the paychecks of a\n"
         "                                   day (or --from DATE --to DATE), one per paycheck\n"
         "\n"
         "--pdf FILE (941, 940, w2, state-ui, stubs) writes the report's pages as PDF: the\n"
         "forms as worksheets of numbered lines, for w2 Copies B, C and 2 of every employee,\n"
         "Copies D and 1 and the W-3's figures.\n"
         "\n"
         "DATE is YYYY-MM-DD, MM/DD/YYYY or MM/DD/YY. Text output shows the last four digits of\n"
         "each social security number; --csv writes comma-separated values, and --full-ssn puts\n"
         "the whole numbers into them or into the PDF (for filing the state's wage list).\n"
         "Exit status: 0 success; 1 a file could not be written; 2 a wrong command line or a\n"
         "missing data directory. Damaged journal lines are named on standard error and skipped.\n";
}

int RunReportCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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
  if (!ok) return bad(error);

  ReportInput in;
  in.FullSsn = o.FullSsn;
  error = LoadReportInput(o.Dir, in);
  if (!error.empty()) return bad(error);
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

  if (o.Report == "register") {
    if (!WriteRegister(in, from, to, o.Csv, out, warnings)) return unreadable();
    return kReportOk;
  }
  Report report;
  std::string pdf;  // the pages of --pdf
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
    const Form941 f = Compute941(in, quarter);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    report = Report941(in, f);
    pdf = paper::RenderWorksheets({Worksheet941(in, f)});
  } else if (o.Report == "940") {
    const Form940 f = Compute940(in, year);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    report = Report940(in, f);
    pdf = paper::RenderWorksheets({Worksheet940(in, f)});
  } else if (o.Report == "w2") {
    const W2Year w2 = ComputeW2(in, year);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    report = ReportW2(in, w2);
    // Wages above a base: the report says so and shows no such figure; no copy and no file is
    // made of forms that are wrong.
    if (!w2.AboveBase.empty()) {
      for (const std::string& line : w2.AboveBase) err << "wlreport: W-2 of " << line << "\n";
      if (o.Csv) {
        WriteCsv(report, out);
      } else {
        WriteText(report, out);
      }
      err << "wlreport: no W-2 copies or EFW2 file are made of forms above the wage base\n";
      return kReportFailed;
    }
    if (!Need(o, "--pdf").empty()) pdf = W2Pdf(in, w2);
    const std::string file = Need(o, "--efw2");
    if (!file.empty()) {
      Efw2File efw2 = MakeEfw2(in, w2, EfwOptions(o));
      if (!efw2.Errors.empty()) {
        std::string all;
        for (const std::string& e : efw2.Errors) all += (all.empty() ? "" : "; ") + e;
        return bad("no EFW2 file written: " + all);
      }
      for (const std::string& w : efw2.Warnings) err << "wlreport: EFW2: " << w << "\n";
      if (!WriteWhole(file, efw2.Bytes)) {
        err << "wlreport: " << file << ": cannot be written\n";
        return kReportFailed;
      }
      report.Notes.push_back("EFW2 file written: " + file + " (" +
                             std::to_string(efw2.Bytes.size() / (kEfw2RecordLength + 2)) +
                             " records).");
    }
  } else if (o.Report == "state-ui") {
    std::vector<StateWageList> lists = ComputeStateWages(in, quarter);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    const std::string state = Need(o, "--state");
    if (!state.empty())
      std::erase_if(lists, [&](const StateWageList& l) { return l.State != state; });
    report = ReportStateWages(in, quarter, lists);
    std::vector<paper::FormWorksheet> sheets;
    for (const StateWageList& l : lists) sheets.push_back(WorksheetStateWages(in, quarter, l));
    if (sheets.empty()) sheets.push_back(WorksheetStateWages(in, quarter, StateWageList{}));
    pdf = paper::RenderWorksheets(sheets);
  } else {
    const Reconciliation r = Reconcile(in, year);
    if (!in.Journal.Error.empty()) return unreadable();
    warnings();
    report = ReportReconcile(in, r);
  }
  if (const std::string file = Need(o, "--pdf"); !file.empty()) {
    if (pdf.empty() || !WriteWhole(file, pdf)) {
      err << "wlreport: " << file << ": cannot be written\n";
      return kReportFailed;
    }
    report.Notes.push_back("PDF written: " + file + ".");
  }
  if (o.Csv) {
    WriteCsv(report, out);
  } else {
    WriteText(report, out);
  }
  return kReportOk;
}

}  // namespace wl
