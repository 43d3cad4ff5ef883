// Fuzzes the tax module file as the program reads it: the input is the whole WAGELINE.DAT. The
// federal module is loaded and called, every code of the directory is looked up and its module
// called for a state and a local call, on a parameter block taken from the input's last bytes.
// Nothing may crash or read or write outside the buffers (the sanitizers check it); a module
// call may write only its result fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "tax/tax_file.h"
#include "tax/tax_modules.h"

namespace {

struct Harness {
  std::filesystem::path dir;
  std::unique_ptr<wl::Machine> machine;
  uint16_t param_seg = 0;

  Harness() {
    std::string templ = (std::filesystem::temp_directory_path() / "wlfuzz-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ;
    wl::MachineConfig cfg;
    cfg.drive_c = dir;
    cfg.fixed_date = wl::Date{2026, 12, 22};
    machine = std::make_unique<wl::Machine>(cfg);
    auto block = machine->dos().Allocate(wl::kTaxParamAreaSize / 16 + 1);
    if (!block) std::abort();
    param_seg = block.value;
  }
  ~Harness() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Harness& TheHarness() {
  static Harness h;
  return h;
}

// The parameter block as the input's last bytes (repeated when the input is short).
void FillParams(wl::Memory& mem, uint16_t seg, const uint8_t* data, size_t size) {
  for (uint16_t i = 0; i < wl::kTaxParamAreaSize; ++i) {
    uint8_t v = size == 0 ? 0 : data[size - 1 - (i % size)];
    mem.Poke8(seg, i, v);
  }
}

// Calls the module and checks that only the call's result fields changed.
void CallAndCheck(wl::Machine& m, wl::TaxModules& tax, uint16_t block, wl::TaxCall call) {
  wl::Memory& mem = m.mem();
  uint8_t before[wl::kTaxParamAreaSize];
  for (uint16_t i = 0; i < wl::kTaxParamAreaSize; ++i) before[i] = mem.Peek8(tax.ParamSeg, i);
  wl::CallTaxModule(m, tax, block, call);
  bool result_byte[wl::kTaxParamAreaSize] = {};
  auto mark = [&](wl::TaxField f) {
    for (int i = 0; i < wl::Def(f).size; ++i) result_byte[wl::Def(f).offset + i] = true;
  };
  if (call == wl::TaxCall::kFederal || call == wl::TaxCall::kEmployerMedicare) {
    mark(wl::TaxField::FedTax);
    mark(wl::TaxField::FicaTax);
    mark(wl::TaxField::McareTax);
  } else {
    mark(call == wl::TaxCall::kState ? wl::TaxField::StateTax : wl::TaxField::LocalTax);
  }
  for (uint16_t i = 0; i < wl::kTaxParamAreaSize; ++i) {
    if (!result_byte[i] && mem.Peek8(tax.ParamSeg, i) != before[i]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = TheHarness();
  wl::Machine& m = *h.machine;

  // The host-side reader and checker see the same bytes.
  wl::CheckTaxFile(std::span<const uint8_t>(data, size));

  {
    std::ofstream out(h.dir / wl::kTaxFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  wl::TaxModules tax;
  tax.ParamSeg = h.param_seg;
  FillParams(m.mem(), h.param_seg, data, size);
  if (!wl::LoadTaxModules(m, tax)) return 0;

  CallAndCheck(m, tax, tax.FederalBlock, wl::TaxCall::kFederal);
  CallAndCheck(m, tax, tax.FederalBlock, wl::TaxCall::kEmployerMedicare);
  for (int slot = 0; slot < wl::kTaxDirectorySlots; ++slot) {
    size_t at = wl::kTaxHeaderSize + static_cast<size_t>(slot) * wl::kTaxEntrySize;
    if (at + 2 > size) break;
    std::string code(reinterpret_cast<const char*>(data + at), 2);
    if (wl::LoadTaxTable(m, tax, code) == 0) continue;
    CallAndCheck(m, tax, tax.TableBlock, wl::TaxCall::kState);
    CallAndCheck(m, tax, tax.TableBlock, wl::TaxCall::kLocal);
    wl::CallTaxModule(m, tax, tax.TableBlock);
  }
  m.dos().Free(tax.TableBlock);
  m.dos().Free(tax.FederalBlock);
  return 0;
}
