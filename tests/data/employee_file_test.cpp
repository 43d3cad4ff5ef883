#include "data/employee_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data/data_fixture.h"
#include "data/literal_shell_sort.h"

namespace wl {
namespace {

using datatest::Bytes;
using datatest::Employee;
using datatest::FileOf;
using datatest::Names;
using datatest::Records;
using F = EmployeeField;

struct EmployeeFileTest : datatest::DataFixture {};

TEST_F(EmployeeFileTest, NewOrEmptyFileGetsExactlyTheTemplate) {
  for (bool exists : {false, true}) {
    std::filesystem::remove(t.File(kEmployeeFileName));
    if (exists) t.WriteFile(kEmployeeFileName, "");
    OpenResult r = OpenEmployeeFile(file);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.created);
    EXPECT_EQ(EmployeeCount(file), 1);
    CloseEmployeeFile(file);
    EXPECT_EQ(FileBytes(), Bytes({TemplateRecord()}));
  }
  // Opened again it is left as it is.
  OpenResult again = OpenEmployeeFile(file);
  EXPECT_TRUE(again.ok);
  EXPECT_FALSE(again.created);
  EXPECT_EQ(FileBytes(), Bytes({TemplateRecord()}));
}

TEST_F(EmployeeFileTest, OpenFailsOnAFailingDriveAndCreatesNothing) {
  for (int mode = 0; mode < 3; ++mode) {
    DriveState& d = dos.Drive('C');
    d.not_ready = mode == 0;
    d.write_protected = mode == 1;
    if (mode == 2) SetFreeSpace(100);  // the template does not fit
    EXPECT_FALSE(OpenEmployeeFile(file).ok) << mode;
    EXPECT_FALSE(file.handle.has_value());
    ResetDrive();
    if (t.FileExists(kEmployeeFileName)) {
      EXPECT_EQ(FileBytes(), "") << "no half-written template";
    }
  }
}

TEST_F(EmployeeFileTest, ReadWriteAndAppendByRecordNumber) {
  WriteEmployees(FileOf({"Ann", "Bob"}));
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  EmployeeRecord r;
  ASSERT_TRUE(ReadEmployee(file, 3, r));
  EXPECT_EQ(r.Trimmed(F::FullName), "Bob");
  for (int bad : {0, -1, 4, 40000}) EXPECT_FALSE(ReadEmployee(file, bad, r)) << bad;
  EXPECT_EQ(r.Trimmed(F::FullName), "Bob") << "a failed read leaves the buffer alone";

  r.Set(F::FullName, "Robert");
  EXPECT_TRUE(WriteEmployee(file, 3, r));
  EXPECT_FALSE(WriteEmployee(file, 5, r)) << "no gap after the last record";
  EXPECT_FALSE(WriteEmployee(file, 0, r));
  EXPECT_EQ(AppendEmployee(file, Employee("Cy")), AppendResult::kOk);
  EXPECT_EQ(EmployeeCount(file), 4);
  CloseEmployeeFile(file);
  EXPECT_EQ(Names(FileBytes()),
            (std::vector<std::string>{"<New Employee>", "Ann", "Robert", "Cy"}));
}

TEST_F(EmployeeFileTest, AppendRefusedAtTheRecordLimit) {
  // Sparse files of 32766 and 32767 records (zero bytes), and one longer than any record number.
  const uintmax_t limit = uintmax_t{kMaxEmployeeRecords} * kEmployeeRecordSize;
  WriteEmployees({TemplateRecord()});
  std::filesystem::resize_file(t.File(kEmployeeFileName), limit - kEmployeeRecordSize);
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  EXPECT_EQ(AppendEmployee(file, Employee("Last One")), AppendResult::kOk);
  EXPECT_EQ(EmployeeCount(file), kMaxEmployeeRecords);
  EXPECT_EQ(AppendEmployee(file, Employee("One Too Many")), AppendResult::kFull);
  EXPECT_FALSE(WriteEmployee(file, kMaxEmployeeRecords + 1, Employee("Wrapped")));
  EXPECT_EQ(EmployeeCount(file), kMaxEmployeeRecords);
  CloseEmployeeFile(file);
  EXPECT_EQ(std::filesystem::file_size(t.File(kEmployeeFileName)), limit);

  std::filesystem::resize_file(t.File(kEmployeeFileName), limit + 5 * kEmployeeRecordSize);
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  EXPECT_EQ(EmployeeCount(file), kMaxEmployeeRecords) << "record numbers stay 16-bit";
}

TEST_F(EmployeeFileTest, AppendOnAFullDiskLeavesNoPartialRecord) {
  WriteEmployees(FileOf({"Ann"}));
  const std::string before = FileBytes();
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  SetFreeSpace(300);
  EXPECT_EQ(AppendEmployee(file, Employee("Bob")), AppendResult::kFailed);
  EXPECT_EQ(EmployeeCount(file), 2);
  CloseEmployeeFile(file);
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(EmployeeFileTest, PartialRecordAtTheEndIsNotCountedNorDestroyedByReading) {
  const std::string tail(100, 'x');
  WriteEmployees(FileOf({"Cy", "Ann", "Bob"}), tail);
  const std::string before = FileBytes();
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  EXPECT_FALSE(OpenEmployeeFile(file).created);
  EXPECT_EQ(EmployeeCount(file), 4);
  EmployeeRecord r;
  for (int k = 1; k <= 4; ++k) EXPECT_TRUE(ReadEmployee(file, k, r));
  EXPECT_FALSE(ReadEmployee(file, 5, r));
  CloseEmployeeFile(file);
  EXPECT_EQ(FileBytes(), before);

  // The sort never touches what follows the counted records.
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  ASSERT_TRUE(SortEmployees(file, SortMode::kFirstName));
  CloseEmployeeFile(file);
  EXPECT_EQ(FileBytes(),
            Bytes(FileOf({"Cy", "Ann", "Bob"})).substr(0, 689) +
                Bytes({Employee("Ann", "3"), Employee("Bob", "4"), Employee("Cy", "2")}) + tail);
  // An append goes at record N + 1, over the partial record.
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  EXPECT_EQ(AppendEmployee(file, Employee("Dee")), AppendResult::kOk);
  CloseEmployeeFile(file);
  EXPECT_EQ(FileBytes().size(), 5 * kEmployeeRecordSize);
  EXPECT_EQ(Names(FileBytes()).back(), "Dee");
}

// The read-only reading of every record: over more than one DOS read, the partial record at the
// end left out, the file untouched; nothing for a file that is not there.
TEST_F(EmployeeFileTest, EveryWholeRecordIsReadWithoutOpeningTheFileForWriting) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("N" + std::to_string(i));
  const std::vector<EmployeeRecord> records = FileOf(names);
  WriteEmployees(records, std::string(100, 'x'));
  const std::string before = FileBytes();
  dos.Drive('C').write_protected = true;
  const std::optional<std::vector<EmployeeRecord>> read = ReadEmployeeRecords(dos);
  ResetDrive();
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), records.size() - 1) << "every record but the template";
  for (std::size_t i = 0; i < read->size(); ++i) EXPECT_EQ((*read)[i], records[i + 1]) << i;
  EXPECT_EQ(FileBytes(), before);

  std::filesystem::remove(t.File(kEmployeeFileName));
  EXPECT_FALSE(ReadEmployeeRecords(dos));
}

TEST_F(EmployeeFileTest, DeleteMovesTheLaterRecordsUpAndShortensTheFile) {
  struct Case {
    int k;
    std::vector<std::string> after;
  } cases[] = {
      {2, {"<New Employee>", "Bob", "Cy", "Dee"}},
      {3, {"<New Employee>", "Ann", "Cy", "Dee"}},
      {5, {"<New Employee>", "Ann", "Bob", "Cy"}},
  };
  for (const Case& c : cases) {
    WriteEmployees(FileOf({"Ann", "Bob", "Cy", "Dee"}), "partial");
    ASSERT_TRUE(OpenEmployeeFile(file).ok);
    ASSERT_TRUE(DeleteEmployee(file, c.k)) << c.k;
    EXPECT_EQ(EmployeeCount(file), 4) << "the file is open again";
    EmployeeRecord r;
    EXPECT_TRUE(ReadEmployee(file, 4, r));
    CloseEmployeeFile(file);
    const std::string bytes = FileBytes();
    EXPECT_EQ(bytes.size(), 4 * kEmployeeRecordSize) << "no stale copy at the end";
    EXPECT_EQ(Names(bytes), c.after);
    EXPECT_FALSE(TempFileLeft());
  }
  WriteEmployees(FileOf({"Ann"}));
  ASSERT_TRUE(OpenEmployeeFile(file).ok);
  EXPECT_FALSE(DeleteEmployee(file, 1)) << "the template stays";
  EXPECT_FALSE(DeleteEmployee(file, 3));
  EXPECT_TRUE(DeleteEmployee(file, 2));
  CloseEmployeeFile(file);
  EXPECT_EQ(FileBytes(), Bytes({TemplateRecord()}));
}

// Records past the 32767th cannot be reached by number, but a delete must not drop them: they
// move up by one like every other record after the deleted one.
TEST_F(EmployeeFileTest, DeleteCarriesTheRecordsPastTheLastNumberAlong) {
  struct Case {
    int records;  // in the file, the template included
    int k;        // the record deleted
  } cases[] = {{32768, 2}, {40000, 2}, {40000, kMaxEmployeeRecords}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, delete " + std::to_string(c.k));
    // Zero records in the middle; named ones where the moves can be seen.
    const uint64_t size = uint64_t{static_cast<uint32_t>(c.records)} * kEmployeeRecordSize;
    WriteEmployees(FileOf({"Ann", "Bob"}));
    std::filesystem::resize_file(t.File(kEmployeeFileName), size);
    std::string bytes = FileBytes();
    auto put = [&](int record, std::string_view name) {
      bytes.replace(static_cast<std::size_t>(record - 1) * kEmployeeRecordSize, kEmployeeRecordSize,
                    Bytes({Employee(name)}));
    };
    put(kMaxEmployeeRecords, "Last Numbered");
    put(kMaxEmployeeRecords + 1, "First Beyond");
    put(c.records, "Very Last");
    t.WriteFile(kEmployeeFileName, bytes + "partial");

    ASSERT_TRUE(OpenEmployeeFile(file).ok);
    ASSERT_TRUE(DeleteEmployee(file, c.k));
    CloseEmployeeFile(file);
    const std::string after = FileBytes();
    ASSERT_EQ(after.size(), size - kEmployeeRecordSize) << "only the deleted record goes";
    // What followed the deleted record is there, one record earlier; what preceded it stays.
    std::string expected = bytes;
    expected.erase(static_cast<std::size_t>(c.k - 1) * kEmployeeRecordSize, kEmployeeRecordSize);
    EXPECT_TRUE(after == expected);
    std::vector<std::string> names = Names(after);
    EXPECT_EQ(names.back(), "Very Last");
    EXPECT_FALSE(TempFileLeft());
  }
}

TEST(LastWord, DropsEverythingUpToTheLastBlank) {
  struct Case {
    std::string name, word;
  } cases[] = {
      {"John Q Public", "Public"},
      {"Ann Zed                   ", "Zed"},
      {"Cher", "Cher"},
      {"  Lead", "Lead"},
      {"", ""},
      {std::string(26, ' '), ""},
      {std::string(26, '\0'), ""},
      {std::string("Trailing Zeros\0\0\0", 17), "Zeros"},
      {"Abcdefghijklmnopqrstuvwxyz", "Abcdefghijklmnopqr"},
      {"Al Abcdefghijklmnopqrstuvw", "Abcdefghijklmnopqr"},
  };
  for (const Case& c : cases) EXPECT_EQ(LastWord(c.name), c.word) << c.name;
}

TEST_F(EmployeeFileTest, SortOrdersByCodeAndNeverMovesRecordOne) {
  struct Case {
    std::vector<std::string> names;
    SortMode mode;
    std::vector<std::string> sorted;
  } cases[] = {
      {{"Ann Zed", "bob adams", "Carl Young"},
       SortMode::kLastName,
       {"Carl Young", "Ann Zed", "bob adams"}},
      {{"Ann Zed", "bob adams", "Carl Young"},
       SortMode::kFirstName,
       {"Ann Zed", "Carl Young", "bob adams"}},
      {{"\216ric Ng", "Zed Ng", "Al Ng"}, SortMode::kFirstName, {"Al Ng", "Zed Ng", "\216ric Ng"}},
      {{"Mary Smithson", "Jo Smith"}, SortMode::kLastName, {"Jo Smith", "Mary Smithson"}},
  };
  for (const Case& c : cases) {
    std::vector<EmployeeRecord> records = FileOf(c.names);
    records[0].Set(F::FullName, "zzz Template");
    WriteEmployees(records);
    ASSERT_TRUE(OpenEmployeeFile(file).ok);
    ASSERT_TRUE(SortEmployees(file, c.mode));
    CloseEmployeeFile(file);
    std::vector<std::string> names = Names(FileBytes());
    EXPECT_EQ(names.front(), "zzz Template");
    names.erase(names.begin());
    EXPECT_EQ(names, c.sorted);
  }
}

// The sort in memory makes exactly the exchanges of the sort done on the file: same bytes, also
// for the order among equal keys, which a Shell sort does not keep.
TEST_F(EmployeeFileTest, SortGivesTheSameBytesAsTheLiteralSortOnTheFile) {
  const char* first[] = {"Ann", "ann", "Bob", "bob", "Zed", "", "\216va", "Al"};
  const char* last[] = {"Smith", "smith", "Young", "Adams", "adams", "Ng", "", "\231lund"};
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  std::vector<std::string> names;
  for (int i = 0; i < 199; ++i) {
    std::string name = std::string(first[next() % 8]) + " " + last[next() % 8];
    if (i % 37 == 0) name = std::string(26, '\0');
    if (i % 41 == 0) name += "   ";
    names.push_back(name);
  }
  for (SortMode mode : {SortMode::kLastName, SortMode::kFirstName}) {
    const std::string original = Bytes(FileOf(names));
    t.WriteFile("LITERAL.TXT", original);
    auto h = dos.Open("LITERAL.TXT", OpenMode::kReadWrite);
    ASSERT_TRUE(h);
    datatest::LiteralShellSort(dos, h.value, 200, mode);
    dos.Close(h.value);

    t.WriteFile(kEmployeeFileName, original);
    ASSERT_TRUE(OpenEmployeeFile(file).ok);
    ASSERT_TRUE(SortEmployees(file, mode));
    CloseEmployeeFile(file);
    const std::string sorted = FileBytes();
    EXPECT_NE(sorted, original);
    EXPECT_EQ(sorted, t.ReadFile("LITERAL.TXT")) << static_cast<int>(mode);
  }
}

// A delete or a sort that fails at any point of writing its new file leaves the employee file
// exactly as it was, and open; the temporary copy does not stay behind.
TEST_F(EmployeeFileTest, FailureWhileRewritingLeavesTheOriginalIntact) {
  std::vector<std::string> names;
  for (int i = 0; i < 199; ++i) names.push_back("Name " + std::to_string((i * 7919) % 199));
  const std::string original = Bytes(FileOf(names));
  struct Op {
    const char* what;
    bool (*run)(EmployeeFile&);
    std::size_t new_size;
  } ops[] = {
      {"delete", [](EmployeeFile& f) { return DeleteEmployee(f, 100); }, original.size() - 689},
      {"sort", [](EmployeeFile& f) { return SortEmployees(f, SortMode::kLastName); },
       original.size()},
  };
  for (const Op& op : ops) {
    std::vector<uint64_t> room;
    for (uint64_t x = 0; x < op.new_size; x += 4999) room.push_back(x);
    room.push_back(op.new_size - 1);
    for (uint64_t x : room) {
      t.WriteFile(kEmployeeFileName, original);
      ASSERT_TRUE(OpenEmployeeFile(file).ok);
      SetFreeSpace(x);
      EXPECT_FALSE(op.run(file)) << op.what << " with room for " << x;
      dos.Drive('C').quota_bytes.reset();
      EmployeeRecord r;
      EXPECT_TRUE(ReadEmployee(file, 200, r)) << "still open";
      CloseEmployeeFile(file);
      ASSERT_EQ(FileBytes(), original) << op.what << " with room for " << x;
      EXPECT_FALSE(TempFileLeft());
    }
    // A failing drive (answered with Fail) is a failure too.
    for (int mode = 0; mode < 2; ++mode) {
      t.WriteFile(kEmployeeFileName, original);
      ASSERT_TRUE(OpenEmployeeFile(file).ok);
      (mode == 0 ? dos.Drive('C').not_ready : dos.Drive('C').write_protected) = true;
      EXPECT_FALSE(op.run(file)) << op.what;
      ResetDrive();
      CloseEmployeeFile(file);
      EXPECT_EQ(FileBytes(), original);
    }
    // With room for exactly the new file it succeeds.
    t.WriteFile(kEmployeeFileName, original);
    ASSERT_TRUE(OpenEmployeeFile(file).ok);
    SetFreeSpace(op.new_size);
    EXPECT_TRUE(op.run(file)) << op.what;
    dos.Drive('C').quota_bytes.reset();
    CloseEmployeeFile(file);
    EXPECT_EQ(FileBytes().size(), op.new_size);
    EXPECT_NE(FileBytes(), original);
  }
}

}  // namespace
}  // namespace wl
