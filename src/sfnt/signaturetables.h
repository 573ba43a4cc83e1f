// TTableTSIV: the VOLT project source kept in a font, as lines of text; it is
// read and never written back. TTableDSIG: the 8-byte header of the digital
// signature table, without the signatures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fonttable.h"

namespace vf {

class TTableTSIV : public TFontTable {
public:
  explicit TTableTSIV(const TTag& aTableTag = TTag("TSIV")) : TFontTable(aTableTag) {}
  // A byte-order mark selects UTF-8 or UTF-16; other text is Windows-1252.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream&) const override {}

  std::vector<std::string> fData;  // UTF-8 lines
};

class TTableDSIG : public TFontTable {
public:
  explicit TTableDSIG(const TTag& aTableTag = TTag("DSIG"));
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;

  uint32_t FTableVersionNumber = 1;
  uint16_t FNumSigs = 0;
  uint16_t FFlag = 0;
};

}  // namespace vf
