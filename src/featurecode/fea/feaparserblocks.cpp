// Feature and lookup blocks of TFEAParser: the feature block and its body,
// named lookup blocks and lookup references, lookupflag and subtable, the
// lookups the rules are added to, and the aalt feature.
#include <algorithm>
#include <charconv>

#include "featurecode/fea/feaparser.h"
#include "fontdata/opentypetags.h"
#include "foundation/codepointnotation.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// These tags are in memory order, the form in which ReadFeatureTag returns its tag, so that the
// two compare as plain integers.
const uint32_t cAaltTag = TTag("aalt").ToMemoryOrder();
const uint32_t cSizeTag = TTag("size").ToMemoryOrder();
const uint32_t cDefaultScriptTag = TTag("DFLT").ToMemoryOrder();

// The lookup flag names and their bits.
struct TLookupFlagName {
  const char* fName;
  uint16_t fBit;
};
// The bits may be combined with OR, and together they make 15, which is why ParseLookupFlag takes
// a plain number up to 15 as the other way to write the same flags.
constexpr TLookupFlagName cLookupFlagNames[] = {
    {"RightToLeft", 1}, {"IgnoreBaseGlyphs", 2}, {"IgnoreLigatures", 4}, {"IgnoreMarks", 8}};

// Holds the keywords that open a rule by themselves. "ignore" is left out because the keyword
// after it decides whether a rule follows; ParseBlockStatement looks at that one itself.
bool IsRuleKeyword(TFEAKeyword aKeyword) {
  switch (aKeyword) {
    case TFEAKeyword::kwenum:
    case TFEAKeyword::kwenumerate:
    case TFEAKeyword::kwpos:
    case TFEAKeyword::kwposition:
    case TFEAKeyword::kwreversesub:
    case TFEAKeyword::kwrsub:
    case TFEAKeyword::kwsub:
    case TFEAKeyword::kwsubstitute: return true;
    default: return false;
  }
}

}  // namespace

// --- tags and the statements feature and lookup bodies share

uint32_t TFEAParser::ReadFeatureTag() {
  // Steps onto the tag itself, so a caller must still be on the token before it. On return the
  // pivot is on the tag, and callers read its token from there.
  Advance();
  // "mark" is a keyword of the language as well as a feature tag, so it arrives as a keyword token
  // and has to be let through by name.
  if (!PivotIs(TFEATokenType::ttIdentifier) && !Pivot()->IsKeyword(TFEAKeyword::kwmark)) Unexpected();
  const std::string_view text = Pivot()->Text();
  uint32_t tag = 0;
  if (!TryTagFromText(text, tag)) Error(Format("\"%s\" is not a valid <feature tag> identifier", {ShortTokenText(text)}));
  return tag;
}

// Tries the statements that feature and lookup bodies have in common. A false result means that
// nothing was consumed: the pivot is where it was, and the caller goes on to test it against its
// own keywords.
bool TFEAParser::ParseBlockStatement() {
  TFEAToken* token = Pivot();
  if (token->TokenType() == TFEATokenType::ttAt) {
    ParseGlyphClassDefinition();
    return true;
  }
  if (token->TokenType() != TFEATokenType::ttKeyword) return false;
  const TFEAKeyword keyword = token->Keyword();
  if (IsRuleKeyword(keyword)) {
    ParseRule(token);
    return true;
  }
  switch (keyword) {
    case TFEAKeyword::kwanchorDef: ParseAnchorDef(); return true;
    case TFEAKeyword::kwignore:
      // The pivot moves on to the keyword after "ignore", but ParseRule is given the "ignore"
      // token, which tells it how the rule began. The cases rely on Unexpected() not returning, as
      // control would otherwise run on into the include case.
      Advance();
      fWalker.CheckPivotKeyword();
      switch (Pivot()->Keyword()) {
        case TFEAKeyword::kwpos:
        case TFEAKeyword::kwposition:
        case TFEAKeyword::kwsub:
        case TFEAKeyword::kwsubstitute: ParseRule(token); return true;
        default: Unexpected();
      }
    case TFEAKeyword::kwinclude: ParseInclude(); return true;
    case TFEAKeyword::kwlocationDef: ParseLocationDef(); return true;
    case TFEAKeyword::kwlookupflag: ParseLookupFlag(); return true;
    case TFEAKeyword::kwmarkClass: ParseMarkClass(); return true;
    case TFEAKeyword::kwsubtable: ParseSubtable(); return true;
    case TFEAKeyword::kwvalueRecordDef: ParseValueRecordDef(); return true;
    default: return false;
  }
}

// --- feature blocks

void TFEAParser::ParseFeatureBlock() {
  TFEAToken* keyword = Pivot();
  // Flags belong to one feature block. They are cleared here and again at the end, so that a
  // lookupflag neither enters the block nor leaves it.
  ClearActiveFlags();
  // Without a languagesystem statement the features belong to DFLT/dflt. Marking the keyword as
  // processed makes this happen for the first feature block only, and not again for the next ones.
  if (!fProcessedKeywords.Contains(TFEAKeyword::kwlanguagesystem)) {
    RegisterLanguageSystem(keyword, cDefaultScriptTag, DefaultLanguageSystemTag, "DFLT", "dflt");
    fProcessedKeywords.Include(TFEAKeyword::kwlanguagesystem);
  }
  const uint32_t tag = ReadFeatureTag();
  // Held across the statements of the body.
  TFEAToken* tagToken = KeepToken(Pivot());
  const std::string tagText(tagToken->Text());
  if (!IsKnownFeatureTag(tag)) TagNotice(tagToken, Format("\"%s\" is not a known feature tag", {tagText}));
  else if (IsDeprecatedFeatureTag(tag)) fErrors->RaiseHint(tagToken, "Feature \"%s\" is deprecated", {tagText});
  // From here to FeatureEnd the provider answers InFeature(), FeatureTag() and FeatureToken(),
  // which the statements of the body and PrepareLookup depend on. It must therefore come before
  // the body is parsed.
  fProvider->FeatureStart(tagToken, tag);
  if (fWalker.NextIfKeyword(TFEAKeyword::kwuseExtension)) {
    // An aalt block passes this test and just gets the warning below; with another tag the keyword
    // is an error.
    if (tag != cAaltTag) Error(Format("useExtension not allowed in feature declaration \"%s\"", {tagText}));
    fErrors->RaiseWarning(Pivot(), "useExtension is silently ignored \"%s\"", {tagText});
  }
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  // Goes from the "{" to the first token of the body, since the body parsers test for "}" before
  // they advance. They stop on the "}", and the next Advance leads to the closing tag.
  Advance();
  if (tag == cSizeTag) ParseSizeBody(tagToken);
  else if (tag == cAaltTag) ParseAaltBody(tagToken);
  else ParseFeatureBody(false);
  Advance();
  TFEAToken* closing = Pivot();
  // A wrong closing tag gives no more than a hint. If the tag is left out, as in "} ;", the pivot
  // is already the semicolon: the texts differ, the hint is raised, and the semicolon test below
  // accepts that token without looking for another.
  if (closing->Text() != tagText)
    fErrors->RaiseHint(closing, "Feature tag mismatch \"%s\" vs \"%s\"", {tagText, ShortTokenText(closing->Text())});
  // Without the ";" the next statement starts right after the tag.
  if (!closing->IsType(TFEATokenType::ttSemicolon) && !fWalker.NextIfType(TFEATokenType::ttSemicolon))
    fErrors->RaiseWarning(closing, std::string("A feature block must end with \";\" after its closing tag. Some "
                                               "programs may not accept this syntax."));
  // The subtables are closed while the active lookups are still known, so that an empty last
  // subtable gets its warning. ForgetActiveLookups has to come after this.
  CloseSubtable(fActiveLookup);
  CloseSubtable(fHelperLookup);
  fProvider->FeatureEnd();
  ClearActiveFlags();
  ForgetActiveLookups();
}

void TFEAParser::ParseFeatureBody(bool aVariation) {
  // Puts fInVariation back on each way out, the early return for an empty body and an exception
  // from a statement included.
  struct TVariationScope {
    bool& flag;
    bool was;
    ~TVariationScope() { flag = was; }
  } scope{fInVariation, fInVariation};
  fInVariation = aVariation;
  if (PivotIs(TFEATokenType::ttCurlyBracketClose)) {
    TFEAToken* at = fProvider->FeatureToken();
    fErrors->RaiseWarning(at ? at : Pivot(), std::string("Empty feature declared"));
    return;
  }
  // A statement parser has to leave the pivot on the last token of its statement, not behind it,
  // because the Advance here steps over that token. A parser that went one further would make the
  // loop lose the start of the next statement.
  for (; !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    ParseFeatureStatement(aVariation);
    CheckAbort();
    // Tokens needed after their statement must have gone through KeepToken, as the tag token has,
    // before this call.
    ReleaseTokens();
  }
}

void TFEAParser::ParseFeatureStatement(bool) {
  TFEAToken* token = Pivot();
  switch (token->TokenType()) {
    case TFEATokenType::ttIfDef:
    case TFEATokenType::ttIfNotDef:
      // The tokens up to the endif are skipped unparsed, so rules between them add nothing. The
      // pivot stays on the endif for the loop of the body to step over.
      fErrors->RaiseWarning(token, std::string("ifdef and ifndef not supported yet"));
      while (!PivotIs(TFEATokenType::ttEndIf)) Advance();
      return;
    case TFEATokenType::ttIdentifier: ParseFeatureIdentifier(fProvider->FeatureTag()); return;
    default: break;
  }
  if (ParseBlockStatement()) return;
  if (!token->IsType(TFEATokenType::ttKeyword)) Unexpected();
  switch (token->Keyword()) {
    case TFEAKeyword::kwlanguage: ParseLanguage(); return;
    case TFEAKeyword::kwlookup: ParseLookupBlock(); return;
    case TFEAKeyword::kwparameters:
      // Relies on Error() not returning; the script case comes next.
      Error("The parameters statement is only supported in the optical size feature (size)");
    case TFEAKeyword::kwscript: ParseScript(); return;
    default: Unexpected();
  }
}

// Picks the block name that the tag permits: ss01 to ss20 take featureNames, cv01 to cv99 take
// cvParameters. A tag such as ss21 is outside the range and takes none. The aalt body passes the
// tag of its latest feature statement instead of its own.
void TFEAParser::ParseFeatureIdentifier(uint32_t aFeatureTag) {
  const std::string tag = TTag::FromMemoryOrder(aFeatureTag).ToString();
  const int number = tag.size() == 4 ? TagNumber(tag) : -1;
  const char* block = nullptr;
  if (tag.compare(0, 2, "ss") == 0 && number >= 1 && number <= 20) block = "featureNames";
  else if (tag.compare(0, 2, "cv") == 0 && number >= 1 && number <= 99) block = "cvParameters";
  // In other features a stray identifier is passed over.
  if (!block) return;
  // For a tag that has such a block, a different identifier is an error and is not passed over.
  if (Pivot()->Text() != block) Unexpected();
  if (block[0] == 'f') ParseFeatureNames(aFeatureTag);
  else ParseCVParameters(aFeatureTag);
}

// --- lookup blocks and references

bool TFEAParser::Attachable(const TAbstractFeatureSetLookup& aLookup) {
  // Tells whether a reference to the lookup should attach it. A lookup of known type does. One of
  // unknown type does too, unless it is the empty placeholder that ParseLookupBody leaves for a
  // block without rules, or a context lookup whose context type was never settled.
  if (!aLookup.IsUnknown()) return true;
  if (const auto* placeholder = dynamic_cast<const TCompilerLookup*>(&aLookup))
    return placeholder->fCompilerLookupType != TCompilerLookupType::cltEmpty;
  if (const auto* context = dynamic_cast<const TCompilerLookupContext*>(&aLookup))
    return context->fLookupContextType != TLookupContextType::ctUnknown;
  return true;
}

// Handles both forms that begin with "lookup <label>". A ";" after the label makes it a reference
// to a lookup that must already exist, while a "{" starts a definition. Active lookups and flags
// are dropped first in both cases, so rules after the statement do not continue an earlier lookup.
void TFEAParser::ParseLookupBlock() {
  ForgetActiveLookups();
  ClearActiveFlags();
  fWalker.NextExpectType(TFEATokenType::ttIdentifier, "<label>");
  // Held across the statements of the body.
  TFEAToken* labelToken = KeepToken(Pivot());
  const std::string label = ParseClassName();
  // Looked up before the form is known, since both need the answer: a reference fails without a
  // lookup of that name, a definition in a feature set fails with one.
  TAbstractFeatureSetLookup* existing = fFeatureSet->fLookups.FindByName(label);
  TFEAToken* extension = fWalker.NextIfKeyword(TFEAKeyword::kwuseExtension) ? Pivot() : nullptr;
  if (fWalker.NextIfType(TFEATokenType::ttSemicolon)) {
    if (fParseMode == TParseMode::pmLookup)
      fErrors->RaiseSyntaxError(labelToken, std::string("lookup reference statement not allowed while editing a single lookup"));
    if (extension)
      fErrors->RaiseSyntaxError(extension, "useExtension not allowed in lookup reference \"%s\"", {ShortTokenText(label)});
    // This must not return for a null lookup, which the next line dereferences.
    if (!existing) fErrors->RaiseSyntaxError(labelToken, "lookup name \"%s\" not defined", {ShortTokenText(label)});
    if (!Attachable(*existing)) return;
    // Outside a feature the reference is still handed to the provider but does not affect the
    // lookup order.
    if (fProvider->InFeature()) AddToLookupOrder(*existing);
    fProvider->AddLookup(existing);
    return;
  }
  fWalker.NextExpectType(TFEATokenType::ttCurlyBracketOpen);
  if (extension) fErrors->RaiseWarning(extension, "useExtension is silently ignored \"%s\"", {ShortTokenText(label)});
  // Only a parse of the whole feature set treats an existing name as a duplicate. In the other
  // modes the set may already hold a lookup with this label.
  if (fParseMode == TParseMode::pmFeatureSet && existing)
    fErrors->RaiseSyntaxError(labelToken, "Duplicate declaration of lookup \"%s\"", {ShortTokenText(label)});
  if (!IsValidFEAIdentifier(label)) fErrors->RaiseWarning(labelToken, "\"%s\" is not a valid label", {ShortTokenText(label)});
  ParseLookupBody(labelToken, label);
}

void TFEAParser::ParseLookupBody(TFEAToken* aLabelToken, const std::string& aLabel) {
  // Clears fInLookupBlock also when a statement throws, so that a failed block does not leave the
  // parser believing it is inside one.
  struct TBlockScope {
    TFEAParser& parser;
    ~TBlockScope() { parser.fInLookupBlock = false; }
  } scope{*this};
  fInLookupBlock = true;
  // PrepareLookup sets this to the first lookup made under the label. If it is still null at the
  // closing brace, the block produced no lookup.
  fBlockLookup = nullptr;
  // No lookup is created here. The token and label wait in fActiveLookup until PrepareLookup makes
  // one, and their presence there is what gives it this name instead of an inline one.
  fActiveLookup.fLookupToken = aLabelToken;
  fActiveLookup.fLookupLabel = aLabel;
  for (Advance(); !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    ParseLookupStatement();
    CheckAbort();
    ReleaseTokens();
  }
  Advance();
  // A label that is not an identifier token is compared by its raw text. A mismatch is an error
  // here, whereas a feature block only gets a hint.
  const std::string closing = PivotIs(TFEATokenType::ttIdentifier) ? ParseClassName() : std::string(Pivot()->Text());
  if (closing != aLabel) Error(Format("Lookup label mismatch \"%s\" \"%s\"", {ShortTokenText(aLabel), ShortTokenText(closing)}));
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
  if (!fBlockLookup) {
    fErrors->RaiseWarning(aLabelToken, "Lookup \"%s\" is empty", {ShortTokenText(aLabel)});
    // The name exists for the references to it, which attach nothing; the
    // post-passes delete the placeholder. A single lookup that is being
    // compiled stays without a result.
    if (fParseMode == TParseMode::pmFeatureSet) {
      // Set once more so that PrepareLookup takes its named branch, whatever the statements of the
      // body have done to fActiveLookup.
      fActiveLookup.fLookupToken = aLabelToken;
      fActiveLookup.fLookupLabel = aLabel;
      PrepareLookup(fActiveLookup, std::make_unique<TCompilerLookup>(fFeatureSet, TCompilerLookupType::cltEmpty),
                    aLabelToken);
      // The placeholder's subtable is empty on purpose. Without this, CloseSubtable below would
      // add a "Useless subtable" warning to the one about the empty lookup.
      fActiveLookup.fLookupSub = nullptr;
    }
  }
  CloseSubtable(fActiveLookup);
  CloseSubtable(fHelperLookup);
  ForgetActiveLookups();
  fBlockLookup = nullptr;
}

void TFEAParser::ParseLookupStatement() {
  TFEAToken* token = Pivot();
  if (token->IsType(TFEATokenType::ttSemicolon)) return;
  if (ParseBlockStatement()) return;
  if (!token->IsType(TFEATokenType::ttKeyword)) Unexpected();
  switch (token->Keyword()) {
    case TFEAKeyword::kwlanguage:
      // A lookup block may also stand inside a feature, and only there is there a feature for the
      // script or language to apply to.
      if (!fProvider->InFeature()) Error("Language statements are not allowed within standalone lookup blocks");
      fErrors->RaiseWarning(token, std::string("We recommend to avoid using language statements within lookup blocks"));
      ParseLanguage();
      return;
    case TFEAKeyword::kwscript:
      if (!fProvider->InFeature()) Error("Script statements are not allowed within standalone lookup blocks");
      fErrors->RaiseWarning(token, std::string("We recommend to avoid using script statements within lookup blocks"));
      ParseScript();
      return;
    default: Unexpected();
  }
}

// Reads a lookup name used inside another statement, starting from the token before it. The lookup
// must have been declared earlier, and it is returned without being attached to the feature,
// unlike in ParseLookupBlock.
TAbstractFeatureSetLookup* TFEAParser::ParseLookupReference() {
  Advance();
  if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
  const std::string name = ParseClassName();
  TAbstractFeatureSetLookup* found = fFeatureSet->fLookups.FindByName(name);
  if (!found) Error(Format("lookup \"%s\" is not declared", {ShortTokenText(name)}));
  return found;
}

// --- lookupflag and subtable

TGlyphClass* TFEAParser::ParseLookupFlagClass() {
  // Expects the pivot on the "[" or "@" that opens the class. The result may be null when an
  // inline class could not be built, so callers note separately that the flag was given.
  TFEAToken* at = Pivot();
  if (PivotIs(TFEATokenType::ttBracketOpen)) {
    TFEAElement element;
    if (!ParseInlineClass(TFEAElementOptions(), element)) return nullptr;
    MarkReferenced(*element.fClass, at);
    return element.fClass;
  }
  if (!PivotIs(TFEATokenType::ttAt)) Unexpected();
  // The name after "@" may be quoted or plain. Either way the pivot ends up on it, where
  // ParseClassReference starts.
  if (!fWalker.NextIfType(TFEATokenType::ttQuotedText)) Advance();
  return ParseClassReference(true);
}

void TFEAParser::ParseLookupFlag() {
  // Flags are written to a lookup when PrepareLookup creates it. Outside a named lookup the
  // current one is therefore dropped, and the rules that follow go to a new lookup with the new
  // flags. Inside a named block the lookup stays active.
  if (!InNamedLookup()) ForgetActiveLookups();
  ClearActiveFlags();
  // Everything is gathered in locals and stored after the ";" has been found, so a statement that
  // fails halfway leaves the active flags cleared.
  uint16_t flags = 0;
  bool filterNamed = false;
  TGlyphClass* filter = nullptr;
  TFEAToken* attachToken = nullptr;
  TGlyphClass* attach = nullptr;
  while (fWalker.NextIfType(TFEATokenType::ttIdentifier)) {
    const std::string word(Pivot()->Text());
    const auto named = std::find_if(std::begin(cLookupFlagNames), std::end(cLookupFlagNames),
                                    [&](const TLookupFlagName& aFlag) { return word == aFlag.fName; });
    if (named != std::end(cLookupFlagNames)) {
      if (flags & named->fBit) Error(Format("Lookup flag \"%s\" already used", {word}));
      // "RightToLeft IgnoreMarks" gives 1 | 8 = 9, the same as writing the number 9.
      flags |= named->fBit;
      continue;
    }
    if (word == "UseMarkFilteringSet") {
      if (filterNamed) Error("Lookup flag \"MarkFilteringSet\" already used");
      // Kept apart from the class itself, which can be null after a failed parse; a second
      // UseMarkFilteringSet is still caught.
      filterNamed = true;
      flags |= cLookupFlagUseMarkFilteringSet;
      Advance();
      filter = ParseLookupFlagClass();
      continue;
    }
    if (word == "MarkAttachmentType") {
      if (attachToken) Error("Lookup flag \"MarkAttachmentType\" already used");
      attachToken = Pivot();
      Advance();
      attach = ParseLookupFlagClass();
      continue;
    }
    unsigned value = 0;
    // The whole word must be a number from 0 to 15: "8" is taken, while "16" and "8a" end in the
    // warning below. A number states all flags at once, so it is refused after other flags, and
    // the break leaves only the ";" to follow. A filtering set needs no test of its own because it
    // has already set a bit in flags.
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec == std::errc() && end == word.data() + word.size() && value <= 15) {
      if (flags != 0 || attach || attachToken) Error(Format("Lookup flag value \"%s\" not allowed here", {word}));
      flags = static_cast<uint16_t>(value);
      break;
    }
    fErrors->RaiseWarning(Pivot(), "lookup flag value \"%s\" is not supported", {ShortTokenText(word)});
  }
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
  fActiveFlags = flags;
  fActiveFilterClass = filter;
  fActiveAttachClass = attach;
  // A lookup has one class to filter marks with: the attachment class takes
  // that place, as in fonts read from their tables, unless a mark filtering
  // set is named as well.
  if (attach && filterNamed)
    fErrors->RaiseWarning(attachToken, std::string("MarkAttachmentType is ignored beside UseMarkFilteringSet: the lookup "
                                                   "filters marks with its mark filtering set"));
  else if (attach)
    fActiveFilterClass = attach;
}

void TFEAParser::ParseSubtable() {
  if (fActiveLookup.Available()) {
    // Closing comes first because it examines fLookupSub, which StartSubtable replaces. Two
    // subtable statements in a row thus get a warning for the empty subtable between them.
    CloseSubtable(fActiveLookup);
    StartSubtable(fActiveLookup, nullptr);
  } else {
    fErrors->RaiseWarning(Pivot(), std::string("Subtable break not allowed here"));
  }
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

// --- the lookups of rules

std::string TFEAParser::InlineLookupName() const {
  // The number is the count of lookups in the set, and callers add the lookup before they ask for
  // its name. With four lookups present, the new one is the fifth and gets the number 5.
  return Format("%sInlineLookup%d", {std::string(kTempLookupPrefix), fFeatureSet->fLookups.Count()});
}

// Makes the lookup that rules are then added to, and registers it where it is needed. It takes
// over aLookup and returns a plain pointer to the lookup now held by the set. The subtable, name
// and flags are all in place on return.
TAbstractFeatureSetLookup* TFEAParser::PrepareLookup(TActiveLookupData& aData,
                                                     std::unique_ptr<TAbstractFeatureSetLookup> aLookup,
                                                     TFEAToken* aRuleToken) {
  // Must run before fLookup and fLookupSub are overwritten, or an empty last subtable of the
  // previous lookup would go unreported.
  CloseSubtable(aData);
  // Helper lookups for contextual rules do not count towards the limit, since one contextual
  // lookup may need several of them.
  if (fParseMode == TParseMode::pmLookup && !aData.InContext() && fLookup) Error("Only 1 lookup may be defined");
  TAbstractFeatureSetLookup* lookup = fFeatureSet->fLookups.Add(std::move(aLookup));
  lookup->fFlags = fActiveFlags;
  lookup->SetFilterClass(fActiveFilterClass);
  if (aData.fLookupToken) {
    lookup->fName = aData.fLookupLabel;
    SetDeclaredData(lookup, aData.fLookupToken)->fRefToken = fProvider->FeatureToken();
    // Only the first lookup is recorded; ParseLookupBody needs no more than to know that there was
    // one.
    if (!fBlockLookup) fBlockLookup = lookup;
  } else {
    lookup->fName = InlineLookupName();
    SetDeclaredData(lookup, aRuleToken)->fRefToken = KeepToken(Pivot());
  }
  aData.fLookup = lookup;
  // No item has been added yet, so no item type is fixed for the lookup.
  aData.fLookupItemType = TGSUBSimpleItemType::sitInvalid;
  StartSubtable(aData, nullptr);
  // A lookup made for a context is not attached to the feature, where its rules would apply
  // outside that context too.
  if (!aData.InContext()) fProvider->AddLookup(lookup);
  if (fProvider->InFeature()) {
    // Comes after the naming above, because the order list stores names and not pointers.
    AddToLookupOrder(*lookup);
    // Lookups of a feature that an aalt block has listed are collected here, and AssembleAalt
    // later draws their substitutions into aalt.
    if (std::find(fAaltFeatures.begin(), fAaltFeatures.end(), fProvider->FeatureTag()) != fAaltFeatures.end())
      fAaltGroups.AddLookup(lookup);
  }
  if (fParseMode == TParseMode::pmLookup && !aData.InContext()) fLookup = lookup;
  return lookup;
}

// aData.fLookup must be set already. The token kept here is where CloseSubtable points its warning
// if nothing is added.
void TFEAParser::StartSubtable(TActiveLookupData& aData, TFEAToken* aHintToken) {
  TAbstractFeatureSetLookupSub* sub = aData.fLookup->AddSubTable();
  aData.fLookupSub = sub;
  aData.fLastSubtableToken = KeepToken(Pivot());
  SetDeclaredData(sub, Pivot());
  // The pair source is tracked per subtable, so a new one starts undecided.
  aData.LookupPairSource = TGlyphClassSource::gcsUndefined;
  if (aHintToken) fErrors->RaiseHint(aHintToken, std::string("A new subtable has been started"));
}

void TFEAParser::CloseSubtable(TActiveLookupData& aData) {
  if (aData.fLookup && aData.fLookupSub && aData.fLookupSub->Empty())
    fErrors->RaiseWarning(aData.fLastSubtableToken, std::string("Useless subtable statement"));
  // Makes a second call harmless: with no current subtable the test above fails and the warning is
  // not repeated.
  aData.fLookupSub = nullptr;
}

void TFEAParser::AddToLookupOrder(const TAbstractFeatureSetLookup& aLookup) {
  // A name once, at its first place.
  if (fLookupOrderNames.insert(aLookup.fName).second) fLookupOrderList.push_back(aLookup.fName);
}

// --- aalt

TAbstractFeatureSetLookup* TFEAParser::NewAaltLookup(std::unique_ptr<TAbstractFeatureSetLookup> aLookup,
                                                     TFEAToken* aTagToken, TAbstractFeatureSetLookupSub*& aSub) {
  // Goes around PrepareLookup on purpose of its result: the lookup gets no active flags and is not
  // yet given to a feature or to the order list. AssembleAalt does that once it knows whether the
  // lookup has any items.
  TAbstractFeatureSetLookup* lookup = fFeatureSet->fLookups.Add(std::move(aLookup));
  lookup->fName = InlineLookupName();
  SetDeclaredData(lookup, aTagToken)->fRefToken = KeepToken(aTagToken);
  aSub = lookup->AddSubTable();
  SetDeclaredData(aSub, aTagToken);
  return lookup;
}

void TFEAParser::ParseAaltBody(TFEAToken* aTagToken) {
  // The feature and its two lookups are created once; a second aalt block adds to the same ones.
  if (!fOpenTypeFeatureAalt) {
    fAaltToken = KeepToken(aTagToken);
    fOpenTypeFeatureAalt = fFeatureSet->AddFeature(cAaltTag, false);
    SetDeclaredData(fOpenTypeFeatureAalt, aTagToken)->fRefToken = KeepToken(aTagToken);
    // Reaches the language systems registered by this point.
    for (TOpenTypeFeatureLanguage* language : fLanguageSystems.fItems) language->fFeatures.Add(fOpenTypeFeatureAalt);
    fLookupAaltSingle = NewAaltLookup(std::make_unique<TGSUBSingleLookup>(fFeatureSet), aTagToken, fLookupAaltSingleSub);
    fLookupAaltAlternate =
        NewAaltLookup(std::make_unique<TGSUBAlternateLookup>(fFeatureSet), aTagToken, fLookupAaltAlternateSub);
  }
  // Remembers the latest "feature <tag>;" so that an identifier after it is judged by that tag. It
  // is 0 until the first such statement.
  uint32_t lastTag = 0;
  for (; !PivotIs(TFEATokenType::ttCurlyBracketClose); Advance()) {
    TFEAToken* token = Pivot();
    CheckAbort();
    if (token->IsType(TFEATokenType::ttAt)) {
      ParseGlyphClassDefinition();
      continue;
    }
    if (token->IsType(TFEATokenType::ttIdentifier)) {
      ParseFeatureIdentifier(lastTag);
      continue;
    }
    if (!token->IsType(TFEATokenType::ttKeyword)) Unexpected();
    switch (token->Keyword()) {
      case TFEAKeyword::kwinclude: ParseInclude(); break;
      case TFEAKeyword::kwmarkClass: ParseMarkClass(); break;
      case TFEAKeyword::kwvalueRecordDef: ParseValueRecordDef(); break;
      case TFEAKeyword::kwanchorDef:
        fErrors->RaiseWarning(token, std::string("Suspicious place to define a named anchor"));
        ParseAnchorDef();
        break;
      case TFEAKeyword::kwfeature: {
        const uint32_t tag = ReadFeatureTag();
        if (tag == cAaltTag)
          Error("Can not include aalt feature to itself; all single and alternate substitutions will be added");
        // A tag is listed once, however often it is named.
        if (std::find(fAaltFeatures.begin(), fAaltFeatures.end(), tag) == fAaltFeatures.end())
          fAaltFeatures.push_back(tag);
        lastTag = tag;
        fWalker.NextExpectType(TFEATokenType::ttSemicolon);
        break;
      }
      case TFEAKeyword::kwsub:
      case TFEAKeyword::kwsubstitute: ParseAaltRule(); break;
      default: Unexpected();
    }
  }
}

// Reads one substitution written directly in aalt, "sub a by b;" or "sub a from [b c];". The entry
// is temporary: it passes its glyphs to fAaltGroups and is destroyed on return, so the items of
// the lookups are built only in AssembleAalt.
void TFEAParser::ParseAaltRule() {
  TFEAToken* keyword = Pivot();
  Advance();
  TFEAToken* input = Pivot();
  auto entry = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
  bool complete = ParseGlyphSequence(entry->Input(), false);
  if (entry->Input().Count() > 1) fErrors->RaiseSyntaxError(input, std::string("Ligature substitution not allowed in aalt"));
  if (PivotIs(TFEATokenType::ttContextual)) Error("Contextual substitution not allowed in aalt");
  if (Pivot()->IsKeyword(TFEAKeyword::kwby)) {
    Advance();
    TFEAToken* output = Pivot();
    // The parse stands on the left of the && so that it runs even when the input was incomplete;
    // otherwise the pivot would stay before the output and the semicolon check would fail.
    complete = ParseGlyphSequence(entry->Output(), false) && complete;
    if (entry->Output().Count() > 1) fErrors->RaiseSyntaxError(output, std::string("Multiple substitution not allowed in aalt"));
  } else if (Pivot()->IsKeyword(TFEAKeyword::kwfrom)) {
    Advance();
    // The alternates are taken glyph by glyph: a bracketed class here is
    // not a class of the set.
    TFEAElement alternates;
    TFEAElementOptions options;
    options.fCopy = true;
    options.fDuplicates = true;
    if (!ParseGlyphOrClass(options, alternates) || !alternates.fClass) complete = false;
    else
      for (TGlyphContainer* glyph : alternates.fClass->fGlyphs)
        entry->Output().Add(fFeatureSet->fGlyphClasses.ForceByGlyph(glyph));
    // Set even for a class with a single glyph, as the mark follows from "from" and not from the
    // number of alternates.
    entry->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
    Advance();
  } else {
    Unexpected();
  }
  fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
  // The syntax has been checked to the end by now, so an entry with missing glyphs can be dropped
  // without disturbing the next statement.
  if (!complete || entry->Input().Count() == 0) return;
  auto& sub = static_cast<TAbstractGSUBSimpleLookupSub&>(*fLookupAaltSingleSub);
  // A true result keeps the entry out of the groups. The single subtable serves for the check of
  // both rule forms.
  if (!CheckSimpleSubstItem(keyword, sub, true, *entry)) fAaltGroups.ProcessEntry(*entry);
}

void TFEAParser::AssembleAalt() {
  if (!fOpenTypeFeatureAalt) return;
  // Adds the substitutions of the collected lookups to the groups, so it has to run before the
  // loop reads them.
  fAaltGroups.ProcessLookups();
  auto& single = static_cast<TAbstractGSUBSimpleLookupSub&>(*fLookupAaltSingleSub);
  auto& alternate = static_cast<TAbstractGSUBSimpleLookupSub&>(*fLookupAaltAlternateSub);
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (const auto& group : fAaltGroups.Groups()) {
    CheckAbort();
    if (group->fOutput.empty()) continue;
    // The number of outputs chooses the lookup: a glyph with one replacement goes to the single
    // lookup, one with two or more to the alternate lookup. This holds across sources, so a "by"
    // rule for a glyph and another replacement from a listed feature can together make an
    // alternate item.
    const bool one = group->fOutput.size() == 1;
    TGSUBSimpleItem* item = (one ? single : alternate).AddItem();
    SetDeclaredData(item, fAaltToken);
    item->Input().Add(classes.ForceByGlyph(group->fInput));
    if (!one) item->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
    for (TGlyphContainer* glyph : group->fOutput) item->Output().Add(classes.ForceByGlyph(glyph));
  }
  single.SortItems();
  alternate.SortItems();
  // The single lookup first, then the alternate one, then all others.
  auto place = [&](TAbstractFeatureSetLookup* aLookup, const TAbstractGSUBSimpleLookupSub& aSub) {
    // A lookup that received no items is deleted, and never reaches the feature or the order list.
    if (aSub.Empty()) {
      fFeatureSet->DeleteLookup(aLookup);
      return;
    }
    fLookupOrderList.insert(fLookupOrderList.begin(), aLookup->fName);
    // Keeps the name set in step with the list, so that AddToLookupOrder would not append the name
    // again.
    fLookupOrderNames.insert(aLookup->fName);
    fOpenTypeFeatureAalt->fLookups.Add(aLookup);
  };
  // Each call inserts at the front, so the calls run in reverse: a list [x] becomes [alternate, x]
  // and then [single, alternate, x].
  place(fLookupAaltAlternate, alternate);
  place(fLookupAaltSingle, single);
}

}  // namespace vf
