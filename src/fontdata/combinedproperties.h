// The combined values of a multi-selection: the property panels fold the values
// of every selected glyph, layer, master, instance or axis into these records
// one by one, and show one value when all agree or "several values" otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/geometryhelpers.h"

namespace vf {

class TSingleNameList;
class TTagObject;

// cpNone before any value, cpSingle after one, cpSame after several equal ones,
// cpMultiple once two differed.
enum class TCombinedProperty : uint8_t { cpNone, cpSingle, cpSame, cpMultiple };

inline bool HoldsOneValue(TCombinedProperty aState) {
  return aState == TCombinedProperty::cpSingle || aState == TCombinedProperty::cpSame;
}

// The common merge: the first value makes the state cpSingle; after that an
// equal value makes it cpSame and a different one cpMultiple, which stays.
inline void MergeState(TCombinedProperty& aState, bool aEqual) {
  switch (aState) {
    case TCombinedProperty::cpNone: aState = TCombinedProperty::cpSingle; break;
    case TCombinedProperty::cpSingle:
    case TCombinedProperty::cpSame: aState = aEqual ? TCombinedProperty::cpSame : TCombinedProperty::cpMultiple; break;
    case TCombinedProperty::cpMultiple: break;
  }
}

// A simple value: the first value is kept; a different one (compared exactly,
// doubles too) resets it.
template <class T>
struct TCombinedValue {
  TCombinedProperty fCombined = TCombinedProperty::cpNone;
  T fValue{};

  void Clear() { *this = {}; }
  void Add(const T& aValue) {
    if (fCombined == TCombinedProperty::cpNone) fValue = aValue;
    MergeState(fCombined, aValue == fValue);
    if (fCombined == TCombinedProperty::cpMultiple) fValue = T{};
  }
  bool Equals(const T& aValue) const {
    if (!HoldsOneValue(fCombined)) return false;
    if constexpr (std::is_floating_point_v<T>) return FuzzyEqual(fValue, aValue);
    else return fValue == aValue;
  }
  bool SameAs(const TCombinedValue& aOther) const {
    return fCombined == aOther.fCombined && fValue == aOther.fValue;
  }
};

struct TCombinedString : TCombinedValue<std::string> {
  // Leaving a "several values" field empty changes nothing.
  bool IsUnchanged(const std::string& aText) const {
    if (fCombined == TCombinedProperty::cpMultiple && aText.empty()) return true;
    return Equals(aText);
  }
};
using TCombinedInteger = TCombinedValue<int32_t>;
using TCombinedBoolean = TCombinedValue<bool>;
using TCombinedDouble = TCombinedValue<double>;  // Equals within 1e-7

struct TCombinedFixed : TCombinedValue<TFixedRec> {
  // aRaw is the 16.16 value.
  void Add(uint32_t aRaw) { TCombinedValue::Add(TFixedRec::FromRaw(aRaw)); }
  bool Equals(uint32_t aRaw) const { return TCombinedValue::Equals(TFixedRec::FromRaw(aRaw)); }
};

// A localized name: its default (1033) text is combined; a name that has
// translations never counts as shared by several items.
struct TCombinedName {
  TCombinedProperty fCombined = TCombinedProperty::cpNone;
  bool fHasDefault = false;
  std::string fValue;
  int32_t fNonDefaultCount = 0;

  void Clear() { *this = {}; }
  void Add(const TSingleNameList& aList);
  bool Equals(const std::string& aText) const { return HoldsOneValue(fCombined) && fValue == aText; }
  bool IsUnchanged(const std::string& aText) const {
    if (fCombined == TCombinedProperty::cpMultiple && aText.empty()) return true;
    return Equals(aText);
  }
};

struct TCombinedTag {
  TCombinedProperty fTag = TCombinedProperty::cpNone;
  TTagType fTagType = TTagType::ttNone;
  TAlphaColor fTagColor = 0xFF000000;
  int32_t fTagIndex = -1;

  void Clear() { *this = {}; }
  void Add(const TTagObject& aTagObject);
};

// Class and subclass (the OS/2 family class).
struct TCombinedPair {
  TCombinedProperty fCombined = TCombinedProperty::cpNone;
  TCombinedInteger fMain, fSub;

  void Clear() { *this = {}; }
  void Add(int32_t aMain, int32_t aSub);
  bool Equals(int32_t aMain, int32_t aSub) const {
    return HoldsOneValue(fCombined) && fMain.Equals(aMain) && fSub.Equals(aSub);
  }
};

// A metric's expression text and its value.
struct TCombinedPairStringInteger {
  TCombinedProperty fCombined = TCombinedProperty::cpNone;
  TCombinedString fValStr;
  TCombinedInteger fValInt;

  void Clear() { *this = {}; }
  void Add(const std::string& aText, int32_t aValue);
  bool Equals(const std::string& aText, int32_t aValue) const {
    return HoldsOneValue(fCombined) && fValStr.Equals(aText) && fValInt.Equals(aValue);
  }
  bool StringEquals(const std::string& aText) const { return fValStr.Equals(aText); }
  bool SameAs(const TCombinedPairStringInteger& aOther) const {
    return fCombined == aOther.fCombined && fValStr.SameAs(aOther.fValStr) && fValInt.SameAs(aOther.fValInt);
  }
};

struct TCombinedPanose {
  TCombinedProperty fCombined = TCombinedProperty::cpNone;
  TCombinedInteger fFamilyType, fSerifStyle, fWeight, fProportion, fContrast, fStrokeVariation, fArmStyle,
      fLetterform, fMidline, fXHeight;

  void Clear() { *this = {}; }
  // The first PANOSE makes the state cpSame at once.
  void Add(const TPanose& aPanose);
  bool Equals(const TPanose& aPanose) const;
  bool SameAs(const TCombinedPanose& aOther) const;
};

struct TCombinedGlyphProperties {
  TCombinedBoolean fInterpolated;
  TCombinedProperty fCombinedOTType = TCombinedProperty::cpNone;
  TGlyphOpenTypeType fOTType = TGlyphOpenTypeType::gotUnassigned;
  TCombinedTag fTagGlyph, fTagLayer;
  TCombinedInteger fOTComp;
  TCombinedString fNote;
  TCombinedPairStringInteger fLSB, fRSB, fAW, fTSB, fBSB, fAH;

  void Clear() { *this = {}; }
  void AddOTType(TGlyphOpenTypeType aType);
};

struct TCombinedMasterProperties {
  TCombinedBoolean fInterpolated;
  TCombinedString fName;
  TCombinedBoolean fIncludeMetrics;
  std::vector<TCombinedDouble> fAxesLocation;
  TCombinedInteger fTypoAscender, fTypoDescender, fTypoLineGap, fWinAscent, fWinDescent, fVertTypoAscender,
      fVertTypoDescender, fVertTypoLineGap, fCapHeight, fxHeight;
  TCombinedDouble fCaretSlope;
  TCombinedInteger fCaretOffset;
  TCombinedDouble fVertCaretSlope;
  TCombinedInteger fVertCaretOffset, fSubscriptXSize, fSubscriptYSize, fSubscriptXOffset, fSubscriptYOffset,
      fSuperscriptXSize, fSuperscriptYSize, fSuperscriptXOffset, fSuperscriptYOffset, fStrikeoutSize,
      fStrikeoutPosition, fUnderlineThickness, fUnderlinePosition;
  TCombinedInteger fGaspRange0, fGaspRange1, fGaspRange2, fGaspRange3, fGaspRange4, fGaspRange5, fGaspRange6,
      fGaspRange7, fGaspRange8, fGaspRange9;
  TCombinedInteger fAscender, fDescender, fLineGap;
  TCombinedDouble fItalicAngle;
  TCombinedString fNote;

  // Resets every field and holds one cleared location entry per axis.
  void Clear(int aAxisCount);
  // Grows the locations to aAxisIndex + 1 entries when shorter, then merges aValue.
  void AddAxisLocation(int aAxisIndex, double aValue);
};

struct TCombinedInstanceProperties {
  TCombinedBoolean fInclude;
  std::vector<TCombinedDouble> fAxesLocation;
  TCombinedName fName, fNamePostscript, fNameTypographicFamily, fNameTypographicSubfamily, fNameFontFamily,
      fNameFontSubfamily, fNameUniqueFontID, fNameFullFontName, fNameVersion, fNameWWSFamily, fNameWWSSubfamily,
      fNamePostScriptCIDFindfontName, fNameCompatibleFull;
  TCombinedInteger fWeightClass, fWidthClass;
  TCombinedPanose fPanose;
  TCombinedPair fFamilyClass;

  void Clear(int aAxisCount);
  void AddAxisLocation(int aAxisIndex, double aValue);
};

struct TCombinedAxisProperties {
  TCombinedString fTag;
  TCombinedName fName;
  TCombinedInteger fOrdering;
  TCombinedBoolean fAxisUse, fAxisHidden, fAxisDiscrete;
  TCombinedString fAxisMappings;

  void Clear() { *this = {}; }
};

struct TCombinedAxisValueProperties {
  TCombinedInteger fFormat;
  TCombinedName fName;
  TCombinedInteger fAxisIndex;
  TCombinedFixed fValueMin;
  TCombinedDouble fValueDefault;
  TCombinedFixed fValueMax;
  TCombinedDouble fValueLinked;
  TCombinedBoolean fElidable, fOlderSiblingFont;

  void Clear() { *this = {}; }
};

}  // namespace vf
