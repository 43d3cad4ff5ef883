// The readable source of the state programs: what each setting builds, and each malformed line
// refused with its file, its line and why; the parts attached to the state tables by code.
#include "tax/state_program_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tax_test_support.h"

namespace wl {
namespace {

using ::testing::HasSubstr;

constexpr const char* kFull = R"(# a comment
state NJ
sui-base 44,800.00
sui-note the base
program di
name NJ DI
label DI
private-plan DI P.P.
role disability
employee 1.13% share 71.43%
employer 0.5%
employee-base 171,100.00
employer-base 44,800.00
employee-year-max 411.91
period-wage-cap D 1.00 W 2.00 B 3.00 S 4.00 M 5.00 Q 6.00 Y 7.00
period-employee-max D 0.14 W 0.60 B 1.20 S 1.30 M 2.60 Q 7.80 Y 31.20
size-tier 9 not-covered
claimed-tier 30 employee 0.44% employer 0.22%
size-tier 49 employee 1% share 60% employer 0%
source the source
note the doubt
program fli
name NJ FLI
label FLI
employee 0.23%
wage-base 171,100.00
state NY
program pfl
name NY PFL
label PFL
employee 0.432%
)";

TEST(StateProgramSource, BuildsEverySetting) {
  std::vector<StateProgramSection> out;
  SourceError error;
  ASSERT_TRUE(ParseStateProgramPart(kFull, "p.txt", out, error)) << error.Text();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].Code, "NJ");
  EXPECT_EQ(out[0].Line, 2);
  EXPECT_TRUE(out[0].HasSuiBase);
  EXPECT_EQ(out[0].Set.SuiBase, 4480000);
  EXPECT_EQ(out[0].Set.SuiNote, "the base");
  ASSERT_EQ(out[0].Set.Programs.size(), 2u);
  EXPECT_EQ(out[0].ProgramLines, (std::vector<int>{5, 22}));
  const StateProgram& di = out[0].Set.Programs[0];
  EXPECT_EQ(di.Id, "di");
  EXPECT_EQ(di.Name, "NJ DI");
  EXPECT_EQ(di.Label, "DI");
  EXPECT_EQ(di.PrivatePlanLabel, "DI P.P.");
  EXPECT_EQ(di.Flags, kProgramPrivatePlan);
  EXPECT_EQ(di.Role, ProgramRole::kDisability);
  EXPECT_EQ(di.EmployeeBase, 17110000);
  EXPECT_EQ(di.EmployerBase, 4480000);
  EXPECT_EQ(di.EmployeeYearMax, 41191);
  EXPECT_EQ(di.PeriodWageCap, (std::array<int32_t, 7>{100, 200, 300, 400, 500, 600, 700}));
  EXPECT_EQ(di.PeriodEmployeeMax, (std::array<int32_t, 7>{14, 60, 120, 130, 260, 780, 3120}));
  // The tier lines in their order, then the employee and employer lines for everyone else.
  ASSERT_EQ(di.Tiers.size(), 4u);
  EXPECT_EQ(di.Tiers[0], (ProgramTier{9, kTierNotCovered, 0, kRateScale, 0, kRateScale}));
  EXPECT_EQ(di.Tiers[1], (ProgramTier{30, kTierClaimed, 4400, kRateScale, 2200, kRateScale}));
  EXPECT_EQ(di.Tiers[2], (ProgramTier{49, 0, 10000, 600000, 0, kRateScale}));
  EXPECT_EQ(di.Tiers[3], (ProgramTier{0, 0, 11300, 714300, 5000, kRateScale}));
  EXPECT_EQ(di.Source, "the source");
  EXPECT_EQ(di.Note, "the doubt");
  const StateProgram& fli = out[0].Set.Programs[1];
  EXPECT_EQ(fli.Role, ProgramRole::kInsurance);
  EXPECT_EQ(fli.EmployeeBase, 17110000);
  EXPECT_EQ(fli.EmployerBase, 17110000);
  EXPECT_EQ(fli.Tiers, (std::vector<ProgramTier>{{0, 0, 2300, kRateScale, 0, kRateScale}}));
  EXPECT_FALSE(out[1].HasSuiBase);
  EXPECT_EQ(out[1].Set.Programs.at(0).Id, "pfl");
}

TEST(StateProgramSource, MalformedLinesAreRefusedWithTheirLine) {
  const std::string program = "state NJ\nprogram di\nname NJ DI\nlabel DI\nemployee 1%\n";
  struct Case {
    std::string text;
    int line;
    const char* message;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"", 0, "no state line"},
      {"sui-base 1.00\n", 1, "state line must come before"},
      {"state N\n", 1, "two characters"},
      {"state NJ\nstate NJ\n", 2, "already has a section"},
      {"state NJ\nsui-base 1.00\nsui-base 2.00\n", 3, "sui-base is given twice"},
      {"state NJ\nsui-base 1.5.0\n", 2, "not an amount"},
      {"state NJ\nname X\n", 2, "program line must come before"},
      {program + "sui-base 1.00\n", 6, "belongs before the programs"},
      {program + "colour red\n", 6, "not a setting"},
      {program + "employee 2%\n", 6, "employee is given twice"},
      {program + "employer 2% split 50%\n", 6, "optionally \"share RATE\""},
      {program + "employer 101%\n", 6, "not a rate"},
      {program + "employer 1% share 1.23456%\n", 6, "not a rate"},
      {program + "role boss\n", 6, "insurance, unemployment or disability"},
      {program + "wage-base 1.00\nemployee-base 2.00\n", 7, "give it or the two bases apart"},
      {program + "period-employee-max D 1.00\n", 6, "each pay period"},
      {program + "period-employee-max W 1 D 1 B 1 S 1 M 1 Q 1 Y 1\n", 6, "expected the pay period D"},
      {program + "period-wage-cap D 0 W 1 B 1 S 1 M 1 Q 1 Y 1\n", 6, "above 0.00"},
      {program + "size-tier 0 employee 1%\n", 6, "number of employees"},
      {program + "size-tier 70000 employee 1%\n", 6, "number of employees"},
      {program + "size-tier 9 employer 1%\n", 6, "needs the employee's rate"},
      {program + "claimed-tier 9 not-covered\n", 6, "claimed tier has rates"},
      {program + "size-tier 1 not-covered\nsize-tier 2 not-covered\nsize-tier 3 not-covered\nsize-tier 4 not-covered\n", 9, "at most 3 tier lines"},
      {program + "name Again\n", 6, "the name is given twice"},
      {program + "private-plan ABCDEFGHIJKLM\n", 6, "at most 12"},
      {"state NJ\nprogram di\nlabel DI\nemployee 1%\n", 2, "has no name line"},
      {"state NJ\nprogram di\nname NJ DI\nemployee 1%\n", 2, "has no label line"},
      {"state NJ\nprogram di\nname NJ DI\nlabel DI\n", 2, "has no employee line"},
      {program + "program di\nname A\nlabel B\nemployee 1%\n", 6, "is given twice"},
      {"state NJ\nprogram DI\nname NJ DI\nlabel DI\nemployee 1%\n", 1, "lower-case letters"},
      {program + "role disability\nprogram d2\nname B\nlabel B\nrole disability\nemployee 1%\n", 1, "one disability program"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<StateProgramSection> out;
    SourceError error;
    ASSERT_FALSE(ParseStateProgramPart(c.text, "p.txt", out, error));
    EXPECT_EQ(error.File, "p.txt");
    EXPECT_EQ(error.Line, c.line) << error.Text();
    EXPECT_THAT(error.Message, HasSubstr(c.message)) << error.Text();
  }
}

TEST(StateProgramSource, PartsAttachToTheStateTablesOfTheirCodes) {
  auto source = [](std::string code, TaxTable t) {
    TaxSource s;
    s.Code = std::move(code);
    s.Table = std::move(t);
    return s;
  };
  auto sections = [](const std::string& text) {
    std::vector<StateProgramSection> out;
    SourceError error;
    EXPECT_TRUE(ParseStateProgramPart(text, "p.txt", out, error)) << error.Text();
    return out;
  };
  std::vector<TaxSource> sources = {source("US", taxtest::EchoFederal()),
                                    source("NJ", taxtest::FlatState(10000)),
                                    source("06", taxtest::LocalRateTable(10000))};
  SourceError error;
  // A base from one part and programs from another make one set.
  ASSERT_TRUE(
      AttachStatePrograms(sections("state NJ\nsui-base 44,800.00\n"), "a.txt", sources, error));
  const std::string di = "state NJ\nprogram di\nname NJ DI\nlabel DI\nemployee 0.19%\n";
  ASSERT_TRUE(AttachStatePrograms(sections(di), "b.txt", sources, error)) << error.Text();
  const StateProgramSet& set = sources[1].Table.Programs;
  EXPECT_TRUE(set.Present);
  EXPECT_EQ(set.SuiBase, 4480000);
  ASSERT_EQ(set.Programs.size(), 1u);
  EXPECT_FALSE(sources[0].Table.Programs.Present);
  struct Case {
    std::string text;
    int line;
    const char* message;
  };
  const std::vector<Case> refused = {
      {"state NY\nsui-base 1.00\n", 1, "no table of the manifest has the code NY"},
      {"state 06\nsui-base 1.00\n", 1, "not a state table"},
      {"state US\nsui-base 1.00\n", 1, "not a state table"},
      {"state NJ\nsui-base 9,000.00\n", 1, "already given by another part"},
      {"\n\n" + di, 4, "the program di of NJ is already given by another part"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(AttachStatePrograms(sections(c.text), "c.txt", sources, error));
    EXPECT_EQ(error.File, "c.txt");
    EXPECT_EQ(error.Line, c.line) << error.Text();
    EXPECT_THAT(error.Message, HasSubstr(c.message)) << error.Text();
  }
}

}  // namespace
}  // namespace wl
