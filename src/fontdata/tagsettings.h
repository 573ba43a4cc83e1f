// The coloured tags of a font ("Important", "Completed", ...) and the tag of
// one glyph or layer: none, a custom colour of its own, or an index into the
// font's tag list.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"
#include "foundation/streamversions.h"

namespace vf {

class TStream;

struct TTagRecord {
  TAlphaColor TagColor;
  const char* TagDescription;
};

// A colour in the platform's RGB order: red in the lowest byte.
struct TColorEntry {
  uint32_t Color;
  const char* Name;
};

class TTagEntry : public TObjectEx {
public:
  TAlphaColor TagColor() const { return fTagColor; }
  void SetTagColor(TAlphaColor aValue) { fTagColor = aValue; }
  const std::string& TagDescription() const { return fTagDescription; }
  void SetTagDescription(std::string aValue) { fTagDescription = std::move(aValue); }
  int32_t ItemIndex() const { return fItemIndex; }

  // The (last) index among the default tags with this entry's colour, -1 when none.
  int DefaultIndex() const;

private:
  friend class TTagSettings;
  TAlphaColor fTagColor = 0;
  std::string fTagDescription;
  int32_t fItemIndex = -1;
};

class TTagSettings;
using TOnTagSettingsChanged = std::function<void(TTagSettings&)>;

class TTagSettings : public TObjectEx {
public:
  static constexpr int32_t kStreamVersion = cTagSettingsStreamVersion;

  // Starts with the default tags.
  TTagSettings();
  TTagSettings(const TTagSettings&) = delete;
  TTagSettings& operator=(const TTagSettings&) = delete;

  int Count() const { return static_cast<int>(fItems.size()); }
  TTagEntry& Items(int aIndex) { return *fItems.at(static_cast<size_t>(aIndex)); }
  const TTagEntry& Items(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }

  void Reset();       // the default tags
  void InitGlyphs();  // the twelve label colours of .glyphs files
  TTagEntry& AddTag();
  void Clear() { fItems.clear(); }
  // Drops the last tag (the undo of one that was added).
  void DeleteLast() {
    if (!fItems.empty()) fItems.pop_back();
  }
  // Removes (and frees) the tag at aIndex; raises outside 0..Count()-1.
  void Delete(int aIndex);
  // Swaps two tags; raises for an index outside 0..Count()-1.
  void Exchange(int aIndex1, int aIndex2);
  // The first tag of exactly aColor, else a new tag of that colour named after
  // the nearest named colour (or "Tag <index>"); returns its index.
  int ForceColor(TAlphaColor aColor);
  TAlphaColor TagColor(int aTagIndex) const;  // 0 for an invalid index
  bool ValidIndex(int aTagIndex) const { return aTagIndex >= 0 && aTagIndex < Count(); }
  void Assign(const TTagSettings& aSettings);
  void RebuildIds();

  // Native order: version, count, then colour and description per tag. Another
  // version leaves the list empty and reads nothing more.
  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream) const;

  TOnTagSettingsChanged fOnChange;

private:
  void Fill(const TTagRecord* aFirst, const TTagRecord* aLast);
  std::vector<std::unique_ptr<TTagEntry>> fItems;
};

class TTagObject;
using TOnTagObjectChanged = std::function<void(TTagObject&)>;

class TTagObject : public TObjectEx {
public:
  // aTags is the font's tag list; it is not owned and may be absent.
  explicit TTagObject(TTagSettings* aTags) : fTags(aTags) {}
  TTagObject(const TTagObject&) = delete;
  TTagObject& operator=(const TTagObject&) = delete;

  TTagType GetTagType() const { return fTagType; }
  uint32_t GetTagData() const { return fTagData; }
  // The custom colour, the indexed tag's colour, or 0.
  TAlphaColor GetTagColor() const;
  int32_t GetTagIndex() const;  // -1 unless indexed
  bool GetAvailable() const;    // a tag is set and its colour is not 0

  void SetTagType(TTagType aValue);
  void SetTagData(uint32_t aValue);
  void SetTagColor(TAlphaColor aValue);
  // A negative index removes the tag (the data stays).
  void SetTagIndex(int32_t aValue);
  void Assign(const TTagObject& aSource);
  // Both without a tag, or both indexed with the same index; custom colours never match.
  bool EqualsEx(const TTagObject& aTagObject) const;

  // Native order: tag type (uint16), tag data (uint32).
  void LoadFromStream(TStream& aStream);
  void SaveToStream(TStream& aStream) const;

  TOnTagObjectChanged fOnChange;

private:
  void Changed();
  TTagSettings* fTags;
  TTagType fTagType = TTagType::ttNone;
  uint32_t fTagData = 0;
};

// The index of the .glyphs label colour equal to aColor; -1 and false when none.
bool FindGlyphsColorIndex(TAlphaColor aColor, int& aIndex);
// The name of the last named colour within a distance of 32 of aColor, or "".
std::string NearestColorName(TAlphaColor aColor);

}  // namespace vf
