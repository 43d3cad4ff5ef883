// The journal's index file: a player's state kept and restored as it was; an index used only for
// the journal it was made of, with the bytes it covers; a damaged or foreign index file, a
// symbolic link in its place or a linked directory never used or written through.
#include "journal/journal_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "journal/sample_paychecks.h"
#include "support/test_machine.h"

namespace wl {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Fates : SettledPaycheckSink {
  std::vector<std::pair<int, PaycheckFate>> fates;
  void Settled(const SettledPaycheck& p) override { fates.emplace_back(p.Line, p.Fate); }
};

// A player's state after the first lines, restored into a new player, plays the rest of the
// journal as the first player does.
TEST(JournalIndexTest, APlayersStateRestoredPlaysOnAsBefore) {
  // Paychecks of a state with programs of its own: their wages of each state and program are
  // part of the state.
  auto in_state = [](PaycheckEvent p, const char* state, Money di) {
    p.SwhTable = state;
    PaycheckProgram ui{"ui",         "NJ UI",      "UI/WF/SWF",  "", 'U', 'W',
                       p.GrossWages, p.GrossWages, p.GrossWages, 42, 0};
    PaycheckProgram d{"di", "NJ DI", "DI", "", 'D', 'W', p.GrossWages, p.GrossWages, 0, di, 17};
    p.Programs = {ui, d};
    return p;
  };
  std::string text;
  YtdAmounts ann{};
  for (int w = 0; w < 6; ++w) {
    PaycheckEvent p = test::SamplePaycheck({2026, 1 + w / 4, 2 + 7 * (w % 4)}, "111-11-1111",
                                           "Ann Lee", 100000, ann);
    if (w % 2 == 1) p = in_state(p, w < 3 ? "NJ" : "NY", 9 * w);
    ann = AddYtd(ann, p.YtdAdded());
    text += JournalLine(p);
  }
  text += JournalLine(YtdEditEvent{{2026, 2, 20}, "", "Cy Dee", {}, {500, 50}});
  text += JournalLine(ClearEvent{{2026, 3, 1}, 2});
  const PaycheckEvent bo =
      in_state(test::SamplePaycheck({2026, 3, 6}, "222-22-2222", "Bo Yu", 50000), "NJ", 31);
  text += JournalLine(bo);
  // Bo's check taken back after the cut, Ann paid again.
  text += JournalLine(UndoEvent{{2026, 3, 6}, bo.Ssn, bo.Name, "03/06/26", {}, ""});
  text += JournalLine(test::SamplePaycheck({2026, 3, 13}, "111-11-1111", "Ann Lee", 100000));
  const JournalContents c = ParseJournal(text);
  ASSERT_TRUE(c.Skipped.empty());
  for (std::size_t cut = 1; cut < c.Entries.size(); ++cut) {
    SCOPED_TRACE(cut);
    Fates whole, before, after;
    JournalPlayer all(whole), first(before), second(after);
    std::vector<uint64_t> offsets;  // where each entry's line starts
    for (const JournalEntry& e : c.Entries) {
      std::size_t at = 0;
      for (int l = 1; l < e.Line; ++l) at = text.find('\n', at) + 1;
      offsets.push_back(at);
    }
    for (std::size_t i = 0; i < c.Entries.size(); ++i) {
      JournalEntry e = c.Entries[i];
      all.Play(e, offsets[i], 0);
      if (i < cut) {
        JournalEntry f = c.Entries[i];
        first.Play(f, offsets[i], 0);
      }
    }
    all.Finish();
    std::string state;
    first.Save(state);
    JournalFields room;
    ASSERT_TRUE(second.Restore(state, [&](uint64_t offset, JournalEntry& out) {
      const std::size_t end = text.find('\n', offset);
      return ReadJournalLine(std::string_view(text).substr(offset, end - offset), out, room)
          .empty();
    }));
    std::string again;
    second.Save(again);
    EXPECT_EQ(again, state) << "the state restored is the state saved";
    ASSERT_EQ(second.Employees().size(), first.Employees().size());
    for (std::size_t i = 0; i < first.Employees().size(); ++i)
      EXPECT_EQ(second.Employees()[i].Wages, first.Employees()[i].Wages);
    for (std::size_t i = cut; i < c.Entries.size(); ++i) {
      JournalEntry e = c.Entries[i];
      second.Play(e, offsets[i], 0);
    }
    second.Finish();
    // The fates settled after the cut, the employees' totals and changes at the end.
    std::vector<std::pair<int, PaycheckFate>> want(whole.fates);
    std::erase_if(want, [&](const auto& f) {
      return std::find(before.fates.begin(), before.fates.end(), f) != before.fates.end();
    });
    EXPECT_EQ(after.fates, want);
    ASSERT_EQ(second.Employees().size(), all.Employees().size());
    for (std::size_t i = 0; i < all.Employees().size(); ++i) {
      EXPECT_EQ(second.Employees()[i].Key, all.Employees()[i].Key);
      EXPECT_EQ(second.Employees()[i].Totals, all.Employees()[i].Totals);
      EXPECT_EQ(second.Employees()[i].Changes.size(), all.Employees()[i].Changes.size());
      EXPECT_EQ(second.Employees()[i].Wages, all.Employees()[i].Wages);
    }
    EXPECT_EQ(second.ClearLines(), all.ClearLines());
  }
  // Bytes that are not a state restore nothing.
  Fates none;
  JournalPlayer p(none);
  EXPECT_FALSE(p.Restore("not a state", [](uint64_t, JournalEntry&) { return false; }));
  EXPECT_TRUE(p.Employees().empty());
}

// A small index of a journal file, written through the store.
struct Stored {
  test::TempDir data, cache;
  fs::path journal = data / "WAGELINE.JNL";
  std::string text = JournalLine(test::SamplePaycheck({2026, 1, 2}, "1", "Ann", 100)) +
                     JournalLine(test::SamplePaycheck({2027, 1, 8}, "1", "Ann", 200));

  Stored() { WriteAll(journal, text); }
  JournalFileIdentity Identity() const {
    const int fd = ::open(journal.c_str(), O_RDONLY);
    const JournalFileIdentity id = *IdentityOf(fd);
    ::close(fd);
    return id;
  }
  bool Write(const fs::path& cache_dir) {
    JournalIndexStore store(cache_dir, journal);
    JournalIndex x;
    x.Covered = text.size();
    x.Lines = 2;
    x.Crc = Crc32(text);
    x.Identity = Identity();
    x.FirstOfYear = {{2026, 0}, {2027, text.find('\n') + 1}};
    JournalCheckpoint end;
    if (!store.AddState(x.Covered, 3, "state", end)) return false;
    x.Checkpoints = {end};
    return store.Commit(x);
  }
  std::optional<JournalIndex> Load(const fs::path& cache_dir) {
    JournalIndexStore store(cache_dir, journal);
    auto source = FileJournalSource::Open(journal);
    return store.Load(*source, Identity());
  }
};

TEST(JournalIndexTest, AnIndexIsUsedOnlyForTheBytesItCovers) {
  Stored s;
  ASSERT_TRUE(s.Write(s.cache.path()));
  const std::optional<JournalIndex> x = s.Load(s.cache.path());
  ASSERT_TRUE(x);
  EXPECT_EQ(x->Covered, s.text.size());
  EXPECT_EQ(x->FirstOfYear.at(2027), s.text.find('\n') + 1);
  JournalIndexStore store(s.cache.path(), s.journal);
  auto source = FileJournalSource::Open(s.journal);
  ASSERT_TRUE(store.Load(*source, s.Identity()));
  EXPECT_EQ(store.State(x->Checkpoints.back()), "state");
  // Nothing of the writing stays behind in the cache but the index.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(s.cache.path())) files.push_back(e.path());
  EXPECT_EQ(files, std::vector<fs::path>{store.File()});

  // A journal grown by a line: still the bytes covered.
  WriteAll(s.journal, s.text + JournalLine(test::SamplePaycheck({2027, 1, 15}, "1", "Ann", 3)));
  EXPECT_TRUE(s.Load(s.cache.path()));
  // Other bytes of the same length, or fewer bytes: not used.
  std::string other = s.text;
  other[5] = other[5] == '2' ? '3' : '2';
  WriteAll(s.journal, other);
  EXPECT_FALSE(s.Load(s.cache.path()));
  WriteAll(s.journal, s.text.substr(0, s.text.size() - 1));
  EXPECT_FALSE(s.Load(s.cache.path()));
  WriteAll(s.journal, s.text);
  EXPECT_TRUE(s.Load(s.cache.path()));
  // Another journal's index is not this journal's.
  Stored other_dir;
  EXPECT_FALSE(other_dir.Load(s.cache.path()));
}

TEST(JournalIndexTest, ADamagedIndexFileIsNotUsed) {
  Stored s;
  ASSERT_TRUE(s.Write(s.cache.path()));
  const fs::path file = JournalIndexStore(s.cache.path(), s.journal).File();
  const std::string good = ReadAll(file);
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x10);
    WriteAll(file, bad);
    const std::optional<JournalIndex> x = s.Load(s.cache.path());
    if (x) {
      // Only a byte of a state's own bytes may differ; its checksum then refuses it.
      JournalIndexStore store(s.cache.path(), s.journal);
      auto source = FileJournalSource::Open(s.journal);
      ASSERT_TRUE(store.Load(*source, s.Identity()));
      EXPECT_FALSE(store.State(x->Checkpoints.back())) << "byte " << at;
    }
  }
  for (std::size_t n : {std::size_t{0}, std::size_t{7}, good.size() / 2, good.size() - 1}) {
    WriteAll(file, good.substr(0, n));
    EXPECT_FALSE(s.Load(s.cache.path())) << n << " bytes";
  }
}

// A symbolic link where the index file goes is neither read nor written through (the new index
// takes its place); a cache directory that is a symbolic link, or that others may write into, is
// not used at all.
TEST(JournalIndexTest, NoSymbolicLinkIsFollowed) {
  Stored s;
  const fs::path file = JournalIndexStore(s.cache.path(), s.journal).File();
  const fs::path target = s.data / "precious";
  WriteAll(target, "keep me");
  fs::create_symlink(target, file);
  EXPECT_FALSE(s.Load(s.cache.path()));
  ASSERT_TRUE(s.Write(s.cache.path()));
  EXPECT_EQ(ReadAll(target), "keep me");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_TRUE(s.Load(s.cache.path()));

  const test::TempDir elsewhere;
  const fs::path linked = s.data / "linked-cache";
  fs::create_symlink(elsewhere.path(), linked);
  EXPECT_FALSE(s.Write(linked));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));

  const test::TempDir open_to_all;
  ::chmod(open_to_all.path().c_str(), 0777);
  EXPECT_FALSE(s.Write(open_to_all.path()));
  EXPECT_TRUE(fs::is_empty(open_to_all.path()));
}

}  // namespace
}  // namespace wl
