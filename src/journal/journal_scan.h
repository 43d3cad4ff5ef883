// Reading the payroll journal as a stream: its bytes in chunks, from a file of the host or from
// memory, each line checked (checksum, format) and decoded into its event while later chunks are
// still being read, and handed on in order with its number and place in the file. Nothing is
// kept: memory is a few chunks, whatever the length of the journal. Large journals are read and
// decoded on several threads, one chunk each (a chunk owns the lines that start in its bytes),
// and still handed on in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "journal/journal_reader.h"

namespace wl {

// Where the bytes of a journal come from.
class JournalSource {
 public:
  virtual ~JournalSource() = default;
  // Up to `n` bytes from `offset` into `buf`: how many were read (0 at the end), -1 when the
  // source cannot be read. Called from several threads at once.
  virtual int64_t ReadAt(uint64_t offset, char* buf, std::size_t n) = 0;
};

// The bytes of a journal already in memory (they must outlive the source).
class MemoryJournalSource : public JournalSource {
 public:
  explicit MemoryJournalSource(std::string_view bytes) : bytes_(bytes) {}
  int64_t ReadAt(uint64_t offset, char* buf, std::size_t n) override;

 private:
  std::string_view bytes_;
};

// A file of the host, opened for reading only, read no further than `limit` bytes (the journal
// as it stood at one moment: a line appended since is not half read).
class FileJournalSource : public JournalSource {
 public:
  // nullptr when the file cannot be opened.
  static std::unique_ptr<FileJournalSource> Open(
      const std::filesystem::path& path,
      uint64_t limit = std::numeric_limits<uint64_t>::max());
  // The file's length now; nullopt when it cannot be told.
  std::optional<uint64_t> Length() const;
  ~FileJournalSource() override;
  FileJournalSource(const FileJournalSource&) = delete;
  FileJournalSource& operator=(const FileJournalSource&) = delete;
  int64_t ReadAt(uint64_t offset, char* buf, std::size_t n) override;
  int Descriptor() const { return fd_; }

 private:
  FileJournalSource(int fd, uint64_t limit) : fd_(fd), limit_(limit) {}
  int fd_ = -1;
  uint64_t limit_;
};

// Which part of the journal a scan reads: from `Begin` (a line start, whose line number is
// `FirstLine`) to `End` (a line start, or the end of the file).
struct JournalRange {
  uint64_t Begin = 0;
  uint64_t End = std::numeric_limits<uint64_t>::max();
  int FirstLine = 1;
};

// What a scan hands on. The entry may be moved from: the scan does not look at it again.
class JournalVisitor {
 public:
  virtual ~JournalVisitor() = default;
  // A line read as its event; `offset` is where the line starts in the file.
  virtual void Entry(JournalEntry& entry, uint64_t offset) = 0;
  // The same with the entry's storage, for a visitor that keeps entries past ChunkEnd without
  // copying them: it may take `slot` and leave another entry (or nothing) in its place. By
  // default, Entry(*slot, offset).
  virtual void EntrySlot(std::unique_ptr<JournalEntry>& slot, uint64_t offset) {
    Entry(*slot, offset);
  }
  // A line that is not read (torn, damaged, of a later format).
  virtual void Skipped(JournalWarning warning) = 0;
  // The entries handed on so far stay where they are until this is called: a visitor may keep
  // pointers to them until then, and must move what it still needs.
  virtual void ChunkEnd() {}

  // Work done beside the decoding: when Prepares(), Prepare is called on the decoding threads
  // (several at once, so it must change nothing shared) for each entry of a chunk in order, its
  // Line counted from the chunk's first line, writing into the chunk's `out`; Prepared then
  // gets each chunk's `out` in journal order, before the chunk's entries are handed on.
  // Of a journal read before (by a pass that found which of its lines cannot be read), only
  // these keys of each paycheck; the visitor passes over the lines that pass could not read.
  virtual const PaycheckKeys* KeysRead() const { return nullptr; }
  virtual bool Prepares() const { return false; }
  virtual void Prepare(const JournalEntry& entry, uint64_t offset, std::string& out) const {
    (void)entry;
    (void)offset;
    (void)out;
  }
  virtual void Prepared(std::string& out) { (void)out; }
};

// What a scan read besides the lines it handed on.
struct JournalScanTotals {
  uint64_t End = 0;    // where the last whole line read ends (a torn line is not whole)
  int Lines = 0;       // the lines read, blank and torn ones included
  int WholeLines = 0;  // those of them that end by End
  // The CRC-32 of the bytes from the scan's `checksum_from` (a line start at or after the
  // range's begin) to End.
  uint32_t Crc = 0;
};

// Reads the lines of `range` in order. Blank lines are counted but not handed on; a last line
// without its line end (at the end of the source) is torn. Returns false when the source could
// not be read (what was read before has been handed on).
bool ScanJournal(JournalSource& source, const JournalRange& range, JournalVisitor& visitor,
                 JournalScanTotals* totals = nullptr,
                 uint64_t checksum_from = std::numeric_limits<uint64_t>::max());

}  // namespace wl
