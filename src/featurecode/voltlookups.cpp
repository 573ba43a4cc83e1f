// The "DEF_LOOKUP" statements of a VOLT project: header, exception and
// context clauses, substitution and positioning bodies, and the passes that
// turn VOLT's context, reversal and alternates into the feature set's kinds.
#include <algorithm>

#include "featurecode/voltparser.h"
#include "font/glyphcontainer.h"
#include "foundation/textconv.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gpossinglelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"

namespace vf {

namespace {

bool VoltLookupSuffix(const std::string& aName, std::string_view aSuffix) {
  return aName.size() >= aSuffix.size() &&
         SameTextAscii(std::string_view(aName).substr(aName.size() - aSuffix.size()), aSuffix);
}

}  // namespace

// Every DEF_LOOKUP up to the end of the lookups.
void TVOLTParser::ParseLookupDefinitions() {
  do {
    ExpectNextQuoted();
    TVOLTToken* nameToken = Pivot();
    const THeader header = ParseLookupHeader();
    TCompilerLookupContext* context = ParseLookupContexts(nameToken, header);
    fWalker.NextExpectKeyword();
    if (context) {
      nameToken->SetValue(nameToken->Value() + "_ref", TVoltTokenType::ttQuotedText);
      context->SetFilterClass(header.fFilterClass);
    }
    TAbstractFeatureSetLookup* body = nullptr;
    if (PivotIsKeyword(TVOLTKeyword::kwAsSubstitution)) body = ParseSubstitution(nameToken, header);
    else if (PivotIsKeyword(TVOLTKeyword::kwAsPosition)) body = ParsePositioning(nameToken, header);
    else fErrors->RaiseExpectError(Pivot(), "AS_SUBSTITUTION or AS_POSITION");
    if (body) {
      body->SetFilterClass(header.fFilterClass);
      if (context) CompleteContextLookup(*body, *context, header.fReversal);
    }
  } while (fWalker.NextIfKeyword(TVOLTKeyword::kwDefLookup));
}

// The header of one DEF_LOOKUP: name, processing flags, direction, reversal.
TVOLTParser::THeader TVOLTParser::ParseLookupHeader() {
  THeader header;
  Advance();
  if (PivotIsKeyword(TVOLTKeyword::kwSkipBase)) header.fFlags |= 2;
  else if (!PivotIsKeyword(TVOLTKeyword::kwProcessBase)) fErrors->RaiseExpectError(Pivot(), "PROCESS_BASE or SKIP_BASE");
  Advance();
  if (PivotIsKeyword(TVOLTKeyword::kwSkipMarks)) {
    header.fFlags |= 8;
  } else if (PivotIsKeyword(TVOLTKeyword::kwProcessMarks)) {
    if (fWalker.NextIfKeyword(TVOLTKeyword::kwMarkGlyphSet)) {
      const std::string name = ExpectNextQuoted();
      header.fFilterClass = FindClassByName(name, false);
      if (header.fFilterClass) SetRefToken(*header.fFilterClass, Pivot());
    } else if (!fWalker.NextIfKeyword(TVOLTKeyword::kwAll) && fWalker.NextIfType(TVoltTokenType::ttQuotedText)) {
      const std::string text = Pivot()->Value();
      if (text == "NONE") {
        header.fFlags |= 8;
      } else {
        // A mark-attachment class is kept as the lookup's mark filter, as
        // the binary reader keeps it; "*name" names a filtering set.
        const std::string name = !text.empty() && text[0] == '*' ? text.substr(1) : text;
        header.fFilterClass = FindClassByName(name, false);
        if (header.fFilterClass) SetRefToken(*header.fFilterClass, Pivot());
      }
    }
  } else {
    fErrors->RaiseExpectError(Pivot(), "PROCESS_MARKS or SKIP_MARKS");
  }
  Advance();
  if (!PivotIsKeyword(TVOLTKeyword::kwDirection)) fErrors->RaiseExpectError(Pivot(), "DIRECTION");
  Advance();
  if (PivotIsKeyword(TVOLTKeyword::kwRTL)) header.fFlags |= 1;
  else if (!PivotIsKeyword(TVOLTKeyword::kwLTR)) fErrors->RaiseExpectError(Pivot(), "LTR or RTL");
  for (;;) {
    if (fWalker.NextIfKeyword(TVOLTKeyword::kwReversal)) {
      header.fReversal = true;
    } else if (fWalker.NextIfKeyword(TVOLTKeyword::kwComments)) {
      fWalker.NextIfType(TVoltTokenType::ttQuotedText);
    } else {
      break;
    }
  }
  return header;
}

TAbstractFeatureSetLookup* TVOLTParser::RefLookup(const std::string& aName, const THeader& aHeader) {
  TAbstractFeatureSetLookup* lookup = fFeatureSet->fLookups.FindByName(aName);
  if (lookup) return lookup;
  lookup = fFeatureSet->fLookups.Add(std::make_unique<TCompilerLookup>(fFeatureSet, TCompilerLookupType::cltReference));
  lookup->fName = aName;
  lookup->SetFlags(aHeader.fFlags);
  SetReferencedData(lookup, Pivot());
  return lookup;
}

// The IN_CONTEXT and EXCEPT_CONTEXT clauses of a lookup.
TCompilerLookupContext* TVOLTParser::ParseLookupContexts(TVOLTToken* aNameToken, const THeader& aHeader) {
  TCompilerLookupContext* context = nullptr;
  const std::string refName = aNameToken->Value() + "_ref";
  bool exceptions = false, inContext = false;
  for (const TVOLTKeyword clause : {TVOLTKeyword::kwExceptContext, TVOLTKeyword::kwInContext}) {
    while (fWalker.NextIfKeyword(clause)) {
      TVOLTToken* clauseToken = Pivot();
      if (PeekIsKeyword(TVOLTKeyword::kwEndContext)) {
        Advance();
        continue;
      }
      if (!context) context = PrepareLookup<TCompilerLookupContext>(aNameToken, aHeader);
      auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable());
      SetDeclaredData(&sub, clauseToken);
      auto rule = std::make_unique<TContextRule>(fFeatureSet);
      SetDeclaredData(rule.get(), clauseToken);
      ParseContextBody(*rule);
      if (clause == TVOLTKeyword::kwInContext) {
        TContextSubstTable* call = rule->fSubstTables.Add(RefLookup(refName, aHeader), 0);
        SetDeclaredData(call, clauseToken);
        inContext = true;
      } else {
        exceptions = true;
      }
      sub.fRules.Add(std::move(rule));
    }
  }
  if (exceptions && !inContext) {
    auto& sub = static_cast<TAbstractContextBaseLookupSub&>(*context->AddSubTable());
    SetDeclaredData(&sub, Pivot());
    auto rule = std::make_unique<TContextRule>(fFeatureSet);
    SetDeclaredData(rule.get(), Pivot());
    SetDeclaredData(rule->fSubstTables.Add(RefLookup(refName, aHeader), 0), Pivot());
    sub.fRules.Add(std::move(rule));
  }
  return context;
}

// The LEFT and RIGHT parts of one context clause; the pivot ends on "END_CONTEXT".
void TVOLTParser::ParseContextBody(TContextRule& aRule) {
  for (;;) {
    Advance();
    if (PivotIsKeyword(TVOLTKeyword::kwEndContext)) return;
    const bool left = PivotIsKeyword(TVOLTKeyword::kwLeft);
    if (!left && !PivotIsKeyword(TVOLTKeyword::kwRight)) Unexpected();
    std::vector<TGlyphClass*> classes;
    ParseElements(classes, TElementMode::emLookup, false);
    for (TGlyphClass* c : classes) {
      if (left) aRule.fBackTrack.Insert(0, c);
      else aRule.fLookAhead.Add(c);
    }
  }
}

// AS_SUBSTITUTION: the SUB ... WITH ... END_SUB entries.
TAbstractFeatureSetLookup* TVOLTParser::ParseSubstitution(TVOLTToken* aNameToken, const THeader& aHeader) {
  auto* lookup = PrepareLookup<TCompilerLookup>(aNameToken, aHeader);
  lookup->fCompilerLookupType = TCompilerLookupType::cltSimpleGSUB;
  auto& sub = static_cast<TAbstractGSUBSimpleLookupSub&>(*lookup->AddSubTable());
  SetDeclaredData(&sub, Pivot());
  while (fWalker.NextIfKeyword(TVOLTKeyword::kwSub)) {
    TVOLTToken* subToken = Pivot();
    auto item = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    SetDeclaredData(item.get(), subToken);
    std::vector<TGlyphClass*> input, output;
    ParseElements(input, TElementMode::emLookup, false);
    ExpectNextKeyword(TVOLTKeyword::kwWith);
    ParseElements(output, TElementMode::emLookup, false);
    for (TGlyphClass* c : input) item->Input().Add(c);
    for (TGlyphClass* c : output) item->Output().Add(c);
    if (item->Input().Count() == 0) {
      if (item->Output().Count() > 0) fErrors->RaiseWarning(subToken, std::string("Incomplete substitution declaration"));
      else fErrors->RaiseHint(subToken, std::string("Empty substitution declaration"));
    } else {
      if (item->Output().Count() == 0)
        fErrors->RaiseHint(subToken, std::string("Glyph deletion is not recommended"));
      else if (item->Input().Matches(item->Output()))
        fErrors->RaiseWarning(subToken,
                              "Possible useless entry as input and output are the same: " + Describe(item->Input()));
      sub.Items().Add(std::move(item));
    }
    ExpectNextKeyword(TVOLTKeyword::kwEndSub);
  }
  ExpectNextKeyword(TVOLTKeyword::kwEndSubstitution);
  return lookup;
}

// AS_POSITION: one kind of positioning per lookup.
TAbstractFeatureSetLookup* TVOLTParser::ParsePositioning(TVOLTToken* aNameToken, const THeader& aHeader) {
  Advance();
  TAbstractFeatureSetLookup* lookup = nullptr;
  if (PivotIsKeyword(TVOLTKeyword::kwAdjustSingle)) lookup = ParseAdjustSingle(aNameToken, aHeader);
  else if (PivotIsKeyword(TVOLTKeyword::kwAdjustPair)) lookup = ParseAdjustPair(aNameToken, aHeader);
  else if (PivotIsKeyword(TVOLTKeyword::kwAttachCursive)) lookup = ParseAttachCursive(aNameToken, aHeader);
  else if (PivotIsKeyword(TVOLTKeyword::kwAttach)) lookup = ParseAttach(aNameToken, aHeader);
  else if (PivotIsKeyword(TVOLTKeyword::kwAttachCaretOn)) ParseAttachCaret();
  else Unexpected();
  ExpectNextKeyword(TVOLTKeyword::kwEndPosition);
  return lookup;
}

// ADJUST_SINGLE.
TAbstractFeatureSetLookup* TVOLTParser::ParseAdjustSingle(TVOLTToken* aNameToken, const THeader& aHeader) {
  auto* lookup = PrepareLookup<TGPOSSingleLookup>(aNameToken, aHeader);
  auto& sub = static_cast<TGPOSSingleLookupSub&>(*lookup->AddSubTable());
  SetDeclaredData(&sub, Pivot());
  while (!PeekIsKeyword(TVOLTKeyword::kwEndAdjust)) {
    if (!NextStartsElement()) {
      Advance();
      Unexpected();
    }
    TVOLTToken* elementToken = fWalker.Peek();
    TGlyphClass* element = ParseElement(TElementMode::emLookup);
    ExpectNextKeyword(TVOLTKeyword::kwBy);
    ExpectNextKeyword(TVOLTKeyword::kwPos);
    TOTGPOSValue value;
    ParseValueRecord(value);
    if (!element) continue;
    auto item = std::make_unique<TGPOSSingle>(fFeatureSet, element);
    item->fLayers->AddMaster(DefaultMaster()).fValue = value;
    SetDeclaredData(item.get(), elementToken);
    sub.Items().Add(std::move(item));
  }
  Advance();
  return lookup;
}

// ADJUST_PAIR: the FIRST and SECOND lists and the pair entries.
TAbstractFeatureSetLookup* TVOLTParser::ParseAdjustPair(TVOLTToken* aNameToken, const THeader& aHeader) {
  auto* lookup = PrepareLookup<TGPOSPairLookup>(aNameToken, aHeader);
  auto& sub = static_cast<TGPOSPairLookupSub&>(*lookup->AddSubTable());
  SetDeclaredData(&sub, Pivot());
  std::vector<TGlyphClass*> firsts, seconds;
  for (const TVOLTKeyword side : {TVOLTKeyword::kwFirst, TVOLTKeyword::kwSecond}) {
    std::vector<TGlyphClass*>& list = side == TVOLTKeyword::kwFirst ? firsts : seconds;
    while (fWalker.NextIfKeyword(side)) {
      if (fWalker.NextIfKeyword(TVOLTKeyword::kwEmpty)) list.push_back(nullptr);
      else ParseElements(list, TElementMode::emLookup, true);
    }
  }
  while (!PeekIsKeyword(TVOLTKeyword::kwEndAdjust)) {
    Advance();
    TVOLTToken* entryToken = Pivot();
    const int32_t i = ReadNumber(0, 65536) - 1;
    Advance();
    const int32_t j = ReadNumber(0, 65536) - 1;
    if (i < 0 || i >= static_cast<int32_t>(firsts.size()))
      fErrors->RaiseSyntaxError(entryToken, "Column ID is out of bounds (%d)", {i});
    if (j < 0 || j >= static_cast<int32_t>(seconds.size()))
      fErrors->RaiseSyntaxError(Pivot(), "Row ID is out of bounds (%d)", {j});
    ExpectNextKeyword(TVOLTKeyword::kwBy);
    ExpectNextKeyword(TVOLTKeyword::kwPos);
    TOTGPOSValue first, second;
    ParseValueRecord(first);
    ExpectNextKeyword(TVOLTKeyword::kwPos);
    ParseValueRecord(second);
    TGlyphClass* firstClass = firsts[static_cast<size_t>(i)];
    TGlyphClass* secondClass = seconds[static_cast<size_t>(j)];
    // An empty position never makes a pair with a missing class.
    if (!firstClass || !secondClass) continue;
    auto pair = std::make_unique<TGPOSPair>(fFeatureSet, firstClass, secondClass);
    pair->fLayersFirst->AddMaster(DefaultMaster()).fValue = first;
    pair->fLayersSecond->AddMaster(DefaultMaster()).fValue = second;
    SetDeclaredData(pair.get(), entryToken);
    CheckPairOverlap(entryToken, sub, *pair);
    sub.Items().Add(std::move(pair));
  }
  Advance();
  const std::string name = lookup->fName;
  const bool ppf1 = VoltLookupSuffix(name, "_PPF1");
  if (ppf1 || VoltLookupSuffix(name, "_PPF2")) {
    const std::string shorter = name.substr(0, name.size() - 5);
    for (std::string& ordered : fLookupOrderList)
      if (ordered == name) ordered = shorter;
    lookup->fName = shorter;
    sub.fPairPosFormat1 = ppf1;
  }
  return lookup;
}

// ATTACH_CURSIVE: EXIT and ENTER lists.
TAbstractFeatureSetLookup* TVOLTParser::ParseAttachCursive(TVOLTToken* aNameToken, const THeader& aHeader) {
  auto* lookup = PrepareLookup<TGPOSCursiveLookup>(aNameToken, aHeader);
  auto& sub = static_cast<TGPOSCursiveLookupSub&>(*lookup->AddSubTable());
  SetDeclaredData(&sub, Pivot());
  for (;;) {
    Advance();
    if (PivotIsKeyword(TVOLTKeyword::kwEndAttach)) break;
    const bool enter = PivotIsKeyword(TVOLTKeyword::kwEnter);
    if (!enter && !PivotIsKeyword(TVOLTKeyword::kwExit)) Unexpected();
    std::vector<TGlyphClass*> classes;
    ParseElements(classes, TElementMode::emLookup, false);
    TGlyphClassReferenceList& list = enter ? *sub.fMarks : *sub.fBases;
    for (TGlyphClass* c : classes) {
      if (list.IndexOf(c) >= 0) fErrors->RaiseWarning(Pivot(), std::string("Duplicate glyph entry - Ignored"));
      else list.Add(c);
    }
  }
  return lookup;
}

// ATTACH: mark to base, ligature or mark.
TAbstractFeatureSetLookup* TVOLTParser::ParseAttach(TVOLTToken* aNameToken, const THeader& aHeader) {
  auto* lookup = PrepareLookup<TGPOSMarkToXXXLookup>(aNameToken, aHeader);
  std::vector<TGlyphClass*> bases;
  ParseElements(bases, TElementMode::emLookup, false);
  TMarkType markType = TMarkType::mtMarkToBase;
  std::vector<TGlyphClass*> kept;
  std::unordered_set<const TGlyphContainer*> covered;
  for (TGlyphClass* base : bases) {
    if (base->Count() == 0) continue;
    if (kept.empty()) {
      if (fLinkerData->IsGlyphMarkGlyph(base->Glyph(0))) markType = TMarkType::mtMarkToMark;
      else if (fLinkerData->IsGlyphLigatureGlyph(base->Glyph(0))) markType = TMarkType::mtMarkToLigature;
    }
    const bool shares = std::any_of(base->fGlyphs.begin(), base->fGlyphs.end(),
                                    [&](const TGlyphContainer* g) { return covered.count(g) > 0; });
    if (shares && base->IsSingleClass()) {
      fErrors->RaiseWarning(Pivot(), std::string("Duplicate glyph entry - Ignored"));
      continue;
    }
    if (shares) fErrors->RaiseWarning(Pivot(), std::string("Duplicate glyph entry in groups"));
    kept.push_back(base);
    covered.insert(base->fGlyphs.begin(), base->fGlyphs.end());
  }
  // The kind follows the first base; ligatures have subtables of their own.
  if (markType == TMarkType::mtMarkToLigature && !dynamic_cast<TGPOSMarkToLigatureLookup*>(lookup) &&
      lookup->fSubTables->Count() == 0) {
    auto* ligature = fFeatureSet->AddLookup<TGPOSMarkToLigatureLookup>();
    TakeOver(*lookup, *ligature);
    lookup = ligature;
  } else if (lookup->fSubTables->Count() == 0) {
    lookup->SetMarkType(markType);
  }
  auto& sub = static_cast<TGPOSMarkToXXXLookupSub&>(*lookup->AddSubTable());
  SetDeclaredData(&sub, Pivot());
  for (TGlyphClass* base : kept) sub.fBases->Add(base);
  ExpectNextKeyword(TVOLTKeyword::kwTo);
  for (;;) {
    if (PeekIsKeyword(TVOLTKeyword::kwEndAttach)) break;
    if (!NextStartsElement()) {
      Advance();
      Unexpected();
    }
    TGlyphClass* mark = ParseElement(TElementMode::emLookup);
    ExpectNextKeyword(TVOLTKeyword::kwAt);
    ExpectNextKeyword(TVOLTKeyword::kwAnchor);
    const std::string anchorName = ExpectNextQuoted();
    if (!mark) continue;
    sub.fMarks->Add(mark);
    sub.fPairs->ForceAnchor(mark, &fFeatureSet->fAnchorClasses.ForceClass(anchorName));
  }
  Advance();
  return lookup;
}

// ATTACH_CARET (read and left aside).
void TVOLTParser::ParseAttachCaret() {
  for (;;) {
    if (PeekIsKeyword(TVOLTKeyword::kwEndAttach)) break;
    if (!NextStartsElement()) {
      Advance();
      Unexpected();
    }
    ParseElement(TElementMode::emLookup);
  }
  Advance();
}

// A lookup of a given kind, new or continuing the one of the same name.
template <class L>
L* TVOLTParser::PrepareLookup(TVOLTToken* aNameToken, const THeader& aHeader) {
  const std::string name = aNameToken->Value();
  fLookupOrderList.push_back(name);
  if (fParseMode != TParseMode::pmFeatureSet) fErrors->RaiseInternalError(std::string("Unknown parsemode"));
  auto create = [&]() -> L* {
    if constexpr (std::is_same_v<L, TCompilerLookup>)
      return static_cast<L*>(fFeatureSet->fLookups.Add(
          std::make_unique<TCompilerLookup>(fFeatureSet, TCompilerLookupType::cltSimpleGSUB)));
    else if constexpr (std::is_same_v<L, TCompilerLookupContext>)
      return static_cast<L*>(fFeatureSet->fLookups.Add(std::make_unique<TCompilerLookupContext>(fFeatureSet)));
    else
      return fFeatureSet->AddLookup<L>();
  };
  TAbstractFeatureSetLookup* found = fFeatureSet->fLookups.FindByName(name);
  if (!found) {
    L* result = create();
    result->SetFlags(aHeader.fFlags);
    result->fName = name;
    SetDeclaredData(result, aNameToken);
    return result;
  }
  TCompilerData<TVOLTToken>* data = GetCompilerData(found);
  if (data->fDeclToken) fErrors->RaiseSyntaxError(aNameToken, "Duplicate declaration of lookup \"%s\"", {name});
  data->fDeclToken = aNameToken;
  found->SetFlags(aHeader.fFlags);
  auto* placeholder = dynamic_cast<TCompilerLookup*>(found);
  if (placeholder && !(std::is_same_v<L, TCompilerLookup> &&
                       placeholder->fCompilerLookupType == TCompilerLookupType::cltSimpleGSUB)) {
    L* result = create();
    TakeOver(*placeholder, *result);
    result->SetFlags(aHeader.fFlags);
    return result;
  }
  auto* same = dynamic_cast<L*>(found);
  if (!same) fErrors->RaiseSyntaxError(aNameToken, "Duplicate declaration of lookup \"%s\"", {name});
  return same;
}

// A contextual lookup made of a body and its context clauses.
void TVOLTParser::CompleteContextLookup(TAbstractFeatureSetLookup& aBody, TCompilerLookupContext& aContext,
                                        bool aReversal) {
  int rules = 0;
  for (const auto& sub : aContext.fSubTables->Items())
    rules += static_cast<TAbstractContextBaseLookupSub&>(*sub).fRules.Count();
  if (rules == 0) fErrors->RaiseSyntaxError(DeclTokenOf(&aContext), std::string("No context items"));
  if (aReversal) {
    auto* placeholder = dynamic_cast<TCompilerLookup*>(&aBody);
    const bool single = placeholder ? placeholder->DetermineItemType() == TGSUBSimpleItemType::sitSingle
                                    : aBody.GetLookupKind() == TLookupKind::lkSingleSubstitution;
    if (single) aContext.fParserIsReverse = true;
    else
      fErrors->RaiseWarning(DeclTokenOf(&aContext),
                            std::string("Reverse Chaining Context does not contain single substitutions - Ignoring"));
    if (single) return;
  }
  // The contexts take their input from the body's entries: a body without
  // any leaves them none.
  if (aBody.fSubTables->Count() > 0 && aBody.fSubTables->First()->GetEmpty())
    fErrors->RaiseSyntaxError(Pivot(), "Contextual lookup \"%s\" has no entries to take its input from",
                              {aContext.Name()});
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  const int inputs = aBody.GetContextInputCount();
  for (int k = 0; k < inputs; ++k) {
    std::unique_ptr<TGlyphClass> input = classes.AddGlyphClass(TGlyphClassSource::gcsFont, std::string());
    if (!aBody.GetInputClass(k, *input)) fErrors->RaiseSyntaxError(Pivot(), std::string("Failed to get input class!"));
    // A glyph of several entries (a first glyph of two pairs) is in the
    // input once.
    input->RemoveDupes();
    TGlyphClass* registered = nullptr;
    if (classes.ForceByClass(std::move(input), registered)) {
      classes.CreateUniqueContextClassName(*registered);
      SetDeclaredData(registered, Pivot())->fRefToken = Pivot();
    }
    for (const auto& sub : aContext.fSubTables->Items()) {
      auto& context = static_cast<TAbstractContextBaseLookupSub&>(*sub);
      if (context.fRules.Count() == 0) fErrors->RaiseWarning(Pivot(), std::string("Context needs at least 1 rule"));
      for (const auto& rule : context.fRules.Items()) rule->fInput.Add(registered);
    }
  }
  fFeatureSet->ReplaceLookup(&aBody, &aContext, false, true);
}

// A lookup whose kind the text did not settle.
void TVOLTParser::ResolveUnknownLookup(TAbstractFeatureSetLookup*& aLookup) {
  TAbstractOTLFParser<TVOLTToken>::ResolveUnknownLookup(aLookup);
  if (aLookup->GetLookupKind() != TLookupKind::lkSingleSubstitution) return;
  aLookup->SortItems();
  auto* first = aLookup->fSubTables->Count() > 0
                    ? dynamic_cast<TAbstractGSUBSimpleLookupSub*>(aLookup->fSubTables->First())
                    : nullptr;
  if (!first) return;
  const auto& items = first->Items().Items();
  for (size_t i = 1; i < items.size(); ++i)
    if (items[i - 1]->Input().Count() > 0 && items[i]->Input().Count() > 0 &&
        items[i - 1]->Input()[0]->Count() > 0 && items[i]->Input()[0]->Count() > 0 &&
        items[i - 1]->Input()[0]->Glyph(0) == items[i]->Input()[0]->Glyph(0)) {
      ConvertToAlternates(aLookup);
      return;
    }
}

void TVOLTParser::ConvertToAlternates(TAbstractFeatureSetLookup*& aLookup) {
  auto* alternates = fFeatureSet->AddLookup<TGSUBAlternateLookup>();
  auto& target = static_cast<TAbstractGSUBSimpleLookupSub&>(*alternates->AddSubTable());
  auto& source = static_cast<TAbstractGSUBSimpleLookupSub&>(*aLookup->fSubTables->First());
  TGSUBSimpleList& items = source.Items();
  TGSUBSimpleItem* current = nullptr;
  auto firstGlyph = [](const TGSUBSimpleItem& aItem) {
    return aItem.Input().Count() > 0 && aItem.Input()[0]->Count() > 0 ? aItem.Input()[0]->Glyph(0) : nullptr;
  };
  for (int i = items.Count() - 1; i >= 0; --i) {
    TGSUBSimpleItem& item = *items.Items()[static_cast<size_t>(i)];
    if (current && firstGlyph(item) == firstGlyph(*current)) {
      if (item.Output().Count() > 0) current->Output().Insert(0, item.Output()[0]);
      continue;
    }
    std::unique_ptr<TGSUBSimpleItem> moved = items.Extract(i);
    moved->fFlags = TGSUBSimpleItemFlags{TGSUBSimpleItemFlag::sifMarkedAsAlternate};
    current = target.Items().Insert(0, std::move(moved));
  }
  target.SortItems();
  TakeOver(*aLookup, *alternates);
  aLookup = alternates;
}

}  // namespace vf
