// The certificate lines beyond the record, as the shipped state and local tables read them
// through ComputePay, and their refusal by name when none of the employee's tables reads them.
#include "tax/certificate_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "data/settings_file.h"
#include "tax/compute_pay.h"
#include "tax/tax_program.h"
#include "tax/tax_table.h"
#include "tax_test_support.h"

namespace wl {
namespace {

using F = EmployeeField;

std::size_t LineOf(std::string_view key) {
  for (std::size_t i = 0; i < kCertificateLineCount; ++i)
    if (CertificateLines()[i].Key == key) return i;
  ADD_FAILURE() << "no line " << key;
  return 0;
}

TEST(CertificateLines, ValuesAsTypedOrKept) {
  struct Case {
    std::string_view key, text;
    bool ok;
    int32_t value;
    bool given;
  } cases[] = {
      {"il.line2", "", true, 0, false},
      {"il.line2", "2", true, 2, true},
      {"il.line2", "0", true, 0, true},
      {"il.line2", "5", false, 0, false},
      {"il.line2", "1.5", false, 0, false},
      {"in.dependents", " 12 ", true, 12, true},
      {"in.dependents", "-1", false, 0, false},
      {"ct.nocert", "Y", true, 1, true},
      {"ct.nocert", "N", true, 0, false},
      {"ct.nocert", "X", false, 0, false},
      {"ct.reduced", "12.5", true, 1250, true},
      {"ct.reduced", "12.505", false, 0, false},
      {"nyc.extra", "9999.99", true, 999999, true},
      {"nyc.extra", "10000", false, 0, false},
      {"yonkers.extra", "abc", false, 0, false},
      {"nyc.allowances", "0", true, 0, true},
  };
  for (const Case& c : cases) {
    int32_t value = -1;
    bool given = true;
    EXPECT_EQ(ParseCertificateValue(CertificateLines()[LineOf(c.key)], c.text, value, given), c.ok)
        << c.key << " " << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.key << " " << c.text;
    EXPECT_EQ(given, c.given) << c.key << " " << c.text;
  }
  EmployeeExtras e;
  e.Set("in.adopted", "2");
  e.Set("ct.reduced", "x");
  CertificateValues v;
  std::size_t bad = 99;
  EXPECT_FALSE(ReadCertificateValues(e, v, &bad));
  EXPECT_EQ(bad, LineOf("ct.reduced"));
  e.Set("ct.reduced", "");
  ASSERT_TRUE(ReadCertificateValues(e, v));
  EXPECT_EQ(v.Given, 1u << LineOf("in.adopted"));
  EXPECT_EQ(v.Values[LineOf("in.adopted")], 2);
}

// Which lines each shipped table's steps read: the form it stands for, and no other's.
TEST(CertificateLines, EachShippedTableReadsItsOwnFormsLines) {
  auto lines = [](std::initializer_list<std::string_view> keys) {
    uint16_t mask = 0;
    for (std::string_view k : keys) mask = static_cast<uint16_t>(mask | (1u << LineOf(k)));
    return mask;
  };
  struct Case {
    const char* code;
    uint16_t read;
  } cases[] = {
      {"IL", lines({"il.line2"})},
      {"IN", lines({"in.dependents", "in.firstyear", "in.adopted", "in.countyextra"})},
      {"CT", lines({"ct.nocert", "ct.reduced"})},
      {"28", lines({"nyc.allowances", "nyc.extra"})},
      {"08", lines({"yonkers.extra"})},
      {"NY", 0},
      {"PA", 0},
      {"CA", 0},
  };
  for (const Case& c : cases) {
    const TaxTable& t = taxtest::ShippedTables().at(c.code);
    const bool program = t.Kind == TaxKind::kStateProgram || t.Kind == TaxKind::kLocalProgram;
    EXPECT_EQ(program ? CertificateLinesRead(t.Program) : 0, c.read) << c.code;
  }
}

// An employee paid weekly through ComputePay with the shipped tables, with certificate lines.
struct CertificatePay : taxtest::ShippedPayRig {
  CertificatePay() {
    e.Set(F::PayRate1, "1.00");
    e.Set(F::PayPeriod, "W");
    e.Set(F::FwhFilingStatus, "S");
  }
  // The lines given as key and text.
  PayResult& Pay(const char* wages, const char* state, const char* status, const char* exemptions,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> lines = {},
                 const char* local = "") {
    entries[static_cast<std::size_t>(PayEntry::Rate1Hours)].value = wages;
    e.Set(F::SwhTable, state);
    e.Set(F::SwhFilingStatus, status);
    e.Set(F::SwhExemptions, exemptions);
    e.Set(F::Lwh1Table, local);
    EmployeeExtras extras;
    for (const auto& [key, text] : lines) extras.Set(key, text);
    PayContext ctx = Context();
    ctx.PayDate = 20261222;
    EXPECT_TRUE(ReadCertificateValues(extras, ctx.Certificate));
    ComputePay(ctx);
    return r;
  }
};

TEST(CertificateLines, TheStateTablesTakeTheirLines) {
  struct Case {
    const char* what;
    const char* wages;
    const char* state;
    const char* status;
    const char* exemptions;
    std::initializer_list<std::pair<std::string_view, std::string_view>> lines;
    Money swh;
  } cases[] = {
      // (41,600.00 - 2 x 2,925.00 - 2 x 1,000.00) x 4.95 % / 52 = 32.127
      {"IL line 2", "800", "IL", "S", "2", {{"il.line2", "2"}}, 3213},
      // (41,600.00 - 5,850.00) x 4.95 % / 52 = 34.031, as before
      {"IL without it", "800", "IL", "S", "2", {}, 3403},
      // 800.00 less 96.15 (5 x 1,000 / 52) and 86.54, 28.85, 115.38, each rounded: 473.08 x 2.95 %
      {"IN all kinds",
       "800",
       "IN",
       "S",
       "5",
       {{"in.dependents", "3"}, {"in.firstyear", "1"}, {"in.adopted", "2"}},
       1396},
      // 800.00 - 96.15 = 703.85 x 2.95 % = 20.76, as before
      {"IN personal only", "800", "IN", "S", "5", {}, 2076},
      {"IN line 10", "800", "IN", "S", "5", {{"in.countyextra", "4.00"}}, 2476},
      {"CT no CT-W4", "1000", "CT", "D", "0", {{"ct.nocert", "Y"}}, 6990},
      // Code D on 52,000.00: the graduated schedule with no exemption and no credit, as before.
      {"CT code D", "1000", "CT", "D", "0", {}, 4106},
      {"CT line 3", "1000", "CT", "D", "0", {{"ct.reduced", "10.00"}}, 3106},
      {"CT line 3 above the tax", "1000", "CT", "D", "0", {{"ct.reduced", "50.00"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CertificatePay pay;
    const PayResult& r = pay.Pay(c.wages, c.state, c.status, c.exemptions, c.lines);
    EXPECT_FALSE(r.TableProblem) << r.TableProblem->Line1;
    EXPECT_EQ(r.SwhAmount, c.swh);
  }
}

// New York City's allowances of IT-2104 line 2 stand in for line 1's in the city's table; lines
// 4 and 5 add to the city's and to Yonkers' tax.
TEST(CertificateLines, NewYorkCityAndYonkersLines) {
  auto city = [](const char* exemptions,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> lines,
                 const char* local = "28") {
    CertificatePay pay;
    const PayResult& r = pay.Pay("1500", "NY", "S", exemptions, lines, local);
    EXPECT_FALSE(r.TableProblem) << r.TableProblem->Line1;
    return std::pair{r.SwhAmount, r.Lwh1Amount};
  };
  const auto line1_two = city("2", {});
  const auto line1_zero = city("0", {});
  ASSERT_NE(line1_two.second, line1_zero.second);
  const auto line2_zero = city("2", {{"nyc.allowances", "0"}});
  EXPECT_EQ(line2_zero.first, line1_two.first) << "the state's tax keeps line 1";
  EXPECT_EQ(line2_zero.second, line1_zero.second) << "the city's takes line 2, even 0";
  EXPECT_EQ(city("2", {{"nyc.allowances", "2"}}).second, line1_two.second);
  EXPECT_EQ(city("2", {{"nyc.extra", "15.00"}}).second, line1_two.second + 1500);
  const auto yonkers = city("2", {}, "08");
  EXPECT_EQ(city("2", {{"yonkers.extra", "3.25"}}, "08").second, yonkers.second + 325);
}

// A line that none of the employee's tables reads is refused by name, with the state's code (the
// check is not written with the line left out).
TEST(CertificateLines, ALineNoTableReadsIsRefusedByName) {
  struct Case {
    const char* what;
    const char* state;
    const char* local;
    std::pair<std::string_view, std::string_view> line;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"IL line for PA",
       "PA",
       "",
       {"il.line2", "1"},
       "Check IL-W-4 Line 2 For PA:",
       "PA's Form Has No Such Line"},
      {"NYC line without the city's table",
       "NY",
       "",
       {"nyc.allowances", "1"},
       "Check IT-2104 Line 2 For NY:",
       "NY's Form Has No Such Line"},
      {"Yonkers line with the city's table",
       "NY",
       "28",
       {"yonkers.extra", "1.00"},
       "Check IT-2104 Line 5 For NY:",
       "NY's Form Has No Such Line"},
      {"a line and no table at all",
       "",
       "",
       {"ct.nocert", "Y"},
       "Check No CT-W4 Given:",
       "No Tax Table Here Reads It"},
      {"the city's line with its table", "NY", "28", {"nyc.extra", "1.00"}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CertificatePay pay;
    const PayResult& r = pay.Pay("800", c.state, "S", "1", {c.line}, c.local);
    CertificateValues v;
    EmployeeExtras extras;
    extras.Set(c.line.first, c.line.second);
    ASSERT_TRUE(ReadCertificateValues(extras, v));
    const auto edit = UnreadCertificateLine(pay.x.m(), pay.x.tax, pay.e, v);
    if (!c.line1) {
      EXPECT_FALSE(r.TableProblem);
      EXPECT_FALSE(edit);
      continue;
    }
    ASSERT_TRUE(r.TableProblem);
    EXPECT_EQ(r.TableProblem->Line1, c.line1);
    EXPECT_EQ(r.TableProblem->Line2, c.line2);
    EXPECT_EQ(r.TableProblem->CertificateLine, static_cast<int>(LineOf(c.line.first)));
    ASSERT_TRUE(edit) << "Edit Employee refuses it too";
    EXPECT_EQ(edit->Line1, c.line1);
  }
}

}  // namespace
}  // namespace wl
