// The 1 MiB memory image of the emulated PC, addressed in real mode (segment * 16 + offset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wl {

constexpr uint32_t Linear(uint16_t seg, uint16_t off) {
  return ((uint32_t{seg} << 4) + off) & 0xFFFFFu;
}

// A real-mode far address as it is stored in memory: offset word first, then segment word.
struct FarPtr {
  uint16_t off = 0;
  uint16_t seg = 0;
  friend bool operator==(FarPtr, FarPtr) = default;
};

class Memory {
 public:
  static constexpr uint32_t kSize = 1u << 20;

  Memory() : bytes_(kSize, 0) {}

  uint8_t Read8(uint32_t a) const { return bytes_[a & kMask]; }
  void Write8(uint32_t a, uint8_t v) { bytes_[a & kMask] = v; }
  uint16_t Read16(uint32_t a) const {
    return static_cast<uint16_t>(Read8(a) | (Read8(a + 1) << 8));
  }
  void Write16(uint32_t a, uint16_t v) {
    Write8(a, static_cast<uint8_t>(v));
    Write8(a + 1, static_cast<uint8_t>(v >> 8));
  }
  uint32_t Read32(uint32_t a) const { return Read16(a) | (uint32_t{Read16(a + 2)} << 16); }
  void Write32(uint32_t a, uint32_t v) {
    Write16(a, static_cast<uint16_t>(v));
    Write16(a + 2, static_cast<uint16_t>(v >> 16));
  }
  FarPtr ReadFar(uint32_t a) const { return FarPtr{Read16(a), Read16(a + 2)}; }
  void WriteFar(uint32_t a, FarPtr p) {
    Write16(a, p.off);
    Write16(a + 2, p.seg);
  }

  // Segment:offset forms of the accessors above.
  uint8_t Peek8(uint16_t seg, uint16_t off) const { return Read8(Linear(seg, off)); }
  void Poke8(uint16_t seg, uint16_t off, uint8_t v) { Write8(Linear(seg, off), v); }
  uint16_t Peek16(uint16_t seg, uint16_t off) const { return Read16(Linear(seg, off)); }
  void Poke16(uint16_t seg, uint16_t off, uint16_t v) { Write16(Linear(seg, off), v); }
  uint32_t Peek32(uint16_t seg, uint16_t off) const { return Read32(Linear(seg, off)); }
  void Poke32(uint16_t seg, uint16_t off, uint32_t v) { Write32(Linear(seg, off), v); }

  // Byte copies that wrap at the end of the image, as real-mode addressing does.
  void CopyOut(uint32_t a, uint8_t* dst, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) dst[i] = Read8(a + static_cast<uint32_t>(i));
  }
  void CopyIn(uint32_t a, const uint8_t* src, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Write8(a + static_cast<uint32_t>(i), src[i]);
  }
  void Move(uint32_t to, uint32_t from, std::size_t n) {
    std::vector<uint8_t> tmp(n);
    CopyOut(from, tmp.data(), n);
    CopyIn(to, tmp.data(), n);
  }
  std::string ReadBytes(uint32_t a, std::size_t n) const {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(Read8(a + static_cast<uint32_t>(i)));
    return s;
  }
  void WriteBytes(uint32_t a, std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
      Write8(a + static_cast<uint32_t>(i), static_cast<uint8_t>(s[i]));
  }
  // Direct access to a range that lies wholly inside the image (a != nullptr exactly then), for
  // the few places that copy many bytes at once.
  uint8_t* Range(uint32_t a, std::size_t n) {
    return a < kSize && n <= kSize - a ? bytes_.data() + a : nullptr;
  }
  const uint8_t* Range(uint32_t a, std::size_t n) const {
    return a < kSize && n <= kSize - a ? bytes_.data() + a : nullptr;
  }
  void Fill(uint32_t a, uint8_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Write8(a + static_cast<uint32_t>(i), v);
  }

 private:
  static constexpr uint32_t kMask = kSize - 1;
  std::vector<uint8_t> bytes_;
};

}  // namespace wl
