// The names of the bits of the OS/2 table's ulUnicodeRange fields, one table
// per OS/2 version, and of its ulCodePageRange fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vf {

struct TUnicodeRangesEntry {
  uint8_t Bit;
  std::string Description;
};

// The bits named by one OS/2 version: 1, 2, 3, and 4 for every later version.
// Bits 0 to 31 live in ulUnicodeRange1, 32 to 63 in ulUnicodeRange2 and so on.
std::span<const TUnicodeRangesEntry> UnicodeRangesForOS2Version(int aVersion);
std::span<const TUnicodeRangesEntry> UnicodeRangesVersion1();
std::span<const TUnicodeRangesEntry> UnicodeRangesVersion2();
std::span<const TUnicodeRangesEntry> UnicodeRangesVersion3();
std::span<const TUnicodeRangesEntry> UnicodeRangesVersion4();

// One Unicode block of an OS/2 Unicode-range bit (version 4 and later); a
// bit may stand for several blocks. Bit 57 (beyond plane 0) lists the
// surrogate area, which no character map holds: it is set from the
// mapped code points above U+FFFF instead.
struct TUnicodeBlockRange {
  uint8_t Bit;
  char32_t First, Last;
};
std::span<const TUnicodeBlockRange> UnicodeBlockRanges();

// Bits 0 to 31 name ulCodePageRange1, 32 to 63 ulCodePageRange2.
std::span<const char* const> CodePageRangeBitNames();

}  // namespace vf
