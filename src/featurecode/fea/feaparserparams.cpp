// Feature parameters, condition sets and variation blocks of TFEAParser: the
// size feature's parameters, the names of stylistic sets, the parameters of
// character variants, named condition sets over the font's axes and the
// variation blocks that replace a feature where a condition set holds.
#include <algorithm>

#include "featurecode/fea/feaparser.h"
#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "layout/featureparams.h"
#include "layout/featurevariations.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "variation/variationaxes.h"

namespace vf {

// Staged data wins over everything else. Without it the feature set's own container is preferred
// and the parser's container is the last resort, so the result can be null when none of them is
// set.
TFontContainer* TFEAParser::AxisFont() const {
  if (fStaged) return &fStaged->Font();
  return fFeatureSet->fFontContainer ? fFeatureSet->fFontContainer : fFontContainer;
}

// Null covers two cases, no font at all and a font without that axis; ParseConditionSet treats
// both as an axis that was not found.
TVariationAxis* TFEAParser::FindAxis(const std::string& aTag) const {
  TFontContainer* font = AxisFont();
  return font ? font->VariationAxes().FindByTag(TTag(aTag)) : nullptr;
}

// Parameters are looked up by name, so a second block for the same feature adds to the one already
// there. Type and source token are set just at creation; an existing parameter keeps the type it
// was made with. The provider is told in both cases, because the feature being read must refer to
// the parameter even when this call did not create it.
TFeatureParam& TFEAParser::FeatureParamFor(TFEAToken* aToken, const std::string& aName, TFeatureParamType aType) {
  TFeatureParam* param = fFeatureParamList.FindByName(aName);
  if (!param) {
    param = fFeatureParamList.AddFeatureParam(fFeatureSet, aName);
    param->SetFeatureParamType(aType);
    SetDeclaredData(param, aToken)->fRefToken = KeepToken(aToken);
  }
  fProvider->SetFeatureParam(param);
  return *param;
}

// Called with the pivot on the last token of the block. The pivot moves only when the next token
// is ";", and a missing one costs a warning rather than the block.
void TFEAParser::ExpectBlockEnd(const char* aWhat) {
  TFEAToken* close = Pivot();
  if (fWalker.NextIfType(TFEATokenType::ttSemicolon)) return;
  // The token stays for the next statement.
  fErrors->RaiseWarning(close, "A %s block must end with \";\". Some programs may not accept this syntax.",
                        {std::string(aWhat)});
}

// --- the size feature

void TFEAParser::ParseSizeBody(TFEAToken* aTagToken) {
  // Unlike the other blocks here, the loop tests the pivot before any Advance, so the caller must
  // already have stepped past the "{" onto the first statement. On return the pivot is on the "}".
  TFeatureParamOpticalSize& size = *FeatureParamFor(aTagToken, "size", TFeatureParamType::fptsize).fOpticalSize;
  for (; !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    CheckAbort();
    if (Pivot()->IsKeyword(TFEAKeyword::kwparameters)) {
      Advance();
      const uint16_t designSize = ParseDecipoints();
      Advance();
      const auto subfamily = static_cast<uint16_t>(ParseSignedValue(0, 65535));
      uint16_t start = 0, end = 0;
      // A subfamily of 0 means that no range follows. "parameters 10 0;" goes straight to the ";"
      // and leaves start and end at 0, while "parameters 10 3 8 12;" reads both limits.
      if (subfamily != 0) {
        Advance();
        start = ParseDecipoints();
        Advance();
        end = ParseDecipoints();
      }
      fWalker.NextExpectType(TFEATokenType::ttSemicolon);
      // The four values are stored together once the ";" has been asked for, so a later parameters
      // statement replaces the earlier one as a whole, including a range that it resets to 0.
      size.fDesignSize = designSize;
      size.fSubfamilyValue = subfamily;
      size.fRangeStartAfter = start;
      size.fRangeEndAt = end;
      continue;
    }
    if (PivotIs(TFEATokenType::ttIdentifier) && Pivot()->Text() == "sizemenuname") {
      TFEANameRecord record;
      if (ParseWindowsName(record)) size.fNames.AddName(static_cast<int32_t>(record.LanguageId), 0, record.Content);
      continue;
    }
    Unexpected();
  }
}

// --- stylistic-set names and character-variant parameters

void TFEAParser::ParseNamesBlock(TNameInfoList& aNames, int32_t aNameId) {
  // The pivot must be on the word before the "{" and is left on the "}", so that callers can
  // decide what may follow. The same reader serves stylistic sets, which pass the id 0, and
  // character variants, which pass one id per kind of name.
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  for (Advance(); !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    CheckAbort();
    if (!PivotIs(TFEATokenType::ttIdentifier) || Pivot()->Text() != "name") Unexpected();
    TFEANameRecord record;
    if (ParseWindowsName(record)) aNames.AddName(static_cast<int32_t>(record.LanguageId), aNameId, record.Content);
  }
}

void TFEAParser::ParseFeatureNames(uint32_t aFeatureTag) {
  TFEAToken* keyword = Pivot();
  const std::string tag = TTag::FromMemoryOrder(aFeatureTag).ToString();
  // The parameter is named after the feature tag, which gives every tag its own set of names.
  ParseNamesBlock(*FeatureParamFor(keyword, tag, TFeatureParamType::fptsset).fStylisticSet, 0);
  ExpectBlockEnd("featureNames");
}

void TFEAParser::ParseCVParameters(uint32_t aFeatureTag) {
  TFEAToken* keyword = Pivot();
  const std::string tag = TTag::FromMemoryOrder(aFeatureTag).ToString();
  TCharacterVariant& variant = *FeatureParamFor(keyword, tag, TFeatureParamType::fptcvar).fCharacterVariant;
  // Each ParamUILabelNameID block takes one number, shared by its names in all languages: the
  // first block gets cCVNameFirstParameter, the second that value plus one. The counter is wider
  // than 16 bits, so it can step past 0xFFFF and be caught by the check below instead of wrapping.
  int32_t nextParameter = cCVNameFirstParameter;
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  for (Advance(); !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    CheckAbort();
    if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
    const std::string_view word = Pivot()->Text();
    if (word == "FeatUILabelNameID") ParseNamesBlock(variant.fNames, cCVNameLabel);
    else if (word == "FeatUITooltipTextNameID") ParseNamesBlock(variant.fNames, cCVNameTooltip);
    else if (word == "SampleTextNameID") ParseNamesBlock(variant.fNames, cCVNameSampleText);
    else if (word == "ParamUILabelNameID") {
      if (nextParameter > 0xFFFF) Error("Too many named parameters");
      ParseNamesBlock(variant.fNames, nextParameter++);
    } else if (word == "Character") {
      // Repeats within one statement are dropped and the order of first appearance is kept:
      // "Character 0x41 0x42 0x41;" adds 0x41 and then 0x42. The list is collected first and
      // handed over once the ";" is reached.
      std::vector<uint32_t> characters;
      for (Advance(); !PivotIs(TFEATokenType::ttSemicolon); Advance()) {
        const uint32_t character = ParseCodePoint();
        if (std::find(characters.begin(), characters.end(), character) == characters.end())
          characters.push_back(character);
      }
      for (const uint32_t character : characters) variant.fCharacters.Add(character);
      // The pivot is already on the ";" here, so the optional ";" that may follow a names block
      // must not be looked for.
      continue;
    } else {
      Unexpected();
    }
    // A names block ends on its "}"; a ";" after it belongs to it.
    fWalker.NextIfType(TFEATokenType::ttSemicolon);
  }
  ExpectBlockEnd("cvParameters");
}

// --- condition sets

void TFEAParser::ParseConditionSet() {
  TFEAToken* keyword = Pivot();
  fWalker.NextExpectType(TFEATokenType::ttIdentifier, "<label>");
  TFEAToken* labelToken = Pivot();
  const std::string label = ParseClassName();
  if (!IsValidFEAIdentifier(label)) fErrors->RaiseWarning(labelToken, "\"%s\" is not a valid label", {ShortTokenText(label)});
  if (fConditionSets.FindByName(label))
    fErrors->RaiseSyntaxError(labelToken, "Duplicate declaration of condition set \"%s\"", {ShortTokenText(label)});
  TConditionSet& set = fConditionSets.Add(label);
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  for (Advance(); !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    CheckAbort();
    if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
    TFEAToken* tagToken = Pivot();
    const std::string tag = ParseTag();
    TVariationAxis* axis = FindAxis(tag);
    if (!axis) fErrors->RaiseWarning(tagToken, "Axis %s not found", {ShortTokenText(tag)});
    Advance();
    // With a known axis the limits are held to its design space. For an unknown axis the numbers
    // are still read, just without bounds, so that the walker stays in step with the text and the
    // following conditions can be parsed.
    const double min = axis ? ParseBoundedNumber(axis->DesignSpaceMin(), axis->DesignSpaceMax()) : ParseDecimalNumber();
    Advance();
    const double max = axis ? ParseBoundedNumber(axis->DesignSpaceMin(), axis->DesignSpaceMax()) : ParseDecimalNumber();
    fWalker.NextExpectType(TFEATokenType::ttSemicolon);
    // A condition on an axis the font lacks could never be built: it goes
    // after the warning.
    if (axis) set.Add(axis, min, max);
  }
  // The label has to be repeated after the "}", as in "conditionset heavy { ... } heavy;". A token
  // that is not an identifier is compared by its plain text, so it ends in the mismatch message as
  // well.
  Advance();
  const std::string closing = PivotIs(TFEATokenType::ttIdentifier) ? ParseClassName() : std::string(Pivot()->Text());
  if (closing != label) Error(Format("label mismatch \"%s\" \"%s\"", {ShortTokenText(label), ShortTokenText(closing)}));
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
  // This also catches a set whose conditions all named axes the font lacks, since those were left
  // out above.
  if (set.Count() == 0) fErrors->RaiseWarning(keyword, "Condition set \"%s\" is empty", {ShortTokenText(label)});
}

// --- variation blocks

void TFEAParser::ParseVariation() {
  // The flags are cleared here and again at the end, so that lookup flags from earlier statements
  // do not reach the block and those set inside it do not leak out.
  ClearActiveFlags();
  const uint32_t tag = ReadFeatureTag();
  // Held across the statements of the body.
  TFEAToken* tagToken = KeepToken(Pivot());
  const std::string tagText(tagToken->Text());
  if (!IsKnownFeatureTag(tag)) TagNotice(tagToken, Format("\"%s\" is not a known feature tag", {tagText}));
  else if (IsDeprecatedFeatureTag(tag)) fErrors->RaiseHint(tagToken, "Feature \"%s\" is deprecated", {tagText});
  fWalker.NextExpectType(TFEATokenType::ttIdentifier, "<label>");
  const std::string name = ParseClassName();
  // Condition sets are resolved while reading, so a set must be declared ahead of the block that
  // uses it.
  const TConditionSet* conditions = fConditionSets.FindByName(name);
  if (!conditions) Error(Format("Condition set \"%s\" not defined", {ShortTokenText(name)}));
  TOpenTypeFeatureVariation* variation = fFeatureSet->fVariations.AddVariation();
  for (int i = 0; i < conditions->Count(); ++i)
    variation->fConditions.AddConditionUser((*conditions)[i].fAxis, (*conditions)[i].fMin, (*conditions)[i].fMax);
  // The provider must start empty: after the body its lookups are taken to be exactly the ones
  // this block made or referenced.
  fProvider->FeatureReset();
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  Advance();
  ParseFeatureBody(true);
  Advance();
  TFEAToken* closing = Pivot();
  if (closing->Text() != tagText)
    fErrors->RaiseHint(closing, "Feature tag mismatch \"%s\" vs \"%s\"", {tagText, ShortTokenText(closing->Text())});
  // When the closing tag is left out the ";" is itself the token just read, and a second one must
  // not be demanded. The tag mismatch hint has been raised for it by then.
  if (!closing->IsType(TFEATokenType::ttSemicolon)) ExpectBlockEnd("variation");
  CloseSubtable(fActiveLookup);
  CloseSubtable(fHelperLookup);

  // A replacement is a feature of the set that no language system lists.
  TOpenTypeFeature* replacement = fFeatureSet->AddFeature(tag, false);
  SetDeclaredData(replacement, tagToken)->fRefToken = tagToken;
  for (TAbstractFeatureSetLookup* lookup : fProvider->Lookups()) {
    TCompilerData<TFEAToken>* data = GetCompilerData(lookup);
    // A lookup that was referenced before keeps its first reference token.
    if (!data->fRefToken) data->fRefToken = tagToken;
    // The replacement was created just above, so a hit means that the block itself lists the
    // lookup twice. For A, B, A it ends up with A, B and one warning.
    if (replacement->fLookups.Contains(lookup)) {
      fErrors->RaiseWarning(data->fDeclToken, "Lookup \"%s\" already used in feature \"%s\".",
                            {DisplayLookupName(lookup->fName), FeatureTagToTrimmedString(tag)});
      continue;
    }
    replacement->fLookups.Add(lookup);
  }
  std::vector<TOpenTypeFeature*> collected;
  // Language systems often share one feature object, so the same pointer may turn up many times;
  // it is collected once. A script without a default language passes null.
  auto collect = [&](const TOpenTypeFeatureLanguage* aLanguage) {
    if (!aLanguage) return;
    for (TOpenTypeFeature* feature : aLanguage->fFeatures)
      if (feature->fTag == tag && std::find(collected.begin(), collected.end(), feature) == collected.end())
        collected.push_back(feature);
  };
  for (const auto& script : fFeatureSet->fScripts.Items()) {
    collect(script->fDefaultLanguage.get());
    for (const auto& language : script->fLanguages.Items()) collect(language.get());
  }
  // A substitution needs a feature to replace. If no language system has one with this tag, an
  // empty feature is registered for all of them and serves as the default that the variation swaps
  // out.
  if (collected.empty()) {
    TOpenTypeFeature* feature = fFeatureSet->AddFeature(tag, false);
    SetDeclaredData(feature, tagToken)->fRefToken = tagToken;
    fFeatureSet->AddFeatureToAll(feature);
    collected.push_back(feature);
  }
  // Distinct features with the same tag, for example one per script, each get a substitution, and
  // all of them point to the same replacement.
  for (TOpenTypeFeature* feature : collected) variation->fSubstitutions.AddSubstitution(feature, replacement);
  fProvider->FeatureReset();
  ClearActiveFlags();
  ForgetActiveLookups();
}

}  // namespace vf
