#include "tax/tax_file.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "tax/tax_modules.h"

namespace wl {

namespace {

uint16_t Word(std::span<const uint8_t> b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t DWord(std::span<const uint8_t> b, std::size_t at) {
  return Word(b, at) | (uint32_t{Word(b, at + 2)} << 16);
}
void PutWord(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutDWord(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  PutWord(b, at, static_cast<uint16_t>(v));
  PutWord(b, at + 2, static_cast<uint16_t>(v >> 16));
}

bool UsableCode(std::string_view code) {
  return code.size() == 2 && code.find('\0') == std::string_view::npos;
}

// The largest module that a block can hold: its CodeSize plus the 512-byte stack in 16 bits.
constexpr uint32_t kMaxCodeSize = 0xFFFF - kModuleStackBytes;

}  // namespace

std::string PrintableCode(std::string_view code) {
  std::string out;
  for (char c : code) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", u);
      out += buf;
    }
  }
  return out;
}

std::vector<uint8_t> BuildTaxFile(std::string_view edition,
                                  const std::vector<TaxFileEntry>& entries, std::string& error) {
  if (edition.size() != 4) {
    error = "the edition must be four characters";
    return {};
  }
  if (entries.empty() || entries.size() > kTaxDirectorySlots) {
    error = "a tax file holds 1 to 80 tables";
    return {};
  }
  std::size_t largest = 0;
  for (const TaxFileEntry& e : entries) {
    if (!UsableCode(e.Code)) {
      error = "the table code " + PrintableCode(e.Code) + " is not two characters";
      return {};
    }
    if (e.EntryWord == 0) {
      error = "the table " + PrintableCode(e.Code) + " has the entry word 0, which is never loaded";
      return {};
    }
    if (e.Module.size() > kMaxCodeSize) {
      error = "the module of table " + PrintableCode(e.Code) + " is larger than 65023 bytes";
      return {};
    }
    largest = std::max(largest, e.Module.size());
  }

  std::vector<uint8_t> file(kTaxDirectoryEnd, 0);
  std::copy(edition.begin(), edition.end(), file.begin());
  PutWord(file, 14, static_cast<uint16_t>(largest));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TaxFileEntry& e = entries[i];
    std::size_t at = kTaxHeaderSize + i * kTaxEntrySize;
    file[at] = static_cast<uint8_t>(e.Code[0]);
    file[at + 1] = static_cast<uint8_t>(e.Code[1]);
    PutWord(file, at + 2, e.EntryWord);
    PutDWord(file, at + 4, static_cast<uint32_t>(file.size()));
    PutWord(file, at + 8, static_cast<uint16_t>(e.Module.size()));
    file.insert(file.end(), e.Module.begin(), e.Module.end());
  }
  return file;
}

bool ReadTaxFileInfo(std::span<const uint8_t> file, TaxFileInfo& info, std::string& error) {
  info = TaxFileInfo{};
  if (file.size() < kTaxDirectoryEnd) {
    error = "the file has " + std::to_string(file.size()) +
            " bytes, fewer than the 816 of its header and directory";
    return false;
  }
  info.Edition.assign(reinterpret_cast<const char*>(file.data()), 4);
  info.TableBlockSize = Word(file, 14);
  for (int slot = 0; slot < kTaxDirectorySlots; ++slot) {
    std::size_t at = kTaxHeaderSize + std::size_t{kTaxEntrySize} * static_cast<std::size_t>(slot);
    TaxDirectoryEntry e{slot, std::string(reinterpret_cast<const char*>(file.data() + at), 2),
                        Word(file, at + 2), DWord(file, at + 4), Word(file, at + 8)};
    // The first slot is the federal module whatever its code says.
    if (slot == 0 || UsableCode(e.Code)) info.Entries.push_back(e);
  }
  return true;
}

std::vector<TaxFileProblem> CheckTaxFile(std::span<const uint8_t> file) {
  std::vector<TaxFileProblem> problems;
  TaxFileInfo info;
  std::string error;
  if (!ReadTaxFileInfo(file, info, error)) {
    problems.push_back({true, -1, "", error});
    return problems;
  }
  auto add = [&](bool fatal, const TaxDirectoryEntry& e, std::string message) {
    problems.push_back({fatal, e.Slot, e.Code, std::move(message)});
  };

  std::map<std::string, int> first_slot;
  for (const TaxDirectoryEntry& e : info.Entries) {
    auto [it, fresh] = first_slot.emplace(e.Code, e.Slot);
    if (e.Slot == 0 && e.EntryWord == 0 && UsableCode(e.Code))
      add(false, e, "its entry word is 0: loaded at start-up, but never as a state or local table");
    if (!fresh) {
      add(false, e, "never used: slot " + std::to_string(it->second) + " has the same code");
      continue;
    }
    if (e.Slot != 0 && e.EntryWord == 0) {
      add(false, e, "its entry word is 0, so the table is never loaded");
      continue;
    }
    if (e.Slot != 0 && (e.Code == "04" || e.Code == "05"))
      add(false, e, "the local tax screens never accept the codes 04 and 05");
    if (e.CodeOffset < kTaxDirectoryEnd) {
      add(true, e, "its module starts inside the header or the directory");
      continue;
    }
    if (e.CodeOffset > file.size() || e.CodeSize > file.size() - e.CodeOffset) {
      add(true, e, "its module runs past the end of the file");
      continue;
    }
    if (uint32_t{e.CodeSize} > kMaxCodeSize) {
      add(true, e, "its module is larger than 65023 bytes");
      continue;
    }
    if (e.CodeSize > info.TableBlockSize)
      add(true, e,
          "its module (" + std::to_string(e.CodeSize) +
              " bytes) is larger than the TableBlockSize of the header (" +
              std::to_string(info.TableBlockSize) + ")");
    TaxTable table;
    std::string_view bad = DecodeTaxModule(file.subspan(e.CodeOffset, e.CodeSize), table);
    if (!bad.empty()) {
      add(true, e, std::string(bad));
      continue;
    }
    TaxModuleInfo info;
    if (std::string_view e_info = DecodeModuleInfo(file.subspan(e.CodeOffset, e.CodeSize), info);
        !e_info.empty())
      add(false, e, std::string(e_info));
    if (e.Slot == 0 && table.Kind != TaxKind::kFederal)
      add(true, e,
          "the first table must be the federal one, not " + std::string(TaxKindName(table.Kind)));
  }
  return problems;
}

}  // namespace wl
