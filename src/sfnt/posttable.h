// TTablePost: the post table. Reading keeps the glyph names of formats 1.0
// and 2.0 (format 1.0 becomes 2.0 with the 258 standard names); the other
// formats give no names. Writing gives format 2.0 when there are names, else
// 3.0; the memory fields are always written as 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fontdata/fonttable.h"

namespace vf {

class TTablePost : public TFontTable {
public:
  explicit TTablePost(const TTag& aTableTag = TTag("post"));
  // A glyph whose name index lies past the stored names gets no name, with a
  // warning; data cut short raises FontException.
  void LoadFromStream(TStream& aStream) override;
  void SaveToStream(TStream& aStream) const override;

  // Empty beyond the list.
  std::string GetPostScriptName(int aIndex) const;
  void SetPostScriptName(int aIndex, const std::string& aValue);
  // Names longer than 255 bytes are cut.
  void AddPostScriptName(const std::string& aValue);
  int NumberOfEntries() const { return static_cast<int>(PostScriptNameEntries.size()); }
  void ClearNames() { PostScriptNameEntries.clear(); }

  uint32_t fFormatType = 0x00030000;  // 16.16
  uint32_t fItalicAngle = 0;          // 16.16
  int16_t fUnderlinePosition = -217, fUnderlineThickness = 150;
  uint32_t fIsFixedPitch = 0, fMinMemType42 = 0, fMaxMemType42 = 0, fMinMemType1 = 0, fMaxMemType1 = 0;
  std::vector<std::string> PostScriptNameEntries;  // bytes, at most 255 each
};

}  // namespace vf
