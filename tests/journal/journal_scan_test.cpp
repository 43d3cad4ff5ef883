// Reading the journal as a stream of chunks: every line handed on once, in order, with its number
// and the place it starts, wherever the chunks are cut; a part of the file read alone; a source
// that fails part way.
#include "journal/journal_scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "journal/journal_format.h"
#include "journal/sample_paychecks.h"
#include "support/test_machine.h"

namespace wl {
namespace {

struct Seen : JournalVisitor {
  struct Line {
    int number;
    uint64_t offset;
    std::string ssn;
  };
  std::vector<Line> entries;
  std::vector<JournalWarning> skipped;
  int chunk_ends = 0;
  void Entry(JournalEntry& e, uint64_t offset) override {
    entries.push_back({e.Line, offset, std::get<PaycheckEvent>(e.Event).Ssn});
  }
  void Skipped(JournalWarning w) override { skipped.push_back(std::move(w)); }
  void ChunkEnd() override { ++chunk_ends; }
};

std::string Paycheck(int n) {
  return JournalLine(
      test::SamplePaycheck({2026, 1, 2}, std::to_string(100000000 + n), "Ann Lee", 1000 + n));
}

// A journal of `lines` paychecks with, among them, blank lines, a line longer than a chunk and
// damaged lines, and the lines a reader must find: numbers and starts of the good ones, numbers
// of the others.
struct Journal {
  std::string text;
  std::vector<std::pair<int, uint64_t>> good;
  std::vector<int> bad;
  int number = 0;
  void Good(const std::string& line) {
    good.emplace_back(++number, text.size());
    text += line;
  }
  void Bad(const std::string& line) {
    bad.push_back(++number);
    text += line;
  }
  void Blank(const std::string& line) {
    ++number;
    text += line;
  }
};

Journal MakeJournal(int lines, bool torn) {
  Journal j;
  for (int n = 1; n <= lines; ++n) {
    if (n % 997 == 0) {
      j.Blank(n % 2 == 0 ? "\r\n" : "\n");
    } else if (n == lines / 2) {
      j.Bad(std::string(300 * 1024, 'x') + "\r\n");  // longer than a chunk
    } else if (n % 1511 == 0) {
      std::string damaged = Paycheck(n);
      damaged[20] ^= 0x01;
      j.Bad(damaged);
    } else {
      j.Good(Paycheck(n));
    }
  }
  if (torn) j.Bad("P\t1\tdate=2026-0");
  return j;
}

void ExpectRead(const Journal& j, const Seen& s, int first_line = 1, uint64_t first_offset = 0) {
  ASSERT_EQ(s.entries.size(), j.good.size());
  for (std::size_t i = 0; i < j.good.size(); ++i) {
    ASSERT_EQ(s.entries[i].number, j.good[i].first + first_line - 1) << "entry " << i;
    ASSERT_EQ(s.entries[i].offset, j.good[i].second + first_offset) << "entry " << i;
  }
  ASSERT_EQ(s.skipped.size(), j.bad.size());
  for (std::size_t i = 0; i < j.bad.size(); ++i)
    EXPECT_EQ(s.skipped[i].Line, j.bad[i] + first_line - 1);
}

TEST(JournalScanTest, EveryLineOnceInOrderWhereverTheChunksAreCut) {
  struct Case {
    int lines;
    bool torn;
  } cases[] = {{3, false}, {3, true}, {9000, false}, {9000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + (c.torn ? " torn" : ""));
    const Journal j = MakeJournal(c.lines, c.torn);
    // From memory and from a file of the host alike.
    MemoryJournalSource memory(j.text);
    Seen from_memory;
    ASSERT_TRUE(ScanJournal(memory, {}, from_memory));
    ExpectRead(j, from_memory);
    EXPECT_GE(from_memory.chunk_ends, c.lines > 1000 ? 10 : 1) << "read a chunk at a time";

    const test::TempDir dir;
    std::ofstream(dir / "J", std::ios::binary) << j.text;
    auto file = FileJournalSource::Open(dir / "J");
    ASSERT_NE(file, nullptr);
    Seen from_file;
    ASSERT_TRUE(ScanJournal(*file, {}, from_file));
    ExpectRead(j, from_file);
    if (c.torn) {
      EXPECT_EQ(from_file.skipped.back().Reason, "torn line at the end of the journal");
    }
  }
  EXPECT_EQ(FileJournalSource::Open("/nonexistent/WAGELINE.JNL"), nullptr);
}

// The decoding threads sleep when no chunk waits and are woken as chunks come: whether the
// reader or the threads are the slower, and however few chunks there are, every line comes.
TEST(JournalScanTest, EveryLineWhetherTheReaderOrTheThreadsAreSlower) {
  struct SlowSource : JournalSource {
    explicit SlowSource(std::string_view bytes, int micros) : memory(bytes), micros(micros) {}
    int64_t ReadAt(uint64_t offset, char* buf, std::size_t n) override {
      if (micros > 0) std::this_thread::sleep_for(std::chrono::microseconds(micros));
      return memory.ReadAt(offset, buf, n);
    }
    MemoryJournalSource memory;
    int micros;
  };
  struct SlowReader : Seen {
    int micros = 0;
    void Entry(JournalEntry& e, uint64_t offset) override {
      Seen::Entry(e, offset);
      if (micros > 0 && entries.size() % 200 == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
    }
  };
  const struct {
    int lines;
    int source_micros, reader_micros;
  } cases[] = {
      {250, 0, 0},    {450, 0, 0},     {700, 0, 0},     {1100, 0, 0},
      {2500, 0, 0},   {450, 2000, 0},  {1100, 2000, 0}, {2500, 500, 0},
      {450, 0, 2000}, {1100, 0, 2000}, {2500, 0, 500},  {4000, 300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, source " + std::to_string(c.source_micros) +
                 " us, reader " + std::to_string(c.reader_micros) + " us");
    Journal j;
    for (int n = 1; n <= c.lines; ++n) j.Good(Paycheck(n));
    SlowSource source(j.text, c.source_micros);
    SlowReader seen;
    seen.micros = c.reader_micros;
    ASSERT_TRUE(ScanJournal(source, {}, seen));
    ExpectRead(j, seen);
  }
}

// What a scan read: where its whole lines end, how many lines, and the checksum of the bytes
// from a line on, wherever the chunks are cut.
TEST(JournalScanTest, TotalsOfWhatWasRead) {
  for (bool torn : {false, true}) {
    const Journal j = MakeJournal(9000, torn);
    const uint64_t whole = torn ? j.text.rfind('\n') + 1 : j.text.size();
    MemoryJournalSource source(j.text);
    for (uint64_t from : {uint64_t{0}, j.good[4000].second, whole}) {
      SCOPED_TRACE(std::to_string(from) + (torn ? " torn" : ""));
      Seen s;
      JournalScanTotals totals;
      ASSERT_TRUE(ScanJournal(source, {}, s, &totals, from));
      EXPECT_EQ(totals.End, whole);
      EXPECT_EQ(totals.Lines, j.number);
      EXPECT_EQ(totals.WholeLines, j.number - (torn ? 1 : 0));
      EXPECT_EQ(totals.Crc, Crc32(std::string_view(j.text).substr(from, whole - from)));
    }
    // A part read alone counts its own lines.
    Seen part;
    JournalScanTotals totals;
    const uint64_t begin = j.good[100].second;
    ASSERT_TRUE(ScanJournal(source, {begin, whole, j.good[100].first}, part, &totals, begin));
    EXPECT_EQ(totals.End, whole);
    EXPECT_EQ(totals.Lines, j.number - j.good[100].first + 1 - (torn ? 1 : 0));
    EXPECT_EQ(totals.Crc, Crc32(std::string_view(j.text).substr(begin, whole - begin)));
  }
}

// Entries made with new live in blocks of their own: many of them take blocks, and once they are
// all gone again (whatever the order) no block is left.
TEST(JournalScanTest, EntriesGoBackToTheSystemOnceFreed) {
  const std::size_t before = JournalEntryBlocks();
  std::vector<std::unique_ptr<JournalEntry>> entries;
  for (int i = 0; i < 2000; ++i) {
    entries.push_back(std::make_unique<JournalEntry>());
    entries.back()->Line = i;
    entries.back()->Key = std::string(40, static_cast<char>('a' + i % 26));
  }
  EXPECT_GT(JournalEntryBlocks(), before);
  for (int i = 0; i < 2000; ++i) EXPECT_EQ(entries[static_cast<std::size_t>(i)]->Line, i);
  // Every other one freed and made again: the slots are used again, the rest untouched.
  for (std::size_t i = 0; i < entries.size(); i += 2) entries[i].reset();
  for (std::size_t i = 0; i < entries.size(); i += 2) entries[i] = std::make_unique<JournalEntry>();
  for (std::size_t i = 1; i < entries.size(); i += 2) {
    EXPECT_EQ(entries[i]->Line, static_cast<int>(i));
    EXPECT_EQ(entries[i]->Key, std::string(40, static_cast<char>('a' + i % 26)));
  }
  for (std::size_t i = entries.size(); i-- > 0;) entries[i].reset();
  EXPECT_EQ(JournalEntryBlocks(), before);
}

TEST(JournalScanTest, APartOfTheJournalIsReadWithItsOwnNumbers) {
  Journal head, tail;
  for (int n = 1; n <= 50; ++n) head.Good(Paycheck(n));
  for (int n = 51; n <= 4000; ++n) tail.Good(Paycheck(n));
  const std::string text = head.text + tail.text + Paycheck(4001);
  MemoryJournalSource source(text);
  Seen s;
  ASSERT_TRUE(ScanJournal(source, {head.text.size(), head.text.size() + tail.text.size(), 51}, s));
  ExpectRead(tail, s, 51, head.text.size());
  EXPECT_EQ(s.entries.front().ssn, "100000051");
}

// A source that stops answering part way: what came before is handed on, and the scan says so.
class FailingSource : public JournalSource {
 public:
  FailingSource(std::string text, uint64_t fail_at) : text_(std::move(text)), fail_at_(fail_at) {}
  int64_t ReadAt(uint64_t offset, char* buf, std::size_t n) override {
    if (offset >= fail_at_) return -1;
    MemoryJournalSource m(text_);
    return m.ReadAt(offset, buf, std::min<uint64_t>(n, fail_at_ - offset));
  }

 private:
  std::string text_;
  uint64_t fail_at_;
};

TEST(JournalScanTest, ASourceThatFailsEndsTheScanAsFailed) {
  const Journal j = MakeJournal(4000, false);
  FailingSource source(j.text, j.text.size() / 3);
  Seen s;
  EXPECT_FALSE(ScanJournal(source, {}, s));
  EXPECT_LT(s.entries.size(), j.good.size());
  for (std::size_t i = 0; i < s.entries.size(); ++i)
    ASSERT_EQ(s.entries[i].number, j.good[i].first) << "what was read is right";
  for (const JournalWarning& w : s.skipped)
    EXPECT_NE(w.Reason, "torn line at the end of the journal") << "the unread rest is not torn";
}

}  // namespace
}  // namespace wl
