#include "data/employee_extras.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_fixture.h"
#include "journal/journal_events.h"
#include "journal/journal_format.h"

namespace wl {
namespace {

using F = EmployeeField;
using datatest::DataFixture;
using datatest::Employee;

std::string Line(char kind, std::initializer_list<std::pair<const char*, const char*>> fields) {
  JournalLineWriter w(kind);
  for (const auto& [k, v] : fields) w.Text(k, v);
  return w.Finish();
}
std::string Damage(std::string line) {
  line[line.size() - 3] = line[line.size() - 3] == '0' ? '1' : '0';  // a checksum digit
  return line;
}

TEST(EmployeeNumbers, TextAndValue) {
  struct Case {
    std::string_view text;
    std::optional<uint32_t> value;
  } cases[] = {{"0001", 1},
               {"000A", 10},
               {"0010", 36},
               {"ZZZZ", kLargestEmployeeNo},
               {"0000", std::nullopt},
               {"    ", std::nullopt},
               {std::string_view("\0\0\0\0", 4), std::nullopt},
               {"00a1", std::nullopt},
               {"001", std::nullopt},
               {"00-1", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(EmployeeNoValue(c.text), c.value) << c.text;
    if (c.value) {
      EXPECT_EQ(EmployeeNoText(*c.value), c.text);
    }
  }
  EmployeeRecord r = Employee("Ann");
  EXPECT_EQ(EmployeeNumber(r), "") << "a new employee has none until written";
  r.Set(F::EmployeeNo, "00B7");
  EXPECT_EQ(EmployeeNumber(r), "00B7");
  ApplyNewEmployeeSettings(r, "01/02/26");
  EXPECT_EQ(EmployeeNumber(r), "") << "an employee made from a record never inherits its number";
}

// Which damaged line keeps an employee from being paid: one that names the employee, or one whose
// number cannot be read when the employee has no readable line; count and template lines never.
TEST(EmployeeExtras, DamagedLinesStandForTheEmployeeTheyName) {
  const std::string text = Line('N', {{"last", "0009"}}) +                    // 1
                           Line('E', {{"no", "0001"}, {"il.line2", "1"}}) +   // 2
                           Damage(Line('E', {{"no", "0002"}, {"a", "1"}})) +  // 3
                           Damage(Line('T', {{"ot.rate", "2"}}));             // 4
  const CompanionFile f = ParseCompanionText(text);
  EXPECT_EQ(DamagedLineFor(f, "0001"), 0);
  EXPECT_EQ(DamagedLineFor(f, "0002"), 3);
  EXPECT_EQ(DamagedLineFor(f, "0003"), 0) << "line 3 names another employee";
  EXPECT_EQ(DamagedLineFor(f, ""), 4) << "the template's own line";

  std::string unnamed = Damage(Line('E', {{"no", "0004"}}));
  unnamed.replace(unnamed.find("no=0004"), 7, "no=#?04");
  const CompanionFile g = ParseCompanionText(text + unnamed);  // line 5
  EXPECT_EQ(DamagedLineFor(g, "0001"), 0) << "an employee with a readable line is not its owner";
  EXPECT_EQ(DamagedLineFor(g, "0003"), 5) << "it may be the line of an employee without one";
  EXPECT_EQ(DamagedLineFor(g, "0002"), 3);

  EXPECT_EQ(FindExtras(f, "0001")->Get("il.line2"), "1");
  EXPECT_FALSE(FindExtras(f, "0002")) << "a damaged line gives no values";
  EXPECT_TRUE(TemplateExtras(f).Empty());
  EXPECT_EQ(HighestNumberInExtras(g), 9u);
}

TEST(EmployeeExtras, PutReplacesTheEmployeesLinesAndKeepsTheOthers) {
  const std::string other = Line('E', {{"no", "0003"}, {"x.unknown", "keep"}});
  CompanionFile f = ParseCompanionText(Line('E', {{"no", "0002"}, {"old", "1"}}) + other +
                                       Damage(Line('E', {{"no", "0002"}, {"b", "2"}})) +
                                       Line('E', {{"no", "0002"}, {"dup", "1"}}));
  EmployeeExtras e;
  e.Set("ct.nocert", "Y");
  e.Set("x.later", "kept as given");
  PutExtras(f, "0002", e);
  EXPECT_EQ(CompanionText(f),
            Line('E', {{"no", "0002"}, {"ct.nocert", "Y"}, {"x.later", "kept as given"}}) + other)
      << "one line for the employee, the damaged and the second one gone";
  PutExtras(f, "0005", e);
  PutExtras(f, "", EmployeeExtras{{{"ot.rate", "2"}}});
  EXPECT_EQ(FindExtras(f, "0005"), e);
  EXPECT_EQ(TemplateExtras(f).Get("ot.rate"), "2");
  EXPECT_FALSE(HasNumberCount(f));
  SetNumberCount(f, 12);
  EXPECT_TRUE(HasNumberCount(f));
  EXPECT_EQ(f.Entries.front().Line.Get("last"), "000C") << "the count is the first line";
  SetNumberCount(f, 13);
  EXPECT_EQ(f.LinesOf('N').size(), 1u);
  EXPECT_EQ(HighestNumberInExtras(f), 13u);
}

struct NumbersFixture : DataFixture {
  std::vector<EmployeeRecord> Older(int n) {
    std::vector<EmployeeRecord> out{TemplateRecord()};
    for (int i = 0; i < n; ++i) out.push_back(Employee("E" + std::to_string(i), std::to_string(i)));
    return out;
  }
  CompanionFile Extras() {
    CompanionFile f;
    EXPECT_NE(ReadEmployeeExtras(dos, f), CompanionRead::kFailed);
    return f;
  }
};

// An older file gets numbers, in file order, at its first write; nothing else of any record
// changes, and the highest number is kept in WAGELINE.EMX. A second call does nothing.
TEST_F(NumbersFixture, AnOlderFileGetsNumbersAndNothingElseChanges) {
  const std::vector<EmployeeRecord> before = Older(3);
  WriteEmployees(before, "partial");
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  ASSERT_TRUE(GiveEmployeeNumbers(file));
  const std::vector<EmployeeRecord> after = datatest::Records(FileBytes());
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], before[0]) << "the template has none";
  for (std::size_t i = 1; i < 4; ++i) {
    EmployeeRecord want = before[i];
    want.Set(F::EmployeeNo, EmployeeNoText(static_cast<uint32_t>(i)));
    EXPECT_EQ(after[i], want) << i;
  }
  EXPECT_EQ(FileBytes().substr(4 * kEmployeeRecordSize), "partial");
  EXPECT_EQ(Extras().Entries.at(0).Line.Get("last"), "0003");
  const std::string numbered = FileBytes();
  ASSERT_TRUE(GiveEmployeeNumbers(file));
  CloseEmployeeFile(file);
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  ASSERT_TRUE(GiveEmployeeNumbers(file));
  EXPECT_EQ(FileBytes(), numbered);
  EXPECT_EQ(Extras().Entries.at(0).Line.Get("last"), "0003");
}

// A number is never given again: after the count of WAGELINE.EMX, after any number of the files,
// and, when WAGELINE.EMX is lost, after every number the journal names. A damaged number and the
// second record with the same number get new ones.
TEST_F(NumbersFixture, NumbersAreNeverGivenTwice) {
  struct Case {
    const char* what;
    std::string extras;
    std::string journal;
    std::vector<std::string> held;  // the employees' numbers before
    std::vector<std::string> want;
  } cases[] = {
      {"count of deleted employees",
       Line('N', {{"last", "0009"}}),
       "",
       {"", "0004", ""},
       {"000A", "0004", "000B"}},
      {"a line above the count",
       Line('N', {{"last", "0002"}}) + Line('E', {{"no", "0010"}}),
       "",
       {"", ""},
       {"0011", "0012"}},
      {"no file: the journal's numbers",
       "",
       JournalLine(ClearEvent{{2026, 1, 2}, 1}) +
           [] {
             PaycheckEvent p;
             p.PayDate = {2026, 3, 6};
             p.Name = "Gone";
             p.EmployeeNo = "00Z1";
             return JournalLine(p);
           }(),
       {"", "0002"},
       {"00Z2", "0002"}},
      {"damaged and doubled",
       Line('N', {{"last", "0005"}}),
       "",
       {"0005", "00#1", "0005"},
       {"0005", "0006", "0007"}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(t.File(kEmployeeExtrasFileName));
    std::filesystem::remove(t.File(kJournalFileName));
    if (!c.extras.empty()) t.WriteFile(kEmployeeExtrasFileName, c.extras);
    if (!c.journal.empty()) t.WriteFile(kJournalFileName, c.journal);
    std::vector<EmployeeRecord> records = Older(static_cast<int>(c.held.size()));
    for (std::size_t i = 0; i < c.held.size(); ++i) records[i + 1].Set(F::EmployeeNo, c.held[i]);
    WriteEmployees(records);
    ASSERT_TRUE(OpenEmployeeFile(file).ok) << c.what;
    ASSERT_TRUE(GiveEmployeeNumbers(file)) << c.what;
    const std::vector<EmployeeRecord> after = datatest::Records(FileBytes());
    for (std::size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(after[i + 1].Get(F::EmployeeNo), c.want[i]) << c.what << " " << i;
    // A new employee takes the next one, and so does one after it: a number is never reused.
    CompanionFile extras = Extras();
    const std::optional<std::string> next = NewEmployeeNumber(file, extras);
    ASSERT_TRUE(next) << c.what;
    EXPECT_GT(EmployeeNoValue(*next), EmployeeNoValue(c.want.back())) << c.what;
    EXPECT_EQ(extras.Entries.at(0).Line.Get("last"), *next) << c.what;
    CloseEmployeeFile(file);
  }
}

// The count reaches WAGELINE.EMX before any record, so that a program stopped between the two
// (here: the records cannot be written) never gives those numbers again.
TEST_F(NumbersFixture, TheCountIsWrittenBeforeTheRecords) {
  WriteEmployees(Older(2));
  // The file open for reading only: the records read, but cannot be written.
  file.handle = dos.Open(kEmployeeFileName, OpenMode::kRead).value;
  EXPECT_FALSE(GiveEmployeeNumbers(file));
  EXPECT_EQ(Extras().Entries.at(0).Line.Get("last"), "0002");
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  ASSERT_TRUE(GiveEmployeeNumbers(file));
  const std::vector<EmployeeRecord> after = datatest::Records(FileBytes());
  EXPECT_EQ(after[1].Get(F::EmployeeNo), "0003");
  EXPECT_EQ(after[2].Get(F::EmployeeNo), "0004");
}

TEST_F(NumbersFixture, TheLastNumberIsRefusedRatherThanReused) {
  t.WriteFile(kEmployeeExtrasFileName, Line('N', {{"last", "ZZZZ"}}));
  WriteEmployees(Older(1));
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  EXPECT_FALSE(GiveEmployeeNumbers(file));
  CompanionFile extras = Extras();
  EXPECT_FALSE(NewEmployeeNumber(file, extras));
  EXPECT_EQ(datatest::Records(FileBytes())[1].Get(F::EmployeeNo), std::string(4, '\0'));
}

}  // namespace
}  // namespace wl
