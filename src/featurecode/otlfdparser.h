// TOTLFDParser: reads an OTLFD text (the program's own layout description
// language) into a feature set: scripts with their language systems and
// feature references, features with their lookup references, named glyph
// classes, and lookups with substitution, single and pair positioning and
// context rules. In single-lookup mode the text is exactly one lookup
// declaration.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "featurecode/otlfdtokenizer.h"
#include "featurecode/otlfparserbase.h"
#include "fontdata/namerecords.h"
#include "layout/featureparams.h"

namespace vf {

class TAnchorClass;
class TContextRule;
class TGlyphAnchors;
class TGPOSMarkToXXXLookup;
class TGPOSPairLookupSub;
class TGPOSSingle;
class TGPOSSingleLookupSub;

class TOTLFDParser : public TAbstractOTLFParser<TOTLFDToken> {
public:
  TOTLFDParser(TTokenList<TOTLFDToken>* aTokens, TCompilerOutput<TOTLFDToken>* aOutput);

  std::string ClassName() const override { return "TOTLFDParser"; }

protected:
  bool DoParseLookup(TTokenList<TOTLFDToken>* aTokens, TAbstractFeatureSetLookup*& aLookup) override;
  bool DoParseFeatureSet(TTokenList<TOTLFDToken>* aTokens, TOpenTypeFeatureSet* aFeatureSet) override;
  TOTLFDToken* GetCurrentToken() const override { return fWalker.Pivot(); }
  TGlyphContainer* FindGlyph(const std::string& aName) override;

private:
  struct TLookupFlags {
    uint16_t fFlags = 0;
    TGlyphClass* fFilterClass = nullptr;
  };

  TOTLFDToken* Pivot() const { return fWalker.Pivot(); }
  bool PivotIs(TOTLFTokenType aType) const { return Pivot()->TokenType() == aType; }
  bool PivotIsKeyword(TOTLFKeyword aKeyword) const { return Pivot()->IsKeyword(aKeyword); }
  TOTLFDToken* PeekToken() const;
  void Advance() { fWalker.NextCheckEOF(); }
  void Expect(TOTLFTokenType aType) const { fWalker.CheckPivotType(aType); }
  void Expect(TOTLFTokenType aType, const std::string& aText) const { fWalker.CheckPivotType(aType, aText); }
  void ExpectKeyword(TOTLFKeyword aKeyword) const { fWalker.CheckPivotKeyword(aKeyword); }
  [[noreturn]] void Unexpected() const { fErrors->RaiseUnExpectError(Pivot()); }
  [[noreturn]] void Error(const std::string& aMessage) const { fErrors->RaiseSyntaxError(Pivot(), aMessage); }
  void WarnOrHint(const TOTLFDToken* aToken, const std::string& aMessage) const;

  // Moves onto the name after the pivot; quoted text becomes an identifier.
  // True when the name was quoted.
  bool ReadName();
  int32_t ReadNumber(int32_t aMin, int32_t aMax);
  std::string ReadGlyphReference();
  TGlyphClass* ReadClassReference(bool aInBody);
  // aClass0: the built-in class 0 may stand here (in the sequences of a
  // context rule, where it holds the glyphs in none of the rule's classes).
  TGlyphClass* ReadElement(bool aClass0 = false);
  // Elements while the next token can start one; false when one resolved to nothing.
  bool ReadSequence(TGlyphClassReferenceList& aList);
  uint32_t ReadTag(const char* aKindText);

  void ParseStatement();
  void ParseScript();
  void ParseLanguage(TOpenTypeFeatureScript& aScript);
  void ParseFeatureReference(TOpenTypeFeatureLanguage& aLanguage);
  void ParseFeature();
  void ParseLookupReference(TOpenTypeFeature& aFeature);
  void ParseFeatureParamsReference(TOpenTypeFeature& aFeature);
  void ParseFeatureParams();
  void ParseSizeParams(TFeatureParamOpticalSize& aParams);
  void ParseCharacterVariantParams(TCharacterVariant& aParams);
  // "name" language-id text ";"; the pivot ends after the ";".
  void ParseNameEntry(TNameInfoList& aNames, int32_t aNameId);
  // "{" name entries "}"; the pivot ends after the "}".
  void ParseNameEntries(TNameInfoList& aNames, int32_t aNameId);
  void ParseClass();
  void ParseClassEntries(TGlyphClass& aClass);
  void ParseLookupDeclaration();
  TLookupFlags ParseLookupFlags();
  void ParseLookupBody(TOTLFDToken* aNameToken, const TLookupFlags& aFlags);
  void ParseOption();
  template <class L>
  L* PrepareLookup(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken, const TLookupFlags& aFlags);
  void SetDeclToken(TAbstractFeatureSetObject& aObject, TOTLFDToken* aToken);
  void SetRefToken(TAbstractFeatureSetObject& aObject, TOTLFDToken* aToken, bool aAlways);

  void ParseSubstitutionSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken,
                                 const TLookupFlags& aFlags, const std::string& aSection);
  void ParsePositionSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken, const TLookupFlags& aFlags,
                             const std::string& aSection);
  // What a positioning run has seen, so that the checks against earlier
  // items of the subtable need not compare every pair of single glyphs.
  struct TPairKeyHash {
    size_t operator()(const std::pair<const TGlyphClass*, const TGlyphClass*>& aKey) const {
      return std::hash<const void*>()(aKey.first) * 31 + std::hash<const void*>()(aKey.second);
    }
  };
  struct TPositionRun {
    std::unordered_set<const TGlyphClass*> fSingles;
    std::unordered_set<std::pair<const TGlyphClass*, const TGlyphClass*>, TPairKeyHash> fSinglePairs;
    std::vector<const TGPOSPair*> fClassPairs;  // pairs with a class of more than one glyph
    // The duplicate and overlap tests over fClassPairs (of a glyph pair) and
    // over all pairs of the subtable (of a class pair).
    TPairMatchIndex fClassPairMatches, fPairMatches;
    TPairOverlapIndex fClassPairOverlaps, fPairOverlaps;
    std::vector<const TGPOSSingle*> fClassSingles;
  };
  void ParseSingleItem(TGPOSSingleLookupSub& aSub, TPositionRun& aRun);
  void ParsePairItem(TGPOSPairLookupSub& aSub, TPositionRun& aRun);
  void ParseValueRecord(TOTGPOSValue& aValue);
  void ParseContextSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken, const TLookupFlags& aFlags,
                            const std::string& aSection);
  void ReadContextSequence(TGlyphClassReferenceList& aList, TOTLFTokenType aEnd, bool aAtFront, bool aClass0);
  // A mark-attachment run: one subtable of mark sets sharing one base class.
  struct TMarkRun;
  void ParseMarkSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken, const TLookupFlags& aFlags);
  void ParseMarkGlyphs(TMarkRun& aRun, TAnchorClass* aAnchorClass);
  void ParseMarkBases(TMarkRun& aRun, TAnchorClass* aAnchorClass, bool aFirstSet);
  void ParseCursiveSubtable(TAbstractFeatureSetLookup*& aLookup, TOTLFDToken* aNameToken, const TLookupFlags& aFlags);
  // After "pos", "mark" or "cursive": moves onto the glyph reference (one
  // stray token is passed over) and resolves it.
  TGlyphContainer* ReadAttachmentGlyph();
  // The anchor value after the pivot into the glyph's anchor (nothing stored
  // for a missing glyph); the pivot ends on the token after the value.
  void ParseAnchor(TGlyphContainer* aGlyph, TAnchorClass* aAnchorClass, bool aMark, int32_t aComponent);
  // A run's class in its final form: the single class of a lone glyph, or
  // the registered class, named for its side when new; nullptr when empty.
  TGlyphClass* RegisterRunClass(std::unique_ptr<TGlyphClass> aClass, bool aM2B, bool aBase, TOTLFDToken* aToken);
  TGlyphAnchors& AnchorStore() const;
  void RemoveEmptyClasses();
  TFontMaster* DefaultMaster() const;

  TOTLFDTokenWalker fWalker;
  uint16_t fSubOptions = 0;  // bit 2: PairPosFormat1 for the next pair subtable
  bool fContextIncomplete = false;
};

}  // namespace vf
