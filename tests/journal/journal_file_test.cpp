// WAGELINE.JNL as a file: appended through the emulated PC's DOS, read through DOS and from the
// host directory, with torn and damaged lines skipped by number and never misread.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/journal_appender.h"
#include "journal/journal_reader.h"
#include "journal/sample_paychecks.h"
#include "support/test_machine.h"

namespace wl {
namespace {

struct JournalFileTest : ::testing::Test {
  JournalFileTest() {
    // A failing disk operation fails, as under the programs' own critical-error handlers.
    t.m->SetVector(
        0x24, t.m->AddHandler(0x2000, [](Machine&, Regs& r) { r.set_al(CriticalAction::kFail); }));
  }
  test::TestMachine t;
  Dos& dos() { return t.m->dos(); }

  const std::string line1 =
      JournalLine(test::SamplePaycheck({2026, 1, 2}, "111-11-1111", "Ann Lee", 80000));
  const std::string line2 =
      JournalLine(test::SamplePaycheck({2026, 1, 9}, "222-22-2222", "Bo Yu", 50000));
};

TEST_F(JournalFileTest, AppendsCreateTheFileAndAddWholeLines) {
  EXPECT_EQ(ReadJournalBytes(dos()), std::string()) << "no journal yet: nothing, no error";
  ASSERT_EQ(AppendJournalLine(dos(), line1), JournalAppend::kOk);
  ASSERT_EQ(AppendJournalLine(dos(), line2), JournalAppend::kOk);
  EXPECT_EQ(t.ReadFile("WAGELINE.JNL"), line1 + line2);
  EXPECT_EQ(ReadJournalBytes(dos()), line1 + line2);
  const auto host = FindDataFile(t.dir.path(), "wageline.jnl");
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(ReadHostFile(*host), line1 + line2);
  EXPECT_EQ(ParseJournal(line1 + line2).Entries.size(), 2u);
}

// A power cut in the middle of an append leaves a torn last line: every reader skips it, and the
// next append starts on a line of its own, so neither line is lost or glued to the other.
TEST_F(JournalFileTest, ATornLineIsSkippedAndTheNextAppendStartsAfreshLine) {
  const std::string torn = line2.substr(0, 40);
  t.WriteFile("WAGELINE.JNL", line1 + torn);
  JournalContents before = ParseJournal(t.ReadFile("WAGELINE.JNL"));
  ASSERT_EQ(before.Entries.size(), 1u);
  ASSERT_EQ(before.Skipped.size(), 1u);
  EXPECT_EQ(before.Skipped[0].Line, 2);
  EXPECT_EQ(before.Skipped[0].Reason, "torn line at the end of the journal");

  ASSERT_EQ(AppendJournalLine(dos(), line1), JournalAppend::kOk);
  EXPECT_EQ(t.ReadFile("WAGELINE.JNL"), line1 + torn + "\r\n" + line1);
  JournalContents after = ParseJournal(t.ReadFile("WAGELINE.JNL"));
  ASSERT_EQ(after.Entries.size(), 2u);
  EXPECT_EQ(after.Entries[0].Line, 1);
  EXPECT_EQ(after.Entries[1].Line, 3);
  ASSERT_EQ(after.Skipped.size(), 1u);
  EXPECT_EQ(after.Skipped[0].Line, 2);
  EXPECT_EQ(after.Skipped[0].Reason, "no checksum at the end of the line");
}

TEST_F(JournalFileTest, ADamagedLineInTheMiddleIsSkippedAndTheRestRead) {
  std::string damaged = line2;
  damaged[damaged.find("Bo Yu")] = 'D';
  JournalContents c = ParseJournal(line1 + "\r\n" + damaged + line1);
  ASSERT_EQ(c.Entries.size(), 2u);
  EXPECT_EQ(c.Entries[1].Line, 4) << "the blank line counts";
  ASSERT_EQ(c.Skipped.size(), 1u);
  EXPECT_EQ(c.Skipped[0].Line, 3);
  EXPECT_EQ(c.Skipped[0].Reason, "checksum does not match");
}

// A full disk takes part of the line; the part is cut off again and the append reports the
// failure, so the file is exactly as it was.
TEST_F(JournalFileTest, AFailedAppendLeavesTheFileAsItWas) {
  ASSERT_EQ(AppendJournalLine(dos(), line1), JournalAppend::kOk);
  const std::string before = t.ReadFile("WAGELINE.JNL");
  dos().Drive('C').quota_bytes = before.size() + 20;
  EXPECT_EQ(AppendJournalLine(dos(), line2), JournalAppend::kFailed);
  EXPECT_EQ(t.ReadFile("WAGELINE.JNL"), before);

  dos().Drive('C').quota_bytes.reset();
  dos().Drive('C').write_protected = true;
  EXPECT_EQ(AppendJournalLine(dos(), line2), JournalAppend::kFailed);
  EXPECT_EQ(t.ReadFile("WAGELINE.JNL"), before);

  dos().Drive('C').write_protected = false;
  dos().Drive('C').not_ready = true;
  EXPECT_EQ(AppendJournalLine(dos(), line2), JournalAppend::kFailed);
  DosError error = DosError::kNone;
  EXPECT_EQ(ReadJournalBytes(dos(), &error), std::nullopt);
  EXPECT_EQ(error, DosError::kNotReady);
  dos().Drive('C').not_ready = false;
  EXPECT_EQ(t.ReadFile("WAGELINE.JNL"), before);
}

TEST_F(JournalFileTest, ALargeJournalIsReadWholeThroughDos) {
  std::string big;
  while (big.size() < 200 * 1024) big += line1;
  t.WriteFile("WAGELINE.JNL", big);
  EXPECT_EQ(ReadJournalBytes(dos()), big);
}

// A journal of many megabytes is read in parts side by side: the lines keep their numbers and
// their order across the parts, wherever the damaged lines fall.
TEST(JournalLargeTest, LinesKeepTheirNumbersAcrossTheParts) {
  std::string text;
  std::vector<int> damaged;
  int lines = 0;
  while (text.size() < 20u * 1024 * 1024) {
    ++lines;
    std::string line = JournalLine(test::SamplePaycheck(
        {2026, 1 + lines % 12, 1 + lines % 28}, std::to_string(100000000 + lines), "Ann", lines));
    if (lines % 7919 == 0) {
      line[line.size() / 2] ^= 0x20;
      damaged.push_back(lines);
    }
    text += line;
  }
  text += "P\t1\tdate=2026";  // torn
  const JournalContents c = ParseJournal(text);
  ASSERT_EQ(c.Entries.size(), static_cast<std::size_t>(lines) - damaged.size());
  ASSERT_EQ(c.Skipped.size(), damaged.size() + 1);
  for (std::size_t i = 0; i < damaged.size(); ++i) EXPECT_EQ(c.Skipped[i].Line, damaged[i]);
  EXPECT_EQ(c.Skipped.back().Line, lines + 1);
  int expected = 0;
  for (const JournalEntry& e : c.Entries) {
    do {
      ++expected;
    } while (std::find(damaged.begin(), damaged.end(), expected) != damaged.end());
    ASSERT_EQ(e.Line, expected);
    ASSERT_EQ(std::get<PaycheckEvent>(e.Event).GrossPay, expected) << "the line's own event";
  }
}

// The journal never holds a line that its readers would skip: a paycheck on a day that does not
// exist (the reports would drop it from every form), a line whose checksum or end is wrong, or a
// field that does not decode, is refused before anything is written.
TEST_F(JournalFileTest, ALineThatWouldNotReadBackIsNeverWritten) {
  ASSERT_EQ(AppendJournalLine(dos(), line1), JournalAppend::kOk);
  const std::string lines[] = {
      JournalLine(test::SamplePaycheck({2026, 2, 30}, "111-11-1111", "Ann Lee", 80000)),
      JournalLine(test::SamplePaycheck({2026, 4, 31}, "111-11-1111", "Ann Lee", 80000)),
      JournalLine(test::SamplePaycheck({2026, 13, 1}, "111-11-1111", "Ann Lee", 80000)),
      line2.substr(0, line2.size() - 2),                 // no line end
      line2.substr(0, 10) + "x" + line2.substr(11),      // the checksum does not match
      "",
  };
  for (const std::string& line : lines) {
    EXPECT_EQ(AppendJournalLine(dos(), line), JournalAppend::kFailed) << line;
    EXPECT_EQ(t.ReadFile("WAGELINE.JNL"), line1) << line;
  }
}

// At 2 GiB the journal takes no more lines, and says so instead of failing like a drive: the
// file stays as it was. A line that still fits below the limit is appended.
TEST_F(JournalFileTest, AJournalAtItsLargestSizeTakesNoMoreLines) {
  const std::filesystem::path file = t.File("WAGELINE.JNL");
  t.WriteFile("WAGELINE.JNL", "");
  const uint64_t fits = kMaxJournalBytes - line1.size() - 2;
  std::filesystem::resize_file(file, fits);  // sparse: no disk space is used
  EXPECT_EQ(AppendJournalLine(dos(), line1), JournalAppend::kOk);
  const uint64_t size = std::filesystem::file_size(file);
  EXPECT_EQ(size, fits + 2 + line1.size()) << "the torn zeros were ended first";
  EXPECT_EQ(AppendJournalLine(dos(), line1), JournalAppend::kFull);
  EXPECT_EQ(std::filesystem::file_size(file), size);
  std::filesystem::resize_file(file, uint64_t{3} << 30);
  EXPECT_EQ(AppendJournalLine(dos(), line1), JournalAppend::kFull);
  JournalBacklog owed{{line2}};
  EXPECT_EQ(AppendJournalLine(dos(), &owed, line1), JournalAppend::kFull);
  EXPECT_EQ(owed.Owed.size(), 1u) << "the owed line is kept for later";
  EXPECT_EQ(WriteJournaled(dos(), nullptr, line1, {2026, 1, 2}, [] { return true; }),
            JournaledWrite::kJournalFull);
  EXPECT_EQ(std::filesystem::file_size(file), uint64_t{3} << 30);
}

}  // namespace
}  // namespace wl
