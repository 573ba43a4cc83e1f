// TTableMeta: the meta table's design and supported language texts (the
// dlng and slng data maps); other maps are not kept. Empty when both texts are.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fonttable.h"

namespace vf {

class TTableMeta : public TFontTable {
public:
  explicit TTableMeta(const TTag& aTableTag = TTag("meta"));
  // A version other than 1 gives no texts; maps of more than 10,000 bytes
  // are ignored; records or data outside the table raise FontException.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;
  bool IsEmpty() const override { return fDataDlng.empty() && fDataSlng.empty(); }
  int NumDataMaps() const { return (fDataDlng.empty() ? 0 : 1) + (fDataSlng.empty() ? 0 : 1); }

  uint32_t fVersion = 1;
  uint32_t fFlags = 0;
  std::string fDataDlng, fDataSlng;  // UTF-8
};

}  // namespace vf
