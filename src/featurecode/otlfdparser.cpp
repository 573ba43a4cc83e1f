/*
 * Parses OTLFD tokens by recursive descent into the scripts, languages, features, glyph classes
 * and lookups of a feature set, either for a whole text or for one lookup. A single pivot in
 * fWalker moves forward over the token list, and each method relies on where the one before it
 * left that pivot. Names may be used before they are declared: a reference makes a placeholder
 * object, and the later declaration finds it by name and fills or replaces it. Within a lookup the
 * first rule statement picks the concrete lookup class through PrepareLookup, and later subtables
 * must agree with it.
 */
#include "featurecode/otlfdparser.h"

#include <algorithm>
#include <memory>

#include "font/glyphcontainer.h"
#include "font/glyphnameranges.h"
#include "foundation/integerlist.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "outline/glyphanchors.h"

namespace vf {

namespace {

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The cast to unsigned char is needed as std::tolower is undefined for negative char
// values.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Strips the line comments by walking from the last token to the first. This needs the whole token
// list to be present, which holds because TOTLFDCompiler leaves StreamBatch at 0 and so tokenizes
// everything before the parser is created.
TOTLFDParser::TOTLFDParser(TTokenList<TOTLFDToken>* aTokens, TCompilerOutput<TOTLFDToken>* aOutput)
    : TAbstractOTLFParser<TOTLFDToken>(aTokens, aOutput), fWalker(aTokens, fErrors.get()) {
  // Comments never reach the grammar.
  for (TOTLFDToken* token = aTokens->Last(); token;) {
    // Fetched before the delete below, after which the token can no longer be asked for its
    // neighbour.
    auto* prev = static_cast<TOTLFDToken*>(token->Prev());
    if (token->TokenType() == TOTLFTokenType::ttLineComment) delete token;
    token = prev;
  }
}

// Looks at the token behind the pivot without moving. The end-of-data token is turned into
// nullptr, so callers have one test for "nothing follows"; a null pivot gives nullptr too.
TOTLFDToken* TOTLFDParser::PeekToken() const {
  const TLinkedListItem* next = Pivot() ? Pivot()->Next() : nullptr;
  auto* token = static_cast<TOTLFDToken*>(const_cast<TLinkedListItem*>(next));
  if (!token || token->TokenType() == TOTLFTokenType::ttEndOfData) return nullptr;
  return token;
}

// The option only changes the severity of the message. Parsing goes on either way, so an unknown
// tag is still used as written.
void TOTLFDParser::WarnOrHint(const TOTLFDToken* aToken, const std::string& aMessage) const {
  if (fOptions.Contains(TOTLFCompilerOption::loUnknownTagIsHint)) fErrors->RaiseHint(aToken, aMessage);
  else fErrors->RaiseWarning(aToken, aMessage);
}

// Moves the pivot to the next token in both cases. True means the name was quoted, and callers
// then skip the identifier check, so a quoted name may hold characters a bare one may not. After
// false the pivot can be a token of any type, which the caller has to check where it matters.
bool TOTLFDParser::ReadName() {
  TOTLFDToken* next = PeekToken();
  if (next && next->TokenType() == TOTLFTokenType::ttQuotedText) {
    Advance();
    // The token is unquoted and retyped in place, so code that looks at it later sees a plain
    // identifier.
    next->SetValue(ReadQuotedText(next), TOTLFTokenType::ttIdentifier);
    return true;
  }
  Advance();
  return false;
}

// Expects the pivot on the first token of the number and leaves it on the last, so the caller
// advances. The minus sign is a token of its own: "-50" arrives as a dash and the identifier 50.
int32_t TOTLFDParser::ReadNumber(int32_t aMin, int32_t aMax) {
  TOTLFDToken* first = Pivot();
  bool negative = false;
  if (PivotIs(TOTLFTokenType::ttDash)) {
    negative = true;
    Advance();
    Expect(TOTLFTokenType::ttIdentifier);
  }
  int64_t value = 0;
  int32_t parsed = 0;
  if (!PivotIs(TOTLFTokenType::ttIdentifier) || !TryStrToInt(Pivot()->Value(), parsed)) Unexpected();
  // Negated in 64 bits and checked against the range only afterwards, so 32768 behind a dash
  // becomes -32768 and still fits a 16-bit field.
  value = negative ? -static_cast<int64_t>(parsed) : parsed;
  // Reported at the first token, which for a negative number is the dash and not the digits.
  if (value < aMin || value > aMax) fErrors->RaiseSyntaxError(first, "Value out of bounds (%d..%d)", {aMin, aMax});
  return static_cast<int32_t>(value);
}

// Returns the name under the pivot without moving on. Because quoted text is rewritten in place,
// reading the same token a second time, as happens after the look-ahead in ParsePositionSubtable,
// gives the same name again.
std::string TOTLFDParser::ReadGlyphReference() {
  TOTLFDToken* token = Pivot();
  if (token->TokenType() == TOTLFTokenType::ttQuotedText) {
    token->SetValue(ReadQuotedText(token), TOTLFTokenType::ttIdentifier);
    // "<delete>" keeps its quotes' meaning: mark it so FindGlyph knows.
    if (token->Value() == "<delete>") return token->Value();
  }
  return token->Value();
}

// Tries the glyph's own name first, then a codepoint name, then a glyph id. The first form that
// parses decides: a codepoint name without a glyph in the font is reported and not tried as an id.
// "<delete>" gives nullptr without any report, so callers can't tell it from a glyph that was not
// found.
TGlyphContainer* TOTLFDParser::FindGlyph(const std::string& aName) {
  if (aName == "<delete>") return nullptr;
  TFontContainer* font = fFeatureSet ? fFeatureSet->fFontContainer : nullptr;
  TGlyphContainer* glyph = nullptr;
  if (font && font->GlyphByName(aName, glyph)) return glyph;
  int32_t value = 0;
  // Reached only when no glyph carries this very name, so a glyph whose real name looks like a
  // codepoint name is found by that name, whatever codepoint it has.
  if (TryParseUniName(aName, value)) {
    if (font && font->GlyphByCodepoint(value, glyph)) return glyph;
    ReportNotFound(aName, TNotFoundKind::nfCodepointNotFound, false);
    return nullptr;
  }
  if (!aName.empty() && TryParseGlyphId(aName, value)) {
    // The id is checked before it is used as an index into the font's glyphs.
    if (font && font->ValidGlyphId(value)) return font->Items(value);
    ReportNotFound(aName, TNotFoundKind::nfGlyphIndex, false);
    return nullptr;
  }
  ReportNotFound(aName, TNotFoundKind::nfGlyph, false);
  return nullptr;
}

// Starts with the pivot on the at sign and ends on the class name. With aInBody a reference to
// class0 is an error; flag and context readers that accept class 0 pass false.
TGlyphClass* TOTLFDParser::ReadClassReference(bool aInBody) {
  ReadName();
  TOTLFDToken* nameToken = Pivot();
  const std::string name = nameToken->Value();
  if (aInBody && name == "class0") Error("Class0 reference not allowed here");
  TGlyphClass* found = FindClassByName(name, false);
  // Only in a whole-script parse is the token kept with the class. In a lookup parse the class
  // belongs to the font's own feature set, and the compiler's ForgetCompilerData clears just the
  // lookup and its subtables, so a token stored here would stay behind.
  if (found && fParseMode == TParseMode::pmFeatureSet && found != fFeatureSet->fGlyphClasses.Class0())
    SetRefToken(*found, nameToken, false);
  return found;
}

// Reads one class reference or one glyph, the glyph being wrapped as a class, and leaves the pivot
// on its last token. A null result means the name did not resolve; the tokens are consumed all the
// same, so the caller can carry on parsing.
TGlyphClass* TOTLFDParser::ReadElement(bool aClass0) {
  if (PivotIs(TOTLFTokenType::ttAt)) return ReadClassReference(!aClass0);
  if (!PivotIs(TOTLFTokenType::ttIdentifier) && !PivotIs(TOTLFTokenType::ttQuotedText)) Unexpected();
  return FindGlyphClass(ReadGlyphReference());
}

// Reads at least one element and goes on while the next token can start another. The pivot stays
// on the last element: for the input "f i" it ends on i, and the caller's Advance reaches what
// follows. The result is false if an element did not resolve; the list then holds the others.
bool TOTLFDParser::ReadSequence(TGlyphClassReferenceList& aList) {
  bool complete = true;
  for (;;) {
    if (TGlyphClass* element = ReadElement()) aList.Add(element);
    else complete = false;
    TOTLFDToken* next = PeekToken();
    if (!next || (next->TokenType() != TOTLFTokenType::ttIdentifier &&
                  next->TokenType() != TOTLFTokenType::ttQuotedText && next->TokenType() != TOTLFTokenType::ttAt))
      return complete;
    Advance();
  }
}

// Converts the text under the pivot into a tag in memory order, the form in which this parser
// hands tags to the feature set and to the known-tag checks. aKindText only words the error.
uint32_t TOTLFDParser::ReadTag(const char* aKindText) {
  TTag tag;
  if (!TryStrToTag(Pivot()->Value(), tag))
    Error(Format("\"%s\" is not a valid <%s tag> identifier", {Pivot()->Value(), std::string(aKindText)}));
  return tag.ToMemoryOrder();
}

// Existing compiler data is updated in place, which keeps a reference token recorded earlier. Data
// is created only if the object has none, and user data of another type is left alone.
void TOTLFDParser::SetDeclToken(TAbstractFeatureSetObject& aObject, TOTLFDToken* aToken) {
  if (auto* data = dynamic_cast<TCompilerData<TOTLFDToken>*>(aObject.fUserData.get())) data->fDeclToken = aToken;
  else if (!aObject.fUserData) SetDeclaredData(&aObject, aToken);
}

// With aAlways false the first reference is kept, with true the latest one replaces it. User data
// of another type is left alone.
void TOTLFDParser::SetRefToken(TAbstractFeatureSetObject& aObject, TOTLFDToken* aToken, bool aAlways) {
  if (auto* data = dynamic_cast<TCompilerData<TOTLFDToken>*>(aObject.fUserData.get())) {
    if (aAlways || !data->fRefToken) data->fRefToken = aToken;
  } else if (!aObject.fUserData) {
    SetReferencedData(&aObject, aToken);
  }
}

// May be null when the feature set has no value font; the result goes straight into AddMaster and
// ForceAnchor.
TFontMaster* TOTLFDParser::DefaultMaster() const {
  return fFeatureSet->fValueFont ? fFeatureSet->fValueFont->DefaultMaster() : nullptr;
}

// --- statements

bool TOTLFDParser::DoParseFeatureSet(TTokenList<TOTLFDToken>*, TOpenTypeFeatureSet*) {
  // Steps onto the first token, which the first pass of the loop needs as its pivot.
  fWalker.NextCheckEOF();
  for (;;) {
    fWalker.CheckPivotKeyword();
    ParseStatement();
    CheckAbort();
    UpdateProgress(fWalker.GetProgress());
    if (!fWalker.Next()) break;
  }
  // Done only after the last statement, since until then any statement may still refer to an empty
  // class by its name.
  RemoveEmptyClasses();
  return true;
}

// Accepts exactly one lookup declaration. The result travels through fLookup, which PrepareLookup
// sets in this mode and ParseMarkSubtable moves on when it swaps the lookup for a ligature one.
bool TOTLFDParser::DoParseLookup(TTokenList<TOTLFDToken>*, TAbstractFeatureSetLookup*& aLookup) {
  fWalker.NextCheckEOF();
  ExpectKeyword(TOTLFKeyword::kwLookup);
  ParseLookupDeclaration();
  // Happens when the body holds no rule statement, for example only an empty subtable section:
  // PrepareLookup is then not called and no lookup exists.
  if (!fLookup) Error("Failed to recompile the lookup");
  aLookup = fLookup;
  if (fWalker.Next()) Error("Only 1 lookup may be defined");
  return true;
}

// Each branch starts with the pivot on the keyword and must end on the last token of its
// statement, the closing brace or, for a class, the semicolon. The Next() in DoParseFeatureSet
// then lands on the following keyword; a branch that went one token further would make it skip
// that keyword.
void TOTLFDParser::ParseStatement() {
  switch (Pivot()->Keyword()) {
    case TOTLFKeyword::kwScript: ParseScript(); break;
    case TOTLFKeyword::kwFeature: ParseFeature(); break;
    case TOTLFKeyword::kwFParams: ParseFeatureParams(); break;
    case TOTLFKeyword::kwLookup: ParseLookupDeclaration(); break;
    case TOTLFKeyword::kwClass:
    case TOTLFKeyword::kwGroup: ParseClass(); break;
    default: Unexpected();
  }
}

// Reads a script tag and a braced list that holds feature references for the default language
// first and language blocks after them. A quoted name skips the identifier check but must still
// convert to a tag.
void TOTLFDParser::ParseScript() {
  const bool quoted = ReadName();
  TOTLFDToken* nameToken = Pivot();
  if (!quoted) {
    Expect(TOTLFTokenType::ttIdentifier, "<scripttag>");
    if (!IsValidOTLFDIdentifier(nameToken->Value()))
      Error(Format("\"%s\" is not a valid script name", {nameToken->Value()}));
  }
  const uint32_t tag = ReadTag("script");
  if (!IsKnownScriptTag(tag)) WarnOrHint(nameToken, Format("\"%s\" is not a known script tag", {nameToken->Value()}));
  // A script can be declared once only, so all its languages have to stand in one block.
  if (fFeatureSet->fScripts.FindByTag(tag))
    Error(Format("Duplicate declaration of script \"%s\"", {nameToken->Value()}));
  TOpenTypeFeatureScript* script = fFeatureSet->AddScript(tag);
  SetDeclaredData(script, nameToken);
  Advance();
  Expect(TOTLFTokenType::ttCurlyBracketOpen);
  Advance();
  while (!PivotIs(TOTLFTokenType::ttCurlyBracketClose)) {
    fWalker.CheckPivotKeyword();
    if (PivotIsKeyword(TOTLFKeyword::kwFeature)) {
      // The check counts fLanguages, so it relies on the default language, kept in
      // fDefaultLanguage, not being counted there. Otherwise the second default feature reference
      // would already raise this error.
      if (script->fLanguages.Count() > 0) Error("Default language feature references not allowed after languages");
      // The default language is made at the first feature reference, so a script with language
      // blocks alone gets none here. The call below dereferences fDefaultLanguage and depends on
      // AddLanguage having set it for this tag.
      if (!script->fDefaultLanguage) {
        TOpenTypeFeatureLanguage* language = fFeatureSet->AddLanguage(*script, DefaultLanguageSystemTag);
        SetDeclaredData(language, Pivot());
      }
      ParseFeatureReference(*script->fDefaultLanguage);
    } else if (PivotIsKeyword(TOTLFKeyword::kwLanguage)) {
      ParseLanguage(*script);
    } else {
      Unexpected();
    }
    // Steps over the semicolon of a feature reference or the closing brace of a language, on which
    // the two calls above leave the pivot.
    Advance();
  }
}

// Called with the pivot on the language keyword and returns with it on the closing brace. The
// keyword's token is what the language is declared with, and later messages about it point there.
void TOTLFDParser::ParseLanguage(TOpenTypeFeatureScript& aScript) {
  TOTLFDToken* languageToken = Pivot();
  const bool quoted = ReadName();
  TOTLFDToken* nameToken = Pivot();
  if (!quoted) {
    Expect(TOTLFTokenType::ttIdentifier, "<languagetag>");
    if (!IsValidOTLFDIdentifier(nameToken->Value()))
      Error(Format("\"%s\" is not a valid language name", {nameToken->Value()}));
  }
  const uint32_t tag = ReadTag("language");
  if (!IsKnownLanguageTag(tag))
    WarnOrHint(nameToken, Format("\"%s\" is not a known language tag", {nameToken->Value()}));
  TOpenTypeFeatureLanguage* language = fFeatureSet->AddLanguage(aScript, tag);
  SetDeclaredData(language, languageToken);
  Advance();
  Expect(TOTLFTokenType::ttCurlyBracketOpen);
  for (;;) {
    // One Advance serves both cases: the first pass leaves the opening brace, later passes the
    // semicolon on which ParseFeatureReference ended.
    Advance();
    if (PivotIs(TOTLFTokenType::ttCurlyBracketClose)) break;
    ExpectKeyword(TOTLFKeyword::kwFeature);
    ParseFeatureReference(*language);
  }
  // The empty language stays in the script; the hint changes nothing in the result.
  if (language->fFeatures.Count() == 0) fErrors->RaiseHint(languageToken, std::string("Empty language declared"));
}

// Adds a feature to the language by name, whether or not its declaration has been read. Unlike the
// reference readers for lookups and feature parameters, it leaves the pivot on the semicolon, and
// its callers advance.
void TOTLFDParser::ParseFeatureReference(TOpenTypeFeatureLanguage& aLanguage) {
  TOTLFDToken* featureToken = Pivot();
  ReadName();
  const std::string name = Pivot()->Value();
  TOpenTypeFeature* feature = FeatureByName(name);
  if (feature) {
    // Only a feature that already existed can be in the language's list, so the new one below
    // needs no such check.
    if (aLanguage.fFeatures.FindByName(name)) Error(Format("Duplicate reference to feature \"%s\"", {name}));
    // True makes the latest reference win, here at the feature keyword and not at the name.
    SetRefToken(*feature, featureToken, true);
  } else {
    // The tag is unknown at this point and stays 0 until ParseFeature finds the feature by this
    // name and fills it in.
    feature = fFeatureSet->AddFeature(0, false);
    feature->fName = name;
    SetReferencedData(feature, featureToken);
  }
  aLanguage.fFeatures.Add(feature);
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
}

// Reads name, tag and a braced list of references. The feature may already exist through a
// reference in a script; it is then completed in place, so the languages that point to it need no
// change.
void TOTLFDParser::ParseFeature() {
  const bool quoted = ReadName();
  TOTLFDToken* nameToken = Pivot();
  const std::string name = nameToken->Value();
  if (!quoted && !IsValidOTLFDIdentifier(name)) Error(Format("\"%s\" is not a valid feature name", {name}));
  Advance();
  // The word "mark" is a keyword of the language and also a registered feature tag, so it has to
  // be let through here beside the identifiers.
  if (!PivotIs(TOTLFTokenType::ttIdentifier) && !PivotIsKeyword(TOTLFKeyword::kwMark)) Unexpected();
  TOTLFDToken* tagToken = Pivot();
  const uint32_t tag = ReadTag("feature");
  if (!IsKnownFeatureTag(tag)) WarnOrHint(tagToken, Format("\"%s\" is not a known feature tag", {tagToken->Value()}));
  else if (IsDeprecatedFeatureTag(tag))
    fErrors->RaiseHint(tagToken, "Feature \"%s\" is deprecated", {tagToken->Value()});
  TOpenTypeFeature* feature = FeatureByName(name);
  if (feature) {
    // A feature made by a reference has compiler data with a reference token but no declaration
    // token. A declaration token therefore means a second declaration, reported with the place of
    // the first.
    TCompilerData<TOTLFDToken>* data = GetCompilerData(feature);
    if (data->fDeclToken)
      fErrors->RaiseSyntaxError(nameToken, "Feature \"%s\" already declared at: %d:%d",
                                {name, data->fDeclToken->Line(), data->fDeclToken->Col()});
    data->fDeclToken = nameToken;
  } else {
    feature = fFeatureSet->AddFeature(tag, false);
    feature->fName = name;
    SetDeclaredData(feature, nameToken);
  }
  // Needed for a feature that came from a reference, which was created with tag 0.
  feature->fTag = tag;
  Advance();
  Expect(TOTLFTokenType::ttCurlyBracketOpen);
  Advance();
  int items = 0;
  while (!PivotIs(TOTLFTokenType::ttCurlyBracketClose)) {
    // Both readers consume their semicolon and stop behind it, so this loop must not advance by
    // itself.
    if (PivotIsKeyword(TOTLFKeyword::kwFParams)) ParseFeatureParamsReference(*feature);
    else if (PivotIsKeyword(TOTLFKeyword::kwLookup)) ParseLookupReference(*feature);
    else Unexpected();
    ++items;
  }
  if (items == 0) fErrors->RaiseWarning(nameToken, std::string("Empty feature declared"));
}

// Adds a lookup to the feature and stops behind the semicolon. A repeated lookup is skipped with a
// warning, and its tokens are still consumed below.
void TOTLFDParser::ParseLookupReference(TOpenTypeFeature& aFeature) {
  TOTLFDToken* lookupToken = Pivot();
  ReadName();
  const std::string name = Pivot()->Value();
  if (TAbstractFeatureSetLookup* found = LookupByName(name)) {
    if (aFeature.fLookups.FindByName(name)) {
      fErrors->RaiseWarning(Pivot(), "Skip duplicate reference to lookup \"%s\"", {name});
    } else {
      // False keeps the token of the first reference, so messages point to where the name was used
      // first.
      SetRefToken(*found, lookupToken, false);
      aFeature.fLookups.Add(found);
    }
  } else {
    auto* placeholder = static_cast<TCompilerLookup*>(fFeatureSet->fLookups.Add(
        std::make_unique<TCompilerLookup>(fFeatureSet, TCompilerLookupType::cltContextRef)));
    placeholder->fName = name;
    SetReferencedData(placeholder, lookupToken);
    aFeature.fLookups.Add(placeholder);
  }
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
  Advance();
}

// Links a feature to a set of feature parameters by pointer. The block may be declared later in
// the text: ParseFeatureParams finds this same object by name and fills it, so the link holds.
void TOTLFDParser::ParseFeatureParamsReference(TOpenTypeFeature& aFeature) {
  TOTLFDToken* paramsToken = Pivot();
  ReadName();
  const std::string name = Pivot()->Value();
  TFeatureParam* param = fFeatureParamList.FindByName(name);
  if (param) {
    SetRefToken(*param, paramsToken, false);
  } else {
    param = fFeatureParamList.AddFeatureParam(fFeatureSet, name);
    SetReferencedData(param, paramsToken);
  }
  // A feature can refer to one FeatureParams block at most; even a repeated reference to the same
  // block is an error.
  if (fFeatureFeatureParamDictionary.count(&aFeature))
    Error(Format("Feature \"%s\" already refers to FeatureParams", {aFeature.fName}));
  fFeatureFeatureParamDictionary[&aFeature] = param;
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
  Advance();
}

// Reads name, type word and a braced body whose grammar depends on the type. As with features, an
// object created by an earlier reference is completed, and a second declaration is an error.
void TOTLFDParser::ParseFeatureParams() {
  const bool quoted = ReadName();
  TOTLFDToken* nameToken = Pivot();
  const std::string name = nameToken->Value();
  if (!quoted && !IsValidOTLFDIdentifier(name)) Error(Format("\"%s\" is not a valid FeatureParams name", {name}));
  Advance();
  // The keyword "mark" passes this check but sets no type below, so it ends in the message that
  // names the wrong word.
  if (!PivotIs(TOTLFTokenType::ttIdentifier) && !PivotIsKeyword(TOTLFKeyword::kwMark)) Unexpected();
  const std::string typeWord = Pivot()->Value();
  TFeatureParamType type = TFeatureParamType::fptUnknown;
  if (PivotIs(TOTLFTokenType::ttIdentifier)) {
    if (typeWord == "sizeparams") type = TFeatureParamType::fptsize;
    else if (typeWord == "ssetparams") type = TFeatureParamType::fptsset;
    else if (typeWord == "cvarparams") type = TFeatureParamType::fptcvar;
  }
  if (type == TFeatureParamType::fptUnknown)
    Error(Format("\"%s\" is not a valid <FeatureParams> identifier", {typeWord}));
  TFeatureParam* param = fFeatureParamList.FindByName(name);
  if (param) {
    TCompilerData<TOTLFDToken>* data = GetCompilerData(param);
    if (data->fDeclToken)
      fErrors->RaiseSyntaxError(nameToken, "FeatureParam \"%s\" already declared at: %d:%d",
                                {name, data->fDeclToken->Line(), data->fDeclToken->Col()});
    data->fDeclToken = nameToken;
  } else {
    param = fFeatureParamList.AddFeatureParam(fFeatureSet, name);
    SetDeclaredData(param, nameToken);
  }
  // Set before the body is read, because the switch below writes straight through the member that
  // belongs to the type.
  param->SetFeatureParamType(type);
  Advance();
  Expect(TOTLFTokenType::ttCurlyBracketOpen);
  Advance();
  switch (type) {
    case TFeatureParamType::fptsize: ParseSizeParams(*param->fOpticalSize); break;
    case TFeatureParamType::fptsset:
      while (!PivotIs(TOTLFTokenType::ttCurlyBracketClose)) {
        if (!PivotIsKeyword(TOTLFKeyword::kwname)) Unexpected();
        ParseNameEntry(*param->fStylisticSet, 0);
      }
      break;
    // Only the character variant type can arrive here, since an unknown type has ended in an error
    // above.
    default: ParseCharacterVariantParams(*param->fCharacterVariant); break;
  }
}

// Starts on the name keyword, reads a language id and a text, and stops behind the semicolon, so
// callers loop without advancing.
void TOTLFDParser::ParseNameEntry(TNameInfoList& aNames, int32_t aNameId) {
  Advance();
  const int32_t language = ReadNumber(0, 65535);
  const bool quoted = ReadName();
  if (!quoted && !PivotIs(TOTLFTokenType::ttIdentifier)) Unexpected();
  // The first entry for a language and name id wins. With two entries for language 1033 under the
  // same id, the second text is dropped without a message.
  if (!aNames.FindByLangName(language, aNameId)) aNames.AddName(language, aNameId, Pivot()->Value());
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
  Advance();
}

// Reads a braced list of name entries that share one id and stops behind the closing brace. No
// semicolon follows such a block.
void TOTLFDParser::ParseNameEntries(TNameInfoList& aNames, int32_t aNameId) {
  Expect(TOTLFTokenType::ttCurlyBracketOpen);
  Advance();
  while (!PivotIs(TOTLFTokenType::ttCurlyBracketClose)) {
    if (!PivotIsKeyword(TOTLFKeyword::kwname)) Unexpected();
    ParseNameEntry(aNames, aNameId);
  }
  Advance();
}

// Reads the settings up to the closing brace, in any order. A setting given twice overwrites the
// earlier value, while for names the first entry per language stays.
void TOTLFDParser::ParseSizeParams(TFeatureParamOpticalSize& aParams) {
  while (!PivotIs(TOTLFTokenType::ttCurlyBracketClose)) {
    if (PivotIsKeyword(TOTLFKeyword::kwname)) {
      ParseNameEntry(aParams.fNames, 0);
      // ParseNameEntry has already consumed its semicolon, so the shared ending below must be
      // skipped.
      continue;
    }
    if (PivotIsKeyword(TOTLFKeyword::kwdesignsize)) {
      Advance();
      aParams.fDesignSize = static_cast<uint16_t>(ReadNumber(0, 65535));
    } else if (PivotIsKeyword(TOTLFKeyword::kwsubfamily)) {
      Advance();
      aParams.fSubfamilyValue = static_cast<uint16_t>(ReadNumber(0, 65535));
    } else if (PivotIsKeyword(TOTLFKeyword::kwrange)) {
      // Two numbers follow each other without a separator: "range 80 120" stores 80 as start and
      // 120 as end.
      Advance();
      aParams.fRangeStartAfter = static_cast<uint16_t>(ReadNumber(0, 65535));
      Advance();
      aParams.fRangeEndAt = static_cast<uint16_t>(ReadNumber(0, 65535));
    } else {
      Unexpected();
    }
    Advance();
    Expect(TOTLFTokenType::ttSemicolon);
    Advance();
  }
}

// Keeps all texts in one name list and tells them apart by id: 1 for the label, 2 for the tooltip,
// 3 for the sample text, and 100 upwards for the variants.
void TOTLFDParser::ParseCharacterVariantParams(TCharacterVariant& aParams) {
  int variants = 0;
  while (!PivotIs(TOTLFTokenType::ttCurlyBracketClose)) {
    if (PivotIsKeyword(TOTLFKeyword::kwlabel)) {
      Advance();
      ParseNameEntries(aParams.fNames, 1);
    } else if (PivotIsKeyword(TOTLFKeyword::kwtooltip)) {
      Advance();
      ParseNameEntries(aParams.fNames, 2);
    } else if (PivotIsKeyword(TOTLFKeyword::kwsampletext)) {
      Advance();
      ParseNameEntries(aParams.fNames, 3);
    } else if (PivotIsKeyword(TOTLFKeyword::kwvariant)) {
      Advance();
      // Each variant block takes the next id in text order, so the first gets 100 and the third
      // 102. Reordering the blocks changes the ids.
      ParseNameEntries(aParams.fNames, 100 + variants++);
    } else if (PivotIsKeyword(TOTLFKeyword::kwcharacters)) {
      Advance();
      Expect(TOTLFTokenType::ttBracketOpen);
      Advance();
      while (!PivotIs(TOTLFTokenType::ttBracketClose)) {
        // The upper bound is 0x10FFFF, the last Unicode codepoint.
        aParams.fCharacters.Add(ReadNumber(0, 1114111));
        Advance();
      }
      Advance();
      // The bracketed character list ends with a semicolon, unlike the braced name blocks above.
      Expect(TOTLFTokenType::ttSemicolon);
      Advance();
    } else {
      Unexpected();
    }
  }
}

// Declares a class and fills it from the bracketed list; "group" is read the same way with a hint.
// It ends on the semicolon, as DoParseFeatureSet expects.
void TOTLFDParser::ParseClass() {
  if (PivotIsKeyword(TOTLFKeyword::kwGroup))
    fErrors->RaiseHint(Pivot(), std::string("Use of keyword \"group\" is deprecated. Use \"class\" instead."));
  Advance();
  Expect(TOTLFTokenType::ttAt);
  ReadName();
  TOTLFDToken* nameToken = Pivot();
  const std::string name = nameToken->Value();
  // Compared without regard to case, so "Class0" is refused as well as "class0".
  if (EqualsNoCase(name, "class0")) Error("Class 0 is a system class and cannot be user-defined");
  Advance();
  Expect(TOTLFTokenType::ttBracketOpen);
  // Has to come before ForceByName, whose result alone does not tell a new class from one declared
  // earlier.
  if (fFeatureSet->fGlyphClasses.GetClassByName(name)) Error(Format("Duplicate declaration of class %s", {name}));
  TGlyphClass* glyphClass = fFeatureSet->fGlyphClasses.ForceByName(name);
  SetDeclaredData(glyphClass, nameToken);
  ParseClassEntries(*glyphClass);
  if (glyphClass->Count() == 0) {
    // With this option the empty class survives for now, so later references still find its name;
    // RemoveEmptyClasses takes it out at the end of the script.
    if (fOptions.Contains(TOTLFCompilerOption::loMissingGlyphIsWarning))
      fErrors->RaiseWarning(nameToken, std::string("Class is empty as it does not contain known glyphs"));
    else
      fErrors->RaiseSyntaxError(nameToken, std::string("Class cannot be empty"));
  }
  std::string repeated;
  // A repeated glyph is only reported; the class keeps it.
  if (!glyphClass->GetIsUnique(repeated))
    fErrors->RaiseWarning(nameToken, "Class does not contain unique glyphs: " + repeated);
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
}

// Starts on the opening bracket and returns on the closing one. Each pass begins with an Advance,
// so every branch has to leave the pivot on the last token it used.
void TOTLFDParser::ParseClassEntries(TGlyphClass& aClass) {
  for (;;) {
    Advance();
    if (PivotIs(TOTLFTokenType::ttBracketClose)) return;
    if (PivotIs(TOTLFTokenType::ttAt)) {
      if (TGlyphClass* other = ReadClassReference(false)) aClass.AddByClass(*other);
      continue;
    }
    // A dash is met here when it does not follow a plain glyph at the start of an entry. For "a -
    // b - c" the first pass takes the range from a to b, this line skips the second dash, and c is
    // added as a glyph of its own.
    if (PivotIs(TOTLFTokenType::ttDash)) continue;
    const std::string first = ReadGlyphReference();
    TOTLFDToken* next = PeekToken();
    if (!next || next->TokenType() != TOTLFTokenType::ttDash) {
      if (TGlyphContainer* glyph = FindGlyph(first)) aClass.AddGlyph(glyph);
      continue;
    }
    // Both ends are looked up before either result is tested, so two missing ends are both
    // reported.
    TGlyphContainer* firstGlyph = FindGlyph(first);
    // The first Advance goes to the dash, the second to the end of the range.
    Advance();
    Advance();
    const std::string last = ReadGlyphReference();
    TGlyphContainer* lastGlyph = FindGlyph(last);
    // A range with an unknown end adds nothing at all, not even the end that was found.
    if (!firstGlyph || !lastGlyph) continue;
    TLoopInfo loop;
    // The range runs over names derived from the two end names and not over glyph indices. End
    // names that form no such series, or one that runs backwards, add nothing.
    if (!GlyphRangeToLoopInfo(first, last, loop) || loop.vLoopType == TLoopType::ltNone || loop.vLast < loop.vFirst)
      continue;
    // Both ends are included. A name within the range that the font lacks goes through FindGlyph's
    // report and is left out, while the others are still added.
    for (int i = 0; i < loop.Count(); ++i)
      if (TGlyphContainer* glyph = FindGlyph(loop.NameAt(i))) aClass.AddGlyph(glyph);
  }
}

// --- lookups

void TOTLFDParser::ParseLookupDeclaration() {
  const bool quoted = ReadName();
  TOTLFDToken* nameToken = Pivot();
  if (!quoted) {
    Expect(TOTLFTokenType::ttIdentifier, "<identifier>");
    if (!IsValidOTLFDIdentifier(nameToken->Value()))
      Error(Format("\"%s\" is not a valid lookup name", {nameToken->Value()}));
  }
  // Records the order of the declarations in the text. The lookup list itself does not give it,
  // because a forward reference puts its placeholder there before the lookup is declared.
  fLookupOrderList.push_back(nameToken->Value());
  Advance();
  Expect(TOTLFTokenType::ttCurlyBracketOpen);
  Advance();
  if (PivotIs(TOTLFTokenType::ttCurlyBracketClose)) Error("Cannot declare empty lookup tables");
  fWalker.CheckPivotKeyword();
  TLookupFlags flags;
  // Flags are accepted only as the first entry: the lookup object is created with them at its
  // first rule statement, and the rule readers reject the keyword later on.
  if (PivotIsKeyword(TOTLFKeyword::kwLookupFlags)) {
    flags = ParseLookupFlags();
    Advance();
    if (PivotIs(TOTLFTokenType::ttCurlyBracketClose)) Error("Cannot declare empty lookup tables");
  }
  ParseLookupBody(nameToken, flags);
}

// Collects the flags up to the semicolon, on which it ends. A flag given twice is an error, as is
// an unknown word.
TOTLFDParser::TLookupFlags TOTLFDParser::ParseLookupFlags() {
  struct TFlagName {
    const char* text;
    uint16_t bit;
    const char* repeated;
  };
  // The bits are those of the lookupFlag field in OpenType layout tables. "IgnoreBaseGlyphs
  // IgnoreMarks" gives 2 | 8 = 10.
  static constexpr TFlagName kFlags[] = {{"RightToLeft", 1, "RightToLeft"},
                                         {"IgnoreBaseGlyphs", 2, "IgnoreBaseGlyphs"},
                                         {"IgnoreLigatures", 4, "IgnoreLigatures"},
                                         {"IgnoreMarks", 8, "IgnoreMarks"}};
  TLookupFlags result;
  bool filterSet = false;
  TGlyphClass* attachment = nullptr;
  bool attachmentSeen = false;
  // The loop peeks and moves only when another identifier follows, so it ends on the last word and
  // the Advance behind it reaches the semicolon. Without any words the flags stay 0.
  for (TOTLFDToken* next = PeekToken(); next && next->TokenType() == TOTLFTokenType::ttIdentifier; next = PeekToken()) {
    Advance();
    const std::string text = Pivot()->Value();
    auto already = [&](const char* aName) {
      Error(Format("Lookup flag \"%s\" already used", {std::string(aName)}));
    };
    bool known = false;
    for (const TFlagName& flag : kFlags)
      if (text == flag.text) {
        if (result.fFlags & flag.bit) already(flag.repeated);
        result.fFlags |= flag.bit;
        known = true;
      }
    if (known) continue;
    if (text == "UseMarkFilteringSet") {
      if (filterSet) already("MarkFilteringSet");
      Advance();
      Expect(TOTLFTokenType::ttAt);
      result.fFilterClass = ReadClassReference(false);
      // Bit 0x0010 says in OpenType that the lookup uses a mark filtering set; the class itself
      // travels beside the flags in fFilterClass.
      result.fFlags |= 0x0010;
      filterSet = true;
    } else if (text == "MarkAttachmentType") {
      if (attachmentSeen) already("MarkAttachmentType");
      Advance();
      Expect(TOTLFTokenType::ttAt);
      attachment = ReadClassReference(false);
      attachmentSeen = true;
    } else {
      Error(Format("\"%s\" is not a known lookup flag", {text}));
    }
  }
  // The attachment class stays with the lookup as its mark filter, as the
  // binary reader keeps it, unless a filtering set was given.
  if (attachment && !filterSet) {
    // "MarkAttachmentType" with a class found thus gives the same result as "UseMarkFilteringSet"
    // with that class: bit 0x0010 and the filter class, with the high byte of the flags left at 0.
    result.fFilterClass = attachment;
    result.fFlags |= 0x0010;
  }
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
  return result;
}

void TOTLFDParser::ParseOption() {
  Advance();
  if (!PivotIs(TOTLFTokenType::ttIdentifier) || Pivot()->Value() != "PairPosFormat1")
    Error(Format("\"%s\" is not a known option", {Pivot()->Value()}));
  // ParsePositionSubtable reads this bit once, when it creates a pair subtable, so the option has
  // to stand before the first pos statement of its section.
  fSubOptions |= 2;
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
  Advance();
}

// Reads the statements between the braces of a lookup. The lookup variable stays null until the
// first rule statement creates it, and it is passed by reference because ParseMarkSubtable may
// exchange the object. The rule readers take as many statements as belong to their subtable and
// return on the token that ended them, which this loop then handles.
void TOTLFDParser::ParseLookupBody(TOTLFDToken* aNameToken, const TLookupFlags& aFlags) {
  fSubOptions = 0;
  TAbstractFeatureSetLookup* lookup = nullptr;
  bool inSection = false;
  std::string section;
  for (;;) {
    // The same token closes a section or the whole lookup; inSection tells which. On return the
    // pivot still rests on the brace of the lookup.
    if (PivotIs(TOTLFTokenType::ttCurlyBracketClose)) {
      if (!inSection) break;
      inSection = false;
      section.clear();
      Advance();
      continue;
    }
    if (!PivotIs(TOTLFTokenType::ttKeyword)) Unexpected();
    const TOTLFKeyword keyword = Pivot()->Keyword();
    const bool isRun = keyword == TOTLFKeyword::kwContext || keyword == TOTLFKeyword::kwIgnore ||
                       keyword == TOTLFKeyword::kwInclude || keyword == TOTLFKeyword::kwReverse ||
                       keyword == TOTLFKeyword::kwSub || keyword == TOTLFKeyword::kwPos;
    if (isRun) {
      // Rules outside a section are accepted only while no lookup exists yet. A body is therefore
      // either one bare run of rules or a row of sections, and rules after a section are an error.
      if (lookup && !inSection) Error("Declaration not allowed outside subtable section");
      if (keyword == TOTLFKeyword::kwSub) ParseSubstitutionSubtable(lookup, aNameToken, aFlags, section);
      else if (keyword == TOTLFKeyword::kwPos) ParsePositionSubtable(lookup, aNameToken, aFlags, section);
      else ParseContextSubtable(lookup, aNameToken, aFlags, section);
      continue;
    }
    if (keyword == TOTLFKeyword::kwMark || keyword == TOTLFKeyword::kwAnchor ||
        keyword == TOTLFKeyword::kwCursive) {
      if (lookup && !inSection) Error("Declaration not allowed outside subtable section");
      if (keyword == TOTLFKeyword::kwCursive) ParseCursiveSubtable(lookup, aNameToken, aFlags);
      else ParseMarkSubtable(lookup, aNameToken, aFlags);
      continue;
    }
    if (keyword == TOTLFKeyword::kwSubTable) {
      // A rule reader stops at this keyword without judging it, so a subtable opened inside
      // another one is caught here.
      if (inSection) Error("Subtables cannot be nested");
      TOTLFDToken* next = PeekToken();
      if (next && next->TokenType() == TOTLFTokenType::ttQuotedText) {
        ReadName();
        // The name is passed on to AddSubTable by the substitution, position and context readers.
        // An unnamed section uses the empty string, which closing the previous section restores.
        section = Pivot()->Value();
        Advance();
        Expect(TOTLFTokenType::ttCurlyBracketOpen);
      } else {
        Advance();
        if (PivotIs(TOTLFTokenType::ttIdentifier)) {
          if (!IsValidOTLFDIdentifier(Pivot()->Value()))
            Error(Format("\"%s\" is not a valid subtable name", {Pivot()->Value()}));
          section = Pivot()->Value();
          Advance();
          Expect(TOTLFTokenType::ttCurlyBracketOpen);
        } else if (!PivotIs(TOTLFTokenType::ttCurlyBracketOpen)) {
          Unexpected();
        }
      }
      Advance();
      // Only a warning: the next pass sees the closing brace and leaves the section, and no
      // subtable is added for it.
      if (PivotIs(TOTLFTokenType::ttCurlyBracketClose)) fErrors->RaiseWarning(Pivot(), std::string("Empty subtable"));
      // Options hold for one section, so a bit set in an earlier one must not reach this one.
      fSubOptions = 0;
      inSection = true;
      continue;
    }
    if (keyword == TOTLFKeyword::kwoption) {
      ParseOption();
      continue;
    }
    Unexpected();
  }
  // Set at the very end, on whichever object is the lookup by now. The exchange for a ligature
  // lookup in ParseMarkSubtable copies name, flags and user data but no filter class, so setting
  // it earlier would lose it.
  if (lookup) lookup->SetFilterClass(aFlags.fFilterClass);
}

// Gives the lookup that the current rules go into. The first call for a declaration creates it or
// takes over the object a forward reference made; calls for further subtables only check that the
// class is the same, so a section with sub followed by one with pos is an error.
template <class L>
L* TOTLFDParser::PrepareLookup(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken,
                               const TLookupFlags& aFlags) {
  if (aLookup) {
    auto* same = dynamic_cast<L*>(aLookup);
    if (!same) Error("Cannot mix different lookup types");
    return same;
  }
  auto create = [&]() -> L* {
    // A TCompilerLookup needs its kind at construction and goes through the list's Add; the other
    // classes are made by AddLookup.
    if constexpr (std::is_same_v<L, TCompilerLookup>)
      return static_cast<L*>(fFeatureSet->fLookups.Add(
          std::make_unique<TCompilerLookup>(fFeatureSet, TCompilerLookupType::cltSimpleGSUB)));
    else
      return fFeatureSet->AddLookup<L>();
  };
  const std::string name = aNameToken->Value();
  L* result = nullptr;
  // A lookup parse makes a new object even if the set has a lookup of this name, because the one
  // to be replaced is still in the same set. The compiler checks afterwards whether the name is
  // unique.
  if (fParseMode == TParseMode::pmLookup) {
    result = create();
    result->SetFlags(aFlags.fFlags);
    result->fName = name;
    SetDeclaredData(result, aNameToken);
    fLookup = result;
  } else if (fParseMode == TParseMode::pmFeatureSet) {
    // The name exists already: either a reference came first, and the object lacks a declaration
    // token, or this is a second declaration, which is an error.
    if (TAbstractFeatureSetLookup* found = LookupByName(name)) {
      TCompilerData<TOTLFDToken>* data = GetCompilerData(found);
      if (data->fDeclToken) fErrors->RaiseSyntaxError(aNameToken, "Duplicate declaration of lookup \"%s\"", {name});
      data->fDeclToken = aNameToken;
      found->SetFlags(aFlags.fFlags);
      auto* placeholder = dynamic_cast<TCompilerLookup*>(found);
      // For substitutions the placeholder is of the right class already and simply becomes the
      // lookup, so what refers to it stays valid.
      if constexpr (std::is_same_v<L, TCompilerLookup>) {
        if (!placeholder) Error("Cannot mix different lookup types");
        result = placeholder;
      } else {
        if (!placeholder) {
          result = dynamic_cast<L*>(found);
          if (!result) Error("Cannot mix different lookup types");
        } else {
          result = create();
          result->fName = name;
          result->SetFlags(aFlags.fFlags);
          // The reference and declaration tokens move to the new lookup with the data. fSetObject
          // still names the placeholder after the move and has to be turned to the new owner.
          result->fUserData = std::move(placeholder->fUserData);
          static_cast<TCompilerData<TOTLFDToken>*>(result->fUserData.get())->fSetObject = result;
          // Comes after the move, which still reads from the placeholder. Features and context
          // rules parsed earlier may hold the placeholder, so the exchange has to cover the parse
          // so far and not just the lookup list.
          ReplaceLookupInParse(*placeholder, *result);
        }
      }
    } else {
      result = create();
      result->SetFlags(aFlags.fFlags);
      result->fName = name;
      SetDeclaredData(result, aNameToken);
    }
  } else {
    fErrors->RaiseInternalError(std::string("Unknown parsemode"));
  }
  aLookup = result;
  return result;
}

// --- substitution

void TOTLFDParser::ParseSubstitutionSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken,
                                             const TLookupFlags& aFlags, const std::string& aSection) {
  // Reads one run of substitutions into one new subtable. One-to-one, one-to-many and many-to-one
  // rules all become TGSUBSimpleItem objects, told apart by the lengths of their input and output
  // and by the alternate flag.
  auto* lookup = PrepareLookup<TCompilerLookup>(aLookup, aNameToken, aFlags);
  // A lookup first met through a reference was made as cltContextRef and gets its real kind here.
  lookup->fCompilerLookupType = TCompilerLookupType::cltSimpleGSUB;
  auto& sub = static_cast<TAbstractGSUBSimpleLookupSub&>(*lookup->AddSubTable(aSection));
  SetDeclaredData(&sub, Pivot());
  for (;;) {
    // The closing brace or subtable keyword is left in place for ParseLookupBody, which decides
    // what it ends.
    if (PivotIs(TOTLFTokenType::ttCurlyBracketClose) || PivotIsKeyword(TOTLFKeyword::kwSubTable)) return;
    if (PivotIsKeyword(TOTLFKeyword::kwLookupFlags))
      Error("Lookup flag declarations must be the first entry in a lookup table");
    if (!PivotIsKeyword(TOTLFKeyword::kwSub)) Unexpected();
    TOTLFDToken* subToken = Pivot();
    auto item = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    SetDeclaredData(item.get(), subToken);
    Advance();
    ReadSequence(item->Input());
    Advance();
    fWalker.CheckPivotOperand(TOTLFOperand::opAssign);
    Advance();
    bool complete = true;
    if (PivotIs(TOTLFTokenType::ttBracketOpen)) {
      Advance();
      // Brackets around the output mark a choice of alternates. Their completeness is not
      // recorded: of three alternates with one unknown glyph, the other two stay, while an
      // unbracketed output with a gap can cause the entry to be dropped.
      item->fFlags = TGSUBSimpleItemFlags{TGSUBSimpleItemFlag::sifMarkedAsAlternate};
      ReadSequence(item->Output());
      Advance();
      Expect(TOTLFTokenType::ttBracketClose);
    } else {
      complete = ReadSequence(item->Output());
    }
    bool keep = true;
    if (item->Input().Count() == 0) {
      fErrors->RaiseWarning(subToken, std::string("Skipping entry, as input is empty"));
      keep = false;
    } else if (!complete && fOptions.Contains(TOTLFCompilerOption::loMissingGlyphIsWarning)) {
      fErrors->RaiseWarning(subToken, std::string("Skipping entry, as output is not complete"));
      // A dropped entry only clears keep. The rest of the statement must still be read, or the
      // next pass would not start on a keyword.
      keep = false;
    } else if (CheckSimpleSubstItem(subToken, sub, false, *item)) {
      keep = false;
    }
    if (keep) sub.Items().Add(std::move(item));
    Advance();
    Expect(TOTLFTokenType::ttSemicolon);
    Advance();
  }
}

// --- positioning

void TOTLFDParser::ParsePositionSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken,
                                         const TLookupFlags& aFlags, const std::string& aSection) {
  // The first statement decides for the whole run whether it is single or pair positioning. The
  // token behind the first element tells: an opening angle bracket means a value for one glyph,
  // anything else a second element.
  TOTLFDToken* posToken = Pivot();
  Advance();
  ReadElement();
  Advance();
  const bool single = PivotIs(TOTLFTokenType::ttLesserThan);
  // Goes back to the keyword after the look-ahead, so the item reader sees the first statement
  // from its start like all others.
  fWalker.SetPivot(posToken);
  if (single) {
    auto* lookup = PrepareLookup<TGPOSSingleLookup>(aLookup, aNameToken, aFlags);
    auto& sub = static_cast<TGPOSSingleLookupSub&>(*lookup->AddSubTable(aSection));
    // Holds what duplicate detection needs, for this one subtable; the next subtable starts with
    // an empty record.
    TPositionRun run;
    SetDeclaredData(&sub, aNameToken);
    for (;;) {
      if (PivotIs(TOTLFTokenType::ttCurlyBracketClose) || PivotIsKeyword(TOTLFKeyword::kwSubTable)) return;
      if (PivotIsKeyword(TOTLFKeyword::kwLookupFlags))
        Error("Lookup flag declarations must be the first entry in a lookup table");
      if (!PivotIsKeyword(TOTLFKeyword::kwPos)) Unexpected();
      ParseSingleItem(sub, run);
      Advance();
    }
  }
  auto* lookup = PrepareLookup<TGPOSPairLookup>(aLookup, aNameToken, aFlags);
  auto& sub = static_cast<TGPOSPairLookupSub&>(*lookup->AddSubTable(aSection));
  SetDeclaredData(&sub, aNameToken);
  // Bit 2 is set by ParseOption, and a new section clears it.
  sub.fPairPosFormat1 = (fSubOptions & 2) != 0;
  TPositionRun run;
  for (;;) {
    if (PivotIs(TOTLFTokenType::ttCurlyBracketClose) || PivotIsKeyword(TOTLFKeyword::kwSubTable)) break;
    if (PivotIsKeyword(TOTLFKeyword::kwLookupFlags))
      Error("Lookup flag declarations must be the first entry in a lookup table");
    if (!PivotIsKeyword(TOTLFKeyword::kwPos)) Unexpected();
    ParsePairItem(sub, run);
    Advance();
  }
  // Runs after the last item because ParsePairItem only warns about duplicates and keeps them. It
  // must also follow the last use of run, which holds plain pointers to items of this subtable.
  sub.RemoveDuplicatePairs();
}

// Starts on the pos keyword and ends on the semicolon. An entry that is to be skipped is still
// parsed in full, so its value is checked and the pivot ends in the right place.
void TOTLFDParser::ParseSingleItem(TGPOSSingleLookupSub& aSub, TPositionRun& aRun) {
  Advance();
  TOTLFDToken* elementToken = Pivot();
  TGlyphClass* element = ReadElement();
  bool keep = true;
  if (!element) {
    fErrors->RaiseWarning(elementToken, std::string("Skipping empty entry"));
    keep = false;
  } else {
    bool duplicate = false;
    // A one-glyph element is looked up by pointer and then compared with the class entries alone,
    // so a long run of single glyphs needs no walk over all items. A class is compared with every
    // item so far.
    if (element->IsSingleClass()) {
      duplicate = aRun.fSingles.count(element) > 0;
      for (size_t i = 0; i < aRun.fClassSingles.size() && !duplicate; ++i)
        duplicate = aRun.fClassSingles[i]->fGlyphClass->Matches(*element);
    } else {
      for (const auto& other : aSub.Items().Items())
        if (other->fGlyphClass && other->fGlyphClass->Matches(*element)) duplicate = true;
    }
    if (duplicate) {
      fErrors->RaiseWarning(elementToken, "Duplicate single items detected \"%s\"", {element->DisplayName()});
      keep = false;
    }
  }
  // Built even when the entry is skipped, with a null element if need be, so that the value record
  // has somewhere to go. Without keep it is destroyed on return.
  auto item = std::make_unique<TGPOSSingle>(fFeatureSet, element);
  TOTGPOSValue& value = item->fLayers->AddMaster(DefaultMaster()).fValue;
  Advance();
  Expect(TOTLFTokenType::ttLesserThan);
  Advance();
  ParseValueRecord(value);
  Expect(TOTLFTokenType::ttGreaterThan);
  if (keep) {
    SetDeclaredData(item.get(), elementToken);
    // A zero value is reported but stays in the subtable.
    if (value.Empty()) fErrors->RaiseWarning(elementToken, "Single value is zero \"%s\"", {element->DisplayName()});
    if (element->IsSingleClass()) aRun.fSingles.insert(element);
    else aRun.fClassSingles.push_back(item.get());
    aSub.Items().Add(std::move(item));
  }
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
}

// Starts on the pos keyword and ends on the semicolon. The value for the first element is
// required, the one for the second optional. As with single items, a skipped pair is parsed to its
// end.
void TOTLFDParser::ParsePairItem(TGPOSPairLookupSub& aSub, TPositionRun& aRun) {
  Advance();
  TOTLFDToken* firstToken = Pivot();
  TGlyphClass* first = ReadElement();
  Advance();
  TGlyphClass* second = ReadElement();
  bool keep = true;
  if (!first) {
    fErrors->RaiseWarning(firstToken, std::string("Skipping entry, as first of pair is empty"));
    keep = false;
  } else if (!second) {
    fErrors->RaiseWarning(firstToken, std::string("Skipping entry, as second of pair is empty"));
    keep = false;
  } else if (first->Count() == 0 || second->Count() == 0) {
    fErrors->RaiseWarning(firstToken, std::string("Skipping entry with empty class"));
    keep = false;
  }
  // True only if both sides are one-glyph classes; such pairs are checked in a different way from
  // pairs with a class.
  const bool singles = first && second && first->IsSingleClass() && second->IsSingleClass();
  if (keep) {
    bool duplicate = false;
    if (singles) {
      // A pair of single glyphs is looked up by its two pointers and then among the pairs with a
      // class, which may cover it.
      duplicate = aRun.fSinglePairs.count({first, second}) > 0 ||
                  aRun.fClassPairMatches.Find(aRun.fClassPairs, *first, *second) != nullptr;
    } else {
      duplicate = aRun.fPairMatches.Find(aSub.Items().Items(), *first, *second) != nullptr;
    }
    // The warning leaves keep alone: the pair is still added, and RemoveDuplicatePairs deals with
    // it when the subtable is complete.
    if (duplicate)
      fErrors->RaiseWarning(firstToken, "Duplicate pair items detected \"%s\", \"%s\"",
                            {first->DisplayName(), second->DisplayName()});
  }
  auto pair = std::make_unique<TGPOSPair>(fFeatureSet, first, second);
  TOTGPOSValue& firstValue = pair->fLayersFirst->AddMaster(DefaultMaster()).fValue;
  TOTGPOSValue& secondValue = pair->fLayersSecond->AddMaster(DefaultMaster()).fValue;
  Advance();
  Expect(TOTLFTokenType::ttLesserThan);
  Advance();
  ParseValueRecord(firstValue);
  Expect(TOTLFTokenType::ttGreaterThan);
  TOTLFDToken* next = PeekToken();
  if (next && next->TokenType() == TOTLFTokenType::ttLesserThan) {
    // The first Advance goes to the opening angle bracket, the second to the first number behind
    // it.
    Advance();
    Advance();
    ParseValueRecord(secondValue);
    Expect(TOTLFTokenType::ttGreaterThan);
  }
  if (keep) {
    SetDeclaredData(pair.get(), firstToken);
    if (singles) {
      // The search for overlaps has to run before the pair enters the lists; otherwise it would
      // meet the pair itself.
      ReportPairOverlap(firstToken, aSub, *pair, aRun.fClassPairOverlaps.Find(aRun.fClassPairs, *pair));
      aRun.fSinglePairs.insert({first, second});
    } else {
      ReportPairOverlap(firstToken, aSub, *pair, aRun.fPairOverlaps.Find(aSub.Items().Items(), *pair));
      // Only pairs with a class are recorded here, which is the list that later single-glyph pairs
      // are compared with. The subtable owns the object from the Add below.
      aRun.fClassPairs.push_back(pair.get());
    }
    aSub.Items().Add(std::move(pair));
  }
  Advance();
  Expect(TOTLFTokenType::ttSemicolon);
}

// Reads one, two or four numbers, starting on the first. It leaves the pivot on the token after
// the last number, where callers expect the closing angle bracket.
void TOTLFDParser::ParseValueRecord(TOTGPOSValue& aValue) {
  int16_t values[4] = {};
  int count = 0;
  for (;;) {
    values[count++] = static_cast<int16_t>(ReadNumber(-32768, 32767));
    Advance();
    // Stopping at four keeps the index inside the array. A fifth number is then found by the
    // caller, which expects the closing bracket at that place.
    if (PivotIs(TOTLFTokenType::ttGreaterThan) || count == 4) break;
  }
  // The count decides the meaning: <10> is an x advance, <10 -5> an x and a y advance, and <1 2 3
  // 4> an x placement of 1, a y placement of 2 and advances of 3 and 4. Three numbers are an
  // error.
  switch (count) {
    case 1: aValue.fXAdvance = values[0]; break;
    case 2:
      aValue.fXAdvance = values[0];
      aValue.fYAdvance = values[1];
      break;
    case 4:
      aValue.fXPlacement = values[0];
      aValue.fYPlacement = values[1];
      aValue.fXAdvance = values[2];
      aValue.fYAdvance = values[3];
      break;
    default: Error("Expecting 1, 2 or 4 values");
  }
}

// --- context

void TOTLFDParser::ReadContextSequence(TGlyphClassReferenceList& aList, TOTLFTokenType aEnd, bool aAtFront,
                                       bool aClass0) {
  // Reads elements until the end token and stays on it. An empty sequence is fine here; the caller
  // decides whether it is allowed.
  while (!PivotIs(aEnd)) {
    if (TGlyphClass* element = ReadElement(aClass0)) {
      // Inserting at the front reverses the text order: "a b c" is stored as c, b, a. OpenType
      // counts backtrack glyphs outwards from the input, so the nearest one has to come first.
      if (aAtFront) aList.Insert(0, element);
      else aList.Add(element);
    } else {
      // Shared with ParseContextSubtable, which drops the whole rule for it: a context lacking one
      // position would match other text than the one written.
      fContextIncomplete = true;
    }
    Advance();
  }
}

// Reads the context rules of one subtable, each with its optional parts in parentheses and the
// lookups it calls. It returns on the closing brace or on the next subtable keyword.
void TOTLFDParser::ParseContextSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken,
                                        const TLookupFlags& aFlags, const std::string& aSection) {
  auto* lookup = PrepareLookup<TCompilerLookupContext>(aLookup, aNameToken, aFlags);
  auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*lookup->AddSubTable(aSection));
  SetDeclaredData(&sub, Pivot());
  for (;;) {
    if (PivotIs(TOTLFTokenType::ttCurlyBracketClose) || PivotIsKeyword(TOTLFKeyword::kwSubTable)) return;
    fWalker.CheckPivotKeyword();
    TOTLFDToken* ruleToken = Pivot();
    // Cleared for each rule, so one unresolved rule does not take the following ones with it.
    fContextIncomplete = false;
    bool reverse = false, ignore = false;
    if (PivotIsKeyword(TOTLFKeyword::kwReverse)) {
      // A lookup can become a reverse one only while it has a single subtable. From then on each
      // of its rules has to start with the reverse keyword, which the other branch enforces.
      if (!lookup->fParserIsReverse) {
        if (lookup->fSubTables->Count() != 1) Error("Reverse not expected");
        lookup->fParserIsReverse = true;
      }
      reverse = true;
      Advance();
      ExpectKeyword(TOTLFKeyword::kwContext);
    } else {
      if (lookup->fParserIsReverse) Error("Reverse expected");
      while (PivotIsKeyword(TOTLFKeyword::kwInclude)) {
        Advance();
        TGlyphClassReferenceList* target = nullptr;
        // These lists belong to the subtable and not to the rule that follows, so they add up over
        // all its include statements.
        if (PivotIsKeyword(TOTLFKeyword::kwBackTrack)) target = &sub.fBackTrackExcl;
        else if (PivotIsKeyword(TOTLFKeyword::kwInput)) target = &sub.fInputExcl;
        else if (PivotIsKeyword(TOTLFKeyword::kwLookAhead)) target = &sub.fLookAheadExcl;
        else Unexpected();
        Advance();
        ReadContextSequence(*target, TOTLFTokenType::ttSemicolon, false, false);
        Advance();
        fWalker.CheckPivotKeyword();
      }
      if (PivotIsKeyword(TOTLFKeyword::kwIgnore)) {
        ignore = true;
        Advance();
        ExpectKeyword(TOTLFKeyword::kwContext);
      }
      if (!PivotIsKeyword(TOTLFKeyword::kwContext)) Unexpected();
    }
    Advance();
    auto rule = std::make_unique<TContextRule>(fFeatureSet);
    SetDeclaredData(rule.get(), ruleToken);
    if (PivotIs(TOTLFTokenType::ttParenthesisOpen)) {
      Advance();
      // The backtrack sequence is the one read with aAtFront. Class 0 is allowed in ordinary rules
      // and refused in reverse ones.
      ReadContextSequence(rule->fBackTrack, TOTLFTokenType::ttParenthesisClose, true, !reverse);
      Advance();
    }
    // Only an ordinary rule has an input sequence in the text. It ends at the parenthesis of the
    // look-ahead or at the semicolon.
    if (!reverse)
      while (!PivotIs(TOTLFTokenType::ttParenthesisOpen) && !PivotIs(TOTLFTokenType::ttSemicolon)) {
        if (TGlyphClass* element = ReadElement(true)) rule->fInput.Add(element);
        else fContextIncomplete = true;
        Advance();
      }
    if (PivotIs(TOTLFTokenType::ttParenthesisOpen)) {
      Advance();
      ReadContextSequence(rule->fLookAhead, TOTLFTokenType::ttParenthesisClose, false, !reverse);
      Advance();
    }
    // A rule without any element is an error, unless elements were written and merely did not
    // resolve.
    if (rule->fBackTrack.Count() == 0 && rule->fInput.Count() == 0 && rule->fLookAhead.Count() == 0 &&
        !fContextIncomplete)
      fErrors->RaiseExpectError(Pivot(), std::string("Class reference"));
    Expect(TOTLFTokenType::ttSemicolon);
    Advance();
    // An ignore rule ends with its semicolon. Any other rule needs at least one sub statement.
    if (!ignore) {
      ExpectKeyword(TOTLFKeyword::kwSub);
      while (PivotIsKeyword(TOTLFKeyword::kwSub)) {
        // Stays -1 for a reverse rule, whose sub statements carry no index.
        int32_t sequence = -1;
        if (!reverse) {
          Advance();
          Expect(TOTLFTokenType::ttIdentifier);
          if (!TryStrToInt(Pivot()->Value(), sequence) || sequence < 0) Error("Not a valid sequence index");
          // Indices count from 0, so for two input elements 0 and 1 fit and 2 gives the warning.
          // The call is added all the same.
          if (sequence >= rule->fInput.Count())
            fErrors->RaiseWarning(Pivot(), std::string("Possible sequence index out of bounds"));
        }
        const bool quoted = ReadName();
        if (!quoted) Expect(TOTLFTokenType::ttIdentifier);
        TOTLFDToken* nameToken = Pivot();
        const std::string name = nameToken->Value();
        TAbstractFeatureSetLookup* called = LookupByName(name);
        // In a whole script the lookup may be declared further down, so a placeholder is made, as
        // in ParseLookupReference. A lookup parse reads one declaration only, so nothing could
        // fill a placeholder and the name must exist already.
        if (!called) {
          if (fParseMode == TParseMode::pmLookup)
            fErrors->RaiseSyntaxError(nameToken, "Undeclared lookup \"%s\"", {name});
          called = fFeatureSet->fLookups.Add(
              std::make_unique<TCompilerLookup>(fFeatureSet, TCompilerLookupType::cltContextRef));
          called->fName = name;
          SetReferencedData(called, nameToken);
        } else if (fParseMode == TParseMode::pmFeatureSet) {
          SetRefToken(*called, nameToken, false);
        }
        TContextSubstTable* call = rule->fSubstTables.Add(called, sequence);
        SetReferencedData(call, nameToken);
        Advance();
        Expect(TOTLFTokenType::ttSemicolon);
        Advance();
      }
    }
    // A rule with an element that resolved to nothing is left out whole.
    if (!fContextIncomplete) sub.fRules.Add(std::move(rule));
  }
}

// --- mark and cursive attachment

struct TOTLFDParser::TMarkRun {
  // State of one mark subtable while its anchor sets are read. The kind starts as that of the
  // lookup and may change through the base entries; nothing enters a subtable before all sets are
  // read.
  TGPOSMarkToXXXLookup* fLookup = nullptr;
  TMarkType fMarkType = TMarkType::mtMarkToBase;
  bool fFirstSubtable = true;  // the lookup had no subtable before this run
  // Filled by the first anchor set, in text order. Later sets are checked against this order.
  std::unique_ptr<TGlyphClass> fBases;
  std::vector<TGlyphClass*> fMarks;
  std::vector<std::pair<TGlyphClass*, TAnchorClass*>> fPairs;
};

// Prefers the store handed in by the compiler, which is the staged one, and falls back to that of
// the layout font. Having neither is an internal error and not one of the text.
TGlyphAnchors& TOTLFDParser::AnchorStore() const {
  if (fAnchorStore) return *fAnchorStore;
  TGlyphAnchors* own = fFeatureSet->fLayoutFont ? fFeatureSet->fLayoutFont->GlyphAnchors() : nullptr;
  if (!own) fErrors->RaiseInternalError(std::string("The font has no anchor store"));
  return *own;
}

// Called with the pivot on the keyword, ends on the glyph name. One token may stand between the
// two; it is skipped, and a bare identifier has to follow it.
TGlyphContainer* TOTLFDParser::ReadAttachmentGlyph() {
  Advance();
  if (!PivotIs(TOTLFTokenType::ttIdentifier) && !PivotIs(TOTLFTokenType::ttQuotedText)) {
    Advance();
    Expect(TOTLFTokenType::ttIdentifier);
  }
  return FindGlyph(ReadGlyphReference());
}

// Reads the coordinates or NULL behind the pivot and stops on the token after them, where callers
// expect the semicolon. A null aGlyph means the anchor is parsed but not stored, so skipped
// entries use the same path. aComponent counts from 0.
void TOTLFDParser::ParseAnchor(TGlyphContainer* aGlyph, TAnchorClass* aAnchorClass, bool aMark, int32_t aComponent) {
  TOTLFDToken* next = PeekToken();
  TOTGPOSAnchor* anchor = nullptr;
  if (aGlyph && aAnchorClass) {
    TGlyphAnchors& store = AnchorStore();
    // The store may work on another font object than the feature set's glyph, so the glyph is
    // passed across by its index.
    TGlyphAccess* access = store.Font().Glyphs().GlyphAt(aGlyph->GetGlyphIndex());
    if (access) anchor = &store.ForceAnchor(access, aAnchorClass, aMark, aComponent, DefaultMaster());
  }
  if (next && next->IsKeyword(TOTLFKeyword::kwNULL)) {
    Advance();
    if (aGlyph) fErrors->RaiseWarning(Pivot(), "No anchor defined for glyph \"%s\"", {aGlyph->Name()});
    Advance();
    // NULL is stored as an anchor with a mark of its own, and its coordinates are not touched.
    if (anchor) anchor->fIsNULL = true;
    return;
  }
  Advance();
  const int32_t x = ReadNumber(-32768, 32767);
  Advance();
  int32_t y = 0;
  // The second coordinate is optional: a lone 120 gives the point (120, 0).
  if (!PivotIs(TOTLFTokenType::ttSemicolon)) {
    y = ReadNumber(-32768, 32767);
    Advance();
  }
  if (anchor) {
    // Clears the mark in case ForceAnchor returned an anchor that an earlier entry had set to
    // NULL.
    anchor->fIsNULL = false;
    anchor->fXCoord = static_cast<int16_t>(x);
    anchor->fYCoord = static_cast<int16_t>(y);
  }
}

// Turns the glyphs gathered during a run into a class of the feature set, and gives nullptr if
// none were found. aClass is consumed in every case, so callers must go on with the returned
// class.
TGlyphClass* TOTLFDParser::RegisterRunClass(std::unique_ptr<TGlyphClass> aClass, bool aM2B, bool aBase,
                                            TOTLFDToken* aToken) {
  if (!aClass || aClass->Count() == 0) return nullptr;
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // One glyph uses the class the list keeps for that glyph; the gathered object is dropped.
  if (aClass->Count() == 1) return classes.ForceByGlyph(aClass->Glyph(0));
  TGlyphClass* result = nullptr;
  // The result may be a class that existed before, so a name is made only if it has none.
  if (classes.ForceByClass(std::move(aClass), result) && result->fName.empty())
    classes.CreateUniqueM2XClassName(*result, aM2B, aBase);
  // A class with compiler data keeps it, so one declared in the text still points to its
  // declaration.
  if (!result->fUserData) SetDeclaredData(result, aToken);
  return result;
}

// Reads all anchor sets up to the closing brace and builds one subtable from them. Each set has an
// optional anchor name, its mark entries and its base entries. The subtable is added last because
// only the base entries show whether the lookup attaches to bases, marks or ligatures.
void TOTLFDParser::ParseMarkSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken,
                                     const TLookupFlags& aFlags) {
  TMarkRun run;
  run.fLookup = PrepareLookup<TGPOSMarkToXXXLookup>(aLookup, aNameToken, aFlags);
  run.fMarkType = run.fLookup->MarkType();
  // Has to be taken before AddSubTable below, after which the count is no longer 0.
  run.fFirstSubtable = run.fLookup->fSubTables->Count() == 0;
  TOTLFDToken* runToken = Pivot();
  run.fBases = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsFont);
  bool firstSet = true;
  while (!PivotIs(TOTLFTokenType::ttCurlyBracketClose)) {
    TAnchorClass* anchorClass = nullptr;
    if (PivotIsKeyword(TOTLFKeyword::kwAnchor)) {
      Advance();
      if (PivotIs(TOTLFTokenType::ttQuotedText)) Pivot()->SetValue(ReadQuotedText(Pivot()), TOTLFTokenType::ttIdentifier);
      else if (!PivotIs(TOTLFTokenType::ttIdentifier)) Unexpected();
      anchorClass = &fFeatureSet->fAnchorClasses.ForceClass(Pivot()->Value());
      Advance();
      Expect(TOTLFTokenType::ttSemicolon);
      Advance();
    } else {
      // A set without a name gets an anchor class of its own, so its anchors do not mix with those
      // of other sets.
      anchorClass = &fFeatureSet->fAnchorClasses.CreateUniqueClass();
    }
    ParseMarkGlyphs(run, anchorClass);
    ParseMarkBases(run, anchorClass, firstSet);
    firstSet = false;
  }
  // The lookup takes the kind its entries asked for; only the first
  // subtable may change it, and a ligature lookup has subtables of its own.
  TGPOSMarkToXXXLookup* lookup = run.fLookup;
  if (run.fMarkType == TMarkType::mtMarkToLigature && !dynamic_cast<TGPOSMarkToLigatureLookup*>(lookup)) {
    auto* ligature = fFeatureSet->AddLookup<TGPOSMarkToLigatureLookup>();
    ligature->fName = lookup->fName;
    ligature->SetFlags(lookup->Flags());
    // The tokens move over with the data, and fSetObject has to follow to the new owner, as in
    // PrepareLookup.
    ligature->fUserData = std::move(lookup->fUserData);
    if (auto* data = dynamic_cast<TCompilerData<TOTLFDToken>*>(ligature->fUserData.get())) data->fSetObject = ligature;
    ReplaceLookupInParse(*lookup, *ligature);
    // In a lookup parse DoParseLookup returns fLookup, which would otherwise still name the
    // replaced object. aLookup is turned for the same reason, so that later subtables and the
    // filter class reach the ligature lookup.
    if (fLookup == lookup) fLookup = ligature;
    aLookup = ligature;
    lookup = ligature;
  } else {
    lookup->SetMarkType(run.fMarkType);
  }
  // Added only after a possible exchange, so the subtable is made by the lookup that stays.
  auto& sub = static_cast<TGPOSMarkToXXXLookupSub&>(*lookup->AddSubTable());
  SetDeclaredData(&sub, runToken);
  const bool m2b = run.fMarkType != TMarkType::mtMarkToMark;
  for (const auto& [mark, anchorClass] : run.fPairs) sub.fPairs->ForceAnchor(mark, anchorClass);
  for (TGlyphClass* mark : run.fMarks) sub.fMarks->Add(mark);
  // Gives up run.fBases, which is why this is the last use of it.
  if (TGlyphClass* bases = RegisterRunClass(std::move(run.fBases), m2b, true, runToken)) sub.fBases->Add(bases);
}

// Reads the mark entries of one set, storing an anchor for each glyph found, and registers the
// glyphs as one class tied to the anchor class.
void TOTLFDParser::ParseMarkGlyphs(TMarkRun& aRun, TAnchorClass* aAnchorClass) {
  ExpectKeyword(TOTLFKeyword::kwMark);
  TOTLFDToken* first = Pivot();
  auto marks = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsUser);
  while (PivotIsKeyword(TOTLFKeyword::kwMark)) {
    TGlyphContainer* glyph = ReadAttachmentGlyph();
    if (glyph) marks->AddGlyph(glyph);
    ParseAnchor(glyph, aAnchorClass, true, 0);
    Expect(TOTLFTokenType::ttSemicolon);
    Advance();
  }
  const bool m2b = aRun.fMarkType != TMarkType::mtMarkToMark;
  TGlyphClass* registered = RegisterRunClass(std::move(marks), m2b, false, first);
  // With no known mark the set contributes no pair, but the caller still reads its base entries.
  if (!registered) return;
  aRun.fPairs.emplace_back(registered, aAnchorClass);
  aRun.fMarks.push_back(registered);
}

// Reads the base entries of one set and settles the kind of attachment on the way. The first set
// lays down the list of bases; each later set has to name the same glyphs in the same order.
void TOTLFDParser::ParseMarkBases(TMarkRun& aRun, TAnchorClass* aAnchorClass, bool aFirstSet) {
  ExpectKeyword(TOTLFKeyword::kwPos);
  TGlyphClass& bases = *aRun.fBases;
  int32_t k = 0;
  while (PivotIsKeyword(TOTLFKeyword::kwPos)) {
    Advance();
    if (PivotIsKeyword(TOTLFKeyword::kwMark)) {
      if (aRun.fFirstSubtable) {
        // The very first entry of the first subtable decides for mark-to-mark. If it lacks the
        // mark keyword, a later entry that has it is an error, and the branch below covers the
        // reverse case.
        if (k == 0 && aFirstSet) aRun.fMarkType = TMarkType::mtMarkToMark;
        else if (aRun.fMarkType != TMarkType::mtMarkToMark) Unexpected();
      } else if (aRun.fMarkType != TMarkType::mtMarkToMark) {
        ExpectKeyword(TOTLFKeyword::kwMark);
      }
      Advance();
    } else if (aRun.fMarkType == TMarkType::mtMarkToMark) {
      ExpectKeyword(TOTLFKeyword::kwMark);
    }
    if (!PivotIs(TOTLFTokenType::ttIdentifier) && !PivotIs(TOTLFTokenType::ttQuotedText)) Unexpected();
    TOTLFDToken* glyphToken = Pivot();
    TGlyphContainer* glyph = FindGlyph(ReadGlyphReference());
    int32_t component = 1;
    if (aRun.fMarkType != TMarkType::mtMarkToMark) {
      TOTLFDToken* next = PeekToken();
      // An index behind the glyph makes the run a ligature one, and from then on every entry needs
      // an index. For other kinds the component stays 1.
      if (next && next->IsKeyword(TOTLFKeyword::kwIndex)) {
        Advance();
        aRun.fMarkType = TMarkType::mtMarkToLigature;
        Advance();
        component = ReadNumber(1, 255);
      } else if (aRun.fMarkType == TMarkType::mtMarkToLigature) {
        Advance();
        ExpectKeyword(TOTLFKeyword::kwIndex);
      }
    }
    bool store = glyph != nullptr;
    // A glyph that was not found leaves k alone. It is missing from the list of bases too, so the
    // positions of the others still agree.
    if (glyph) {
      if (aFirstSet) {
        if (component == 1) {
          if (bases.ContainsGlyph(glyph)) fErrors->RaiseWarning(glyphToken, std::string("Duplicate glyph entry - Ignored"));
          else bases.AddGlyph(glyph);
        }
      } else {
        // Component 1 starts a new base at position k; higher components belong to the base before
        // it. For a ligature with components 1 and 2 followed by another one, the positions are 0,
        // then 1 - 1 = 0, then 1.
        const int32_t position = component == 1 ? k : k - 1;
        if (position < 0 || position >= bases.Count()) fErrors->RaiseUnExpectError(glyphToken);
        TGlyphContainer* expected = bases.Glyph(position);
        if (expected != glyph)
          fErrors->RaiseSyntaxError(glyphToken, "Unexpected glyph \"%s\", expecting \"%s\"",
                                    {glyph->Name(), expected->Name()});
      }
      if (component == 1) ++k;
    }
    Advance();
    ExpectKeyword(TOTLFKeyword::kwMark);
    // The text counts components from 1, the anchor store from 0. Plain bases have component 1 and
    // so are stored under 0.
    ParseAnchor(store ? glyph : nullptr, aAnchorClass, false, component - 1);
    Expect(TOTLFTokenType::ttSemicolon);
    Advance();
  }
}

void TOTLFDParser::ParseCursiveSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken,
                                        const TLookupFlags& aFlags) {
  // Gathers the entry and exit anchors of one run into a single subtable. Either list may stay
  // empty.
  auto* lookup = PrepareLookup<TGPOSCursiveLookup>(aLookup, aNameToken, aFlags);
  auto& sub = static_cast<TGPOSCursiveLookupSub&>(*lookup->AddSubTable());
  SetDeclaredData(&sub, Pivot());
  // All cursive anchors share this one anchor class; entry and exit are told apart by the mark
  // flag passed to ParseAnchor.
  TAnchorClass* entryExit = &fFeatureSet->fAnchorClasses.EntryExitClass();
  std::unique_ptr<TGlyphClass> entries, exits;
  TOTLFDToken *entryToken = nullptr, *exitToken = nullptr;
  ExpectKeyword(TOTLFKeyword::kwCursive);
  while (PivotIsKeyword(TOTLFKeyword::kwCursive)) {
    TGlyphContainer* glyph = ReadAttachmentGlyph();
    Advance();
    fWalker.CheckPivotKeyword();
    const bool entry = PivotIsKeyword(TOTLFKeyword::kwEntry);
    if (!entry && !PivotIsKeyword(TOTLFKeyword::kwExit)) Unexpected();
    // A reference to the pointer itself, so the class created below lands in entries or exits. Its
    // token is recorded at the same moment.
    std::unique_ptr<TGlyphClass>& target = entry ? entries : exits;
    if (!target) {
      target = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsUser);
      (entry ? entryToken : exitToken) = Pivot();
    }
    bool store = glyph != nullptr;
    // Looks only in the list for the same side, so a glyph may have both an entry and an exit. A
    // second entry for the same side is parsed without being stored, and the first one stays.
    if (glyph && target->ContainsGlyph(glyph)) {
      fErrors->RaiseWarning(Pivot(), std::string("Duplicate glyph entry - Ignored"));
      store = false;
    }
    if (store) target->AddGlyph(glyph);
    ParseAnchor(store ? glyph : nullptr, entryExit, entry, 0);
    Expect(TOTLFTokenType::ttSemicolon);
    Advance();
  }
  // Exits take the part of bases and entries that of marks, matching the flag given to
  // ParseAnchor. If a side was never given, RegisterRunClass returns nullptr and nothing is added.
  if (TGlyphClass* c = RegisterRunClass(std::move(exits), false, true, exitToken)) sub.fBases->Add(c);
  if (TGlyphClass* c = RegisterRunClass(std::move(entries), false, false, entryToken)) sub.fMarks->Add(c);
}

// Removes the classes that ended up without glyphs, which ParseClass lets pass when missing glyphs
// are only warnings. One-glyph classes are left alone.
void TOTLFDParser::RemoveEmptyClasses() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // Runs backwards, so that a removal does not shift the classes still to be visited.
  for (int i = classes.Count() - 1; i >= 0; --i) {
    TGlyphClass* glyphClass = classes[i];
    if (!glyphClass->IsSingleClass() && glyphClass->Count() == 0) fFeatureSet->RemoveClass(glyphClass);
  }
}

}  // namespace vf
