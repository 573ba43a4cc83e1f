// TAbstractOTLFParser<T>: the parser base shared by the layout languages. A
// language parser implements the two grammar entry points (DoParseFeatureSet,
// DoParseLookup) and the current token; the base supplies the two parse
// frames, compiler data per feature-set object, the lookup of glyphs, classes
// and code points with the common not-found rules, the checks of
// substitution entries, pair classes and quoted text, progress and abort
// callbacks, and the post-passes that turn placeholder lookups into real
// ones and report undeclared, unreferenced, duplicate, useless and
// unreachable items at the tokens their compiler data recorded.
//
// Errors end the parse with EParserException after their message went to the
// output; internal errors raise EInternalParserError; an abort raised by the
// OnCheckAbort handler passes unchanged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "featurecode/compileroptions.h"
#include "featurecode/compilerutils.h"
#include "featurecode/parsererrors.h"
#include "featurecode/tokenwalker.h"
#include "fontdata/opentypetags.h"
#include "fontdata/tag.h"
#include "font/fontcontainer.h"
#include "layout/featureparams.h"
#include "layout/lookups/chainedcontextlookup.h"
#include "layout/lookups/gposcontextlookup.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/lookups/gsubligaturelookup.h"
#include "layout/lookups/gsubmultiplelookup.h"
#include "layout/lookups/gsubrevchaininglookup.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "layout/lookups/gsubsimplelookupsub.h"
#include "layout/lookups/gsubsinglelookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

enum class TParseMode : uint8_t { pmFeatureSet, pmLookup };

// The prefix of the names the grammars give lookups declared without one.
inline constexpr std::string_view kTempLookupPrefix = "___TMP_PRSR_";

// The name as messages show it: without the temporary-name prefix.
std::string DisplayLookupName(const std::string& aName);
// Decimal digits only, 0..65535.
bool TryParseGlyphId(std::string_view aText, int32_t& aValue);
// "uni" in any letter case, then a hexadecimal number.
bool TryParseUniName(std::string_view aText, int32_t& aValue);

// What ReportNotFound reports.
enum class TNotFoundKind : uint8_t { nfClassName, nfClass, nfGlyph, nfCodepoint, nfCodepointNotFound, nfGlyphIndex };

// The indexes below read a list that only grows: the items added since the
// last look-up are read then, and a list whose last item read moved is read
// again from its start.
template <class TIndex>
class TGrowingList {
protected:
  template <class TItem>
  static const TItem* PointerOf(const TItem* aItem) {
    return aItem;
  }
  template <class TItem>
  static const TItem* PointerOf(const std::unique_ptr<TItem>& aItem) {
    return aItem.get();
  }
  template <class TList>
  void Read(const TList& aItems) {
    TIndex& index = static_cast<TIndex&>(*this);
    if (fRead > aItems.size() || (fRead > 0 && PointerOf(aItems[fRead - 1]) != fLast)) {
      index.Restart();
      fRead = 0;
    }
    for (; fRead < aItems.size(); ++fRead) {
      const auto* item = PointerOf(aItems[fRead]);
      fLast = item;
      index.Add(*item, fRead);
    }
  }

private:
  size_t fRead = 0;
  const void* fLast = nullptr;
};

// The entries of a substitution subtable by the glyphs of their input, for
// the test of a new entry against the earlier ones: it costs the size of the
// entry's input, not the entries of the subtable. The entries are kept by
// their place and checked against the list itself.
class TSimpleInputIndex : private TGrowingList<TSimpleInputIndex> {
public:
  // Some entry of aItems other than aEntry has aEntry's input.
  bool HasMatch(const std::vector<std::unique_ptr<TGSUBSimpleItem>>& aItems, const TGSUBSimpleItem& aEntry) {
    Read(aItems);
    uint64_t key = 0;
    if (!Key(aEntry.Input(), key)) return false;
    const auto found = fEntries.find(key);
    if (found == fEntries.end()) return false;
    for (const size_t at : found->second)
      if (at < aItems.size() && aItems[at].get() != &aEntry && aItems[at]->MatchesInput(aEntry)) return true;
    return false;
  }

private:
  friend class TGrowingList<TSimpleInputIndex>;
  // False for an input with a missing class, which matches none.
  static bool Key(const TGlyphClassReferenceList& aInput, uint64_t& aKey) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < aInput.Count(); ++i) {
      const TGlyphClass* glyphClass = aInput[i];
      if (!glyphClass) return false;
      for (const TGlyphContainer* glyph : glyphClass->fGlyphs)
        h = (h ^ reinterpret_cast<uintptr_t>(glyph)) * 0x100000001B3ull;
      h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;  // where a class ends
    }
    aKey = h;
    return true;
  }
  void Restart() { fEntries.clear(); }
  void Add(const TGSUBSimpleItem& aItem, size_t aAt) {
    uint64_t key = 0;
    if (Key(aItem.Input(), key)) fEntries[key].push_back(aAt);
  }

  std::unordered_map<uint64_t, std::vector<size_t>> fEntries;
};

// The earlier pairs of a subtable that a new pair's classes overlap, found
// by glyph instead of by a test against each earlier pair: per glyph the
// first pair whose first (second) class holds it, and the first whose class
// is another one. A class pair then costs the size of its classes, not the
// pairs of its subtable.
class TPairOverlapIndex : private TGrowingList<TPairOverlapIndex> {
public:
  struct TOverlap {
    const TGPOSPair* fPair = nullptr;  // the first overlapping pair; nil: none
    bool fFirst = false;               // the first classes overlap, else the second ones
  };
  // Over aPairs, in their order, the first pair of which a class overlaps
  // aPair's on the same side without being the same class; the first
  // classes are tested before the second ones of the same pair.
  template <class TList>
  TOverlap Find(const TList& aPairs, const TGPOSPair& aPair) {
    Read(aPairs);
    const TEntry first = fFirsts.Earliest(aPair.fClassFirst);
    const TEntry second = fSeconds.Earliest(aPair.fClassSecond);
    if (!first.fPair && !second.fPair) return {};
    if (first.fAt <= second.fAt) return {first.fPair, true};
    return {second.fPair, false};
  }

private:
  friend class TGrowingList<TPairOverlapIndex>;
  struct TEntry {
    size_t fAt = SIZE_MAX;
    const TGPOSPair* fPair = nullptr;
    const TGlyphClass* fClass = nullptr;
  };
  struct TSlot {
    TEntry fEarliest;  // the first pair with the glyph on this side
    TEntry fOther;     // the first with it in a class other than fEarliest's
  };
  struct TSide {
    std::unordered_map<const TGlyphContainer*, TSlot> fGlyphs;
    // A class read again changes no slot: each of its glyphs already names
    // it or two earlier classes.
    std::unordered_set<const TGlyphClass*> fClasses;
    void Add(const TGlyphClass* aClass, size_t aAt, const TGPOSPair* aPair) {
      if (!aClass || !fClasses.insert(aClass).second) return;
      for (const TGlyphContainer* glyph : aClass->fGlyphs) {
        TSlot& slot = fGlyphs[glyph];
        if (!slot.fEarliest.fClass) slot.fEarliest = {aAt, aPair, aClass};
        else if (!slot.fOther.fClass && slot.fEarliest.fClass != aClass) slot.fOther = {aAt, aPair, aClass};
      }
    }
    TEntry Earliest(const TGlyphClass* aClass) const {
      TEntry best;
      if (!aClass) return best;
      for (const TGlyphContainer* glyph : aClass->fGlyphs) {
        const auto found = fGlyphs.find(glyph);
        if (found == fGlyphs.end()) continue;
        const TEntry& entry = found->second.fEarliest.fClass != aClass ? found->second.fEarliest : found->second.fOther;
        if (entry.fClass && entry.fAt < best.fAt) best = entry;
      }
      return best;
    }
  };
  void Restart() {
    fFirsts = TSide();
    fSeconds = TSide();
  }
  void Add(const TGPOSPair& aPair, size_t aAt) {
    fFirsts.Add(aPair.fClassFirst, aAt, &aPair);
    fSeconds.Add(aPair.fClassSecond, aAt, &aPair);
  }

  TSide fFirsts, fSeconds;
};

// The first pair of a list whose classes hold the same glyphs as two
// classes, by the glyphs of both: a look-up costs the size of the classes.
class TPairMatchIndex : private TGrowingList<TPairMatchIndex> {
public:
  template <class TList>
  const TGPOSPair* Find(const TList& aPairs, const TGlyphClass& aFirst, const TGlyphClass& aSecond) {
    Read(aPairs);
    const auto found = fPairs.find(Key(&aFirst, &aSecond));
    if (found == fPairs.end()) return nullptr;
    for (const TGPOSPair* pair : found->second)
      if (pair->fClassFirst && pair->fClassSecond && pair->fClassFirst->Matches(aFirst) &&
          pair->fClassSecond->Matches(aSecond))
        return pair;
    return nullptr;
  }

private:
  friend class TGrowingList<TPairMatchIndex>;
  static uint64_t Key(const TGlyphClass* aFirst, const TGlyphClass* aSecond) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const TGlyphClass* glyphClass : {aFirst, aSecond}) {
      if (glyphClass)
        for (const TGlyphContainer* glyph : glyphClass->fGlyphs)
          h = (h ^ reinterpret_cast<uintptr_t>(glyph)) * 0x100000001B3ull;
      h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;  // where the first class ends
    }
    return h;
  }
  void Restart() { fPairs.clear(); }
  void Add(const TGPOSPair& aPair, size_t) { fPairs[Key(aPair.fClassFirst, aPair.fClassSecond)].push_back(&aPair); }

  std::unordered_map<uint64_t, std::vector<const TGPOSPair*>> fPairs;
};

template <class T>
class TAbstractTokenParser : public TObjectEx {};

class TStagedLayoutData;

template <class T>
class TAbstractOTLFParser : public TAbstractTokenParser<T> {
public:
  using TOnCheckAbort = std::function<void()>;
  using TOnUpdateProgress = std::function<void(TObjectEx* aSender, const std::string& aText, int32_t aProgress)>;

  TAbstractOTLFParser(TTokenList<T>* aTokens, TCompilerOutput<T>* aOutput)
      : fOutput(aOutput), fErrors(std::make_unique<TParserErrorHandler<T>>(aOutput)), fTokens(aTokens) {}

  std::string ClassName() const override {
    return "TAbstractOTLFParser<" + DemangledClassName(typeid(T)) + ">";
  }

  TOTLFCompilerOptions fOptions;
  // Where the anchor positions of the text go: the compilation's staging
  // store (font/stagedlayoutdata.h); nullptr: the feature set's font's own.
  TGlyphAnchors* fAnchorStore = nullptr;
  // The staging store of a whole-script compilation, which also takes what
  // a language says of the glyphs themselves; nullptr for a lookup.
  TStagedLayoutData* fStaged = nullptr;
  TOnCheckAbort fOnCheckAbort;
  TOnUpdateProgress fOnUpdateProgress;

  TOTLFCompilerOptions Options() const { return fOptions; }
  void SetOptions(TOTLFCompilerOptions aOptions) { fOptions = aOptions; }
  TParserErrorHandler<T>& Errors() const { return *fErrors; }
  TAbstractFeatureSetLookup* Lookup() const { return fLookup; }
  TParseMode ParseMode() const { return fParseMode; }
  std::vector<std::string>& LookupOrderList() { return fLookupOrderList; }
  TFeatureParamList& FeatureParamList() { return fFeatureParamList; }
  std::unordered_map<const TOpenTypeFeature*, TFeatureParam*>& FeatureFeatureParamDictionary() {
    return fFeatureFeatureParamDictionary;
  }

  // The whole-script frame: the grammar, then the post-passes.
  bool ParseFeatureSet(TTokenList<T>* aTokens, TOpenTypeFeatureSet* aFeatureSet) {
    fParseMode = TParseMode::pmFeatureSet;
    fFeatureSet = aFeatureSet;
    fLookupNames.Reset();
    fFeatureNames.Reset();
    struct TBracket {
      TOpenTypeFeatureSet* set;
      ~TBracket() { set->EndUpdate(); }
    } bracket{aFeatureSet};
    aFeatureSet->BeginUpdate();
    return CatchEOF([&] {
      // The lookups that replaced others during the parse take over the
      // references at its end, in one walk (also when it fails: the
      // replaced ones go while the set is still there).
      bool parsed = false;
      try {
        parsed = DoParseFeatureSet(aTokens, aFeatureSet);
      } catch (...) {
        FlushReplacements();
        throw;
      }
      FlushReplacements();
      if (!parsed) return false;
      fFeatureSet->fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.RemoveInvalidItems(); });
      CheckAbort();
      ProcessUnknownLookups();
      CheckAbort();
      ApplyLookupOrder();
      CheckAbort();
      CheckScripts();
      CheckAbort();
      CheckFeatures();
      CheckAbort();
      CheckFeatureParams();
      CheckAbort();
      CheckPairLookups();
      CheckAbort();
      CheckClasses();
      CheckAbort();
      FinalChecks();
      CheckAbort();
      return true;
    });
  }

  // The single-lookup frame.
  bool ParseLookup(TTokenList<T>* aTokens, TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup*& aLookup) {
    fParseMode = TParseMode::pmLookup;
    fFeatureSet = aFeatureSet;
    fLookupNames.Reset();
    fFeatureNames.Reset();
    return CatchEOF([&] {
      const bool result = DoParseLookup(aTokens, aLookup);
      if (fLookup && fLookup->IsUnknown()) {
        ResolveLookup(fLookup, true);
        aLookup = fLookup;
      }
      if (auto* pairs = dynamic_cast<TGPOSPairLookup*>(fLookup)) CheckPairLookup(*pairs);
      return result;
    });
  }

  // Compiler data of an object: where the source declared or referenced it.
  TCompilerData<T>* SetDeclaredData(TAbstractFeatureSetObject* aObject, T* aToken) {
    return AttachData(aObject, aToken, TCompilerDataState::udsDeclared);
  }
  TCompilerData<T>* SetReferencedData(TAbstractFeatureSetObject* aObject, T* aToken) {
    return AttachData(aObject, aToken, TCompilerDataState::udsReference);
  }
  TCompilerData<T>* GetCompilerData(const TAbstractFeatureSetObject* aObject) const {
    if (!aObject) fErrors->RaiseInternalError("GetCompilerData: Object not assigned!");
    auto* data = dynamic_cast<TCompilerData<T>*>(aObject->fUserData.get());
    if (!data)
      fErrors->RaiseInternalError("GetCompilerData: Data not assigned to object \"%s(%s)\" at \"0x%.8x\"!",
                                  {aObject->fName, aObject->ClassName(),
                                   static_cast<uint64_t>(reinterpret_cast<uintptr_t>(aObject))});
    return data;
  }

  // The text of a quoted-text token, quotes stripped and trimmed.
  std::string ReadQuotedText(const T* aToken) const {
    const std::string value = aToken->Value();
    if (value.size() <= 1) fErrors->RaiseUnExpectError(aToken);
    if (value.back() != '"') fErrors->RaiseSyntaxError(aToken, std::string("Unterminated string"));
    const std::string text = Trim(std::string_view(value).substr(1, value.size() - 2));
    if (text.empty()) fErrors->RaiseWarning(aToken, std::string("Empty string"));
    return text;
  }

  TGlyphContainer* FindGlyphByName(const std::string& aName) { return FindGlyph(aName); }

  // The named class; "class0" gives the built-in class 0.
  TGlyphClass* FindClassByName(const std::string& aName, bool aForceError) {
    if (aName == "class0") return fFeatureSet->fGlyphClasses.Class0();
    if (TGlyphClass* found = fFeatureSet->fGlyphClasses.GetClassByName(aName)) return found;
    ReportNotFound(aName, TNotFoundKind::nfClass, aForceError);
    return nullptr;
  }

  // The single-glyph class of the named glyph; nil when the glyph is unknown.
  TGlyphClass* FindGlyphClass(const std::string& aName) {
    TGlyphContainer* glyph = FindGlyph(aName);
    return glyph ? fFeatureSet->fGlyphClasses.ForceByGlyph(glyph) : nullptr;
  }

  // Kinds 0 and 3 are always syntax errors; the others become warnings
  // under loMissingGlyphIsWarning unless aForceError.
  void ReportNotFound(const std::string& aText, TNotFoundKind aKind, bool aForceError) {
    static constexpr const char* kMessages[] = {"\"%s\" is not a valid class name", "Class \"%s\" not found",
                                                "Glyph \"%s\" not found",          "\"%s\" is not a valid codepoint",
                                                "Codepoint \"%s\" not found",      "Glyph index \"%s\" not found"};
    const std::string message = Format(kMessages[static_cast<size_t>(aKind)], {aText});
    const bool alwaysError = aKind == TNotFoundKind::nfClassName || aKind == TNotFoundKind::nfCodepoint;
    if (alwaysError || aForceError || !fOptions.Contains(TOTLFCompilerOption::loMissingGlyphIsWarning))
      fErrors->RaiseSyntaxError(GetCurrentToken(), message);
    fOutput->AddWarning(GetCurrentToken(), message);
  }

  // True when the grammar is to skip the entry.
  bool CheckSimpleSubstItem(const T* aToken, const TAbstractGSUBSimpleLookupSub& aSubTable, bool aAllowDuplicateSingle,
                            const TGSUBSimpleItem& aEntry) {
    if (aEntry.Input().Count() == 0) {
      if (aEntry.Output().Count() > 0) fErrors->RaiseWarning(aToken, std::string("Incomplete substitution declaration"));
      else fErrors->RaiseHint(aToken, std::string("Empty substitution declaration"));
      return true;
    }
    if (aEntry.Output().Count() == 0) {
      fErrors->RaiseHint(aToken, std::string("Glyph deletion is not recommended"));
    } else if (aEntry.Input().Matches(aEntry.Output())) {
      fErrors->RaiseWarning(aToken, "Possible useless entry as input and output are the same: " + Describe(aEntry.Input()));
      return true;
    }
    if (aEntry.ItemType() == TGSUBSimpleItemType::sitSingle && aAllowDuplicateSingle) return false;
    if (SimpleInputIndexOf(aSubTable).HasMatch(aSubTable.Items().Items(), aEntry)) {
      fErrors->RaiseWarning(aToken, "Unreachable entry due to duplicate input: " + Describe(aEntry.Input()));
      return true;
    }
    return false;
  }

  // Warns when a class pair's classes overlap an earlier pair's; false.
  bool CheckPairOverlap(const T* aToken, const TGPOSPairLookupSub& aSubTable, const TGPOSPair& aPair) {
    if (aSubTable.fPairPosFormat1) return false;
    std::vector<const TGPOSPair*> others;
    others.reserve(aSubTable.Items().Items().size());
    for (const auto& other : aSubTable.Items().Items()) others.push_back(other.get());
    return CheckPairOverlap(aToken, aSubTable, aPair, others);
  }
  // The same with the overlap an index found.
  bool ReportPairOverlap(const T* aToken, const TGPOSPairLookupSub& aSubTable, const TGPOSPair& aPair,
                         const TPairOverlapIndex::TOverlap& aOverlap) {
    if (aSubTable.fPairPosFormat1 || !aOverlap.fPair) return false;
    if (aOverlap.fFirst)
      fErrors->RaiseWarning(aToken, "Class overlap detected in first of pair \"%s\", \"%s\"",
                            {aPair.fClassFirst->DisplayName(), aOverlap.fPair->fClassFirst->DisplayName()});
    else
      fErrors->RaiseWarning(aToken, "Class overlap detected in second of pair \"%s\", \"%s\"",
                            {aPair.fClassSecond->DisplayName(), aOverlap.fPair->fClassSecond->DisplayName()});
    return false;
  }
  // The same over the pairs of the subtable that can overlap aPair, in
  // subtable order: a grammar that knows that two pairs of single-glyph
  // classes never overlap passes only the pairs that hold other classes.
  bool CheckPairOverlap(const T* aToken, const TGPOSPairLookupSub& aSubTable, const TGPOSPair& aPair,
                        const std::vector<const TGPOSPair*>& aOthers) {
    if (aSubTable.fPairPosFormat1) return false;
    for (const TGPOSPair* other : aOthers) {
      if (other == &aPair) continue;
      if (Overlap(aPair.fClassFirst, other->fClassFirst)) {
        fErrors->RaiseWarning(aToken, "Class overlap detected in first of pair \"%s\", \"%s\"",
                              {aPair.fClassFirst->DisplayName(), other->fClassFirst->DisplayName()});
        break;
      }
      if (Overlap(aPair.fClassSecond, other->fClassSecond)) {
        fErrors->RaiseWarning(aToken, "Class overlap detected in second of pair \"%s\", \"%s\"",
                              {aPair.fClassSecond->DisplayName(), other->fClassSecond->DisplayName()});
        break;
      }
    }
    return false;
  }

  void UpdateProgress(int32_t aValue) {
    if (aValue == fLastProgress) return;
    fLastProgress = aValue;
    if (fOnUpdateProgress) fOnUpdateProgress(this, "Parsing", aValue);
  }
  void CheckAbort() {
    if (fOnCheckAbort) fOnCheckAbort();
  }

  // Converts a placeholder; false while a context placeholder cannot tell
  // its table yet (never with aForce).
  bool ResolveLookup(TAbstractFeatureSetLookup*& aLookup, bool aForce) {
    if (auto* placeholder = dynamic_cast<TCompilerLookup*>(aLookup)) {
      switch (placeholder->fCompilerLookupType) {
        case TCompilerLookupType::cltReference:
        case TCompilerLookupType::cltContextRef:
          fErrors->RaiseSyntaxError(RefTokenOf(placeholder), "Undeclared lookup \"%s\"",
                                    {DisplayLookupName(placeholder->fName)});
        case TCompilerLookupType::cltSimpleGSUB: ResolveUnknownLookup(aLookup); return true;
        case TCompilerLookupType::cltEmpty: return false;
      }
    }
    if (dynamic_cast<TCompilerLookupContext*>(aLookup)) return ResolveContextLookup(aLookup, aForce);
    fErrors->RaiseInternalError("Unknown lookup type cannot be resolved \"%s\" (%s)",
                                {aLookup->fName, aLookup->ClassName()});
  }

protected:
  virtual bool DoParseLookup(TTokenList<T>*, TAbstractFeatureSetLookup*&) { return false; }
  virtual bool DoParseFeatureSet(TTokenList<T>*, TOpenTypeFeatureSet*) { return false; }
  virtual T* GetCurrentToken() const = 0;
  // A token that stays valid while the parser frees the tokens behind it:
  // what compiler data and other records that outlive a statement hold. A
  // parser that frees nothing answers aToken itself.
  virtual T* KeepToken(T* aToken) { return aToken; }

  // The glyph of that name in the feature set's font.
  virtual TGlyphContainer* FindGlyph(const std::string& aName) {
    TGlyphContainer* glyph = nullptr;
    TFontContainer* font = fFeatureSet ? fFeatureSet->fFontContainer : nullptr;
    if (font && font->GlyphByName(aName, glyph)) return glyph;
    ReportNotFound(aName, TNotFoundKind::nfGlyph, false);
    return nullptr;
  }

  // Every language prints the classes of an entry its own way; the base
  // joins their display names.
  virtual std::string Describe(const TGlyphClassReferenceList& aClasses) const {
    std::string out;
    for (TGlyphClass* c : aClasses) {
      if (!out.empty()) out += ' ';
      out += c ? c->DisplayName() : std::string("<none>");
    }
    return out;
  }

  virtual void CheckScripts() {
    for (const auto& script : fFeatureSet->fScripts.Items()) {
      if (script->fDefaultLanguage) CheckLanguage(*script->fDefaultLanguage);
      for (const auto& language : script->fLanguages.Items()) CheckLanguage(*language);
    }
  }

  virtual void CheckFeatures() {
    for (const auto& feature : fFeatureSet->fFeatures.Items()) {
      TCompilerData<T>* data = GetCompilerData(feature.get());
      if (!data->fDeclToken)
        fErrors->RaiseSyntaxError(data->fRefToken, "Undeclared feature \"%s\"", {feature->fName});
      if (!data->fRefToken) Unreferenced(data->fDeclToken, Format("Unreferenced feature \"%s\"", {feature->fName}));
    }
  }

  virtual void CheckFeatureParams() {
    for (const auto& param : fFeatureParamList.fItems) {
      TCompilerData<T>* data = GetCompilerData(param.get());
      if (!data->fDeclToken)
        fErrors->RaiseSyntaxError(data->fRefToken, "Undeclared FeatureParam \"%s\"", {param->fName});
      if (!data->fRefToken) Unreferenced(data->fDeclToken, Format("Unreferenced FeatureParam \"%s\"", {param->fName}));
    }
    TFeatureParams& params = fFeatureSet->fFeatureParams;
    for (const auto& feature : fFeatureSet->fFeatures.Items()) {
      auto it = fFeatureFeatureParamDictionary.find(feature.get());
      if (it == fFeatureFeatureParamDictionary.end() || !it->second) continue;
      TFeatureParam& param = *it->second;
      const std::string tag = TTag::FromMemoryOrder(feature->fTag).ToString();
      const int number = tag.size() == 4 ? TagNumber(tag) : -1;
      TFeatureParamType wanted = TFeatureParamType::fptUnknown;
      if (number >= 1 && number <= 20 && tag.compare(0, 2, "ss") == 0) wanted = TFeatureParamType::fptsset;
      else if (number >= 1 && number <= 99 && tag.compare(0, 2, "cv") == 0) wanted = TFeatureParamType::fptcvar;
      else if (tag == "size") wanted = TFeatureParamType::fptsize;
      else continue;
      if (param.FeatureParamType() != wanted)
        fErrors->RaiseSyntaxError(GetCompilerData(&param)->fRefToken, "FeatureParam mismatch \"%s\" for feature \"%s\"",
                                  {param.fName, feature->fName});
      switch (wanted) {
        case TFeatureParamType::fptsset:
          if (param.fStylisticSet) params.fOTLFFeatureParamStylisticSets.AddSet(number, *param.fStylisticSet);
          break;
        case TFeatureParamType::fptcvar:
          if (param.fCharacterVariant)
            params.fOTLFFeatureParamCharacterVariants.Items(number - 1).Assign(*param.fCharacterVariant);
          break;
        case TFeatureParamType::fptsize:
          if (param.fOpticalSize) params.fOTLFFeatureParamOpticalSize.Assign(*param.fOpticalSize);
          break;
        default: break;
      }
    }
  }

  virtual void CheckPairLookups() {
    TFeatureSetLookupList& lookups = fFeatureSet->fLookups;
    for (const auto& lookup : lookups.Items()) {
      if (auto* pairs = dynamic_cast<TGPOSPairLookup*>(lookup.get())) CheckPairLookup(*pairs);
      if (lookup->GetLookupKind() == TLookupKind::lkReverseChainingContext) CheckReverseReferences(*lookup);
    }
    CheckAbort();
    for (const auto& lookup : lookups.Items()) {
      TCompilerData<T>* data = GetCompilerData(lookup.get());
      if (!data->fDeclToken)
        fErrors->RaiseSyntaxError(data->fRefToken, "Undeclared lookup \"%s\"", {DisplayLookupName(lookup->fName)});
      if (!data->fRefToken)
        Unreferenced(data->fDeclToken, Format("Unreferenced lookup \"%s\"", {DisplayLookupName(lookup->fName)}));
    }
    // Identical lookups share kind, flags, filter class and subtable count.
    // The comparison is an equality of content, so the earlier lookups that
    // share them fall into sets of identical ones: each lookup is compared
    // with the first of each set only and joins the set it matches, and the
    // hints name every earlier member of that set in lookup order (the order
    // of comparing it with each earlier lookup). Only when hints are wanted.
    if (fOutput->WantsHints()) {
      struct TKey {
        TLookupKind fKind;
        uint16_t fFlags;
        const TGlyphClass* fFilter;
        int fSubTables;
        bool operator==(const TKey&) const = default;
      };
      struct TKeyHash {
        size_t operator()(const TKey& aKey) const {
          return std::hash<const void*>()(aKey.fFilter) ^
                 (static_cast<size_t>(aKey.fKind) * 0x9E3779B1u + aKey.fFlags * 65599u + static_cast<size_t>(aKey.fSubTables) * 31u);
        }
      };
      // The sets of one key, each in lookup order.
      std::unordered_map<TKey, std::vector<std::vector<int>>, TKeyHash> earlier;
      // The display names of the lookups in a set of more than one.
      std::vector<std::string> names(static_cast<size_t>(lookups.Count()));
      for (int j = 0; j < lookups.Count(); ++j) {
        const TAbstractFeatureSetLookup& lookup = *lookups[j];
        std::vector<std::vector<int>>& sets = earlier[TKey{lookup.GetLookupKind(), lookup.fFlags, lookup.fFilterClass,
                                                           lookup.fSubTables->Count()}];
        std::vector<int>* same = nullptr;
        for (std::vector<int>& set : sets)
          if (lookups[set.front()]->Matches(lookup)) {
            same = &set;
            break;
          }
        if (!same) {
          sets.push_back({j});
          continue;
        }
        // The message of each pair: "Identical lookups found \"%s\" and \"%s\"".
        if (same->size() == 1) names[static_cast<size_t>(same->front())] = DisplayLookupName(lookups[same->front()]->fName);
        names[static_cast<size_t>(j)] = DisplayLookupName(lookup.fName);
        const std::string tail = "\" and \"" + names[static_cast<size_t>(j)] + "\"";
        T* token = GetCompilerData(&lookup)->fDeclToken;
        std::string message;
        for (int i : *same) {
          message.assign("Identical lookups found \"");
          message += names[static_cast<size_t>(i)];
          message += tail;
          fErrors->RaiseHint(token, message);
        }
        same->push_back(j);
      }
    }
    CheckAbort();
    for (const auto& lookup : lookups.Items())
      if (lookup->fName.compare(0, kTempLookupPrefix.size(), kTempLookupPrefix) == 0) lookup->fName.clear();
    NameUnnamedLookups();
  }

  // Each lookup without a name gets the first "<type><n>" that no other
  // lookup's name equals in capitals, in lookup order: what the list's
  // ForceUniqueName gives each in turn. The names taken are kept in a set,
  // and the numbers of a type found taken are not tried again, as names
  // are only added here.
  void NameUnnamedLookups() {
    TFeatureSetLookupList& lookups = fFeatureSet->fLookups;
    std::unordered_set<std::string> taken;
    for (const auto& lookup : lookups.Items()) {
      std::string name = Trim(lookup->fName);
      if (!name.empty()) taken.insert(UpperCaseText(name));
    }
    std::unordered_map<std::string, int> tried;
    for (const auto& lookup : lookups.Items()) {
      if (!lookup->fName.empty()) continue;
      const std::string type = lookup->LookupTypeDescription();
      int& n = tried[type];
      for (;;) {
        ++n;
        std::string name = SafeFormat("%s%d", {type, n});
        std::string key = UpperCaseText(Trim(name));
        if (key.empty() || !taken.insert(std::move(key)).second) continue;
        lookup->fName = std::move(name);
        break;
      }
    }
  }

  virtual void CheckClasses() {
    fFeatureSet->ClearReferences();
    fFeatureSet->fLookups.ReferenceClasses(false);
    for (const auto& glyphClass : fFeatureSet->fGlyphClasses.Items()) {
      if (glyphClass->IsSingleClass() || glyphClass->fRefCount > 0) continue;
      TCompilerData<T>* data = GetCompilerData(glyphClass.get());
      if (!data->fRefToken) Unreferenced(data->fDeclToken, Format("Unreferenced class \"%s\"", {glyphClass->fName}));
    }
  }

  virtual void FinalChecks() {}

  // A simple placeholder becomes the GSUB lookup its entries call for.
  virtual void ResolveUnknownLookup(TAbstractFeatureSetLookup*& aLookup) {
    auto* placeholder = dynamic_cast<TCompilerLookup*>(aLookup);
    if (!placeholder || placeholder->fCompilerLookupType != TCompilerLookupType::cltSimpleGSUB)
      fErrors->RaiseInternalError(std::string("Unable to resolve unknown lookup (invalid compiler type)"));
    TAbstractGSUBSimpleLookup* target = nullptr;
    switch (placeholder->DetermineItemType()) {
      case TGSUBSimpleItemType::sitSingle: target = fFeatureSet->AddLookup<TGSUBSingleLookup>(); break;
      case TGSUBSimpleItemType::sitMultiple: target = fFeatureSet->AddLookup<TGSUBMultipleLookup>(); break;
      case TGSUBSimpleItemType::sitAlternate: target = fFeatureSet->AddLookup<TGSUBAlternateLookup>(); break;
      case TGSUBSimpleItemType::sitLigature: target = fFeatureSet->AddLookup<TGSUBLigatureLookup>(); break;
      default:
        fErrors->RaiseSyntaxError(DeclTokenOf(placeholder), std::string("Unknown GSUB lookuptype"));
    }
    placeholder->AssignTo(*target);
    TakeOver(*placeholder, *target);
    aLookup = target;
  }

  // A context placeholder becomes a GPOS or GSUB chained context lookup, or a
  // reverse chaining one, by the lookups its rules call.
  virtual bool ResolveContextLookup(TAbstractFeatureSetLookup*& aLookup, bool aForce) {
    auto* placeholder = static_cast<TCompilerLookupContext*>(aLookup);
    // A grammar may know the table already (an ignore rule calls nothing).
    TLookupContextType table = placeholder->fLookupContextType;
    if (placeholder->fParserIsReverse) {
      table = TLookupContextType::ctGSUB;
    } else {
      for (const auto& sub : placeholder->fSubTables->Items()) {
        auto& context = static_cast<TAbstractContextBaseLookupSub&>(*sub);
        for (const auto& rule : context.fRules.Items())
          for (const auto& call : rule->fSubstTables.Items()) {
            const TAbstractFeatureSetLookup* called = Current(call->fTable);
            if (!called || called->IsUnknown()) continue;
            const TLookupContextType seen = called->IsGPOS() ? TLookupContextType::ctGPOS : TLookupContextType::ctGSUB;
            if (table != TLookupContextType::ctUnknown && table != seen)
              fErrors->RaiseSyntaxError(RefTokenOf(rule.get()),
                                        std::string("Cannot mix GPOS and GSUB lookup table references"));
            table = seen;
          }
      }
      if (table == TLookupContextType::ctUnknown) {
        if (!aForce) return false;
        table = TLookupContextType::ctGSUB;
      }
    }
    placeholder->SetLookupContextType(table);
    // Every replacement drops the context subtables without rules; the
    // deferred ones have not done it yet.
    if (fReplacedAny)
      for (int s = placeholder->fSubTables->Count() - 1; s >= 0; --s)
        if (static_cast<TAbstractContextBaseLookupSub&>(*(*placeholder->fSubTables)[s]).fRules.Count() == 0)
          placeholder->fSubTables->Delete(s);
    TAbstractFeatureSetLookup* target = nullptr;
    // The copies find their classes and lookups by position.
    fFeatureSet->fLookups.RebuildIds();
    fFeatureSet->fGlyphClasses.RebuildIds();
    if (placeholder->fParserIsReverse) {
      target = fFeatureSet->AddLookup<TGSUBRevChainingContextLookup>();
      for (const auto& sub : placeholder->fSubTables->Items())
        for (const auto& rule : static_cast<TAbstractContextBaseLookupSub&>(*sub).fRules.Items())
          static_cast<TGSUBRevChainingContextLookupSub&>(*target->AddSubTable(rule->fName)).fRule->AssignVX14(*rule);
    } else {
      if (table == TLookupContextType::ctGPOS) target = fFeatureSet->AddLookup<TGPOSChainedContextLookup>();
      else target = fFeatureSet->AddLookup<TGSUBChainedContextLookup>();
      for (const auto& sub : placeholder->fSubTables->Items()) target->AddSubTable(sub->fName)->AssignVX14(*sub);
    }
    // The copies name the lookups they call by position: resolve them while
    // the positions still hold.
    target->ResolveReferences(nullptr);
    target->fFlags = placeholder->fFlags;
    TakeOver(*placeholder, *target);
    aLookup = target;
    return true;
  }

  void ProcessUnknownLookups() {
    TFeatureSetLookupList& lookups = fFeatureSet->fLookups;
    for (int i = lookups.Count() - 1; i >= 0; --i) {
      auto* placeholder = dynamic_cast<TCompilerLookup*>(lookups[i]);
      if (placeholder && placeholder->fCompilerLookupType == TCompilerLookupType::cltEmpty) fFeatureSet->DeleteLookup(placeholder);
    }
    // The lookups that take a placeholder's place take it in the lookup
    // list at once; the references move to them in one walk at the end.
    fDeferReplacements = true;
    fReplacedAny = false;
    try {
      bool force = false;
      for (;;) {
        int unresolved = 0, resolved = 0;
        for (int i = lookups.Count() - 1; i >= 0; --i) {
          if (i >= lookups.Count()) continue;  // the list shrank behind us
          TAbstractFeatureSetLookup* lookup = lookups[i];
          if (!lookup->IsUnknown()) continue;
          fResolving = i;
          if (ResolveLookup(lookup, force)) ++resolved;
          else ++unresolved;
        }
        if (unresolved == 0) break;
        force = resolved == 0;
      }
    } catch (...) {
      FlushReplacements();
      fDeferReplacements = false;
      throw;
    }
    FlushReplacements();
    fDeferReplacements = false;
  }

  // The lookup that has taken aLookup's place, while the references wait.
  const TAbstractFeatureSetLookup* Current(const TAbstractFeatureSetLookup* aLookup) const {
    for (auto found = fReplacements.find(aLookup); found != fReplacements.end(); found = fReplacements.find(aLookup))
      aLookup = found->second;
    return aLookup;
  }

  // Every reference to a replaced lookup goes to the lookup that has its
  // place now (at the end of a chain of replacements); the replaced ones
  // are freed.
  void FlushReplacements() {
    if (fReplacements.empty()) return;
    TLookupReplacements final;
    final.reserve(fReplacements.size());
    for (const auto& entry : fReplacements)
      final.emplace(entry.first, const_cast<TAbstractFeatureSetLookup*>(Current(entry.second)));
    fFeatureSet->ReplaceLookups(final);
    fReplacements.clear();
    fReplaced.clear();
  }

  // Puts the lookups named in the order list first, by exchange: the first
  // lookup of each name (in the order of the moment) changes places with
  // the one at the next place. The exchanges are made on the lookups'
  // numbers, with each number's place and each name's lookups at hand, and
  // the list takes the order at the end.
  void ApplyLookupOrder() {
    TFeatureSetLookupList& lookups = fFeatureSet->fLookups;
    const int count = lookups.Count();
    if (fLookupOrderList.empty() || count == 0) return;
    // Per name its first lookup; the others of that name follow in a chain.
    std::vector<int> order(static_cast<size_t>(count)), place(static_cast<size_t>(count)),
        next(static_cast<size_t>(count), -1);
    std::unordered_map<std::string_view, int> named;
    named.reserve(static_cast<size_t>(count));
    for (int i = count - 1; i >= 0; --i) {
      order[static_cast<size_t>(i)] = place[static_cast<size_t>(i)] = i;
      auto [entry, added] = named.try_emplace(lookups[i]->fName, i);
      if (!added) {
        next[static_cast<size_t>(i)] = entry->second;
        entry->second = i;
      }
    }
    int p = 0;
    for (const std::string& name : fLookupOrderList) {
      if (p >= count) break;
      const auto found = named.find(name);
      if (found == named.end()) continue;
      int first = found->second;
      for (int n = next[static_cast<size_t>(first)]; n >= 0; n = next[static_cast<size_t>(n)])
        if (place[static_cast<size_t>(n)] < place[static_cast<size_t>(first)]) first = n;
      const int at = place[static_cast<size_t>(first)];
      if (at != p) {
        const int other = order[static_cast<size_t>(p)];
        std::swap(order[static_cast<size_t>(at)], order[static_cast<size_t>(p)]);
        place[static_cast<size_t>(first)] = p;
        place[static_cast<size_t>(other)] = at;
      }
      ++p;
    }
    lookups.Permute(order);
  }

  // Warns of the empty pairs of glyph subtables that no later pair of the
  // lookup covers, and of the pairs whose first glyphs a class subtable
  // before theirs already takes. Both tests look glyphs up instead of
  // comparing each pair with the later ones, so a lookup costs the size of
  // its classes.
  void CheckPairLookup(TGPOSPairLookup& aLookup) {
    CheckAbort();
    std::vector<TGPOSPairLookupSub*> subs;
    for (const auto& sub : aLookup.fSubTables->Items()) {
      auto* pairs = static_cast<TGPOSPairLookupSub*>(sub.get());
      pairs->DetermineFormat();
      subs.push_back(pairs);
    }
    auto format1 = [](const TGPOSPairLookupSub& s) { return s.fSaveFormat != TPairLookupSaveFormat::plsfClasses; };
    CheckEmptyPairs(subs, format1);
    CheckUnreachablePairs(subs, format1);
  }

  template <class TFormat1>
  void CheckEmptyPairs(const std::vector<TGPOSPairLookupSub*>& aSubs, const TFormat1& aFormat1) {
    // A pair that puts nothing covers nothing, and a later pair of the
    // lookup that holds both its glyphs covers it. The pairs numbered in
    // lookup order; the later pairs of each two glyphs found by their
    // glyphs: the last of a second class of one glyph by the two glyphs,
    // the others by their first glyph.
    struct TPairKey {
      const TGlyphContainer* fFirst;
      const TGlyphContainer* fSecond;
      bool operator==(const TPairKey&) const = default;
    };
    struct TPairKeyHash {
      size_t operator()(const TPairKey& aKey) const {
        return std::hash<const void*>()(aKey.fFirst) * 0x9E3779B97F4A7C15ull ^ std::hash<const void*>()(aKey.fSecond);
      }
    };
    std::unordered_map<TPairKey, size_t, TPairKeyHash> lastOfGlyphs;
    std::unordered_map<const TGlyphContainer*, std::vector<std::pair<size_t, const TGPOSPair*>>> byFirst;
    bool indexed = false;
    const auto index = [&] {
      indexed = true;
      size_t at = 0;
      for (const TGPOSPairLookupSub* sub : aSubs)
        for (const auto& pair : sub->Items().Items()) {
          const size_t own = at++;
          if (!pair->fClassFirst || !pair->fClassSecond) continue;
          const std::vector<TGlyphContainer*>& seconds = pair->fClassSecond->fGlyphs;
          for (const TGlyphContainer* first : pair->fClassFirst->fGlyphs) {
            if (seconds.size() == 1) lastOfGlyphs[TPairKey{first, seconds.front()}] = own;
            else if (!seconds.empty()) byFirst[first].emplace_back(own, pair.get());
          }
        }
    };
    const auto coveredAfter = [&](size_t aAt, const TGlyphContainer* aFirst, const TGlyphContainer* aSecond) {
      const auto last = lastOfGlyphs.find(TPairKey{aFirst, aSecond});
      if (last != lastOfGlyphs.end() && last->second > aAt) return true;
      const auto list = byFirst.find(aFirst);
      if (list == byFirst.end()) return false;
      auto it = std::upper_bound(list->second.begin(), list->second.end(), aAt,
                                 [](size_t aValue, const auto& aEntry) { return aValue < aEntry.first; });
      for (; it != list->second.end(); ++it)
        if (it->second->fClassSecond->ContainsGlyph(aSecond)) return true;
      return false;
    };
    size_t at = 0;
    for (const TGPOSPairLookupSub* sub : aSubs) {
      const auto& items = sub->Items().Items();
      if (!aFormat1(*sub)) {
        at += items.size();
        continue;
      }
      for (size_t k = 0; k < items.size(); ++k, ++at) {
        const TGPOSPair& pair = *items[k];
        if (!pair.AllEmpty() || !pair.fClassFirst || !pair.fClassSecond || pair.fClassFirst->Count() == 0 ||
            pair.fClassSecond->Count() == 0)
          continue;
        if (!indexed) index();
        if (!coveredAfter(at, pair.fClassFirst->fGlyphs[0], pair.fClassSecond->fGlyphs[0]))
          fErrors->RaiseWarning(PairDeclToken(pair), "Empty pair \"%s\", \"%s\"",
                                {pair.fClassFirst->DisplayName(), pair.fClassSecond->DisplayName()});
      }
    }
  }

  template <class TFormat1>
  void CheckUnreachablePairs(const std::vector<TGPOSPairLookupSub*>& aSubs, const TFormat1& aFormat1) {
    // A class subtable takes every glyph of its first classes: a pair of a
    // later subtable with one of them is not reached. The warnings go in the
    // order of the earliest such class subtable of each pair, then of the
    // pairs: per glyph the first class subtable that takes it.
    std::unordered_map<const TGlyphContainer*, size_t> takenBy;
    std::vector<std::pair<size_t, const TGPOSPair*>> unreachable;
    for (size_t t = 0; t < aSubs.size(); ++t) {
      if (!takenBy.empty())
        for (const auto& pair : aSubs[t]->Items().Items()) {
          if (!pair->fClassFirst) continue;
          size_t earliest = SIZE_MAX;
          for (const TGlyphContainer* glyph : pair->fClassFirst->fGlyphs) {
            const auto found = takenBy.find(glyph);
            if (found != takenBy.end()) earliest = std::min(earliest, found->second);
          }
          if (earliest < t) unreachable.emplace_back(earliest, pair.get());
        }
      if (aFormat1(*aSubs[t])) continue;
      for (const auto& pair : aSubs[t]->Items().Items())
        if (pair->fClassFirst)
          for (const TGlyphContainer* glyph : pair->fClassFirst->fGlyphs) takenBy.try_emplace(glyph, t);
    }
    std::stable_sort(unreachable.begin(), unreachable.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [taken, pair] : unreachable) {
      CheckAbort();
      fErrors->RaiseWarning(PairDeclToken(*pair), "One or more glyphs unreachable in pair \"%s\", \"%s\"",
                            {pair->fClassFirst->DisplayName(), pair->fClassSecond->DisplayName()});
    }
  }

  // The input index of a substitution subtable; the last one asked for is
  // remembered, as a rule asks for its own subtable's.
  TSimpleInputIndex& SimpleInputIndexOf(const TAbstractGSUBSimpleLookupSub& aSubTable) {
    if (&aSubTable != fSimpleInputSub || !fSimpleInput) {
      fSimpleInput = &fSimpleInputIndexes[&aSubTable];
      fSimpleInputSub = &aSubTable;
    }
    return *fSimpleInput;
  }

  TCompilerOutput<T>* fOutput;  // not owned
  std::unique_ptr<TParserErrorHandler<T>> fErrors;
  TOpenTypeFeatureSet* fFeatureSet = nullptr;  // not owned
  TAbstractFeatureSetLookup* fLookup = nullptr;
  TTokenList<T>* fTokens;  // not owned
  TParseMode fParseMode = TParseMode::pmFeatureSet;
  int32_t fLastProgress = -1;
  std::vector<std::string> fLookupOrderList;
  TFeatureParamList fFeatureParamList;
  std::unordered_map<const TOpenTypeFeature*, TFeatureParam*> fFeatureFeatureParamDictionary;
  std::unordered_map<const TAbstractGSUBSimpleLookupSub*, TSimpleInputIndex> fSimpleInputIndexes;
  const TAbstractGSUBSimpleLookupSub* fSimpleInputSub = nullptr;
  TSimpleInputIndex* fSimpleInput = nullptr;

private:
  // The first item of each name of a feature-set list, with its position.
  // Items appended since the last look-up are added to it; a hit is taken
  // only while the list still holds the item at that position under that
  // name, and a list whose last indexed item moved (items were removed,
  // inserted or moved) is indexed again, so a stale entry is never used.
  template <class TItem>
  class TNameIndex {
  public:
    template <class TList>
    TItem* Find(const TList& aList, const std::string& aName) {
      const auto& items = aList.Items();
      if (&aList != fList || items.size() < fIndexed || (fIndexed > 0 && items[fIndexed - 1].get() != fLast))
        Restart(&aList);
      for (; fIndexed < items.size(); ++fIndexed) {
        TItem* item = items[fIndexed].get();
        fLast = item;
        fFirst.try_emplace(item->fName, TEntry{item, fIndexed});
      }
      const auto found = fFirst.find(aName);
      if (found == fFirst.end()) return nullptr;
      const TEntry& entry = found->second;
      if (entry.fPosition < items.size() && items[entry.fPosition].get() == entry.fItem && entry.fItem->fName == aName)
        return entry.fItem;
      Restart(nullptr);  // the list changed under the index: it answers itself this time
      return aList.FindByName(aName);
    }
    void Reset() { Restart(nullptr); }
    // The position of aItem when it is the first of its name; -1 otherwise.
    template <class TList>
    int PositionOf(const TList& aList, const TItem* aItem) {
      if (Find(aList, aItem->fName) != aItem) return -1;
      const auto found = fFirst.find(aItem->fName);
      return found == fFirst.end() ? -1 : static_cast<int>(found->second.fPosition);
    }
    // aNew, of aOld's name and the list's last item, has taken aOld's place,
    // and the list is one shorter: the index stays current.
    template <class TList>
    void Replaced(const TList& aList, const TItem* aOld, TItem* aNew) {
      if (&aList != fList) return;
      const auto found = fFirst.find(aOld->fName);
      if (found != fFirst.end() && found->second.fItem == aOld) found->second.fItem = aNew;
      const auto& items = aList.Items();
      if (fIndexed > items.size()) fIndexed = items.size();  // aNew was indexed at the end it left
      fLast = fIndexed > 0 ? items[fIndexed - 1].get() : nullptr;
    }

  private:
    struct TEntry {
      TItem* fItem;
      size_t fPosition;
    };
    void Restart(const void* aList) {
      fFirst.clear();
      fList = aList;
      fIndexed = 0;
      fLast = nullptr;
    }
    const void* fList = nullptr;
    size_t fIndexed = 0;
    const TItem* fLast = nullptr;
    std::unordered_map<std::string, TEntry> fFirst;
  };
  TNameIndex<TAbstractFeatureSetLookup> fLookupNames;
  TNameIndex<TOpenTypeFeature> fFeatureNames;

  template <class F>
  bool CatchEOF(F aParse) {
    try {
      return aParse();
    } catch (const ETokenWalkerEOFException&) {
      fErrors->RaiseEOFError(GetCurrentToken());
    }
  }

  TCompilerData<T>* AttachData(TAbstractFeatureSetObject* aObject, T* aToken, TCompilerDataState aState) {
    if (aObject->fUserData)
      this->RaiseError("Object already has userdata assigned! Assigning it again will cause a memory leak!");
    auto data = std::make_unique<TCompilerData<T>>(KeepToken(aToken), aState, aObject);
    TCompilerData<T>* result = data.get();
    aObject->fUserData = std::move(data);
    return result;
  }

protected:
  // The first lookup and the first feature of exactly that name, as the
  // lists' FindByName answer, through an index of names kept for the parse:
  // a statement that looks a name up costs constant time, not the count of
  // the lookups before it. Items are named before the next look-up.
  TAbstractFeatureSetLookup* LookupByName(const std::string& aName) {
    return fLookupNames.Find(fFeatureSet->fLookups, aName);
  }
  TOpenTypeFeature* FeatureByName(const std::string& aName) {
    return fFeatureNames.Find(fFeatureSet->fFeatures, aName);
  }

  // Where a pair was declared, for the messages of the pair checks.
  virtual T* PairDeclToken(const TGPOSPair& aPair) { return GetCompilerData(&aPair)->fDeclToken; }
  T* RefTokenOf(const TAbstractFeatureSetObject* aObject) const { return GetCompilerData(aObject)->fRefToken; }
  T* DeclTokenOf(const TAbstractFeatureSetObject* aObject) const { return GetCompilerData(aObject)->fDeclToken; }

  void Unreferenced(const T* aToken, const std::string& aMessage) {
    if (fOptions.Contains(TOTLFCompilerOption::loUnreferencedItemIsWarning)) fErrors->RaiseWarning(aToken, aMessage);
    else fErrors->RaiseHint(aToken, aMessage);
  }

  static bool Overlap(const TGlyphClass* a, const TGlyphClass* b) {
    return a && b && a != b && a->OverlapsWith(*b);
  }

  // The two digits of "ss01" or "cv99"; -1 when they are not digits.
  static int TagNumber(const std::string& aTag) {
    if (aTag[2] < '0' || aTag[2] > '9' || aTag[3] < '0' || aTag[3] > '9') return -1;
    return (aTag[2] - '0') * 10 + (aTag[3] - '0');
  }

  void CheckLanguage(TOpenTypeFeatureLanguage& aLanguage) {
    auto* data = dynamic_cast<TCompilerData<T>*>(aLanguage.fUserData.get());
    if (!data || !data->fDeclToken) return;
    std::vector<uint32_t> tags;
    for (TOpenTypeFeature* feature : aLanguage.fFeatures)
      if (std::find(tags.begin(), tags.end(), feature->fTag) == tags.end()) tags.push_back(feature->fTag);
    for (uint32_t tag : tags) {
      std::string names;
      int count = 0;
      for (TOpenTypeFeature* feature : aLanguage.fFeatures)
        if (feature->fTag == tag) {
          names += (count++ ? ", " : "") + feature->fName;
        }
      if (count > 1)
        fErrors->RaiseWarning(data->fDeclToken, "Feature with same feature tag \"%s\" found (%s)",
                              {TTag::FromMemoryOrder(tag).ToString(), names});
    }
  }

  void CheckReverseReferences(TAbstractFeatureSetLookup& aLookup) {
    for (const auto& sub : aLookup.fSubTables->Items()) {
      auto* reverse = dynamic_cast<TGSUBRevChainingContextLookupSub*>(sub.get());
      if (!reverse) continue;
      for (const auto& call : reverse->fRule->fSubstTables.Items())
          if (call->fTable && call->fTable->GetLookupKind() != TLookupKind::lkSingleSubstitution)
            fErrors->RaiseSyntaxError(
                DeclTokenOf(&aLookup),
                "Reverse Chaining Context may only reference GSUB Single Substitution tables, but also refs %s",
                {DisplayLookupName(call->fTable->fName)});
    }
  }

  // aNew takes aOld's name, flags, filter class, compiler data and place
  // everywhere; aOld is deleted.
  void TakeOver(TAbstractFeatureSetLookup& aOld, TAbstractFeatureSetLookup& aNew) {
    aNew.fName = aOld.fName;
    aNew.fFlags = aOld.fFlags;
    aNew.SetFilterClass(aOld.fFilterClass);
    aNew.fUserData = std::move(aOld.fUserData);
    if (auto* data = dynamic_cast<TCompilerData<T>*>(aNew.fUserData.get())) data->fSetObject = &aNew;
    if (fLookup == &aOld) fLookup = &aNew;
    if (fDeferReplacements) {
      // The new lookup was added last: it takes the old one's place in the
      // list, as the exchange and the deletion below would leave it.
      TFeatureSetLookupList& lookups = fFeatureSet->fLookups;
      const int last = lookups.Count() - 1;
      int at = fResolving >= 0 && fResolving < last && lookups[fResolving] == &aOld ? fResolving : -1;
      if (at < 0 && last >= 0 && lookups[last] == &aNew) at = lookups.IndexOf(&aOld);
      if (at >= 0 && at < last && lookups[last] == &aNew) {
        fReplaced.push_back(lookups.ReplaceByLast(at));
        // The copies made by position find the new lookup at the old one's.
        aOld.fId234 = at;
        fReplacements.emplace(&aOld, &aNew);
        fReplacedAny = true;
        return;
      }
      FlushReplacements();
      fReplacedAny = true;
    }
    fFeatureSet->ReplaceLookup(&aOld, &aNew, true, true);
    fFeatureSet->DeleteLookup(&aOld);
  }

  // aNew, just added as the list's last lookup, takes the place of aOld:
  // in a whole-script parse at once in the list and the name index, the
  // references at the end of the parse (FlushReplacements, one walk for
  // all); otherwise (or when aOld's place is not known) at once.
  void ReplaceLookupInParse(TAbstractFeatureSetLookup& aOld, TAbstractFeatureSetLookup& aNew) {
    TFeatureSetLookupList& lookups = fFeatureSet->fLookups;
    const int last = lookups.Count() - 1;
    if (fParseMode == TParseMode::pmFeatureSet && !fDeferReplacements && last >= 0 && lookups[last] == &aNew &&
        aOld.fName == aNew.fName) {
      const int at = fLookupNames.PositionOf(lookups, &aOld);
      if (at >= 0 && at < last && lookups[at] == &aOld) {
        fReplaced.push_back(lookups.ReplaceByLast(at));
        fLookupNames.Replaced(lookups, &aOld, &aNew);
        fReplacements.emplace(&aOld, &aNew);
        return;
      }
    }
    fFeatureSet->ReplaceLookup(&aOld, &aNew, true, true);
    fFeatureSet->DeleteLookup(&aOld);
  }

  // While placeholders are resolved: replacements whose references wait,
  // the replaced lookups kept until then, and the position of the lookup
  // being resolved.
  bool fDeferReplacements = false;
  bool fReplacedAny = false;
  std::unordered_map<const TAbstractFeatureSetLookup*, const TAbstractFeatureSetLookup*> fReplacements;
  std::vector<std::unique_ptr<TAbstractFeatureSetLookup>> fReplaced;
  int fResolving = -1;
};

}  // namespace vf
