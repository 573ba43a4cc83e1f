/*
 * Holds the rules by which a variable font swaps features in part of its design space. A variation
 * joins conditions, each a range on one axis, with substitutions, each a pair of features, and the
 * list asks its variations in order until one fits a layer. Ranges are kept in user units and
 * turned into normalized ones when compared with a layer's tuple. Axes and features are held as
 * plain pointers and saved as indices, so both lists must be in place before variations are loaded
 * or assigned, and an axis or feature must be taken out here while it still exists.
 */
#include "layout/featurevariations.h"

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/stream.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "variation/baselayer.h"
#include "variation/variationaxes.h"

namespace vf {

// A missing layout font and a font without axes end in the same error, so callers can use the
// reference without a check of their own.
TVariationAxes& FeatureSetVariationAxes(const TOpenTypeFeatureSet& aFeatureSet) {
  TVariationAxes* axes = aFeatureSet.fLayoutFont ? aFeatureSet.fLayoutFont->VariationAxes() : nullptr;
  if (!axes) aFeatureSet.RaiseError("The font has no variation axes");
  return *axes;
}

// --- conditions

TVarCondition::TVarCondition(TOpenTypeFeatureSet* aFeatureSet, TVariationAxis* aAxis, double aMin, double aMax)
    : TAbstractFeatureSetObject(aFeatureSet), fAxis(aAxis), fMin(aMin), fMax(aMax) {}

// Converted on each call rather than stored, so the result follows the axis's present mapping.
double TVarCondition::NormalizedMinValue() const { return fAxis->UserToNormalized(fMin); }
double TVarCondition::NormalizedMaxValue() const { return fAxis->UserToNormalized(fMax); }

// Axes are compared by pointer, so equal ranges on the corresponding axes of two fonts do not
// match.
bool TVarCondition::Matches(const TVarCondition& aCondition) const {
  return fAxis == aCondition.fAxis && FuzzyEqual(fMin, aCondition.fMin) && FuzzyEqual(fMax, aCondition.fMax);
}

// aValue is a normalized coordinate, unlike fMin and fMax. Both ends of the range belong to it.
bool TVarCondition::MatchesT(double aValue) const {
  return F2Dot14GreaterOrEqual(aValue, NormalizedMinValue()) && F2Dot14LessOrEqual(aValue, NormalizedMaxValue());
}

// Ranges that only touch do not overlap: 400 to 600 and 600 to 700 give false, because the first
// maximum equals the second minimum. The axes are not compared, so a caller has to know that both
// conditions are on the same one.
bool TVarCondition::Overlaps(const TVarCondition& aCondition) const {
  return !(FuzzyLessOrEqual(fMax, aCondition.fMin) || FuzzyLessOrEqual(aCondition.fMax, fMin));
}

TVarCondition* TVarConditions::AddConditionUser(TVariationAxis* aAxis, double aMin, double aMax) {
  return Add(std::make_unique<TVarCondition>(fFeatureSet, aAxis, aMin, aMax));
}

// The axis pointers are taken over as they are, so the source must use the same axes as this set.
// TOpenTypeFeatureVariationList::Assign maps the axes by index instead.
void TVarConditions::Assign(const TVarConditions& aSource) {
  // Without this, Clear would empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  for (const auto& c : aSource.Items()) AddConditionUser(c->fAxis, c->fMin, c->fMax);
}

TVarCondition* TVarConditions::FindByAxis(const TVariationAxis* aAxis) const {
  return FindFirst([&](const TVarCondition& c) { return c.fAxis == aAxis; });
}

// Compared pair by pair, so the same conditions in another order do not match.
bool TVarConditions::Matches(const TVarConditions& aConditions) const {
  if (Count() != aConditions.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Matches(*aConditions[i])) return false;
  return true;
}

// Runs backward so that a deletion does not shift the items still to be visited. The axis is asked
// for its index, so it must still be in its list when this is called.
void TVarConditions::DeleteVariationAxis(int aIndex) {
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->fAxis->ItemIndex() == aIndex) Delete(i);
}

std::string TVarConditions::GetDisplayName() const {
  std::string text;
  for (const auto& c : Items())
    text += SafeFormat(" (%s: %s to %s)", {c->fAxis->AxisTag.ToString(), FormatFloatUser(true, c->fMin),
                                           FormatFloatUser(true, c->fMax)});
  return Trim(text);
}

// Cuts each range down to the part the limited font keeps: 600 to 900 within 400 to 700 becomes
// 600 to 700. False means that a condition lies wholly outside, so the variation can no longer
// apply. Conditions handled before that one are already narrowed by then, which does no harm as
// the list's SubSet deletes the variation.
bool TVarConditions::SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax) {
  for (const auto& c : Items()) {
    const int location = c->fAxis->LocationIndex();
    if (location < 0 || location >= aCoordinatesMin.Count() || location >= aCoordinatesMax.Count())
      RaiseListIndexError(location, std::min(aCoordinatesMin.Count(), aCoordinatesMax.Count()));
    // The limits come in design space and the conditions are in user units, so they are converted
    // before they are compared.
    const double lo = c->fAxis->DesignSpaceToUser(aCoordinatesMin[location]);
    const double hi = c->fAxis->DesignSpaceToUser(aCoordinatesMax[location]);
    // A range that only touches the limit stays: 700 to 900 within 400 to 700 becomes the single
    // point 700.
    if (FuzzyLess(c->fMax, lo) || FuzzyGreater(c->fMin, hi)) return false;
    c->fMax = std::min(c->fMax, hi);
    c->fMin = std::max(c->fMin, lo);
  }
  return true;
}

// The loaders pass indices read from a stream, so the range is checked before the list is
// accessed.
TVariationAxis* TVarConditions::AxisByItemIndex(int aIndex) const {
  const TVariationAxes& axes = FeatureSetVariationAxes(*fFeatureSet);
  if (aIndex < 0 || aIndex >= axes.Count()) RaiseListIndexError(aIndex, axes.Count());
  return &axes[aIndex];
}

void TVarConditions::SaveToProjectStream(TStream& aStream) {
  WriteInteger(aStream, Count());
  for (const auto& c : Items()) {
    WriteInteger(aStream, c->fAxis->ItemIndex());
    WriteDouble(aStream, c->fMin);
    WriteDouble(aStream, c->fMax);
  }
}

void TVarConditions::LoadFromProjectStream(TStream& aStream, int) {
  Clear();
  // One record takes 20 bytes: a 4-byte axis index and two 8-byte doubles.
  const int32_t count = ReadItemCount(aStream, 20);
  for (int32_t i = 0; i < count; ++i) {
    TVariationAxis* axis = AxisByItemIndex(ReadInteger(aStream));
    // Read into a local first, because C++ does not fix the order in which arguments are evaluated
    // and two reads in one call could swap the values.
    const double lo = ReadDouble(aStream);
    AddConditionUser(axis, lo, ReadDouble(aStream));
  }
}

// Keeps only the conditions that go away with the axes marked for deletion, so it must run after
// the marking and before DeleteVariationAxis.
void TVarConditions::SaveToUndoStreamAxis(TStream& aStream) const {
  // The number of records is known only after the loop, so its place is reserved here and filled
  // in at the end.
  const int64_t countPosition = WriteCountPlaceholder(aStream);
  int32_t count = 0;
  for (int i = 0; i < Count(); ++i) {
    const TVarCondition& c = *Items(i);
    if (!c.fAxis->MarkedForDeletion()) continue;
    // The position counts all conditions, not just the saved ones. With A, B and C where A and C
    // are marked, 0 and 2 are stored; inserting in that order into the remaining B gives A, B and
    // then A, B, C again.
    WriteInteger(aStream, i);
    WriteInteger(aStream, c.fAxis->ItemIndex());
    WriteDouble(aStream, c.fMin);
    WriteDouble(aStream, c.fMax);
    ++count;
  }
  PatchCount(aStream, countPosition, count);
}

// The deleted axes must be back at their old indices first, since each record finds its axis by
// index.
void TVarConditions::LoadFromUndoStreamAxis(TStream& aStream) {
  // The 20 bytes of a project record plus the 4-byte position.
  const int32_t count = ReadItemCount(aStream, 24);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t position = ReadInteger(aStream);
    TVariationAxis* axis = AxisByItemIndex(ReadInteger(aStream));
    const double lo = ReadDouble(aStream);
    const double hi = ReadDouble(aStream);
    Insert(position, std::make_unique<TVarCondition>(fFeatureSet, axis, lo, hi));
  }
}

// --- substitutions

bool TVarFeatureSubstitution::Matches(const TVarFeatureSubstitution& aOther) const {
  // The features are compared through their own Matches rather than by pointer, so different
  // objects can count as equal.
  return fFeatureFrom->Matches(*aOther.fFeatureFrom) && fFeatureTo->Matches(*aOther.fFeatureTo);
}

TVarFeatureSubstitution* TVarFeatureSubstitutions::AddSubstitution(TOpenTypeFeature* aFeatureFrom,
                                                                   TOpenTypeFeature* aFeatureTo) {
  return Add(std::make_unique<TVarFeatureSubstitution>(fFeatureSet, aFeatureFrom, aFeatureTo));
}

// A pair with one empty side stays, because swapping a filled feature for an empty one, or the
// reverse, still changes the result.
void TVarFeatureSubstitutions::CleanUp() {
  for (int i = Count() - 1; i >= 0; --i)
    if (Items(i)->fFeatureFrom->Empty() && Items(i)->fFeatureTo->Empty()) Delete(i);
}

// Either side counts: a substitution that takes lookups of this type away matters as much as one
// that brings them in.
bool TVarFeatureSubstitutions::ContainsLookupType(TLookupTable aLookupType) const {
  return FindFirst([&](const TVarFeatureSubstitution& s) {
           return s.fFeatureFrom->fLookups.ContainsLookupType(aLookupType) ||
                  s.fFeatureTo->fLookups.ContainsLookupType(aLookupType);
         }) != nullptr;
}

bool TVarFeatureSubstitutions::Matches(const TVarFeatureSubstitutions& aOther) const {
  if (Count() != aOther.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Items(i)->Matches(*aOther[i])) return false;
  return true;
}

// Leaves one substitution per source feature, in feature order. The ids are the sort key, so they
// are rebuilt first.
void TVarFeatureSubstitutions::SortAndRemoveDupes() {
  fFeatureSet->fFeatures.RebuildIds();
  Sort([](const TVarFeatureSubstitution* a, const TVarFeatureSubstitution* b) {
    return a->fFeatureFrom->fId234 < b->fFeatureFrom->fId234;
  });
  // Comparing neighbours is enough because sorting has put equal sources side by side. Source ids
  // 5, 2, 5 become 2, 5, 5, and the last is deleted; the first of each run stays.
  for (int i = Count() - 1; i > 0; --i)
    if (Items(i)->fFeatureFrom == Items(i - 1)->fFeatureFrom) Delete(i);
}

// True for an empty list too. Otherwise it holds exactly when CleanUp would delete every
// substitution.
bool TVarFeatureSubstitutions::Useless() const {
  return !FindFirst([](const TVarFeatureSubstitution& s) { return !s.fFeatureFrom->Empty() || !s.fFeatureTo->Empty(); });
}

// The ids are written as they stand and read back as positions in the feature list, so they must
// be up to date before saving.
void TVarFeatureSubstitutions::SaveToProjectStream(TStream& aStream) {
  WriteInteger(aStream, Count());
  for (const auto& s : Items()) {
    WriteInteger(aStream, s->fFeatureFrom->fId234);
    WriteInteger(aStream, s->fFeatureTo->fId234);
  }
}

void TVarFeatureSubstitutions::LoadFromProjectStream(TStream& aStream, int) {
  Clear();
  const TOpenTypeFeatureList& features = fFeatureSet->fFeatures;
  const int32_t count = ReadItemCount(aStream, 8);
  for (int32_t i = 0; i < count; ++i) {
    TOpenTypeFeature* from = features[ReadInteger(aStream)];
    AddSubstitution(from, features[ReadInteger(aStream)]);
  }
}

// --- one variation

TVarCondition* TOpenTypeFeatureVariation::AddCondition(TVariationAxis* aAxis, double aMin, double aMax) {
  // Takes normalized limits and stores them as rounded user values; AddConditionUser expects user
  // values from the start.
  return fConditions.AddConditionUser(aAxis, aAxis->NormalizedToUserRounded(aMin), aAxis->NormalizedToUserRounded(aMax));
}

// All conditions must hold, so a variation without conditions fits any layer.
bool TOpenTypeFeatureVariation::Matches(const TBaseLayer& aLayer, TLookupTable aLookupType) const {
  const TVarTuple& tuple = aLayer.GetTuple();
  for (const auto& c : fConditions.Items()) {
    const int location = c->fAxis->LocationIndex();
    // An axis without a coordinate in the tuple counts as a failed condition and raises no error,
    // unlike in SubSet.
    if (location < 0 || location >= tuple.Count() || !c->MatchesT(tuple[location])) return false;
  }
  // A variation that fits the layer but does not touch this lookup type is refused, so
  // FindReplacement goes on to a later one.
  return fSubstitutions.ContainsLookupType(aLookupType);
}

// Tells whether aNew can stand in for aOld here. The only conflict is that both are substituted
// and their targets differ, since one source feature cannot lead to two targets.
bool TOpenTypeFeatureVariation::CanReplaceFeature(const TOpenTypeFeature* aOld, const TOpenTypeFeature* aNew) const {
  const TVarFeatureSubstitution* oldSub =
      fSubstitutions.FindFirst([&](const TVarFeatureSubstitution& s) { return s.fFeatureFrom == aOld; });
  if (!oldSub) return true;
  return !fSubstitutions.FindFirst([&](const TVarFeatureSubstitution& s) {
    return s.fFeatureFrom == aNew && !s.fFeatureTo->Matches(*oldSub->fFeatureTo);
  });
}

// Drops a substitution when the feature is on either side, so that no pointer to it remains.
void TOpenTypeFeatureVariation::DeleteFeature(const TOpenTypeFeature* aFeature) {
  for (int i = fSubstitutions.Count() - 1; i >= 0; --i)
    if (fSubstitutions[i]->fFeatureFrom == aFeature || fSubstitutions[i]->fFeatureTo == aFeature)
      fSubstitutions.Delete(i);
}

bool TOpenTypeFeatureVariation::FeatureInUse(const TOpenTypeFeature* aFeature) const {
  return fSubstitutions.FindFirst([&](const TVarFeatureSubstitution& s) {
           return s.fFeatureFrom == aFeature || s.fFeatureTo == aFeature;
         }) != nullptr;
}

bool TOpenTypeFeatureVariation::FeatureInUseAsFrom(const TOpenTypeFeature* aFeature) const {
  return fSubstitutions.FindFirst([&](const TVarFeatureSubstitution& s) { return s.fFeatureFrom == aFeature; }) !=
         nullptr;
}

// Can leave two substitutions with the same source when aNew already had one; SortAndRemoveDupes
// later keeps one of them. Asking CanReplaceFeature first makes sure that their targets match.
void TOpenTypeFeatureVariation::ReplaceFeature(const TOpenTypeFeature* aOld, TOpenTypeFeature* aNew) {
  for (const auto& s : fSubstitutions.Items()) {
    if (s->fFeatureFrom == aOld) s->fFeatureFrom = aNew;
    if (s->fFeatureTo == aOld) s->fFeatureTo = aNew;
  }
}

// Only the target is marked here, as the feature reached solely through a variation; the source
// side is left alone.
void TOpenTypeFeatureVariation::ReferenceFeatures() {
  for (const auto& s : fSubstitutions.Items()) s->fFeatureTo->Reference();
}

void TOpenTypeFeatureVariation::ReferenceLookups() {
  for (const auto& s : fSubstitutions.Items()) s->fFeatureTo->ReferenceLookups(true);
}

std::string TOpenTypeFeatureVariation::GetDisplayNameEx() const { return "Variation " + fConditions.GetDisplayName(); }

void TOpenTypeFeatureVariation::SaveToProjectStreamVX14(TStream& aStream) {
  fConditions.SaveToProjectStream(aStream);
  fSubstitutions.SaveToProjectStream(aStream);
}

// Reads in the order SaveToProjectStreamVX14 writes, conditions before substitutions.
void TOpenTypeFeatureVariation::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  fConditions.LoadFromProjectStream(aStream, aVersion);
  fSubstitutions.LoadFromProjectStream(aStream, aVersion);
}

// --- the list

TOpenTypeFeatureVariation* TOpenTypeFeatureVariationList::AddVariation() {
  return Add(std::make_unique<TOpenTypeFeatureVariation>(fFeatureSet));
}

// Copies between sets by position: a feature at index 3 in the source becomes the feature at index
// 3 here. The features of this set must therefore already be filled in the same order.
void TOpenTypeFeatureVariationList::Assign(const TOpenTypeFeatureVariationList& aSource) {
  if (&aSource == this) return;
  Clear();
  const TVariationAxes& axes = FeatureSetVariationAxes(*fFeatureSet);
  const TOpenTypeFeatureList& sourceFeatures = aSource.fFeatureSet->fFeatures;
  const auto feature = [&](const TOpenTypeFeature* aFeature) { return fFeatureSet->fFeatures[sourceFeatures.IndexOf(aFeature)]; };
  for (const auto& source : aSource.Items()) {
    TOpenTypeFeatureVariation* v = AddVariation();
    for (const auto& c : source->fConditions.Items()) {
      const int index = c->fAxis->ItemIndex();
      if (index < 0 || index >= axes.Count()) RaiseListIndexError(index, axes.Count());
      v->fConditions.AddConditionUser(&axes[index], c->fMin, c->fMax);
    }
    for (const auto& s : source->fSubstitutions.Items())
      v->fSubstitutions.AddSubstitution(feature(s->fFeatureFrom), feature(s->fFeatureTo));
  }
  RebuildIds();
}

// The first variation that fits wins, so the order of the list is its priority.
TOpenTypeFeatureVariation* TOpenTypeFeatureVariationList::FindReplacement(const TBaseLayer& aLayer,
                                                                        TLookupTable aLookupType) const {
  return FindFirst([&](const TOpenTypeFeatureVariation& v) { return v.Matches(aLayer, aLookupType); });
}

TOpenTypeFeatureVariation* TOpenTypeFeatureVariationList::FindByConditions(const TVarConditions& aConditions) const {
  return FindFirst([&](const TOpenTypeFeatureVariation& v) { return v.fConditions.Matches(aConditions); });
}

// A conflict in one variation is enough to refuse the replacement for the whole list.
bool TOpenTypeFeatureVariationList::CanReplaceFeature(const TOpenTypeFeature* aOld, const TOpenTypeFeature* aNew) const {
  return !FindFirst([&](const TOpenTypeFeatureVariation& v) { return !v.CanReplaceFeature(aOld, aNew); });
}

bool TOpenTypeFeatureVariationList::FeatureInUse(const TOpenTypeFeature* aFeature) const {
  return FindFirst([&](const TOpenTypeFeatureVariation& v) { return v.FeatureInUse(aFeature); }) != nullptr;
}

bool TOpenTypeFeatureVariationList::FeatureInUseAsFrom(const TOpenTypeFeature* aFeature) const {
  return FindFirst([&](const TOpenTypeFeatureVariation& v) { return v.FeatureInUseAsFrom(aFeature); }) != nullptr;
}

void TOpenTypeFeatureVariationList::DeleteFeature(const TOpenTypeFeature* aFeature) {
  for (const auto& v : Items()) v->DeleteFeature(aFeature);
}

void TOpenTypeFeatureVariationList::ReplaceFeature(const TOpenTypeFeature* aOld, TOpenTypeFeature* aNew) {
  for (const auto& v : Items()) v->ReplaceFeature(aOld, aNew);
}

void TOpenTypeFeatureVariationList::ReferenceFeatures() {
  for (const auto& v : Items()) v->ReferenceFeatures();
}

void TOpenTypeFeatureVariationList::ReferenceLookups() {
  for (const auto& v : Items()) v->ReferenceLookups();
}

// A variation whose substitutions have all been removed stays in the list.
void TOpenTypeFeatureVariationList::CleanUp() {
  for (const auto& v : Items()) v->fSubstitutions.CleanUp();
}

void TOpenTypeFeatureVariationList::DeleteVariationAxis(int aIndex) {
  for (const auto& v : Items()) v->fConditions.DeleteVariationAxis(aIndex);
}

// Brings the substitutions into the order WriteFeatureVariationsTable relies on, by feature and
// one for each.
void TOpenTypeFeatureVariationList::PrepareForFontSave() {
  for (const auto& v : Items()) v->fSubstitutions.SortAndRemoveDupes();
}

void TOpenTypeFeatureVariationList::SubSet(const TVarCoordinates& aCoordinatesMin,
                                           const TVarCoordinates& aCoordinatesMax) {
  for (int i = Count() - 1; i >= 0; --i)
    if (!Items(i)->fConditions.SubSet(aCoordinatesMin, aCoordinatesMax)) Delete(i);
}

void TOpenTypeFeatureVariationList::SaveToProjectStream(TStream& aStream) {
  WriteInteger(aStream, Count());
  for (const auto& v : Items()) v->SaveToProjectStreamVX14(aStream);
}

void TOpenTypeFeatureVariationList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  // The smallest variation takes 8 bytes: a count of 0 conditions and a count of 0 substitutions.
  const int32_t count = ReadItemCount(aStream, 8);
  for (int32_t i = 0; i < count; ++i) AddVariation()->LoadFromProjectStreamVX13(aStream, aVersion);
  RebuildIds();
}

// Neither the number of variations nor their positions are written. LoadFromUndoStreamAxis has to
// meet the same variations in the same order, so none may be added, deleted or moved in between.
void TOpenTypeFeatureVariationList::SaveToUndoStreamAxis(TStream& aStream) const {
  for (const auto& v : Items()) v->fConditions.SaveToUndoStreamAxis(aStream);
}

void TOpenTypeFeatureVariationList::LoadFromUndoStreamAxis(TStream& aStream) {
  for (const auto& v : Items()) v->fConditions.LoadFromUndoStreamAxis(aStream);
}

// Explicit instantiation compiles the list members for these three item types here, including ones
// this code does not call.
template class TFeatureSetObjectList<TVarCondition>;
template class TFeatureSetObjectList<TVarFeatureSubstitution>;
template class TFeatureSetObjectList<TOpenTypeFeatureVariation>;

}  // namespace vf
