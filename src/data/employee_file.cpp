#include "data/employee_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace wl {

namespace {

// Whole records per DOS call: one call moves at most 65535 bytes.
constexpr std::size_t kRecordsPerChunk = 0xFFFF / kEmployeeRecordSize;
constexpr std::size_t kChunkBytes = kRecordsPerChunk * kEmployeeRecordSize;

uint32_t RecordOffset(int k) {
  return static_cast<uint32_t>(k - 1) * static_cast<uint32_t>(kEmployeeRecordSize);
}

std::optional<uint32_t> FileLength(EmployeeFile& f) {
  if (!f.handle) return std::nullopt;
  auto size = f.dos->FileSize(*f.handle);
  if (!size) return std::nullopt;
  return size.value;
}

// Reads `dst.size()` bytes from `offset`; false on an error or a short read.
bool ReadAt(Dos& dos, uint16_t h, uint32_t offset, std::span<uint8_t> dst) {
  if (!dos.Seek(h, static_cast<int32_t>(offset), SeekFrom::kStart)) return false;
  std::size_t done = 0;
  while (done < dst.size()) {
    std::size_t n = std::min(kChunkBytes, dst.size() - done);
    auto r = dos.Read(h, dst.subspan(done, n));
    if (!r || r.value != n) return false;
    done += n;
  }
  return true;
}

// Writes all of `src` at the current position; false on an error or a short write (disk full).
bool WriteAll(Dos& dos, uint16_t h, std::span<const uint8_t> src) {
  std::size_t done = 0;
  while (done < src.size()) {
    std::size_t n = std::min(kChunkBytes, src.size() - done);
    auto w = dos.Write(h, src.subspan(done, n));
    if (!w || w.value != n) return false;
    done += n;
  }
  return true;
}

// The counted records of the employee file in memory (whatever follows them stays on the disk).
struct FileImage {
  int count = 0;
  uint32_t length = 0;               // of the whole file
  std::unique_ptr<uint8_t[]> bytes;  // not zero-filled first: it is read over at once
  const uint8_t* Record(int k) const { return bytes.get() + RecordOffset(k); }
};

std::optional<FileImage> LoadImage(EmployeeFile& f) {
  auto length = FileLength(f);
  if (!length) return std::nullopt;
  FileImage image;
  image.count = EmployeeCount(f);
  image.length = *length;
  const std::size_t size = RecordOffset(image.count + 1);
  image.bytes.reset(new uint8_t[size]);
  if (!ReadAt(*f.dos, *f.handle, 0, {image.bytes.get(), size})) return std::nullopt;
  return image;
}

// Copies `count` bytes from `offset` of one open file to the current position of another.
bool CopyRange(Dos& dos, uint16_t from, uint32_t offset, uint32_t count, uint16_t to) {
  std::vector<uint8_t> chunk(std::min<std::size_t>(kChunkBytes, count));
  for (uint32_t done = 0; done < count;) {
    const auto n = static_cast<uint32_t>(std::min<std::size_t>(chunk.size(), count - done));
    if (!ReadAt(dos, from, offset + done, {chunk.data(), n})) return false;
    if (!WriteAll(dos, to, {chunk.data(), n})) return false;
    done += n;
  }
  return true;
}

// Replaces the employee file by what `write` writes into a temporary file, without ever leaving
// it half-written: the temporary file lies in the same directory, is flushed to the disk and is
// renamed over the original in one step. On any failure the original stays as it was (and
// open). The employee file is open again afterwards when the result is true.
template <class Writer>
bool ReplaceFile(EmployeeFile& f, Writer write) {
  Dos& dos = *f.dos;
  auto tmp = dos.Create(kEmployeeTempFileName);
  if (!tmp) return false;
  bool ok = write(dos, tmp.value) && dos.Commit(tmp.value) == DosError::kNone;
  if (dos.Close(tmp.value) != DosError::kNone) ok = false;
  if (!ok) {
    dos.Delete(kEmployeeTempFileName);
    return false;
  }
  CloseEmployeeFile(f);
  bool renamed = dos.Rename(kEmployeeTempFileName, kEmployeeFileName) == DosError::kNone;
  if (!renamed) dos.Delete(kEmployeeTempFileName);
  auto h = dos.Open(kEmployeeFileName, OpenMode::kReadWrite);
  if (h) f.handle = h.value;
  return renamed && h.ok();
}

// The sort key of one record in a compact array, so that the comparisons stay in the cache: its
// first eight bytes as one big-endian number (zero bytes after a shorter key), which orders two
// keys exactly as their bytes do whenever the numbers differ; only equal numbers need the text.
struct SortKey {
  uint64_t prefix = 0;
  const char* text = nullptr;
  uint32_t length = 0;
  int32_t record = 0;  // 0-based position of the record in the original file
};

SortKey MakeKey(std::string_view key, int record) {
  SortKey k;
  for (std::size_t i = 0; i < 8; ++i)
    k.prefix = (k.prefix << 8) | (i < key.size() ? static_cast<uint8_t>(key[i]) : 0u);
  k.text = key.data();
  k.length = static_cast<uint32_t>(key.size());
  k.record = record;
  return k;
}

// Byte-wise comparison of character codes; when one key is a prefix of the other, the shorter
// is smaller.
bool Greater(const SortKey& a, const SortKey& b) {
  if (a.prefix != b.prefix) return a.prefix > b.prefix;
  return std::string_view(a.text, a.length) > std::string_view(b.text, b.length);
}

// The Shell sort with halving gaps over records 2 to the count (keys[0] is the template, which
// never moves). The comparisons and exchanges are exactly those of the sort done record by
// record on the file, so equal keys end in the same order; only the keys move here.
void ShellSort(std::vector<SortKey>& keys) {
  const int count = static_cast<int>(keys.size());
  // Record numbers are 1-based, as in the file: record r is keys[r - 1].
  auto at = [&keys](int record) -> SortKey& { return keys[static_cast<std::size_t>(record - 1)]; };
  for (int gap = count / 2; gap > 0; gap /= 2) {
    const int last = count - gap;
    for (int i = 2; i <= last; ++i) {
      for (int j = i; j >= 2; j -= gap) {
        SortKey& a = at(j);
        SortKey& b = at(j + gap);
        if (!Greater(a, b)) break;
        std::swap(a, b);
      }
    }
  }
}

}  // namespace

OpenResult OpenEmployeeFile(EmployeeFile& f) {
  CloseEmployeeFile(f);
  f.NumbersGiven = false;
  f.HighestNumber = 0;
  Dos& dos = *f.dos;
  OpenResult result;
  auto h = dos.Open(kEmployeeFileName, OpenMode::kReadWrite);
  if (!h && h.error == DosError::kFileNotFound) h = dos.Create(kEmployeeFileName);
  if (!h) return result;
  f.handle = h.value;
  auto length = FileLength(f);
  if (!length) {
    CloseEmployeeFile(f);
    return result;
  }
  if (*length == 0) {
    if (!WriteEmployee(f, 1, TemplateRecord())) {
      CloseEmployeeFile(f);
      return result;
    }
    result.created = true;
  }
  result.ok = true;
  return result;
}

void CloseEmployeeFile(EmployeeFile& f) {
  if (!f.handle) return;
  f.dos->Close(*f.handle);
  f.handle.reset();
}

int EmployeeCount(EmployeeFile& f) {
  auto length = FileLength(f);
  if (!length) return 0;
  // Record numbers are 16-bit: records past the 32767th cannot be reached and are not counted.
  return static_cast<int>(std::min<uint32_t>(*length / kEmployeeRecordSize,
                                             static_cast<uint32_t>(kMaxEmployeeRecords)));
}

bool ReadEmployee(EmployeeFile& f, int k, EmployeeRecord& rec) {
  if (!f.handle || k < 1 || k > EmployeeCount(f)) return false;
  EmployeeRecord tmp;
  if (!ReadAt(*f.dos, *f.handle, RecordOffset(k), tmp.Span())) return false;
  rec = tmp;
  return true;
}

bool WriteEmployee(EmployeeFile& f, int k, const EmployeeRecord& rec) {
  if (!f.handle || k < 1 || k > kMaxEmployeeRecords) return false;
  auto length = FileLength(f);
  if (!length) return false;
  const int count = static_cast<int>(*length / kEmployeeRecordSize);
  if (k > count + 1) return false;
  Dos& dos = *f.dos;
  if (!dos.Seek(*f.handle, static_cast<int32_t>(RecordOffset(k)), SeekFrom::kStart)) return false;
  auto w = dos.Write(*f.handle, rec.Span());
  if (w && w.value == kEmployeeRecordSize) return true;
  if (k == count + 1 && dos.Seek(*f.handle, static_cast<int32_t>(*length), SeekFrom::kStart)) {
    // A record that did not fit is not left behind half-written: the file gets its old length.
    dos.Write(*f.handle, {});
  }
  return false;
}

AppendResult AppendEmployee(EmployeeFile& f, const EmployeeRecord& rec) {
  auto length = FileLength(f);
  if (!length) return AppendResult::kFailed;
  const uint32_t count = *length / kEmployeeRecordSize;
  if (count >= static_cast<uint32_t>(kMaxEmployeeRecords)) return AppendResult::kFull;
  return WriteEmployee(f, static_cast<int>(count) + 1, rec) ? AppendResult::kOk
                                                            : AppendResult::kFailed;
}

bool DeleteEmployee(EmployeeFile& f, int k) {
  auto image = LoadImage(f);
  if (!image || k < 2 || k > image->count) return false;
  // The later records move up by one and the file ends after the new last record. Whole records
  // past the 32767th are not counted but are carried along, as the sort does; a partial record
  // at the very end goes.
  const uint8_t* b = image->bytes.get();
  const std::size_t before = RecordOffset(k);
  const std::size_t after = RecordOffset(image->count) - before;
  const uint32_t counted_end = RecordOffset(image->count + 1);
  const uint32_t whole_end =
      image->length / static_cast<uint32_t>(kEmployeeRecordSize) * kEmployeeRecordSize;
  return ReplaceFile(f, [&](Dos& dos, uint16_t h) {
    return WriteAll(dos, h, {b, before}) && WriteAll(dos, h, {image->Record(k + 1), after}) &&
           CopyRange(dos, *f.handle, counted_end, whole_end - counted_end, h);
  });
}

bool SortEmployees(EmployeeFile& f, SortMode mode) {
  auto image = LoadImage(f);
  if (!image) return false;
  const int count = image->count;
  if (count <= 2) return true;
  const FieldDef& name = Def(EmployeeField::FullName);
  std::vector<SortKey> keys;
  keys.reserve(static_cast<std::size_t>(count));
  for (int r = 1; r <= count; ++r) {
    std::string_view full(reinterpret_cast<const char*>(image->Record(r)) + name.offset,
                          name.width);
    keys.push_back(MakeKey(mode == SortMode::kLastName ? LastWord(full) : full, r - 1));
  }
  ShellSort(keys);
  bool moved = false;
  for (int i = 0; i < count && !moved; ++i) moved = keys[static_cast<std::size_t>(i)].record != i;
  if (!moved) return true;  // already in order: the file is left alone
  return ReplaceFile(f, [&](Dos& dos, uint16_t h) {
    // The records in their new order, a chunk at a time.
    std::vector<uint8_t> chunk(kChunkBytes);
    std::size_t filled = 0;
    for (const SortKey& k : keys) {
      std::memcpy(chunk.data() + filled, image->Record(k.record + 1), kEmployeeRecordSize);
      filled += kEmployeeRecordSize;
      if (filled == chunk.size()) {
        if (!WriteAll(dos, h, chunk)) return false;
        filled = 0;
      }
    }
    if (!WriteAll(dos, h, {chunk.data(), filled})) return false;
    // Bytes after the counted records (a partial record) are carried along unchanged.
    const uint32_t records_end = RecordOffset(count + 1);
    return CopyRange(dos, *f.handle, records_end, image->length - records_end, h);
  });
}

std::optional<std::vector<EmployeeRecord>> ReadEmployeeRecords(Dos& dos) {
  auto h = dos.Open(kEmployeeFileName, OpenMode::kRead);
  if (!h) return std::nullopt;
  std::vector<EmployeeRecord> out;
  std::vector<uint8_t> chunk(kChunkBytes);
  bool ok = true;
  std::size_t whole = 0;  // records read so far, the template among them
  for (;;) {
    auto r = dos.Read(h.value, chunk);
    if (!r) {
      ok = false;
      break;
    }
    // A short read ends the file; a partial record at its end is no record.
    const std::size_t records = r.value / kEmployeeRecordSize;
    for (std::size_t i = 0; i < records; ++i, ++whole) {
      if (whole == 0) continue;
      EmployeeRecord& rec = out.emplace_back();
      std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(i * kEmployeeRecordSize),
                  kEmployeeRecordSize, rec.bytes.begin());
    }
    if (r.value < chunk.size()) break;
  }
  dos.Close(h.value);
  if (!ok) return std::nullopt;
  return out;
}

void RemoveStaleEmployeeTemp(Dos& dos, std::string_view temp_name) {
  if (dos.Exists(kEmployeeFileName) && dos.Exists(temp_name)) dos.Delete(temp_name);
}

std::string_view LastWord(std::string_view name) {
  // Trailing blanks go (zero bytes count as blanks, as for every text field), then everything up
  // to the last blank that is left.
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  std::size_t blank = name.rfind(' ');
  if (blank != std::string_view::npos) name.remove_prefix(blank + 1);
  return name.substr(0, 18);
}

}  // namespace wl
