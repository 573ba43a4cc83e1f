/*
 * Folds the values of several items, one call per item, into records that say whether all of them
 * agree. Each step compares the new value with what earlier items left, moves a TCombinedProperty
 * state on, mostly through MergeState, and resets some or all of the kept value once two differ.
 * Records made of parts also hand the value to each part, so a part can stay shared while the
 * whole differs. Adding never leaves cpMultiple, so a record has to be cleared before a new
 * selection is folded in.
 */
#include "fontdata/combinedproperties.h"

#include <algorithm>

#include "fontdata/namerecords.h"
#include "fontdata/tagsettings.h"
#include "foundation/exceptions.h"

namespace vf {

namespace {

void AddLocation(std::vector<TCombinedDouble>& aLocations, int aAxisIndex, double aValue) {
  // A negative index would turn into a huge size_t in the casts below, so it is refused first.
  if (aAxisIndex < 0)
    throw EArgumentOutOfRangeException("Argument out of range (index " + std::to_string(aAxisIndex) + ")");
  // Entries created by growing stay cpNone: index 2 on an empty list makes three entries, and only
  // the third gets a value.
  if (aLocations.size() <= static_cast<size_t>(aAxisIndex)) aLocations.resize(static_cast<size_t>(aAxisIndex) + 1);
  aLocations[static_cast<size_t>(aAxisIndex)].Add(aValue);
}

// Calls aF with each combined digit (of a TCombinedPanose, const or not) and its value.
template <class C, class F>
void ForEachDigit(C& c, const TPanose& p, F f) {
  f(c.fFamilyType, p.FamilyType);
  f(c.fSerifStyle, p.SerifStyle);
  f(c.fWeight, p.Weight);
  f(c.fProportion, p.Proportion);
  f(c.fContrast, p.Contrast);
  f(c.fStrokeVariation, p.StrokeVariation);
  f(c.fArmStyle, p.ArmStyle);
  f(c.fLetterform, p.Letterform);
  f(c.fMidline, p.Midline);
  f(c.fXHeight, p.XHeight);
}

}  // namespace

void TCombinedName::Add(const TSingleNameList& aList) {
  const bool hasDefault = aList.GetContainsDefault();
  const std::string text = aList.GetDefaultName();
  // Taken before the comparison, so that translations make the name differ
  // whichever of the items carries them.
  fNonDefaultCount = std::max<int32_t>(fNonDefaultCount, aList.GetNonDefaultCount());
  if (fCombined == TCombinedProperty::cpNone) {
    fHasDefault = hasDefault;
    fValue = text;
  }
  // The count is the highest so far, so a translated first item stays cpSingle, but the next item
  // makes the state cpMultiple even when the default texts match.
  MergeState(fCombined, hasDefault == fHasDefault && text == fValue && fNonDefaultCount == 0);
  if (fCombined == TCombinedProperty::cpMultiple) fValue.clear();
}

void TCombinedTag::Add(const TTagObject& aTagObject) {
  const TTagType type = aTagObject.GetTagType();
  const TAlphaColor color = aTagObject.GetTagColor();
  const int32_t index = aTagObject.GetTagIndex();
  if (fTag == TCombinedProperty::cpNone) {
    fTagType = type;
    fTagColor = color;
    fTagIndex = index;
  }
  MergeState(fTag, type == fTagType && color == fTagColor && index == fTagIndex);
  // Colour and index keep their first values.
  if (fTag == TCombinedProperty::cpMultiple) fTagType = TTagType::ttNone;
}

void TCombinedPair::Add(int32_t aMain, int32_t aSub) {
  // The parts keep their own states: (8, 1) followed by (8, 2) makes the pair cpMultiple, yet
  // fMain still holds 8 as cpSame.
  MergeState(fCombined, Equals(aMain, aSub));
  fMain.Add(aMain);
  fSub.Add(aSub);
}

void TCombinedPairStringInteger::Add(const std::string& aText, int32_t aValue) {
  MergeState(fCombined, Equals(aText, aValue));
  fValStr.Add(aText);
  fValInt.Add(aValue);
}

void TCombinedPanose::Add(const TPanose& aPanose) {
  // cpSingle is skipped because Equals accepts cpSame alone; the ten digits still pass through
  // cpSingle on their own.
  if (fCombined == TCombinedProperty::cpNone) fCombined = TCombinedProperty::cpSame;
  else if (fCombined == TCombinedProperty::cpSame && !Equals(aPanose)) fCombined = TCombinedProperty::cpMultiple;
  ForEachDigit(*this, aPanose, [](TCombinedInteger& c, uint8_t v) { c.Add(v); });
}

bool TCombinedPanose::Equals(const TPanose& aPanose) const {
  if (fCombined != TCombinedProperty::cpSame) return false;
  bool all = true;
  ForEachDigit(*this, aPanose, [&](const TCombinedInteger& c, uint8_t v) { all = all && c.Equals(v); });
  return all;
}

bool TCombinedPanose::SameAs(const TCombinedPanose& aOther) const {
  return fCombined == aOther.fCombined && fFamilyType.SameAs(aOther.fFamilyType) &&
         fSerifStyle.SameAs(aOther.fSerifStyle) && fWeight.SameAs(aOther.fWeight) &&
         fProportion.SameAs(aOther.fProportion) && fContrast.SameAs(aOther.fContrast) &&
         fStrokeVariation.SameAs(aOther.fStrokeVariation) && fArmStyle.SameAs(aOther.fArmStyle) &&
         fLetterform.SameAs(aOther.fLetterform) && fMidline.SameAs(aOther.fMidline) &&
         fXHeight.SameAs(aOther.fXHeight);
}

// gotUnassigned is both a real value and the reset value, so fCombinedOTType has to be read to
// tell them apart.
void TCombinedGlyphProperties::AddOTType(TGlyphOpenTypeType aType) {
  if (fCombinedOTType == TCombinedProperty::cpNone) {
    fCombinedOTType = TCombinedProperty::cpSame;
    fOTType = aType;
  } else if (fCombinedOTType == TCombinedProperty::cpSame && aType != fOTType) {
    fCombinedOTType = TCombinedProperty::cpMultiple;
    fOTType = TGlyphOpenTypeType::gotUnassigned;
  }
}

void TCombinedMasterProperties::Clear(int aAxisCount) {
  *this = {};
  // The assignment above has emptied the list, so each entry here starts as cpNone; a negative
  // count gives no entries.
  fAxesLocation.resize(static_cast<size_t>(std::max(aAxisCount, 0)));
}

void TCombinedMasterProperties::AddAxisLocation(int aAxisIndex, double aValue) {
  AddLocation(fAxesLocation, aAxisIndex, aValue);
}

void TCombinedInstanceProperties::Clear(int aAxisCount) {
  *this = {};
  fAxesLocation.resize(static_cast<size_t>(std::max(aAxisCount, 0)));
}

void TCombinedInstanceProperties::AddAxisLocation(int aAxisIndex, double aValue) {
  AddLocation(fAxesLocation, aAxisIndex, aValue);
}

}  // namespace vf
