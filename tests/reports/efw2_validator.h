// An EFW2 wage file checked as SSA would check it, written from the record layouts of SSA
// Publication 42-007 for tax year 2026 (the positions below were typed from the publication's
// tables, field by field, not taken from the program's code): the length and line
// end of every record, their order, every field of every record by name (money fields
// right-justified digits, blank fields blank), the RT and RU totals against the sums of the RW
// and RO records, the RF count, the names and social security numbers, and SSA's relational
// edits. The tests read the fields of the records by the publication's names through it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wl::test::efw2 {

// Checks a whole wage file held in a string and returns its records together with a list of faults
// in words. Layout gives the field table for a record identifier. Validate first cuts the file
// into records, tests each field by its kind and stores the text under the field's name; then it
// walks the records again for order, sums, counts and the rules between fields. The field names
// tie the two passes together: RT and RU totals are compared with sums kept under the same names.
// A fault is noted and checking goes on, so an empty error list means the file was accepted.
enum class Kind {
  kText,   // left-justified, blank-filled
  kMoney,  // right-justified, zero-filled digits (cents)
  kCount,  // a count: right-justified, zero-filled digits
  kBlank,  // blanks only
};

// One row of a layout. The rows of a record must follow each other without gap or overlap from 1
// to 512, which Validate checks as it reads them.
struct Field {
  // Also the key under which the value is stored, so it must be unique within a layout. That is
  // why the blank fields carry their first position in the name. It has to match letter for letter
  // between RW and RT and between RO and RU, or the sums will not meet their totals.
  const char* name;
  int from, to;  // 1-based positions, both included
  // Decides the check in the first pass: blanks for kBlank, digits for kMoney and kCount. Text
  // fields get no check of their own there beyond the printable characters asked of the whole
  // record.
  Kind kind;
};

// The record layouts. Money fields of RT and RU are named as the RW and RO fields they total.
inline const std::vector<Field>& Layout(std::string_view id) {
  using K = Kind;
  // Built at the first call and kept until the program ends, so the returned references stay
  // valid. std::less<> lets find take the string_view without making a string. Identifying numbers
  // such as the EIN and the social security number are listed as kCount because they need the same
  // test, digits in every position, and are not summed: the sums take kMoney alone. When a field
  // is added or moved, its neighbours must change too, so that each `from` is one more than the
  // `to` before it.
  static const std::map<std::string, std::vector<Field>, std::less<>> layouts = {
      {"RA",
       {{"Record Identifier", 1, 2, K::kText},
        {"Submitter's EIN", 3, 11, K::kCount},
        {"User Identification", 12, 19, K::kText},
        {"Software Vendor Code", 20, 23, K::kText},
        {"Blank 24", 24, 28, K::kBlank},
        {"Resub Indicator", 29, 29, K::kText},
        {"Resub WFID", 30, 35, K::kText},
        {"Software Code", 36, 37, K::kText},
        {"Company Name", 38, 94, K::kText},
        {"Company Location Address", 95, 116, K::kText},
        {"Company Delivery Address", 117, 138, K::kText},
        {"Company City", 139, 160, K::kText},
        {"Company State Abbreviation", 161, 162, K::kText},
        {"Company ZIP Code", 163, 167, K::kText},
        {"Company ZIP Code Extension", 168, 171, K::kText},
        {"Blank 172", 172, 176, K::kBlank},
        {"Company Foreign State/Province", 177, 199, K::kText},
        {"Company Foreign Postal Code", 200, 214, K::kText},
        {"Company Country Code", 215, 216, K::kText},
        {"Submitter Name", 217, 273, K::kText},
        {"Submitter Location Address", 274, 295, K::kText},
        {"Submitter Delivery Address", 296, 317, K::kText},
        {"Submitter City", 318, 339, K::kText},
        {"Submitter State Abbreviation", 340, 341, K::kText},
        {"Submitter ZIP Code", 342, 346, K::kText},
        {"Submitter ZIP Code Extension", 347, 350, K::kText},
        {"Blank 351", 351, 355, K::kBlank},
        {"Submitter Foreign State/Province", 356, 378, K::kText},
        {"Submitter Foreign Postal Code", 379, 393, K::kText},
        {"Submitter Country Code", 394, 395, K::kText},
        {"Contact Name", 396, 422, K::kText},
        {"Contact Phone Number", 423, 437, K::kText},
        {"Contact Phone Extension", 438, 442, K::kText},
        {"Blank 443", 443, 445, K::kBlank},
        {"Contact E-Mail", 446, 485, K::kText},
        {"Blank 486", 486, 488, K::kBlank},
        {"Contact Fax", 489, 498, K::kText},
        {"Blank 499", 499, 499, K::kBlank},
        {"Preparer Code", 500, 500, K::kText},
        {"Blank 501", 501, 512, K::kBlank}}},
      {"RE",
       {{"Record Identifier", 1, 2, K::kText},
        {"Tax Year", 3, 6, K::kCount},
        {"Agent Indicator Code", 7, 7, K::kText},
        {"Employer / Agent EIN", 8, 16, K::kCount},
        {"Agent for EIN", 17, 25, K::kText},
        {"Terminating Business Indicator", 26, 26, K::kText},
        {"Establishment Number", 27, 30, K::kText},
        {"Other EIN", 31, 39, K::kText},
        {"Employer Name", 40, 96, K::kText},
        {"Location Address", 97, 118, K::kText},
        {"Delivery Address", 119, 140, K::kText},
        {"City", 141, 162, K::kText},
        {"State Abbreviation", 163, 164, K::kText},
        {"ZIP Code", 165, 169, K::kText},
        {"ZIP Code Extension", 170, 173, K::kText},
        {"Kind of Employer", 174, 174, K::kText},
        {"Blank 175", 175, 178, K::kBlank},
        {"Foreign State/Province", 179, 201, K::kText},
        {"Foreign Postal Code", 202, 216, K::kText},
        {"Country Code", 217, 218, K::kText},
        {"Employment Code", 219, 219, K::kText},
        {"Tax Jurisdiction Code", 220, 220, K::kText},
        {"Third-Party Sick Pay Indicator", 221, 221, K::kText},
        {"Employer Contact Name", 222, 248, K::kText},
        {"Employer Contact Phone Number", 249, 263, K::kText},
        {"Employer Contact Phone Extension", 264, 268, K::kText},
        {"Employer Contact Fax", 269, 278, K::kText},
        {"Employer Contact E-Mail", 279, 318, K::kText},
        {"Employer Signature PIN", 319, 328, K::kText},
        {"Blank 329", 329, 512, K::kBlank}}},
      {"RW",
       {{"Record Identifier", 1, 2, K::kText},
        {"Social Security Number", 3, 11, K::kCount},
        {"Employee First Name", 12, 26, K::kText},
        {"Employee Middle Name or Initial", 27, 41, K::kText},
        {"Employee Last Name", 42, 61, K::kText},
        {"Suffix", 62, 65, K::kText},
        {"Location Address", 66, 87, K::kText},
        {"Delivery Address", 88, 109, K::kText},
        {"City", 110, 131, K::kText},
        {"State Abbreviation", 132, 133, K::kText},
        {"ZIP Code", 134, 138, K::kText},
        {"ZIP Code Extension", 139, 142, K::kText},
        {"Blank 143", 143, 147, K::kBlank},
        {"Foreign State/Province", 148, 170, K::kText},
        {"Foreign Postal Code", 171, 185, K::kText},
        {"Country Code", 186, 187, K::kText},
        {"Wages, Tips and Other Compensation", 188, 198, K::kMoney},
        {"Federal Income Tax Withheld", 199, 209, K::kMoney},
        {"Social Security Wages", 210, 220, K::kMoney},
        {"Social Security Tax Withheld", 221, 231, K::kMoney},
        {"Medicare Wages and Tips", 232, 242, K::kMoney},
        {"Medicare Tax Withheld", 243, 253, K::kMoney},
        {"Social Security Tips", 254, 264, K::kMoney},
        {"Blank 265", 265, 275, K::kBlank},
        {"Dependent Care Benefits", 276, 286, K::kMoney},
        {"Deferred Compensation Contributions to Section 401(k)", 287, 297, K::kMoney},
        {"Deferred Compensation Contributions to Section 403(b)", 298, 308, K::kMoney},
        {"Deferred Compensation Contributions to Section 408(k)(6)", 309, 319, K::kMoney},
        {"Deferred Compensation Contributions to Section 457(b)", 320, 330, K::kMoney},
        {"Deferred Compensation Contributions to Section 501(c)(18)(D)", 331, 341, K::kMoney},
        {"Blank 342", 342, 352, K::kBlank},
        {"Nonqualified Plan Section 457 Distributions or Contributions", 353, 363, K::kMoney},
        {"Employer Contributions to a Health Savings Account", 364, 374, K::kMoney},
        {"Nonqualified Plan Not Section 457 Distributions or Contributions", 375, 385, K::kMoney},
        {"Nontaxable Combat Pay", 386, 396, K::kMoney},
        {"Blank 397", 397, 407, K::kBlank},
        {"Employer Cost of Premiums for Group Term Life Insurance Over $50,000", 408, 418,
         K::kMoney},
        {"Income from the Exercise of Nonstatutory Stock Options", 419, 429, K::kMoney},
        {"Deferrals Under a Section 409A Nonqualified Deferred Compensation Plan", 430, 440,
         K::kMoney},
        {"Designated Roth Contributions to a Section 401(k) Plan", 441, 451, K::kMoney},
        {"Designated Roth Contributions Under a Section 403(b) Plan", 452, 462, K::kMoney},
        {"Cost of Employer-Sponsored Health Coverage", 463, 473, K::kMoney},
        {"Permitted Benefits Under a Qualified Small Employer Health Reimbursement Arrangement",
         474, 484, K::kMoney},
        {"Blank 485", 485, 485, K::kBlank},
        {"Statutory Employee Indicator", 486, 486, K::kText},
        {"Blank 487", 487, 487, K::kBlank},
        {"Retirement Plan Indicator", 488, 488, K::kText},
        {"Third-Party Sick Pay Indicator", 489, 489, K::kText},
        {"Primary Treasury Tipped Occupation Code", 490, 492, K::kText},
        {"Secondary Treasury Tipped Occupation Code", 493, 495, K::kText},
        {"Blank 496", 496, 512, K::kBlank}}},
      {"RO",
       {{"Record Identifier", 1, 2, K::kText},
        {"Blank 3", 3, 11, K::kBlank},
        {"Allocated Tips", 12, 22, K::kMoney},
        {"Uncollected Employee Tax on Tips (Codes A and B)", 23, 33, K::kMoney},
        {"Medical Savings Account", 34, 44, K::kMoney},
        {"Simple Retirement Account", 45, 55, K::kMoney},
        {"Qualified Adoption Expenses", 56, 66, K::kMoney},
        {"Uncollected Social Security or RRTA Tax on Group Term Life Over $50,000", 67, 77,
         K::kMoney},
        {"Uncollected Medicare Tax on Group Term Life Over $50,000", 78, 88, K::kMoney},
        {"Income Under a Nonqualified Deferred Compensation Plan That Fails Section 409A", 89, 99,
         K::kMoney},
        {"Blank 100", 100, 110, K::kBlank},
        {"Designated Roth Contributions Under a Governmental Section 457(b) Plan", 111, 121,
         K::kMoney},
        {"Income from Qualified Equity Grants Under Section 83(i)", 122, 132, K::kMoney},
        {"Aggregate Deferrals Under Section 83(i) Elections", 133, 143, K::kMoney},
        {"Medicaid Waiver Payments", 144, 154, K::kMoney},
        {"Uncollected Social Security or RRTA Tax on Tips", 155, 165, K::kMoney},
        {"Uncollected Medicare Tax on Tips", 166, 176, K::kMoney},
        {"Nontaxable Sick Pay", 177, 187, K::kMoney},
        {"20% Excise Tax on Excess Golden Parachute Payments", 188, 198, K::kMoney},
        {"Substantiated Employee Business Expense Reimbursements", 199, 209, K::kMoney},
        {"Excludable Moving Expense Reimbursements", 210, 220, K::kMoney},
        {"Trump Account Employer Contributions", 221, 231, K::kMoney},
        {"Cash Tips Reported to the Employer", 232, 242, K::kMoney},
        {"Qualified Overtime Compensation", 243, 253, K::kMoney},
        {"Blank 254", 254, 274, K::kBlank},
        {"Wages Subject to Puerto Rico Tax", 275, 285, K::kMoney},
        {"Commissions Subject to Puerto Rico Tax", 286, 296, K::kMoney},
        {"Allowances Subject to Puerto Rico Tax", 297, 307, K::kMoney},
        {"Tips Subject to Puerto Rico Tax", 308, 318, K::kMoney},
        {"Total Wages, Commissions, Tips and Allowances Subject to Puerto Rico Tax", 319, 329,
         K::kMoney},
        {"Puerto Rico Tax Withheld", 330, 340, K::kMoney},
        {"Retirement Fund Annual Contributions", 341, 351, K::kMoney},
        {"Blank 352", 352, 362, K::kBlank},
        {"Total Wages, Tips and Other Compensation Subject to VI, GU, AS or MP Income Tax", 363,
         373, K::kMoney},
        {"VI, GU, AS or MP Income Tax Withheld", 374, 384, K::kMoney},
        {"Blank 385", 385, 512, K::kBlank}}},
      {"RS",
       {{"Record Identifier", 1, 2, K::kText},
        {"State Code", 3, 4, K::kCount},
        {"Taxing Entity Code", 5, 9, K::kText},
        {"Social Security Number", 10, 18, K::kCount},
        {"Employee First Name", 19, 33, K::kText},
        {"Employee Middle Name or Initial", 34, 48, K::kText},
        {"Employee Last Name", 49, 68, K::kText},
        {"Suffix", 69, 72, K::kText},
        {"Location Address", 73, 94, K::kText},
        {"Delivery Address", 95, 116, K::kText},
        {"City", 117, 138, K::kText},
        {"State Abbreviation", 139, 140, K::kText},
        {"ZIP Code", 141, 145, K::kText},
        {"ZIP Code Extension", 146, 149, K::kText},
        {"Blank 150", 150, 154, K::kBlank},
        {"Foreign State/Province", 155, 177, K::kText},
        {"Foreign Postal Code", 178, 192, K::kText},
        {"Country Code", 193, 194, K::kText},
        {"Optional Code", 195, 196, K::kText},
        {"Reporting Period", 197, 202, K::kText},
        {"State Quarterly Unemployment Insurance Total Wages", 203, 213, K::kMoney},
        {"State Quarterly Unemployment Insurance Total Taxable Wages", 214, 224, K::kMoney},
        {"Number of Weeks Worked", 225, 226, K::kText},
        {"Date First Employed", 227, 234, K::kText},
        {"Date of Separation", 235, 242, K::kText},
        {"Blank 243", 243, 247, K::kBlank},
        {"State Employer Account Number", 248, 267, K::kText},
        {"Blank 268", 268, 273, K::kBlank},
        {"Income Tax State Code", 274, 275, K::kCount},
        {"State Taxable Wages", 276, 286, K::kMoney},
        {"State Income Tax Withheld", 287, 297, K::kMoney},
        {"Other State Data", 298, 307, K::kText},
        {"Tax Type Code", 308, 308, K::kText},
        {"Local Taxable Wages", 309, 319, K::kMoney},
        {"Local Income Tax Withheld", 320, 330, K::kMoney},
        {"State Control Number", 331, 337, K::kText},
        {"Supplemental Data 1", 338, 412, K::kText},
        {"Supplemental Data 2", 413, 487, K::kText},
        {"Blank 488", 488, 512, K::kBlank}}},
      {"RT",
       {{"Record Identifier", 1, 2, K::kText},
        {"Number of RW Records", 3, 9, K::kCount},
        {"Wages, Tips and Other Compensation", 10, 24, K::kMoney},
        {"Federal Income Tax Withheld", 25, 39, K::kMoney},
        {"Social Security Wages", 40, 54, K::kMoney},
        {"Social Security Tax Withheld", 55, 69, K::kMoney},
        {"Medicare Wages and Tips", 70, 84, K::kMoney},
        {"Medicare Tax Withheld", 85, 99, K::kMoney},
        {"Social Security Tips", 100, 114, K::kMoney},
        {"Blank 115", 115, 129, K::kBlank},
        {"Dependent Care Benefits", 130, 144, K::kMoney},
        {"Deferred Compensation Contributions to Section 401(k)", 145, 159, K::kMoney},
        {"Deferred Compensation Contributions to Section 403(b)", 160, 174, K::kMoney},
        {"Deferred Compensation Contributions to Section 408(k)(6)", 175, 189, K::kMoney},
        {"Deferred Compensation Contributions to Section 457(b)", 190, 204, K::kMoney},
        {"Deferred Compensation Contributions to Section 501(c)(18)(D)", 205, 219, K::kMoney},
        {"Blank 220", 220, 234, K::kBlank},
        {"Nonqualified Plan Section 457 Distributions or Contributions", 235, 249, K::kMoney},
        {"Employer Contributions to a Health Savings Account", 250, 264, K::kMoney},
        {"Nonqualified Plan Not Section 457 Distributions or Contributions", 265, 279, K::kMoney},
        {"Nontaxable Combat Pay", 280, 294, K::kMoney},
        {"Cost of Employer-Sponsored Health Coverage", 295, 309, K::kMoney},
        {"Employer Cost of Premiums for Group Term Life Insurance Over $50,000", 310, 324,
         K::kMoney},
        {"Income Tax Withheld by Third-Party Payer", 325, 339, K::kMoney},
        {"Income from the Exercise of Nonstatutory Stock Options", 340, 354, K::kMoney},
        {"Deferrals Under a Section 409A Nonqualified Deferred Compensation Plan", 355, 369,
         K::kMoney},
        {"Designated Roth Contributions to a Section 401(k) Plan", 370, 384, K::kMoney},
        {"Designated Roth Contributions Under a Section 403(b) Plan", 385, 399, K::kMoney},
        {"Permitted Benefits Under a Qualified Small Employer Health Reimbursement Arrangement",
         400, 414, K::kMoney},
        {"Blank 415", 415, 512, K::kBlank}}},
      {"RU",
       {{"Record Identifier", 1, 2, K::kText},
        {"Number of RO Records", 3, 9, K::kCount},
        {"Allocated Tips", 10, 24, K::kMoney},
        {"Uncollected Employee Tax on Tips (Codes A and B)", 25, 39, K::kMoney},
        {"Medical Savings Account", 40, 54, K::kMoney},
        {"Simple Retirement Account", 55, 69, K::kMoney},
        {"Qualified Adoption Expenses", 70, 84, K::kMoney},
        {"Uncollected Social Security or RRTA Tax on Group Term Life Over $50,000", 85, 99,
         K::kMoney},
        {"Uncollected Medicare Tax on Group Term Life Over $50,000", 100, 114, K::kMoney},
        {"Income Under a Nonqualified Deferred Compensation Plan That Fails Section 409A", 115, 129,
         K::kMoney},
        {"Blank 130", 130, 144, K::kBlank},
        {"Designated Roth Contributions Under a Governmental Section 457(b) Plan", 145, 159,
         K::kMoney},
        {"Income from Qualified Equity Grants Under Section 83(i)", 160, 174, K::kMoney},
        {"Aggregate Deferrals Under Section 83(i) Elections", 175, 189, K::kMoney},
        {"Medicaid Waiver Payments", 190, 204, K::kMoney},
        {"Uncollected Social Security or RRTA Tax on Tips", 205, 219, K::kMoney},
        {"Uncollected Medicare Tax on Tips", 220, 234, K::kMoney},
        {"Nontaxable Sick Pay", 235, 249, K::kMoney},
        {"20% Excise Tax on Excess Golden Parachute Payments", 250, 264, K::kMoney},
        {"Substantiated Employee Business Expense Reimbursements", 265, 279, K::kMoney},
        {"Excludable Moving Expense Reimbursements", 280, 294, K::kMoney},
        {"Trump Account Employer Contributions", 295, 309, K::kMoney},
        {"Cash Tips Reported to the Employer", 310, 324, K::kMoney},
        {"Qualified Overtime Compensation", 325, 339, K::kMoney},
        {"Blank 340", 340, 354, K::kBlank},
        {"Wages Subject to Puerto Rico Tax", 355, 369, K::kMoney},
        {"Commissions Subject to Puerto Rico Tax", 370, 384, K::kMoney},
        {"Allowances Subject to Puerto Rico Tax", 385, 399, K::kMoney},
        {"Tips Subject to Puerto Rico Tax", 400, 414, K::kMoney},
        {"Total Wages, Commissions, Tips and Allowances Subject to Puerto Rico Tax", 415, 429,
         K::kMoney},
        {"Puerto Rico Tax Withheld", 430, 444, K::kMoney},
        {"Retirement Fund Annual Contributions", 445, 459, K::kMoney},
        {"Total Wages, Tips and Other Compensation Subject to VI, GU, AS or MP Income Tax", 460,
         474, K::kMoney},
        {"VI, GU, AS or MP Income Tax Withheld", 475, 489, K::kMoney},
        {"Blank 490", 490, 512, K::kBlank}}},
      {"RF",
       {{"Record Identifier", 1, 2, K::kText},
        {"Blank 3", 3, 7, K::kBlank},
        {"Number of RW Records", 8, 16, K::kCount},
        {"Blank 17", 17, 512, K::kBlank}}},
  };
  // Returned for an unknown identifier, since a reference needs something to refer to. Callers
  // recognise the case by the empty list.
  static const std::vector<Field> none;
  auto it = layouts.find(id);
  return it == layouts.end() ? none : it->second;
}

// One record split by its layout. With an unknown identifier Fields stays empty, so Text gives an
// empty string and Number gives -1 for every name.
struct Record {
  std::string Id;
  // The padding is kept: the first name ANN is stored with its 12 blanks. Text and Number remove
  // or interpret it when asked.
  std::map<std::string, std::string> Fields;  // by name, as written
  // A money or count field as a number; -1 when it is not digits.
  int64_t Number(const std::string& name) const {
    // A name that is not in the layout also gives -1, so a misspelt name in a check shows up as a
    // wrong number instead of a zero.
    auto it = Fields.find(name);
    if (it == Fields.end() || it->second.empty()) return -1;
    // Leading zeros need no special care: 00020800000 gives 20800000, which is 208,000.00 in
    // cents. The widest number fields have 15 digits, far within the range of int64_t.
    int64_t v = 0;
    for (char c : it->second) {
      // A blank counts as a non-digit, so a money field left blank gives -1 and not 0.
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    return v;
  }
  // Returns a copy without the blanks at the end. Blanks at the front stay, so text that is not
  // left-justified remains visible. A field of blanks gives an empty string, which the checks
  // below use to mean missing.
  std::string Text(const std::string& name) const {
    auto it = Fields.find(name);
    if (it == Fields.end()) return {};
    std::string v = it->second;
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
  }
};

// Both lists are filled even when the file has faults, so a test can still read the fields of a
// file that was not accepted.
struct Validation {
  // In file order, with unknown records included, so that index 0 is the record the messages call
  // record 1.
  std::vector<Record> Records;
  std::vector<std::string> Errors;
};

// The social security wage base and the most social security tax of tax year 2026.
inline constexpr int64_t kWageBase2026 = 18450000;
// 6.2% of the wage base: 184,500.00 gives 11,439.00, in cents as above. The two constants must
// change together when the tax year does.
inline constexpr int64_t kMaxTax2026 = 1143900;

// Works in two passes because the check of an RT record looks at the record after it, which must
// already be cut and stored. The tax year, the wage base and the layouts all belong to 2026, so a
// file of another year is reported.
inline Validation Validate(const std::string& file) {
  Validation v;
  // Takes the index counted from 0 and writes it counted from 1: the sample year's RT at index 8
  // is reported as record 9.
  auto error = [&](std::size_t record, const std::string& what) {
    v.Errors.push_back("record " + std::to_string(record + 1) + ": " + what);
  };
  // 514 is the 512 characters and the CR LF. A remainder is reported here once and not cut into a
  // record below. An empty file passes this line and is caught at the end by the missing RF.
  if (file.size() % 514 != 0) v.Errors.push_back("the file is not a whole number of records");
  // The condition asks for a complete record with its line end, so the substr and compare below
  // stay within the file. `n` counts the records for the messages.
  for (std::size_t at = 0, n = 0; at + 514 <= file.size(); at += 514, ++n) {
    const std::string bytes = file.substr(at, 512);
    // A wrong line end does not stop the loop. If a byte is missing, all records after it are cut
    // in the wrong place and report faults too, so the first message is the one to look at.
    if (file.compare(at + 512, 2, "\r\n") != 0) error(n, "not followed by CR LF");
    // Catches control characters, including a CR or LF inside a record. Bytes above 127 are caught
    // whether char is signed or not: they are then either negative, below the blank, or greater
    // than the tilde.
    for (char c : bytes)
      if (c < ' ' || c > '~') {
        error(n, "a character that is not printable ASCII");
        // One message per record is enough; a shifted record could otherwise give hundreds.
        break;
      }
    Record r;
    r.Id = bytes.substr(0, 2);
    const std::vector<Field>& layout = Layout(r.Id);
    // The record is still stored further down, without fields, so the numbering of the later
    // records does not change.
    if (layout.empty()) error(n, "unknown record identifier " + r.Id);
    // The position at which the next field must start. This tests the table above, not the file:
    // after a field 20 to 23 the next must start at 24, and an overlap is reported in the same
    // words as a gap.
    int expect = 1;
    for (const Field& f : layout) {
      if (f.from != expect) error(n, std::string("the layout has a gap before ") + f.name);
      expect = f.to + 1;
      // From 1-based positions to offset and length: 188 to 198 becomes substr(187, 11).
      const std::string value = bytes.substr(static_cast<std::size_t>(f.from - 1),
                                             static_cast<std::size_t>(f.to - f.from + 1));
      // A second field of the same name would overwrite the first without a message, so the names
      // must differ within a layout.
      r.Fields[f.name] = value;
      if (f.kind == Kind::kBlank && value.find_first_not_of(' ') != std::string::npos)
        error(n, r.Id + " " + f.name + " is not blank");
      // The test for digits in every position covers the justification as well: a number moved to
      // the left would leave blanks at the end, and a zero amount must be written out in zeros.
      if ((f.kind == Kind::kMoney || f.kind == Kind::kCount) &&
          value.find_first_not_of("0123456789") != std::string::npos)
        error(n, r.Id + " " + f.name + " is not right-justified digits: \"" + value + "\"");
    }
    // The last field ends at 512, so the next expected position is 513. An unknown record has no
    // fields and would fail this for no reason, hence the first condition.
    if (!layout.empty() && expect != 513) error(n, "the layout does not end at 512");
    // `layout` stays usable although `r` is moved from, because it refers to the static table and
    // not to the record.
    v.Records.push_back(std::move(r));
  }

  // The order, the totals, the counts.
  std::map<std::string, int64_t> rw_sums, ro_sums;
  // The first two start again at every RE, because RT and RU total one employer. rw_file runs
  // through the whole file for the count in RF.
  int64_t rw_employer = 0, ro_employer = 0, rw_file = 0;
  // The identifier of the record before, empty at the start of the file; the order is judged from
  // this alone.
  std::string previous;
  bool ended = false, totals = false;
  for (std::size_t n = 0; n < v.Records.size(); ++n) {
    const Record& r = v.Records[n];
    const std::string& id = r.Id;
    // The record is reported and then checked like the others, so it may give further messages.
    if (ended) error(n, "a record after RF");
    // Accepts the record if the one before it is in the list, and otherwise reports the pair, for
    // example "RF after RS". The comparison is by text, because `previous` is a std::string.
    auto after = [&](std::initializer_list<const char*> allowed) {
      for (const char* a : allowed)
        if (previous == a) return;
      error(n, id + " after " + (previous.empty() ? std::string("the start") : previous));
    };
    if (id == "RA") {
      // The empty string matches just at the start of the file, so a second RA, or an RA further
      // down, is reported.
      after({""});
      // Text is read without its padding, so a blank software code arrives as an empty string and
      // is reported like a wrong one.
      const std::string code = r.Text("Software Code");
      if (code != "98" && code != "99") error(n, "Software Code " + code);
      if (r.Text("Submitter Name").empty()) error(n, "no Submitter Name");
      if (r.Text("Contact Name").empty()) error(n, "no Contact Name");
    } else if (id == "RE") {
      // RE may follow the totals of another employer, so one file can hold several employers, each
      // with its own RW records and RT.
      after({"RA", "RT", "RU"});
      if (r.Text("Tax Year") != "2026") error(n, "Tax Year " + r.Text("Tax Year"));
      if (r.Text("Employer Name").empty()) error(n, "no Employer Name");
      if (r.Text("Delivery Address").empty() || r.Text("City").empty())
        error(n, "no employer delivery address or city");
      // Sums left over from the employer before would make the next RT look wrong. rw_file is left
      // alone because RF counts all employers.
      rw_sums.clear();
      ro_sums.clear();
      rw_employer = ro_employer = 0;
      totals = false;
    } else if (id == "RW") {
      // RS is not required, so an RW may follow another RW directly. At least the RE must have
      // come before.
      after({"RE", "RW", "RO", "RS"});
      ++rw_employer;
      ++rw_file;
      // A name seen for the first time starts at zero in the map. In the sample year the wages add
      // up to 24000000 cents, which the RT record must repeat. A field that is not digits adds -1,
      // so one bad field can also lead to a message about the total.
      for (const Field& f : Layout("RW"))
        if (f.kind == Kind::kMoney) rw_sums[f.name] += r.Number(f.name);
      // Names: A to Z, blank, hyphen and apostrophe; first and last name required.
      for (const char* name : {"Employee First Name", "Employee Middle Name or Initial",
                               "Employee Last Name", "Suffix"}) {
        // The end padding is gone, but blanks inside stay and are allowed, as in ANN DE LA. An
        // empty middle name or suffix passes, since there is no character to object to. Periods
        // and lower-case letters are reported.
        const std::string t = r.Text(name);
        if (t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ -'") != std::string::npos)
          error(n, std::string(name) + " \"" + t + "\"");
      }
      // Needed apart from the test above, which lets empty text through.
      if (r.Text("Employee First Name").empty() || r.Text("Employee Last Name").empty())
        error(n, "no first or last name");
      // A social security number SSA issues (zeros: applied for).
      const std::string ssn = r.Text("Social Security Number");
      if (ssn != "000000000" &&
          (ssn.substr(0, 3) == "000" || ssn.substr(0, 3) == "666" || ssn[0] == '9' ||
           ssn.substr(3, 2) == "00" || ssn.substr(5) == "0000"))
        error(n, "social security number " + ssn);
      // SSA's relational edits.
      const int64_t w3 = r.Number("Social Security Wages"),
                    t4 = r.Number("Social Security Tax Withheld"),
                    w5 = r.Number("Medicare Wages and Tips"),
                    t6 = r.Number("Medicare Tax Withheld"), w7 = r.Number("Social Security Tips");
      // Equal amounts pass: wages of 46,000.00 and tips of 4,000.00 against Medicare wages of
      // 50,000.00.
      if (w5 < w3 + w7) error(n, "Medicare wages and tips below social security wages and tips");
      // Tips count as well as wages, so tax withheld from an employee who had tips alone is
      // accepted.
      if (t4 > 0 && w3 + w7 == 0) error(n, "social security tax without wages");
      if (t6 > 0 && w5 == 0) error(n, "Medicare tax without wages");
      // Wages and tips share one base, so they are added before the comparison. Exactly 184,500.00
      // passes, which an employee who reached the cap needs.
      if (w3 + w7 > kWageBase2026) error(n, "social security wages and tips above the base");
      // Tests the maximum alone; the tax is not compared with 6.2% of the wages in the record.
      if (t4 > kMaxTax2026) error(n, "social security tax above its maximum");
      // A blank indicator is an error too: no must be written as 0.
      for (const char* ind : {"Statutory Employee Indicator", "Retirement Plan Indicator",
                              "Third-Party Sick Pay Indicator"})
        if (r.Text(ind) != "0" && r.Text(ind) != "1") error(n, std::string(ind));
      if (r.Text("Primary Treasury Tipped Occupation Code").empty() &&
          !r.Text("Secondary Treasury Tipped Occupation Code").empty())
        error(n, "a secondary occupation code without a primary one");
    } else if (id == "RO") {
      // RO has no social security number, as its positions 3 to 11 are blank, so standing directly
      // after an RW is what ties it to an employee. An RS between the two would break that tie.
      after({"RW"});
      ++ro_employer;
      // Collected under the RO names for the RU record, just as the RW amounts are for RT.
      for (const Field& f : Layout("RO"))
        if (f.kind == Kind::kMoney) ro_sums[f.name] += r.Number(f.name);
      // The field keeps its positions 23 to 33 in the layout; codes A and B are reported
      // separately at 155 and 166. A field that is not digits gives -1 and so is reported here
      // too.
      if (r.Number("Uncollected Employee Tax on Tips (Codes A and B)") != 0)
        error(n, "the combined field of codes A and B is not zero (retired after 2025)");
      if (r.Number("Cash Tips Reported to the Employer") > 0 &&
          v.Records[n - 1].Text("Primary Treasury Tipped Occupation Code").empty())
        error(n, "cash tips without a tipped occupation code");
    } else if (id == "RS") {
      // RS may follow RS because an employee can have more than one state. Its amounts are not
      // added up here, since no total record repeats them.
      after({"RW", "RO", "RS"});
    } else if (id == "RT") {
      // RE is not in the list, so an employer without a single RW is reported.
      after({"RW", "RO", "RS"});
      totals = true;
      if (r.Number("Number of RW Records") != rw_employer) error(n, "RT's count of RW records");
      // The field at 325, income tax withheld by a third-party payer, is the one RT amount without
      // an RW field of the same name. It has no sum to be compared with and is left out; its
      // digits were still checked in the first pass.
      for (const Field& f : Layout("RT"))
        if (f.kind == Kind::kMoney && f.from != 325 && r.Number(f.name) != rw_sums[f.name])
          error(n, std::string("RT ") + f.name + " is not the sum of the RW records");
      // RU must be there exactly when the employer has RO records. The two tests look one record
      // ahead: an RU too many is reported under its own number, a missing one under the number of
      // RT. The index is compared with the size first, so an RT at the end of the file is handled.
      if (ro_employer == 0 && n + 1 < v.Records.size() && v.Records[n + 1].Id == "RU")
        error(n + 1, "an RU record without RO records");
      if (ro_employer != 0 && (n + 1 >= v.Records.size() || v.Records[n + 1].Id != "RU"))
        error(n, "RO records without their RU record");
    } else if (id == "RU") {
      after({"RT"});
      // Counts the RO records since the last RE. Since ro_employer starts again there, an employer
      // without tips does not inherit a count.
      if (r.Number("Number of RO Records") != ro_employer) error(n, "RU's count of RO records");
      // Every RU amount has an RO field of the same name, so no field is left out as it is for RT.
      for (const Field& f : Layout("RU"))
        if (f.kind == Kind::kMoney && r.Number(f.name) != ro_sums[f.name])
          error(n, std::string("RU ") + f.name + " is not the sum of the RO records");
    } else if (id == "RF") {
      // RF must come after a total record, so a file cut off after the employees and closed with
      // RF is reported.
      after({"RT", "RU"});
      ended = true;
      // Compared with the count over all employers. For one employer it equals the number in RT;
      // for two with 3 and 2 employees it must be 5.
      if (r.Number("Number of RW Records") != rw_file) error(n, "RF's count of RW records");
    }
    // Set for unknown identifiers as well. They are in none of the lists, so a known record that
    // follows one is reported too.
    previous = id;
  }
  // Covers a file that was cut off and also an empty one, which has no record to attach a number
  // to.
  if (!ended) v.Errors.push_back("no RF record at the end");
  (void)totals;
  // The records go back with the errors, so a caller can read fields by name without cutting the
  // file again.
  return v;
}

}  // namespace wl::test::efw2
