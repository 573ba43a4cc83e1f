/*
 * Applies the features of one language system to a text segment, lookup by lookup. ApplyToRun
 * picks script and default language, ApplyToRunSL adds the glyph normalisation and the input and
 * output records around the work, and ApplyToSegment builds the TShapingPass that the later steps
 * share. Layout mode runs the fixed stages; otherwise only the requested features run. Each layout
 * stage ends in ApplyStage, which takes the lookups it applied out of the pass's Candidates. The
 * feature records have to be redirected for a table's variation before that table's stages run.
 */
#include "layout/shapingdriver.h"

#include <algorithm>

#include "layout/featuresetlookup.h"
#include "layout/featurevariations.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

std::vector<uint32_t> Tags(std::initializer_list<const char*> aTexts) {
  std::vector<uint32_t> tags;
  for (const char* text : aTexts) tags.push_back(OTTag(text));
  return tags;
}

bool Contains(const std::vector<uint32_t>& aTags, uint32_t aTag) {
  return std::find(aTags.begin(), aTags.end(), aTag) != aTags.end();
}

bool OfTable(const TAbstractFeatureSetLookup& aLookup, TLookupTable aTable) {
  return aTable == TLookupTable::ltGSUB ? aLookup.IsGSUB() : aLookup.IsGPOS();
}

// The segment forgets the feature tag when shaping ends, also by an error.
class TFeatureTagReset {
public:
  explicit TFeatureTagReset(TScriptSegment& aSegment) : fSegment(aSegment) {}
  ~TFeatureTagReset() { fSegment.SetLastFeatureTag(0); }

private:
  TScriptSegment& fSegment;
};

}  // namespace

// Stages count from 1, so stage 3 reads index 2, the rphf list. A number outside 1 to 12, zero
// included, makes at() throw std::out_of_range. The lists are built on the first call and live on,
// so callers may keep the reference.
const std::vector<uint32_t>& TShapingStages::Complex(int aStage) {
  static const std::vector<std::vector<uint32_t>> stages = {
      Tags({"locl", "ccmp", "nukt", "akhn"}),
      Tags({"rkrf", "abvf", "blwf", "half", "pstf", "vatu", "cjct"}),
      Tags({"rphf"}),
      Tags({"pref"}),
      Tags({"isol"}),
      Tags({"fina"}),
      Tags({"fin2"}),
      Tags({"fin3"}),
      Tags({"medi"}),
      Tags({"med2"}),
      Tags({"init"}),
      Tags({"abvs", "blws", "calt", "clig", "haln", "liga", "pres", "psts", "rclt", "rlig", "rand"}),
  };
  return stages.at(static_cast<size_t>(aStage - 1));
}

const std::vector<uint32_t>& TShapingStages::Other() {
  static const std::vector<uint32_t> tags = Tags({"locl", "ccmp", "calt", "clig", "liga", "rclt", "rlig", "rand"});
  return tags;
}

const std::vector<uint32_t>& TShapingStages::Positioning(bool aComplex) {
  static const std::vector<uint32_t> complex = Tags({"curs", "dist", "kern", "mark", "abvm", "blwm", "mkmk"});
  static const std::vector<uint32_t> other = Tags({"dist", "kern", "mark", "mkmk"});
  return aComplex ? complex : other;
}

// --- the pass

bool TShapingPass::Requested(uint32_t aTag) const { return Tags.IndexOf(TOpenTypeFeatureTagRec::FromSignature(aTag)) >= 0; }

// The pointers are borrowed from Lookups, which has to outlive the pass. List order matters here,
// since ApplyStage runs lookups in the order of Candidates.
void TShapingPass::FillCandidates() {
  Candidates.clear();
  for (const auto& lookup : Lookups.Items()) Candidates.push_back(lookup.get());
}

// The tag and the records are stored before the lookup runs, so whatever it does to the segment
// falls between StoreLookup and StoreLookupDone. The tag is that of the source feature, even when
// a variation supplies the lookups.
void TShapingPass::Apply(const TOpenTypeFeatureEx& aRecord, TAbstractFeatureSetLookup& aLookup) {
  Segment.SetLastFeatureTag(aRecord.SourceFeature->fTag);
  Segment.StoreFeature(*aRecord.SourceFeature, aRecord.TargetFeature);
  Segment.StoreLookup(aLookup, -1);
  aLookup.ApplyToRunFull(Segment, AlternateIndex);
  Segment.StoreLookupDone(aLookup);
}

// --- the feature set's entry points

void TOpenTypeFeatureSet::ApplyToRun(TScriptSegment& aScriptSegment, const TOpenTypeFeatureTagRecList& aFeatureTags,
                                     int aAlternateIndex, bool aLayoutMode) {
  // A script without a default language is passed over as if it were absent.
  TOpenTypeFeatureScript* script = fScripts.FindFirst([&](const TOpenTypeFeatureScript& aScript) {
    return aScript.fTag == aScriptSegment.fScript && aScript.fDefaultLanguage;
  });
  // This may find nothing either. Script and language are then null: ApplyToRunSL still normalises
  // and records the glyphs but applies no lookup.
  if (!script) script = fScripts.FindByTag(OTTag("DFLT"));
  TOpenTypeFeatureLanguage* language = script ? script->fDefaultLanguage.get() : nullptr;
  ApplyToRunSL(script, language, aScriptSegment, aFeatureTags, aAlternateIndex, aLayoutMode);
}

void TOpenTypeFeatureSet::ApplyToRunSL(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLang,
                                       TScriptSegment& aScriptSegment, const TOpenTypeFeatureTagRecList& aFeatureTags,
                                       int aAlternateIndex, bool aLayoutMode) {
  const TSegmentPass pass(aScriptSegment);
  aScriptSegment.Start();
  aScriptSegment.StoreScriptLanguage(aScript, aLang, aScriptSegment.fScript);
  // An arab segment that fell back to DFLT ends here in layout mode, before its input glyphs are
  // recorded or any feature runs.
  if (aLayoutMode && aScript && aScriptSegment.fScript != aScript->fTag && aScriptSegment.fScript == OTTag("arab")) {
    aScriptSegment.StoreError("Script mismatch; ensure the OpenType features are within the correct script");
    return;
  }
  if (fLayoutFont && fLayoutFont->VariationAxes()) aScriptSegment.StoreInstance();
  aScriptSegment.StoreGlyphNames("Input", true);
  // Layout mode always normalises; otherwise the caller has to ask for it by tag. It runs before
  // the lookups, so they match the normalised glyphs.
  if (aLayoutMode || aFeatureTags.IndexOf(TOpenTypeFeatureTagRec::FromSignature(cNormalizeFeatureTag)) >= 0)
    aScriptSegment.ScriptShapeOpenType();
  aScriptSegment.ValidateGlyphType();
  if (aScript && aLang) aLang->ApplyToSegment(fLookups, aScriptSegment, aLayoutMode, aAlternateIndex, aFeatureTags);
  aScriptSegment.StoreGlyphNames("Output", false);
}

// --- the language system's stages

void TOpenTypeFeatureLanguage::ApplyToSegment(const TFeatureSetLookupList& aLookups, TScriptSegment& aSegment,
                                              bool aLayoutMode, int aAlternateIndex,
                                              const TOpenTypeFeatureTagRecList& aFeatureTags) {
  TFeatureTagReset reset(aSegment);
  TShapingPass pass(fFeatureSet, aLookups, aSegment, aAlternateIndex);
  // A copy, because OverrideFeatureSettings changes the list and the caller's tags are const.
  pass.Tags.Assign(aFeatureTags);
  aSegment.OverrideFeatureSettings(pass.Tags);
  pass.Features.Build(fFeatures);
  if (aLayoutMode)
    ApplyLayoutStages(pass);
  else
    ApplyRequestedFeatures(pass);
}

void TOpenTypeFeatureLanguage::ApplyRequestedFeatures(TShapingPass& aPass) {
  // The whole GSUB list runs before the first GPOS lookup, so positioning works on the final
  // glyphs. Order follows the lookup list, not the order of the requested tags.
  for (TLookupTable table : {TLookupTable::ltGSUB, TLookupTable::ltGPOS})
    for (const auto& lookup : aPass.Lookups.Items()) {
      if (!OfTable(*lookup, table)) continue;
      // The first matching record wins, so a lookup shared by two requested features runs once,
      // under the first feature's tag.
      const TOpenTypeFeatureEx* record = aPass.Features.FindFirst([&](const TOpenTypeFeatureEx& aRecord) {
        return aPass.Requested(aRecord.SourceFeature->fTag) && aRecord.TargetLookups->Contains(lookup.get());
      });
      if (record) aPass.Apply(*record, *lookup);
    }
}

void TOpenTypeFeatureLanguage::ApplyLayoutStages(TShapingPass& aPass) {
  aPass.FillCandidates();
  ApplySubstitutionStages(aPass);
  // Substitution has removed lookups from Candidates; positioning starts again from the full list.
  aPass.FillCandidates();
  ApplyPositioningStages(aPass);
}

void TOpenTypeFeatureLanguage::ApplySubstitutionStages(TShapingPass& aPass) {
  constexpr TLookupTable gsub = TLookupTable::ltGSUB;
  // Needed before the rvrn stage, which would otherwise use the unsubstituted lookups.
  ApplyFeatureVariations(aPass, gsub);
  const bool ltr = aPass.Segment.GetLTR();
  ApplyStageTags(aPass, Tags({"rvrn"}), gsub);
  ApplyStageTags(aPass, Tags({ltr ? "ltrm" : "rtlm"}), gsub);
  ApplyStageTags(aPass, Tags({ltr ? "ltra" : "rtla"}), gsub);
  if (IsComplexShapingScript(aPass.Segment.fScript)) {
    // These eleven stages ignore the requested tags. A lookup shared by half and a requested
    // feature runs in stage 2 and is no longer a candidate in stage 12.
    for (int stage = 1; stage <= 11; ++stage) ApplyStageTags(aPass, TShapingStages::Complex(stage), gsub);
    ApplyStageTagsEx(aPass, TShapingStages::Complex(12), gsub);
  } else {
    ApplyStageTagsEx(aPass, TShapingStages::Other(), gsub);
  }
}

// Positioning features take the substitutes of the variation that applies
// for GPOS, as the FeatureVariations table of GPOS would give them.
void TOpenTypeFeatureLanguage::ApplyPositioningStages(TShapingPass& aPass) {
  ApplyFeatureVariations(aPass, TLookupTable::ltGPOS);
  ApplyStageTagsEx(aPass, TShapingStages::Positioning(IsComplexShapingScript(aPass.Segment.fScript)),
                   TLookupTable::ltGPOS);
}

void TOpenTypeFeatureLanguage::ApplyStage(TShapingPass& aPass, const std::vector<uint32_t>& aTags,
                                          TLookupTable aTable) {
  // Applied lookups are collected and erased after the loop, since erasing from Candidates inside
  // it would invalidate the iteration.
  std::vector<TAbstractFeatureSetLookup*> applied;
  for (TAbstractFeatureSetLookup* lookup : aPass.Candidates) {
    if (!OfTable(*lookup, aTable)) continue;
    const TOpenTypeFeatureEx* record = aPass.Features.FindFirst([&](const TOpenTypeFeatureEx& aRecord) {
      return Contains(aTags, aRecord.SourceFeature->fTag) && aRecord.TargetLookups->Contains(lookup);
    });
    if (!record) continue;
    applied.push_back(lookup);
    aPass.Apply(*record, *lookup);
  }
  std::erase_if(aPass.Candidates, [&](const TAbstractFeatureSetLookup* aLookup) {
    return std::find(applied.begin(), applied.end(), aLookup) != applied.end();
  });
}

void TOpenTypeFeatureLanguage::ApplyStageTags(TShapingPass& aPass, const std::vector<uint32_t>& aFixedTags,
                                              TLookupTable aTable) {
  ApplyStage(aPass, aFixedTags, aTable);
}

// Merges the requested tags with the fixed ones. Their order and duplicates have no effect,
// because ApplyStage only tests membership.
void TOpenTypeFeatureLanguage::ApplyStageTagsEx(TShapingPass& aPass, const std::vector<uint32_t>& aFixedTags,
                                                TLookupTable aTable) {
  std::vector<uint32_t> tags;
  for (int i = 0; i < aPass.Tags.Count(); ++i) tags.push_back(aPass.Tags[i].Signature());
  tags.insert(tags.end(), aFixedTags.begin(), aFixedTags.end());
  ApplyStage(aPass, tags, aTable);
}

void TOpenTypeFeatureLanguage::ApplyFeatureVariations(TShapingPass& aPass, TLookupTable aTable) {
  // Drops the substitutes set for the other table first, so GSUB substitutes never reach
  // positioning. Without an instance or a matching variation the records keep these defaults.
  aPass.Features.ResetTargetLookups();
  if (!aPass.Segment.fLayerInstance) return;
  const TOpenTypeFeatureVariation* variation =
      fFeatureSet->fVariations.FindReplacement(*aPass.Segment.fLayerInstance, aTable);
  if (!variation) return;
  aPass.Segment.StoreVariation(*variation);
  for (const auto& substitution : variation->fSubstitutions.Items()) {
    const int index = aPass.Features.FindByFeature(substitution->fFeatureFrom);
    if (index < 0) continue;
    aPass.Segment.StoreVariationSubstitution(*substitution);
    // SourceFeature stays as it is, so stages still select the record by its original tag while
    // the lookups come from the substitute. TargetLookups points into that feature and owns
    // nothing.
    TOpenTypeFeatureEx& record = *aPass.Features[index];
    record.TargetFeature = substitution->fFeatureTo;
    record.TargetLookups = &substitution->fFeatureTo->fLookups;
  }
}

}  // namespace vf
