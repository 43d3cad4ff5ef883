// Employee records written before the record extensions existed (their former reserved bytes
// all zero) must pay exactly as they always did. tests/tax/data/existing_records_pay.txt holds the
// federal withholding, social security and Medicare that the program computed for a grid of such
// records with the shipped 2026 tables before Form W-4 2020-or-later support was added; every
// case is computed again here, as the record was and with blank W-4 fields (a form from 2019 or
// earlier), with a deduction after tax, and must give the same three amounts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/settings_file.h"
#include "tax/compute_pay.h"
#include "tax_test_support.h"

namespace wl {
namespace {

using F = EmployeeField;
using P = PayEntry;

std::filesystem::path GoldenFile() {
  return std::filesystem::path(__FILE__).parent_path() / "data" / "existing_records_pay.txt";
}

// One record of the grid: a pay period, a filing status, allowances, this pay's wages (hours at
// 1.00), the year's wages before it, and the extra withholding.
struct GridCase {
  char period;
  std::string status, allowances, wages, ytd, extra;
  std::string Key() const {
    std::ostringstream out;
    out << period << " [" << status << "] " << allowances << " " << wages << " [" << ytd << "] ["
        << extra << "]";
    return out.str();
  }
};

std::vector<GridCase> Grid() {
  struct Wage {
    const char* wages;
    const char* ytd;
  };
  const Wage wages[] = {{"150.00", ""},
                        {"873.45", ""},
                        {"2500.00", "60000.00"},
                        {"9876.54", "199000.00"}};  // crosses the wage base and 200,000.00
  std::vector<GridCase> grid;
  for (char period : std::string_view("DWBSMQY"))
    for (const char* status : {"S", "M", "H", " "})
      for (const char* allowances : {"0", "3", "10"})
        for (const Wage& w : wages)
          for (const char* extra : {"", "12.50"})
            grid.push_back({period, status, allowances, w.wages, w.ytd, extra});
  return grid;
}

struct ShippedPay {
  taxtest::TaxMachine x;
  TextScreen screen{x.m()};
  FormSlots entries{};
  CompanySettings settings = DefaultSettings();
  PayResult r;

  ShippedPay() {
    DetectVideo(screen);
    EXPECT_TRUE(x.Load(taxtest::ShippedTaxFile()));
    entries[static_cast<std::size_t>(P::Adjust1GrossNet)].value = "G";
    entries[static_cast<std::size_t>(P::Adjust2GrossNet)].value = "G";
  }

  // "FWH FICA MCARE" in cents for the record.
  std::string Amounts(const EmployeeRecord& e, const GridCase& c) {
    entries[static_cast<std::size_t>(P::Rate1Hours)].value = c.wages;
    PayContext ctx{x.m(), screen, x.tax, entries, e, settings, r};
    ComputePay(ctx);
    return std::to_string(r.FwhAmount) + " " + std::to_string(r.FicaAmount) + " " +
           std::to_string(r.McareAmount);
  }
};

// A record as an older program left it: made from the template (whose former reserved bytes are
// zero), with the case's fields.
EmployeeRecord OldRecord(const GridCase& c) {
  EmployeeRecord e = TemplateRecord();
  ApplyNewEmployeeSettings(e, "01/05/26");
  e.Set(F::FullName, "Old Record");
  e.Set(F::PayRate1, "1.00");
  e.Set(F::PayPeriod, std::string(1, c.period));
  e.Set(F::FwhFilingStatus, c.status);
  e.Set(F::FwhExemptions, c.allowances);
  e.Set(F::FwhExtra, c.extra);
  e.Set(F::YtdGross, c.ytd);
  return e;
}

TEST(ExistingRecords, PayEveryGridCaseExactlyAsBefore) {
  std::vector<GridCase> grid = Grid();
  ShippedPay pay;

  std::ifstream in(GoldenFile());
  ASSERT_TRUE(in) << GoldenFile();
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  ASSERT_EQ(lines.size(), grid.size());

  for (std::size_t i = 0; i < grid.size(); ++i) {
    const GridCase& c = grid[i];
    EmployeeRecord e = OldRecord(c);
    EXPECT_EQ(c.Key() + " = " + pay.Amounts(e, c), lines[i]);
    // The same record once the Form W-4 screen has stored a 2019-or-earlier form in it.
    e.Set(F::W4Form, " ");
    e.Set(F::W4Step2, "N");
    for (F f : {F::W4Step3, F::W4Step4a, F::W4Step4b}) e.Set(f, "");
    EXPECT_EQ(c.Key() + " = " + pay.Amounts(e, c), lines[i]) << "with blank W-4 fields";
    // A deduction after every tax, as every older record's is, and once the Pre-tax Deductions
    // sub-screen has stored it so (mask 0, a blank W-2 code).
    e.Set(F::EmployeeDed1, "25.00");
    e.Set(F::EmployeeDed1Acct, "MED");
    EXPECT_EQ(c.Key() + " = " + pay.Amounts(e, c), lines[i]) << "with a deduction after tax";
    e.SetWord(F::Ded1TaxMask, 0);
    e.Set(F::Ded1W2Code, "");
    EXPECT_EQ(c.Key() + " = " + pay.Amounts(e, c), lines[i]) << "as the sub-screen stores it";
  }
}

}  // namespace
}  // namespace wl
