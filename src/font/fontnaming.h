// TFontNaming: the naming record of old project files. The legacy font-names
// section hands it its stream; it distributes the stored names over the
// font's global metrics and its default instance (which the caller creates
// first when the font has none) and lets the custom name records override
// them by name ID.
//
// Record (integers little-endian, texts as 32-bit counts of UTF-16 units):
// Int32 version v; v > 2: the name records (placeholders of versions up to 4
// rewritten to the current ones); v > 3: one ignored byte; v > 0: full name,
// family and copyright; v > 1: nineteen further names; v > 6: the two palette
// background names and the variable PostScript prefix. The whole record is
// read before anything is set, so a truncated record raises EReadError and
// leaves the font's names as they were.
#pragma once

#include <cstdint>

#include "fontdata/namerecords.h"

namespace vf {

class TGlobalMetrics;
class TStream;
class TVarInstance;

class TFontNaming {
public:
  void LoadFromStream(TStream& aStream, TGlobalMetrics& aGlobalMetrics, TVarInstance& aVarInstance);
  // Forces the text of every record with aNameID, in list order, for its
  // language into aSingleNameList.
  void FillFromCustom(TSingleNameList& aSingleNameList, int32_t aNameID) const;

  const TNameInfoList& NameInfoList() const { return fNameInfoList; }

private:
  TNameInfoList fNameInfoList;
};

}  // namespace vf
