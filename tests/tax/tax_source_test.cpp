// The readable table sources and the tax file tools: number forms, the errors with file and
// line, the manifest, building the file and checking an existing one.
#include "tax/tax_source.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tax/tax_file.h"
#include "tax_test_support.h"

namespace wl {
namespace {

using taxtest::Module;
using taxtest::RawTaxFile;

TEST(SourceNumbers, Amounts) {
  struct Case {
    const char* text;
    bool ok;
    int32_t cents;
  };
  std::vector<Case> cases = {
      {"0", true, 0},
      {"12", true, 1200},
      {"12.5", true, 1250},
      {"12.34", true, 1234},
      {"4,300.00", true, 430000},
      {"184,500", true, 18450000},
      {"1,234,567.89", true, 123456789},
      {"21474836.47", true, 2147483647},
      {"", false, 0},
      {".5", false, 0},
      {"12.", false, 0},
      {"1.234", false, 0},
      {"-5", false, 0},
      {"+5", false, 0},
      {"1,23", false, 0},
      {"12,3456", false, 0},
      {",123", false, 0},
      {"1,,234", false, 0},
      {"1234,567", false, 0},
      {"123456789", false, 0},
      {"21474836.48", false, 0},
      {"1e5", false, 0},
      {"12.3a", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = -1;
    EXPECT_EQ(ParseSourceAmount(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.cents) << c.text;
    }
  }
}

TEST(SourceNumbers, Rates) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t millionths;
  };
  std::vector<Case> cases = {
      {"6.2%", true, 62000},  {"0%", true, 0},          {"100%", true, 1000000},
      {"0.9%", true, 9000},   {"1.2345%", true, 12345}, {"6.2", false, 0},
      {"%", false, 0},        {"101%", false, 0},       {"100.0001%", false, 0},
      {"1.23456%", false, 0}, {"-1%", false, 0},        {"6.%", false, 0},
      {"abc%", false, 0},     {"1000%", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t v = 7;
    EXPECT_EQ(ParseSourceRate(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.millionths) << c.text;
    }
  }
}

TEST(TaxSource, AStateSourceWithEveryOption) {
  const char* text =
      "# a comment line\r\n"
      "code XY   # trailing comment\n"
      "kind state\n"
      "entry-word 42\n"
      "allowance 1,000.00\n"
      "credit 25.00\n"
      "standard-deduction all 100.00\n"
      "standard-deduction H 200.00\n"  // an error: H is already set by all
      "round dollar\n";
  TaxSource out;
  SourceError error;
  EXPECT_FALSE(ParseTaxSource(text, "xy.txt", out, error));
  EXPECT_EQ(error.Text(), "xy.txt:8: the standard deduction of H is given twice");

  text =
      "code XY\n"
      "kind state\n"
      "entry-word 42\n"
      "allowance 1,000.00\n"
      "credit 25.00\n"
      "standard-deduction S 100.00\n"
      "standard-deduction M 150.00\n"
      "standard-deduction H 200.00\n"
      "round dollar\n"
      "misc-rate yes\n"
      "schedule S\n"
      "bracket 0 0.00 1%\n"
      "bracket 1,000 10.00 2%\n"
      "schedule M\tH\n";                                     // a tab between words
  ASSERT_FALSE(ParseTaxSource(text, "xy.txt", out, error));  // "schedule M H" has 3 words
  EXPECT_EQ(error.Line, 14);

  std::string good = std::string(text).substr(0, std::string(text).find("schedule M")) +
                     "schedule M\nbracket 0 0 3%\nschedule H\nbracket 0 0 4%\n";
  ASSERT_TRUE(ParseTaxSource(good, "xy.txt", out, error)) << error.Text();
  EXPECT_EQ(out.Code, "XY");
  EXPECT_EQ(out.EntryWord, 42);
  const TaxTable& t = out.Table;
  EXPECT_EQ(t.Kind, TaxKind::kStateBrackets);
  EXPECT_EQ(t.Flags, kRoundToDollar | kMiscRate);
  EXPECT_EQ(t.Allowance, 100000);
  EXPECT_EQ(t.Credit, 2500);
  EXPECT_EQ(t.StandardDeduction, (std::array<int32_t, 3>{10000, 15000, 20000}));
  ASSERT_EQ(t.Schedules[0].Count, 2);
  EXPECT_EQ(t.Schedules[0].Rows[1], (TaxBracket{100000, 1000, 20000}));
  EXPECT_EQ(t.Schedules[2].Rows[0].Rate, 40000u);
}

TEST(TaxSource, MalformedSourcesNameTheirLine) {
  const std::string fed_head =
      "code US\nkind federal\nallowance 4,300\nsocial-security-rate 6.2%\n"
      "social-security-wage-base 184,500\nmedicare-rate 1.45%\nadditional-medicare-rate 0.9%\n"
      "additional-medicare-threshold 200,000\n";  // lines 1 to 8
  const std::string all_schedules = "schedule all\nbracket 0 0 10%\n";
  std::string many_words;  // 41 words: one more than a line may have
  for (int i = 0; i < 41; ++i) many_words += "w ";
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  std::vector<Case> cases = {
      {"code PA\nkind state\nrate 3%\nschedule all\nbracket 0 0 3%\n", 3,
       "\"rate\" is not a setting of a state table"},
      {"kind state\nschedule all\nbracket 0 0 3%\n", 0, "no code line"},
      {"code PA\nallowance 5\nkind state\n", 2, "the kind must come before allowance"},
      {"code PA\nkind state\nallowance 5.123\n", 3, "\"5.123\" is not an amount"},
      {"code PA\nkind state\nbracket 0 0 3%\n", 3, "must follow a schedule line"},
      {"code PA\nkind state\nschedule all\nbracket 0 0 3\n", 4, "\"3\" is not a rate"},
      {"code PA\nkind state\nschedule all\nbracket 0 0 3%\nbracket 0 0 4%\n", 5,
       "start above the one before"},
      {"code PA\nkind state\nschedule all\nbracket 10 0 3%\n", 4, "starts at 0"},
      {"code PA\nkind state\nschedule S\nbracket 0 0 3%\nschedule M\nbracket 0 0 3%\n", 6,
       "the schedule of H has no brackets"},
      {"code PA\nkind state\nschedule all\nbracket 0 0 3%\nschedule S\n", 5,
       "the schedule of S is given twice"},
      {"code PA\nkind sales\n", 2, "\"sales\" is not a kind"},
      {"code PAX\n", 1, "two characters"},
      {"code PA\ncode PA\n", 2, "given twice"},
      {"code PA\nkind local-rate\nrate 1%\nrate 2%\n", 4, "rate is given twice"},
      {"code PA\nkind local-rate\n", 0, "no rate line"},
      {"code PA\nkind local-rate\nrate 1%\nschedule all\n", 4, "has no schedules"},
      {"code PA\nkind local-rate\nrate 1% 2%\n", 3, "rate takes 1 value"},
      {"code PA\nentry-word 0\n", 2, "1 to 65535"},
      {"code PA\nentry-word 70000\n", 2, "1 to 65535"},
      {"code PA\nkind state\nround up\n", 3, "round is cent or dollar"},
      {"code P\xC4\n", 1, "not printable ASCII"},
      {"code PA\n" + std::string(300, 'x') + "\n", 2, "longer than 256"},
      {"code PA\n" + many_words + "\n", 2, "too many words"},
      {fed_head + "schedule all\nbracket 0 0 10%\nbracket 1,000 99.00 20%\n", 11,
       "the base tax 99.00 does not follow from the bracket before it: expected 100.00"},
      {fed_head.substr(0, fed_head.find("medicare-rate")) + all_schedules, 0,
       "no medicare-rate line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    taxtest::ExpectSourceRefused(c.text, c.line, c.message);
  }
  TaxSource out;
  SourceError error;
  EXPECT_TRUE(ParseTaxSource(fed_head + all_schedules, "t.txt", out, error)) << error.Text();
}

std::string ShippedUsSource() {
  std::ifstream in(taxtest::ShippedSources() / "us.txt", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The federal table carries the Form W-4 2020-or-later method when it gives the wage adjustments
// and the Step 2 schedules; a source without them is the older format and still builds.
TEST(TaxSource, TheFederalTableMayCarryTheW4From2020Method) {
  const std::string shipped = ShippedUsSource();
  TaxSource now;
  SourceError error;
  ASSERT_TRUE(ParseTaxSource(shipped, "us.txt", now, error)) << error.Text();
  EXPECT_TRUE(now.Table.HasW4From2020);
  EXPECT_EQ(now.Table.W4WageAdjustment, (std::array<int32_t, 3>{860000, 1290000, 860000}));
  ASSERT_EQ(now.Table.Step2Schedules[0].Count, 8);
  EXPECT_EQ(now.Table.Step2Schedules[0].Rows[5], (TaxBracket{10893800, 2051200, 320000}));
  EXPECT_EQ(now.Table.Step2Schedules[1].Rows[7], (TaxBracket{40045000, 10329175, 370000}));

  const std::string older = shipped.substr(0, shipped.find("# Form W-4 from 2020 or later:"));
  ASSERT_NE(older.size(), shipped.size());
  TaxSource before;
  ASSERT_TRUE(ParseTaxSource(older, "us.txt", before, error)) << error.Text();
  EXPECT_FALSE(before.Table.HasW4From2020);
  EXPECT_EQ(before.Table.Schedules, now.Table.Schedules);
  EXPECT_EQ(before.Table.Step2Schedules, (std::array<TaxSchedule, 3>{}));
}

TEST(TaxSource, MalformedW4From2020SettingsNameTheirLine) {
  const std::string fed =
      "code US\nkind federal\nallowance 4,300\nsocial-security-rate 6.2%\n"
      "social-security-wage-base 184,500\nmedicare-rate 1.45%\nadditional-medicare-rate 0.9%\n"
      "additional-medicare-threshold 200,000\nschedule all\nbracket 0 0 10%\n";  // lines 1 to 10
  const std::string adjustments =
      "w4-2020-wage-adjustment S 8,600\nw4-2020-wage-adjustment M 12,900\n"
      "w4-2020-wage-adjustment H 8,600\n";  // lines 11 to 13
  const std::string state = "code PA\nkind state\nschedule all\nbracket 0 0 3%\n";
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  std::vector<Case> cases = {
      {fed + "w4-2020-wage-adjustment S 8,600\nw4-2020-step2-schedule all\nbracket 0 0 10%\n", 0,
       "the table has no w4-2020-wage-adjustment M line"},
      {fed + adjustments, 13, "the Step 2 schedule of S has no brackets"},
      {fed + adjustments + "w4-2020-step2-schedule S\nbracket 0 0 10%\nw4-2020-step2-schedule M\n",
       16, "the Step 2 schedule of M has no brackets"},
      {fed + adjustments + "w4-2020-wage-adjustment M 1\n", 14,
       "the wage adjustment of M is given twice"},
      {fed + adjustments +
           "w4-2020-step2-schedule all\nbracket 0 0 10%\nw4-2020-step2-schedule S\n",
       16, "the Step 2 schedule of S is given twice"},
      // On a Step 2 schedule a base tax may be off by the rate on half a dollar (here 0.05) and
      // half a cent, no more.
      {fed + adjustments +
           "w4-2020-step2-schedule all\nbracket 0 0 10%\nbracket 1,000 100.06 20%\n",
       16, "the base tax 100.06 does not follow from the bracket before it: expected 100.00"},
      {fed + "w4-2020-wage-adjustment S -1\n", 11, "\"-1\" is not an amount"},
      {state + "w4-2020-step2-schedule all\n", 5,
       "\"w4-2020-step2-schedule\" is not a setting of a state table"},
      {state + "w4-2020-wage-adjustment all 1\n", 5,
       "\"w4-2020-wage-adjustment\" is not a setting of a state table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    taxtest::ExpectSourceRefused(c.text, c.line, c.message);
  }
  TaxSource out;
  SourceError error;
  const std::string step2 =
      "w4-2020-step2-schedule all\nbracket 0 0 10%\nbracket 1,000 100.05 20%\n";
  ASSERT_TRUE(ParseTaxSource(fed + adjustments + step2, "t.txt", out, error)) << error.Text();
  EXPECT_TRUE(out.Table.HasW4From2020);
  EXPECT_EQ(out.Table.Step2Schedules[2].Rows[1], (TaxBracket{100000, 10005, 200000}));
  EXPECT_EQ(out.Table.Schedules[2].Count, 1) << "the brackets went to the Step 2 schedules";
}

struct SourceDir : ::testing::Test {
  test::TempDir dir;
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  SourceError Build(std::vector<uint8_t>& out) {
    SourceError error;
    EXPECT_FALSE(BuildTaxFileFromSources(dir.path(), out, error));
    return error;
  }
  void SetUp() override {
    for (const char* name : {"us.txt", "pa.txt"}) {
      std::ifstream in(taxtest::ShippedSources() / name, std::ios::binary);
      Write(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
  }
};

TEST_F(SourceDir, BuildsTheTablesTheManifestNames) {
  Write("manifest.txt", "edition 2099\ntable us.txt\ntable pa.txt\n");
  std::vector<uint8_t> out;
  SourceError error;
  ASSERT_TRUE(BuildTaxFileFromSources(dir.path(), out, error)) << error.Text();
  TaxFileInfo info;
  std::string message;
  ASSERT_TRUE(ReadTaxFileInfo(out, info, message));
  EXPECT_EQ(info.Edition, "2099");
  ASSERT_EQ(info.Entries.size(), 2u);
  EXPECT_EQ(info.Entries[0].Code, "US");
  EXPECT_EQ(info.Entries[1].Code, "PA");
  EXPECT_EQ(info.Entries[0].CodeOffset, 816u);
  EXPECT_EQ(info.TableBlockSize, std::max(info.Entries[0].CodeSize, info.Entries[1].CodeSize));
  EXPECT_TRUE(CheckTaxFile(out).empty());
}

TEST_F(SourceDir, ManifestErrors) {
  struct Case {
    std::string manifest;
    std::string file;  // the file the error names (a suffix of its path)
    int line;
    std::string message;
  };
  std::vector<Case> cases = {
      {"table us.txt\n", "manifest.txt", 0, "no edition line"},
      {"edition 26\n", "manifest.txt", 1, "four characters"},
      {"edition 2026\n", "manifest.txt", 0, "names no table"},
      {"edition 2026\ntable ../us.txt\n", "manifest.txt", 2, "file name in the same folder"},
      {"edition 2026\ntable /etc/passwd\n", "manifest.txt", 2, "file name in the same folder"},
      {"edition 2026\ntable pa.txt\n", "manifest.txt", 2,
       "the first table must be the federal one"},
      {"edition 2026\ntable us.txt\ntable us.txt\n", "manifest.txt", 3,
       "only the first table may be a federal one"},
      {"edition 2026\ntable us.txt\ntable pa.txt\ntable pa.txt\n", "manifest.txt", 4,
       "the code PA of pa.txt is already the code of pa.txt"},
      {"edition 2026\ntable us.txt\ntable none.txt\n", "none.txt", 0,
       "cannot be read (named on line 3 of manifest.txt)"},
      {"edition 2026\nlist us.txt\n", "manifest.txt", 2, "is not edition, table or part"},
      {"edition 2026\ntable us.txt\npart ../p.txt\n", "manifest.txt", 3,
       "a part is a file name in the same folder"},
      {"edition 2026\ntable us.txt\npart none.txt\n", "none.txt", 0,
       "cannot be read (named on line 3 of manifest.txt)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest);
    Write("manifest.txt", c.manifest);
    std::vector<uint8_t> out;
    SourceError error = Build(out);
    EXPECT_TRUE(error.File.ends_with(c.file)) << error.Text();
    EXPECT_EQ(error.Line, c.line) << error.Text();
    EXPECT_NE(error.Message.find(c.message), std::string::npos) << error.Text();
  }
  std::vector<uint8_t> out;
  std::filesystem::remove(dir / "manifest.txt");
  EXPECT_NE(Build(out).Message.find("cannot be read"), std::string::npos);
}

TEST_F(SourceDir, AMalformedTableNamesItsOwnFile) {
  Write("manifest.txt", "edition 2026\ntable us.txt\ntable pa.txt\n");
  Write("pa.txt", "code PA\nkind state\nschedule all\nbracket 0 0 3.0777%\nbracket x\n");
  std::vector<uint8_t> out;
  SourceError error = Build(out);
  EXPECT_TRUE(error.File.ends_with("pa.txt"));
  EXPECT_EQ(error.Line, 5);
}

TEST(BuildTaxFile, RefusesEntriesThatCannotFormAFile) {
  std::vector<uint8_t> m = Module(taxtest::EchoFederal());
  struct Case {
    std::string edition;
    std::vector<TaxFileEntry> entries;
    std::string message;
  };
  std::vector<Case> cases = {
      {"2026", {}, "1 to 80 tables"},
      {"2026", std::vector<TaxFileEntry>(81, TaxFileEntry{"AB", 1, m}), "1 to 80 tables"},
      {"26", {{"US", 1, m}}, "four characters"},
      {"2026", {{"U", 1, m}}, "not two characters"},
      {"2026", {{std::string("U\0", 2), 1, m}}, "not two characters"},
      {"2026", {{"US", 0, m}}, "entry word 0"},
      {"2026", {{"US", 1, std::vector<uint8_t>(65024)}}, "larger than 65023"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(BuildTaxFile(c.edition, c.entries, error).empty()) << c.message;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(CheckTaxFile, NamesEveryFaultOfAFile) {
  std::vector<uint8_t> fed = Module(taxtest::EchoFederal());
  std::vector<uint8_t> state = Module(taxtest::FlatState(10000));
  std::vector<uint8_t> bad = state;
  bad[0] = 'X';
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool fatal;
    int slot;
    std::string message;
  };
  std::vector<uint8_t> short_file = RawTaxFile({{"US", 1, fed}});
  short_file.resize(800);
  std::vector<Case> cases = {
      {"short", short_file, true, -1, "fewer than the 816"},
      {"beyond the end", RawTaxFile({{"US", 1, fed}, {"PA", 1, state, 5000}}), true, 1,
       "past the end"},
      {"inside the directory", RawTaxFile({{"US", 1, fed}, {"PA", 1, state, 100}}), true, 1,
       "inside the header or the directory"},
      {"larger than TableBlockSize", RawTaxFile({{"US", 1, fed}, {"PA", 1, state}}, 20), true, 0,
       "larger than the TableBlockSize"},
      {"invalid module", RawTaxFile({{"US", 1, fed}, {"PA", 1, bad}}), true, 1, "WLTM"},
      {"first table not federal", RawTaxFile({{"PA", 1, state}}), true, 0,
       "must be the federal one"},
      {"a zero code in slot 0 is still the federal module",
       RawTaxFile({{std::string(2, '\0'), 1, bad}}), true, 0, "WLTM"},
      {"duplicate code", RawTaxFile({{"US", 1, fed}, {"PA", 1, state}, {"PA", 1, state}}), false, 2,
       "slot 1 has the same code"},
      {"entry word 0", RawTaxFile({{"US", 1, fed}, {"PA", 0, state}}), false, 1, "entry word is 0"},
      {"code 04", RawTaxFile({{"US", 1, fed}, {"04", 1, state}}), false, 1, "04 and 05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TaxFileProblem> problems = CheckTaxFile(c.file);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].Fatal, c.fatal);
    EXPECT_EQ(problems[0].Slot, c.slot);
    EXPECT_NE(problems[0].Message.find(c.message), std::string::npos) << problems[0].Message;
  }
  EXPECT_TRUE(CheckTaxFile(RawTaxFile({{"US", 1, fed}, {"PA", 1, state}})).empty());
}

}  // namespace
}  // namespace wl
