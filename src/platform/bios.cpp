#include "platform/bios.h"

#include <chrono>
#include <ctime>

#include "platform/machine.h"

namespace wl {

namespace {
constexpr uint16_t kPageBytes = 0x1000;
}

Bios::Bios(Machine& m) : m_(m) {
  const MachineConfig& cfg = m.config();
  Memory& mem = m.mem();
  bool mono = cfg.adapter == Adapter::kMono;
  ega_ = cfg.adapter == Adapter::kVga;

  mem.Poke16(Bda::kSeg, 0x10, mono ? 0x0030 : 0x0020);  // equipment: initial video mode
  mem.Poke16(Bda::kSeg, 0x13, 640);                     // conventional memory in KiB
  mem.Poke16(Bda::kSeg, Bda::kKbdHead, Bda::kKbdBufferStart);
  mem.Poke16(Bda::kSeg, Bda::kKbdTail, Bda::kKbdBufferStart);
  mem.Poke16(Bda::kSeg, Bda::kKbdBufferStartPtr, Bda::kKbdBufferStart);
  mem.Poke16(Bda::kSeg, Bda::kKbdBufferEndPtr, Bda::kKbdBufferEnd);
  mem.Poke8(Bda::kSeg, Bda::kVideoMode, mono ? 7 : 3);
  mem.Poke16(Bda::kSeg, Bda::kColumns, 80);
  mem.Poke16(Bda::kSeg, Bda::kPageSize, kPageBytes);
  mem.Poke16(Bda::kSeg, Bda::kPageStart, 0);
  mem.Poke16(Bda::kSeg, Bda::kCursorShape, mono ? 0x0B0C : 0x0607);
  mem.Poke8(Bda::kSeg, Bda::kActivePage, 0);
  mem.Poke16(Bda::kSeg, Bda::kCrtPort, mono ? 0x03B4 : 0x03D4);
  if (ega_) {
    int rows = cfg.rows == 43 || cfg.rows == 50 ? cfg.rows : 25;
    mem.Poke8(Bda::kSeg, Bda::kRowsMinusOne, static_cast<uint8_t>(rows - 1));
    mem.Poke16(Bda::kSeg, Bda::kCharHeight, rows == 25 ? 16 : 8);
  }
  uint32_t ticks = 0;
  if (!cfg.fixed_date) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    ticks = static_cast<uint32_t>(seconds * 1193180LL / 65536);
  }
  mem.Poke32(Bda::kSeg, Bda::kTickCount, ticks);
  ClearScreen(0x07);

  int08_ = m.AddHandler(kBiosSeg, [this](Machine&, Regs& r) { Timer(r); });
  int09_ = m.AddHandler(kBiosSeg, [this](Machine&, Regs& r) { Keyboard(r); });
  int10_ = m.AddHandler(kBiosSeg, [this](Machine&, Regs& r) { Video(r); });
  int16_ = m.AddHandler(kBiosSeg, [this](Machine&, Regs& r) { KeyboardService(r); });
  FarPtr iret = m.AddHandler(kBiosSeg, [](Machine&, Regs&) {});
  for (int n = 0; n < 256; ++n) m.SetVector(static_cast<uint8_t>(n), iret);
  m.SetVector(0x08, int08_);
  m.SetVector(0x09, int09_);
  m.SetVector(0x10, int10_);
  m.SetVector(0x16, int16_);
}

uint16_t Bios::VideoSegment() const {
  return m_.mem().Peek8(Bda::kSeg, Bda::kCrtPort) == 0xB4 ? kMonoVideoSeg : kColourVideoSeg;
}

int Bios::Rows() const {
  if (!ega_) return 25;
  return m_.mem().Peek8(Bda::kSeg, Bda::kRowsMinusOne) + 1;
}

void Bios::ClearScreen(uint8_t attr) {
  uint16_t seg = VideoSegment();
  for (uint32_t i = 0; i < 50u * 80u; ++i) {
    m_.mem().Poke8(seg, static_cast<uint16_t>(i * 2), ' ');
    m_.mem().Poke8(seg, static_cast<uint16_t>(i * 2 + 1), attr);
  }
  for (uint16_t page = 0; page < 8; ++page)
    m_.mem().Poke16(Bda::kSeg, static_cast<uint16_t>(Bda::kCursorPos + page * 2), 0);
}

void Bios::Timer(Regs&) {
  // The time of day follows the clock's ticks: an extra tick between them is not time.
  if (m_.InExtraTick()) return;
  Memory& mem = m_.mem();
  uint32_t t = mem.Peek32(Bda::kSeg, Bda::kTickCount) + 1;
  if (t >= kTicksPerDay) {
    t = 0;
    mem.Poke8(Bda::kSeg, Bda::kMidnight, 1);
  }
  mem.Poke32(Bda::kSeg, Bda::kTickCount, t);
  Regs user;
  m_.Int(0x1C, user);
}

bool Bios::BufferEmpty() const {
  return m_.mem().Peek16(Bda::kSeg, Bda::kKbdHead) == m_.mem().Peek16(Bda::kSeg, Bda::kKbdTail);
}

void Bios::Keyboard(Regs&) {
  const KeyEvent& k = m_.KeyboardLatch();
  if (k.ascii == 0 && k.scan == 0) return;  // a shift key alone
  Memory& mem = m_.mem();
  uint16_t head = mem.Peek16(Bda::kSeg, Bda::kKbdHead);
  uint16_t tail = mem.Peek16(Bda::kSeg, Bda::kKbdTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= Bda::kKbdBufferEnd) next = Bda::kKbdBufferStart;
  if (next == head) {
    m_.Bell();  // buffer full: the BIOS beeps and drops the key
    return;
  }
  mem.Poke16(Bda::kSeg, tail, k.Word());
  mem.Poke16(Bda::kSeg, Bda::kKbdTail, next);
}

void Bios::KeyboardService(Regs& r) {
  Memory& mem = m_.mem();
  switch (r.ah()) {
    case 0x00:
    case 0x10: {
      while (BufferEmpty()) m_.WaitForEvent(true, true);
      uint16_t head = mem.Peek16(Bda::kSeg, Bda::kKbdHead);
      r.ax = mem.Peek16(Bda::kSeg, head);
      head = static_cast<uint16_t>(head + 2);
      if (head >= Bda::kKbdBufferEnd) head = Bda::kKbdBufferStart;
      mem.Poke16(Bda::kSeg, Bda::kKbdHead, head);
      break;
    }
    case 0x01:
    case 0x11:
      // A status call that finds no key lets the machine run; after other work it only polls.
      if (BufferEmpty()) m_.WaitForEvent(!m_.TakeActivity(), true);
      r.zf = BufferEmpty();
      if (!r.zf) r.ax = mem.Peek16(Bda::kSeg, mem.Peek16(Bda::kSeg, Bda::kKbdHead));
      break;
    case 0x02:
    case 0x12:
      r.set_al(mem.Peek8(Bda::kSeg, Bda::kShiftFlags));
      break;
    case 0x05: {
      uint16_t head = mem.Peek16(Bda::kSeg, Bda::kKbdHead);
      uint16_t tail = mem.Peek16(Bda::kSeg, Bda::kKbdTail);
      uint16_t next = static_cast<uint16_t>(tail + 2);
      if (next >= Bda::kKbdBufferEnd) next = Bda::kKbdBufferStart;
      if (next == head) {
        r.set_al(1);
      } else {
        mem.Poke16(Bda::kSeg, tail, r.cx);
        mem.Poke16(Bda::kSeg, Bda::kKbdTail, next);
        r.set_al(0);
      }
      break;
    }
    default:
      break;
  }
}

void Bios::ScrollUp(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  Memory& mem = m_.mem();
  uint16_t seg = VideoSegment();
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      uint16_t dst = static_cast<uint16_t>(row * 160 + col * 2);
      int src_row = row + lines;
      if (src_row <= bottom) {
        uint16_t src = static_cast<uint16_t>(src_row * 160 + col * 2);
        mem.Poke16(seg, dst, mem.Peek16(seg, src));
      } else {
        mem.Poke8(seg, dst, ' ');
        mem.Poke8(seg, static_cast<uint16_t>(dst + 1), attr);
      }
    }
  }
}

void Bios::ScrollDown(int lines, uint8_t attr, int top, int left, int bottom, int right) {
  Memory& mem = m_.mem();
  uint16_t seg = VideoSegment();
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  for (int row = bottom; row >= top; --row) {
    for (int col = left; col <= right; ++col) {
      uint16_t dst = static_cast<uint16_t>(row * 160 + col * 2);
      int src_row = row - lines;
      if (src_row >= top) {
        uint16_t src = static_cast<uint16_t>(src_row * 160 + col * 2);
        mem.Poke16(seg, dst, mem.Peek16(seg, src));
      } else {
        mem.Poke8(seg, dst, ' ');
        mem.Poke8(seg, static_cast<uint16_t>(dst + 1), attr);
      }
    }
  }
}

void Bios::Teletype(uint8_t ch) {
  Memory& mem = m_.mem();
  uint8_t page = mem.Peek8(Bda::kSeg, Bda::kActivePage) & 7;
  uint16_t pos_off = static_cast<uint16_t>(Bda::kCursorPos + page * 2);
  uint16_t pos = mem.Peek16(Bda::kSeg, pos_off);
  int row = pos >> 8;
  int col = pos & 0xFF;
  int last_row = Rows() - 1;
  uint16_t seg = VideoSegment();
  switch (ch) {
    case 7:
      m_.Bell();
      return;
    case 8:
      if (col > 0) --col;
      break;
    case 10:
      ++row;
      break;
    case 13:
      col = 0;
      break;
    default:
      mem.Poke8(seg, static_cast<uint16_t>(row * 160 + col * 2), ch);
      if (++col >= 80) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row > last_row) {
    // Scroll with the attribute of the cell at the cursor, as the PC BIOS does.
    uint8_t attr = mem.Peek8(seg, static_cast<uint16_t>(last_row * 160 + 1));
    ScrollUp(1, attr, 0, 0, last_row, 79);
    row = last_row;
  }
  mem.Poke16(Bda::kSeg, pos_off, static_cast<uint16_t>((row << 8) | col));
}

void Bios::Video(Regs& r) {
  Memory& mem = m_.mem();
  uint8_t page = r.bh() & 7;
  uint16_t pos_off = static_cast<uint16_t>(Bda::kCursorPos + page * 2);
  uint16_t seg = VideoSegment();
  switch (r.ah()) {
    case 0x00:  // set mode: clears the screen
      ClearScreen(0x07);
      break;
    case 0x01:
      mem.Poke16(Bda::kSeg, Bda::kCursorShape, r.cx);
      break;
    case 0x02:
      mem.Poke16(Bda::kSeg, pos_off, r.dx);
      break;
    case 0x03:
      r.dx = mem.Peek16(Bda::kSeg, pos_off);
      r.cx = mem.Peek16(Bda::kSeg, Bda::kCursorShape);
      break;
    case 0x05:
      mem.Poke8(Bda::kSeg, Bda::kActivePage, r.al() & 7);
      break;
    case 0x06:
      ScrollUp(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x07:
      ScrollDown(r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      break;
    case 0x08: {
      uint16_t pos = mem.Peek16(Bda::kSeg, pos_off);
      uint16_t cell = static_cast<uint16_t>((pos >> 8) * 160 + (pos & 0xFF) * 2);
      r.ax = mem.Peek16(seg, cell);
      break;
    }
    case 0x09:
    case 0x0A: {
      uint16_t pos = mem.Peek16(Bda::kSeg, pos_off);
      uint32_t cell = (pos >> 8) * 80u + (pos & 0xFF);
      for (uint16_t i = 0; i < r.cx && cell + i < 50u * 80u; ++i) {
        uint16_t off = static_cast<uint16_t>((cell + i) * 2);
        mem.Poke8(seg, off, r.al());
        if (r.ah() == 0x09) mem.Poke8(seg, static_cast<uint16_t>(off + 1), r.bl());
      }
      break;
    }
    case 0x0E:
      Teletype(r.al());
      break;
    case 0x0F:
      r.set_al(mem.Peek8(Bda::kSeg, Bda::kVideoMode));
      r.set_ah(80);
      r.set_bh(mem.Peek8(Bda::kSeg, Bda::kActivePage));
      break;
    case 0x12:
      // EGA information: only an EGA or VGA answers; BL stays 10h on older adapters.
      if (r.bl() == 0x10 && ega_) {
        r.set_bh(0);  // colour
        r.set_bl(3);  // 256 KiB
        r.cx = 0x0009;
      }
      break;
    default:
      break;
  }
}

}  // namespace wl
