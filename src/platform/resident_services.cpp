#include "platform/resident_services.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"

namespace wl {

namespace {

// --- The hook table in the program's block ------------------------------------------------

struct HookEntry {
  uint8_t n = 0;
  bool active = false;
  FarPtr hook;
  FarPtr prev;
};

uint32_t TableBase(uint16_t psp) { return Linear(psp, kHookTableOffset); }
uint32_t EntryAddr(uint16_t psp, int i) {
  return TableBase(psp) + 1 + static_cast<uint32_t>(i) * kHookEntryBytes;
}

int HookCount(const Memory& mem, uint16_t psp) {
  return std::min<int>(mem.Read8(TableBase(psp)), kMaxHooks);
}

HookEntry ReadEntry(const Memory& mem, uint16_t psp, int i) {
  uint32_t a = EntryAddr(psp, i);
  return HookEntry{mem.Read8(a), mem.Read8(a + 1) != 0, mem.ReadFar(a + 2), mem.ReadFar(a + 6)};
}

void WriteEntry(Memory& mem, uint16_t psp, int i, const HookEntry& e) {
  uint32_t a = EntryAddr(psp, i);
  mem.Write8(a, e.n);
  mem.Write8(a + 1, e.active ? 1 : 0);
  mem.WriteFar(a + 2, e.hook);
  mem.WriteFar(a + 6, e.prev);
}

std::optional<int> FindActiveEntry(const Memory& mem, uint16_t psp, uint8_t n) {
  for (int i = 0; i < HookCount(mem, psp); ++i) {
    HookEntry e = ReadEntry(mem, psp, i);
    if (e.active && e.n == n) return i;
  }
  return std::nullopt;
}

// The vector that hook i replaced, as the table holds it now.
FarPtr Previous(const Machine& m, uint16_t psp, int i) {
  return m.mem().ReadFar(EntryAddr(psp, i) + 6);
}

void SetVectorAtomically(Machine& m, uint8_t n, FarPtr p) {
  m.Cli();
  m.SetVector(n, p);
  m.Sti();
}

// Places `handler` in the program's segment, records it in the hook table and points vector n at
// it. Returns the entry's index (the handler reads its previous vector through it).
void InstallHook(ResidentServices& s, uint8_t n,
                 const std::function<InterruptHandler(int)>& make_handler) {
  Memory& mem = s.m->mem();
  int i = HookCount(mem, s.Psp);
  if (i >= kMaxHooks) return;  // the table is sized for every hook the services install
  FarPtr addr = s.m->AddHandler(s.Psp, make_handler(i));
  WriteEntry(mem, s.Psp, i, HookEntry{n, true, addr, s.m->Vector(n)});
  mem.Write8(TableBase(s.Psp), static_cast<uint8_t>(i + 1));
  SetVectorAtomically(*s.m, n, addr);
}

bool CarriesSignature(Machine& m, uint16_t copy, std::string_view signature) {
  if (signature.empty() || copy == 0 || !m.dos().IsResident(copy)) return false;
  return m.mem().ReadBytes(Linear(copy, kSignatureOffset), signature.size()) == signature;
}

// --- Request rules --------------------------------------------------------------------------

// A BIOS service of ours in progress for the lifetime of the object.
class BiosInProgress {
 public:
  explicit BiosInProgress(ResidentServices& s) : s_(s) { ++s_.BiosBusy; }
  ~BiosInProgress() { --s_.BiosBusy; }
  BiosInProgress(const BiosInProgress&) = delete;
  BiosInProgress& operator=(const BiosInProgress&) = delete;

 private:
  ResidentServices& s_;
};

bool DosAndBiosFree(ResidentServices& s) {
  if (s.BiosBusy > 0) return false;
  Dos& dos = s.m->dos();
  if (dos.InDos() == 0) return true;
  uint8_t f = dos.CurrentFunction();
  return f >= 0x01 && f <= 0x0C;  // DOS waits in its character functions; it may be entered
}

// A pending request may be granted now: no pop-up open, DOS and the BIOS free, and the program
// not holding its pop-up back.
bool MayGrant(ResidentServices& s) {
  return s.RequestPending && !s.PopUpOpen && DosAndBiosFree(s) && !(s.HoldPopUp && s.HoldPopUp());
}

void Grant(ResidentServices& s) {
  s.RequestPending = false;
  bool* flag = std::exchange(s.RequestFlag, nullptr);
  if (flag != nullptr) *flag = true;
  if (!s.PopUpBody) return;
  Dos& dos = s.m->dos();
  s.PopUpOpen = true;
  s.HostPsp = dos.CurrentPsp();
  dos.SetCurrentPsp(s.Psp);  // files opened in the pop-up belong to the resident program
  struct Back {
    ResidentServices& s;
    ~Back() { ReturnToHost(s); }
  } back{s};
  s.PopUpBody();
}

void TryGrant(ResidentServices& s) {
  if (MayGrant(s)) Grant(s);
}

void SignalIdle(Machine& m) {
  Regs idle;
  m.Int(0x28, idle);
}

// --- The hooks ------------------------------------------------------------------------------

InterruptHandler TimerHook(std::shared_ptr<ResidentServices> sp, int i) {
  return [sp, i](Machine& m, Regs& r) {
    ResidentServices& s = *sp;
    m.CallFar(Previous(m, s.Psp, i), r);
    if (s.TimerService && !s.InTimerService) {
      s.InTimerService = true;
      struct Done {
        bool& flag;
        ~Done() { flag = false; }
      } done{s.InTimerService};
      s.TimerService();
    }
    // A request counts the clock's ticks only: extra ticks must not make it lapse early.
    if (s.RequestPending && !s.PopUpOpen) {
      if (MayGrant(s)) {
        Grant(s);
      } else if (!m.InExtraTick() && --s.RequestTicks <= 0) {
        s.RequestPending = false;  // the request lapses; its flag stays clear
        s.RequestFlag = nullptr;
      }
    }
  };
}

InterruptHandler KeyboardHook(std::shared_ptr<ResidentServices> sp, int i) {
  return [sp, i](Machine& m, Regs& r) {
    ResidentServices& s = *sp;
    const KeyEvent& k = m.KeyboardLatch();
    uint8_t shift = m.mem().Peek8(Bda::kSeg, Bda::kShiftFlags) & ShiftBits::kShiftCtrlAlt;
    if (s.PopUpBody && k.ascii == 0 && k.scan == s.HotKeyScan && shift == s.HotKeyShift) {
      // The hot key is taken from the keyboard: it never reaches the BIOS buffer.
      if (!s.PopUpOpen && !s.RequestPending) {
        s.RequestPending = true;
        s.RequestTicks = kHotKeyRequestTicks;
        s.RequestFlag = nullptr;
      }
      return;
    }
    m.CallFar(Previous(m, s.Psp, i), r);
  };
}

InterruptHandler BusyHook(std::shared_ptr<ResidentServices> sp, int i) {
  return [sp, i](Machine& m, Regs& r) {
    BiosInProgress busy(*sp);
    m.CallFar(Previous(m, sp->Psp, i), r);
  };
}

InterruptHandler KeyboardServiceHook(std::shared_ptr<ResidentServices> sp, int i) {
  return [sp, i](Machine& m, Regs& r) {
    ResidentServices& s = *sp;
    FarPtr prev = Previous(m, s.Psp, i);
    uint8_t ah = r.ah();
    if (ah == 0x00 || ah == 0x10) {
      // A wait for a key becomes status polls with the idle signal between them, so that a
      // pending pop-up is granted while the program waits.
      for (;;) {
        SignalIdle(m);
        Regs status = r;
        status.set_ah(static_cast<uint8_t>(ah + 1));
        {
          BiosInProgress busy(s);
          m.CallFar(prev, status);
        }
        if (!status.zf) break;
      }
    } else if (ah == 0x01 || ah == 0x11) {
      SignalIdle(m);
    }
    BiosInProgress busy(s);
    m.CallFar(prev, r);
  };
}

InterruptHandler IdleHook(std::shared_ptr<ResidentServices> sp, int i) {
  return [sp, i](Machine& m, Regs& r) {
    m.CallFar(Previous(m, sp->Psp, i), r);
    TryGrant(*sp);
  };
}

void EnsureTimerHook(const std::shared_ptr<ResidentServices>& s) {
  if (FindActiveEntry(s->m->mem(), s->Psp, 0x08)) return;
  InstallHook(*s, 0x08, [s](int i) { return TimerHook(s, i); });
}

}  // namespace

std::shared_ptr<ResidentServices> MakeResidentServices(Machine& m, uint16_t psp,
                                                       std::string_view signature) {
  auto s = std::make_shared<ResidentServices>();
  s->m = &m;
  s->Psp = psp;
  Memory& mem = m.mem();
  std::string padded(signature.substr(0, kSignatureBytes));
  padded.resize(kSignatureBytes, '\0');
  mem.WriteBytes(Linear(psp, kSignatureOffset), padded);
  mem.Write8(TableBase(psp), 0);
  return s;
}

uint16_t FindResidentCopy(Machine& m, std::string_view signature, uint16_t offset) {
  if (signature.empty()) return 0;
  Dos& dos = m.dos();
  uint16_t self = dos.CurrentPsp();
  for (const Dos::Block& b : dos.Blocks()) {
    uint16_t psp = static_cast<uint16_t>(b.mcb + 1);
    if (b.owner != psp || psp == self || !dos.IsResident(psp)) continue;
    if (uint32_t{b.paragraphs} * 16 < uint32_t{offset} + signature.size()) continue;
    if (m.mem().ReadBytes(Linear(psp, offset), signature.size()) == signature) return psp;
  }
  return 0;
}

bool ResidentHooksRemovable(Machine& m, uint16_t copy, std::string_view signature) {
  if (!CarriesSignature(m, copy, signature)) return false;
  const Memory& mem = m.mem();
  for (int i = 0; i < HookCount(mem, copy); ++i) {
    HookEntry e = ReadEntry(mem, copy, i);
    if (e.active && m.Vector(e.n).seg != copy) return false;
  }
  return true;
}

bool UnhookResidentTimer(Machine& m, uint16_t copy) {
  if (copy == 0 || !m.dos().IsResident(copy)) return false;
  Memory& mem = m.mem();
  std::optional<int> i = FindActiveEntry(mem, copy, 0x08);
  if (!i || m.Vector(0x08).seg != copy) return false;
  HookEntry e = ReadEntry(mem, copy, *i);
  SetVectorAtomically(m, 0x08, e.prev);
  e.active = false;
  WriteEntry(mem, copy, *i, e);
  return true;
}

bool RemoveResidentHooks(Machine& m, uint16_t copy, std::string_view signature) {
  if (!CarriesSignature(m, copy, signature)) return false;
  Memory& mem = m.mem();
  std::vector<int> active;
  for (int i = 0; i < HookCount(mem, copy); ++i) {
    HookEntry e = ReadEntry(mem, copy, i);
    if (!e.active) continue;
    if (m.Vector(e.n).seg != copy) return false;  // hooked again by a later program
    active.push_back(i);
  }
  // Latest first, so that a vector hooked twice ends at what was there before both.
  for (auto it = active.rbegin(); it != active.rend(); ++it) {
    HookEntry e = ReadEntry(mem, copy, *it);
    SetVectorAtomically(m, e.n, e.prev);
    e.active = false;
    WriteEntry(mem, copy, *it, e);
  }
  return true;
}

bool FreeResidentMemory(Machine& m, uint16_t copy, std::string_view signature) {
  if (!CarriesSignature(m, copy, signature)) return false;
  for (int n = 0; n < 256; ++n)
    if (m.Vector(static_cast<uint8_t>(n)).seg == copy) return false;
  Dos& dos = m.dos();
  m.mem().Fill(Linear(copy, kSignatureOffset), 0, kSignatureBytes);
  dos.FreeProcessMemory(copy);
  dos.ForgetResident(copy);
  for (const Dos::Block& b : dos.Blocks())
    if (b.owner == copy) return false;
  return true;
}

void RegisterPopUp(const std::shared_ptr<ResidentServices>& s, uint8_t scan, uint8_t shift,
                   std::function<void()> body) {
  s->PopUpBody = std::move(body);
  s->HotKeyScan = scan;
  s->HotKeyShift = shift & ShiftBits::kShiftCtrlAlt;
  InstallHook(*s, 0x09, [s](int i) { return KeyboardHook(s, i); });
  InstallHook(*s, 0x10, [s](int i) { return BusyHook(s, i); });
  InstallHook(*s, 0x13, [s](int i) { return BusyHook(s, i); });
  InstallHook(*s, 0x16, [s](int i) { return KeyboardServiceHook(s, i); });
  InstallHook(*s, 0x28, [s](int i) { return IdleHook(s, i); });
  EnsureTimerHook(s);
}

void RequestPopUp(ResidentServices& s, bool& flag, int ticks) {
  if (s.RequestPending || s.PopUpOpen) return;
  flag = false;
  s.RequestPending = true;
  s.RequestTicks = ticks;
  s.RequestFlag = &flag;
}

void HookTimer(const std::shared_ptr<ResidentServices>& s, std::function<void()> service) {
  s->TimerService = std::move(service);
  EnsureTimerHook(s);
}

void StayResident(ResidentServices& s, std::shared_ptr<void> state, int code) {
  s.m->dos().KeepResident(code, std::move(state));
}

uint32_t FreeMemory(Machine& m) { return uint32_t{m.dos().LargestFreeParagraphs()} * 16; }

uint16_t AllocateBlock(Machine& m, uint32_t bytes) {
  uint32_t paragraphs = (bytes >> 4) + 1;
  if (paragraphs > 0xFFFF) return 0;
  auto block = m.dos().Allocate(static_cast<uint16_t>(paragraphs));
  return block ? block.value : 0;
}

void ReturnToHost(ResidentServices& s) {
  s.m->dos().SetCurrentPsp(s.HostPsp);
  s.PopUpOpen = false;
}

}  // namespace wl
