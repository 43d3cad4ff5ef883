// Forms W-2 of a year from the journal's booked paychecks, with the W-3 totals, as the 2026
// General Instructions for Forms W-2 and W-3 have the boxes: each employee's boxes worked out as
// a plain struct (what the tests and the EFW2 file read) and then laid out as a report.
//
//   box 1   the wages subject to federal income tax (cash tips included)
//   box 2   federal income tax withheld
//   box 3   social security wages: the part of the wages (without the tips) under the year's
//           wage base, as each paycheck was taxed
//   box 4   social security tax withheld
//   box 5   Medicare wages and tips
//   box 6   Medicare tax withheld
//   box 7   social security tips: the part of the tips under the wage base, after the wages
//   box 12  the deductions' codes with their year totals; A and B the social security and
//           Medicare tax on tips the pay could not cover; TP the cash tips reported; TT the
//           qualified overtime compensation; TA an employer-paid deduction of that code
//   box 13  retirement plan: a deduction to a plan that makes the employee an active participant
//   box 14a the state's insurance and unemployment amounts withheld: a line per state program
//           with the state's own label ("UI/WF/SWF", "DI", "FLI"; a private plan's "DI P.P. #"
//           and number), and Set Up Company's SUI and an employee's own SDI rate as "NJ UI" and
//           "NJ SDI"
//   box 14b the Treasury Tipped Occupation Codes of the tips (at most two, "000" kept)
//   boxes 15-17 each state of the paychecks with the employer's state ID (WAGELINE.STX), its
//           wages and tax; boxes 18-20 each locality
// Boxes 8 (allocated tips), 10 (dependent care) and 11 (nonqualified plans) hold nothing the
// journal records: they are shown as 0.00. Checks written by hand count as paychecks; hand edits
// with each tax's wages and opening balances add to boxes 1 to 6 (box 3 the part of their social
// security wages under the base), 14a and the state and local lines. Boxes 3 and 7 together above
// the year's base make a wrong form: it is named (W2Year::AboveBase), never printed as right.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "reports/report_input.h"
#include "reports/report_pass.h"

namespace wl {

struct FormCheck;  // form_check.h

// The social security wages and tips of one paycheck: the part of its wages under the yearly
// base (t.fica) is its wages first, then its tips (W-2 boxes 3 and 7, Form 941 lines 5a, 5b).
struct SocialSecurityParts {
  Cents Wages = 0;
  Cents Tips = 0;
};
SocialSecurityParts SocialSecuritySplit(const PaycheckEvent& e);

// The social security wage base of a year and the most an employee pays on it (0 when the year
// is not known here).
Cents SocialSecurityWageBase(int year);
Cents SocialSecurityMaxTax(int year);

// The box 12 codes that make the employee an active participant in a retirement plan (box 13):
// 401(k), 403(b), SEP, 501(c)(18)(D), SIMPLE and their Roth contributions; never a 457(b) plan.
bool RetirementCode(const std::string& code);
// The codes the W-3 adds up in box 12a, deferred compensation.
bool DeferredCompensationCode(const std::string& code);

struct W2StateLine {
  std::string Code;  // the state or local table code
  std::string Id;    // boxes 15: the employer's state ID number (empty for a locality)
  Cents Wages = 0;
  Cents Tax = 0;
};

struct W2Amount {
  std::string Label;  // box 14a: "NJ SDI"
  Cents Amount = 0;
};

struct W2Statement {
  std::string Key;
  std::string Ssn;  // in full, for the EFW2 file; reports show the last four digits
  std::string Name;
  std::string Address1, Address2, CityStateZip;  // from WAGELINE.TXT, when the record is there
  Cents Box1 = 0, Box2 = 0, Box3 = 0, Box4 = 0, Box5 = 0, Box6 = 0, Box7 = 0, Box8 = 0, Box10 = 0,
        Box11 = 0;
  std::map<std::string, Cents> Box12;    // by code
  bool RetirementPlan = false;           // box 13
  std::vector<W2Amount> Box14;           // 14a
  std::vector<std::string> Box14b;       // at most two codes
  std::vector<W2StateLine> States;       // boxes 15 to 17
  std::vector<W2StateLine> Locals;       // boxes 18 to 20
  // Changes of the totals in the year that reach no form (a hand edit without each tax's wages,
  // totals from before the journal without opening balances, ...).
  bool ChangedOutsidePaychecks = false;
  std::vector<std::string> Notes;  // what the report says about this employee's form
};

// Boxes 3 and 7 together above the social security wage base of `year` (one the forms know): the
// W-2 is wrong. Neither the W-2s and their copies nor the EFW2 file are made of it.
bool AboveWageBase(const W2Statement& s, int year);

struct W3Totals {
  int64_t Forms = 0;  // box c
  Cents Box1 = 0, Box2 = 0, Box3 = 0, Box4 = 0, Box5 = 0, Box6 = 0, Box7 = 0, Box8 = 0, Box10 = 0,
        Box11 = 0;
  Cents Box12a = 0;   // deferred compensation
  std::string Box15;  // the state and its ID, or "X" for more than one state
  Cents Box16 = 0, Box17 = 0, Box18 = 0, Box19 = 0;
};

struct W2Year {
  int Year = 0;
  std::vector<W2Statement> Statements;  // by name
  W3Totals Totals;
  std::vector<std::string> Warnings;  // a state without the employer's state ID, ...
  // Every statement above the wage base (AboveWageBase), one line each (empty: none).
  std::vector<std::string> AboveBase;
};

class W2Fold : public ReportFold {
 public:
  explicit W2Fold(int year) : year_(year) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override;
  // Hand edits with each tax's wages and opening balances: boxes 1 to 6 as a paycheck's (box 3
  // the part under the wage base), the state and local lines to the employee's own tables.
  void Entered(const EnteredAmounts& a, const JournalPlayer& journal) override;
  void Restart() override { *this = W2Fold(year_); }
  PassPeriod Period() const override { return PassPeriod::Year(year_); }
  void Prefetch(std::size_t employee) const override {
    if (employee < employees_.size()) {
      const char* at = reinterpret_cast<const char*>(&employees_[employee]);
      for (std::size_t b = 0; b < sizeof(Employee); b += 64) __builtin_prefetch(at + b);
    }
  }
  // After the pass (it names the employees from in.Journal and WAGELINE.TXT, and the states'
  // IDs from WAGELINE.STX and Set Up Company).
  W2Year Result(const ReportInput& in) const;
  // The same, the statements moved out of the fold (which holds none after).
  W2Year TakeResult(const ReportInput& in);
  // Just the W-3's totals of those statements (the fold holds none after).
  W3Totals TakeTotals(const ReportInput& in);

 private:
  // Boxes 15 to 20 list each state and locality in the order the year's paychecks, by pay date,
  // first name them: each line keeps the first (date, line, place) that named it. Box 14b's codes
  // likewise.
  struct Order {
    int32_t date = 0;
    int line = 0;
    int slot = 0;
    friend bool operator<(const Order& a, const Order& b) {
      return std::tie(a.date, a.line, a.slot) < std::tie(b.date, b.line, b.slot);
    }
  };
  // A few box 12 codes of the deductions and state and local places are kept in the employee's
  // own slot, off the heap (an employee has one or two of each): a paycheck then touches one
  // place in memory. Those past them go into the statement's own map and lists.
  struct Code {
    ShortText code;
    Cents amount = 0;
  };
  struct Place {
    ShortText code;
    Cents wages = 0, tax = 0;
    Order first;
  };
  // What hand edits and opening balances gave the state and local lines, which name no table:
  // they go to the employee's own tables (WAGELINE.TXT), else to the lines of their paychecks.
  struct HandLines {
    Cents swh_wages = 0, swh = 0, lwh_wages = 0, lwh1 = 0, lwh2 = 0, sdi = 0, sui = 0;
  };
  // The boxes the year's lines add to (the statement's names and addresses come after the pass).
  struct Boxes {
    Cents Box1 = 0, Box2 = 0, Box3 = 0, Box4 = 0, Box5 = 0, Box6 = 0, Box7 = 0;
    std::map<std::string, Cents> Box12;  // by code
    bool RetirementPlan = false;
    std::vector<W2StateLine> States, Locals;
  };
  struct Employee {
    bool paid = false;
    uint8_t codes = 0, states_kept = 0, locals_kept = 0;
    std::array<Code, 3> code;
    std::array<Place, 2> state, local;
    Boxes s;                            // the boxes, and the codes and places past those kept
    std::vector<Order> states, locals;  // of the places in s
    std::vector<std::pair<Order, std::string>> occupations;
    std::map<std::string, Cents> box14;  // by label
    // The state programs' box 14a lines in the order the paychecks first named them: the state,
    // the label (with a private plan, "DI P.P. #" and its number) and the amount withheld.
    struct ProgramLine {
      std::string state, label;
      Cents amount = 0;
    };
    std::vector<ProgramLine> programs;
    Cents social = 0;  // social security wages and tips of the year so far, for the base
    HandLines entered;
  };
  template <class Fold>
  static W2Year Gather(Fold& fold, const ReportInput& in, bool keep_statements = true);
  int year_;
  std::deque<Employee> employees_;
};
W2Year ComputeW2(const ReportInput& in, int year, FormCheck* check = nullptr);
Report ReportW2(const ReportInput& in, const W2Year& w);

// The employer's ID number for a state's boxes 15: the withholding account of the state's line in
// WAGELINE.STX; without a line, Set Up Company's State ID when the company itself is in that
// state (its city line) or pays in one state only. Empty when none is known.
std::string EmployerStateId(const ReportInput& in, const std::string& state, bool one_state);

}  // namespace wl
