// The tax module file WAGELINE.DAT and the calls into its modules: the federal module loaded once
// into FederalBlock, one state or local module at a time in TableBlock, and the 126-byte
// TaxParamBlock in the program's data block of the memory image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace wl {

inline constexpr const char* kTaxFileName = "WAGELINE.DAT";
inline constexpr uint16_t kTaxParamBlockSize = 126;

struct TaxModules {
  uint16_t FederalBlock = 0;  // first paragraph of each block; module segment = block + 16
  uint16_t TableBlock = 0;
  uint16_t TableBlockBytes = 0;  // TableBlockSize of the header: the room for a module
  uint16_t FederalCodeSize = 0;
  std::string TableEdition;      // header bytes 0 to 3
  std::string LoadedTableCode;   // code of the module in TableBlock; empty when none
  uint16_t TableFound = 0;       // EntryWord of the last LoadTaxTable, 0 = not found
  uint16_t ParamSeg = 0;         // where the TaxParamBlock lies (the program's data block)
  uint16_t ParamOff = 0;
};

// Loads the federal module and reserves TableBlock. False when either block cannot be allocated
// (or the file cannot be read); the caller then beeps and ends.
bool LoadTaxModules(Machine& m, TaxModules& tax);
// Finds `code` among the 80 directory entries and loads its module into TableBlock; sets
// TableFound and LoadedTableCode and returns TableFound.
uint16_t LoadTaxTable(Machine& m, TaxModules& tax, std::string_view code);
// Runs the module in `block` (FederalBlock or TableBlock) on the TaxParamBlock.
void CallTaxModule(Machine& m, TaxModules& tax, uint16_t block);

}  // namespace wl
