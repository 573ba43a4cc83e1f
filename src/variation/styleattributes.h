// The style attributes of a font: the data of its STAT table, that is the
// elided fallback name and the axis values, each of which names a position
// (format 1), a range (2) or a linked pair (3) on one axis, or a combination
// of positions on several axes (4). The design-axis records of the table come
// from the font's axes (tag, name, ordering).
//
// Font form: the whole STAT table (version 1.2). The reader checks every
// count and offset against the bytes of the table; axis values on design
// axes the font does not have are skipped. Names travel through the name
// table: AddToName stores them and keeps their IDs, ProcessNaming takes them
// back while a font is read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/combinedproperties.h"
#include "fontdata/fontdatatypes.h"
#include "fontdata/namerecords.h"
#include "fontdata/tag.h"
#include "foundation/integerlist.h"
#include "foundation/objectex.h"
#include "foundation/streamversions.h"

namespace vf {

class TStream;
class TNameList;
class TVariationAxis;
class TVariationAxes;
class TVarCoordinates;

class TAxisItem : public TObjectEx {
public:
  bool Selected() const { return fSelected; }
  void SetSelected(bool aValue) { fSelected = aValue; }

  TVariationAxis* axis = nullptr;  // one of the font's axes
  double value = 0;                // user space

private:
  bool fSelected = false;
};

// The design-axis tags of a STAT table in the order of its records.
using TDesignAxes = std::vector<TTag>;

class TAxisCombinations : public TObjectEx {
public:
  explicit TAxisCombinations(TVariationAxes& aVariationAxes) : fVariationAxes(aVariationAxes) {}
  TExceptionClass ExceptionClass() const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  TAxisItem& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  void Clear() { fItems.clear(); }
  void Delete(int aIndex) { fItems.erase(fItems.begin() + aIndex); }
  TVariationAxes& VariationAxes() const { return fVariationAxes; }

  TAxisItem& AddAxisValue(TVariationAxis* aAxis, double aValue);
  // Sets the value of the item whose axis has aAxis's tag, or appends one.
  void ForceAxisValue(TVariationAxis* aAxis, double aValue);
  TAxisItem* FindByTag(const TTag& aTag) const;
  bool IncludesAxis(const TVariationAxis* aAxis) const;
  // Axes are mapped by position into this list's axes.
  void Assign(const TAxisCombinations& aSource);

  // aCount STAT format 4 records (axis index, Fixed value); clears first.
  // Without aDesignAxes an index names one of aVariationAxes, with them a
  // design axis whose tag names the axis. An index outside either is an error.
  void LoadFromStream(TStream& aStream, int aCount, TVariationAxes& aVariationAxes,
                      const TDesignAxes* aDesignAxes = nullptr);

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream);
  void ClearSelection();
  void SyncSelection(TIntegerList& aSelection, bool aToList);

private:
  TVariationAxes& fVariationAxes;
  std::vector<std::unique_ptr<TAxisItem>> fItems;
};

class TStatAxisValue : public TObjectEx {
public:
  explicit TStatAxisValue(TVariationAxes& aVariationAxes) : axisCombinations(aVariationAxes) {}
  TExceptionClass ExceptionClass() const override;

  int ItemIndex() const { return fItemIndex; }
  bool OlderSiblingFont() const { return fOlderSiblingFont; }
  void SetOlderSiblingFont(bool aValue) { fOlderSiblingFont = aValue; }
  bool Elidable() const { return fElidable; }
  void SetElidable(bool aValue) { fElidable = aValue; }
  bool Selected() const { return fSelected; }
  void SetSelected(bool aValue) { fSelected = aValue; }
  // The STAT flags: bit 0 older sibling font, bit 1 elidable.
  uint16_t Flags() const { return (fOlderSiblingFont ? 1 : 0) | (fElidable ? 2 : 0); }
  void SetFlags(uint16_t aFlags) {
    fOlderSiblingFont = aFlags & 1;
    fElidable = aFlags & 2;
  }

  void Assign(const TStatAxisValue& aSource);
  TAxisItem& AddAxisValue(TVariationAxis* aAxis, double aValue) { return axisCombinations.AddAxisValue(aAxis, aValue); }
  bool ContainsAxis(int aIndex) const;
  bool ContainsAxisMarkedForDeletion() const;
  bool InRange(double aValue) const;
  // Cuts the value to a reduced user range (one entry per used axis, at each
  // axis's location index); false when the value does not survive.
  bool SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax);

  std::string FormatToString() const;
  std::string FlagsToString() const;
  std::string LinkedToString() const;
  std::string ValuesToString() const;

  bool ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString);

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream, int aVersion);

  // One AxisValue table; axis indexes are positions in aDesignAxes (reading)
  // or item indexes of the font's axes (writing). Reading raises for an
  // unknown format or a design axis the font does not have.
  void LoadFromFontStream(TStream& aStream, const TDesignAxes& aDesignAxes);
  void SaveToFontStream(TStream& aStream) const;

  uint16_t format = 1;
  uint16_t valueNameID = 0;
  TSingleNameList ValueNames;
  TFixedRec rangeMinValue, rangeMaxValue;
  double linkedValue = 0;
  TAxisCombinations axisCombinations;

private:
  friend class TStatAxisValues;
  int fItemIndex = 0;
  bool fOlderSiblingFont = false;
  bool fElidable = false;
  bool fSelected = false;
};

class TStatAxisValues : public TObjectEx {
public:
  explicit TStatAxisValues(TVariationAxes& aVariationAxes) : fVariationAxes(aVariationAxes) {}
  TExceptionClass ExceptionClass() const override;

  int Count() const { return static_cast<int>(fItems.size()); }
  TStatAxisValue& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  void Clear() { fItems.clear(); }
  void Delete(int aIndex) { fItems.erase(fItems.begin() + aIndex); }

  // Swaps the values of two lists over the same axes.
  void Exchange(TStatAxisValues& aOther) { fItems.swap(aOther.fItems); }
  TStatAxisValue& AddStatAxisValue();
  TStatAxisValue& InsertStatAxisValue(int aIndex);
  void Assign(const TStatAxisValues& aSource);
  void RebuildIds();
  TStatAxisValue* GetBestValue(const TVariationAxis* aAxis, double aValue) const;
  void DeleteVariationAxis(int aIndex);
  void SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax);
  void ClearSelection();
  void SyncSelection(TIntegerList& aSelection, bool aToList);
  TCombinedAxisValueProperties CalcCombinedProperties() const;

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream, int aVersion);
  // The values that involve an axis marked for deletion, with their positions.
  void SaveToUndoStreamAxis(TStream& aStream) const;
  void LoadFromUndoStreamAxis(TStream& aStream);

private:
  TVariationAxes& fVariationAxes;
  std::vector<std::unique_ptr<TStatAxisValue>> fItems;
};

class TStyleAttributes : public TObjectEx {
public:
  static constexpr int32_t kProjectVersion = cStyleAttributesProjectVersion;

  explicit TStyleAttributes(TVariationAxes& aVariationAxes) : StatAxisValues(aVariationAxes), fVariationAxes(aVariationAxes) {}
  TExceptionClass ExceptionClass() const override;

  void Assign(const TStyleAttributes& aSource);
  // Removes the axis values; the fallback names stay.
  void Clear() { StatAxisValues.Clear(); }

  void AddToName(TNameList& aNameTable);
  // The fallback name keeps the text per language.
  bool ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString);

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream);

  // The STAT table. Reading replaces the axis values and the fallback name
  // ID; the names follow through ProcessNaming. Writing needs AddToName of
  // the attributes and of the axes first.
  void LoadFromFontStream(TStream& aStream);
  void SaveToFontStream(TStream& aStream) const;

  TStatAxisValues StatAxisValues;
  int32_t ElidedFallbackNameID = -1;
  TSingleNameList ElidedFallbackNames;

private:
  TVariationAxes& fVariationAxes;
};

}  // namespace vf
