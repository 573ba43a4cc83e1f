// Feature variations: in some regions of the design space a variable font
// shapes features with the lookups of other features (the FeatureVariations
// table of GSUB and GPOS). A variation is a set of axis conditions, each a
// range on one variation axis in user units, that must all hold, and a list
// of substitutions: where the variation applies, the replaced feature is
// shaped with the lookups of its substitute. The variations are tried in
// list order; the first that applies wins.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/lookuptypes.h"
#include "fontdata/numericlists.h"
#include "layout/featuresetobject.h"

namespace vf {

class TBaseLayer;
class TOpenTypeFeature;
class TVariationAxes;
class TVariationAxis;

class TVarCondition : public TAbstractFeatureSetObject {
public:
  TVarCondition(TOpenTypeFeatureSet* aFeatureSet, TVariationAxis* aAxis, double aMin, double aMax);

  TVariationAxis* fAxis;  // not owned
  double fMin;
  double fMax;

  double NormalizedMinValue() const;
  double NormalizedMaxValue() const;
  // The same axis and both ends equal.
  bool Matches(const TVarCondition& aCondition) const;
  // The normalized coordinate lies within the range, at F2Dot14 precision.
  bool MatchesT(double aValue) const;
  // The ranges share more than an end point; the axes are not compared.
  bool Overlaps(const TVarCondition& aCondition) const;
};

extern template class TFeatureSetObjectList<TVarCondition>;
class TVarConditions : public TFeatureSetObjectList<TVarCondition> {
public:
  using TFeatureSetObjectList<TVarCondition>::TFeatureSetObjectList;

  TVarCondition* AddConditionUser(TVariationAxis* aAxis, double aMin, double aMax);
  // Copies on the same axis objects.
  void Assign(const TVarConditions& aSource);
  TVarCondition* FindByAxis(const TVariationAxis* aAxis) const;
  bool Matches(const TVarConditions& aConditions) const;
  // Deletes the conditions on the axis of that item index.
  void DeleteVariationAxis(int aIndex);
  // " (wght: 400 to 700)" per condition, trimmed.
  std::string GetDisplayName() const;
  // Clamps every condition to the new axis ranges (design coordinates by
  // location index); false, leaving the rest unclamped, at the first
  // condition that lies wholly outside.
  bool SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax);

  // The count, then per condition the axis's item index and both ends.
  void SaveToProjectStream(TStream& aStream) override;
  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
  // Before axes are deleted: the conditions on axes marked for deletion with
  // their positions; reading inserts them again.
  void SaveToUndoStreamAxis(TStream& aStream) const;
  void LoadFromUndoStreamAxis(TStream& aStream);

private:
  TVariationAxis* AxisByItemIndex(int aIndex) const;
};

class TVarFeatureSubstitution : public TAbstractFeatureSetObject {
public:
  TVarFeatureSubstitution(TOpenTypeFeatureSet* aFeatureSet, TOpenTypeFeature* aFeatureFrom, TOpenTypeFeature* aFeatureTo)
      : TAbstractFeatureSetObject(aFeatureSet), fFeatureFrom(aFeatureFrom), fFeatureTo(aFeatureTo) {}

  TOpenTypeFeature* fFeatureFrom;  // the replaced feature, not owned
  TOpenTypeFeature* fFeatureTo;    // its substitute, not owned

  bool Matches(const TVarFeatureSubstitution& aOther) const;
};

extern template class TFeatureSetObjectList<TVarFeatureSubstitution>;
class TVarFeatureSubstitutions : public TFeatureSetObjectList<TVarFeatureSubstitution> {
public:
  using TFeatureSetObjectList<TVarFeatureSubstitution>::TFeatureSetObjectList;

  TVarFeatureSubstitution* AddSubstitution(TOpenTypeFeature* aFeatureFrom, TOpenTypeFeature* aFeatureTo);
  // Drops the substitutions whose two features both have no lookups.
  void CleanUp();
  bool ContainsLookupType(TLookupTable aLookupType) const;
  bool Matches(const TVarFeatureSubstitutions& aOther) const;
  // One substitution per replaced feature, ordered by the feature's id.
  void SortAndRemoveDupes();
  // Every substitution has two empty features (also when there are none).
  bool Useless() const;

  // The count, then per substitution the ids of both features.
  void SaveToProjectStream(TStream& aStream) override;
  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
};

class TOpenTypeFeatureVariation : public TAbstractFeatureSetObject {
public:
  explicit TOpenTypeFeatureVariation(TOpenTypeFeatureSet* aFeatureSet)
      : TAbstractFeatureSetObject(aFeatureSet), fConditions(aFeatureSet), fSubstitutions(aFeatureSet) {}

  TVarConditions fConditions;
  TVarFeatureSubstitutions fSubstitutions;

  // A condition from a normalized range, kept as rounded user values.
  TVarCondition* AddCondition(TVariationAxis* aAxis, double aMin, double aMax);
  // Every condition holds at the layer's location and a substitution
  // involves a lookup of that table.
  bool Matches(const TBaseLayer& aLayer, TLookupTable aLookupType) const;
  // Replacing aOld by aNew would not give one feature two substitutes.
  bool CanReplaceFeature(const TOpenTypeFeature* aOld, const TOpenTypeFeature* aNew) const;
  void DeleteFeature(const TOpenTypeFeature* aFeature);
  bool FeatureInUse(const TOpenTypeFeature* aFeature) const;
  bool FeatureInUseAsFrom(const TOpenTypeFeature* aFeature) const;
  void ReplaceFeature(const TOpenTypeFeature* aOld, TOpenTypeFeature* aNew);
  void ReferenceFeatures();
  void ReferenceLookups();

  std::string GetDisplayNameEx() const override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
};

extern template class TFeatureSetObjectList<TOpenTypeFeatureVariation>;
class TOpenTypeFeatureVariationList : public TFeatureSetObjectList<TOpenTypeFeatureVariation> {
public:
  using TFeatureSetObjectList<TOpenTypeFeatureVariation>::TFeatureSetObjectList;

  TOpenTypeFeatureVariation* AddVariation();
  // From another feature set: this font's axes of the same item indexes and
  // this set's features at the source features' positions.
  void Assign(const TOpenTypeFeatureVariationList& aSource);
  // The first variation that applies at the layer for that table; nullptr
  // when none does.
  TOpenTypeFeatureVariation* FindReplacement(const TBaseLayer& aLayer, TLookupTable aLookupType) const;
  TOpenTypeFeatureVariation* FindByConditions(const TVarConditions& aConditions) const;
  bool CanReplaceFeature(const TOpenTypeFeature* aOld, const TOpenTypeFeature* aNew) const;
  bool FeatureInUse(const TOpenTypeFeature* aFeature) const;
  bool FeatureInUseAsFrom(const TOpenTypeFeature* aFeature) const;
  void DeleteFeature(const TOpenTypeFeature* aFeature);
  void ReplaceFeature(const TOpenTypeFeature* aOld, TOpenTypeFeature* aNew);
  void ReferenceFeatures();
  void ReferenceLookups();
  void CleanUp();
  void DeleteVariationAxis(int aIndex);
  void PrepareForFontSave();
  // Deletes the variations that cannot apply in the reduced design space.
  void SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax);

  void SaveToProjectStream(TStream& aStream) override;
  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
  void SaveToUndoStreamAxis(TStream& aStream) const;
  void LoadFromUndoStreamAxis(TStream& aStream);
};

// The variation axes of the font behind the feature set; raises when the
// font has none.
TVariationAxes& FeatureSetVariationAxes(const TOpenTypeFeatureSet& aFeatureSet);

}  // namespace vf
