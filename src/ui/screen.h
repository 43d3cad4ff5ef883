// The text screen and keyboard model: video memory cells, the colour variables, the screen save
// areas, cursor and keyboard operations, the keyboard buffer and interrupt mask, and the timer
// vector. Everything here reaches the PC through its memory image, ports and BIOS interrupts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "ui/keycodes.h"

namespace wl {

// The screen model and the colour variables of one running program.
struct TextScreen {
  explicit TextScreen(Machine& machine) : m(&machine) {}

  Machine* m;
  uint16_t VideoSegment = 0xB800;
  bool IsEGA = false;
  int ScreenRows = 25;
  bool RetraceWait = false;

  uint8_t TextAttr = 15;
  uint8_t FrameAttr = 15;
  uint8_t FillAttr = 15;
  uint8_t HintAttr = 15;
  uint8_t HostHintAttr = 0;
  uint8_t HostTopAttr = 0;

  // Segments of the screen save areas (DOS memory blocks); 0 until allocated.
  uint16_t RegionSave = 0;  // 2560 bytes in the resident program, 1440 in the utilities
  uint16_t ScreenSave = 0;  // 4000 bytes

  // Cursor shape found at start-up; the line editor builds its cursors from the end line.
  uint8_t CursorStartLine = 6;
  uint8_t CursorEndLine = 7;
};

constexpr int kScreenColumns = 80;
constexpr int kRowBytes = 160;
constexpr uint16_t kScreenBytes = 4000;  // a full 25-row screen

// Byte offset of cell (row, col), 1-based, in the video segment.
constexpr uint16_t CellOffset(int row, int col) {
  return static_cast<uint16_t>((row - 1) * kRowBytes + (col - 1) * 2);
}

void DetectVideo(TextScreen& s);
void RefreshScreenRows(TextScreen& s);
void PutText(TextScreen& s, std::string_view text, int row, int col, uint8_t attr);
uint8_t CellChar(const TextScreen& s, int row, int col);
uint8_t CellAttr(const TextScreen& s, int row, int col);
void CopyBlock(TextScreen& s, uint16_t from_seg, uint16_t from_off, uint16_t to_seg,
               uint16_t to_off, uint16_t count);
// Rows r1 to r2 into offset 0 of a save area, and back.
void SaveRows(TextScreen& s, int r1, int r2, uint16_t area_seg);
void RestoreRows(TextScreen& s, int r1, int r2, uint16_t area_seg);
// The bytes of the whole screen: ScreenRows rows of 160 bytes (4000 on 25 rows, 8000 on 50).
uint16_t ScreenBytes(const TextScreen& s);
// Writes the whole screen, every one of its ScreenRows rows, to the file (WriteWholeFile): false,
// and the file as it was, when it could not be written completely.
bool SaveScreenToFile(TextScreen& s, std::string_view name);
// Reads the whole screen back. Returns false, screen unchanged, when the file does not hold
// ScreenBytes of it.
bool LoadScreenFromFile(TextScreen& s, std::string_view name);

int CursorRow(const TextScreen& s);
int CursorCol(const TextScreen& s);
uint32_t ReadCursor(TextScreen& s);
void RestoreCursor(TextScreen& s, uint32_t value);
void HideCursor(TextScreen& s);
void ShowCursor(TextScreen& s);
void SetCursorShape(TextScreen& s, uint8_t start_line, uint8_t end_line);
void MoveCursor(TextScreen& s, int row, int col);

KeyCode ReadKeyCode(TextScreen& s);
KeyCode WaitKeyCode(TextScreen& s);
void Tone(TextScreen& s);
void Beep(TextScreen& s);

bool KeyboardBufferEmpty(const TextScreen& s);
void ResetKeyboardBuffer(TextScreen& s);
void StuffKeys(TextScreen& s, std::string_view keys);
void MaskKeyboardIrq(TextScreen& s);
void UnmaskKeyboardIrq(TextScreen& s);
// While IRQ1 is masked the keyboard controller holds the first key pressed (later ones are
// lost) and delivers it once the mask is cleared. This reads it out of the controller's data
// port instead, so that it is never delivered. True when the controller held a key.
bool DropHeldKey(TextScreen& s);

FarPtr ReadTimerVector(const TextScreen& s);
void WriteTimerVector(TextScreen& s, FarPtr vector);

}  // namespace wl
