// The substitution and positioning rules of TFEAParser: sub with by and
// from, contextual substitutions with in-line replacements and lookup
// references, ignore contexts, reverse chaining, and pos for single, pair,
// cursive and mark attachment and contextual positioning. The rules are
// read here and placed into lookups by feaactivelookup.cpp.
//
// A rule with an element that did not resolve (an unknown glyph under the
// option that makes it a warning) is read to its ";" and dropped whole.
#include "featurecode/fea/feaparser.h"
#include "font/glyphcontainer.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gposcursivelookup.h"
#include "layout/lookups/gposmarklookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/opentypefeatureset.h"
#include "outline/glyphanchors.h"

namespace vf {

namespace {

// Adds to what the target already holds. Both lists then refer to the same class objects, so a
// change to a class shows in both.
void AppendClasses(TGlyphClassReferenceList& aTarget, const TGlyphClassReferenceList& aSource) {
  for (TGlyphClass* glyphClass : aSource) aTarget.Add(glyphClass);
}

}  // namespace

// The pivot differs by statement. For ignore it must already stand on the word after it, which
// picks the table, and a word other than pos or position counts as a substitution. For the other
// rules it still stands on the keyword itself, and the methods called here take it from there.
void TFEAParser::ParseRule(TFEAToken* aStatement) {
  switch (aStatement->Keyword()) {
    case TFEAKeyword::kwignore:
      ParseIgnore(Pivot()->IsKeyword(TFEAKeyword::kwpos) || Pivot()->IsKeyword(TFEAKeyword::kwposition)
                      ? TLookupContextType::ctGPOS
                      : TLookupContextType::ctGSUB);
      return;
    case TFEAKeyword::kwsub:
    case TFEAKeyword::kwsubstitute: ParseSubstitution(); return;
    case TFEAKeyword::kwrsub:
    case TFEAKeyword::kwreversesub: ParseReverseSubstitution(); return;
    case TFEAKeyword::kwpos:
    case TFEAKeyword::kwposition: ParsePosition(); return;
    case TFEAKeyword::kwenum:
    case TFEAKeyword::kwenumerate: ParseEnumPosition(); return;
    default: Unexpected();
  }
}

// Builds the start of a contextual rule from the glyphs read up to the first mark. Just the last
// of them is marked; those before it are context. The caller adds further marked glyphs and the
// look-ahead as it reads on.
std::unique_ptr<TContextRule> TFEAParser::NewContextRule(const TGlyphClassReferenceList& aSequence, TFEAToken* aToken,
                                                         bool aComplete) {
  const int count = aSequence.Count();
  // NULL is no glyph to match ("sub NULL' ..."); an unresolved element
  // leaves the sequence short as well, but its rule is dropped.
  if (count == 0 && aComplete) fErrors->RaiseSyntaxError(aToken, std::string("Unexpected NULL"));
  auto rule = std::make_unique<TContextRule>(fFeatureSet);
  SetDeclaredData(rule.get(), aToken);
  if (count > 0) rule->fInput.Add(aSequence[count - 1]);
  // The backtrack is stored nearest glyph first, the reverse of the written order: "a b c'" gives
  // the input c and the backtrack b, a.
  for (int i = count - 2; i >= 0; --i) rule->fBackTrack.Add(aSequence[i]);
  return rule;
}

TAbstractFeatureSetLookup* TFEAParser::ParseContextLookupReference(TLookupContextType aTable) {
  TAbstractFeatureSetLookup* lookup = ParseLookupReference();
  const bool gsub = aTable == TLookupContextType::ctGSUB;
  // A simple substitution placeholder settles its kind after the parse,
  // but its table is known.
  const bool placeholderGSUB = dynamic_cast<const TCompilerLookup*>(lookup) != nullptr;
  // The placeholder is accepted for a substitution context only. In a positioning context the
  // lookup has to report itself as GPOS, so a placeholder is refused there.
  if (gsub ? !lookup->IsGSUB() && !placeholderGSUB : !lookup->IsGPOS())
    Error(Format(gsub ? "lookup \"%s\" is not GSUB based" : "lookup \"%s\" is not GPOS based",
                 {ShortTokenText(DisplayLookupName(lookup->fName))}));
  if (fParseMode == TParseMode::pmFeatureSet) GetCompilerData(lookup)->fRefToken = KeepToken(Pivot());
  return lookup;
}

// --- substitutions

void TFEAParser::ParseSubstitution() {
  TFEAToken* keyword = Pivot();
  Advance();
  TGlyphClassReferenceList input(fFeatureSet);
  bool complete = ParseGlyphSequence(input, true);
  if (PivotIs(TFEATokenType::ttContextual)) {
    ParseContextSubstitution(input, complete);
    return;
  }
  if (!PivotIs(TFEATokenType::ttKeyword)) Unexpected();
  if (Pivot()->IsKeyword(TFEAKeyword::kwby)) {
    Advance();
    auto entry = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    AppendClasses(entry->Input(), input);
    // The parse stands left of the && on purpose: it must run even when the input did not resolve,
    // or the pivot would not reach the ";" and the next statement would start in the middle of
    // this one. The same order is used throughout these rules.
    complete = ParseGlyphSequence(entry->Output(), true) && complete;
    fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
    if (complete) AddSimple(keyword, std::move(entry));
    return;
  }
  if (Pivot()->IsKeyword(TFEAKeyword::kwfrom)) {
    if (complete) {
      std::unique_ptr<TGSUBSimpleItem> entry = ParseAlternates(input);
      fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
      // ParseAlternates returns null when the alternates did not resolve; the rule has been read
      // to its end by then and is simply not added.
      if (entry) AddSimple(keyword, std::move(entry));
    } else {
      // The rule is dropped: read as the alternates of a kept rule are,
      // leaving no class in the set.
      Advance();
      TFEAElementOptions options;
      options.fCopy = true;
      options.fDuplicates = true;
      TFEAElement alternates;
      ParseGlyphOrClass(options, alternates);
      Advance();
      fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
    }
    return;
  }
  Unexpected();
}

std::unique_ptr<TGSUBSimpleItem> TFEAParser::ParseAlternates(const TGlyphClassReferenceList& aInput) {
  // A class counts as one element, so "sub [a b] from ..." passes this test while "sub a b from
  // ..." does not.
  if (aInput.Count() != 1) Error("A single glyph class expected");
  Advance();
  auto entry = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
  // "sub a from [a.alt];" has one input and one output, the same shape as "sub a by a.alt;". The
  // flag is what still tells the two apart once the entry has been built.
  entry->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
  entry->Input().Add(aInput[0]);
  TFEAElementOptions options;
  options.fCopy = true;
  options.fDuplicates = true;
  TFEAElement alternates;
  const bool resolved = ParseGlyphOrClass(options, alternates) && alternates.fClass;
  Advance();
  if (!resolved) return nullptr;
  // The class is unfolded into one output per glyph, in class order, and duplicates were allowed
  // when it was read. The order matters because an alternate is chosen by its index.
  for (TGlyphContainer* glyph : alternates.fClass->fGlyphs)
    entry->Output().Add(fFeatureSet->fGlyphClasses.ForceByGlyph(glyph));
  return entry;
}

// Entered with the pivot on the first mark. The loop then takes whatever comes next until the ";":
// more glyphs, lookup references, NULL placeholders or a single in-line replacement. The rule is
// held apart from the lookups until the end, so an incomplete one can be dropped just by
// returning.
void TFEAParser::ParseContextSubstitution(const TGlyphClassReferenceList& aSequence, bool aComplete) {
  TFEAToken* firstMark = Pivot();
  Advance();
  std::unique_ptr<TContextRule> rule = NewContextRule(aSequence, firstMark, aComplete);
  bool complete = aComplete;
  bool references = false;
  int placeholders = 0;
  TGlyphClassReferenceList sequence(fFeatureSet);
  while (!PivotIs(TFEATokenType::ttSemicolon)) {
    TFEAToken* token = Pivot();
    if (token->IsType(TFEATokenType::ttKeyword)) {
      switch (token->Keyword()) {
        case TFEAKeyword::kwby: {
          if (references) Error("Mixing reference named lookups with in-line is not allowed");
          Advance();
          auto entry = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
          // The in-line replacement takes the whole marked input read so far and is applied at its
          // start. "sub a f' i' by f_i;" creates a helper entry from f i to f_i and refers to it
          // at position 0, with a as backtrack.
          AppendClasses(entry->Input(), rule->fInput);
          complete = ParseGlyphSequence(entry->Output(), true) && complete;
          fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
          if (complete) {
            TAbstractFeatureSetLookup* helper = AddHelperSimple(firstMark, std::move(entry));
            SetReferencedData(rule->fSubstTables.Add(helper, 0), firstMark);
          }
          // The pivot is on the ";" now, so this ends the loop.
          continue;
        }
        case TFEAKeyword::kwlookup: {
          TAbstractFeatureSetLookup* lookup = ParseContextLookupReference(TLookupContextType::ctGSUB);
          // The reference belongs to the last position read, counted from 0. In "a' lookup L1 b'
          // lookup L2" L1 gets 0 and L2 gets 1; several references after one glyph share its
          // position.
          SetReferencedData(rule->fSubstTables.Add(lookup, placeholders + rule->fInput.Count() - 1), Pivot());
          references = true;
          Advance();
          continue;
        }
        case TFEAKeyword::kwNULL:
          Advance();
          fWalker.CheckPivotType(TFEATokenType::ttContextual);
          Advance();
          // The placeholder moves later references on by one without adding to the input: in "a'
          // lookup L1 NULL' lookup L2" L2 is applied at position 1 although the input holds only
          // a.
          ++placeholders;
          continue;
        default: Unexpected();
      }
    }
    complete = ParseGlyphSequence(sequence, true) && complete;
    AppendMarkedOrLookAhead(*rule, sequence);
  }
  if (!complete) return;
  AddContextRuleWithStatements(std::move(rule), TLookupContextType::ctGSUB, firstMark);
}

// A marked sequence joins the rule's input, an unmarked one after it its look-ahead.
void TFEAParser::AppendMarkedOrLookAhead(TContextRule& aRule, TGlyphClassReferenceList& aSequence) {
  // Relies on the glyph sequence having been read up to the token that follows it: only that token
  // shows whether the glyphs were marked.
  if (PivotIs(TFEATokenType::ttContextual)) {
    Advance();
    AppendClasses(aRule.fInput, aSequence);
  } else {
    AppendClasses(aRule.fLookAhead, aSequence);
  }
}

// A contextual rule that is not an ignore rule must name what it does.
void TFEAParser::AddContextRuleWithStatements(std::unique_ptr<TContextRule> aRule, TLookupContextType aTable,
                                              TFEAToken* aToken) {
  // Has to be read before the call below, which moves the rule away and leaves aRule null.
  const bool empty = aRule->fSubstTables.Count() == 0;
  AddContextRule(std::move(aRule), aTable, aToken);
  if (empty) fErrors->RaiseSyntaxError(aToken, std::string("Missing contextual statements"));
}

// One statement can hold several contexts separated by commas, and each becomes a rule of its own.
// "ignore sub a' b, c';" gives a rule for a followed by b and another for c. They are added
// without the check for missing statements, because a context that does nothing is the point of an
// ignore.
void TFEAParser::ParseIgnore(TLookupContextType aTable) {
  TGlyphClassReferenceList sequence(fFeatureSet);
  do {
    // Steps over the sub or pos keyword the first time round and over the comma after that.
    Advance();
    // Declared inside the loop so that an unresolved glyph drops its own context and leaves the
    // others of the statement alone.
    bool complete = ParseGlyphSequence(sequence, false);
    fWalker.CheckPivotType(TFEATokenType::ttContextual);
    TFEAToken* mark = Pivot();
    Advance();
    std::unique_ptr<TContextRule> rule = NewContextRule(sequence, mark, complete);
    while (!PivotIs(TFEATokenType::ttSemicolon) && !PivotIs(TFEATokenType::ttComma)) {
      complete = ParseGlyphSequence(sequence, true) && complete;
      AppendMarkedOrLookAhead(*rule, sequence);
    }
    if (complete) AddContextRule(std::move(rule), aTable, mark);
  } while (!PivotIs(TFEATokenType::ttSemicolon));
}

void TFEAParser::ParseReverseSubstitution() {
  if (fParseMode == TParseMode::pmLookup)
    Error("Can not compile reverse chaining single substitution while editing a single lookup");
  TFEAToken* keyword = Pivot();
  Advance();
  TGlyphClassReferenceList sequence(fFeatureSet);
  bool complete = ParseGlyphSequence(sequence, false);
  fWalker.CheckPivotType(TFEATokenType::ttContextual);
  Advance();
  // The rule before this one, which an equal rule repeats.
  TGSUBRevChainingContextLookupSub* previousSub = fActiveLookup.LookupReverseContext();
  const TContextRule* previous = previousSub ? previousSub->fRule.get() : nullptr;
  ForceReverseLookup(fActiveLookup, keyword);
  // A reverse rule lives in its subtable and is filled in place, unlike the other contextual
  // rules, which are built apart and added when complete. That is why a rule that turns out
  // incomplete has to be undone at the end.
  TContextRule& rule = *fActiveLookup.LookupReverseContext()->fRule;
  SetDeclaredData(&rule, keyword);
  const int count = sequence.Count();
  if (count > 0) rule.fInput.Add(sequence[count - 1]);
  for (int i = count - 2; i >= 0; --i) rule.fBackTrack.Add(sequence[i]);
  while (!PivotIs(TFEATokenType::ttSemicolon) && !PivotIs(TFEATokenType::ttKeyword)) {
    complete = ParseGlyphSequence(sequence, false) && complete;
    if (PivotIs(TFEATokenType::ttContextual)) Error("Reverse chaining single substitution can specify only single substitutions");
    AppendClasses(rule.fLookAhead, sequence);
  }
  if (PivotIs(TFEATokenType::ttKeyword)) {
    if (Pivot()->IsKeyword(TFEAKeyword::kwlookup))
      Error("Reverse chaining single substitution does not support reference to a named lookup");
    if (!Pivot()->IsKeyword(TFEAKeyword::kwby)) Unexpected();
    Advance();
    TFEAToken* replacementToken = Pivot();
    auto entry = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    AppendClasses(entry->Input(), rule.fInput);
    // Elements are counted as written, so a class counts as one: "by [A B]" is accepted and "by A
    // B" is reported, since this kind of lookup replaces one glyph at a time.
    int elements = 0;
    complete = ParseGlyphSequence(entry->Output(), true, &elements) && complete;
    if (elements != 1)
      fErrors->RaiseSyntaxError(replacementToken,
                                std::string("Reverse chaining single substitution can specify only single substitutions"));
    fWalker.CheckPivotType(TFEATokenType::ttSemicolon);
    if (complete) {
      TAbstractFeatureSetLookup* helper = AddHelperSimple(keyword, std::move(entry));
      SetReferencedData(rule.fSubstTables.Add(helper, 0), keyword);
    }
  }
  if (!complete) {
    // Nothing of the rule stays: its subtable goes, and a lookup it alone
    // would have held keeps an empty subtable that the post-passes drop.
    if (fActiveLookup.fLookup->fSubTables->Count() > 1) {
      fActiveLookup.DeleteLastSub();
    } else {
      rule.fInput.Clear();
      rule.fBackTrack.Clear();
      rule.fLookAhead.Clear();
      rule.fSubstTables.Clear();
    }
    return;
  }
  if (rule.fSubstTables.Count() == 0) fErrors->RaiseSyntaxError(keyword, std::string("Missing contextual statement"));
  // Two rules are compared once the new one is complete, and a repeat of the rule right before it
  // is removed again. Repeats further back are not looked for.
  if (previous && rule.Matches(*previous)) {
    EraseIndexOf(fActiveLookup.fLookupSub);
    fActiveLookup.DeleteLastSub();
  }
}

// --- positioning

void TFEAParser::ParsePosition() {
  TFEAToken* keyword = Pivot();
  Advance();
  // A glyph or class after pos can start a single, a pair or a contextual rule; ParsePairOrSingle
  // finds out which. The keywords below name the attachment types, whose lookup is made active
  // first because the parsing methods write into it as they go.
  if (!PivotIs(TFEATokenType::ttKeyword)) {
    ParsePairOrSingle(keyword, false);
    return;
  }
  switch (Pivot()->Keyword()) {
    case TFEAKeyword::kwbase:
      ForceMarkToBaseLookup(fActiveLookup, keyword);
      ParseMarkAttachment(keyword);
      return;
    case TFEAKeyword::kwcursive: ParseCursive(); return;
    case TFEAKeyword::kwligature:
      ForceMarkToLigatureLookup(fActiveLookup, keyword);
      ParseMarkAttachment(keyword);
      return;
    case TFEAKeyword::kwmark:
      ForceMarkToMarkLookup(fActiveLookup, keyword);
      ParseMarkAttachment(keyword);
      return;
    default: Unexpected();
  }
}

void TFEAParser::ParseEnumPosition() {
  Advance();
  fWalker.CheckPivotKeyword();
  if (!Pivot()->IsKeyword(TFEAKeyword::kwpos) && !Pivot()->IsKeyword(TFEAKeyword::kwposition)) Unexpected();
  Advance();
  ParsePairOrSingle(Pivot(), true);
}

void TFEAParser::ParsePairOrSingle(TFEAToken* aKeywordToken, bool aEnumerated) {
  // A kerning file reads one pair a rule: the sequence's memory serves the
  // next rule.
  std::unique_ptr<TGlyphClassReferenceList> own;
  TGlyphClassReferenceList* list = nullptr;
  if (!fPairSequenceInUse) {
    // The list is tied to the feature set it was made for, so it is rebuilt when the parser works
    // on another one.
    if (!fPairSequence || fPairSequence->fFeatureSet != fFeatureSet)
      fPairSequence = std::make_unique<TGlyphClassReferenceList>(fFeatureSet);
    list = fPairSequence.get();
  } else {
    own = std::make_unique<TGlyphClassReferenceList>(fFeatureSet);
    list = own.get();
  }
  // Gives the flag back its former value on every way out, the early returns and exceptions
  // included. In a nested call that value is true, so the outer rule's list stays reserved.
  struct TInUse {
    bool& flag;
    bool was;
    ~TInUse() { flag = was; }
  } inUse{fPairSequenceInUse, fPairSequenceInUse};
  fPairSequenceInUse = true;
  TGlyphClassReferenceList& sequence = *list;
  int elements = 0;
  bool complete = ParseGlyphSequence(sequence, false, &elements);
  // A NULL counts as an element but adds no class, so with everything resolved a difference
  // between the two counts means that a NULL was written.
  if (complete && sequence.Count() != elements) fErrors->RaiseSyntaxError(aKeywordToken, std::string("Unexpected NULL"));
  if (PivotIs(TFEATokenType::ttContextual)) {
    ParseContextPosition(sequence, complete);
    return;
  }
  // On the stack: a kerning file reads one pair a rule.
  TGPOSValueLayers firstValues(fFeatureSet->fValueFont);
  TGPOSValueLayers secondValues(fFeatureSet->fValueFont);
  TGlyphClass* second = nullptr;
  // One element before the value means "pos A 10;" or "pos A 10 B 20;". The token after the first
  // value decides: a ";" makes it a single adjustment, anything else is read as the second glyph
  // of a pair.
  if (elements == 1) {
    ParseValueRecord(firstValues);
    if (fWalker.NextIfType(TFEATokenType::ttSemicolon)) {
      if (complete) AddSingle(aKeywordToken, sequence[0], firstValues);
      return;
    }
    Advance();
    TFEAElement element;
    complete = ParseGlyphOrClass(TFEAElementOptions(), element) && element.fClass && complete;
    // This can be null after a failed parse, but complete is false in that case and AddPair is not
    // reached.
    second = element.fClass;
    if (fWalker.NextIfType(TFEATokenType::ttSemicolon)) {
      fErrors->RaiseWarning(Pivot(), std::string("Missing second valuerecord"));
      secondValues.AddMaster(DefaultMaster());
    } else {
      Advance();
      ParseValueRecord(secondValues);
      fWalker.NextExpectType(TFEATokenType::ttSemicolon);
    }
  } else if (elements == 2) {
    // In the short form "pos A B -50;" the value belongs to the first glyph; the second one just
    // gets a default master without a value read for it.
    ParseValueRecord(firstValues);
    secondValues.AddMaster(DefaultMaster());
    fWalker.NextExpectType(TFEATokenType::ttSemicolon);
    // An unresolved element leaves the sequence shorter than the element count, so it may be
    // indexed only when complete.
    if (complete) second = sequence[1];
  } else {
    Unexpected();
  }
  if (complete) AddPair(aKeywordToken, sequence[0], second, firstValues, secondValues, aEnumerated);
}

// Works like ParseContextSubstitution, with values in place of replacements. A value follows the
// glyph it moves, so there can be one per marked glyph, and values and lookup references may be
// mixed in the same rule.
void TFEAParser::ParseContextPosition(const TGlyphClassReferenceList& aSequence, bool aComplete) {
  TFEAToken* firstMark = Pivot();
  Advance();
  std::unique_ptr<TContextRule> rule = NewContextRule(aSequence, firstMark, aComplete);
  bool complete = aComplete;
  int placeholders = 0;
  TGlyphClassReferenceList sequence(fFeatureSet);
  while (!PivotIs(TFEATokenType::ttSemicolon)) {
    TFEAToken* token = Pivot();
    if (token->IsType(TFEATokenType::ttKeyword)) {
      if (token->IsKeyword(TFEAKeyword::kwlookup)) {
        TAbstractFeatureSetLookup* lookup = ParseContextLookupReference(TLookupContextType::ctGPOS);
        SetReferencedData(rule->fSubstTables.Add(lookup, placeholders + rule->fInput.Count() - 1), Pivot());
        Advance();
        continue;
      }
      // The placeholder the writer puts for lookups applied past the marked
      // input, as in substitutions.
      if (token->IsKeyword(TFEAKeyword::kwNULL)) {
        Advance();
        fWalker.CheckPivotType(TFEATokenType::ttContextual);
        Advance();
        ++placeholders;
        continue;
      }
      Unexpected();
    }
    if (IsValueStart()) {
      std::unique_ptr<TGPOSValueLayers> values = NewValueLayers();
      ParseValueRecord(*values);
      Advance();
      // The value has been read either way to keep the walker in step. It becomes a helper lookup
      // for the last marked glyph only: "pos a' 10 b' 20;" makes two references, at positions 0
      // and 1.
      if (complete && rule->fInput.Count() > 0) {
        TAbstractFeatureSetLookup* helper = AddHelperSingle(token, rule->fInput[rule->fInput.Count() - 1], *values);
        SetReferencedData(rule->fSubstTables.Add(helper, placeholders + rule->fInput.Count() - 1), token);
      }
      continue;
    }
    complete = ParseGlyphSequence(sequence, false) && complete;
    AppendMarkedOrLookAhead(*rule, sequence);
  }
  if (!complete) return;
  AddContextRuleWithStatements(std::move(rule), TLookupContextType::ctGPOS, firstMark);
}

void TFEAParser::ParseCursive() {
  TFEAToken* keyword = Pivot();
  // The lookup is made active before the glyphs are read, because the classes are entered into its
  // subtable at the end.
  ForceCursiveLookup(fActiveLookup, keyword);
  Advance();
  TFEAElement element;
  const bool complete = ParseGlyphOrClass(TFEAElementOptions(), element) && element.fClass;
  Advance();
  std::unique_ptr<TVarAnchorLayers> entry = NewAnchorLayers();
  ParseAnchor(*entry);
  Advance();
  std::unique_ptr<TVarAnchorLayers> exit = NewAnchorLayers();
  ParseAnchor(*exit);
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
  if (!complete) return;
  TGlyphAnchors& store = AnchorStore();
  for (TGlyphContainer* glyph : element.fClass->fGlyphs) {
    // Anchors are kept per glyph and not in the lookup. A null anchor is skipped, so it leaves an
    // entry or exit that the glyph got from another rule as it is.
    if (!entry->IsNull()) store.ForceAnchorSetEntry(glyph).Layers().AssignToComponent(*entry, 0);
    if (!exit->IsNull()) store.ForceAnchorSetExit(glyph).Layers().AssignToComponent(*exit, 0);
  }
  TGPOSCursiveLookupSub& sub = *fActiveLookup.LookupCursive();
  // The subtable lists which classes take part: fMarks those with an entry, fBases those with an
  // exit. A class with both anchors goes into both lists, and one already there is not added
  // again.
  if (!entry->IsNull() && !sub.fMarks->Contains(element.fClass)) sub.fMarks->Add(element.fClass);
  if (!exit->IsNull() && !sub.fBases->Contains(element.fClass)) sub.fBases->Add(element.fClass);
}

void TFEAParser::ParseMarkAttachment(TFEAToken* aKeywordToken) {
  Advance();
  TFEAToken* baseToken = Pivot();
  TFEAElementOptions options;
  options.fDuplicates = true;
  TFEAElement base;
  const bool complete = ParseGlyphOrClass(options, base) && base.fClass;
  if (complete && !base.fClass->IsSingleClass()) {
    std::string duplicates;
    // Duplicates in the base class bring a warning and the rule is still applied; a class of a
    // single glyph needs no test.
    if (!HoldsUniqueGlyphs(*base.fClass, duplicates))
      fErrors->RaiseWarning(baseToken, "Class does not contain unique glyphs, duplicates are not allowed: " + duplicates);
  }
  if (complete) {
    TGlyphClassReferenceList glyphs(fFeatureSet);
    glyphs.Add(base.fClass);
    SpendRuleEntries(glyphs, aKeywordToken);
  }
  Advance();
  // Anchors before the first ligComponent belong to component 0. In "pos ligature f_i <anchor 1>
  // mark @TOP ligComponent <anchor 2> mark @TOP;" the first is stored for component 0 and the
  // second for component 1.
  int32_t component = 0;
  bool anchorRead = false;
  while (!PivotIs(TFEATokenType::ttSemicolon)) {
    if (PivotIs(TFEATokenType::ttIdentifier) && Pivot()->Text() == "ligComponent") {
      // anchorRead separates a first component without any anchor from one given as a null anchor.
      // The latter sets it too, so only the former is warned about.
      if (component == 0 && !anchorRead)
        fErrors->RaiseWarning(Pivot(), std::string("Missing anchor points on the first component glyph"));
      ++component;
      Advance();
      continue;
    }
    std::unique_ptr<TVarAnchorLayers> layers = NewAnchorLayers();
    ParseAnchor(*layers);
    anchorRead = true;
    Advance();
    // A component without an anchor names no mark class.
    if (layers->IsNull() && !Pivot()->IsKeyword(TFEAKeyword::kwmark)) continue;
    if (!Pivot()->IsKeyword(TFEAKeyword::kwmark)) fErrors->RaiseExpectError(Pivot(), std::string("mark"));
    Advance();
    fWalker.CheckPivotType(TFEATokenType::ttAt);
    // A quoted class name is taken as one token; otherwise the token after the "@" is. The pivot
    // ends on the name in both cases.
    if (!fWalker.NextIfType(TFEATokenType::ttQuotedText)) Advance();
    TGlyphClass* mark = ParseClassReference(true);
    Advance();
    if (!complete || layers->IsNull()) continue;
    // The anchor class carries the name of the mark class, so all rules naming the same mark class
    // attach through the same anchors.
    TAnchorClass* anchorClass = &fFeatureSet->fAnchorClasses.ForceClass(mark->fName);
    for (TGlyphContainer* glyph : base.fClass->fGlyphs) SetGlyphAnchor(glyph, anchorClass, false, component, *layers, true);
    // Decides where the mark class goes: a refusal opens a new subtable, a duplicate is already
    // paired and is not entered again, and anything else is added to the current subtable.
    const TEntryFitValue fit = HasMarkToConflict(fActiveLookup, *mark);
    if (fit == TEntryFitValue::fvRefuse) {
      CloseSubtable(fActiveLookup);
      StartSubtable(fActiveLookup, baseToken);
    }
    // Fetched after a possible StartSubtable, since a reference taken earlier would still point to
    // the closed subtable.
    TGPOSMarkToXXXLookupSub& sub = *fActiveLookup.LookupMarkTo();
    if (fit != TEntryFitValue::fvDuplicate) {
      sub.fPairs->ForceAnchor(mark, anchorClass);
      sub.fMarks->Add(mark);
    }
    // Bases are entered as single-glyph classes. The set belongs to this subtable and lets a glyph
    // in once, however many marks or rules name it; after a switch to a new subtable the glyphs
    // are entered there again.
    std::unordered_set<const TGlyphClass*>& bases = IndexOf(&sub).fBases;
    for (TGlyphContainer* glyph : base.fClass->fGlyphs) {
      TGlyphClass* single = fFeatureSet->fGlyphClasses.ForceByGlyph(glyph);
      if (bases.insert(single).second) sub.fBases->Add(single);
    }
  }
}

}  // namespace vf
