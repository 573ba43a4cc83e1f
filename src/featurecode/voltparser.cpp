#include "featurecode/voltparser.h"

#include <algorithm>
#include <unordered_set>

#include "font/glyphcontainer.h"
#include "font/stagedlayoutdata.h"
#include "foundation/textconv.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "outline/glyphanchors.h"

namespace vf {

namespace {

// Groups inside groups deeper than this are refused rather than recursed.
constexpr int kVoltMaxGroupDepth = 256;

bool VoltEndsWithNoCase(const std::string& aText, std::string_view aSuffix) {
  return aText.size() >= aSuffix.size() && SameTextAscii(std::string_view(aText).substr(aText.size() - aSuffix.size()), aSuffix);
}

bool VoltStartsWithNoCase(const std::string& aText, std::string_view aPrefix) {
  return aText.size() >= aPrefix.size() && SameTextAscii(std::string_view(aText).substr(0, aPrefix.size()), aPrefix);
}

}  // namespace

TVOLTParser::TVOLTParser(TTokenList<TVOLTToken>* aTokens, TCompilerOutput<TVOLTToken>* aOutput)
    : TAbstractOTLFParser<TVOLTToken>(aTokens, aOutput),
      fLinkerData(std::make_unique<TVOLTLinkerData>(nullptr)),
      fWalker(aTokens, fErrors.get()) {}

TVOLTParser::~TVOLTParser() = default;

// --- conventions

bool TVOLTParser::PeekIsKeyword(TVOLTKeyword aKeyword) const {
  const TVOLTToken* next = fWalker.Peek();
  return next && next->IsKeyword(aKeyword);
}

bool TVOLTParser::PeekIsType(TVoltTokenType aType) const {
  const TVOLTToken* next = fWalker.Peek();
  return next && next->TokenType() == aType;
}

void TVOLTParser::ExpectNextKeyword(TVOLTKeyword aKeyword) {
  Advance();
  fWalker.CheckPivotKeyword(aKeyword);
}

std::string TVOLTParser::ExpectNextQuoted() {
  Advance();
  fWalker.CheckPivotType(TVoltTokenType::ttQuotedText);
  return Pivot()->Value();
}

void TVOLTParser::WarnOrHint(const TVOLTToken* aToken, const std::string& aMessage) const {
  if (fOptions.Contains(TOTLFCompilerOption::loUnknownTagIsHint)) fErrors->RaiseHint(aToken, aMessage);
  else fErrors->RaiseWarning(aToken, aMessage);
}

int32_t TVOLTParser::ReadNumber(int32_t aMin, int32_t aMax) {
  int32_t value = 0;
  if (Pivot()->TokenType() != TVoltTokenType::ttData || !TryStrToInt(Pivot()->Value(), value)) Unexpected();
  if (value < aMin || value > aMax) fErrors->RaiseSyntaxError(Pivot(), "Value out of bounds (%d..%d)", {aMin, aMax});
  return value;
}

void TVOLTParser::SkipDeviceAdjustments() {
  while (PeekIsKeyword(TVOLTKeyword::kwAdjustBy)) {
    Advance();
    Advance();
    ReadNumber(-32768, 32767);
    ExpectNextKeyword(TVOLTKeyword::kwAt);
    Advance();
    ReadNumber(0, 65535);
  }
}

void TVOLTParser::ParseValueRecord(TOTGPOSValue& aValue) {
  struct TClause {
    TVOLTKeyword keyword;
    int16_t TOTGPOSValue::*field;
  };
  static constexpr TClause kClauses[] = {{TVOLTKeyword::kwAdv, &TOTGPOSValue::fXAdvance},
                                         {TVOLTKeyword::kwDX, &TOTGPOSValue::fXPlacement},
                                         {TVOLTKeyword::kwDY, &TOTGPOSValue::fYPlacement}};
  for (const TClause& clause : kClauses) {
    if (!PeekIsKeyword(clause.keyword)) continue;
    Advance();
    Advance();
    aValue.*clause.field = static_cast<int16_t>(ReadNumber(-32768, 32767));
    SkipDeviceAdjustments();
  }
  ExpectNextKeyword(TVOLTKeyword::kwEndPos);
}

void TVOLTParser::SetRefToken(TAbstractFeatureSetObject& aObject, TVOLTToken* aToken) {
  if (auto* data = dynamic_cast<TCompilerData<TVOLTToken>*>(aObject.fUserData.get())) {
    if (!data->fRefToken) data->fRefToken = aToken;
  } else if (!aObject.fUserData) {
    SetReferencedData(&aObject, aToken);
  }
}

TGlyphClass* TVOLTParser::FindGroup(const std::string& aName) const {
  const TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  return fVOLTOptions.Contains(TVOLTParseOption::vpoCaseSensitive) ? classes.GetClassByName(aName)
                                                                   : classes.GetClassByNameCI(aName);
}

TFontMaster* TVOLTParser::DefaultMaster() const {
  return fFeatureSet->fValueFont ? fFeatureSet->fValueFont->DefaultMaster() : nullptr;
}

TGlyphAnchors& TVOLTParser::AnchorStore() const {
  if (fAnchorStore) return *fAnchorStore;
  TGlyphAnchors* own = fFeatureSet->fLayoutFont ? fFeatureSet->fLayoutFont->GlyphAnchors() : nullptr;
  if (!own) fErrors->RaiseInternalError(std::string("The font has no anchor store"));
  return *own;
}

// A glyph by its project name: the font's name, else the linker entry's glyph or code point.
TGlyphContainer* TVOLTParser::FindGlyph(const std::string& aVoltName) {
  TFontContainer* font = fFeatureSet ? fFeatureSet->fFontContainer : nullptr;
  TVOLTLinkerEntry* entry = nullptr;
  TGlyphContainer* glyph = nullptr;
  if (!fVOLTOptions.Contains(TVOLTParseOption::vpoUseGlyphIds)) {
    if (font && font->GlyphByName(aVoltName, glyph)) return glyph;
    if (fLinkerData->FindByVoltName(aVoltName, entry)) {
      if (entry->Glyph) return entry->Glyph;
      if (entry->VoltUnicode != 0 && font && font->GlyphByCodepoint(entry->VoltUnicode, glyph)) {
        fLinkerData->SetGlyph(*entry, glyph);
        return glyph;
      }
    }
  } else if (fLinkerData->FindByVoltName(aVoltName, entry)) {
    if (entry->Glyph) return entry->Glyph;
    if (font && font->ValidGlyphId(entry->VoltGlyphId)) {
      glyph = font->Items(entry->VoltGlyphId);
      fLinkerData->SetGlyph(*entry, glyph);
      return glyph;
    }
  }
  ReportNotFound(aVoltName, TNotFoundKind::nfGlyph, false);
  return nullptr;
}

// --- statements

bool TVOLTParser::DoParseLookup(TTokenList<TVOLTToken>*, TAbstractFeatureSetLookup*&) {
  fErrors->RaiseInternalError(std::string("Compiling single lookups is not supported for VOLT scripts"));
}

bool TVOLTParser::DoParseFeatureSet(TTokenList<TVOLTToken>*, TOpenTypeFeatureSet*) {
  fEnumLevel = 0;
  Advance();
  for (;;) {
    fWalker.CheckPivotKeyword();
    const bool end = PivotIsKeyword(TVOLTKeyword::kwEnd);
    ParseStatement();
    CheckAbort();
    UpdateProgress(fWalker.GetProgress());
    if (end || !fWalker.Next()) break;
  }
  CheckVoltClasses();
  MergeSplitLookups();
  if (fFeatureSet->fScripts.Count() > 0) ApplyLinkerData();
  return true;
}

void TVOLTParser::ParseStatement() {
  switch (Pivot()->Keyword()) {
    case TVOLTKeyword::kwDefGlyph: ParseGlyphDefinitions(); return;
    case TVOLTKeyword::kwDefScript: ParseScripts(); return;
    case TVOLTKeyword::kwDefLookup:
      FlattenClasses();
      ParseLookupDefinitions();
      return;
    case TVOLTKeyword::kwDefGroup: ParseGroups(); return;
    case TVOLTKeyword::kwDefAnchor: ParseAnchors(); return;
    case TVOLTKeyword::kwEnd: return;
    default: SkipToEnd(); return;
  }
}

void TVOLTParser::SkipToEnd() {
  while (!PivotIsKeyword(TVOLTKeyword::kwEnd)) Advance();
}

// The DEF_GLYPH entries into the linker data.
void TVOLTParser::ParseGlyphDefinitions() {
  struct TRestore {
    TVOLTParser* self;
    bool was;
    ~TRestore() {
      if (!was) self->fOptions.Exclude(TOTLFCompilerOption::loMissingGlyphIsWarning);
    }
  } restore{this, fOptions.Contains(TOTLFCompilerOption::loMissingGlyphIsWarning)};
  fOptions.Include(TOTLFCompilerOption::loMissingGlyphIsWarning);
  do {
    const std::string name = ExpectNextQuoted();
    TVOLTToken* nameToken = Pivot();
    TVOLTLinkerEntry& entry = fLinkerData->Add(name);
    SetDeclaredData(&entry, nameToken);
    ExpectNextKeyword(TVOLTKeyword::kwID);
    Advance();
    const std::string idText = Pivot()->Value();
    int32_t id = 0;
    const bool digits = Pivot()->TokenType() == TVoltTokenType::ttData && !idText.empty() &&
                        std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || idText.size() > 5 || !TryStrToInt(idText, id) || id > 65535)
      fErrors->RaiseExpectError(Pivot(), "Glyph ID");
    entry.VoltGlyphId = id;
    if (PeekIsKeyword(TVOLTKeyword::kwUnicode)) {
      Advance();
      Advance();
      int32_t unicode = 0;
      if (Pivot()->TokenType() != TVoltTokenType::ttData || !TryStrToInt(Pivot()->Value(), unicode))
        fErrors->RaiseExpectError(Pivot(), "Unicode Index");
      entry.VoltUnicode = unicode;
    } else if (PeekIsKeyword(TVOLTKeyword::kwUnicodeValues)) {
      Advance();
      ExpectNextQuoted();
    }
    // Resolved once the code point is known, so that a project whose names
    // differ from the font's still finds its glyphs by their code points;
    // a report names the glyph's name token.
    TVOLTToken* resume = Pivot();
    fWalker.SetPivot(nameToken);
    fLinkerData->SetGlyph(entry, FindGlyph(name));
    fWalker.SetPivot(resume);
    if (PeekIsKeyword(TVOLTKeyword::kwType)) {
      Advance();
      Advance();
      switch (Pivot()->TokenType() == TVoltTokenType::ttKeyword ? Pivot()->Keyword() : TVOLTKeyword::kwEnd) {
        case TVOLTKeyword::kwBase: entry.VoltType = TGlyphOpenTypeType::gotBase; break;
        case TVOLTKeyword::kwMark: entry.VoltType = TGlyphOpenTypeType::gotMark; break;
        case TVOLTKeyword::kwLigature: entry.VoltType = TGlyphOpenTypeType::gotLigature; break;
        case TVOLTKeyword::kwComponent: entry.VoltType = TGlyphOpenTypeType::gotComponent; break;
        default: Unexpected();
      }
    }
    if (PeekIsKeyword(TVOLTKeyword::kwComponents)) {
      Advance();
      Advance();
      int32_t count = 0;
      if (Pivot()->TokenType() != TVoltTokenType::ttData || !TryStrToInt(Pivot()->Value(), count) || count < 0)
        fErrors->RaiseExpectError(Pivot(), "Component Count");
      if (entry.VoltType != TGlyphOpenTypeType::gotLigature)
        fErrors->RaiseWarning(Pivot(), std::string("Declared glyph is not of type 'LIGATURE', ignoring components"));
      else entry.Components = count;
    }
    ExpectNextKeyword(TVOLTKeyword::kwEndGlyph);
  } while (fWalker.NextIfKeyword(TVOLTKeyword::kwDefGlyph));
}

// DEF_SCRIPT, DEF_LANGSYS and DEF_FEATURE.
void TVOLTParser::ParseScripts() {
  ExpectNextKeyword(TVOLTKeyword::kwName);
  ExpectNextQuoted();
  TVOLTToken* nameToken = Pivot();
  ExpectNextKeyword(TVOLTKeyword::kwTag);
  const std::string tagText = ExpectNextQuoted();
  TTag tag;
  if (!TryStrToTag(tagText, tag)) Error(Format("\"%s\" is not a valid <script tag> identifier", {tagText}));
  if (!IsKnownScriptTag(tag.ToMemoryOrder()))
    WarnOrHint(Pivot(), Format("\"%s\" is not a known script tag", {tagText}));
  TOpenTypeFeatureScript* script = fFeatureSet->AddScript(tag.ToMemoryOrder());
  SetDeclaredData(script, nameToken);
  ParseLanguageSystems(*script);
  Advance();
  fWalker.CheckPivotKeyword(TVOLTKeyword::kwEndScript);
}

void TVOLTParser::ParseLanguageSystems(TOpenTypeFeatureScript& aScript) {
  while (fWalker.NextIfKeyword(TVOLTKeyword::kwDefLangsys)) {
    TVOLTToken* langToken = Pivot();
    ExpectNextKeyword(TVOLTKeyword::kwName);
    ExpectNextQuoted();
    ExpectNextKeyword(TVOLTKeyword::kwTag);
    const std::string tagText = ExpectNextQuoted();
    uint32_t tagValue = DefaultLanguageSystemTag;
    if (tagText != "dflt") {
      TTag tag;
      if (!TryStrToTag(tagText, tag)) Error(Format("\"%s\" is not a valid <language tag> identifier", {tagText}));
      tagValue = tag.ToMemoryOrder();
      if (!IsKnownLanguageTag(tagValue)) WarnOrHint(Pivot(), Format("\"%s\" is not a known language tag", {tagText}));
    }
    TOpenTypeFeatureLanguage* language = fFeatureSet->AddLanguage(aScript, tagValue);
    SetDeclaredData(language, langToken);
    ParseFeatures(*language);
    ExpectNextKeyword(TVOLTKeyword::kwEndLangsys);
  }
}

void TVOLTParser::ParseFeatures(TOpenTypeFeatureLanguage& aLanguage) {
  while (fWalker.NextIfKeyword(TVOLTKeyword::kwDefFeature)) {
    ExpectNextKeyword(TVOLTKeyword::kwName);
    const std::string name = ExpectNextQuoted();
    TVOLTToken* nameToken = Pivot();
    ExpectNextKeyword(TVOLTKeyword::kwTag);
    const std::string tagText = ExpectNextQuoted();
    TTag tag;
    if (!TryStrToTag(tagText, tag)) Error(Format("\"%s\" is not a valid <feature tag> identifier", {tagText}));
    if (!IsKnownFeatureTag(tag.ToMemoryOrder()))
      WarnOrHint(Pivot(), Format("\"%s\" is not a known feature tag", {tagText}));
    else if (IsDeprecatedFeatureTag(tag.ToMemoryOrder()))
      fErrors->RaiseHint(Pivot(), "Feature \"%s\" is deprecated", {tagText});
    TOpenTypeFeature* feature = fFeatureSet->AddFeature(tag.ToMemoryOrder(), false);
    feature->fName = name;
    SetDeclaredData(feature, nameToken)->fRefToken = nameToken;
    aLanguage.fFeatures.Add(feature);
    ParseFeatureLookups(*feature);
    ExpectNextKeyword(TVOLTKeyword::kwEndFeature);
  }
}

void TVOLTParser::ParseFeatureLookups(TOpenTypeFeature& aFeature) {
  while (fWalker.NextIfKeyword(TVOLTKeyword::kwLookup)) {
    const std::string name = ExpectNextQuoted();
    if (aFeature.fLookups.FindByName(name)) Error(Format("Duplicate reference to lookup \"%s\"", {name}));
    TAbstractFeatureSetLookup* lookup = fFeatureSet->fLookups.FindByName(name);
    if (lookup) {
      SetRefToken(*lookup, Pivot());
    } else {
      lookup = fFeatureSet->fLookups.Add(std::make_unique<TCompilerLookup>(fFeatureSet, TCompilerLookupType::cltReference));
      lookup->fName = name;
      SetReferencedData(lookup, Pivot());
    }
    aFeature.fLookups.Add(lookup);
  }
}

// DEF_ANCHOR entries.
void TVOLTParser::ParseAnchors() {
  do {
    const std::string name = ExpectNextQuoted();
    TAnchorClassList& classes = fFeatureSet->fAnchorClasses;
    TAnchorClass* anchorClass = nullptr;
    bool mark = false;
    if (name == "entry") {
      anchorClass = &classes.EntryExitClass();
      mark = true;
    } else if (name == "exit") {
      anchorClass = &classes.EntryExitClass();
    } else if (VoltStartsWithNoCase(name, "MARK_")) {
      anchorClass = &classes.ForceClass(name.substr(5));
      mark = true;
    } else {
      anchorClass = &classes.ForceClass(name);
    }
    ExpectNextKeyword(TVOLTKeyword::kwOn);
    Advance();
    fWalker.CheckPivotType(TVoltTokenType::ttData);
    ExpectNextKeyword(TVOLTKeyword::kwGlyph);
    Advance();
    TGlyphContainer* glyph = FindGlyph(Pivot()->Value());
    ExpectNextKeyword(TVOLTKeyword::kwComponent);
    Advance();
    const int32_t component = ReadNumber(1, 256);
    TVOLTToken* componentToken = Pivot();
    fWalker.NextIfKeyword(TVOLTKeyword::kwLocked);
    ExpectNextKeyword(TVOLTKeyword::kwAt);
    ExpectNextKeyword(TVOLTKeyword::kwPos);
    TOTGPOSValue value;
    ParseValueRecord(value);
    if (mark && component != 1) {
      fErrors->RaiseWarning(componentToken, std::string("Mark glyphs cannot have multiple components - Ignored"));
    } else if (glyph) {
      TGlyphAnchors& store = AnchorStore();
      if (TGlyphAccess* access = store.Font().Glyphs().GlyphAt(glyph->GetGlyphIndex())) {
        TOTGPOSAnchor& anchor = store.ForceAnchor(access, anchorClass, mark, component - 1, DefaultMaster());
        anchor.fIsNULL = false;
        const bool caret = anchorClass->fName == "caret" && !anchorClass->fIsCursive;
        anchor.fXCoord = caret ? value.fXAdvance : value.fXPlacement;
        anchor.fYCoord = caret ? value.fYAdvance : value.fYPlacement;
        if (component >= 2) anchorClass->Reference();
      }
    }
    ExpectNextKeyword(TVOLTKeyword::kwEndAnchor);
  } while (fWalker.NextIfKeyword(TVOLTKeyword::kwDefAnchor));
}

// DEF_GROUP entries, flattened after all are read.
void TVOLTParser::ParseGroups() {
  do {
    const std::string name = ExpectNextQuoted();
    TVOLTToken* nameToken = Pivot();
    if (fWalker.NextIfKeyword(TVOLTKeyword::kwEnum)) {
      TGlyphClass* group = FindGroup(name);
      if (group && group != fFeatureSet->fGlyphClasses.Class0()) {
        TCompilerData<TVOLTToken>* data = GetCompilerData(group);
        if (data->fDeclToken) fErrors->RaiseSyntaxError(nameToken, "Group \"%s\" already declared.", {name});
        data->fDeclToken = nameToken;
      } else {
        TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
        group = classes.Add(classes.AddGlyphClass(TGlyphClassSource::gcsUser, name));
        SetDeclaredData(group, nameToken);
      }
      std::vector<TGlyphClass*> members;
      ParseElements(members, TElementMode::emFlatten, false);
      for (TGlyphClass* member : members) group->fSubClasses->Add(member);
      ExpectNextKeyword(TVOLTKeyword::kwEndEnum);
    } else {
      fErrors->RaiseWarning(nameToken, std::string("Empty group declaration"));
    }
    ExpectNextKeyword(TVOLTKeyword::kwEndGroup);
  } while (fWalker.NextIfKeyword(TVOLTKeyword::kwDefGroup));
}

// --- elements

bool TVOLTParser::NextStartsElement() const {
  return PeekIsKeyword(TVOLTKeyword::kwGlyph) || PeekIsKeyword(TVOLTKeyword::kwGroup) ||
         PeekIsKeyword(TVOLTKeyword::kwRange) || PeekIsKeyword(TVOLTKeyword::kwEnum);
}

TGlyphClass* TVOLTParser::ParseElement(TElementMode aMode) {
  Advance();
  switch (Pivot()->Keyword()) {
    case TVOLTKeyword::kwGlyph: {
      TGlyphContainer* glyph = FindGlyph(ExpectNextQuoted());
      return glyph ? fFeatureSet->fGlyphClasses.ForceByGlyph(glyph) : nullptr;
    }
    case TVOLTKeyword::kwGroup: {
      const std::string name = ExpectNextQuoted();
      if (SameTextAscii(name, "class0")) Error("Class0 reference not allowed here");
      TGlyphClass* group = FindGroup(name);
      if (group) {
        SetRefToken(*group, Pivot());
        return group;
      }
      TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
      group = classes.Add(classes.AddGlyphClass(TGlyphClassSource::gcsFont, name));
      SetReferencedData(group, Pivot());
      return group;
    }
    case TVOLTKeyword::kwRange: return ParseRange();
    case TVOLTKeyword::kwEnum:
      if (aMode == TElementMode::emLookup) return ParseEnum();
      [[fallthrough]];
    default: Unexpected();
  }
}

TGlyphClass* TVOLTParser::ParseRange() {
  const std::string from = ExpectNextQuoted();
  TVOLTToken* fromToken = Pivot();
  ExpectNextKeyword(TVOLTKeyword::kwTo);
  const std::string to = ExpectNextQuoted();
  TVOLTLinkerReferenceList entries;
  if (!fLinkerData->GetRange(from, to, entries)) fErrors->RaiseSyntaxError(fromToken, std::string("Range is invalid"));
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  std::unique_ptr<TGlyphClass> range = classes.AddGlyphClass(TGlyphClassSource::gcsUser, std::string());
  for (const TVOLTLinkerEntry* entry : entries)
    if (TGlyphContainer* glyph = FindGlyph(entry->VoltName)) range->AddGlyph(glyph);
  if (range->Count() == 0) fErrors->RaiseSyntaxError(fromToken, std::string("Range is empty"));
  TGlyphClass* result = nullptr;
  if (classes.ForceByClass(std::move(range), result)) {
    classes.CreateUniqueAutoClassName(*result, Format("Range_%s_to_%s", {from, to}));
    SetDeclaredData(result, fromToken);
  }
  return result;
}

TGlyphClass* TVOLTParser::ParseEnum() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  TGlyphClass* enumClass = classes.Add(classes.AddGlyphClass(TGlyphClassSource::gcsFont, std::string()));
  classes.CreateUniqueAutoClassName(*enumClass, "Enum");
  SetDeclaredData(enumClass, Pivot())->fRefToken = Pivot();
  std::vector<TGlyphClass*> members;
  ParseElements(members, TElementMode::emFlatten, false);
  for (TGlyphClass* member : members) {
    if (enumClass->fSubClasses->IndexOf(member) >= 0)
      fErrors->RaiseWarning(Pivot(), "Duplicate glyph in enum \"%s\"", {member->DisplayName()});
    else enumClass->fSubClasses->Add(member);
  }
  Advance();
  if (!PivotIsKeyword(TVOLTKeyword::kwEndEnum)) Unexpected();
  FlattenClass(*enumClass, 0);
  return enumClass;
}

void TVOLTParser::ParseElements(std::vector<TGlyphClass*>& aClasses, TElementMode aMode, bool aKeepEmpty) {
  for (;;) {
    if (aMode == TElementMode::emFlatten) {
      while (PeekIsKeyword(TVOLTKeyword::kwEnum)) {
        Advance();
        ++fEnumLevel;
      }
    }
    if (!NextStartsElement()) return;
    TGlyphClass* element = ParseElement(aMode);
    if (element || aKeepEmpty) aClasses.push_back(element);
    if (aMode == TElementMode::emFlatten)
      while (fEnumLevel > 0 && PeekIsKeyword(TVOLTKeyword::kwEndEnum)) {
        Advance();
        --fEnumLevel;
      }
  }
}

// --- classes

void TVOLTParser::FlattenClass(TGlyphClass& aClass, int aDepth) {
  if (aClass.fSubClasses->Count() == 0) return;
  auto* data = dynamic_cast<TCompilerData<TVOLTToken>*>(aClass.fUserData.get());
  const TVOLTToken* where = data ? (data->fDeclToken ? data->fDeclToken : data->fRefToken) : Pivot();
  if (aDepth > kVoltMaxGroupDepth)
    fErrors->RaiseSyntaxError(where, "Group \"%s\" contains itself or is nested too deeply", {aClass.fName});
  // Taken out first: a group met again below while it is being flattened
  // holds itself.
  std::vector<TGlyphClass*> members(aClass.fSubClasses->begin(), aClass.fSubClasses->end());
  aClass.fSubClasses->Clear();
  std::vector<TGlyphClass*>& visiting = fFlattening;
  if (std::find(visiting.begin(), visiting.end(), &aClass) != visiting.end())
    fErrors->RaiseSyntaxError(where, "Group \"%s\" contains itself", {aClass.fName});
  visiting.push_back(&aClass);
  for (TGlyphClass* member : members) {
    if (member == &aClass || std::find(visiting.begin(), visiting.end(), member) != visiting.end())
      fErrors->RaiseSyntaxError(where, "Group \"%s\" contains itself", {aClass.fName});
    FlattenClass(*member, aDepth + 1);
    for (TGlyphContainer* glyph : member->fGlyphs) aClass.AddGlyph(glyph);
  }
  visiting.pop_back();
  std::string repeats;
  if (!aClass.GetIsUnique(repeats)) {
    fErrors->RaiseWarning(where, "Duplicate glyph in class: " + repeats);
    aClass.RemoveDupes();
  }
}

void TVOLTParser::FlattenClasses() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = 0; i < classes.Count(); ++i)
    if (!classes[i]->IsSingleClass()) FlattenClass(*classes[i], 0);
}

void TVOLTParser::CheckVoltClasses() {
  FlattenClasses();
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = 0; i < classes.Count(); ++i) {
    TGlyphClass& glyphClass = *classes[i];
    if (glyphClass.IsSingleClass()) continue;
    auto* data = dynamic_cast<TCompilerData<TVOLTToken>*>(glyphClass.fUserData.get());
    if (!data) continue;
    if (!data->fRefToken) fErrors->RaiseHint(data->fDeclToken, "Unreferenced class \"%s\"", {glyphClass.fName});
    if (!data->fDeclToken) fErrors->RaiseSyntaxError(data->fRefToken, "Undeclared class \"%s\"", {glyphClass.fName});
    std::string repeats;
    if (data->fRefToken && !glyphClass.GetIsUnique(repeats))
      fErrors->RaiseSyntaxError(data->fRefToken,
                                "Class \"%s\" does not contain unique glyphs, duplicates are not allowed: \"%s\"",
                                {glyphClass.fName, repeats});
  }
}

void TVOLTParser::CheckClasses() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = 0; i < classes.Count(); ++i)
    if (!classes[i]->IsSingleClass() && SameTextAscii(classes[i]->fName, "class0"))
      classes.CreateUniqueAutoClassName(*classes[i], "class");
}

// Lookups split by "\" in their names become one lookup of several subtables.
void TVOLTParser::MergeSplitLookups() {
  TFeatureSetLookupList& lookups = fFeatureSet->fLookups;
  auto rename = [this](const std::string& aOld, const std::string& aNew) {
    for (std::string& name : fLookupOrderList)
      if (name == aOld) name = aNew;
  };
  auto forget = [this](const std::string& aName) {
    const auto it = std::find(fLookupOrderList.begin(), fLookupOrderList.end(), aName);
    if (it != fLookupOrderList.end()) fLookupOrderList.erase(it);
  };
  for (int i = 0; i < lookups.Count(); ++i) {
    TAbstractFeatureSetLookup* first = lookups[i];
    const size_t slash = first->fName.find('\\');
    if (slash == std::string::npos || VoltEndsWithNoCase(first->fName, "_ref")) continue;
    const std::string prefix = first->fName.substr(0, slash + 1);
    const std::string fullName = first->fName;
    first->MergeWith(*first);
    first->fName = fullName.substr(0, slash);
    rename(fullName, first->fName);
    for (int j = i + 1; j < lookups.Count();) {
      TAbstractFeatureSetLookup* next = lookups[j];
      if (next->fName.compare(0, prefix.size(), prefix) != 0) break;
      if (VoltEndsWithNoCase(next->fName, "_ref")) {
        ++j;
        continue;
      }
      first->MergeWith(*next);
      forget(next->fName);
      fFeatureSet->ReplaceLookup(next, first, true, false);
      fFeatureSet->DeleteLookup(next);
    }
  }
}

// Glyph types, component counts and names go to the staging store, which
// the font receives with the feature set.
void TVOLTParser::ApplyLinkerData() {
  if (!fStaged) return;
  for (int i = 0; i < fLinkerData->Count(); ++i) {
    const TVOLTLinkerEntry& entry = (*fLinkerData)[i];
    if (!entry.Glyph) continue;
    if (fVOLTOptions.Contains(TVOLTParseOption::vpoCopyGlyphNames)) fStaged->SetGlyphName(entry.Glyph, entry.VoltName);
    fStaged->SetGlyphType(entry.Glyph, entry.VoltType);
    fStaged->SetLigatureComponentCount(entry.Glyph, entry.Components);
  }
}

}  // namespace vf
