#include "data/companion_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "data/data_fixture.h"
#include "journal/journal_format.h"
#include "support/test_machine.h"

namespace wl {
namespace {

std::string Line(char kind, std::initializer_list<std::pair<const char*, const char*>> fields,
                 int version = 1) {
  JournalLineWriter w(kind, version);
  for (const auto& [k, v] : fields) w.Text(k, v);
  return w.Finish();
}

// A file read and written again is the same file, byte for byte: every key (those no reader
// knows among them) and every damaged line stay where they were.
TEST(CompanionFile, WrittenBackAsReadWithUnknownKeysAndDamagedLines) {
  const std::string good = Line('E', {{"no", "0001"}, {"il.line2", "2"}, {"later.key", "x y"}});
  std::string damaged = Line('E', {{"no", "0002"}, {"ct.nocert", "Y"}});
  damaged[damaged.find("=Y") + 1] = 'N';  // the checksum no longer matches
  const std::string later = Line('E', {{"no", "0003"}, {"new", "1"}}, 2);
  const std::string state = Line('S', {{"st", "NJ"}});
  const std::string text = good + damaged + "\r\n" + later + state;

  const CompanionFile f = ParseCompanionText(text);
  ASSERT_EQ(f.Entries.size(), 4u);
  EXPECT_FALSE(f.Entries[0].Damaged);
  EXPECT_EQ(f.Entries[0].Line.Get("later.key"), "x y");
  EXPECT_EQ(f.Entries[0].Number, 1);
  EXPECT_TRUE(f.Entries[1].Damaged);
  EXPECT_EQ(f.Entries[1].Number, 2);
  EXPECT_EQ(f.Entries[1].Reason, "checksum does not match");
  EXPECT_EQ(f.Entries[1].LooseGet("no"), "0002") << "its number can still be made out";
  EXPECT_EQ(f.Entries[1].LooseGet("nothing"), "");
  EXPECT_TRUE(f.Entries[2].Damaged) << "a line of a later version is not read";
  EXPECT_EQ(f.Entries[2].Number, 4) << "the blank line 3 is skipped but counted";
  EXPECT_NE(f.Entries[2].Reason.find("later Wageline"), std::string::npos);
  EXPECT_EQ(f.LinesOf('S').size(), 1u);
  EXPECT_EQ(f.DamagedEntries().size(), 2u);
  EXPECT_EQ(CompanionText(f), good + damaged + later + state);
}

TEST(CompanionFile, SetReplacesAddsAndRemovesKeys) {
  CompanionLine l;
  l.Kind = 'E';
  l.Set("no", "0001");
  l.Set("a", "1");
  l.Set("b", "2");
  l.Set("a", "3");
  EXPECT_EQ(l.Fields, (std::vector<std::pair<std::string, std::string>>{
                          {"no", "0001"}, {"a", "3"}, {"b", "2"}}));
  l.Set("no", "");
  EXPECT_FALSE(l.Has("no"));
  EXPECT_EQ(l.Get("b"), "2");
  // A value with a control byte cannot end its field: it is written as a blank.
  l.Set("c", "x\ty");
  const std::string text = CompanionLineText(l);
  JournalFields parsed;
  ASSERT_EQ(ParseJournalLine(text, parsed), "");
  EXPECT_EQ(parsed.Get("c"), "x y");
}

struct CompanionDisk : datatest::DataFixture {
  CompanionFile Sample(int n) {
    CompanionFile f;
    for (int i = 0; i < n; ++i) {
      CompanionEntry e;
      e.Line.Kind = 'E';
      e.Line.Set("no", std::to_string(1000 + i));
      e.Line.Set("value", std::string(40, static_cast<char>('a' + i % 26)));
      f.Entries.push_back(e);
    }
    return f;
  }
};

TEST_F(CompanionDisk, MissingReadAndFailedWrite) {
  CompanionFile f;
  EXPECT_EQ(ReadCompanionFile(dos, "WAGELINE.EMX", f), CompanionRead::kMissing);
  EXPECT_FALSE(f.Exists);
  ASSERT_TRUE(WriteCompanionFile(dos, "WAGELINE.EMX", Sample(3)));
  ASSERT_EQ(ReadCompanionFile(dos, "WAGELINE.EMX", f), CompanionRead::kRead);
  EXPECT_TRUE(f.Exists);
  EXPECT_EQ(CompanionText(f), CompanionText(Sample(3)));
  // A disk without room for the new file keeps the old one whole, and no temporary file.
  const std::string old = t.ReadFile("WAGELINE.EMX");
  SetFreeSpace(10);
  EXPECT_FALSE(WriteCompanionFile(dos, "WAGELINE.EMX", Sample(50)));
  EXPECT_EQ(t.ReadFile("WAGELINE.EMX"), old);
  EXPECT_FALSE(t.FileExists("WAGELINE.$EM"));
  dos.Drive('C').quota_bytes.reset();
  dos.Drive('C').not_ready = true;
  EXPECT_EQ(ReadCompanionFile(dos, "WAGELINE.EMX", f), CompanionRead::kFailed);
}

// A link planted at the temporary file's name (while the program runs: at its start the
// launcher refuses a data directory holding one) is never written through: the DOS refuses to
// remove or replace it, so the write fails and the link's target keeps its bytes.
TEST_F(CompanionDisk, ALinkAtTheTemporaryNameIsNotWrittenThrough) {
  test::TempDir elsewhere;
  const auto victim = elsewhere / "victim.txt";
  {
    std::FILE* v = std::fopen(victim.c_str(), "w");
    std::fputs("keep me", v);
    std::fclose(v);
  }
  std::filesystem::create_symlink(victim, t.File("WAGELINE.$EM"));
  EXPECT_FALSE(WriteCompanionFile(dos, "WAGELINE.EMX", Sample(2)));
  std::FILE* v = std::fopen(victim.c_str(), "r");
  char buf[16] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, v), nullptr);
  std::fclose(v);
  EXPECT_STREQ(buf, "keep me");
  EXPECT_TRUE(std::filesystem::is_symlink(t.File("WAGELINE.$EM")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(t.File("WAGELINE.EMX"))));
}

// Killed at any moment of a write (kill -9, here a child process killed at a random time while
// it rewrites the file over and over), the file is the old one or the new one, whole.
TEST_F(CompanionDisk, AKillAtAnyMomentLeavesTheOldFileOrTheNewOne) {
  const CompanionFile small = Sample(3), large = Sample(400);
  ASSERT_TRUE(WriteCompanionFile(dos, "WAGELINE.EMX", small));
  const std::string a = CompanionText(small), b = CompanionText(large);
  std::mt19937 random(2026);
  for (int round = 0; round < 60; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i)
        if (!WriteCompanionFile(dos, "WAGELINE.EMX", i % 2 ? small : large)) ::_exit(1);
    }
    ::usleep(std::uniform_int_distribution<unsigned>(0, 3000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself in round " << round;
    const std::string now = t.ReadFile("WAGELINE.EMX");
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    CompanionFile f;
    ASSERT_EQ(ReadCompanionFile(dos, "WAGELINE.EMX", f), CompanionRead::kRead);
    EXPECT_TRUE(f.DamagedEntries().empty());
  }
}

}  // namespace
}  // namespace wl
