// The font's colour palettes: TFontPalette is one palette (its colours with
// the foreground and background colour), TPalettesList all of them. Palette
// entry index 0xFFFF stands for the palette's foreground colour; palette 0
// decides which entry indexes the whole font accepts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "foundation/objectex.h"

namespace vf {

class TStream;

inline constexpr int32_t cForegroundPaletteEntry = 0xFFFF;
// The first palette form that stores ARGB foreground and background values.
inline constexpr int32_t cPaletteARGBVersion = 20;

struct TFontColor {
  TAlphaColor Color = 0;
};

class TFontPalette : public TObjectEx {
public:
  std::string ClassName() const override { return "TFontPalette"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  int32_t Count() const { return static_cast<int32_t>(fColors.size()); }
  // Raises EArgumentOutOfRangeException outside 0..Count()-1.
  TFontColor& Items(int32_t aIndex);
  void Add(TAlphaColor aColor) { fColors.push_back({aColor}); }
  // At 0..Count(); raises EArgumentOutOfRangeException elsewhere.
  void Insert(int32_t aIndex, TAlphaColor aColor);
  void Delete(int32_t aIndex);
  void Clear() { fColors.clear(); }
  bool ValidEntryIndex(int32_t aIndex) const {
    return (aIndex >= 0 && aIndex < Count()) || aIndex == cForegroundPaletteEntry;
  }
  // Opaque black for an invalid index, the foreground colour for 0xFFFF.
  TAlphaColor GetColor(int32_t aIndex) const;
  // The nearest colour by red, green and blue (alpha ignored); the lowest
  // index among equal distances; 0 for an empty palette.
  int32_t FindClosestColor(TAlphaColor aColor) const;
  void Assign(const TFontPalette& aPalette);

  // Version 20 and later: little-endian Int32 count, ARGB foreground and
  // background, the colours. Older: big-endian UInt16 count, foreground and
  // background as system colours, big-endian colours.
  void LoadFromStream(TStream& aStream, int32_t aVersion);
  void SaveToStream(TStream& aStream) const;

  TAlphaColor ForegroundColor = 0xFF000000;
  TAlphaColor BackgroundColor = 0xFFFFFFFF;

private:
  std::vector<TFontColor> fColors;
};

class TPalettesList : public TObjectEx {
public:
  std::string ClassName() const override { return "TPalettesList"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  // Raises EArgumentOutOfRangeException outside 0..Count()-1.
  TFontPalette& Items(int32_t aIndex) const;
  TFontPalette& operator[](int32_t aIndex) const { return Items(aIndex); }
  TFontPalette& Add();
  // An empty palette at 0..Count().
  TFontPalette& Insert(int32_t aIndex);
  void Delete(int32_t aIndex);
  void Clear() { fItems.clear(); }
  void Assign(const TPalettesList& aSource);
  bool ValidIndex(int32_t aIndex) const { return aIndex >= 0 && aIndex < Count(); }
  // False without palettes; else whether palette 0 accepts the index.
  bool ValidEntryIndex(int32_t aIndex) const { return Count() > 0 && fItems[0]->ValidEntryIndex(aIndex); }

  // Big-endian UInt16 palette count, then each palette. A section that ends
  // before its counts are met raises and leaves the list as it was.
  void LoadFromStream(TStream& aStream, int32_t aVersion);
  void SaveToStream(TStream& aStream) const;

private:
  std::vector<std::unique_ptr<TFontPalette>> fItems;
};

}  // namespace vf
