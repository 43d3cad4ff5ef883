// The employer's returns from the journal's booked paychecks: Form 941 for a quarter, Form 940
// for a year, the W-2 of each employee with the W-3 totals, and the state's quarterly wage list.
// Each is worked out as a plain struct of the form's lines (what the tests check) and then laid
// out as a report.
#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "reports/report_input.h"
#include "reports/report_pass.h"

namespace wl {

// Rates and bases fixed by federal law for these forms (tenths of a percent, cents).
inline constexpr int64_t kSocialSecurityCombinedPerMille = 124;  // 12.4 %
inline constexpr int64_t kMedicareCombinedPerMille = 29;         // 2.9 %
inline constexpr int64_t kAdditionalMedicarePerMille = 9;        // 0.9 %
inline constexpr Cents kAdditionalMedicareThreshold = 20000000;  // 200,000.00 in a year
inline constexpr Cents kFutaWageBase = 700000;                   // 7,000.00 per employee
inline constexpr int64_t kFutaNetPerMille = 6;                   // 0.6 % after the state credit

// Rate in tenths of a percent applied to cents, rounded to the cent (half up).
Cents PerMille(Cents base, int64_t per_mille);

// The social security wage base of a year as the Social Security Administration announced it
// (2017 to 2026); 0 for a year the table does not hold, whose forms are then not checked
// against a base.
Cents SocialSecurityWageBase(int year);

// The part of a change of an employee's wages of a tax that lies under a yearly base, given the
// wages of the year before the change (`subject`, raised by the change): what the change does to
// the wages under the base. A base of 0 is none.
Cents UnderBaseChange(Cents& subject, Cents change, Cents base);

struct Form941 {
  Quarter Period;
  int64_t Line1 = 0;  // employees paid for the pay period that includes the 12th of the last month
  Cents Line2 = 0;    // wages, tips and other compensation
  Cents Line3 = 0;    // federal income tax withheld
  Cents Line5aWages = 0, Line5aTax = 0;  // taxable social security wages
  Cents Line5bTips = 0, Line5bTax = 0;   // taxable social security tips (none)
  Cents Line5cWages = 0, Line5cTax = 0;  // taxable Medicare wages and tips
  Cents Line5dWages = 0, Line5dTax = 0;  // wages subject to Additional Medicare Tax withholding
  Cents Line5e = 0;
  Cents Line6 = 0;
  Cents Line7 = 0;  // fractions of cents: what was withheld and owed less line 5e
  Cents Line10 = 0;
  Cents Line12 = 0;
  std::array<Cents, 3> Month{};  // line 16: the tax liability of each month
  // What the paychecks booked: employee and employer shares of social security and Medicare.
  Cents BookedFica = 0, BookedMcare = 0, BookedCompanyFica = 0, BookedCompanyMcare = 0;
  // The amounts entered by hand (year-to-date totals with each tax's wages, opening balances)
  // that the quarter's lines hold, one line of text each in journal order: they count on the
  // day they were entered, whatever quarter they were paid in.
  std::vector<std::string> Entered;
};
// Form 941 of a quarter as a fold. Additional Medicare Tax is figured on each employee's
// Medicare wages of the year in pay-date order; the part above 200,000.00 that falls in the
// quarter is what the year's wages reach by its end above what they had reached before it, so
// the fold keeps two sums per employee.
class Form941Fold : public ReportFold {
 public:
  explicit Form941Fold(const Quarter& q);
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override;
  void Entered(const EnteredAmounts& a, const JournalPlayer& journal) override;
  void Restart() override { *this = Form941Fold(form_.Period); }
  Form941 Result() const;

 private:
  struct Employee {
    Cents before = 0;  // Medicare wages of the year's earlier quarters
    Cents during = 0;  // and of this one
    Cents social = 0;  // social security wages of the year so far, for the base
    bool twelfth = false;
  };
  Form941 form_;
  int64_t twelfth_ = 0;
  std::vector<Employee> employees_;
  std::vector<std::pair<int, std::string>> notes_;
};
Form941 Compute941(const ReportInput& in, const Quarter& q);
Report Report941(const ReportInput& in, const Form941& f);

struct Form940 {
  int Year = 0;
  Cents Line3 = 0;                 // total payments to all employees
  Cents Line4 = 0;                 // payments exempt from FUTA tax
  Cents Line5 = 0;                 // payments made to each employee in excess of 7,000.00
  Cents Line6 = 0;                 // lines 4 + 5
  Cents Line7 = 0;                 // total taxable FUTA wages
  Cents Line8 = 0;                 // FUTA tax before adjustments
  std::array<Cents, 4> Quarter{};  // line 16: the FUTA liability of each quarter
  Cents Line17 = 0;
  Cents BookedFuta = 0;  // what the paychecks booked
};
Form940 Compute940(const ReportInput& in, int year);
Report Report940(const ReportInput& in, const Form940& f);

struct W2StateLine {
  std::string Code;  // the state or local table code
  Cents Wages = 0;
  Cents Tax = 0;
};

struct W2Statement {
  std::string Key;
  std::string Ssn;  // in full, for the EFW2 file; reports show the last four digits
  std::string Name;
  std::string Address1, Address2, CityStateZip;  // from WAGELINE.TXT, when the record is there
  Cents Box1 = 0, Box2 = 0, Box3 = 0, Box4 = 0, Box5 = 0, Box6 = 0;
  std::map<std::string, Cents> Box12;    // by code
  std::vector<W2StateLine> States;       // boxes 15 to 17
  std::vector<W2StateLine> Locals;       // boxes 18 to 20
  bool ChangedOutsidePaychecks = false;  // totals changes in the year that reach no form
  // Box 3 above the year's social security wage base (0: none found): the form is wrong and is
  // not printed until the journal is mended.
  Cents SocialSecurityBase = 0;
  bool AboveBase() const { return SocialSecurityBase != 0 && Box3 > SocialSecurityBase; }
};

struct W3Totals {
  int64_t Forms = 0;  // box c
  Cents Box1 = 0, Box2 = 0, Box3 = 0, Box4 = 0, Box5 = 0, Box6 = 0;
  Cents Box12a = 0;  // deferred compensation (codes D, E, F, G, H, S)
  Cents Box16 = 0, Box17 = 0, Box18 = 0, Box19 = 0;
};

struct W2Year {
  int Year = 0;
  std::vector<W2Statement> Statements;  // by name
  W3Totals Totals;
  // Every statement whose box 3 lies above the base, one line each (empty: none).
  std::vector<std::string> AboveBase;
};
class W2Fold : public ReportFold {
 public:
  explicit W2Fold(int year) : year_(year) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override;
  void Entered(const EnteredAmounts& a, const JournalPlayer& journal) override;
  void Restart() override { *this = W2Fold(year_); }
  // After the pass (it names the employees from in.Journal and WAGELINE.TXT).
  W2Year Result(const ReportInput& in) const;

 private:
  // Boxes 15 to 20 list each state and locality in the order the year's paychecks, by pay date,
  // first name them: each line keeps the first (date, line, place) that named it.
  struct Order {
    int32_t date = 0;
    int line = 0;
    int slot = 0;
    friend bool operator<(const Order& a, const Order& b) {
      return std::tie(a.date, a.line, a.slot) < std::tie(b.date, b.line, b.slot);
    }
  };
  // What hand edits and opening balances gave the state and local lines, which name no table:
  // they go to the employee's own tables (WAGELINE.TXT), else to the lines of their paychecks.
  struct HandLines {
    Cents swh_wages = 0, swh = 0, lwh_wages = 0, lwh1 = 0, lwh2 = 0;
  };
  struct Employee {
    bool paid = false;
    W2Statement s;
    std::vector<Order> states, locals;
    Cents social = 0;  // social security wages of the year so far, for the base
    HandLines entered;
  };
  int year_;
  std::vector<Employee> employees_;
};
W2Year ComputeW2(const ReportInput& in, int year);
Report ReportW2(const ReportInput& in, const W2Year& w);

struct StateWageLine {
  std::string Key, Ssn, Name;
  Cents Gross = 0;     // wages subject to SUI
  Cents OverBase = 0;  // the part above the SUI wage base
  Cents Taxable = 0;
  Cents EmployeeSui = 0, EmployerSui = 0;
};
struct StateWageList {
  std::string State;  // the state table code of the paychecks; empty when they have none
  std::vector<StateWageLine> Lines;
  StateWageLine Total;
};
std::vector<StateWageList> ComputeStateWages(const ReportInput& in, const Quarter& q);
Report ReportStateWages(const ReportInput& in, const Quarter& q,
                        const std::vector<StateWageList>& lists);

}  // namespace wl
