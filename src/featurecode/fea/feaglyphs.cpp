// The glyph side of TFEAParser: glyph references, bracketed classes with
// ranges, class names and references, the rule elements and sequences the
// rule readers use, and the glyph class definition statement.
#include <algorithm>
#include <cstring>
#include <functional>

#include "featurecode/fea/feaparser.h"
#include "font/glyphcontainer.h"
#include "font/glyphnameranges.h"
#include "foundation/textconv.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/opentypefeatureset.h"

namespace vf {

// Drops one leading backslash at most: "\abc" gives "abc", "\\abc" keeps its second backslash, and
// an empty text stays empty.
std::string TFEAParser::StripEscape(std::string_view aText) {
  return std::string(!aText.empty() && aText[0] == '\\' ? aText.substr(1) : aText);
}

// Refuses only names that begin with a period or a digit, apart from ".notdef" and ".null".
// Elsewhere this is a matter of warnings, but ParseGlyphSequence uses the answer to decide whether
// an identifier continues the sequence.
bool TFEAParser::IsValidGlyphName(std::string_view aName, bool aWarn) const {
  if (aName.empty()) return false;
  if (aName[0] != '.' && (aName[0] < '0' || aName[0] > '9')) return true;
  if (aName == ".notdef") return true;
  if (aName != ".null") return false;
  if (aWarn)
    fErrors->RaiseWarning(Pivot(),
                          std::string("Invalid glyph name, but since it is a very special name, we will accept it."));
  return true;
}

// Two texts may share a key, so whoever looks one up must compare the texts too, as
// FindGlyphByDefinition does.
uint64_t TFEAParser::FoundGlyphKey(std::string_view aText) { return std::hash<std::string_view>()(aText); }

// Keeps the answers of the font so that a name used again costs one hash look-up. Only names that
// were found are kept; an unknown one asks the font each time. The entry used is left in
// fLastFound, where SingleClassOf picks it up.
bool TFEAParser::FindGlyphByDefinition(std::string_view aText, TGlyphContainer*& aGlyph) {
  aGlyph = nullptr;
  TFontContainer* font = fFeatureSet ? fFeatureSet->fFontContainer : nullptr;
  if (!font) return false;
  // The entries hold glyphs of one font, so another font starts afresh. The index points into the
  // list and is emptied with it.
  if (font != fFoundFont) {
    fFoundGlyphIndex.Clear();
    fFoundGlyphs.clear();
    fFoundFont = font;
  }
  // Cleared before the search, so that a name not found cannot leave the entry of an earlier one
  // behind for SingleClassOf.
  fLastFound = nullptr;
  const uint64_t key = FoundGlyphKey(aText);
  if (const TFoundGlyph* found =
          fFoundGlyphIndex.Find(key, [&](const TFoundGlyph* aFound) {
            return aFound->fText.size() == aText.size() && std::memcmp(aFound->fText.data(), aText.data(), aText.size()) == 0;
          })) {
    aGlyph = found->fGlyph;
    fLastFound = found;
    return true;
  }
  std::string text(aText);
  if (!font->GlyphFromDefinition(text, aGlyph)) return false;
  // The index and fLastFound hold the address of this entry, so the list must not move its entries
  // when it grows.
  fFoundGlyphs.push_back(TFoundGlyph{std::move(text), aGlyph});
  fFoundGlyphIndex.Add(key, &fFoundGlyphs.back());
  fLastFound = &fFoundGlyphs.back();
  return true;
}

// Gives the shared class of one glyph. When the glyph came from the latest look-up, the class is
// also noted in that entry, and the next use of the same name can skip ForceByGlyph.
TGlyphClass* TFEAParser::SingleClassOf(TGlyphContainer* aGlyph) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  const TFoundGlyph* found = fLastFound && fLastFound->fGlyph == aGlyph ? fLastFound : nullptr;
  // The noted class is reused only while the epoch of the class list is the one noted with it and
  // the class still matches the glyph. An epoch of 0 never counts as valid.
  if (found && found->fSingle && found->fSingleEpoch != 0 && found->fSingleEpoch == classes.GlyphLookupEpoch() &&
      found->fSingle->Matches(aGlyph))
    return found->fSingle;
  TGlyphClass* single = classes.ForceByGlyph(aGlyph);
  if (found) {
    found->fSingle = single;
    // Read after ForceByGlyph, so that a change of epoch made by that call is already included.
    found->fSingleEpoch = classes.GlyphLookupEpoch();
  }
  return single;
}

TGlyphContainer* TFEAParser::FindGlyph(const std::string& aName) {
  TGlyphContainer* glyph = nullptr;
  if (FindGlyphByDefinition(aName, glyph)) return glyph;
  ReportNotFound(ShortTokenText(aName), TNotFoundKind::nfGlyph, false);
  return nullptr;
}

// The ceiling for glyph work, and for the rule entries that SpendRuleEntries counts separately. A
// text of 1000 bytes without includes and a font of 500 glyphs give 64000 + 32000 + 4194304 =
// 4290304. Without a font the glyphs count as 0.
int64_t TFEAParser::GlyphWorkBudget() const {
  const int64_t glyphs = fFeatureSet && fFeatureSet->fFontContainer ? fFeatureSet->fFontContainer->Count() : 0;
  return 64 * (fSourceSize + fIncludedBytes) + 64 * glyphs + (int64_t{4} << 20);
}

// The total runs over the whole parse and is not reset per class, so many middling classes reach
// the limit as one huge class does. Reaching the budget exactly is still allowed.
void TFEAParser::SpendGlyphWork(int64_t aCount) {
  fGlyphWork += aCount;
  if (fGlyphWork > GlyphWorkBudget())
    Error(Format("Glyph classes too large: more than %d glyphs for a text of this size and a font of this size",
                 {GlyphWorkBudget()}));
}

// Starts with the pivot on the first piece of the name and leaves it on the last piece used, so
// the caller advances past it. aUsedName receives the text that named the glyph, which
// ParseClassBody needs as the end of a range. An unknown glyph gives nullptr and leaves aUsedName
// alone.
TGlyphContainer* TFEAParser::ParseGlyphReference(std::string* aUsedName) {
  TFEAToken* first = Pivot();
  TFEAToken* dash = PeekToken();
  if (!dash || dash->TokenType() != TFEATokenType::ttDash) {
    // One piece, as most references are: its text as it stands.
    const std::string_view name = StripEscapeView(first->Text());
    TGlyphContainer* glyph = nullptr;
    if (!FindGlyphByDefinition(name, glyph)) {
      ReportNotFound(ShortTokenText(name), TNotFoundKind::nfGlyph, false);
      return nullptr;
    }
    if (!IsValidGlyphName(name)) fErrors->RaiseWarning(Pivot(), "Invalid glyph name \"%s\"", {ShortTokenText(name)});
    if (aUsedName) aUsedName->assign(name);
    return glyph;
  }
  const std::string name = GetTokenName();
  // Pieces joined by dashes without blanks may name one glyph ("a-b").
  std::string joined = name;
  TFEAToken* last = first;
  for (; dash && dash->TokenType() == TFEATokenType::ttDash;) {
    // Looks ahead without moving the pivot, so that when the joined name is unknown the dash is
    // still unread.
    TFEAToken* piece = fWalker.TokenAfter(dash);
    if (!piece || piece->TokenType() == TFEATokenType::ttEndOfData) break;
    joined.append("-").append(piece->Text());
    last = piece;
    TFEAToken* next = fWalker.TokenAfter(piece);
    dash = next && next->TokenType() != TFEATokenType::ttEndOfData ? next : nullptr;
  }
  TGlyphContainer* glyph = nullptr;
  std::string used = name;
  // The joined name goes first: "a-b" is that glyph if the font has it, otherwise "a" alone is
  // taken and the dash is left for the caller, who may read a range. Only the full chain and the
  // first piece are tried, nothing in between.
  if (last != first && FindGlyphByDefinition(joined, glyph)) {
    while (Pivot() != last) Advance();
    used = joined;
  } else if (!FindGlyphByDefinition(name, glyph)) {
    ReportNotFound(ShortTokenText(name), TNotFoundKind::nfGlyph, false);
    return nullptr;
  }
  if (!IsValidGlyphName(used)) fErrors->RaiseWarning(Pivot(), "Invalid glyph name \"%s\"", {ShortTokenText(used)});
  if (aUsedName) *aUsedName = used;
  return glyph;
}

// With aCopy the element owns a class of its own that the caller may change. Without it, fClass is
// the class shared through the feature set and must not be altered for one rule.
bool TFEAParser::ParseGlyph(bool aCopy, TFEAElement& aElement) {
  TGlyphContainer* glyph = ParseGlyphReference();
  if (!glyph) return false;
  if (aCopy) {
    aElement.fOwned = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsSingle);
    aElement.fOwned->fGlyphs.push_back(glyph);
    aElement.fClass = aElement.fOwned.get();
  } else {
    aElement.fClass = SingleClassOf(glyph);
  }
  return true;
}

// Puts a name back together that the tokenizer split at dashes and colons: "a", ":", "b", "-", "c"
// give "a:b-c". The pivot ends on the last token taken. Pieces after the first must be
// identifiers; at anything else the name ends, keeping the separators read so far.
std::string TFEAParser::ParseClassName() {
  std::string name = GetTokenName();
  for (;;) {
    TFEAToken* next = PeekToken();
    if (!next) break;
    // This kind of dash closes the name: it is added, and nothing after it is joined.
    if (next->TokenType() == TFEATokenType::ttDashSARight) {
      Advance();
      name += '-';
      break;
    }
    if (next->TokenType() != TFEATokenType::ttDash && next->TokenType() != TFEATokenType::ttColon) break;
    while ((next = PeekToken()) &&
           (next->TokenType() == TFEATokenType::ttDash || next->TokenType() == TFEATokenType::ttColon)) {
      Advance();
      name += next->TokenType() == TFEATokenType::ttColon ? ':' : '-';
    }
    if (!fWalker.NextIfType(TFEATokenType::ttIdentifier)) break;
    name += Pivot()->Text();
  }
  return name;
}

// Records only the first reference to a class. The token is kept because the parser frees the
// tokens of the statements behind it.
void TFEAParser::MarkReferenced(TGlyphClass& aClass, TFEAToken* aToken) {
  if (fParseMode == TParseMode::pmLookup || &aClass == fFeatureSet->fGlyphClasses.Class0()) return;
  if (auto* data = dynamic_cast<TCompilerData<TFEAToken>*>(aClass.fUserData.get()))
    if (!data->fRefToken) data->fRefToken = KeepToken(aToken);
}

// Expects the pivot on the name, with the "@" already behind it. Callers must be ready for
// nullptr, since an unknown class need not stop the parse.
TGlyphClass* TFEAParser::ParseClassReference(bool aForceError) {
  TFEAToken* nameToken = Pivot();
  std::string name;
  if (nameToken->TokenType() == TFEATokenType::ttQuotedText) {
    name = ReadQuotedText(nameToken);
  } else {
    if (nameToken->TokenType() != TFEATokenType::ttIdentifier && nameToken->TokenType() != TFEATokenType::ttKeyword)
      Unexpected();
    name = ParseClassName();
  }
  TGlyphClass* found = fFeatureSet->fGlyphClasses.GetClassByName(name);
  if (!found) {
    ReportNotFound(ShortTokenText(name), TNotFoundKind::nfClass, aForceError);
    return nullptr;
  }
  MarkReferenced(*found, nameToken);
  return found;
}

// aDuplicates is filled only through GetIsUnique, so it stays as it was when no glyph occurs
// twice.
bool TFEAParser::HoldsUniqueGlyphs(TGlyphClass& aClass, std::string& aDuplicates) {
  // A quick look first; the class's own report only for a class that has a
  // glyph twice.
  const std::vector<TGlyphContainer*>& glyphs = aClass.fGlyphs;
  bool twice = false;
  // Up to 24 glyphs take at most 276 comparisons and no allocation; larger classes are sorted
  // instead.
  if (glyphs.size() <= 24) {
    for (size_t i = 0; i < glyphs.size() && !twice; ++i)
      for (size_t j = i + 1; j < glyphs.size() && !twice; ++j) twice = glyphs[i] == glyphs[j];
  } else {
    // A copy is sorted, as the order of the glyphs in the class itself must stay.
    std::vector<TGlyphContainer*> sorted = glyphs;
    std::sort(sorted.begin(), sorted.end());
    twice = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
  }
  return !twice || aClass.GetIsUnique(aDuplicates);
}

// aGlyphs must not be the list of aSource itself, as a vector cannot insert a range of its own
// elements. The work is counted before the list grows.
void TFEAParser::AddClassGlyphs(std::vector<TGlyphContainer*>& aGlyphs, const TGlyphClass& aSource) {
  SpendGlyphWork(aSource.Count());
  aGlyphs.insert(aGlyphs.end(), aSource.fGlyphs.begin(), aSource.fGlyphs.end());
}

// Works on the names of the two ends, not on their glyphs: the names between are generated and
// each is looked up in the font.
void TFEAParser::AddGlyphRange(std::vector<TGlyphContainer*>& aGlyphs, const std::string& aFirst,
                               const std::string& aLast, TFEAToken* aToken) {
  TLoopInfo loop;
  if (!GlyphRangeToLoopInfo(aFirst, aLast, loop, true)) {
    // The range is tried the other way round only to choose the clearer message; a downward range
    // is not expanded.
    TLoopInfo reversed;
    const std::string message =
        GlyphRangeToLoopInfo(aLast, aFirst, reversed, true)
            ? Format("Glyph range \"%s - %s\" runs downwards", {ShortTokenText(aFirst), ShortTokenText(aLast)})
            : Format("\"%s - %s\" is no glyph range", {ShortTokenText(aFirst), ShortTokenText(aLast)});
    // Nothing of the range is added; without the option this stops the parse.
    if (fOptions.Contains(TOTLFCompilerOption::loMissingGlyphIsWarning)) fErrors->RaiseWarning(aToken, message);
    else fErrors->RaiseSyntaxError(aToken, message);
    return;
  }
  // Tested before any name is generated, and with the range in the message. The names are what
  // counts: a range of 999 names of which the font has 3 spends 999 and adds 3 glyphs.
  const int64_t count = loop.Count();
  if (fGlyphWork + count > GlyphWorkBudget())
    fErrors->RaiseSyntaxError(aToken, "Glyph range \"%s - %s\" spans %d names, more than %d for a text of this size "
                                      "and a font of this size",
                              {ShortTokenText(aFirst), ShortTokenText(aLast), count, GlyphWorkBudget() - fGlyphWork});
  SpendGlyphWork(count);
  std::string name;
  for (int i = 0; i < loop.Count(); ++i) {
    loop.NameAt(i, name);
    if (TGlyphContainer* glyph = FindGlyph(name)) aGlyphs.push_back(glyph);
  }
}

// Runs from the opening bracket to the closing one and leaves the pivot on the latter. Glyphs
// already in aClass stay in front. The gathering list is a member, so a body must not be read
// while another is being read.
void TFEAParser::ParseClassBody(TGlyphClass& aClass, bool aEmptyTest, bool aDuplicates) {
  // The glyphs gather in the parser's reused list; the class gets them in
  // one allocation of their size.
  std::vector<TGlyphContainer*>& glyphs = fBodyGlyphs;
  glyphs.assign(aClass.fGlyphs.begin(), aClass.fGlyphs.end());
  // Each branch leaves the pivot on the last token of its item, and the step of the loop moves
  // past it.
  for (Advance(); !PivotIs(TFEATokenType::ttBracketClose); Advance()) {
    if (PivotIs(TFEATokenType::ttAt)) {
      // A class name may be a keyword in any letter case ("@base", "@MARK"),
      // as in a class definition.
      if (!fWalker.NextIfType(TFEATokenType::ttQuotedText) && !fWalker.NextIfType(TFEATokenType::ttKeyword))
        fWalker.NextExpectType(TFEATokenType::ttIdentifier);
      if (TGlyphClass* named = ParseClassReference(false)) AddClassGlyphs(glyphs, *named);
      continue;
    }
    // This also ends a body that lacks its closing bracket, since the end of the data is no
    // identifier.
    if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
    TFEAToken* firstToken = Pivot();
    std::string firstName, lastName;
    TGlyphContainer* first = ParseGlyphReference(&firstName);
    TFEAToken* dash = PeekToken();
    if (dash && dash->IsDash()) {
      // One step onto the dash, one onto the name of the upper end.
      Advance();
      Advance();
      if (!PivotIs(TFEATokenType::ttIdentifier)) Unexpected();
      TGlyphContainer* last = ParseGlyphReference(&lastName);
      // When either end is unknown the whole range is dropped, but its tokens have been read, so
      // parsing goes on behind it.
      if (first && last) AddGlyphRange(glyphs, firstName, lastName, firstToken);
      continue;
    }
    if (first) {
      SpendGlyphWork(1);
      glyphs.push_back(first);
    }
  }
  aClass.fGlyphs.assign(glyphs.begin(), glyphs.end());
  // The glyph list was written directly, so the class has to be told of the change before it is
  // counted and compared.
  aClass.Changed();
  if (aEmptyTest && aClass.Count() == 0) {
    if (fOptions.Contains(TOTLFCompilerOption::loMissingGlyphIsWarning))
      fErrors->RaiseWarning(Pivot(), std::string("Class is empty as it does not contain known glyphs"));
    else
      Error("Class cannot be empty");
  }
  std::string duplicates;
  if (!aDuplicates && !HoldsUniqueGlyphs(aClass, duplicates))
    Error("Class does not contain unique glyphs, duplicates are not allowed: " + duplicates);
}

// Reads a bracketed class either into the element itself or into the shared class list. In the
// shared case the element only points to the class.
bool TFEAParser::ParseInlineClass(const TFEAElementOptions& aOptions, TFEAElement& aElement) {
  TFEAToken* open = Pivot();
  auto glyphClass = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsFont);
  ParseClassBody(*glyphClass, true, aOptions.fDuplicates);
  // An empty class (its glyphs unknown, under the option) is no element.
  if (glyphClass->Count() == 0) return false;
  if (aOptions.fCopy) {
    aElement.fOwned = std::move(glyphClass);
    aElement.fClass = aElement.fOwned.get();
    return true;
  }
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  TGlyphClass* result = nullptr;
  // ForceByClass takes the class over, so only result may be used from here on. When it returns
  // true, the class gets a generated name and is recorded as declared and referenced at its own
  // bracket.
  if (classes.ForceByClass(std::move(glyphClass), result)) {
    classes.CreateUniqueContextClassName(*result);
    SetDeclaredData(result, open)->fRefToken = KeepToken(open);
  }
  aElement.fClass = result;
  return true;
}

// For callers that need glyphs they may change; a glyph listed twice is accepted.
bool TFEAParser::ParseElementCopy(TFEAElement& aElement) {
  TFEAElementOptions options;
  options.fCopy = true;
  options.fDuplicates = true;
  return ParseGlyphOrClass(options, aElement);
}

// False means that a glyph or class was unknown or the class came out empty. NULL gives true with
// fNull set and no class, so callers must test fClass before using it. The pivot is left on the
// last token of the element.
bool TFEAParser::ParseGlyphOrClass(const TFEAElementOptions& aOptions, TFEAElement& aElement) {
  aElement = TFEAElement();
  switch (Pivot()->TokenType()) {
    case TFEATokenType::ttBracketOpen: return ParseInlineClass(aOptions, aElement);
    case TFEATokenType::ttAt: {
      if (!aOptions.fClassRefs) Error("Class reference not allowed here");
      if (!fWalker.NextIfType(TFEATokenType::ttQuotedText)) Advance();
      TGlyphClass* named = ParseClassReference(false);
      if (!named) return false;
      if (!aOptions.fClass0 && named == fFeatureSet->fGlyphClasses.Class0()) Error("Class0 reference not allowed here");
      if (aOptions.fCopy) {
        aElement.fOwned = std::make_unique<TGlyphClass>(fFeatureSet, named->fSource);
        // Copying a named class spends glyph work each time, whereas referring to it costs
        // nothing.
        AddClassGlyphs(aElement.fOwned->fGlyphs, *named);
        aElement.fClass = aElement.fOwned.get();
      } else {
        aElement.fClass = named;
      }
      return true;
    }
    case TFEATokenType::ttKeyword:
      if (Pivot()->IsKeyword(TFEAKeyword::kwNULL)) {
        aElement.fNull = true;
        return true;
      }
      Unexpected();
    case TFEATokenType::ttIdentifier: return ParseGlyph(aOptions.fCopy, aElement);
    default: Unexpected();
  }
}

// The pivot ends on the first token behind the sequence. aCount counts the elements written, aList
// holds those with a class: of three with the middle one unknown, aCount is 3, the list has 2 and
// the result is false. So positions in the list are reliable only when the result is true. A NULL
// element is counted too, but does not make the result false.
bool TFEAParser::ParseGlyphSequence(TGlyphClassReferenceList& aList, bool aDuplicates, int* aCount) {
  aList.Clear();
  bool complete = true;
  TFEAElementOptions options;
  options.fDuplicates = aDuplicates;
  if (aCount) *aCount = 0;
  for (;;) {
    if (aCount) ++*aCount;
    TFEAElement element;
    if (!ParseGlyphOrClass(options, element)) complete = false;
    else if (element.fClass) aList.Add(element.fClass);
    Advance();
    const TFEAToken* pivot = Pivot();
    // Any keyword ends the sequence, as does an identifier such as "10" that begins with a digit.
    // This only looks at the token, so it asks for no warning.
    const bool more = pivot->TokenType() == TFEATokenType::ttBracketOpen || pivot->TokenType() == TFEATokenType::ttAt ||
                      (pivot->TokenType() == TFEATokenType::ttIdentifier &&
                       IsValidGlyphName(StripEscapeView(pivot->Text()), false));
    if (!more) return complete;
  }
}

// Frees the name for a new definition while the old class lives on for the rules that already
// point to it. The first redefinition of "x" turns the old class into "x_1", the next one into
// "x_2"; a number whose name is taken is skipped.
void TFEAParser::RenameRedefinedClass(TGlyphClass& aClass, TFEAToken* aNameToken) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // Renaming rebuilds the class index.
  SpendGlyphWork(classes.Count());
  const std::string name = aClass.fName;
  // The counter is kept per name, so a class redefined many times does not try its old numbers
  // again.
  int& number = fRedefinitions[name];
  std::string renamed;
  do renamed = name + "_" + std::to_string(++number);
  while (classes.GetClassByName(renamed));
  aClass.SetName(renamed);
  if (fParseMode == TParseMode::pmFeatureSet) MarkReferenced(aClass, aNameToken);
}

// Handles both "@name = [ ... ];" and "@name = @other;". The second form copies the glyphs, so a
// later redefinition of the other class does not reach this one.
void TFEAParser::ParseGlyphClassDefinition() {
  Advance();
  if (!PivotIs(TFEATokenType::ttIdentifier) && !PivotIs(TFEATokenType::ttKeyword)) Unexpected();
  // Compared in lower case, so "Class0" is refused as well.
  if (LowerCaseAscii(GetTokenName()) == "class0") Error("Class 0 is a system class and cannot be user-defined");
  TFEAToken* nameToken = Pivot();
  const std::string name = ParseClassName();
  if (!IsValidGlyphName(name)) fErrors->RaiseWarning(nameToken, "Invalid class name \"%s\"", {ShortTokenText(name)});
  fWalker.NextExpectType(TFEATokenType::ttEqual);
  // The body is read before the name is taken, so that "@x = [@x y];" adds
  // to the class x defined before. The body cannot define classes: the
  // class of the name is sought first, which readies the look-up's memory
  // for the add while the body is read.
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  TGlyphClass* existing = classes.GetClassByName(name);
  auto glyphClass = std::make_unique<TGlyphClass>(fFeatureSet, TGlyphClassSource::gcsFont);
  if (fWalker.NextIfType(TFEATokenType::ttBracketOpen)) {
    ParseClassBody(*glyphClass, false, true);
  } else {
    fWalker.NextExpectType(TFEATokenType::ttAt);
    if (!fWalker.NextIfType(TFEATokenType::ttQuotedText)) Advance();
    if (TGlyphClass* named = ParseClassReference(false)) AddClassGlyphs(glyphClass->fGlyphs, *named);
  }
  // The old class must give up its name before the new one is added under it.
  if (existing) {
    fErrors->RaiseWarning(nameToken, "Glyph class %s redefined", {ShortTokenText(name)});
    RenameRedefinedClass(*existing, nameToken);
  }
  glyphClass->fName = name;
  TGlyphClass* defined = classes.Add(std::move(glyphClass));
  SetDeclaredData(defined, nameToken);
  // Tested here for both forms, since the body was read without its own test for emptiness; the
  // message then points at the name.
  if (defined->Count() == 0) {
    if (fOptions.Contains(TOTLFCompilerOption::loMissingGlyphIsWarning))
      fErrors->RaiseWarning(nameToken, std::string("Class is empty as it does not contain known glyphs"));
    else
      fErrors->RaiseSyntaxError(nameToken, std::string("Class cannot be empty"));
  }
  std::string duplicates;
  if (!HoldsUniqueGlyphs(*defined, duplicates))
    fErrors->RaiseWarning(nameToken, "Class does not contain unique glyphs: " + duplicates);
  fWalker.NextExpectType(TFEATokenType::ttSemicolon);
}

// Cuts after four characters, not bytes: "latin1" gives "lati", and four characters of two bytes
// each give eight bytes. A shorter tag is returned as it is, without padding.
std::string TFEAParser::ParseTag() const {
  const std::string text = GetTokenName();
  size_t pos = 0;
  for (int n = 0; n < 4 && pos < text.size(); ++n) DecodeUtf8(text, pos);
  return text.substr(0, pos);
}

}  // namespace vf
