// The variation axes of a font: each axis's user range, its value maps (the
// user-to-design mapping that becomes the avar segment map of a font file)
// and the conversions between the three coordinate spaces of the design
// space: user values, design coordinates and normalized tuples. Only used
// axes take part in coordinates and tuples; a used axis's entry sits at its
// location index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/combinedproperties.h"
#include "fontdata/namerecords.h"
#include "fontdata/numericlists.h"
#include "fontdata/tag.h"
#include "foundation/integerlist.h"
#include "foundation/objectex.h"
#include "foundation/streamversions.h"

namespace vf {

class TStream;
class TNameList;
class TBaseLayer;
class TAxisValue;
class TDSLocation;

struct TAxisValueMap {
  double fromCoordinate = 0;  // user value
  double toCoordinate = 0;    // design value
};

// Kept in ascending user order (FixOrder); the first map stands for the axis
// minimum and the last for its maximum.
class TAxisValueMaps : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  const TAxisValueMap& operator[](int i) const { return fItems.at(static_cast<size_t>(i)); }
  TAxisValueMap& operator[](int i) { return fItems.at(static_cast<size_t>(i)); }
  void Clear() { fItems.clear(); }
  void Delete(int i) { fItems.erase(fItems.begin() + i); }

  void AddMap(double aInput, double aOutput) { fItems.push_back({aInput, aOutput}); }
  void Assign(const TAxisValueMaps& aSource) { fItems = aSource.fItems; }
  void FixOrder();
  void RemoveDuplicates();
  // Sorted, without duplicates, and empty when the mapping is the identity.
  void Optimize();
  bool NonLinear() const;
  // User to design, and design to user: piecewise linear, extrapolating
  // along the end segments.
  double FromTo(double aValue) const;
  double ToFrom(double aValue) const;

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream);

private:
  std::vector<TAxisValueMap> fItems;
};

class TVariationAxis : public TObjectEx {
public:
  TVariationAxis() = default;
  TVariationAxis(const TVariationAxis&) = delete;
  TVariationAxis& operator=(const TVariationAxis&) = delete;

  int ItemIndex() const { return fItemIndex; }
  int LocationIndex() const { return fLocationIndex; }
  const std::string& InternalName() const { return fInternalName; }
  void SetInternalName(const std::string& aName) { fInternalName = aName; }
  bool Selected() const { return fSelected; }
  void SetSelected(bool aValue) { fSelected = aValue; }
  bool MarkedForDeletion() const { return fMarkedForDeletion; }
  void MarkForDeletion() { fMarkedForDeletion = true; }

  void Assign(const TVariationAxis& aSource);
  // The tag and, as default name, the registered name of the tag or the tag's
  // own characters.
  void InitByTag(const TTag& aTag);
  void AddMap(double aInput, double aOutput) { AxisValueMaps.AddMap(aInput, aOutput); }
  // At least three maps, one of them at the default value.
  bool HasAxisValueMaps() const;
  int DefaultMapIndex() const;

  // fvar axis flags: bit 0 for a hidden axis.
  int Flags() const { return axisHidden ? 1 : 0; }
  double DesignSpaceMin() const { return UserToDesignSpace(minValue); }
  double DesignSpaceDef() const { return UserToDesignSpace(defaultValue); }
  double DesignSpaceMax() const { return UserToDesignSpace(maxValue); }
  std::string DisplayName() const { return Names.GetDefaultName(); }

  double UserToDesignSpace(double aValue) const { return AxisValueMaps.FromTo(aValue); }
  double DesignSpaceToUser(double aValue) const { return AxisValueMaps.ToFrom(aValue); }
  double DesignSpaceToNormalized(double aValue) const;
  double NormalizedToDesignSpace(double aValue, bool aAllowExtrapolation) const;
  double UserToNormalized(double aValue) const { return DesignSpaceToNormalized(UserToDesignSpace(aValue)); }
  double NormalizedToUser(double aValue) const { return DesignSpaceToUser(NormalizedToDesignSpace(aValue, false)); }
  double NormalizedToUserRounded(double aValue) const { return RoundUserValue(NormalizedToUser(aValue)); }
  // Normalized to user ignoring the maps, rounded.
  double NormalizedToUserLinear(double aValue) const;
  // The value with the fewest decimals (up to six) whose error stays below
  // 1/32768 of the axis range.
  double RoundUserValue(double aValue) const;
  double AxisValueToDesignSpace(const TAxisValue& aAxisValue) const;
  bool InRange(double aValue) const { return !axisUsed || (minValue <= aValue && aValue <= maxValue); }

  // The avar segment map of this axis (big-endian F2Dot14 pairs). Reading
  // appends the maps read; an invalid map leaves none.
  void LoadValueMapsFromStream(TStream& aStream);
  void SaveValueMapsToStream(TStream& aStream) const;
  // Cuts the maps to a smaller user range; false for a degenerate range.
  bool SubSet(double aMin, double aDef, double aMax);

  // Maps as "from to | from to" in the user's number format; an invalid text
  // leaves the maps unchanged.
  std::string MappingsString() const;
  void SetMappingsString(const std::string& aText);

  bool ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString);
  void AddToName(TNameList& aNameTable);

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream, int aVersion);

  TTag AxisTag;
  uint16_t axisNameID = 0;
  TSingleNameList Names;
  uint16_t axisOrdering = 0;
  bool axisUsed = true;
  double minValue = 0, defaultValue = 0, maxValue = 0;
  bool axisHidden = false;
  bool axisDiscrete = false;
  TAxisValueMaps AxisValueMaps;

private:
  friend class TVariationAxes;
  int fItemIndex = 0;
  int fLocationIndex = -1;
  std::string fInternalName;
  bool fSelected = false;
  bool fMarkedForDeletion = false;
};

class TVariationAxes : public TObjectEx {
public:
  static constexpr int32_t kProjectVersion = cVariationAxesProjectVersion;

  int Count() const { return static_cast<int>(fItems.size()); }
  TVariationAxis& Get(int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TVariationAxis& operator[](int aIndex) const { return Get(aIndex); }
  void Clear() { fItems.clear(); }
  void Delete(int aIndex);
  void Move(int aFrom, int aTo);

  void Assign(const TVariationAxes& aSource);
  // A used axis with an empty tag and a 0..0..0 range; appended when aIndex < 0.
  TVariationAxis& AddVariationAxis(int aIndex = -1);
  void RebuildIds() const;

  TVariationAxis* FindByTag(const TTag& aTag) const;
  int IndexByTag(const TTag& aTag) const;
  bool FindUsedByTag(const TTag& aTag, TVariationAxis*& aAxis) const;
  TVariationAxis* FindByName(const std::string& aName) const;
  int IndexByName(const std::string& aName) const;
  int IndexByInternalName(const std::string& aName) const;
  TVariationAxis* AxisByOrder(int aOrder) const;
  TVariationAxis* FirstUsed() const;
  int Used() const;
  bool ValidAxisId(int aIndex) const { return aIndex >= 0 && aIndex < Used(); }

  void ZeroCoordinates(TVarCoordinates& aCoordinates) const;
  void DefaultCoordinates(TVarCoordinates& aCoordinates) const;
  void SetDSMin(TVarCoordinates& aCoordinates) const;
  void SetDSMax(TVarCoordinates& aCoordinates) const;
  void SetUSMin(TVarCoordinates& aCoordinates) const;
  void SetUSMax(TVarCoordinates& aCoordinates) const;
  void DefaultTuple(TVarTuple& aTuple) const;

  void SetCoordinates(TVarCoordinates& aCoordinates, const TVarTuple& aTuple, bool aAllowExtrapolation) const;
  void SetTuple(TVarTuple& aTuple, const TVarCoordinates& aCoordinates) const;
  void DesignSpaceToUser(const TVarCoordinates& aCoordinatesDS, TVarCoordinates& aCoordinatesUser) const;
  void UserToDesignSpace(const TVarCoordinates& aCoordinatesUser, TVarCoordinates& aCoordinatesDS) const;
  bool IsDefault(const TVarCoordinates& aCoordinates) const;
  // A location cannot lie on a side of an axis that does not exist.
  void NeutralizeTuple(TVarTuple& aTuple) const;

  std::string DisplayName(const TVarCoordinates& aCoordinates) const;
  std::string DisplayName(const TVarTuple& aTuple) const;
  std::string DisplayName(const TBaseLayer& aLayer) const;
  void SetLocation(TDSLocation& aLocation, const TBaseLayer& aBaseLayer) const;

  bool ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString);
  void AddToName(TNameList& aNameTable);
  bool HasValidOrdering() const;
  void FixOrder();
  bool HasAxisValueMaps() const;
  void Optimize();

  void ClearSelection();
  void SyncSelection(TIntegerList& aSelection, bool aToList);
  // The merged properties of the selected axes.
  TCombinedAxisProperties CalcCombinedProperties() const;

  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream);

private:
  template <class F>
  void ForUsed(F aFunction) const {
    for (const auto& a : fItems)
      if (a->axisUsed) aFunction(*a);
  }
  std::vector<std::unique_ptr<TVariationAxis>> fItems;
};

// A non-owning list of axes.
class TVariationAxesRef : public std::vector<TVariationAxis*> {
public:
  // By ordering value, equal ones by location index.
  void SortByOrder();
};

}  // namespace vf
