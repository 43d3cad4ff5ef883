// The tax module file WAGELINE.DAT and the calls into its modules: the federal module loaded once
// into FederalBlock, one state or local module at a time in TableBlock, and the 126-byte
// TaxParamBlock in the program's data block of the memory image.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "tax/tax_params.h"
#include "tax/tax_table.h"

namespace wl {

inline constexpr const char* kTaxFileName = "WAGELINE.DAT";

// The file's layout: a 16-byte header, then 80 directory entries of 10 bytes.
inline constexpr uint16_t kTaxHeaderSize = 16;
inline constexpr uint16_t kTaxEntrySize = 10;
inline constexpr int kTaxDirectorySlots = 80;
inline constexpr uint16_t kTaxDirectoryEnd = kTaxHeaderSize + kTaxEntrySize * kTaxDirectorySlots;
// Each block holds the module's 512-byte stack before the module's bytes (at M:0100 = B:0200).
inline constexpr uint16_t kModuleStackBytes = 512;

struct TaxModules {
  uint16_t FederalBlock = 0;  // first paragraph of each block; module segment = block + 16
  uint16_t TableBlock = 0;
  uint16_t TableBlockBytes = 0;  // TableBlockSize of the header: the room for a module
  uint16_t FederalCodeSize = 0;
  // The federal module as LoadTaxModules decoded it to check it; nothing before a load.
  std::optional<TaxTable> FederalTable;
  uint16_t TableCodeSize = 0;   // CodeSize of the module now in TableBlock
  std::string TableEdition;     // header bytes 0 to 3
  std::string LoadedTableCode;  // code of the module in TableBlock; empty when none
  uint16_t TableFound = 0;      // EntryWord of the last LoadTaxTable, 0 = not found
  // The last LoadTaxTable found the code's entry, but its module is malformed, lies outside the
  // file or does not fit TableBlock: TableFound is 0 as for an unknown code, and the callers
  // report the table instead of taking its tax as 0.
  bool TableDamaged = false;
  // The module in TableBlock as LoadTaxTable decoded it to check it; nothing while no module is
  // loaded. What the callers ask of the loaded table (its kind, its program's input rules and
  // flags) is read here, not decoded from the block again.
  std::optional<TaxTable> LoadedTable;
  uint16_t ParamSeg = 0;  // where the TaxParamBlock lies (the program's data block)
  uint16_t ParamOff = 0;
};

// What LoadTaxModules achieved; true only when both blocks were obtained and the federal module
// was read.
struct TaxLoadResult {
  enum Status { kLoaded, kNoMemory, kBadFile } status = kLoaded;
  explicit operator bool() const { return status == kLoaded; }
};

// Loads the federal module and reserves TableBlock. kNoMemory when either block cannot be
// allocated (the caller then beeps and ends); kBadFile when the header and directory cannot be
// read or the federal module is not sound (CheckTaxModule, as wltax check judges it). No block
// is kept on failure.
TaxLoadResult LoadTaxModules(Machine& m, TaxModules& tax);
// Finds `code` among the 80 directory entries and loads its module into TableBlock once it is
// found sound (CheckTaxModule); sets TableFound, TableDamaged, LoadedTableCode and LoadedTable
// and returns TableFound.
uint16_t LoadTaxTable(Machine& m, TaxModules& tax, std::string_view code);
// Runs the module in `block` (FederalBlock or TableBlock) on the TaxParamBlock. The call is the
// federal one for FederalBlock; for TableBlock it is the call that the module's kind answers.
void CallTaxModule(Machine& m, TaxModules& tax, uint16_t block);
// The same for a given call: a module whose kind does not answer `call` writes 0 into the call's
// result field, so a state or local step never reads a value left by another call.
void CallTaxModule(Machine& m, TaxModules& tax, uint16_t block, TaxCall call);

// Whether the federal module in FederalBlock carries the withholding method of a Form W-4 from
// 2020 or later; a module built from an older source withholds every employee by allowances.
bool FederalCarriesW4From2020(const TaxModules& tax);

// The parameter block of the program.
inline TaxParams ParamsOf(Machine& m, const TaxModules& tax) {
  return TaxParams{&m.mem(), tax.ParamSeg, tax.ParamOff};
}

}  // namespace wl
