/*
 * Keeps, edits and streams a font's colour palettes. A list owns its palettes through pointers, so
 * a reference to one stays good while others are added or removed. Loading goes from the list to
 * each palette with the same version number, which selects the old or the ARGB form; saving writes
 * the ARGB form alone, so its output has to be read with version 20 or later.
 */
#include "font/palettes.h"

#include "fontdata/streamprimitives.h"
#include "foundation/colorhelpers.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"
#include "layout/featuresetobject.h"

namespace vf {

TFontColor& TFontPalette::Items(int32_t aIndex) {
  if (aIndex < 0 || aIndex >= Count()) RaiseListIndexError(aIndex, Count());
  return fColors[static_cast<size_t>(aIndex)];
}

void TFontPalette::Insert(int32_t aIndex, TAlphaColor aColor) {
  if (aIndex < 0 || aIndex > Count()) RaiseListIndexError(aIndex, Count());
  fColors.insert(fColors.begin() + aIndex, TFontColor{aColor});
}

void TFontPalette::Delete(int32_t aIndex) {
  // Called only for its range check, which raises before erase could get an invalid position.
  Items(aIndex);
  fColors.erase(fColors.begin() + aIndex);
}

TAlphaColor TFontPalette::GetColor(int32_t aIndex) const {
  // The foreground index passes this test too, so it has to be singled out before the array is
  // accessed.
  if (!ValidEntryIndex(aIndex)) return 0xFF000000;
  if (aIndex == cForegroundPaletteEntry) return ForegroundColor;
  return fColors[static_cast<size_t>(aIndex)].Color;
}

int32_t TFontPalette::FindClosestColor(TAlphaColor aColor) const {
  auto channel = [](TAlphaColor c, int shift) { return static_cast<int32_t>((c >> shift) & 0xFF); };
  int32_t best = 0;
  // Above the largest possible distance, 3 * 255 * 255 = 195075 against 196608, so the first
  // colour is always taken as a candidate.
  int32_t bestDistance = 0x30000;
  for (int32_t i = 0; i < Count(); ++i) {
    const TAlphaColor c = fColors[static_cast<size_t>(i)].Color;
    const int32_t dr = channel(c, 16) - channel(aColor, 16);
    const int32_t dg = channel(c, 8) - channel(aColor, 8);
    const int32_t db = channel(c, 0) - channel(aColor, 0);
    const int32_t distance = dr * dr + dg * dg + db * db;
    // Strictly less, so a later colour at the same distance does not displace an earlier one.
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void TFontPalette::Assign(const TFontPalette& aPalette) {
  fColors = aPalette.fColors;
  ForegroundColor = aPalette.ForegroundColor;
  BackgroundColor = aPalette.BackgroundColor;
}

void TFontPalette::LoadFromStream(TStream& aStream, int32_t aVersion) {
  fColors.clear();
  int64_t count = 0;
  if (aVersion >= cPaletteARGBVersion) {
    count = ReadInteger(aStream);
    // The 8 bytes are the two colours that precede the entries: 3 colours need 3 * 4 + 8 = 20
    // bytes. The 64-bit count keeps the product from overflowing, and the check comes before any
    // memory is reserved for the entries.
    if (count < 0 || count * 4 + 8 > aStream.Remaining())
      RaiseError("Palette of %d colours exceeds the data", {static_cast<int32_t>(count)});
    ForegroundColor = ReadCardinal(aStream);
    BackgroundColor = ReadCardinal(aStream);
  } else {
    count = ReadBigEndianWord(aStream);
    if (count * 4 + 8 > aStream.Remaining()) RaiseError("Palette of %d colours exceeds the data", {static_cast<int32_t>(count)});
    // The old form has no alpha, so both colours become opaque ARGB values.
    ForegroundColor = ColorToOpaqueARGB(static_cast<TColor>(ReadBigEndianInteger(aStream)));
    BackgroundColor = ColorToOpaqueARGB(static_cast<TColor>(ReadBigEndianInteger(aStream)));
  }
  fColors.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i)
    fColors.push_back({aVersion >= cPaletteARGBVersion ? ReadCardinal(aStream) : ReadBigEndianCardinal(aStream)});
}

void TFontPalette::SaveToStream(TStream& aStream) const {
  WriteInteger(aStream, Count());
  WriteCardinal(aStream, ForegroundColor);
  WriteCardinal(aStream, BackgroundColor);
  for (const TFontColor& c : fColors) WriteCardinal(aStream, c.Color);
}

TFontPalette& TPalettesList::Items(int32_t aIndex) const {
  if (!ValidIndex(aIndex)) RaiseListIndexError(aIndex, Count());
  return *fItems[static_cast<size_t>(aIndex)];
}

TFontPalette& TPalettesList::Add() {
  fItems.push_back(std::make_unique<TFontPalette>());
  return *fItems.back();
}

TFontPalette& TPalettesList::Insert(int32_t aIndex) {
  if (aIndex < 0 || aIndex > Count()) RaiseListIndexError(aIndex, Count());
  return **fItems.insert(fItems.begin() + aIndex, std::make_unique<TFontPalette>());
}

void TPalettesList::Delete(int32_t aIndex) {
  // As in TFontPalette::Delete, the call is there for its range check.
  Items(aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

void TPalettesList::Assign(const TPalettesList& aSource) {
  // Without this test, Clear would empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  for (const auto& p : aSource.fItems) Add().Assign(*p);
}

void TPalettesList::LoadFromStream(TStream& aStream, int32_t aVersion) {
  const uint16_t count = ReadBigEndianWord(aStream);
  // The palettes are collected apart and moved in at the end, so an error in any of them discards
  // only the new ones.
  std::vector<std::unique_ptr<TFontPalette>> items;
  for (uint16_t i = 0; i < count; ++i) {
    items.push_back(std::make_unique<TFontPalette>());
    items.back()->LoadFromStream(aStream, aVersion);
  }
  fItems = std::move(items);
}

void TPalettesList::SaveToStream(TStream& aStream) const {
  WriteBigEndianWord(aStream, static_cast<uint16_t>(Count()));
  for (const auto& p : fItems) p->SaveToStream(aStream);
}

}  // namespace vf
