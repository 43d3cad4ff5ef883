#include "tax/tax_file.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "platform/memory.h"
#include "tax/tax_modules.h"
#include "tax/tax_params.h"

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

std::vector<TaxFileProblem> CheckTaxModule(const TaxDirectoryEntry& e, uint32_t file_size,
                                           uint16_t table_block_size, const TaxModuleReader& read,
                                           std::vector<uint8_t>& bytes, TaxTable& table) {
  std::vector<TaxFileProblem> problems;
  auto add = [&](std::string message) {
    problems.push_back({true, e.Slot, e.Code, std::move(message)});
  };
  bytes.clear();
  if (e.CodeOffset < kTaxDirectoryEnd) {
    add("its module starts inside the header or the directory");
    return problems;
  }
  if (e.CodeOffset > file_size || e.CodeSize > file_size - e.CodeOffset) {
    add("its module runs past the end of the file");
    return problems;
  }
  if (uint32_t{e.CodeSize} > kMaxCodeSize) {
    add("its module is larger than 65023 bytes");
    return problems;
  }
  if (e.CodeSize > table_block_size)
    add("its module (" + std::to_string(e.CodeSize) +
        " bytes) is larger than the TableBlockSize of the header (" +
        std::to_string(table_block_size) + ")");
  if (!read(e.CodeOffset, e.CodeSize, bytes) || bytes.size() != e.CodeSize) {
    bytes.clear();
    add("its module cannot be read");
    return problems;
  }
  std::string_view bad = DecodeTaxModule(bytes, table);
  if (!bad.empty()) {
    add(std::string(bad));
    return problems;
  }
  if (e.Slot == 0 && table.Kind != TaxKind::kFederal)
    add("the first table must be the federal one, not " + std::string(TaxKindName(table.Kind)));
  return problems;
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
  const auto size = static_cast<uint32_t>(std::min<std::size_t>(file.size(), UINT32_MAX));
  TaxModuleReader read = [file](uint32_t offset, uint16_t n, std::vector<uint8_t>& out) {
    out.assign(file.begin() + offset, file.begin() + offset + n);
    return true;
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
    std::vector<uint8_t> bytes;
    TaxTable table;
    std::vector<TaxFileProblem> module_problems =
        CheckTaxModule(e, size, info.TableBlockSize, read, bytes, table);
    const bool sound = module_problems.empty();
    for (TaxFileProblem& p : module_problems) problems.push_back(std::move(p));
    // The description after a sound module is only shown, never run: a fault in it is a warning.
    TaxModuleInfo module_info;
    if (sound) {
      if (std::string_view bad_info = DecodeModuleInfo(bytes, module_info); !bad_info.empty())
        add(false, e, std::string(bad_info));
    }
  }
  return problems;
}

}  // namespace wl

namespace wl {

namespace {

// A sample input text: whole words separated by blanks.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A decimal text with `decimals` decimals as a whole number (as the program reads the fields).
int32_t Scaled(const std::string& text, int decimals) {
  int64_t v = 0;
  bool neg = false, point = false;
  int left = decimals;
  for (char c : text) {
    if (c == '-') {
      neg = true;
    } else if (c == '.') {
      point = true;
    } else if (c >= '0' && c <= '9' && (!point || left > 0) && v < 100000000000) {
      v = v * 10 + (c - '0');
      if (point) --left;
    }
  }
  for (; left > 0; --left) v *= 10;
  if (v > 2147483647) v = 2147483647;
  return static_cast<int32_t>(neg ? -v : v);
}

}  // namespace

std::vector<SampleRow> SampleWithholding(std::span<const uint8_t> file, const SamplePay& pay) {
  std::vector<SampleRow> rows;
  TaxFileInfo info;
  std::string error;
  if (!ReadTaxFileInfo(file, info, error) || info.Entries.empty()) return rows;
  auto module = [&](const TaxDirectoryEntry& e, TaxTable& t, TaxModuleInfo& i) {
    if (e.CodeOffset > file.size() || e.CodeSize > file.size() - e.CodeOffset) return false;
    std::span<const uint8_t> bytes = file.subspan(e.CodeOffset, e.CodeSize);
    DecodeModuleInfo(bytes, i);
    return DecodeTaxModule(bytes, t).empty();
  };

  Memory mem;
  TaxParams p{&mem, 0x2000, 0};
  int period = std::clamp(pay.PeriodIndex, 0, 6);
  p.Set(TaxField::PeriodIndex, period);
  p.Set(TaxField::PeriodsPerYear, kPeriodsPerYear[static_cast<std::size_t>(period)]);
  p.Set(TaxField::PayDate, pay.PayDate);
  // The federal amounts of the same pay: single, one allowance.
  TaxTable federal;
  TaxModuleInfo federal_info;
  if (module(info.Entries.front(), federal, federal_info)) {
    p.Set(TaxField::FedStatus, 1);
    p.Set(TaxField::FedExemptions, 1);
    p.Set(TaxField::Wages, pay.Wages);
    RunTaxTable(federal, TaxCall::kFederal, p);
    p.Set(TaxField::FedTaxSoFar, p.Get(TaxField::FedTax));
    p.Set(TaxField::FicaSoFar, p.Get(TaxField::FicaTax));
    p.Set(TaxField::McareSoFar, p.Get(TaxField::McareTax));
  }

  struct StateSample {
    int32_t tax;
    char status;
    int32_t exemptions;
  };
  std::map<std::string, StateSample> states;
  for (std::size_t n = 1; n < info.Entries.size(); ++n) {
    const TaxDirectoryEntry& e = info.Entries[n];
    TaxTable t;
    TaxModuleInfo i;
    if (!module(e, t, i) || t.Kind == TaxKind::kFederal) continue;
    const bool local = IsLocalKind(t.Kind);
    SampleRow row{e.Code, t.Kind, i.Title, "", 0, "", {}};
    std::vector<std::string> w = Words(i.Sample);
    TableInputs in;
    in.PeriodIndex = period;
    p.Set(TaxField::Wages, pay.Wages);
    if (!local) {
      std::string status = w.size() > 0 ? w[0] : "S";
      std::string exemptions = w.size() > 1 ? w[1] : "1";
      std::string misc = w.size() > 2 ? w[2] : "";
      in.Status = status[0];
      in.Exemptions = Scaled(exemptions, 0);
      in.ExemptionsGiven = true;
      in.Misc = Scaled(misc, 4);
      in.MiscGiven = !misc.empty();
      p.Set(TaxField::StateStatus,
            static_cast<int32_t>(std::string_view("SMH").find(in.Status) + 1));
      p.Set(TaxField::StateLetter, static_cast<unsigned char>(in.Status));
      p.Set(TaxField::StateExemptions, in.Exemptions);
      p.Set(TaxField::CertExemptions, in.Exemptions);
      p.Set(TaxField::StateMisc, in.Misc);
      p.Set(TaxField::InputsGiven, kGivenExemptions | (in.MiscGiven ? kGivenMisc : 0));
      p.Set(TaxField::StateExtra, 0);
      row.Inputs = "status " + status + ", exemptions " + exemptions +
                   (misc.empty() ? "" : ", misc " + misc);
    } else {
      std::string v1 = w.size() > 0 ? w[0] : "";
      std::string v2 = w.size() > 1 ? w[1] : "";
      in.Value1 = Scaled(v1, 2);
      in.Value1Given = !v1.empty() && v1 != "-";
      in.Value2 = Scaled(v2, 4);
      in.Value2Given = !v2.empty() && v2 != "-";
      // A local table figured with a state's withholding takes that state's sample pay.
      if (w.size() > 2) {
        auto st = states.find(w[2]);
        StateSample sample = st != states.end() ? st->second : StateSample{0, 'S', 1};
        in.Status = sample.status;
        in.Exemptions = sample.exemptions;
        in.ExemptionsGiven = true;
        p.Set(TaxField::StateTaxSoFar, sample.tax);
        p.Set(TaxField::StateLetter, static_cast<unsigned char>(sample.status));
        p.Set(TaxField::CertExemptions, sample.exemptions);
      } else {
        p.Set(TaxField::StateTaxSoFar, 0);
      }
      p.Set(TaxField::LocalValue1, in.Value1Given ? in.Value1 : 0);
      p.Set(TaxField::LocalValue2, in.Value2Given ? in.Value2 : 0);
      p.Set(TaxField::LocalYtdTax, 0);
      p.Set(TaxField::InputsGiven,
            (in.Value1Given ? kGivenLocalValue1 : 0) | (in.Value2Given ? kGivenLocalValue2 : 0));
      row.Inputs = "values " + (v1.empty() ? std::string("-") : v1) + " " +
                   (v2.empty() ? std::string("-") : v2) + (w.size() > 2 ? " with " + w[2] : "");
    }
    if (t.Kind == TaxKind::kStateProgram || t.Kind == TaxKind::kLocalProgram) {
      if (auto problem = CheckProgramInputs(t.Program, local, in, e.Code)) {
        row.Problem = problem->Line1 + " " + problem->Line2;
        rows.push_back(row);
        continue;
      }
    }
    RunTaxTable(t, local ? TaxCall::kLocal : TaxCall::kState, p);
    row.Tax = p.Get(local ? TaxField::LocalTax : TaxField::StateTax);
    if (t.Programs.Present) {
      CompanyPrograms company;
      ProgramPay programs_pay;
      programs_pay.PeriodIndex = period;
      for (const StateProgram& sp : t.Programs.Programs) {
        company.Programs.push_back({sp.Id, ProgramChoice::kTaken, "", false, 0});
        programs_pay.Programs.push_back({sp.Id, pay.Wages, 0, 0, 0});
      }
      row.Programs = StatePrograms(t.Programs, company, programs_pay);
    }
    if (!local) states[e.Code] = {row.Tax, in.Status, in.Exemptions};
    rows.push_back(row);
  }
  return rows;
}

}  // namespace wl
