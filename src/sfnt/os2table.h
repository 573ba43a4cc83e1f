// TTableOS_2: the OS/2 table's fields in file order with their defaults. A
// table of version 0 to 3 is raised to version 4 once read, so it is always
// written with the version 4 fields (zero where the file had none).
#pragma once

#include <array>
#include <cstdint>

#include "fontdata/fonttable.h"

namespace vf {

class TTableOS_2 : public TFontTable {
public:
  explicit TTableOS_2(const TTag& aTableTag = TTag("OS/2"));
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;

  uint16_t Version = 4;
  int16_t xAvgCharWidth = 0;
  uint16_t usWeightClass = 400, usWidthClass = 5, fsType = 8;
  int16_t ySubscriptXSize = 1434, ySubscriptYSize = 1331, ySubscriptXOffset = 0, ySubscriptYOffset = 283;
  int16_t ySuperscriptXSize = 1434, ySuperscriptYSize = 1331, ySuperscriptXOffset = 0, ySuperscriptYOffset = 977;
  int16_t yStrikeoutSize = 102, yStrikeoutPosition = 530;
  int16_t sFamilyClass = 0;
  std::array<uint8_t, 10> panose{};
  uint32_t ulUnicodeRange1 = 3, ulUnicodeRange2 = 0, ulUnicodeRange3 = 0, ulUnicodeRange4 = 0;
  std::array<uint8_t, 4> achVendID{' ', ' ', ' ', ' '};
  uint16_t fsSelection = 0x40, usFirstCharIndex = 0, usLastCharIndex = 0;
  int16_t sTypoAscender = 1491, sTypoDescender = -431, sTypoLineGap = 307;
  uint16_t usWinAscent = 1854, usWinDescent = 434;
  uint32_t ulCodePageRange1 = 1, ulCodePageRange2 = 0;
  int16_t sxHeight = 0, sCapHeight = 0;
  uint16_t usDefaultChar = 0, usBreakChar = 0, usMaxContext = 0;
  uint16_t usLowerPointSize = 0, usUpperPointSize = 0xFFFF;
};

}  // namespace vf
