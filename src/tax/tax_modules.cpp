#include "tax/tax_modules.h"

#include <algorithm>
#include <array>

#include "platform/dos.h"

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

// A module's bytes lie wholly inside the file.
bool InsideFile(uint32_t offset, uint16_t size, uint32_t file_size) {
  return offset <= file_size && size <= file_size - offset;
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
  // One DOS read of `size` bytes to M:0100 of `block`; true when all of them arrived.
  bool ReadModule(uint16_t block, uint16_t size) {
    auto r = dos_.ReadToMemory(handle_, static_cast<uint16_t>(block + 16), 0x0100, size);
    return r.ok() && r.value == size;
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
  tax.TableFound = 0;
  tax.TableCodeSize = 0;

  TaxFile file(dos);
  if (!file.open()) return kBadFile;
  std::array<uint8_t, kTaxHeaderSize + kTaxEntrySize> head{};
  if (file.Read(head) != head.size()) return kBadFile;
  uint16_t table_block_size = Word(&head[14]);
  uint32_t code_offset = DWord(&head[kTaxHeaderSize + 4]);
  uint16_t code_size = Word(&head[kTaxHeaderSize + 8]);
  // The federal module must lie in the file and fit its block: a CodeSize whose block request
  // would wrap past 16 bits would get a block too small for it.
  if (uint32_t{code_size} + kModuleStackBytes > 0xFFFF) return kBadFile;
  if (!InsideFile(code_offset, code_size, file.Size())) return kBadFile;
  if (!file.Seek(code_offset)) return kBadFile;

  uint16_t fed_paragraphs = ParagraphsFor(uint32_t{code_size} + kModuleStackBytes);
  uint16_t table_paragraphs = ParagraphsFor(uint32_t{table_block_size} + kModuleStackBytes);
  auto fed = dos.Allocate(fed_paragraphs);
  if (!fed) return kNoMemory;
  auto table = dos.Allocate(table_paragraphs);
  if (!table) {
    dos.Free(fed.value);
    return kNoMemory;
  }
  if (!file.ReadModule(fed.value, code_size)) {
    dos.Free(table.value);
    dos.Free(fed.value);
    return kBadFile;
  }

  tax.FederalBlock = fed.value;
  tax.TableBlock = table.value;
  tax.FederalCodeSize = code_size;
  tax.TableBlockBytes =
      static_cast<uint16_t>(std::min<uint32_t>(table_block_size, ModuleRoom(table_paragraphs)));
  tax.TableEdition.assign(reinterpret_cast<const char*>(head.data()), 4);
  return {};
}

uint16_t LoadTaxTable(Machine& m, TaxModules& tax, std::string_view code) {
  tax.TableFound = 0;
  uint16_t word = 0;
  uint32_t code_offset = 0;
  uint16_t code_size = 0;
  {
    TaxFile file(m.dos());
    if (file.open()) {
      // The header and the whole directory in one read; a short file simply has fewer entries.
      std::array<uint8_t, kTaxDirectoryEnd> dir{};
      uint16_t got = file.Read(dir);
      if (code.size() == 2) {
        for (int i = 0; i < kTaxDirectorySlots; ++i) {
          std::size_t e = kTaxHeaderSize + std::size_t{kTaxEntrySize} * static_cast<std::size_t>(i);
          if (e + kTaxEntrySize > got) break;
          if (dir[e] == static_cast<uint8_t>(code[0]) &&
              dir[e + 1] == static_cast<uint8_t>(code[1])) {
            word = Word(&dir[e + 2]);
            code_offset = DWord(&dir[e + 4]);
            code_size = Word(&dir[e + 8]);
            break;
          }
        }
      }
      // A module beyond the end of the file or larger than the room in TableBlock is taken as
      // not found: reading it would leave the block partly stale or run past it.
      if (word != 0 && (tax.TableBlock == 0 || code_size > tax.TableBlockBytes ||
                        !InsideFile(code_offset, code_size, file.Size()) ||
                        !file.Seek(code_offset) || !file.ReadModule(tax.TableBlock, code_size))) {
        word = 0;
      }
    }
  }
  tax.TableFound = word;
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
    uint8_t kind = m.mem().Peek8(static_cast<uint16_t>(block + 16), 0x0105);
    call = kind == static_cast<uint8_t>(TaxKind::kFederal) ? TaxCall::kFederal
           : kind == static_cast<uint8_t>(TaxKind::kLocalRate) ||
                   kind == static_cast<uint8_t>(TaxKind::kLocalHeadTax)
               ? TaxCall::kLocal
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

bool FederalCarriesW4From2020(Machine& m, const TaxModules& tax) {
  if (tax.FederalBlock == 0) return false;
  TaxTable table;
  return DecodeLoadedModule(m.mem(), tax.FederalBlock, tax.FederalCodeSize, table).empty() &&
         table.Kind == TaxKind::kFederal && table.HasW4From2020;
}

}  // namespace wl
