// Resident-program services: finding a resident copy by its signature, the hot-key pop-up and its
// request rules, the timer hook, staying resident and removing a resident copy.
//
// A resident program keeps what these services need inside its own block (the PSP block), so that
// a second copy of the program can find and remove it through the memory image alone:
//
//   PSP:0100  the signature text (kSignatureBytes, zero padded)
//   PSP:0140  the hook table: a count byte, then per hooked interrupt one 10-byte entry
//             (interrupt number, active flag, the hook's address, the vector it replaced)
//   PSP:01A0  the program's own data (kResidentDataOffset)
//
// Every hook is a native handler placed in the program's own segment (Machine::AddHandler(psp)),
// so "the vector points at the resident copy" means that the vector's segment is the copy's PSP.
// A hook chains to the vector it replaced as the hook table holds it.
//
// Pop-up requests: the hot key (pressed with neither Shift, Ctrl nor Alt) is taken away from the
// keyboard and requests the pop-up for 18 ticks. A request is granted at the first timer tick at
// which DOS is free (InDOS 0, or DOS inside one of its character functions 01h-0Ch) and no BIOS
// video, disk or keyboard service is in progress, and at once when DOS signals idle (interrupt
// 28h). While a program waits for a key through the BIOS, the keyboard hook signals idle itself.
// A request lapses after its ticks (ticks of the clock: extra ticks, Machine::ExtraTick, are not
// counted); a hot key pressed while the pop-up is open is dropped. The program may hold its
// requests back for a while (HoldPopUp): they are not granted then, and go on counting down
// their ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace wl {

constexpr uint16_t kSignatureOffset = 0x0100;
constexpr uint16_t kSignatureBytes = 0x40;
constexpr uint16_t kHookTableOffset = 0x0140;
constexpr int kMaxHooks = 8;
constexpr uint16_t kHookEntryBytes = 10;
constexpr uint16_t kResidentDataOffset = 0x01A0;
static_assert(kHookTableOffset + 1 + kMaxHooks * kHookEntryBytes <= kResidentDataOffset);

constexpr int kHotKeyRequestTicks = 18;

// The services' bookkeeping for one resident program. The program's state owns it; its hooks
// share it, so it lives as long as either.
struct ResidentServices {
  Machine* m = nullptr;
  uint16_t Psp = 0;  // the program's block: its identity as a resident copy

  // The pop-up.
  std::function<void()> PopUpBody;
  uint8_t HotKeyScan = 0;
  uint8_t HotKeyShift = 0;  // Shift/Ctrl/Alt bits that must be held (0: none)
  bool PopUpOpen = false;
  uint16_t HostPsp = 0;  // the interrupted program, current again at ReturnToHost

  // While this returns true no request is granted (the program is in a state in which its
  // pop-up must not run); empty: never held.
  std::function<bool()> HoldPopUp;

  // The pending request.
  bool RequestPending = false;
  int RequestTicks = 0;
  bool* RequestFlag = nullptr;  // set when the request is granted

  // The program's timer-tick service.
  std::function<void()> TimerService;
  bool InTimerService = false;

  // BIOS video, disk and keyboard services in progress (the pop-up must not interrupt them).
  int BiosBusy = 0;
};

// Services for the program whose block is `psp`; writes `signature` into the block.
std::shared_ptr<ResidentServices> MakeResidentServices(Machine& m, uint16_t psp,
                                                       std::string_view signature);

// The resident copy (its PSP) whose block carries `signature` at `offset`, other than the
// running program's own; 0 when there is none.
uint16_t FindResidentCopy(Machine& m, std::string_view signature,
                          uint16_t offset = kSignatureOffset);

// True when every vector the copy's hooks took over, the timer's among them, still points at
// the copy, so that all of them can be given back; false when another program hooked one of
// them later, or when the copy does not carry the signature. Changes nothing.
bool ResidentHooksRemovable(Machine& m, uint16_t copy, std::string_view signature);

// Gives interrupt vector 8 back to what the copy's timer hook replaced. False, changing nothing,
// when vector 8 no longer points at the copy (another program hooked it later).
bool UnhookResidentTimer(Machine& m, uint16_t copy);

// Gives back every other vector the copy's hooks took over. False, changing none of them, when
// the copy does not carry the signature or a vector no longer points at the copy.
bool RemoveResidentHooks(Machine& m, uint16_t copy, std::string_view signature);

// Releases every memory block of the copy and forgets its resident state; the released block no
// longer carries the signature. False, releasing nothing, when the copy does not carry the
// signature or an interrupt vector still points into it (its code must stay where it is called).
bool FreeResidentMemory(Machine& m, uint16_t copy, std::string_view signature);

// From now on the hot key requests the pop-up, which runs `body` when it is granted. Installs the
// hooks of interrupts 9 (hot key), 10h and 13h (BIOS in progress), 16h (BIOS in progress, idle
// while waiting for a key) and 28h (idle), and the timer hook if HookTimer has not done so.
void RegisterPopUp(const std::shared_ptr<ResidentServices>& s, uint8_t scan, uint8_t shift,
                   std::function<void()> body);

// Asks for the pop-up at the first safe moment within `ticks` timer ticks. Clears `flag` now and
// sets it when the pop-up is granted for this request. Does nothing while a request is pending or
// the pop-up is open.
void RequestPopUp(ResidentServices& s, bool& flag, int ticks);

// From now on `service` runs on every timer tick after the previous handler of interrupt 8; a
// tick that arrives while it still runs goes to the previous handler only.
void HookTimer(const std::shared_ptr<ResidentServices>& s, std::function<void()> service);

// Ends the program and keeps it in memory with `state` alive. Does not return.
[[noreturn]] void StayResident(ResidentServices& s, std::shared_ptr<void> state, int code = 0);

// Size in bytes of the largest block of DOS memory that could be allocated.
uint32_t FreeMemory(Machine& m);

// A block of at least `bytes` bytes ((bytes >> 4) + 1 paragraphs); its segment, 0 when DOS has no
// block that large.
uint16_t AllocateBlock(Machine& m, uint32_t bytes);

// The end of a pop-up: the interrupted program becomes current again and the next request may be
// granted. The services call it when the pop-up body returns; the interrupt that granted the
// pop-up then returns to the host where it was stopped.
void ReturnToHost(ResidentServices& s);

}  // namespace wl
