// Forms W-2 of a year from the journal's booked paychecks, with the W-3 totals: each employee's
// boxes worked out as a plain struct (what the tests check) and then laid out as a report.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "reports/report_input.h"
#include "reports/report_pass.h"

namespace wl {

struct FormCheck;  // form_check.h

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
  bool ChangedOutsidePaychecks = false;  // hand edits or other totals changes in the year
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
};
class W2Fold : public ReportFold {
 public:
  explicit W2Fold(int year) : year_(year) {}
  void Paycheck(const SettledPaycheck& p, const JournalPlayer& journal) override;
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
  struct Employee {
    bool paid = false;
    W2Statement s;
    std::vector<Order> states, locals;
  };
  int year_;
  std::vector<Employee> employees_;
};
W2Year ComputeW2(const ReportInput& in, int year, FormCheck* check = nullptr);
Report ReportW2(const ReportInput& in, const W2Year& w);

}  // namespace wl
