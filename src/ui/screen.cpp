#include "ui/screen.h"

#include <array>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/dos_files.h"

namespace wl {

namespace {

Regs VideoCall(TextScreen& s, Regs r) {
  s.m->Int(0x10, r);
  return r;
}

uint8_t ActivePage(TextScreen& s) {
  Regs r;
  r.set_ah(0x0F);
  return VideoCall(s, r).bh();
}

Regs CursorInfo(const TextScreen& s) {
  TextScreen& ms = const_cast<TextScreen&>(s);
  Regs r;
  r.set_ah(0x03);
  r.set_bh(ActivePage(ms));
  return VideoCall(ms, r);
}

}  // namespace

void DetectVideo(TextScreen& s) {
  Memory& mem = s.m->mem();
  if (mem.Peek8(Bda::kSeg, Bda::kCrtPort) == 0xB4) {
    s.VideoSegment = kMonoVideoSeg;
    s.IsEGA = false;
  } else {
    s.VideoSegment = kColourVideoSeg;
    Regs r;
    r.set_ah(0x12);
    r.set_bl(0x10);
    s.IsEGA = VideoCall(s, r).bl() != 0x10;
  }
  s.ScreenRows = s.IsEGA ? mem.Peek8(Bda::kSeg, Bda::kRowsMinusOne) + 1 : 25;
  s.RetraceWait = s.VideoSegment == kColourVideoSeg && !s.IsEGA;
}

void RefreshScreenRows(TextScreen& s) {
  if (s.IsEGA) s.ScreenRows = s.m->mem().Peek8(Bda::kSeg, Bda::kRowsMinusOne) + 1;
}

void PutText(TextScreen& s, std::string_view text, int row, int col, uint8_t attr) {
  Machine& m = *s.m;
  uint16_t off = CellOffset(row, col);
  if (!s.RetraceWait) {
    // The usual case: the cells lie in one stretch of the segment and are stored in one pass.
    if (uint32_t{off} + 2 * text.size() <= 0x10000u) {
      if (uint8_t* cells = m.mem().Range(Linear(s.VideoSegment, off), 2 * text.size())) {
        for (char c : text) {
          *cells++ = static_cast<uint8_t>(c);
          *cells++ = attr;
        }
        return;
      }
    }
  }
  for (char c : text) {
    if (s.RetraceWait) {
      // Store each cell during a horizontal retrace so that a CGA shows no snow.
      while ((m.In(0x3DA) & 0x01) != 0) {
      }
      m.Cli();
      while ((m.In(0x3DA) & 0x01) == 0) {
      }
    }
    m.mem().Poke8(s.VideoSegment, off, static_cast<uint8_t>(c));
    m.mem().Poke8(s.VideoSegment, static_cast<uint16_t>(off + 1), attr);
    if (s.RetraceWait) m.Sti();
    off = static_cast<uint16_t>(off + 2);
  }
}

uint8_t CellChar(const TextScreen& s, int row, int col) {
  return s.m->mem().Peek8(s.VideoSegment, CellOffset(row, col));
}

uint8_t CellAttr(const TextScreen& s, int row, int col) {
  return s.m->mem().Peek8(s.VideoSegment, static_cast<uint16_t>(CellOffset(row, col) + 1));
}

void CopyBlock(TextScreen& s, uint16_t from_seg, uint16_t from_off, uint16_t to_seg,
               uint16_t to_off, uint16_t count) {
  s.m->mem().Move(Linear(to_seg, to_off), Linear(from_seg, from_off), count);
}

// A save area that was never allocated is segment 0: copying there would overwrite the
// interrupt vectors, so nothing is saved or restored then.
void SaveRows(TextScreen& s, int r1, int r2, uint16_t area_seg) {
  if (area_seg == 0) return;
  CopyBlock(s, s.VideoSegment, CellOffset(r1, 1), area_seg, 0,
            static_cast<uint16_t>(kRowBytes * (r2 - r1 + 1)));
}

void RestoreRows(TextScreen& s, int r1, int r2, uint16_t area_seg) {
  if (area_seg == 0) return;
  CopyBlock(s, area_seg, 0, s.VideoSegment, CellOffset(r1, 1),
            static_cast<uint16_t>(kRowBytes * (r2 - r1 + 1)));
}

uint16_t ScreenBytes(const TextScreen& s) {
  return static_cast<uint16_t>(s.ScreenRows * kRowBytes);
}

bool SaveScreenToFile(TextScreen& s, std::string_view name) {
  std::vector<uint8_t> cells(ScreenBytes(s));
  s.m->mem().CopyOut(Linear(s.VideoSegment, 0), cells.data(), cells.size());
  return WriteWholeFile(s.m->dos(), name, cells);
}

bool LoadScreenFromFile(TextScreen& s, std::string_view name) {
  Dos& dos = s.m->dos();
  auto h = dos.Open(name, OpenMode::kRead);
  if (!h) return false;
  std::vector<uint8_t> buf(ScreenBytes(s));
  auto r = dos.Read(h.value, buf);
  dos.Close(h.value);
  if (!r || r.value != buf.size()) return false;
  s.m->mem().CopyIn(Linear(s.VideoSegment, 0), buf.data(), buf.size());
  return true;
}

int CursorRow(const TextScreen& s) { return CursorInfo(s).dh() + 1; }
int CursorCol(const TextScreen& s) { return CursorInfo(s).dl() + 1; }

uint32_t ReadCursor(TextScreen& s) {
  Regs r = CursorInfo(s);
  return (uint32_t{r.dx} << 16) | r.cx;
}

void RestoreCursor(TextScreen& s, uint32_t value) {
  Regs pos;
  pos.set_ah(0x02);
  pos.set_bh(ActivePage(s));
  pos.dx = static_cast<uint16_t>(value >> 16);
  VideoCall(s, pos);
  Regs shape;
  shape.set_ah(0x01);
  shape.cx = static_cast<uint16_t>(value);
  VideoCall(s, shape);
}

void HideCursor(TextScreen& s) {
  Regs r = CursorInfo(s);
  SetCursorShape(s, static_cast<uint8_t>(r.ch() | 0x20), r.cl());
}

void ShowCursor(TextScreen& s) {
  Regs r = CursorInfo(s);
  SetCursorShape(s, static_cast<uint8_t>(r.ch() & 0x1F), r.cl());
}

void SetCursorShape(TextScreen& s, uint8_t start_line, uint8_t end_line) {
  Regs r;
  r.set_ah(0x01);
  r.set_ch(start_line);
  r.set_cl(end_line);
  VideoCall(s, r);
}

void MoveCursor(TextScreen& s, int row, int col) {
  Regs r;
  r.set_ah(0x02);
  r.set_bh(ActivePage(s));
  r.set_dh(static_cast<uint8_t>(row - 1));
  r.set_dl(static_cast<uint8_t>(col - 1));
  VideoCall(s, r);
}

KeyCode ReadKeyCode(TextScreen& s) {
  Regs status;
  status.set_ah(0x01);
  s.m->Int(0x16, status);
  if (status.zf) return Key::kNone;
  Regs r;
  r.set_ah(0x00);
  s.m->Int(0x16, r);
  if (r.al() == 0) return static_cast<KeyCode>(-static_cast<int>(r.ah()));
  return static_cast<KeyCode>(r.al());
}

KeyCode WaitKeyCode(TextScreen& s) {
  for (;;) {
    KeyCode k = ReadKeyCode(s);
    if (k != Key::kNone) return k;
  }
}

void Tone(TextScreen& s) {
  Machine& m = *s.m;
  constexpr uint16_t kDivisor = 1193180 / 200;
  m.Out(0x43, 0xB6);
  m.Out(0x42, static_cast<uint8_t>(kDivisor & 0xFF));
  m.Out(0x42, static_cast<uint8_t>(kDivisor >> 8));
  uint8_t gate = m.In(0x61);
  m.Out(0x61, static_cast<uint8_t>(gate | 0x03));
  m.WaitForTick();
  m.Out(0x61, static_cast<uint8_t>(gate & ~0x03));
}

void Beep(TextScreen& s) {
  Regs r;
  r.set_ah(0x0E);
  r.set_al(7);
  VideoCall(s, r);
}

bool KeyboardBufferEmpty(const TextScreen& s) {
  const Memory& mem = s.m->mem();
  return mem.Peek16(Bda::kSeg, Bda::kKbdHead) == mem.Peek16(Bda::kSeg, Bda::kKbdTail);
}

void ResetKeyboardBuffer(TextScreen& s) {
  s.m->mem().Poke16(Bda::kSeg, Bda::kKbdHead, Bda::kKbdBufferStart);
  s.m->mem().Poke16(Bda::kSeg, Bda::kKbdTail, Bda::kKbdBufferStart);
}

void StuffKeys(TextScreen& s, std::string_view keys) {
  // Whole keys only: a 0 byte and the scan code after it are one extended key.
  std::array<uint16_t, 15> slots{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < keys.size() && n < slots.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(keys[i]);
    if (c == 0) {
      if (i + 1 >= keys.size()) break;
      slots[n++] = static_cast<uint16_t>(static_cast<uint8_t>(keys[++i]) << 8);
    } else {
      slots[n++] = c;
    }
  }
  if (n == 0) return;
  Machine& m = *s.m;
  m.Cli();
  m.mem().Poke16(Bda::kSeg, Bda::kKbdHead, Bda::kKbdBufferStart);
  m.mem().Poke16(Bda::kSeg, Bda::kKbdTail, static_cast<uint16_t>(Bda::kKbdBufferStart + 2 * n));
  for (std::size_t i = 0; i < n; ++i)
    m.mem().Poke16(Bda::kSeg, static_cast<uint16_t>(Bda::kKbdBufferStart + 2 * i), slots[i]);
  m.Sti();
}

void MaskKeyboardIrq(TextScreen& s) {
  s.m->Out(0x21, static_cast<uint8_t>(s.m->In(0x21) | 0x02));
}

void UnmaskKeyboardIrq(TextScreen& s) {
  s.m->Out(0x21, static_cast<uint8_t>(s.m->In(0x21) & ~0x02));
}

bool DropHeldKey(TextScreen& s) {
  if ((s.m->In(0x64) & 0x01) == 0) return false;  // the controller's output buffer is empty
  s.m->In(0x60);
  return true;
}

FarPtr ReadTimerVector(const TextScreen& s) { return s.m->Vector(0x08); }

void WriteTimerVector(TextScreen& s, FarPtr vector) {
  s.m->Cli();
  s.m->SetVector(0x08, vector);
  s.m->Sti();
}

}  // namespace wl
