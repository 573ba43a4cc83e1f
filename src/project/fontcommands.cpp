// The controller's font, master, axis and instance commands: each builds one
// font-level action and runs it through the selection-action runner. The
// property changes first compare the new value with what the font, or its
// selected axes, axis values, masters or instances, already hold, and record
// nothing when the value would change nothing.
#include <memory>

#include "font/fontcontainer.h"
#include "fontdata/combinedproperties.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/namerecords.h"
#include "foundation/textconv.h"
#include "project/axisactions.h"
#include "project/fontactions.h"
#include "project/masteractions.h"
#include "project/metricsactions.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"
#include "variation/styleattributes.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

using P = TUniversalFontProperty;

// The function-local static is built on first use, so there is one wizard for the whole process,
// shared by all managers. It is returned by reference because SetAutoMetricsWizard assigns through
// it; until that happens it is default-constructed, which ShowAutoMetrics tests for.
TAutoMetricsWizard& AutoMetricsWizard() {
  static TAutoMetricsWizard wizard;
  return wizard;
}

// Both bounds are inclusive, and the test relies on the declaration order of the enumerators: a
// property declared outside the First and Last of its family would be sent to another family or to
// none.
bool InPropertyRange(P aProperty, P aFirst, P aLast) { return aProperty >= aFirst && aProperty <= aLast; }

// Builds the action through the manager's factory, lets aSetup fill its fields and runs it; the
// result is that of PerformSelectionAction. T has to be the class that the factory binds to aType.
// A wrong class and a missing action both leave typed null, and the dereference further down
// relies on RaiseError not returning.
template <class T, class TSetup>
bool RunFontCommand(TTrueTypeFontManager& aManager, TActionType aType, TSelectionTarget aTarget,
                    const std::string& aCaption, TSetup&& aSetup) {
  std::unique_ptr<TActionBase> action = aManager.CreateAction(aType, aTarget);
  T* typed = dynamic_cast<T*>(action.get());
  if (!typed) aManager.RaiseError("Unknown action type");
  aSetup(*typed);
  // An empty caption, passed as {} by most commands here, leaves the action the name it has by
  // itself.
  if (!aCaption.empty()) action->SetName(aCaption);
  // The action is passed by reference and destroyed when this function returns. Pointers to the
  // caller's objects that aSetup stored in it therefore have to stay valid only for the length of
  // the command.
  return aManager.PerformSelectionAction(*action);
}

// Picks the value field of aData that belongs to the property and compares it with the font. The
// caller has to have filled just that field: ValueFixed for the revision, ValueInteger for the
// dates, and so on.
bool SameFontValue(TFontContainer& aFont, const TChangedFontData& aData) {
  const TGlobalMetrics& m = aFont.GlobalMetrics();
  const P property = aData.FontProperty;
  // Name properties are settled here, before the switch, so they need no case below. Only the
  // default entry is compared, as a property change of a name concerns that entry; other languages
  // in the list have no influence.
  if (const TSingleNameList* list = FontNameList(aFont, property)) return list->GetDefaultName() == aData.ValueText;
  switch (property) {
    case P::ufpFontUnitsPerEm: return m.fUnitsPerEm == aData.ValueInteger;
    case P::ufpFontEmbedding: return m.fFontEmbedding == aData.ValueInteger;
    case P::ufpFontRevision: return m.fFontRevision.Equals(aData.ValueFixed);
    case P::ufpFontCreated: return m.fCreated == aData.ValueInteger;
    case P::ufpFontModified: return m.fModified == aData.ValueInteger;
    // The text is brought into the form of a stored tag before the comparison. It is cut to four
    // code points, not four bytes, so that a multi-byte character is not split: "ABCDE" becomes
    // "ABCD" and counts as unchanged in a font that already holds "ABCD".
    case P::ufpFontVendorID: {
      std::u32string text = Utf8ToUtf32(aData.ValueText);
      if (text.size() > 4) text.resize(4);
      return StringToTag(Utf32ToUtf8(text)) == m.fVendID;
    }
    // The four words form one value: a difference in a single word is enough to make it a change.
    case P::ufpFontUnicodeCharacterRanges:
      return m.fUnicodeRange1 == aData.ValueUnicodeRanges.Range1 && m.fUnicodeRange2 == aData.ValueUnicodeRanges.Range2 &&
             m.fUnicodeRange3 == aData.ValueUnicodeRanges.Range3 && m.fUnicodeRange4 == aData.ValueUnicodeRanges.Range4;
    case P::ufpFontCodePageRanges:
      return m.fCodePageRange1 == aData.ValueCodePageRanges.Range1 &&
             m.fCodePageRange2 == aData.ValueCodePageRanges.Range2;
    case P::ufpFontLastResort: return m.LastResort() == aData.ValueBoolean;
    case P::ufpFontDesignLanguages: return m.fDataDlng == aData.ValueText;
    case P::ufpFontSupportedLanguages: return m.fDataSlng == aData.ValueText;
    case P::ufpFontUseTypoMetrics: return m.fUseTypoMetrics == aData.ValueBoolean;
    // A property without a case counts as changed. The action then runs although it may change
    // nothing, which is the harmless direction: answering true here would make the property
    // impossible to set.
    default: return false;
  }
}

// Compares against the combination of the selected axes instead of visiting each axis. As in
// SameFontValue, a property without a case counts as changed.
bool SameAxesValue(const TCombinedAxisProperties& c, const TChangedFontData& aData) {
  switch (aData.FontProperty) {
    case P::ufpAxisTag: return c.fTag.IsUnchanged(aData.ValueText);
    case P::ufpAxisMapping: return c.fAxisMappings.IsUnchanged(aData.ValueText);
    case P::ufpAxisName: return c.fName.IsUnchanged(aData.ValueText);
    // ValueInteger is narrowed to 32 bits because the combined properties hold their integers in
    // that width.
    case P::ufpAxisOrdering: return c.fOrdering.Equals(static_cast<int32_t>(aData.ValueInteger));
    case P::ufpAxisHidden: return c.fAxisHidden.Equals(aData.ValueBoolean);
    case P::ufpAxisDiscrete: return c.fAxisDiscrete.Equals(aData.ValueBoolean);
    default: return false;
  }
}

// The numeric fields differ by property: minimum and maximum are read from ValueFixed and compared
// as raw fixed-point integers, whereas the default and linked values are read from ValueDouble. A
// caller that fills the wrong one gets a comparison with an unrelated number.
bool SameAxisValuesValue(const TCombinedAxisValueProperties& c, const TChangedFontData& aData) {
  switch (aData.FontProperty) {
    case P::ufpAxisValueFormat: return c.fFormat.Equals(static_cast<int32_t>(aData.ValueInteger));
    case P::ufpAxisValueAxis: return c.fAxisIndex.Equals(static_cast<int32_t>(aData.ValueInteger));
    case P::ufpAxisValueName: return c.fName.IsUnchanged(aData.ValueText);
    case P::ufpAxisValueMin: return c.fValueMin.Equals(aData.ValueFixed.Raw());
    case P::ufpAxisValueMax: return c.fValueMax.Equals(aData.ValueFixed.Raw());
    case P::ufpAxisValueDefault: return c.fValueDefault.Equals(aData.ValueDouble);
    case P::ufpAxisValueLinked: return c.fValueLinked.Equals(aData.ValueDouble);
    case P::ufpAxisValueElidable: return c.fElidable.Equals(aData.ValueBoolean);
    case P::ufpAxisValueOlderSiblingFont: return c.fOlderSiblingFont.Equals(aData.ValueBoolean);
    default: return false;
  }
}

// Maps a plain integer metric to its field in the combination, so that SameMastersValue needs one
// comparison for all of them. The pointer leads into c and is valid only as long as c. nullptr
// means that the property is no integer metric listed here; a new metric needs a case here, or
// setting it to its present value will still run an action.
const TCombinedInteger* MasterInteger(const TCombinedMasterProperties& c, P aProperty) {
  switch (aProperty) {
    case P::ufpMasterTypoAscender: return &c.fTypoAscender;
    case P::ufpMasterTypoDescender: return &c.fTypoDescender;
    case P::ufpMasterTypoLineGap: return &c.fTypoLineGap;
    case P::ufpMasterWinAscent: return &c.fWinAscent;
    case P::ufpMasterWinDescent: return &c.fWinDescent;
    case P::ufpMasterAscender: return &c.fAscender;
    case P::ufpMasterDescender: return &c.fDescender;
    case P::ufpMasterLineGap: return &c.fLineGap;
    case P::ufpMasterCapHeight: return &c.fCapHeight;
    case P::ufpMasterxHeight: return &c.fxHeight;
    case P::ufpMasterCaretOffset: return &c.fCaretOffset;
    case P::ufpMasterVertTypoAscender: return &c.fVertTypoAscender;
    case P::ufpMasterVertTypoDescender: return &c.fVertTypoDescender;
    case P::ufpMasterVertTypoLineGap: return &c.fVertTypoLineGap;
    case P::ufpMasterVertCaretOffset: return &c.fVertCaretOffset;
    case P::ufpMasterSubscriptXSize: return &c.fSubscriptXSize;
    case P::ufpMasterSubscriptYSize: return &c.fSubscriptYSize;
    case P::ufpMasterSubscriptXOffset: return &c.fSubscriptXOffset;
    case P::ufpMasterSubscriptYOffset: return &c.fSubscriptYOffset;
    case P::ufpMasterSuperscriptXSize: return &c.fSuperscriptXSize;
    case P::ufpMasterSuperscriptYSize: return &c.fSuperscriptYSize;
    case P::ufpMasterSuperscriptXOffset: return &c.fSuperscriptXOffset;
    case P::ufpMasterSuperscriptYOffset: return &c.fSuperscriptYOffset;
    case P::ufpMasterStrikeoutPosition: return &c.fStrikeoutPosition;
    case P::ufpMasterStrikeoutSize: return &c.fStrikeoutSize;
    case P::ufpMasterUnderlinePosition: return &c.fUnderlinePosition;
    case P::ufpMasterUnderlineThickness: return &c.fUnderlineThickness;
    default: return nullptr;
  }
}

// Index is the zero-based position of the axis whose coordinate changes. With three axes, 0 to 2
// are compared, while -1 and 3 give false and so leave the index to the action. The sign is tested
// first because a negative index cast to size_t would become a huge number.
bool SameAxisLocation(const std::vector<TCombinedDouble>& aLocations, const TChangedFontData& aData) {
  if (aData.Index < 0 || static_cast<size_t>(aData.Index) >= aLocations.size()) return false;
  return aLocations[static_cast<size_t>(aData.Index)].Equals(aData.ValueDouble);
}

// Handles the texts, flags, angles and slopes by their own cases and leaves the integer metrics to
// MasterInteger in the default branch.
bool SameMastersValue(const TCombinedMasterProperties& c, const TChangedFontData& aData) {
  const int32_t integer = static_cast<int32_t>(aData.ValueInteger);
  switch (aData.FontProperty) {
    case P::ufpMasterName: return c.fName.IsUnchanged(aData.ValueText);
    case P::ufpMasterIncludeMetrics: return c.fIncludeMetrics.Equals(aData.ValueBoolean);
    case P::ufpMasterLocation: return SameAxisLocation(c.fAxesLocation, aData);
    case P::ufpMasterItalicAngle: return c.fItalicAngle.Equals(aData.ValueDouble);
    case P::ufpMasterCaretSlope: return c.fCaretSlope.Equals(aData.ValueDouble);
    case P::ufpMasterVertCaretSlope: return c.fVertCaretSlope.Equals(aData.ValueDouble);
    case P::ufpMasterNote: return c.fNote.Equals(aData.ValueText);
    // Hinting is never compared, so each request to set it runs an action, even with the data the
    // masters already have.
    case P::ufpMasterHinting: return false;
    default:
      // A property that has no case above and no integer field either ends as changed.
      if (const TCombinedInteger* value = MasterInteger(c, aData.FontProperty)) return value->Equals(integer);
      return false;
  }
}

// The counterpart of MasterInteger for the texts of the instances: a pointer into c, or nullptr
// for a property that is no name. SameInstancesValue asks it last, after the properties with cases
// of their own.
const TCombinedName* InstanceName(const TCombinedInstanceProperties& c, P aProperty) {
  switch (aProperty) {
    case P::ufpInstanceName: return &c.fName;
    case P::ufpInstanceTypographicFamily: return &c.fNameTypographicFamily;
    case P::ufpInstanceTypographicSubfamily: return &c.fNameTypographicSubfamily;
    case P::ufpInstanceFontFamily: return &c.fNameFontFamily;
    case P::ufpInstanceFontSubfamily: return &c.fNameFontSubfamily;
    case P::ufpInstanceFullFontName: return &c.fNameFullFontName;
    case P::ufpInstanceVersion: return &c.fNameVersion;
    case P::ufpInstanceUniqueFontID: return &c.fNameUniqueFontID;
    case P::ufpInstancePostScript: return &c.fNamePostscript;
    case P::ufpInstanceWWSFamily: return &c.fNameWWSFamily;
    case P::ufpInstanceWWSSubfamily: return &c.fNameWWSSubfamily;
    case P::ufpInstancePostScriptCIDFindfontName: return &c.fNamePostScriptCIDFindfontName;
    case P::ufpInstanceCompatibleFull: return &c.fNameCompatibleFull;
    default: return nullptr;
  }
}

// Finds one digit of the PANOSE classification by its number, counted from 1 in the order of the
// standard: 1 is the family type, 10 the x-height. The order of the array therefore carries
// meaning and must not be rearranged. An index of 0 or 11 gives nullptr.
const TCombinedInteger* PanoseDigit(const TCombinedPanose& c, int32_t aIndex) {
  const TCombinedInteger* digits[] = {&c.fFamilyType, &c.fSerifStyle, &c.fWeight,  &c.fProportion, &c.fContrast,
                                      &c.fStrokeVariation, &c.fArmStyle, &c.fLetterform, &c.fMidline, &c.fXHeight};
  return aIndex >= 1 && aIndex <= 10 ? digits[aIndex - 1] : nullptr;
}

// Compares with the combination of the selected instances. Index has two meanings here: the axis
// position for a location, counted from 0, and the digit number for a PANOSE field, counted from
// 1.
bool SameInstancesValue(const TCombinedInstanceProperties& c, const TChangedFontData& aData) {
  const int32_t integer = static_cast<int32_t>(aData.ValueInteger);
  switch (aData.FontProperty) {
    case P::ufpInstanceInclude: return c.fInclude.Equals(aData.ValueBoolean);
    case P::ufpInstanceLocation: return SameAxisLocation(c.fAxesLocation, aData);
    case P::ufpInstanceWeightClass: return c.fWeightClass.Equals(integer);
    case P::ufpInstanceWidthClass: return c.fWidthClass.Equals(integer);
    // The whole classification is compared at once here, while the next case looks at a single
    // digit and ignores the other nine.
    case P::ufpInstancePanose: return c.fPanose.Equals(aData.ValuePanose);
    case P::ufpInstancePanoseField: {
      const TCombinedInteger* digit = PanoseDigit(c.fPanose, aData.Index);
      // An index outside 1 to 10 yields no digit and counts as changed, in the same way as an axis
      // index out of range.
      return digit && digit->Equals(integer);
    }
    case P::ufpInstanceFamilyClassification: {
      // Class and subclass travel in the first two range words, as the
      // action reads them; a subclass of -1 keeps the instances' subclasses.
      const int32_t main = static_cast<int32_t>(aData.ValueUnicodeRanges.Range1);
      // The cast to a signed integer is what lets the -1 be recognized again after its way through
      // a range word.
      const int32_t sub = static_cast<int32_t>(aData.ValueUnicodeRanges.Range2);
      // The combined class has to hold one value before its parts are compared. For instances of
      // class 8, subclass 2, a request for 8 with -1 is unchanged because only the class counts,
      // whereas 8 with 5 differs in the subclass and is a change.
      return HoldsOneValue(c.fFamilyClass.fCombined) && c.fFamilyClass.fMain.Equals(main) &&
             (sub == -1 || c.fFamilyClass.fSub.Equals(sub));
    }
    default:
      if (const TCombinedName* name = InstanceName(c, aData.FontProperty)) return name->IsUnchanged(aData.ValueText);
      return false;
  }
}

}  // namespace

// --- property changes

bool TTrueTypeFontManager::FontPropertyUnchanged(const TChangedFontData& aData) {
  // Finds the family by the range of the property and asks the matching comparison. The
  // collections are combined anew on each call, so the answer holds for the selection and the
  // values of this moment.
  TFontContainer& font = *fFontContainer;
  const P property = aData.FontProperty;
  if (InPropertyRange(property, P::ufpFontFirst, P::ufpFontLast)) {
    // The bounds pass the inclusive range test although they are treated as no real property. They
    // are answered here, before FontNameList and the global metrics are consulted.
    if (property == P::ufpFontFirst || property == P::ufpFontLast) return false;
    return SameFontValue(font, aData);
  }
  if (InPropertyRange(property, P::ufpAxisFirst, P::ufpAxisLast))
    return SameAxesValue(font.VariationAxes().CalcCombinedProperties(), aData);
  if (InPropertyRange(property, P::ufpAxisValueFirst, P::ufpAxisValueLast))
    return SameAxisValuesValue(font.StyleAttributes().StatAxisValues.CalcCombinedProperties(), aData);
  if (InPropertyRange(property, P::ufpMasterFirst, P::ufpMasterLast))
    return SameMastersValue(font.FontMasters().CalcCombinedProperties(), aData);
  if (InPropertyRange(property, P::ufpInstanceFirst, P::ufpInstanceLast))
    return SameInstancesValue(font.VarInstances().CalcCombinedProperties(), aData);
  // A property of no family has nothing that could change. ActionFontPropertyChange turns such a
  // property away before it gets here.
  return true;
}

// Creates the action for the type and hands it the new value. The casts find out which of the five
// classes the factory delivered, as each declares its own fChangedFontData. There is no comparison
// with the present value here; a caller that wants to avoid empty undo steps has to make it first.
bool TTrueTypeFontManager::RunPropertyChange(TActionType aActionType, const TChangedFontData& aData) {
  std::unique_ptr<TActionBase> action = CreateAction(aActionType, TSelectionTarget::stFont);
  if (auto* font = dynamic_cast<TActionFontPropertyChange*>(action.get())) font->fChangedFontData = aData;
  else if (auto* axes = dynamic_cast<TActionFontAxesPropertyChange*>(action.get())) axes->fChangedFontData = aData;
  else if (auto* values = dynamic_cast<TActionFontAxisValuesPropertyChange*>(action.get()))
    values->fChangedFontData = aData;
  else if (auto* masters = dynamic_cast<TActionFontMastersPropertyChange*>(action.get()))
    masters->fChangedFontData = aData;
  else if (auto* instances = dynamic_cast<TActionFontInstancesPropertyChange*>(action.get()))
    instances->fChangedFontData = aData;
  else
    RaiseError("Unknown action type");
  return PerformSelectionAction(*action);
}

// Entry point for changing one property of the font or of the selected items. It returns false
// without creating an action when the property belongs to no family or the value is already there.
bool TTrueTypeFontManager::ActionFontPropertyChange(const TChangedFontData& aChangedFontData) {
  const P property = aChangedFontData.FontProperty;
  TActionType type;
  // The ranges have to match those in FontPropertyUnchanged. A family added only here would get
  // the answer true from there, and its changes would be dropped silently.
  if (InPropertyRange(property, P::ufpFontFirst, P::ufpFontLast)) type = TActionType::atFontPropertyChange;
  else if (InPropertyRange(property, P::ufpAxisFirst, P::ufpAxisLast)) type = TActionType::atFontAxesPropertyChange;
  else if (InPropertyRange(property, P::ufpAxisValueFirst, P::ufpAxisValueLast))
    type = TActionType::atFontAxisValuesPropertyChange;
  else if (InPropertyRange(property, P::ufpMasterFirst, P::ufpMasterLast)) type = TActionType::atFontMastersPropertyChange;
  else if (InPropertyRange(property, P::ufpInstanceFirst, P::ufpInstanceLast))
    type = TActionType::atFontInstancesPropertyChange;
  else
    return false;
  // The comparison comes before the action is created, so an unchanged value leaves no trace in
  // the undo history.
  if (FontPropertyUnchanged(aChangedFontData)) return false;
  return RunPropertyChange(type, aChangedFontData);
}

// Runs the replacement of a whole localized list. One class serves the font itself and another the
// four collections, which is why two casts cover five action types.
bool TTrueTypeFontManager::RunSingleName(TActionType aActionType, TUniversalFontProperty aFontProperty,
                                         const TSingleNameList& aSingleNameList) {
  std::unique_ptr<TActionBase> action = CreateAction(aActionType, TSelectionTarget::stFont);
  if (auto* font = dynamic_cast<TActionFontSetSingleName*>(action.get())) {
    font->fFontProperty = aFontProperty;
    // Only the address is stored, not a copy. This works because the action is run and destroyed
    // before this method returns, while the caller's list still exists.
    font->fSingleNameList = &aSingleNameList;
  } else if (auto* items = dynamic_cast<TActionFontItemsSetSingleName*>(action.get())) {
    items->fFontProperty = aFontProperty;
    items->fSingleNameList = &aSingleNameList;
  } else {
    RaiseError("Unknown action type");
  }
  return PerformSelectionAction(*action);
}

// Chooses the action type by property family like ActionFontPropertyChange, but compares nothing:
// setting a list equal to the present one still runs an action.
bool TTrueTypeFontManager::ActionFontSetSingleName(TUniversalFontProperty aFontProperty,
                                                   const TSingleNameList& aSingleNameList) {
  TActionType type;
  if (InPropertyRange(aFontProperty, P::ufpFontFirst, P::ufpFontLast)) type = TActionType::atFontSetSingleName;
  else if (InPropertyRange(aFontProperty, P::ufpAxisFirst, P::ufpAxisLast)) type = TActionType::atFontAxesSetSingleName;
  else if (InPropertyRange(aFontProperty, P::ufpAxisValueFirst, P::ufpAxisValueLast))
    type = TActionType::atFontAxisValuesSetSingleName;
  else if (InPropertyRange(aFontProperty, P::ufpMasterFirst, P::ufpMasterLast)) type = TActionType::atFontMastersSetSingleName;
  else if (InPropertyRange(aFontProperty, P::ufpInstanceFirst, P::ufpInstanceLast))
    type = TActionType::atFontInstancesSetSingleName;
  else
    return false;
  return RunSingleName(type, aFontProperty, aSingleNameList);
}

// --- axes and axis values

bool TTrueTypeFontManager::ActionFontAxesAdd(const TTag& aAxisTag) {
  // Tags shorter than four characters are filled up, so trailing spaces and zero characters are
  // removed for the caption: "wght" gives "Add Axis wght", "AB" with two spaces gives "Add Axis
  // AB", and a tag of nothing but filling gives "Add Custom Axis".
  std::string characters = aAxisTag.ToString();
  while (!characters.empty() && (characters.back() == ' ' || characters.back() == '\0')) characters.pop_back();
  const std::string caption = characters.empty() ? "Add Custom Axis" : "Add Axis " + characters;
  // The action receives the tag as it came in; the trimmed text serves the caption alone.
  return RunFontCommand<TActionFontAxesAdd>(*this, TActionType::atFontAxesAdd, TSelectionTarget::stFont, caption,
                                            [&](TActionFontAxesAdd& a) { a.fAxisTag = aAxisTag; });
}

bool TTrueTypeFontManager::ActionFontAxesAddGlobal() {
  // Uses the same action type as ActionFontAxesAdd; fIsGlobal makes the difference. The tag keeps
  // its initial value, so the caption is given explicitly.
  return RunFontCommand<TActionFontAxesAdd>(*this, TActionType::atFontAxesAdd, TSelectionTarget::stFont,
                                            "Add Global Axis", [](TActionFontAxesAdd& a) { a.fIsGlobal = true; });
}

bool TTrueTypeFontManager::ActionFontAxesDelete() {
  // The action needs no fields from the caller, so it can be created and run by its type alone.
  // The other commands without parameters of their own do the same.
  return PerformActionByType(TActionType::atFontAxesDelete, TSelectionTarget::stFont);
}

bool TTrueTypeFontManager::ActionFontAxisMove(TOrderAction aOrderAction) {
  return RunFontCommand<TActionFontAxisOrder>(*this, TActionType::atFontAxisOrder, TSelectionTarget::stFont, {},
                                              [&](TActionFontAxisOrder& a) { a.fOrderAction = aOrderAction; });
}

bool TTrueTypeFontManager::ActionFontAxisValuesAdd(int32_t aFormat) {
  return RunFontCommand<TActionFontAxisValuesAdd>(*this, TActionType::atFontAxisValuesAdd, TSelectionTarget::stFont,
                                                  {}, [&](TActionFontAxisValuesAdd& a) { a.fFormat = aFormat; });
}

bool TTrueTypeFontManager::ActionFontAxisValuesDelete() {
  return PerformActionByType(TActionType::atFontAxisValuesDelete, TSelectionTarget::stFont);
}

bool TTrueTypeFontManager::ActionFontAxisValuesGenerate(bool aFromInstances) {
  return RunFontCommand<TActionFontAxisValuesGenerate>(
      *this, TActionType::atFontAxisValuesGenerate, TSelectionTarget::stFont, {},
      [&](TActionFontAxisValuesGenerate& a) { a.fFromInstances = aFromInstances; });
}

bool TTrueTypeFontManager::ActionFontAxisValuesMultiAdd(int32_t aStatAxisValueIndex, const TVariationAxis& aAxis,
                                                        double aValue) {
  // Adding, changing and deleting share one action class. The cast in RunFontCommand therefore
  // can't tell them apart, and the action type passed here is what selects the operation.
  return RunFontCommand<TActionFontAxisValuesMultiGeneric>(*this, TActionType::atFontAxisValuesMultiAdd,
                                                           TSelectionTarget::stFont, {},
                                                           [&](TActionFontAxisValuesMultiGeneric& a) {
                                                             a.fStatAxisValueIndex = aStatAxisValueIndex;
                                                             // The axis is handed over as its position in the
                                                             // collection, taken at this moment, not as a
                                                             // reference to the object.
                                                             a.fAxisIndex = aAxis.ItemIndex();
                                                             a.fValue = aValue;
                                                           });
}

bool TTrueTypeFontManager::ActionFontAxisValuesMultiChange(int32_t aStatAxisValueIndex, const TVariationAxis& aAxis,
                                                           double aValue) {
  // Fills the same three fields as ActionFontAxisValuesMultiAdd; only the action type differs.
  return RunFontCommand<TActionFontAxisValuesMultiGeneric>(*this, TActionType::atFontAxisValuesMultiChange,
                                                           TSelectionTarget::stFont, {},
                                                           [&](TActionFontAxisValuesMultiGeneric& a) {
                                                             a.fStatAxisValueIndex = aStatAxisValueIndex;
                                                             a.fAxisIndex = aAxis.ItemIndex();
                                                             a.fValue = aValue;
                                                           });
}

bool TTrueTypeFontManager::ActionFontAxisValuesMultiDelete(int32_t aStatAxisValueIndex) {
  // Deleting needs only the index of the axis value; the axis index and the value stay as the
  // action initialized them.
  return RunFontCommand<TActionFontAxisValuesMultiGeneric>(
      *this, TActionType::atFontAxisValuesMultiDelete, TSelectionTarget::stFont, {},
      [&](TActionFontAxisValuesMultiGeneric& a) { a.fStatAxisValueIndex = aStatAxisValueIndex; });
}

// --- masters

bool TTrueTypeFontManager::ActionFontMastersAdd(TFontContainer* aFontContainer, TFontMaster* aFontMaster,
                                                const TVarTuple* aTuple) {
  // The source font, the source master and the tuple are passed on as plain pointers and remain
  // the caller's; they have to live until the command returns.
  return RunFontCommand<TActionFontMastersAdd>(*this, TActionType::atFontMastersAdd, TSelectionTarget::stFont, {},
                                               [&](TActionFontMastersAdd& a) {
                                                 a.fFontContainerSrc = aFontContainer;
                                                 a.fFontMasterSrc = aFontMaster;
                                                 a.fTuple = aTuple;
                                               });
}

bool TTrueTypeFontManager::ActionFontMastersDelete() {
  return PerformActionByType(TActionType::atFontMastersDelete, TSelectionTarget::stFont);
}

bool TTrueTypeFontManager::ActionFontMastersSetAsDefault() {
  return PerformActionByType(TActionType::atFontMastersSetAsDefault, TSelectionTarget::stFont);
}

bool TTrueTypeFontManager::ActionFontMastersCalc(TCalcProperty aCalcProperty) {
  return RunFontCommand<TActionFontMastersCalc>(*this, TActionType::atFontMastersCalc, TSelectionTarget::stFont, {},
                                                [&](TActionFontMastersCalc& a) { a.fCalcProperty = aCalcProperty; });
}

bool TTrueTypeFontManager::ActionFontMastersAddLayer(TFontMaster* aFontMaster) {
  // The layer commands, this one and the three that follow, run with the glyphs as their target,
  // unlike the other master commands, which address the font.
  return RunFontCommand<TActionFontMastersAddLayer>(*this, TActionType::atFontMastersAddLayer,
                                                    TSelectionTarget::stGlyphs, {},
                                                    [&](TActionFontMastersAddLayer& a) { a.fFontMaster = aFontMaster; });
}

bool TTrueTypeFontManager::ActionFontMastersDeleteLayer() {
  return PerformActionByType(TActionType::atFontMastersDeleteLayer, TSelectionTarget::stGlyphs);
}

bool TTrueTypeFontManager::ActionFontMastersInterpolate() {
  return PerformActionByType(TActionType::atFontMastersInterpolate, TSelectionTarget::stGlyphs);
}

bool TTrueTypeFontManager::ActionFontMastersMakeCompatible() {
  return PerformActionByType(TActionType::atFontMastersMakeCompatible, TSelectionTarget::stGlyphs);
}

// --- instances

bool TTrueTypeFontManager::ActionFontInstancesAdd(const TBaseLayer& aLayer) {
  return RunFontCommand<TActionFontInstancesAdd>(
      *this, TActionType::atFontInstancesAdd, TSelectionTarget::stFont, {}, [&](TActionFontInstancesAdd& a) {
        // The coordinates are written straight into the object that fCoordinates of the action
        // points to, so the action has to provide that object before the setup runs. The layer's
        // tuple is converted through the axes of this manager's font.
        fFontContainer->VariationAxes().SetCoordinates(*a.fCoordinates, aLayer.GetTuple(), false);
      });
}

bool TTrueTypeFontManager::ActionFontInstancesDelete() {
  return PerformActionByType(TActionType::atFontInstancesDelete, TSelectionTarget::stFont);
}

bool TTrueTypeFontManager::ActionFontInstancesGenerate() {
  return PerformActionByType(TActionType::atFontInstancesGenerate, TSelectionTarget::stFont);
}

// --- gasp ranges

bool TTrueTypeFontManager::ActionFontGaspRangeAdd(int32_t aRangeMaxPPEM, int32_t aRangeGaspBehavior) {
  // The four gasp commands share one action type and one class; fRangeAction tells the action
  // which of them is meant. Adding leaves fRangeIndex alone, since there is no existing range to
  // name.
  return RunFontCommand<TActionFontMastersGaspRange>(*this, TActionType::atFontGaspRange, TSelectionTarget::stFont, {},
                                                     [&](TActionFontMastersGaspRange& a) {
                                                       a.fRangeAction = TRangeAction::raAdd;
                                                       a.fRangeMaxPPEM = aRangeMaxPPEM;
                                                       a.fRangeGaspBehavior = aRangeGaspBehavior;
                                                     });
}

bool TTrueTypeFontManager::ActionFontGaspRangeChange(int32_t aIndex, int32_t aRangeMaxPPEM,
                                                     int32_t aRangeGaspBehavior) {
  return RunFontCommand<TActionFontMastersGaspRange>(*this, TActionType::atFontGaspRange, TSelectionTarget::stFont, {},
                                                     [&](TActionFontMastersGaspRange& a) {
                                                       a.fRangeAction = TRangeAction::raChange;
                                                       // Only a change names a range by its index. The
                                                       // limit and the behavior are both overwritten, so a
                                                       // caller that wants to alter one has to pass the
                                                       // present value of the other.
                                                       a.fRangeIndex = aIndex;
                                                       a.fRangeMaxPPEM = aRangeMaxPPEM;
                                                       a.fRangeGaspBehavior = aRangeGaspBehavior;
                                                     });
}

bool TTrueTypeFontManager::ActionFontGaspRangeDelete() {
  // Sets nothing but the kind of operation, so the range index, limit and behavior keep their
  // initial values in the action.
  return RunFontCommand<TActionFontMastersGaspRange>(
      *this, TActionType::atFontGaspRange, TSelectionTarget::stFont, {},
      [](TActionFontMastersGaspRange& a) { a.fRangeAction = TRangeAction::raDelete; });
}

bool TTrueTypeFontManager::ActionFontGaspRangesGenerate() {
  return RunFontCommand<TActionFontMastersGaspRange>(
      *this, TActionType::atFontGaspRange, TSelectionTarget::stFont, {},
      [](TActionFontMastersGaspRange& a) { a.fRangeAction = TRangeAction::raGenerate; });
}

// --- metrics

bool TTrueTypeFontManager::ActionFontAutoMetrics(bool aWholeFont, TSelectionTarget aApplyTo,
                                                 TAutoMetricsOption aAutoMetricsOption,
                                                 const TAutoMetricsData& aAutoMetricsData) {
  // The action is created for font and glyphs together whatever aApplyTo says; aApplyTo travels as
  // a field for the action to read and does not alter the target given to the factory.
  return RunFontCommand<TActionFontAutoMetrics>(*this, TActionType::atFontAutoMetrics, TSelectionTarget::stFontGlyphs,
                                                {}, [&](TActionFontAutoMetrics& a) {
                                                  a.fWholeFont = aWholeFont;
                                                  a.fApplyTo = aApplyTo;
                                                  a.fAutoMetricsOption = aAutoMetricsOption;
                                                  a.fAutoMetricsData = aAutoMetricsData;
                                                });
}

bool TTrueTypeFontManager::ActionFontOpticalMetrics(TSelectionTarget, const TCharMetricsObjectList& aCharMetricsList) {
  // The list is borrowed by address, so it has to stay unchanged and alive until the command
  // returns.
  return RunFontCommand<TActionFontOpticalMetrics>(
      *this, TActionType::atFontOpticalMetrics, TSelectionTarget::stFontGlyphs, {},
      [&](TActionFontOpticalMetrics& a) { a.fCharMetricsList = &aCharMetricsList; });
}

// Asks the wizard for the settings and runs the automatic metrics with them. False can mean that
// no wizard is set, that the wizard returned false or that the action reported false; the caller
// can't tell these apart.
bool TTrueTypeFontManager::ShowAutoMetrics() {
  const TAutoMetricsWizard& wizard = AutoMetricsWizard();
  if (!wizard) {
    // The message is shown only if the application has set the hook; without it the command ends
    // silently with false.
    if (const auto& showError = FontDocumentHooks().fShowError)
      showError("The automatic metrics wizard is not available.");
    return false;
  }
  TAutoMetricsChoice choice;
  // The wizard fills choice through the reference. When it returns false, nothing of choice is
  // used and no action is created.
  if (!wizard(*this, choice)) return false;
  // Optical metrics cover the whole font even if AllGlyphs is false; with another option AllGlyphs
  // alone decides.
  const bool wholeFont = choice.Option == TAutoMetricsOption::amoOpticalMetrics || choice.AllGlyphs;
  return ActionFontAutoMetrics(wholeFont, choice.Target, choice.Option, choice.Data);
}

// Replaces the wizard for all managers at once. Setting an empty one takes it away again, and
// ShowAutoMetrics then reports it as not available.
void TTrueTypeFontManager::SetAutoMetricsWizard(TAutoMetricsWizard aWizard) { AutoMetricsWizard() = std::move(aWizard); }

}  // namespace vf
