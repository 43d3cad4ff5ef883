/*
 * Turns computed form figures and journal paychecks into what gets printed: worksheets for the tax
 * forms, the Forms W-2 with their W-3 as one PDF, and pay stubs with a summary report. The
 * worksheet builders do almost no tax arithmetic; they take a filled form structure, pair its
 * amounts with line numbers and captions, and end with notes about what the reader must still
 * supply. Those notes draw on the skipped lines in `in.Journal`, so the journal pass has to come
 * before a worksheet is built. Pay stubs take another path: a fold sums each employee's year
 * during a journal pass and makes a stub the moment a paycheck in the range is added. Text kept in
 * code page 437 is converted to UTF-8 on its way into worksheets, W-2s and stubs.
 */
#include "reports/report_pdf.h"

#include <algorithm>

#include "console/cp437_unicode.h"
#include "paper/amounts.h"
#include "reports/efw2.h"
#include "reports/form_check.h"

namespace wl {

namespace {

// The figures as the forms take them: cents always shown, no dollar sign, no commas.
std::string Figure(Cents v) { return paper::MoneyText(v, false); }

// The trimming works on the stored code page 437 bytes and the conversion comes last, so callers
// get UTF-8 and can test for an unset field with empty().
std::string Settings(const ReportInput& in, SettingsField f) {
  return Cp437ToUtf8(in.Settings.Trimmed(f));
}

// Empty settings are dropped rather than kept as blank lines, so the block closes up and may hold
// anything from no lines to three. Both the W-2 and the pay stub print it.
std::vector<std::string> EmployerLines(const ReportInput& in) {
  std::vector<std::string> lines;
  for (SettingsField f : {SettingsField::CompanyName, SettingsField::CompanyAddress,
                          SettingsField::CompanyCityStateZip}) {
    std::string v = Settings(in, f);
    if (!v.empty()) lines.push_back(std::move(v));
  }
  return lines;
}

// Unlike EmployerLines, a missing company name leaves a visible placeholder here, so that a
// worksheet always shows whose figures it holds or that nobody was named. The EIN is left out when
// it is empty.
std::vector<std::string> Heading(const ReportInput& in) {
  std::string name = Settings(in, SettingsField::CompanyName);
  const std::string ein = Settings(in, SettingsField::FederalId);
  std::vector<std::string> out;
  out.push_back(
      "Employer: " + (name.empty() ? std::string("(Set Up Company holds no name)") : name) +
      (ein.empty() ? "" : "    EIN " + ein));
  const std::string address = Settings(in, SettingsField::CompanyAddress);
  const std::string city = Settings(in, SettingsField::CompanyCityStateZip);
  // The comma stands only between two parts that are both there: a street without a city gives
  // "Address: 12 Elm St", with no trailing comma.
  if (!address.empty() || !city.empty())
    out.push_back("Address: " + address + (address.empty() || city.empty() ? "" : ", ") + city);
  return out;
}

// Adds nothing when no line was skipped. The worksheet builders call it last, which puts the
// warning at the end of their notes. The plural follows the count: "1 damaged journal line", "3
// damaged journal lines".
void SkippedNote(const ReportInput& in, paper::FormWorksheet& w) {
  const std::size_t n = in.Journal.Skipped.size();
  if (n != 0)
    w.Notes.push_back("Skipped " + std::to_string(n) + " damaged journal line" +
                      (n == 1 ? "" : "s") + ": see wlreport's warnings before copying any figure.");
}

// Gives one value, for sections with a single column of figures. In a section with two headers the
// amount would land under the first, so such lines use Line2 or write an empty first value
// themselves.
paper::WorksheetLine Line(std::string number, std::string caption, Cents amount) {
  return {std::move(number), std::move(caption), {Figure(amount)}};
}
paper::WorksheetLine Line2(std::string number, std::string caption, Cents col1, Cents col2) {
  return {std::move(number), std::move(caption), {Figure(col1), Figure(col2)}};
}

// Slot 0 of the table is a filler so that the quarter number indexes it directly. A number outside
// 1 to 4 gives an empty string instead of reading past the table.
const char* QuarterMonths(int q) {
  static const char* kNames[] = {"", "January, February, March", "April, May, June",
                                 "July, August, September", "October, November, December"};
  return q >= 1 && q <= 4 ? kNames[q] : "";
}

// The codes are matched in upper case; any other character gives an empty period on the stub
// rather than an error.
const char* PeriodName(char period) {
  switch (period) {
    case 'D':
      return "Daily";
    case 'W':
      return "Weekly";
    case 'B':
      return "Biweekly";
    case 'S':
      return "Semimonthly";
    case 'M':
      return "Monthly";
    case 'Q':
      return "Quarterly";
    case 'Y':
      return "Yearly";
    default:
      return "";
  }
}

// Month and day are padded to two digits, so 7 May 2026 reads 05/07/2026. That takes 10 characters
// and the terminator, which leaves room in the 16 byte buffer.
std::string UsDate(const Date& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
  return buf;
}

// Hours and rates are whole numbers of hundredths, the same scale as cents, so the money formatter
// serves for them too: 8050 hundredths of an hour prints as 80.50.
std::string Hundredths(int64_t v) { return paper::MoneyText(v, false); }

}  // namespace

namespace {

const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};

// `m` counts from 0 within the quarter. For quarter 3 and m = 1 the index is (3 - 1) * 3 + 1 = 7,
// which is August. The quarter must be 1 to 4 and `m` 0 to 2, as the index goes straight into the
// table.
std::string MonthName(const Quarter& q, std::size_t m) {
  return kMonthNames[static_cast<std::size_t>((q.Number - 1) * 3) + m];
}

// An unchecked box still carries one value, an empty one, so the line keeps its place for a mark.
paper::WorksheetLine Check(std::string number, std::string caption, bool checked) {
  return {std::move(number), std::move(caption), {checked ? "X" : ""}};
}

// For notes that come in code page 437. Notes written here as plain literals are pushed straight
// onto the worksheet without passing through it.
void Notes(paper::FormWorksheet& w, const std::vector<std::string>& notes) {
  for (const std::string& n : notes) w.Notes.push_back(Cp437ToUtf8(n));
}

}  // namespace

paper::FormWorksheet Worksheet941(const ReportInput& in, const Form941& f) {
  paper::FormWorksheet w;
  w.Title = "Form 941 for " + std::to_string(f.Period.Year) + ": quarter " +
            std::to_string(f.Period.Number) + " (" + QuarterMonths(f.Period.Number) + ")";
  w.Heading = Heading(in);
  paper::WorksheetSection part1;
  part1.Title = "Part 1: Answer these questions for this quarter";
  part1.Headers = {"Column 1", "Column 2"};
  // The section has two columns, and lines with a single amount start with an empty value to push
  // that amount under column 2. Dropping the empty string would move the figure to column 1.
  part1.Lines = {
      {"1",
       "Number of employees who received wages, tips, or other compensation for the pay "
       "period including: Mar. 12 (Quarter 1), June 12 (Quarter 2), Sept. 12 (Quarter 3), or "
       "Dec. 12 (Quarter 4)",
       {"", std::to_string(f.Line1)}},
      {"2", "Wages, tips, and other compensation", {"", Figure(f.Line2)}},
      {"3",
       "Federal income tax withheld from wages, tips, and other compensation",
       {"", Figure(f.Line3)}},
      {"4",
       "If no wages, tips, and other compensation are subject to social security or Medicare "
       "tax, check the box and go to line 6",
       {"", f.Line4() ? "X" : ""}},
      Line2("5a", "Taxable social security wages (x 0.124)", f.Line5aWages, f.Line5aTax),
      Line2("5b", "Taxable social security tips (x 0.124)", f.Line5bTips, f.Line5bTax),
      Line2("5c", "Taxable Medicare wages & tips (x 0.029)", f.Line5cWages, f.Line5cTax),
      Line2("5d", "Taxable wages & tips subject to Additional Medicare Tax withholding (x 0.009)",
            f.Line5dWages, f.Line5dTax),
      {"5e", "Total social security and Medicare taxes (column 2 of lines 5a to 5d)",
       {"", Figure(f.Line5e)}},
      {"5f", "Section 3121(q) Notice and Demand - Tax due on unreported tips", {"", Figure(0)}},
      {"6", "Total taxes before adjustments (lines 3 + 5e + 5f)", {"", Figure(f.Line6)}},
      {"7", "Current quarter's adjustment for fractions of cents", {"", Figure(f.Line7)}},
      {"8", "Current quarter's adjustment for sick pay", {"", Figure(0)}},
      {"9", "Current quarter's adjustments for tips and group-term life insurance",
       {"", Figure(f.Line9)}},
      {"10", "Total taxes after adjustments (lines 6 through 9)", {"", Figure(f.Line10)}},
      {"11",
       "Qualified small business payroll tax credit for increasing research activities "
       "(attach Form 8974)",
       {"", Figure(0)}},
      {"12",
       "Total taxes after adjustments and nonrefundable credits (line 10 - line 11)",
       {"", Figure(f.Line12)}},
      {"13",
       "Total deposits for this quarter, including overpayment applied from a prior quarter and "
       "overpayments applied from Form 941-X, 941-X (PR), or 944-X filed in the current quarter",
       {"", Figure(f.Line13)}},
      {"14", "Balance due (if line 12 is more than line 13, the difference)",
       {"", Figure(f.Line14)}},
      {"15",
       "Overpayment (if line 13 is more than line 12, the difference): check one, apply to "
       "next return or send a refund",
       {"", Figure(f.Line15)}}};
  paper::WorksheetSection part2;
  part2.Title = "Part 2: Tell us about your deposit schedule and tax liability for this quarter";
  const int box = f.Line16Box();
  part2.Lines.push_back(
      Check("16",
            "Line 12 on this return is less than $2,500 or line 12 on the return for the prior "
            "quarter was less than $2,500, and you didn't incur a $100,000 next-day deposit "
            "obligation during the current quarter",
            box == 1));
  part2.Lines.push_back(Check("",
                              "You were a monthly schedule depositor for the entire quarter: "
                              "your tax liability for each month and the total for the quarter",
                              box == 2));
  // The month lines sit between the second box and the third, following the order of the form, so
  // they are pushed before the semiweekly check.
  if (f.MonthsShown()) {
    const std::array<Cents, 3> months = CarriedForward(f.Month);
    Cents total = 0;
    for (std::size_t m = 0; m < 3; ++m) {
      part2.Lines.push_back(Line(
          "", "Month " + std::to_string(m + 1) + " (" + MonthName(f.Period, m) + ")", months[m]));
      total += months[m];
    }
    part2.Lines.push_back(Line("", "Total liability for quarter (equals line 12)", total));
  }
  part2.Lines.push_back(Check("",
                              "You were a semiweekly schedule depositor for any part of this "
                              "quarter: complete Schedule B (Form 941) and attach it",
                              box == 3));
  w.Sections = {part1, part2};
  w.Notes.push_back(Line7Note(f, false));
  Notes(w, EnteredNotes(f));
  Notes(w, ScheduleNotes(f.Schedule));
  if (!f.LedgerRead) w.Notes.push_back("Line 13 holds no deposits: none was recorded.");
  w.Notes.push_back(
      "The figures to copy onto the official Form 941, or to keep as its worksheet. Lines 5f, "
      "8 and 11 are not kept by this program (nor line 9's group-term life insurance): fill them "
      "from your records, and Parts 3 to 5 "
      "(a business closed, a seasonal employer, the third-party designee, the signature).");
  SkippedNote(in, w);
  return w;
}

// Days without liability are left out, while every month gets its section and its total, even one
// of 0.00. The quarter is the sum of the three month totals.
paper::FormWorksheet WorksheetScheduleB(const ReportInput& in, const Form941& f) {
  paper::FormWorksheet w;
  w.Title = "Schedule B (Form 941) for " + std::to_string(f.Period.Year) + ": quarter " +
            std::to_string(f.Period.Number);
  w.Heading = Heading(in);
  w.Heading.push_back("Report of Tax Liability for Semiweekly Schedule Depositors: calendar year " +
                      std::to_string(f.Period.Year) + ", quarter " +
                      std::to_string(f.Period.Number) + " (" + QuarterMonths(f.Period.Number) +
                      ")");
  // The 93 places are three months of 31 days each, whatever the real length of the month, so a
  // day is found at m * 31 + d with both counted from 0. The 15th of the second month is 1 * 31 +
  // 14 = 45.
  const std::array<Cents, 93> days = ScheduleBDays(f);
  Cents quarter = 0;
  for (std::size_t m = 0; m < 3; ++m) {
    paper::WorksheetSection s;
    s.Title = "Month " + std::to_string(m + 1) + " (" + MonthName(f.Period, m) + ")";
    Cents month = 0;
    for (std::size_t d = 0; d < 31; ++d) {
      // Only an exact zero is skipped. A negative day would be printed and counted, which keeps
      // the month's total equal to its lines.
      if (days[m * 31 + d] == 0) continue;
      s.Lines.push_back(Line(std::to_string(d + 1), "Tax liability of day " + std::to_string(d + 1),
                             days[m * 31 + d]));
      month += days[m * 31 + d];
    }
    s.Lines.push_back(Line("", "Tax liability for Month " + std::to_string(m + 1), month));
    quarter += month;
    w.Sections.push_back(std::move(s));
  }
  paper::WorksheetSection total;
  total.Lines.push_back(
      Line("", "Total liability for the quarter (equals line 12 of Form 941)", quarter));
  w.Sections.push_back(std::move(total));
  w.Notes.push_back(
      "Each day's liability stands on the day the wages were paid; the days left out had none. "
      "Copy the figures into the spaces of the same days on the official Schedule B.");
  SkippedNote(in, w);
  return w;
}

// Each part of the form is its own section, added in the form's order. Marks that depend on the
// year's credit reduction rates show "?" when those rates are not known, so that an unknown is not
// mistaken for a plain no.
paper::FormWorksheet Worksheet940(const ReportInput& in, const Form940& f) {
  paper::FormWorksheet w;
  w.Title = "Form 940 for " + std::to_string(f.Year);
  w.Heading = Heading(in);
  paper::WorksheetSection part1;
  part1.Title = "Part 1: Tell us about your return";
  part1.Lines = {
      {"1a",
       "If you had to pay state unemployment tax in one state only, enter the state abbreviation",
       {f.Line1a}},
      Check("1b",
            "If you had to pay state unemployment tax in more than one state, you are a "
            "multi-state employer (fill out Schedule A)",
            f.Line1b),
      {"2",
       "If you paid wages in a state that is subject to CREDIT REDUCTION (fill out Schedule A)",
       {f.Line2 ? "X" : (f.RatesKnown ? "" : "?")}}};
  paper::WorksheetSection part2;
  part2.Title = "Part 2: Determine your FUTA tax before adjustments";
  part2.Lines = {Line("3", "Total payments to all employees", f.Line3),
                 Line("4", "Payments exempt from FUTA tax", f.Line4)};
  // The position in `Exempt` is cast to FutaExempt to find the box's name, so the array and the
  // enum must keep the same order. Categories with no amount get no line, and the amount goes into
  // the caption because the form itself has just a check box there.
  for (std::size_t k = 0; k < f.Exempt.size(); ++k)
    if (f.Exempt[k] != 0)
      part2.Lines.push_back({"",
                             std::string("Check ") + FutaExemptBox(static_cast<FutaExempt>(k)) +
                                 " (" + Figure(f.Exempt[k]) + ")",
                             {"X"}});
  for (paper::WorksheetLine l :
       {Line("5", "Total of payments made to each employee in excess of $7,000", f.Line5),
        Line("6", "Subtotal (line 4 + line 5 = line 6)", f.Line6),
        Line("7", "Total taxable FUTA wages (line 3 - line 6 = line 7)", f.Line7),
        Line("8", "FUTA tax before adjustments (line 7 x 0.006 = line 8)", f.Line8)})
    part2.Lines.push_back(std::move(l));
  paper::WorksheetSection part3;
  part3.Title = "Part 3: Determine your adjustments";
  part3.Lines = {
      Line("9",
           "If ALL of the taxable FUTA wages you paid were excluded from state unemployment tax, "
           "multiply line 7 by 0.054",
           f.Line9),
      Line("10",
           "If SOME of the taxable FUTA wages you paid were excluded from state unemployment "
           "tax, OR you paid ANY state unemployment tax late: line 7 of the worksheet",
           f.Line10),
      Line("11", "If credit reduction applies, enter the total from Schedule A (Form 940)",
           f.Line11)};
  paper::WorksheetSection part4;
  part4.Title = "Part 4: Determine your FUTA tax and balance due or overpayment";
  part4.Lines = {
      Line("12", "Total FUTA tax after adjustments (lines 8 + 9 + 10 + 11 = line 12)", f.Line12),
      Line("13", "FUTA tax deposited for the year, including any overpayment applied from a "
                 "prior year",
           f.Line13),
      Line("14", "Balance due (if line 12 is more than line 13, the difference)", f.Line14),
      Line("15", "Overpayment (if line 13 is more than line 12, the difference): check one, "
                 "apply to next return or send a refund",
           f.Line15)};
  paper::WorksheetSection part5;
  part5.Title = "Part 5: Report your FUTA tax liability by quarter only if line 12 is more than "
                "$500";
  static const char* kQuarters[4] = {"16a", "16b", "16c", "16d"};
  static const char* kNames[4] = {"1st quarter (January 1 - March 31)",
                                  "2nd quarter (April 1 - June 30)",
                                  "3rd quarter (July 1 - September 30)",
                                  "4th quarter (October 1 - December 31)"};
  // Part 5 depends on the form's own flag, not on a comparison made here. A quarter with no
  // liability prints blank instead of 0.00, and when the part does not apply a single line says
  // why it is empty.
  if (f.Part5) {
    for (std::size_t q = 0; q < 4; ++q)
      part5.Lines.push_back(f.Quarter[q] == 0 ? paper::WorksheetLine{kQuarters[q], kNames[q], {""}}
                                              : Line(kQuarters[q], kNames[q], f.Quarter[q]));
    part5.Lines.push_back(Line("17", "Total tax liability for the year", f.Line17));
  } else {
    part5.Lines.push_back({"", "Left blank: line 12 is $500 or less", {}});
  }
  w.Sections = {part1, part2, part3, part4, part5};
  w.Notes.push_back("FUTA booked by the paychecks: " + Figure(f.BookedFuta) + ".");
  if (f.Excluded != 0 && f.Line9 == 0)
    w.Notes.push_back("Line 10 takes every state unemployment tax as paid on time (the "
                      "worksheet's line 1 " + Figure(f.Worksheet1) + ", its credit " +
                      Figure(f.WorksheetCredit) + "); if any was paid late, fill the worksheet "
                      "of the instructions yourself.");
  if (!f.RatesKnown)
    w.Notes.push_back("The credit reduction states and rates of " + std::to_string(f.Year) +
                      " are not known to this program: check the official Schedule A (Form 940) "
                      "for the year, or give them with --credit-reduction.");
  if (!f.LedgerRead) w.Notes.push_back("Line 13 holds no deposits: none was recorded.");
  w.Notes.push_back(
      "The figures to copy onto the official Form 940. The type of return, Part 6 (the "
      "third-party designee) and Part 7 (the signature) are yours to fill.");
  SkippedNote(in, w);
  return w;
}

// Lists each state in `ScheduleA`, including those without a reduction, because the X marks where
// state tax had to be paid and not where a credit was reduced.
paper::FormWorksheet WorksheetScheduleA(const ReportInput& in, const Form940& f) {
  paper::FormWorksheet w;
  w.Title = "Schedule A (Form 940) for " + std::to_string(f.Year);
  w.Heading = Heading(in);
  w.Heading.push_back("Multi-State Employer and Credit Reduction Information");
  paper::WorksheetSection s;
  s.Title = "Every state where you had to pay state unemployment tax";
  s.Headers = {"FUTA wages", "Rate", "Reduction"};
  Cents total = 0;
  for (const ScheduleAState& st : f.ScheduleA) {
    // A state with a rate above zero shows its rate and reduction and counts in the total.
    // Otherwise the reduction stays blank, and the rate is blank when the year's rates are known
    // or "?" when they are not.
    if (st.Rate > 0) {
      s.Lines.push_back({"X", Cp437ToUtf8(st.State),
                         {Figure(st.FutaWages), RateText(st.Rate), Figure(st.Reduction)}});
      total += st.Reduction;
    } else {
      s.Lines.push_back(
          {"X", Cp437ToUtf8(st.State), {Figure(st.FutaWages), f.RatesKnown ? "" : "?", ""}});
    }
  }
  s.Lines.push_back({"", "Total credit reduction (line 11 of Form 940)",
                     {"", "", Figure(f.Line9 != 0 ? 0 : total)}});
  w.Sections = {s};
  if (!f.RatesKnown)
    w.Notes.push_back("The credit reduction states and rates of " + std::to_string(f.Year) +
                      " are not known to this program: for a state on the official Schedule A "
                      "of the year, multiply its FUTA wages by its rate.");
  SkippedNote(in, w);
  return w;
}

// Makes the worksheet of one state's list for one quarter. An empty `State` stands for the
// paychecks that had no state table; it drops the state from the title and changes the heading of
// the employee section.
paper::FormWorksheet WorksheetStateWages(const ReportInput& in, const Quarter& q,
                                         const StateWageList& list) {
  paper::FormWorksheet w;
  w.Title = "State unemployment wages for " + std::to_string(q.Year) + ", quarter " +
            std::to_string(q.Number) + (list.State.empty() ? "" : ": " + list.State);
  w.Heading = Heading(in);
  // A company without settings per state: Set Up Company's one State ID, as before; else the
  // state's own unemployment account, the employer's rate and the state's wage base.
  if (in.StateSettings.Entries.empty()) {
    const std::string state_id = Settings(in, SettingsField::StateId);
    if (!state_id.empty()) w.Heading.push_back("State ID: " + state_id);
  } else if (!list.Account.empty()) {
    w.Heading.push_back("Unemployment account: " + Cp437ToUtf8(list.Account));
  }
  // A wage base of zero is taken as not given and left out, while the rate still prints. Both need
  // settings per state; the older single State ID has neither.
  if (!in.StateSettings.Entries.empty() && !list.Rate.empty())
    w.Heading.push_back("Employer SUI rate: " + list.Rate + "%" +
                        (list.Base != 0 ? "   SUI wage base: " + MoneyText(list.Base) : ""));
  paper::WorksheetSection employees;
  employees.Title = list.State.empty() ? "Paychecks without a state table" : "Employees";
  employees.Headers = {"Gross wages", "Taxable wages", "Employee SUI", "Employer SUI"};
  // Rows are numbered from 1 in the order of the list, and the number goes where other worksheets
  // put the form's line number.
  int n = 0;
  for (const StateWageLine& l : list.Lines)
    employees.Lines.push_back(
        {std::to_string(++n),
         Cp437ToUtf8(l.Name) + "   " + ShownSsn(in, l.Ssn),
         {Figure(l.Gross), Figure(l.Taxable), Figure(l.EmployeeSui), Figure(l.EmployerSui)}});
  paper::WorksheetSection totals;
  totals.Title = "Totals";
  totals.Lines = {{"", std::to_string(list.Lines.size()) + " employees", {}},
                  Line("", "Gross wages subject to SUI", list.Total.Gross),
                  Line("", "Wages over the SUI wage base", list.Total.OverBase),
                  Line("", "Taxable wages", list.Total.Taxable),
                  Line("", "Employee SUI withheld", list.Total.EmployeeSui),
                  Line("", "Employer SUI", list.Total.EmployerSui)};
  w.Sections = {employees, totals};
  w.Notes.push_back(
      "The figures for the state's quarterly wage report; the state's own form or "
      "upload says which of them it takes.");
  SkippedNote(in, w);
  return w;
}

// The amounts are taken as they stand from the year's totals, without adding the W-2s up again
// here. W2Pdf prints this page behind the W-2 copies.
paper::FormWorksheet WorksheetW3(const ReportInput& in, const W2Year& w) {
  paper::FormWorksheet f;
  f.Title = "Form W-3 for " + std::to_string(w.Year) + ": Transmittal of Wage and Tax Statements";
  f.Heading = Heading(in);
  const W3Totals& x = w.Totals;
  paper::WorksheetSection boxes;
  boxes.Lines = {
      {"b", "Kind of payer: 941    Kind of employer: None apply", {}},
      {"c", "Total number of Forms W-2", {std::to_string(x.Forms)}},
      {"e", "Employer identification number (EIN): " + Settings(in, SettingsField::FederalId), {}},
      Line("1", "Wages, tips, other compensation", x.Box1),
      Line("2", "Federal income tax withheld", x.Box2),
      Line("3", "Social security wages", x.Box3),
      Line("4", "Social security tax withheld", x.Box4),
      Line("5", "Medicare wages and tips", x.Box5),
      Line("6", "Medicare tax withheld", x.Box6),
      Line("7", "Social security tips", x.Box7),
      Line("8", "Allocated tips", x.Box8),
      Line("10", "Dependent care benefits", x.Box10),
      Line("11", "Nonqualified plans", x.Box11),
      Line("12a", "Deferred compensation", x.Box12a)};
  // An "X" in box 15 means more than one state, so it is spelled out for the reader. Any other
  // value prints as it is.
  const std::string box15 = Cp437ToUtf8(x.Box15);
  boxes.Lines.push_back(
      {"15",
       "State / Employer's state ID number: " +
           (box15 == "X" ? std::string("X (more than one state)") : box15),
       {}});
  boxes.Lines.push_back(Line("16", "State wages, tips, etc.", x.Box16));
  boxes.Lines.push_back(Line("17", "State income tax", x.Box17));
  boxes.Lines.push_back(Line("18", "Local wages, tips, etc.", x.Box18));
  boxes.Lines.push_back(Line("19", "Local income tax", x.Box19));
  f.Sections = {boxes};
  f.Notes.push_back(
      "A W-3 printed on plain paper is not filed: copy these figures onto the official red-ink "
      "Form W-3 (or an approved substitute) that goes to the Social Security Administration with "
      "Copy A of every Form W-2, or file them electronically. Copy A is never printed here.");
  f.Notes.push_back(
      "Copy A and the W-3 are due at the SSA, and Copies B, C and 2 with the employees, by "
      "January 31 of the following year (the next business day when it falls on a weekend or "
      "legal holiday: February 1, 2027 for 2026).");
  SkippedNote(in, f);
  return f;
}

// Fills one employee's form, which paper::W2CopiesOf then turns into a set of copies. W2Pdf calls
// it twice per statement, so it must stay free of side effects for both sets to agree.
paper::W2Form W2FormOf(const ReportInput& in, const W2Year& w, const W2Statement& s) {
  paper::W2Form f;
  f.Year = w.Year;
  f.Ssn = ShownSsn(in, s.Ssn);
  f.Ein = Settings(in, SettingsField::FederalId);
  f.Employer = EmployerLines(in);
  f.Employee.push_back(Cp437ToUtf8(s.Name));
  for (const std::string* line : {&s.Address1, &s.Address2, &s.CityStateZip})
    if (!line->empty()) f.Employee.push_back(Cp437ToUtf8(*line));
  // `Box` is indexed by the printed box number. Boxes 1 to 6 are set even when zero, while box 7
  // is left untouched without tips.
  f.Box[1] = s.Box1;
  f.Box[2] = s.Box2;
  f.Box[3] = s.Box3;
  f.Box[4] = s.Box4;
  f.Box[5] = s.Box5;
  f.Box[6] = s.Box6;
  if (s.Box7 != 0) f.Box[7] = s.Box7;
  for (const auto& [code, amount] : s.Box12) f.Box12.push_back({code, amount});
  f.RetirementPlan = s.RetirementPlan;  // box 13, as the EFW2 file marks it
  for (const W2Amount& a : s.Box14) f.Box14.push_back({Cp437ToUtf8(a.Label), a.Amount});
  f.Box14b = s.Box14b;
  // States and localities share rows by position, and the longer list sets the count. One state
  // and three localities give three rows, with the state fields filled in the first and left at
  // their defaults in the other two. A locality beside a state is therefore not a sign that it
  // lies in that state.
  const std::size_t rows = std::max(s.States.size(), s.Locals.size());
  for (std::size_t i = 0; i < rows; ++i) {
    paper::W2StateRow row;
    if (i < s.States.size()) {
      row.State = s.States[i].Code;
      row.StateId = Cp437ToUtf8(s.States[i].Id);
      row.StateWages = s.States[i].Wages;
      row.StateTax = s.States[i].Tax;
    }
    if (i < s.Locals.size()) {
      row.LocalWages = s.Locals[i].Wages;
      row.LocalTax = s.Locals[i].Tax;
      row.Locality = s.Locals[i].Code;
    }
    f.States.push_back(std::move(row));
  }
  return f;
}

// Two passes over the statements put the employee sets of everyone first and the employer sets
// after them, so the pages to hand out come together. Three statements give six groups, followed
// by the W-3. `check` may be null, and then no page notice or mark is added.
std::string W2Pdf(const ReportInput& in, const W2Year& w, const FormCheck* check) {
  std::vector<std::vector<paper::W2Page>> groups;
  for (const W2Statement& s : w.Statements)
    groups.push_back(paper::W2CopiesOf(W2FormOf(in, w, s), paper::W2Set::kEmployee));
  for (const W2Statement& s : w.Statements)
    groups.push_back(paper::W2CopiesOf(W2FormOf(in, w, s), paper::W2Set::kEmployer));
  paper::PdfPages pdf("Forms W-2 and W-3 for " + std::to_string(w.Year));
  paper::FormWorksheet w3 = WorksheetW3(in, w);
  // The notice and the marks have to be in place before the drawing calls below, because the W-3
  // is drawn from `w3` as it stands at that moment.
  if (check != nullptr) {
    pdf.SetPageNotice(Cp437ToUtf8(check->PageNotice()));
    MarkForced(*check, w3);
  }
  paper::DrawW2Copies(pdf, groups);
  paper::DrawWorksheet(pdf, w3);
  return pdf.Finish();
}

namespace {

// A state program's line on a pay stub: its name, else its label.
std::string ProgramStubName(const PaycheckProgram& p) {
  // StubYearToDate::Add and PayStubOf both take the key of a program from here. If one of them
  // named it differently, the lookup would miss and the year to date would print as zero.
  return p.Name.empty() ? p.Label.Str() : p.Name;
}

}  // namespace

// Adds one paycheck and does no checking of its own: the caller decides that the paycheck counts
// and that it belongs to this employee and year. Gross is the adjusted gross, the same figure the
// stub shows as gross pay.
void StubYearToDate::Add(const PaycheckEvent& e) {
  Gross += e.AdjustedGross;
  Net += e.NetPay;
  Fwh += e.Fwh;
  Swh += e.Swh;
  Lwh1 += e.Lwh1;
  Lwh2 += e.Lwh2;
  Fica += e.Fica;
  Mcare += e.Mcare;
  Sdi += e.Sdi;
  Sui += e.Sui;
  for (const PaycheckProgram& p : e.Programs) Programs[ProgramStubName(p)] += p.Employee;
  // Both lists feed one map, so an account found in both has a single sum. With 20.00 from the
  // employee and 10.00 from the company, each of the two stub lines shows 30.00 for the year. The
  // key is the account text untrimmed, and PayStubOf must look it up in that form.
  for (const auto* list : {&e.EmployeeDeductions, &e.CompanyDeductions})
    for (const PaycheckDeduction& d : *list)
      if (d.Amount != 0) Deductions[d.Account.Str()] += d.Amount;
  // Adjustments of type 'G' are left out because the stub lists them among the earnings, which
  // carry no year to date.
  for (const PaycheckAdjustment& a : e.Adjustments)
    if (a.Value != 0 && a.Type != 'G') NetAdjustments[a.Description] += a.Value;
}

// `ytd` must already include `e`, as the year column is printed from it unchanged. StubsFold adds
// the paycheck first and calls this next; the other way round, a year's first stub would show
// zeros to date.
paper::PayStub PayStubOf(const ReportInput& in, const PaycheckEvent& e, const StubYearToDate& ytd) {
  paper::PayStub s;
  s.Company = EmployerLines(in);
  s.Employee.push_back(Cp437ToUtf8(e.Name));
  // The address comes from the employee's record, not from the paycheck. When no record is found
  // the stub carries the name alone.
  if (const EmployeeRecord* rec = FindEmployeeRecord(in, EmployeeKey(e.Ssn, e.Name)))
    for (EmployeeField f :
         {EmployeeField::Address1, EmployeeField::Address2, EmployeeField::CityStateZip})
      if (!rec->Trimmed(f).empty()) s.Employee.push_back(Cp437ToUtf8(rec->Trimmed(f)));
  s.EmployeeId = "SSN " + ShownSsn(in, e.Ssn);
  s.PayDate = UsDate(e.PayDate);
  s.Period = PeriodName(e.PayPeriod);

  // The hours at each rate, as the pay computation multiplies them (the fraction of a cent
  // dropped); whatever else the gross pay holds is the salary and the commission.
  Cents hourly = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // A rate is skipped when its hours and its rate are both zero. With just one of them set it
    // still gets a line, with zero pay.
    if (e.Hours[i] == 0 && e.Rates[i] == 0) continue;
    // Both factors are in hundredths, so dividing by 100 brings the product back to cents: 33.33
    // hours at 15.25 is 3333 * 1525 / 100 = 50828, or 508.28. Hours become Cents before the
    // multiplication so that the product is formed in that type.
    const Cents pay = Cents{e.Hours[i]} * e.Rates[i] / 100;
    hourly += pay;
    s.Earnings.push_back(
        {"Rate " + std::to_string(i + 1), Hundredths(e.Hours[i]), Hundredths(e.Rates[i]), pay});
  }
  // The remainder keeps the earnings in step with the gross pay: with 1,200.00 gross and 610.00
  // from hours, the extra line shows 590.00. Since salary and commission cannot be told apart in
  // it, they share one line.
  const Cents rest = Cents{e.GrossPay} - hourly;
  if (rest != 0) {
    // A commission base other than zero means commission, and salary hours that do not start with
    // N mean salary. With neither sign the line is still called "Salary", so that the remainder
    // does not vanish from the stub.
    const bool commission = e.CommissionBase != 0;
    const bool salary =
        !e.SalaryHours.empty() && e.SalaryHours.View()[0] != 'N' && e.SalaryHours.View()[0] != 'n';
    std::string name = commission && salary ? "Salary and commission"
                       : commission         ? "Commission"
                                            : "Salary";
    std::string hours = salary || !commission ? std::string(TrimRight(e.SalaryHours.View())) : "";
    std::string rate = commission ? std::string(TrimRight(e.CommissionPct.View())) + "%" : "";
    s.Earnings.push_back({std::move(name), std::move(hours), std::move(rate), rest});
  }
  // Comes after the remainder because these amounts are not part of GrossPay as used above. They
  // lead from it to the adjusted gross printed as gross pay.
  for (const PaycheckAdjustment& a : e.Adjustments)
    if (a.Value != 0 && a.Type == 'G')
      s.Earnings.push_back({Cp437ToUtf8(a.Description), "", "", a.Value});
  if (e.TotalHours != 0) s.TotalHours = Hundredths(e.TotalHours);
  s.Gross = {"Gross pay", e.AdjustedGross, ytd.Gross};

  // A tax stays on the stub when either amount is set. With nothing withheld now but 45.00 earlier
  // in the year, the line still prints; it is dropped when both are zero.
  auto tax = [&](std::string name, Money now, Cents so_far) {
    if (now != 0 || so_far != 0) s.Taxes.push_back({std::move(name), now, so_far});
  };
  tax("Federal income tax", e.Fwh, ytd.Fwh);
  tax("State income tax" + (e.SwhTable.empty() ? "" : " " + e.SwhTable.Str()), e.Swh, ytd.Swh);
  tax("Local tax" + (e.Lwh1Table.empty() ? "" : " " + e.Lwh1Table.Str()), e.Lwh1, ytd.Lwh1);
  // Without a table name the second local tax is called "Local tax 2", to keep it apart from the
  // first.
  tax("Local tax" + (e.Lwh2Table.empty() ? " 2" : " " + e.Lwh2Table.Str()), e.Lwh2, ytd.Lwh2);
  tax("Social security", e.Fica, ytd.Fica);
  tax("Medicare", e.Mcare, ytd.Mcare);
  tax("State disability (SDI)", e.Sdi, ytd.Sdi);
  tax("State unemployment (SUI)", e.Sui, ytd.Sui);
  // Each state program, by its name ("NJ DI"), with what was withheld for it in the year.
  for (const PaycheckProgram& p : e.Programs) {
    const std::string name = ProgramStubName(p);
    // The search uses the name as stored, and the conversion to UTF-8 is for printing alone. A
    // program that is not found counts as zero to date.
    auto it = ytd.Programs.find(name);
    tax(Cp437ToUtf8(name), p.Employee, it == ytd.Programs.end() ? 0 : it->second);
  }
  // Unlike a tax, a deduction appears just when this paycheck took it: one taken earlier in the
  // year and not now gets no line, although its sum is kept.
  for (const auto* list : {&e.EmployeeDeductions, &e.CompanyDeductions})
    for (const PaycheckDeduction& d : *list)
      if (d.Amount != 0) {
        // Trimming is done for the printed name and not for the lookup, since the map's keys keep
        // their padding.
        const std::string account = d.Account.Str();
        auto it = ytd.Deductions.find(account);
        s.Deductions.push_back({Cp437ToUtf8(std::string(TrimRight(account))), d.Amount,
                                it == ytd.Deductions.end() ? 0 : it->second});
      }
  for (const PaycheckAdjustment& a : e.Adjustments)
    if (a.Value != 0 && a.Type != 'G') {
      auto it = ytd.NetAdjustments.find(a.Description);
      s.NetAdjustments.push_back(
          {Cp437ToUtf8(a.Description), a.Value, it == ytd.NetAdjustments.end() ? 0 : it->second});
    }
  // Net pay is the figure the paycheck booked; it is not worked out again from the lines above.
  s.Net = {"Net pay", e.NetPay, ytd.Net};
  return s;
}

namespace {

// The year to date of every employee through each of their paychecks, in journal order, and the
// stubs of the paychecks paid in the days asked for.
class StubsFold : public ReportFold {
 public:
  // Keeps a reference to `in`, so the input must outlive the fold. The days are both inclusive.
  StubsFold(const ReportInput& in, const Date& from, const Date& to)
      : in_(in), from_(from), to_(to) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer&) override {
    // Paychecks that were taken back or voided leave no trace in the sums or among the stubs.
    if (p.Fate != PaycheckFate::kBooked) return;
    const PaycheckEvent& e = *p.Event;
    // A pass may hand over paychecks outside the period asked for, so the years are tested here as
    // well.
    if (e.PayDate.year < from_.year || e.PayDate.year > to_.year) return;
    // The sum is updated before the day is tested, because paychecks earlier in the year count
    // toward later stubs. For stubs of March, those of January and February are added here and go
    // no further.
    StubYearToDate& sums = ytd_[{p.Employee, e.PayDate.year}];
    sums.Add(e);
    const int32_t day = DateKey(e.PayDate);
    // The stub is built at once and keeps its own figures, since the running sums go on growing
    // with later paychecks. Building it after the pass would give each stub the totals of the
    // whole year.
    if (day >= DateKey(from_) && day <= DateKey(to_))
      stubs_.push_back({p.Employee, p.Line, PaycheckStub{e, PayStubOf(in_, e, sums)}});
  }
  // Both containers must be cleared: a pass played again delivers the same paychecks, which would
  // otherwise be summed and listed twice.
  void Restart() override {
    ytd_.clear();
    stubs_.clear();
  }
  // The years of the days (a stub's year to date starts with its year).
  PassPeriod Period() const override {
    // Widens the days to whole years in DateKey form: from 10 March to 20 March 2026 becomes
    // 20260101 to 20261231. Asking for the days alone could start the year's sums too late.
    return {false, from_.year * 10000 + 101, to_.year * 10000 + 1231, false};
  }
  // Carries beside the stub what is needed after the pass: the employee's number to filter by key,
  // and the journal line to order paychecks of the same day.
  struct Found {
    std::size_t Employee = 0;
    int Line = 0;
    PaycheckStub Stub;
  };
  std::vector<Found>& Stubs() { return stubs_; }

 private:
  const ReportInput& in_;
  Date from_, to_;
  // With the year in the key, a range that crosses New Year starts the new year's sums from zero,
  // and a late paycheck dated in the old year still reaches its own sums.
  std::map<std::pair<std::size_t, int>, StubYearToDate> ytd_;  // by employee and year
  std::vector<Found> stubs_;  // in the order their fates were settled
};

}  // namespace

// An empty `key` asks for the stubs of all employees. The filter is applied after the pass, once
// `in.Journal.Employees` is filled and the fold's employee numbers can be turned into keys.
std::vector<PaycheckStub> PayStubs(const ReportInput& in, const Date& from, const Date& to,
                                   const std::string& key) {
  StubsFold fold(in, from, to);
  std::vector<PaycheckStub> out;
  // A failed pass gives an empty list, just as a range without paychecks does; `in.Journal.Error`
  // tells the two apart.
  if (!RunJournalPass(in, {&fold})) return out;
  // By pay date, in journal order within a day.
  std::sort(fold.Stubs().begin(), fold.Stubs().end(), [](const auto& a, const auto& b) {
    // std::sort does not keep the order of equal elements, so the line number has to settle ties
    // between paychecks of the same day.
    const int32_t da = DateKey(a.Stub.Event.PayDate), db = DateKey(b.Stub.Event.PayDate);
    return da != db ? da < db : a.Line < b.Line;
  });
  for (auto& f : fold.Stubs())
    if (key.empty() || in.Journal.Employees[f.Employee].Key == key) out.push_back(std::move(f.Stub));
  return out;
}

// Lists the stubs it is given, in their order, and totals them. The dates go into the heading
// alone and filter nothing, so they should be those the stubs were gathered with.
Report StubsReport(const ReportInput& in, const Date& from, const Date& to,
                   const std::vector<PaycheckStub>& stubs) {
  Report r;
  r.Title = "Pay stubs";
  r.Heading.push_back("Paychecks from " + IsoDate(from) + " to " + IsoDate(to));
  Table t;
  t.Headers = {"Pay date", "Employee", "SSN", "Gross", "Net"};
  Cents gross = 0, net = 0;
  for (const PaycheckStub& s : stubs) {
    const PaycheckEvent& e = s.Event;
    t.Add({TextCell(IsoDate(e.PayDate)), TextCell(e.Name), TextCell(ShownSsn(in, e.Ssn)),
           MoneyCell(e.AdjustedGross), MoneyCell(e.NetPay)});
    // Sums the same adjusted gross and net that the rows show, so the total row agrees with the
    // table.
    gross += e.AdjustedGross;
    net += e.NetPay;
  }
  t.AddTotal({TextCell("Total"),
              TextCell(std::to_string(stubs.size()) + (stubs.size() == 1 ? " stub" : " stubs")),
              TextCell(""), MoneyCell(gross), MoneyCell(net)});
  r.Tables.push_back(std::move(t));
  AddSkippedNote(in, r);
  return r;
}

}  // namespace wl
