#include "tax/tax_modules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "tax/tax_file.h"

namespace wl {

namespace {

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t DWord(const uint8_t* p) { return Word(p) | (uint32_t{Word(p + 2)} << 16); }

// A byte count as DOS is asked for it: (n >> 4) + 1 paragraphs, n taken as 16-bit.
uint16_t ParagraphsFor(uint32_t bytes) {
  uint16_t n = static_cast<uint16_t>(bytes);
  return static_cast<uint16_t>((n >> 4) + 1);
}

// The bytes of a block of `paragraphs` that lie behind the module's stack, at M:0100 on.
uint32_t ModuleRoom(uint16_t paragraphs) {
  uint32_t bytes = uint32_t{paragraphs} * 16;
  return bytes > kModuleStackBytes ? bytes - kModuleStackBytes : 0;
}

// Puts a module's bytes at M:0100 of `block`.
void PlaceModule(Machine& m, uint16_t block, const std::vector<uint8_t>& bytes) {
  m.mem().CopyIn(Linear(static_cast<uint16_t>(block + 16), 0x0100), bytes.data(), bytes.size());
}

class TaxFile {
 public:
  explicit TaxFile(Dos& dos) : dos_(dos) {
    auto h = dos.Open(kTaxFileName, OpenMode::kRead);
    if (h) handle_ = h.value;
    open_ = h.ok();
  }
  ~TaxFile() {
    if (open_) dos_.Close(handle_);
  }
  TaxFile(const TaxFile&) = delete;
  TaxFile& operator=(const TaxFile&) = delete;

  bool open() const { return open_; }
  uint16_t handle() const { return handle_; }
  uint32_t Size() {
    auto s = dos_.FileSize(handle_);
    return s ? s.value : 0;
  }
  // Reads from the current position; the count of bytes read, 0 on an error.
  uint16_t Read(std::span<uint8_t> dst) {
    auto r = dos_.Read(handle_, dst);
    return r ? r.value : 0;
  }
  bool Seek(uint32_t offset) {
    return dos_.Seek(handle_, static_cast<int32_t>(offset), SeekFrom::kStart).ok();
  }
  // A reader of modules for CheckTaxModule: one DOS read of `size` bytes at `offset`.
  TaxModuleReader ModuleReader() {
    return [this](uint32_t offset, uint16_t size, std::vector<uint8_t>& out) {
      out.resize(size);
      return Seek(offset) && Read(out) == size;
    };
  }

 private:
  Dos& dos_;
  uint16_t handle_ = 0;
  bool open_ = false;
};

}  // namespace

TaxLoadResult LoadTaxModules(Machine& m, TaxModules& tax) {
  constexpr TaxLoadResult kBadFile{TaxLoadResult::kBadFile};
  constexpr TaxLoadResult kNoMemory{TaxLoadResult::kNoMemory};
  Dos& dos = m.dos();
  tax.LoadedTableCode.clear();
  tax.LoadedTable.reset();
  tax.TableFound = 0;
  tax.TableDamaged = false;
  tax.TableCodeSize = 0;

  // The header, the directory and the federal module are checked as wltax check checks them:
  // a module that is not sound would answer every federal call with 0, and checks would go out
  // without federal tax, social security or Medicare.
  TaxFile file(dos);
  if (!file.open()) return kBadFile;
  std::array<uint8_t, kTaxDirectoryEnd> head{};
  TaxFileInfo info;
  std::string error;
  if (file.Read(head) != head.size() || !ReadTaxFileInfo(head, info, error)) return kBadFile;
  const TaxDirectoryEntry& federal = info.Entries.front();
  std::vector<uint8_t> code;
  TaxTable table;
  if (!CheckTaxModule(federal, file.Size(), info.TableBlockSize, file.ModuleReader(), code, table)
           .empty())
    return kBadFile;

  uint16_t fed_paragraphs = ParagraphsFor(uint32_t{federal.CodeSize} + kModuleStackBytes);
  uint16_t table_paragraphs = ParagraphsFor(uint32_t{info.TableBlockSize} + kModuleStackBytes);
  auto fed = dos.Allocate(fed_paragraphs);
  if (!fed) return kNoMemory;
  auto table_block = dos.Allocate(table_paragraphs);
  if (!table_block) {
    dos.Free(fed.value);
    return kNoMemory;
  }
  PlaceModule(m, fed.value, code);

  tax.FederalBlock = fed.value;
  tax.TableBlock = table_block.value;
  tax.FederalCodeSize = federal.CodeSize;
  tax.FederalTable = std::move(table);
  tax.TableBlockBytes =
      static_cast<uint16_t>(std::min<uint32_t>(info.TableBlockSize, ModuleRoom(table_paragraphs)));
  tax.TableEdition = info.Edition;
  return {};
}

uint16_t LoadTaxTable(Machine& m, TaxModules& tax, std::string_view code) {
  tax.TableFound = 0;
  tax.TableDamaged = false;
  uint16_t word = 0;
  uint16_t code_size = 0;
  std::optional<TaxTable> loaded;
  {
    TaxFile file(m.dos());
    if (file.open()) {
      // The header and the whole directory in one read; a short file simply has fewer entries.
      std::array<uint8_t, kTaxDirectoryEnd> dir{};
      uint16_t got = file.Read(dir);
      std::optional<TaxDirectoryEntry> entry;
      if (code.size() == 2) {
        for (int i = 0; i < kTaxDirectorySlots; ++i) {
          std::size_t e = kTaxHeaderSize + std::size_t{kTaxEntrySize} * static_cast<std::size_t>(i);
          if (e + kTaxEntrySize > got) break;
          if (dir[e] == static_cast<uint8_t>(code[0]) &&
              dir[e + 1] == static_cast<uint8_t>(code[1])) {
            entry = TaxDirectoryEntry{i, std::string(code), Word(&dir[e + 2]), DWord(&dir[e + 4]),
                                      Word(&dir[e + 8])};
            break;
          }
        }
      }
      // The module is checked as wltax check checks it, against the room that TableBlock really
      // has: one that lies outside the file, does not fit the block or is malformed is damaged,
      // which the callers report; only a read that fails counts as not found.
      if (entry && entry->EntryWord != 0 && tax.TableBlock != 0) {
        bool read_failed = false;
        TaxModuleReader read = [&](uint32_t offset, uint16_t size, std::vector<uint8_t>& out) {
          read_failed = !file.ModuleReader()(offset, size, out);
          return !read_failed;
        };
        std::vector<uint8_t> bytes;
        TaxTable table;
        if (CheckTaxModule(*entry, file.Size(), tax.TableBlockBytes, read, bytes, table).empty()) {
          PlaceModule(m, tax.TableBlock, bytes);
          word = entry->EntryWord;
          code_size = entry->CodeSize;
          loaded = std::move(table);
        } else {
          tax.TableDamaged = !read_failed;
        }
      }
    }
  }
  tax.TableFound = word;
  tax.LoadedTable = std::move(loaded);
  if (word != 0) {
    tax.LoadedTableCode = std::string(code);
    tax.TableCodeSize = code_size;
  } else {
    tax.LoadedTableCode.clear();
    tax.TableCodeSize = 0;
  }
  return word;
}

void CallTaxModule(Machine& m, TaxModules& tax, uint16_t block) {
  TaxCall call = TaxCall::kFederal;
  if (block != tax.FederalBlock) {
    const auto kind =
        static_cast<TaxKind>(m.mem().Peek8(static_cast<uint16_t>(block + 16), 0x0105));
    call = kind == TaxKind::kFederal ? TaxCall::kFederal
           : IsLocalKind(kind)       ? TaxCall::kLocal
                                     : TaxCall::kState;
  }
  CallTaxModule(m, tax, block, call);
}

void CallTaxModule(Machine& m, TaxModules& tax, uint16_t block, TaxCall call) {
  TaxParams params = ParamsOf(m, tax);
  uint16_t size = 0;
  if (block != 0 && block == tax.FederalBlock) {
    size = tax.FederalCodeSize;
  } else if (block != 0 && block == tax.TableBlock) {
    size = tax.TableCodeSize;
  }
  // The module is a table program run natively: it waits for nothing, so no interrupt can
  // arrive while it runs and its stack in the block stays unused.
  RunTaxModule(m.mem(), block, size, call, params);
}

bool FederalCarriesW4From2020(const TaxModules& tax) {
  return tax.FederalTable && tax.FederalTable->Kind == TaxKind::kFederal &&
         tax.FederalTable->HasW4From2020;
}

}  // namespace wl
