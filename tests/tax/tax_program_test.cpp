// The program kinds of the tax modules: what each step computes (fixed-point registers, rounding
// at stated points, tables chosen by status and pay period), how a source is checked line by
// line, how a damaged body is refused, the input rules, and the description after a module.
#include "tax/tax_program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/memory.h"
#include "tax/tax_file.h"
#include "tax/tax_program_source.h"
#include "tax/tax_source.h"
#include "tax/tax_table.h"
#include "tax_test_support.h"

namespace wl {
namespace {

using F = TaxField;
using ::testing::HasSubstr;

// A program table from the lines after its kind; the test fails when the source is refused.
TaxTable Program(const std::string& lines, bool local = false) {
  std::string text =
      std::string("code ZZ\nkind ") + (local ? "local" : "state") + "-program\n" + lines;
  TaxSource out;
  SourceError error;
  EXPECT_TRUE(ParseTaxSource(text, "t.txt", out, error)) << error.Text();
  return out.Table;
}

// A parameter block for one call: biweekly unless told otherwise.
struct Call {
  Memory mem;
  TaxParams p{&mem, 0x2000, 0x0010};
  Call() {
    p.Set(F::PeriodIndex, 2);
    p.Set(F::PeriodsPerYear, 26);
  }
  Call& Set(TaxField f, int32_t v) {
    p.Set(f, v);
    return *this;
  }
  int32_t State(const TaxTable& t) {
    RunTaxTable(t, TaxCall::kState, p);
    return p.Get(F::StateTax);
  }
  int32_t Local(const TaxTable& t) {
    RunTaxTable(t, TaxCall::kLocal, p);
    return p.Get(F::LocalTax);
  }
};

TEST(TaxProgram, EachStepOnFixedPointNumbers) {
  struct Case {
    const char* what;
    std::string steps;
    int32_t wages;
    int32_t tax;  // cents
  };
  std::vector<Case> cases = {
      {"set and the result in cents", "set r0 12.34\n", 0, 1234},
      {"wages", "set r0 wages\n", 12345, 12345},
      {"add and sub", "add r0 wages 1.00\nsub r0 r0 0.50\n", 1000, 1050},
      // 100.00 x 4.95 % = 4.95; a count times an amount.
      {"a rate times an amount", "mul r0 wages 4.95%\n", 10000, 495},
      {"a count times an amount", "mul r0 3 2.50\n", 0, 750},
      // 2,000.00 x 26 = 52,000.00; less 5,000.00; / 26 = 1,807.69230... cents rounded once.
      {"annual, less a deduction, per period",
       "mul r0 wages periods\nsub r0 r0 5,000.00\n"
       "div r0 r0 periods\n",
       200000, 180769},
      {"a division by 0 gives 0", "div r0 wages 0\n", 1000, 0},
      {"min and max", "min r0 wages 5.00\nmax r1 wages 5.00\nadd r0 r0 r1\n", 300, 800},
      // Halves go away from zero; the final result is rounded half up to the cent.
      {"round to the dollar: 2.50", "round r0 2.50 1.00\n", 0, 300},
      {"round to the dollar: 2.49", "round r0 2.49 1.00\n", 0, 200},
      {"round a negative half away from zero", "round r0 -2.50 1.00\nadd r0 r0 10.00\n", 0, 700},
      {"floor and ceil", "floor r0 2.99 1.00\nceil r1 2.01 1.00\nadd r0 r0 r1\n", 0, 500},
      {"floor of a negative goes down", "floor r0 -2.01 1.00\nadd r0 r0 10.00\n", 0, 700},
      {"snap to the middle of a 100.00 band", "floor r0 wages 100.00\nadd r0 r0 50.00\n", 23456,
       25000},
      {"the result is rounded half up once", "mul r0 wages 0.5%\n", 101, 1},  // 0.505 cent
      {"a negative result withholds nothing", "set r0 -5.00\n", 0, 0},
      {"stop ends the program", "stop 1.00\nset r0 9.00\n", 0, 100},
      {"without stop the result is r0", "set r1 9.00\nset r0 1.00\n", 0, 100},
      {"a jump skips forward", "set r0 1.00\njump end\nset r0 9.00\nlabel end\n", 0, 100},
      {"if-less taken", "set r0 1.00\nif-less wages 10.00 end\nset r0 9.00\nlabel end\n", 999, 100},
      {"if-less not taken", "set r0 1.00\nif-less wages 10.00 end\nset r0 9.00\nlabel end\n", 1000,
       900},
      {"if-at-least", "set r0 1.00\nif-at-least wages 10.00 end\nset r0 9.00\nlabel end\n", 1000,
       100},
      {"if-equal on a date",
       "set r0 1.00\nif-equal pay-date 2026-05-11 end\nset r0 9.00\n"
       "label end\n",
       0, 900},
      {"registers saturate instead of overflowing",
       "mul r0 wages wages\nmul r0 r0 r0\nmul r0 r0 r0\n", 2147483647, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TaxTable t = Program(c.steps);
    Call call;
    call.Set(F::Wages, c.wages).Set(F::PayDate, 20260512);
    EXPECT_EQ(call.State(t), c.tax);
  }
}

TEST(TaxProgram, TheExtraAmountIsAddedAfterRoundingUnlessTheTableSaysNo) {
  Call call;
  call.Set(F::Wages, 10000).Set(F::StateExtra, 250);
  EXPECT_EQ(call.State(Program("mul r0 wages 1%\n")), 100 + 250);
  EXPECT_EQ(call.State(Program("extra no\nmul r0 wages 1%\n")), 100);
  // A negative amount before the extra amount counts as none.
  EXPECT_EQ(call.State(Program("set r0 -3.00\n")), 250);
}

TEST(TaxProgram, TablesAreChosenByStatusAndPayPeriod) {
  TaxTable t = Program(
      "statuses SMX\n"
      "value deduction amount\n"
      "for S all 10.00\n"
      "for MX WB 20.00\n"
      "for MX DSMQY 30.00\n"
      "set r0 deduction\n");
  struct Case {
    char status;
    int period;
    int32_t tax;
  };
  for (Case c : std::vector<Case>{{'S', 2, 1000},
                                  {'S', 6, 1000},
                                  {'M', 1, 2000},
                                  {'X', 2, 2000},
                                  {'X', 0, 3000},
                                  {'M', 4, 3000}}) {
    SCOPED_TRACE(std::string(1, c.status) + " " + std::to_string(c.period));
    Call call;
    call.Set(F::StateLetter, c.status).Set(F::PeriodIndex, c.period);
    EXPECT_EQ(call.State(t), c.tax);
  }
  // A status the table does not take, or a pay period beyond the seven, computes nothing (the
  // input check names them before a call is made).
  Call call;
  EXPECT_EQ(call.Set(F::StateLetter, 'H').State(t), 0);
  EXPECT_EQ(call.Set(F::StateLetter, 'S').Set(F::PeriodIndex, 7).State(t), 0);
  EXPECT_EQ(call.Set(F::PeriodIndex, 2).Set(F::PeriodsPerYear, 0).State(t), 0);
}

TEST(TaxProgram, LookupAndBracketRows) {
  TaxTable t = Program(
      "table steps amount amount\n"
      "for all all\n"
      "row 0 1.00\n"
      "row 100.00 2.00\n"
      "row 200.00 3.00\n"
      "table over amount amount above\n"
      "for all all\n"
      "row 0 1.00\n"
      "row 100.00 2.00\n"
      // base, rate, start: the start need not be the row's key.
      "table brackets amount amount rate amount\n"
      "for all all\n"
      "row 0 0 10% 0\n"
      "row 100.00 10.00 20% 50.00\n"
      "if-equal status 'O' over\n"
      "if-equal status 'B' brackets\n"
      "lookup r0 steps wages\n"
      "stop r0\n"
      "label over\n"
      "lookup r0 over wages\n"
      "stop r0\n"
      "label brackets\n"
      "bracket r0 brackets wages\n");
  struct Case {
    char status;
    int32_t wages, tax;
  };
  std::vector<Case> cases = {
      {'L', 0, 100},      {'L', 9999, 100}, {'L', 10000, 200},
      {'L', 25000, 300},  {'L', -500, 100},  // below the first row: the first row
      {'O', 10000, 100},                     // "above": 100.00 is not above 100.00
      {'O', 10001, 200},  {'B', 5000, 500},  // 10 % of 50.00
      {'B', 15000, 3000},                    // 10.00 + 20 % x (150.00 - 50.00)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.status) + " " + std::to_string(c.wages));
    Call call;
    call.Set(F::StateLetter, c.status).Set(F::Wages, c.wages);
    EXPECT_EQ(call.State(t), c.tax);
  }
}

TEST(TaxProgram, InputsAreScaledFromTheirFields) {
  struct Case {
    const char* input;
    TaxField field;
    int32_t stored;
    const char* steps;  // computing a number of cents from the input
    int32_t tax;
  };
  std::vector<Case> cases = {
      // Misc 2.25 (22500 with four decimals): as a number, a rate and an amount of dollars.
      {"misc", F::StateMisc, 22500, "mul r0 misc 1.00\n", 225},
      {"misc-rate", F::StateMisc, 22500, "mul r0 misc-rate 100.00\n", 225},
      {"misc-amount", F::StateMisc, 22500, "set r0 misc-amount\n", 225},
      {"exemptions", F::CertExemptions, 3, "mul r0 exemptions 1.00\n", 300},
      {"federal", F::FedTaxSoFar, 1234, "set r0 federal\n", 1234},
      {"social-security", F::FicaSoFar, 620, "set r0 social-security\n", 620},
      {"medicare", F::McareSoFar, 145, "set r0 medicare\n", 145},
      {"ytd-social-security", F::YtdFica, 5000, "set r0 ytd-social-security\n", 5000},
      {"ytd-medicare", F::YtdMcare, 700, "set r0 ytd-medicare\n", 700},
      {"ytd-wages", F::YtdWages, 99999, "set r0 ytd-wages\n", 99999},
      {"joint", F::StateJoint, 1, "mul r0 joint 1.00\n", 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Call call;
    call.Set(c.field, c.stored);
    EXPECT_EQ(call.State(Program(c.steps)), c.tax);
  }
  std::vector<Case> local = {
      // Value 1 with two decimals (3 exemptions), value 2 with four (a rate of 1.5 %).
      {"value1", F::LocalValue1, 300, "mul r0 value1 1.00\n", 300},
      {"value1-amount", F::LocalValue1, 5200, "set r0 value1-amount\n", 5200},
      {"value2", F::LocalValue2, 15000, "mul r0 value2 1.00\n", 150},
      {"value2-rate", F::LocalValue2, 15000, "mul r0 value2-rate 100.00\n", 150},
      {"local-ytd", F::LocalYtdTax, 4800, "set r0 local-ytd\n", 4800},
      {"local-net", F::LocalNet, 77777, "set r0 local-net\n", 77777},
      {"hours", F::LocalHours, 4050, "mul r0 hours 1.00\n", 4050},
      {"state-tax", F::StateTaxSoFar, 9999, "set r0 state-tax\n", 9999},
  };
  for (const Case& c : local) {
    SCOPED_TRACE(c.input);
    Call call;
    call.Set(c.field, c.stored);
    EXPECT_EQ(call.Local(Program(c.steps, true)), c.tax);
  }
}

TEST(TaxProgram, AProgramAnswersOnlyTheCallOfItsKind) {
  Call call;
  call.Set(F::Wages, 10000).Set(F::StateTax, 7).Set(F::LocalTax, 7);
  TaxTable state = Program("set r0 wages\n");
  TaxTable local = Program("set r0 wages\n", true);
  EXPECT_EQ(call.Local(state), 0);
  EXPECT_EQ(call.State(local), 0);
  EXPECT_EQ(call.Local(local), 10000);
  EXPECT_EQ(call.State(state), 10000);
}

TEST(TaxProgramSource, MalformedProgramsNameTheirLine) {
  struct Case {
    std::string lines;  // after the code and kind lines (lines 1 and 2)
    int line;
    std::string message;
  };
  std::vector<Case> cases = {
      {"set r8 1.00\n", 3, "not a register"},
      {"set r0 nowhere\n", 3, "is not a register, an input, a table or a number"},
      {"set r0 value1\n", 3, "is not given \"value1\""},
      {"add r0 1.00\n", 3, "add takes a register and two values"},
      {"frobnicate r0\n", 3, "not a setting or a step"},
      {"set r0 1.00\nstatuses SM\n", 4, "must come before the first table and step"},
      {"statuses SM\nstatuses SM\n", 4, "given twice"},
      {"statuses SM\nvalue d amount\nfor H all 1.00\n", 5, "\"H\" is not one of the statuses SM"},
      {"value d amount\nfor S all 1.00\n", 4, "takes any filing status"},
      {"periods WB\nvalue d amount\nfor all M 1.00\n", 5, "not one of the pay periods"},
      {"statuses SM\nvalue d amount\nfor S all 1.00\n", 4, "has no figures for status M"},
      {"statuses SM\nvalue d amount\nfor all all 1.00\nfor M W 2.00\n", 4,
       "has two sets for status M and pay period W"},
      {"value d amount\nfor all all 1.00\nvalue d amount\n", 5, "given twice"},
      {"value r1 amount\n", 3, "cannot name a table"},
      {"value wages amount\n", 3, "cannot name a table"},
      {"table t amount amount\nfor all all\nrow 0 1.00\nrow 0 2.00\n", 6,
       "must be above the one before"},
      {"table t amount amount\nfor all all\nrow 0 1.00 2.00\n", 5, "row takes the key and 1 value"},
      {"table t amount amount\nrow 0 1.00\n", 4, "must follow a for line"},
      {"table t amount amount\nfor all all\nrow 0 1.00\nbracket r0 t wages\n", 6,
       "bracket needs a table of columns base, rate"},
      {"table t amount amount\nfor all all\nrow 0 1.00\nlookup r0 t.2 wages\n", 6, "has 1 column"},
      {"lookup r0 nothing wages\n", 3, "is not a table given before"},
      {"label a\njump a\n", 4, "jumps forward only"},
      {"jump nowhere\n", 3, "the label nowhere is not given"},
      {"label a\nlabel a\n", 4, "given twice"},
      {"set r0 1,000\n", 3, "not a count"},
      {"set r0 12.345\n", 3, "not an amount"},
      {"set r0 2026-13-01\n", 3, "not a count"},
      {"hint status " + std::string(33, 'x') + "\n", 3, "at most 32 characters"},
      {"hint value1 x\n", 3, "has no hint in this kind of table"},
      {"misc sometimes\n", 3, "misc is ignored, optional or required"},
      {"misc required 5 1\n", 3, "misc is ignored, optional or required"},
      {"misc-values 1 2.12345\n", 3, "at most 4 decimals"},
      {"extra maybe\n", 3, "extra is yes or no"},
      {"title\n", 3, "title takes a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    taxtest::ExpectSourceRefused("code ZZ\nkind state-program\n" + c.lines, c.line, c.message);
  }
}

// A small program that uses every part of the body: statuses, pay periods, hints, rules, a
// multi-column table with variants, and steps of every operand kind.
const char* kFullProgram =
    "statuses SMH\n"
    "periods WBSM\n"
    "hint status S, M or H\n"
    "hint periods W, B, S or M\n"
    "exemptions 0 9\n"
    "misc required 0 3.5\n"
    "misc-values 0 0.5 1 1.5 2 2.5 3 3.5\n"
    "hint misc 0, 0.5 ... 3.5\n"
    "table t amount amount rate amount\n"
    "for S all\n"
    "row 0 0 1% 0\n"
    "row 1,000.00 10.00 2% 1,000.00\n"
    "for MH all\n"
    "row 0 0 3% 0\n"
    "mul r1 wages periods\n"
    "bracket r0 t r1\n"
    "if-at-least exemptions 3 end\n"
    "mul r2 misc-rate wages\n"
    "add r0 r0 r2\n"
    "label end\n"
    "stop r0\n";

TEST(TaxProgram, TheEncodingRoundTripsAndEveryDamageIsRefused) {
  TaxTable t = Program(kFullProgram);
  std::vector<uint8_t> bytes = EncodeTaxModule(t);
  TaxTable back;
  ASSERT_EQ(DecodeTaxModule(bytes, back), "");
  EXPECT_EQ(back, t);
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    TaxTable cut;
    EXPECT_NE(DecodeTaxModule(std::span(bytes).first(n), cut), "") << "cut to " << n;
  }
  // Damage at known places of the body (the module header is 8 bytes; the body starts with the
  // flags, the status count and the letters), and in its last steps (13 bytes each): the last
  // one jumping nowhere, a register beyond r7 and an unknown operation.
  const std::size_t last = bytes.size() - 13;
  struct Damage {
    const char* what;
    std::size_t at;
    uint8_t value;
    std::string_view message;
  };
  std::vector<Damage> damages = {
      {"unknown flag", 8, 0x40, "flags are unknown"},
      {"nine statuses", 9, 9, "at most 8 filing statuses"},
      {"a repeated status", 11, 'S', "distinct printable"},
      {"no pay period", 13, 0, "some of the seven pay periods"},
      {"an eighth pay period", 13, 0xFF, "some of the seven pay periods"},
      {"operation 0", last, 0, "operation is unknown"},
      {"operation 19", last, 19, "operation is unknown"},
      {"a jump backwards", last - 13 * 3 + 2, 0, "jumps backwards"},
      {"register r8", last - 13 + 1, 8, "beyond r7"},
      {"an operand of an unknown kind", last + 3, 9, "unknown kind"},
  };
  for (const Damage& d : damages)
    EXPECT_THAT(taxtest::DecodeDamaged(bytes, d.at, d.value), HasSubstr(d.message)) << d.what;
}

TEST(TaxProgram, TheInputRulesNameTheFirstInputRefused) {
  TaxTable t = Program(kFullProgram);
  struct Case {
    const char* what;
    TableInputs in;
    std::optional<TableInput> refused;
  };
  TableInputs good;
  good.PeriodIndex = 2;
  good.Status = 'M';
  good.Exemptions = 2;
  good.ExemptionsGiven = true;
  good.Misc = 15000;
  good.MiscGiven = true;
  auto with = [&](auto change) {
    TableInputs in = good;
    change(in);
    return in;
  };
  std::vector<Case> cases = {
      {"every input taken", good, std::nullopt},
      {"a daily pay", with([](TableInputs& i) { i.PeriodIndex = 0; }), TableInput::kPayPeriod},
      {"no pay period", with([](TableInputs& i) { i.PeriodIndex = -1; }), TableInput::kPayPeriod},
      {"a status not taken", with([](TableInputs& i) { i.Status = 'X'; }),
       TableInput::kFilingStatus},
      {"no status", with([](TableInputs& i) { i.Status = ' '; }), TableInput::kFilingStatus},
      {"ten exemptions", with([](TableInputs& i) { i.Exemptions = 10; }), TableInput::kExemptions},
      {"negative exemptions", with([](TableInputs& i) { i.Exemptions = -1; }),
       TableInput::kExemptions},
      {"blank exemptions count as none", with([](TableInputs& i) {
         i.Exemptions = 0;
         i.ExemptionsGiven = false;
       }),
       std::nullopt},
      {"Misc missing", with([](TableInputs& i) { i.MiscGiven = false; }), TableInput::kMisc},
      {"Misc 0 typed", with([](TableInputs& i) { i.Misc = 0; }), std::nullopt},
      {"Misc not among the values", with([](TableInputs& i) { i.Misc = 12000; }),
       TableInput::kMisc},
      {"Misc above the largest", with([](TableInputs& i) { i.Misc = 40000; }), TableInput::kMisc},
      {"the pay period is named first", with([](TableInputs& i) {
         i.PeriodIndex = 6;
         i.Status = 'X';
         i.MiscGiven = false;
       }),
       TableInput::kPayPeriod},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto problem = CheckProgramInputs(t.Program, false, c.in, "ZZ");
    ASSERT_EQ(problem.has_value(), c.refused.has_value());
    if (problem) {
      EXPECT_EQ(problem->Field, *c.refused);
    }
  }
  auto status =
      CheckProgramInputs(t.Program, false, with([](TableInputs& i) { i.Status = 'X'; }), "ZZ");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Line1, "Check Filing Status For ZZ:");
  EXPECT_EQ(status->Line2, "S, M or H");

  // A local program's values.
  TaxTable local =
      Program("value1 required 0 99\nvalue2 optional 0 5\nhint value1 Exemptions\n", true);
  TableInputs in = good;
  EXPECT_EQ(CheckProgramInputs(local.Program, true, in, "12")->Field, TableInput::kLocalValue1);
  in.Value1Given = true;
  in.Value1 = 300;
  EXPECT_FALSE(CheckProgramInputs(local.Program, true, in, "12"));
  in.Value2Given = true;
  in.Value2 = 60000;
  EXPECT_EQ(CheckProgramInputs(local.Program, true, in, "12")->Field, TableInput::kLocalValue2);
}

TEST(ModuleInfo, TheDescriptionFollowsTheTablesAndIsCheckedApart) {
  TaxModuleInfo info{"Title", "Source", "Edition", "2026", "S 1"};
  TaxTable t = taxtest::FlatState(10000);
  std::vector<uint8_t> module = EncodeTaxModule(t);
  std::size_t tables = module.size();
  std::vector<uint8_t> described = module;
  std::vector<uint8_t> trailer = EncodeModuleInfo(info);
  described.insert(described.end(), trailer.begin(), trailer.end());

  TaxTable back;
  EXPECT_EQ(DecodeTaxModule(described, back), "") << "the tables are read as before";
  EXPECT_EQ(back, t);
  TaxModuleInfo read;
  EXPECT_EQ(DecodeModuleInfo(described, read), "");
  EXPECT_EQ(read, info);
  EXPECT_EQ(DecodeModuleInfo(module, read), "");
  EXPECT_TRUE(read.Empty()) << "a module without a description";
  EXPECT_TRUE(EncodeModuleInfo(TaxModuleInfo{}).empty());

  // A damaged description is reported, but never spoils the module's tables.
  for (std::size_t n = tables + 1; n < described.size(); ++n) {
    std::vector<uint8_t> cut(described.begin(), described.begin() + static_cast<long>(n));
    EXPECT_NE(DecodeModuleInfo(cut, read), "") << n;
    EXPECT_EQ(DecodeTaxModule(cut, back), "") << n;
  }
  std::string file = taxtest::AsString(taxtest::RawTaxFile(
      {{"US", 1, taxtest::Module(taxtest::EchoFederal())},
       {"ZZ", 1, std::vector<uint8_t>(described.begin(), described.end() - 1)}}));
  std::vector<TaxFileProblem> problems =
      CheckTaxFile(std::vector<uint8_t>(file.begin(), file.end()));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_FALSE(problems[0].Fatal);
  EXPECT_NE(problems[0].Message.find("description"), std::string::npos);
}

}  // namespace
}  // namespace wl
