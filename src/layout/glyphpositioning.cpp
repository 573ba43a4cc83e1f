#include "layout/glyphpositioning.h"

#include <algorithm>
#include <cmath>

// Only the glyph's declaration is used: the pointer conversion to the
// interface it implements, no code of the font library.
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "fontdata/gposvalues.h"
#include "fontdata/lookuptypes.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "fontdata/glyphnames.h"
#include "foundation/unicodereferencedata.h"
#include "layout/featuresetlookup.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/opentypefeature.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

// --- TGlyphPositioning

TGlyphPositioning::TGlyphPositioning(TScriptSegment* aScriptSegment, int32_t aOriginalCodepoint,
                                     TSmartChar* aSmartChar, const TBaseLayer* aLayer, TGlyphContainer* aGlyph)
    : fScriptSegment(aScriptSegment), fGlyph(aGlyph) {
  Init(aOriginalCodepoint, aSmartChar, aLayer);
}

TGlyphPositioning::TGlyphPositioning(TScriptSegment* aScriptSegment, const TGlyphPositioning& aOrg,
                                     const TBaseLayer* aLayer, TGlyphContainer* aGlyph)
    : fScriptSegment(aScriptSegment), fGlyph(aGlyph) {
  ILayoutFont* font = aScriptSegment ? aScriptSegment->Font() : nullptr;
  Init(font && aGlyph ? font->GlyphPreferredCodePoint(aGlyph) : -1, aOrg.fSmartChar, aLayer);
  fOriginalGeneralCategory = aOrg.fOriginalGeneralCategory;
  fJoiningType = aOrg.fJoiningType;
  fBidiClass = aOrg.fBidiClass;
  fTextIndex = aOrg.fTextIndex;
}

TGlyphPositioning::TGlyphPositioning() = default;
TGlyphPositioning::~TGlyphPositioning() = default;

void TGlyphPositioning::Init(int32_t aOriginalCodepoint, TSmartChar* aSmartChar, const TBaseLayer* aLayer) {
  // A new record counts as part of the matched sequence.
  if (fScriptSegment) fSequenceMark = fScriptSegment->SequenceGeneration();
  fSmartChar = aSmartChar;
  if (aSmartChar) aSmartChar->fDestination = this;
  fOriginalCodepoint = aOriginalCodepoint;
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  if (font && fGlyph)
    if (TGlyphLayers* layers = font->GlyphLayers(fGlyph)) fInstanceObject = layers->InstanceNeededEx(aLayer);
  fUnicodeMapping = aOriginalCodepoint >= 0 ? UnicodeNames().UnicodeCodePointInfo(aOriginalCodepoint) : nullptr;
  fBidiClass = fUnicodeMapping ? fUnicodeMapping->BidiClass : TBidiClass::bcUnknown;
  fOriginalGeneralCategory = fUnicodeMapping ? fUnicodeMapping->GeneralCategory : TGeneralCategory::gcUnassigned;
  fOrgOTTypeUsed = font && fGlyph ? font->GlyphOTTypeUsed(fGlyph) : TGlyphOpenTypeType::gotUnassigned;
  fOTType = fOrgOTTypeUsed;
  const TUnicodeArabicShapingEntries& joining = ArabicShapingEntries();
  if (joining.Count() > 0) {
    fJoiningType = joining.GetArabicShapingEntry(aOriginalCodepoint);
    if (fJoiningType == TOpenTypeJoiningTypes::OTJTUndefined) {
      const TGeneralCategory c = fOriginalGeneralCategory;
      fJoiningType = c == TGeneralCategory::gcNonspacingMark || c == TGeneralCategory::gcEnclosingMark ||
                             c == TGeneralCategory::gcFormat
                         ? TOpenTypeJoiningTypes::OTJTTransparent
                         : TOpenTypeJoiningTypes::OTJTNonJoining;
    }
  }
  if (TBaseGlyphLayer* layer = Layer()) {
    const TOutlineMetrics& m = layer->Metrics();
    fXPlacementVal = -static_cast<int32_t>(Round(m.HorizontalOffset()));
    fLeftSideBearing = m.IntValueLSB();
    fFontAdvance = m.IntValueAW();
  }
  if (IsLineBreak() || fOrgOTTypeUsed == TGlyphOpenTypeType::gotMark) fFontAdvance = 0;
  fIncludeGSUB = true;
}

void TGlyphPositioning::ReplaceGlyph(TGlyphContainer* aGlyph, const TBaseLayer* aLayer) {
  fGlyph = aGlyph;
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  if (!font || !aGlyph) return;
  // Category, joining type and direction stay those of the text.
  fInstanceObject.reset();
  if (TGlyphLayers* layers = font->GlyphLayers(aGlyph)) fInstanceObject = layers->InstanceNeededEx(aLayer);
  fOriginalCodepoint = font->GlyphPreferredCodePoint(aGlyph);
  fUnicodeMapping = fOriginalCodepoint >= 0 ? UnicodeNames().UnicodeCodePointInfo(fOriginalCodepoint) : nullptr;
  fOrgOTTypeUsed = font->GlyphOTTypeUsed(aGlyph);
  fOTType = fOrgOTTypeUsed;
  fLeftSideBearing = 0;
  fFontAdvance = 0;
  if (TBaseGlyphLayer* layer = Layer()) {
    const TOutlineMetrics& m = layer->Metrics();
    fXPlacementVal = -static_cast<int32_t>(Round(m.HorizontalOffset()));
    fLeftSideBearing = m.IntValueLSB();
    fFontAdvance = m.IntValueAW();
  }
  if (IsLineBreak() || fOrgOTTypeUsed == TGlyphOpenTypeType::gotMark) fFontAdvance = 0;
  fBoundingBoxRetrieved = false;
}

TBaseGlyphLayer* TGlyphPositioning::Layer() const { return fInstanceObject ? &fInstanceObject->Layer() : nullptr; }

bool TGlyphPositioning::ActsAsMark2() const {
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  const int32_t cp = font && fGlyph ? font->GlyphPreferredCodePoint(fGlyph) : -1;
  if (const TUnicodeMapping* m = cp >= 0 ? UnicodeNames().UnicodeCodePointInfo(cp) : nullptr) {
    const TGeneralCategory c = m->GeneralCategory;
    return c == TGeneralCategory::gcNonspacingMark || c == TGeneralCategory::gcEnclosingMark ||
           c == TGeneralCategory::gcFormat;
  }
  return ActsAsMark();
}

std::string TGlyphPositioning::GlyphName() const {
  if (IsLineBreak()) return "newline";
  if (!fGlyph) return "";
  ILayoutFont* font = fScriptSegment ? fScriptSegment->Font() : nullptr;
  return font ? font->GlyphName(fGlyph) : fGlyph->fName;
}

std::string TGlyphPositioning::GlyphType() const {
  switch (fOTType) {
    case TGlyphOpenTypeType::gotBase: return "Base";
    case TGlyphOpenTypeType::gotLigature: return "Ligature";
    case TGlyphOpenTypeType::gotMark: return "Mark";
    case TGlyphOpenTypeType::gotComponent: return "Component";
    case TGlyphOpenTypeType::gotAuto: return "Automatic";
    default: return "Unassigned";
  }
}

std::string TGlyphPositioning::ToText() const {
  if (fOriginalCodepoint < 1) return "/" + GlyphName();
  return CodePointToUtf8(static_cast<char32_t>(fOriginalCodepoint));
}

std::string TGlyphPositioning::PositioningToText() const {
  return SafeFormat("%s (%s) :xy (%d, %d) wh (%d, %d)",
                    {GlyphName(), GlyphType(), fXPlacementVal, fYPlacementVal, fXAdvance, fYAdvance});
}

std::string TGlyphPositioning::ExtendedGlyphInfo() const {
  return SafeFormat("%s glyphtype: %s pos(%.2f, %.2f) lsb: %d aw: %d xy(%d, %d) wh(%d, %d)",
                    {GlyphName(), GlyphType(), fLeft, fBase, LeftSideBearing(), AdvanceWidth(), fXPlacementVal,
                     fYPlacementVal, fXAdvance, fYAdvance});
}

void TGlyphPositioning::ResetPosition() {
  fLeft = fBase = 0;
  fXAdvance = fYAdvance = 0;
  fXPlacementVal = fYPlacementVal = 0;
  fBoundingBoxRetrieved = false;
}

std::vector<IGlyphPositioning*> TGlyphPositioning::GetSegmentGlyphs() const {
  if (!fScriptSegment) return {const_cast<TGlyphPositioning*>(this)};
  std::vector<IGlyphPositioning*> glyphs;
  for (int i = 0; i < fScriptSegment->Count(); ++i) glyphs.push_back(fScriptSegment->Items(i));
  return glyphs;
}

ISmartTextGlyph* TGlyphPositioning::GetGlyph() const { return fGlyph; }

// --- TScriptSegment: the container

TScriptSegment::TScriptSegment(TGlyphRun* aRoot, const TBaseLayer* aLayer, TBidiClass aBidiClass, uint32_t aScript)
    : fRoot(aRoot), fScript(aScript) {
  SetBidiClass(aBidiClass);
  fLayerInstanceObject = std::make_unique<TBaseLayerInstance>();
  fLayerInstanceObject->SetLayer(const_cast<TBaseLayer*>(aLayer));
  fLayerInstance = fLayerInstanceObject->Layer();
  ILayoutFont* font = Font();
  if (font && font->FontMasters() && fLayerInstance) fMetricsInstance = font->FontMasters()->MetricsNeeded(*fLayerInstance);
  if (aRoot) fDebugData = aRoot->DebugRoot().Add<TOTLFDebugData>();
}

TScriptSegment::TScriptSegment() = default;
TScriptSegment::~TScriptSegment() = default;

ILayoutFont* TScriptSegment::Font() const { return fRoot ? fRoot->Font() : nullptr; }

void TScriptSegment::SetBidiClass(TBidiClass aBidiClass) {
  fBidiClass = aBidiClass <= TBidiClass::bcArabicLetter ? aBidiClass : TBidiClass::bcUnknown;
  fLTR = fBidiClass != TBidiClass::bcRightToLeft && fBidiClass != TBidiClass::bcArabicLetter;
}

void TScriptSegment::UpdateScriptAndDirection(uint32_t aScript, TBidiClass aBidiClass) {
  fScript = aScript;
  SetBidiClass(aBidiClass);
}

TGlyphPositioning* TScriptSegment::Add(TSmartChar* aSmartChar, TGlyphContainer* aGlyph) {
  auto glyph = std::make_unique<TGlyphPositioning>();
  glyph->fSmartChar = aSmartChar;
  glyph->fScriptSegment = this;
  glyph->fGlyph = aGlyph;
  fGlyphs.push_back(std::move(glyph));
  return fGlyphs.back().get();
}

TGlyphPositioning* TScriptSegment::AddGlyphPositioning(std::unique_ptr<TGlyphPositioning> aRecord) {
  fGlyphs.push_back(std::move(aRecord));
  return fGlyphs.back().get();
}

std::unique_ptr<TGlyphPositioning> TScriptSegment::Extract(int aIndex) {
  std::unique_ptr<TGlyphPositioning> record = std::move(fGlyphs.at(static_cast<size_t>(aIndex)));
  fGlyphs.erase(fGlyphs.begin() + aIndex);
  return record;
}

void TScriptSegment::Insert(int aIndex, std::unique_ptr<TGlyphPositioning> aRecord) {
  fGlyphs.insert(fGlyphs.begin() + std::clamp(aIndex, 0, Count()), std::move(aRecord));
}

void TScriptSegment::Delete(int aIndex) {
  TGlyphPositioning* record = Items(aIndex);
  if (record->fSmartChar && record->fSmartChar->fDestination == record) record->fSmartChar->fDestination = nullptr;
  fGlyphs.erase(fGlyphs.begin() + aIndex);
}

TGlyphPositioning* TScriptSegment::GetCurrent() const {
  for (const auto& g : fGlyphs)
    if (g->fIsCurrent) return g.get();
  return nullptr;
}

std::string TScriptSegment::ToText() const {
  std::string text;
  for (const auto& g : fGlyphs) text += g->ToText();
  return text;
}

bool TScriptSegment::GetOutOfTime() const {
  if (fRoot) return fRoot->OutOfTime();
  return std::chrono::steady_clock::now() >= fDeadline;
}

bool TScriptSegment::AtBreakPoint() const { return fRoot && fRoot->AtBreakPoint(); }

void TScriptSegment::UpdateRunIndex(int aIndex) {
  if (aIndex < fRunIndex) {
    StoreWarning("Illegal run index update!");
    return;
  }
  fRunIndex = aIndex;
}

void TScriptSegment::OverrideFeatureSettings(TOpenTypeFeatureTagRecList& aFeatureTags) {
  if (fClearCurrentFeatureTags) aFeatureTags.Clear();
  aFeatureTags.DoInclude(fFeatureTagsInclude);
  aFeatureTags.DoExclude(fFeatureTagsExclude);
}

int TScriptSegment::RandomBelow(int aCount) {
  if (aCount <= 0) return 0;
  std::uniform_int_distribution<int> pick(0, aCount - 1);
  return fRoot ? pick(fRoot->Random()) : pick(fRandom);
}

// --- the debug recorders

void TScriptSegment::Start() {
  if (fDebugData) fDebugData->Start();
}

void TScriptSegment::StoreScriptLanguage(const TOpenTypeFeatureScript* aScript,
                                         const TOpenTypeFeatureLanguage* aLanguage, uint32_t aClusterScript) {
  if (fDebugData) fDebugData->StoreScriptLanguage(aScript, aLanguage, aClusterScript);
}

void TScriptSegment::StoreInstance() {
  if (!fDebugData) return;
  std::string name;
  if (fLayerInstance) name = fLayerInstance->GetName();
  fDebugData->StorePlain("Instance: " + name);
}

void TScriptSegment::StoreGlyphNames(const std::string& aTitle, bool aShowOriginal) {
  if (!fDebugData) return;
  ILayoutFont* font = Font();
  TGlyphContainer* notdef = font ? font->Glyph(0) : nullptr;
  std::string text = aTitle + ": ";
  for (const auto& g : fGlyphs) {
    if (aShowOriginal && notdef && g->fGlyph == notdef && g->fOriginalCodepoint >= 0)
      text += "/" + GetGlyphNameForCodePoint(g->fOriginalCodepoint, g->GlyphName());
    else
      text += "/" + g->GlyphName();
  }
  fDebugData->StorePlain(text);
}

void TScriptSegment::StoreExtendedGlyphInfo() {
  if (!fDebugData) return;
  for (int i = 0; i < Count(); ++i) {
    fDebugData->StorePlain(SafeFormat("%d %s", {i, Items(i)->ExtendedGlyphInfo()}));
    fDebugData->StorePlain(
        SafeFormat("LigatureIndex: %d ComponentIndex: %d", {Items(i)->fLigatureIndex, Items(i)->fComponentIndex}));
  }
}

void TScriptSegment::StoreFeature(const TOpenTypeFeature& aSource, const TOpenTypeFeature* aTarget) {
  if (fDebugData) fDebugData->StoreFeature(&aSource, aTarget);
}

void TScriptSegment::StoreVariation(const TOpenTypeFeatureVariation& aVariation) {
  if (fDebugData) fDebugData->StoreVariation(&aVariation);
}

void TScriptSegment::StoreVariationSubstitution(const TVarFeatureSubstitution& aSubstitution) {
  if (fDebugData) fDebugData->StoreVariationSubstitution(aSubstitution.fFeatureFrom, aSubstitution.fFeatureTo);
}

void TScriptSegment::StoreLookupSub(const TAbstractFeatureSetLookupSub& aLookupSub) {
  if (fDebugData) fDebugData->StoreLookupSub(&aLookupSub);
}

void TScriptSegment::StoreWarning(const std::string& aText) {
  fWarnings.push_back(aText);
  if (fDebugData) fDebugData->StoreWarning(aText);
}

void TScriptSegment::StoreInfo(const std::string& aText) {
  if (fDebugData) fDebugData->StoreInfo(aText);
}

void TScriptSegment::StoreError(const std::string& aText) {
  fErrors.push_back(aText);
  if (fDebugData) fDebugData->StoreError(aText);
}

void TScriptSegment::StoreBeginContextRule(const TContextRule& aRule) {
  if (fDebugData) fDebugData->StoreBeginContextRule(&aRule, false);
}

void TScriptSegment::StoreBeginContextRuleRev(const TContextRule& aRule) {
  if (fDebugData) fDebugData->StoreBeginContextRule(&aRule, true);
}

void TScriptSegment::StoreEndContextRule() {
  if (fDebugData) fDebugData->StoreEndContextRule();
}

void TScriptSegment::StoreRuleMatch(const std::string& aInfo) {
  if (fDebugData) fDebugData->StoreRuleMatch(aInfo);
}

void TScriptSegment::StoreLookup(const TAbstractFeatureSetLookup& aLookup, int aSequence) {
  if (fDebugData) fDebugData->StoreLookup(&aLookup, aSequence);
}

void TScriptSegment::StoreLookupDone(const TAbstractFeatureSetLookup&) {
  if (fDebugData) fDebugData->StoreLookupDone();
}

}  // namespace vf

// --- run operations

namespace vf {

bool TScriptSegment::IgnoreGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  const TGlyphPositioning& p = *Items(aIndex);
  switch (p.fOTType) {
    case TGlyphOpenTypeType::gotBase:
      return (aLookupFlags & cLookupFlagIgnoreBaseGlyphs) != 0;
    case TGlyphOpenTypeType::gotLigature:
      return (aLookupFlags & cLookupFlagIgnoreLigatures) != 0;
    case TGlyphOpenTypeType::gotMark:
      if (aLookupFlags & cLookupFlagIgnoreMarks) return true;
      if ((aLookupFlags & cLookupFlagUseMarkFilteringSet) && aFilterClass) return !aFilterClass->ContainsGlyph(p.fGlyph);
      return false;
    default:
      return false;
  }
}

int TScriptSegment::GetNextCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  for (int i = aIndex + 1; i < Count(); ++i)
    if (!IgnoreGlyph(i, aLookupFlags, aFilterClass)) return i;
  return -1;
}

int TScriptSegment::GetPrevCompGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  for (int i = std::min(aIndex, Count()) - 1; i >= 0; --i)
    if (!IgnoreGlyph(i, aLookupFlags, aFilterClass)) return i;
  return -1;
}

void TScriptSegment::ResetSequence() { ++fSequenceGeneration; }

int TScriptSegment::SequenceIndex(int aNumber) const {
  if (aNumber < 0) return -1;
  for (int i = 0; i < Count(); ++i)
    if (fGlyphs[static_cast<size_t>(i)]->fSequenceMark == fSequenceGeneration && aNumber-- == 0) return i;
  return -1;
}

void TScriptSegment::SetGlyph(TGlyphPositioning& aRecord, TGlyphContainer* aGlyph) {
  aRecord.ReplaceGlyph(aGlyph, fLayerInstance);
}

void TScriptSegment::TakeOver(TGlyphPositioning& aTo, TGlyphPositioning& aFrom) {
  for (TOTLFDebugBase* action : aFrom.fActions)
    if (std::find(aTo.fActions.begin(), aTo.fActions.end(), action) == aTo.fActions.end()) aTo.fActions.push_back(action);
  if (aFrom.fSmartChar) {
    if (!aTo.fSmartChar) aTo.fSmartChar = aFrom.fSmartChar;
    if (aFrom.fSmartChar->fDestination == &aFrom) aFrom.fSmartChar->fDestination = &aTo;
  }
  if (aFrom.fTextIndex >= 0 && (aTo.fTextIndex < 0 || aFrom.fTextIndex < aTo.fTextIndex))
    aTo.fTextIndex = aFrom.fTextIndex;
}

void TScriptSegment::RecordSubstitution(int aIndex, const TGSUBSimpleItem* aItem, TGlyphContainer* aInput,
                                        TGlyphContainer* aOutput, const std::string& aInputText,
                                        const std::string& aOutputText) {
  if (!fDebugData) return;
  if (TOTLFDebugActionSubstitution* action =
          fDebugData->StoreSubstitution(aItem, aInput, aOutput, aInputText, aOutputText, aIndex))
    if (ValidIndex(aIndex)) Items(aIndex)->fActions.push_back(action);
}

TGlyphPositioning* TScriptSegment::InsertSubGlyph(int aIndex, TGlyphContainer* aGlyph, const TGlyphPositioning* aOrg) {
  std::unique_ptr<TGlyphPositioning> record =
      aOrg ? std::make_unique<TGlyphPositioning>(this, *aOrg, fLayerInstance, aGlyph)
           : std::make_unique<TGlyphPositioning>(this, -1, nullptr, fLayerInstance, aGlyph);
  TGlyphPositioning* result = record.get();
  Insert(aIndex, std::move(record));
  return result;
}

void TScriptSegment::StoreSubstitutionSingle(int aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aOutput,
                                             TGlyphContainer* aInput) {
  TGlyphPositioning& record = *Items(aIndex);
  const std::string input = record.GlyphName();
  SetGlyph(record, aOutput);
  RecordSubstitution(aIndex, &aItem, aInput, aOutput, input, record.GlyphName());
  UpdateRunIndex(aIndex);
}

void TScriptSegment::StoreSubstitutionMultiple(int aIndex, const TGSUBSimpleItem& aItem, int aInputIndex) {
  const TGlyphClassReferenceList& output = *aItem.fOutput;
  TGlyphPositioning& source = *Items(aIndex);
  const std::string input = source.GlyphName();
  if (output.Count() == 0) {
    StoreWarning(SafeFormat("Substitution (index %d - %s) is used as delete which is strongly discouraged",
                            {aIndex, input}));
    Delete(aIndex);
    SetRunIndex(aIndex - 1);
    return;
  }
  TGlyphContainer* inputGlyph = source.fGlyph;
  std::vector<std::unique_ptr<TGlyphPositioning>> created;
  std::string outputText;
  for (const TGlyphClass* c : output) {
    if (c->Count() == 0) continue;
    TGlyphContainer* g = c->Count() > aInputIndex ? c->fGlyphs[static_cast<size_t>(aInputIndex)] : c->fGlyphs.front();
    auto p = std::make_unique<TGlyphPositioning>();
    TGlyphPositioning& r = *p;
    r.fScriptSegment = this;
    r.fSmartChar = source.fSmartChar;
    r.fOriginalCodepoint = source.fOriginalCodepoint;
    r.fTextIndex = source.fTextIndex;
    r.fLigatureIndex = source.fLigatureIndex;
    r.fComponentIndex = source.fComponentIndex;
    r.fIncludeGSUB = source.fIncludeGSUB;
    r.fOTType = source.fOTType;
    r.fOrgOTTypeUsed = source.fOrgOTTypeUsed;
    r.fUnicodeMapping = source.fUnicodeMapping;
    r.fBidiClass = source.fBidiClass;
    r.fJoiningType = source.fJoiningType;
    r.fOriginalGeneralCategory = source.fOriginalGeneralCategory;
    r.fSequenceMark = source.fSequenceMark;
    r.fXAdvance = source.fXAdvance;
    r.fYAdvance = source.fYAdvance;
    r.fXPlacementVal = source.fXPlacementVal;
    r.fYPlacementVal = source.fYPlacementVal;
    r.fFontAdvance = source.fFontAdvance;
    r.fLeftSideBearing = source.fLeftSideBearing;
    r.fActions = source.fActions;
    SetGlyph(r, g);
    outputText += (outputText.empty() ? "" : " ") + r.GlyphName();
    created.push_back(std::move(p));
  }
  TSmartChar* smartChar = source.fSmartChar;
  const bool pointedBack = smartChar && smartChar->fDestination == &source;
  fGlyphs.erase(fGlyphs.begin() + aIndex);
  const int n = static_cast<int>(created.size());
  if (pointedBack) smartChar->fDestination = n > 0 ? created.back().get() : nullptr;
  fGlyphs.insert(fGlyphs.begin() + aIndex, std::make_move_iterator(created.begin()), std::make_move_iterator(created.end()));
  if (n > 0) RecordSubstitution(aIndex, &aItem, inputGlyph, Items(aIndex)->fGlyph, input, outputText);
  // The run goes on behind the new glyphs.
  SetRunIndex(aIndex + n - 1);
}

void TScriptSegment::StoreSubstitutionLigature(int aIndex, const TGSUBSimpleItem& aItem, TGlyphContainer* aOutput,
                                               bool aAllMarks, const std::vector<int>& aRecords) {
  TGlyphPositioning& lig = *Items(aIndex);
  std::string input;
  for (int r : aRecords)
    if (ValidIndex(r)) input += Items(r)->GlyphName() + " ";
  TGlyphContainer* inputGlyph = lig.fGlyph;
  SetGlyph(lig, aOutput);
  if (!aAllMarks) {
    lig.fLigatureIndex = ++fLastLigatureIndex;
    lig.fComponentIndex = 0;
    if (!Font() || lig.fOTType == TGlyphOpenTypeType::gotUnassigned) lig.fOTType = TGlyphOpenTypeType::gotLigature;
  }
  // Marks between the components now belong to the component before them.
  const int last = aRecords.empty() ? aIndex : aRecords.back();
  int component = 0;
  size_t next = 1;
  for (int i = aIndex + 1; i <= last; ++i) {
    if (next < aRecords.size() && aRecords[next] == i) {
      ++component;
      ++next;
      continue;
    }
    if (!aAllMarks && Items(i)->ActsAsMark()) {
      Items(i)->fLigatureIndex = lig.fLigatureIndex;
      Items(i)->fComponentIndex = component + 1;
    }
  }
  for (size_t k = aRecords.size(); k-- > 1;) TakeOver(lig, *Items(aRecords[k]));
  // The components after the first leave in one pass.
  if (aRecords.size() > 1) {
    size_t next = 1, to = static_cast<size_t>(aRecords[1]);
    for (size_t from = to; from < fGlyphs.size(); ++from) {
      if (next < aRecords.size() && static_cast<size_t>(aRecords[next]) == from) {
        ++next;
        continue;
      }
      fGlyphs[to++] = std::move(fGlyphs[from]);
    }
    fGlyphs.resize(to);
  }
  RecordSubstitution(aIndex, &aItem, inputGlyph, aOutput, input, lig.GlyphName());
  UpdateRunIndex(aIndex);
}

}  // namespace vf

// --- run operations of the positioning kinds

namespace vf {

namespace {

void AddValue(TGlyphPositioning& aGlyph, const TOTGPOSValue& aValue) {
  aGlyph.fXPlacementVal += aValue.fXPlacement;
  aGlyph.fYPlacementVal += aValue.fYPlacement;
  aGlyph.fXAdvance += aValue.fXAdvance;
  aGlyph.fYAdvance += aValue.fYAdvance;
}

}  // namespace

namespace {

std::string ValueText(const TOTGPOSValue& aValue, bool aLTR) {
  const bool kernOnly = aLTR ? (aValue.fXAdvance != 0 && !aValue.fXPlacement && !aValue.fYPlacement && !aValue.fYAdvance)
                             : (!aValue.fYAdvance && !aValue.fYPlacement && aValue.fXAdvance == aValue.fXPlacement &&
                                aValue.fXAdvance != 0);
  if (kernOnly) return SafeFormat("kern value (%d)", {static_cast<int32_t>(aValue.fXAdvance)});
  return aValue.ToInfoString();
}

}  // namespace

void TScriptSegment::StoreSingle(int aIndex, const TAbstractFeatureSetObject& aItem, TGlyphContainer* aGlyph,
                                 const TOTGPOSValue& aValue) {
  AddValue(*Items(aIndex), aValue);
  if (fDebugData)
    if (TOTLFDebugActionSingle* action =
            fDebugData->StoreSingle(&aItem, aGlyph, aValue.Empty() ? "no change" : ValueText(aValue, GetLTR()), aIndex))
      Items(aIndex)->fActions.push_back(action);
  UpdateRunIndex(aIndex);
}

void TScriptSegment::StorePair(int aIndex, int aNextIndex, bool aSecondValuePresent, const TOTGPOSValue& aSecondValue,
                               const TOTGPOSValue& aFirstValue, TGlyphContainer* aSecondGlyph,
                               TGlyphContainer* aFirstGlyph, const TAbstractFeatureSetObject& aPairItem) {
  AddValue(*Items(aIndex), aFirstValue);
  AddValue(*Items(aNextIndex), aSecondValue);
  Items(aNextIndex)->fPairedWith = Items(aIndex);
  if (fDebugData) {
    std::string text;
    if (aFirstValue.Empty() && aSecondValue.Empty())
      text = "no change";
    else if (aSecondValue.Empty())
      text = ValueText(aFirstValue, GetLTR());
    else
      text = ValueText(aFirstValue, GetLTR()) + " " + ValueText(aSecondValue, GetLTR());
    if (TOTLFDebugActionPair* action =
            fDebugData->StorePair(&aPairItem, aFirstGlyph, aSecondGlyph, text, aIndex, aNextIndex)) {
      Items(aIndex)->fActions.push_back(action);
      Items(aNextIndex)->fActions.push_back(action);
    }
  } else if (aFirstValue.Empty() && aSecondValue.Empty()) {
    StoreInfo("no change");
  }
  UpdateRunIndex(aSecondValuePresent ? aNextIndex : aIndex);
}

int TScriptSegment::GetPrecedingBaseGlyph(int aIndex, uint16_t aLookupFlags, TLookupKind aKind,
                                          const TGlyphClass* aFilterClass) const {
  for (int i = std::min(aIndex, Count()) - 1; i >= 0; --i) {
    if (IgnoreGlyph(i, aLookupFlags, aFilterClass)) continue;
    const TGlyphOpenTypeType type = Items(i)->fOTType;
    switch (aKind) {
      case TLookupKind::lkMarkToMark:
        return type == TGlyphOpenTypeType::gotMark ? i : -1;
      case TLookupKind::lkMarkToLigature:
        if (type == TGlyphOpenTypeType::gotLigature || type == TGlyphOpenTypeType::gotUnassigned) return i;
        break;
      default:
        if (type != TGlyphOpenTypeType::gotMark) return i;
        break;
    }
  }
  return -1;
}

int TScriptSegment::GetBaseGlyph(int aIndex, uint16_t, const TGlyphClass*) const {
  for (int i = std::min(aIndex, Count() - 1); i >= 0; --i) {
    const TGlyphOpenTypeType t = Items(i)->fOTType;
    if (t == TGlyphOpenTypeType::gotBase || t == TGlyphOpenTypeType::gotLigature ||
        t == TGlyphOpenTypeType::gotComponent)
      return i;
  }
  return -1;
}

int TScriptSegment::GetLigatureGlyph(int aIndex, uint16_t, const TGlyphClass*) const {
  for (int i = std::min(aIndex, Count() - 1); i >= 0; --i) {
    const TGlyphOpenTypeType t = Items(i)->fOTType;
    if (t == TGlyphOpenTypeType::gotLigature) return i;
    if (t == TGlyphOpenTypeType::gotBase || t == TGlyphOpenTypeType::gotComponent) return -1;
  }
  return -1;
}

int TScriptSegment::GetMarkGlyph(int aIndex, uint16_t aLookupFlags, const TGlyphClass* aFilterClass) const {
  for (int i = std::min(aIndex, Count() - 1); i >= 0; --i) {
    const TGlyphPositioning& p = *Items(i);
    switch (p.fOTType) {
      case TGlyphOpenTypeType::gotBase:
        if (!(aLookupFlags & cLookupFlagIgnoreBaseGlyphs)) return i;
        break;
      case TGlyphOpenTypeType::gotLigature:
        if (!(aLookupFlags & cLookupFlagIgnoreLigatures)) return i;
        break;
      case TGlyphOpenTypeType::gotMark:
        if (!(aLookupFlags & cLookupFlagIgnoreMarks) && (!aFilterClass || aFilterClass->ContainsGlyph(p.fGlyph)))
          return i;
        break;
      default:
        return i;
    }
  }
  return -1;
}

namespace {

int16_t Coord(const TOTGPOSAnchor* aAnchor, bool aX) {
  if (!aAnchor || !aAnchor->Exists()) return 0;
  return aX ? aAnchor->fXCoord : aAnchor->fYCoord;
}

}  // namespace

void TScriptSegment::StoreMark(int aIndex, int aNextIndex, const TGlyphClass* aBase, const TGlyphClass* aMark,
                               TGlyphContainer* aGlyphFirst, TGlyphContainer* aGlyphSecond, int aComponentIndex,
                               const TOTGPOSAnchor* aAnchorFirst, const TOTGPOSAnchor* aAnchorSecond, bool aIsCursive,
                               bool aVerticalAdjustFirst) {
  TGlyphPositioning& first = *Items(aIndex);
  TGlyphPositioning& second = *Items(aNextIndex);
  if (fDebugData) {
    const bool both = AnchorExists(aAnchorFirst) && AnchorExists(aAnchorSecond);
    const std::string text = both ? SafeFormat("(%d, %d)", {Coord(aAnchorFirst, true) - Coord(aAnchorSecond, true),
                                                            Coord(aAnchorFirst, false) - Coord(aAnchorSecond, false)})
                                  : std::string("(NULL)");
    if (TOTLFDebugActionMark* action = fDebugData->StoreMark(aBase, aMark, aGlyphFirst, aGlyphSecond, aComponentIndex,
                                                             text, aIndex, aNextIndex)) {
      first.fActions.push_back(action);
      second.fActions.push_back(action);
    }
  }
  if (!aIsCursive) {
    // Without a base anchor the mark stays where it is; a mark without its
    // own anchor attaches at its origin.
    if (!AnchorExists(aAnchorFirst)) return;
    // The mark's placement counts from its own pen position: back over the
    // advances between the base and the mark (in the direction of the run).
    int32_t between = 0;
    if (GetLTR())
      for (int k = aIndex; k < aNextIndex; ++k) between -= Items(k)->GetAdvanceWidth();
    else
      for (int k = aIndex + 1; k <= aNextIndex; ++k) between += Items(k)->GetAdvanceWidth();
    second.fXPlacementVal = first.fXPlacementVal + Coord(aAnchorFirst, true) - Coord(aAnchorSecond, true) + between;
    second.fYPlacementVal = first.fYPlacementVal + Coord(aAnchorFirst, false) - Coord(aAnchorSecond, false);
    second.fAttachTo = aIndex;
    second.fAttachCursive = false;
    second.fPairedWith = nullptr;
    return;
  }
  if (!AnchorExists(aAnchorFirst) || !AnchorExists(aAnchorSecond)) return;
  const int32_t exitX = aAnchorFirst->fXCoord, exitY = aAnchorFirst->fYCoord;
  const int32_t entryX = aAnchorSecond->fXCoord, entryY = aAnchorSecond->fYCoord;
  // Along the line: the first glyph ends at its exit, the second starts at
  // its entry.
  if (GetLTR()) {
    first.fXAdvance = exitX + first.fXPlacementVal - first.fFontAdvance;
    const int32_t d = entryX + second.fXPlacementVal;
    second.fXAdvance -= d;
    second.fXPlacementVal -= d;
  } else {
    const int32_t d = exitX + first.fXPlacementVal;
    first.fXAdvance -= d;
    first.fXPlacementVal -= d;
    second.fXAdvance = entryX + second.fXPlacementVal - second.fFontAdvance;
  }
  // Across the line: the child hangs on its parent.
  TGlyphPositioning& child = aVerticalAdjustFirst ? first : second;
  const int parent = aVerticalAdjustFirst ? aNextIndex : aIndex;
  child.fYPlacementVal = aVerticalAdjustFirst ? entryY - exitY : exitY - entryY;
  child.fAttachTo = parent;
  child.fAttachCursive = true;
  // A parent that hung on this child lets go, so that chains stay trees.
  TGlyphPositioning& other = *Items(parent);
  if (other.fAttachCursive && other.fAttachTo == (aVerticalAdjustFirst ? aIndex : aNextIndex)) {
    other.fAttachTo = -1;
    other.fAttachCursive = false;
    other.fYPlacementVal = 0;
  }
}

void TScriptSegment::AlignCursive() {
  // Resolved in order of the chains: a glyph's offset is final once its
  // parent's is. Depth-first with a guard against cycles.
  std::vector<int> state(fGlyphs.size(), 0);  // 0 open, 1 in progress, 2 done
  std::vector<int32_t> before(fGlyphs.size());
  for (size_t i = 0; i < fGlyphs.size(); ++i) before[i] = fGlyphs[i]->fYPlacementVal;
  const auto resolve = [&](auto&& aSelf, int aIndex) -> int32_t {
    TGlyphPositioning& g = *Items(aIndex);
    if (state[static_cast<size_t>(aIndex)] == 2 || !g.fAttachCursive || g.fAttachTo < 0 || g.fAttachTo >= Count()) {
      state[static_cast<size_t>(aIndex)] = 2;
      return g.fYPlacementVal;
    }
    if (state[static_cast<size_t>(aIndex)] == 1) return 0;
    state[static_cast<size_t>(aIndex)] = 1;
    g.fYPlacementVal += aSelf(aSelf, g.fAttachTo);
    state[static_cast<size_t>(aIndex)] = 2;
    return g.fYPlacementVal;
  };
  for (int i = 0; i < Count(); ++i) resolve(resolve, i);
  // Marks move with the glyph they are attached to (bases come first).
  std::vector<int32_t> moved(fGlyphs.size());
  for (int i = 0; i < Count(); ++i) {
    TGlyphPositioning& g = *Items(i);
    const auto at = static_cast<size_t>(i);
    if (!g.fAttachCursive && g.fAttachTo >= 0 && g.fAttachTo < i) {
      moved[at] = moved[static_cast<size_t>(g.fAttachTo)];
      g.fYPlacementVal += moved[at];
    } else {
      moved[at] = g.fYPlacementVal - before[at];
    }
  }
}

}  // namespace vf
