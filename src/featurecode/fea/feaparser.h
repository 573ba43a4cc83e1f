// TFEAParser: reads FEA text, as the FEA tokenizer made it, either as a whole
// document into a new feature set or as exactly one lookup block into the
// font's own set. The parser base (featurecode/otlfparserbase.h) frames the
// parse and runs the post-passes; this class reads the statements.
//
// Built so far: the document loop and its dispatch, the languagesystem,
// script and language statements, include files, anonymous blocks (skipped
// with a warning), glyph references, bracketed classes with ranges, named
// class definitions and the rule elements and sequences the rule readers
// use. Statements whose readers are not built yet (feature, lookup,
// markClass, table, anchorDef, valueRecordDef, locationDef, conditionset,
// variation) stop the parse with the located error "\"%s\" is not supported
// yet", never silently.
//
// Limits, so that hostile text costs time and memory in proportion to its
// size and the font's glyph count: include files are regular files of at
// most cMaxFEAIncludeSize bytes, all included text together at most that
// plus twice the compiled text, nested at most cMaxFEAIncludeDepth deep and
// never including a file that is already open on the include chain; the
// glyphs that class bodies, class copies and ranges add count against a
// budget of 64 per byte of text, 64 per glyph of the font and 4M, and a
// range that alone would pass it is refused before it runs. Passing a limit
// is a located error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "featurecode/fea/featokenizer.h"
#include "featurecode/fea/featurelookupprovider.h"
#include "featurecode/otlfparserbase.h"

namespace vf {

class TGlyphClassReferenceList;

inline constexpr int64_t cMaxFEAIncludeSize = int64_t{64} << 20;
inline constexpr int cMaxFEAIncludeDepth = 32;

// One rule element: a glyph's single class, a named or bracketed class, or
// the keyword NULL. A private copy is owned by the element.
struct TFEAElement {
  TGlyphClass* fClass = nullptr;
  std::unique_ptr<TGlyphClass> fOwned;
  bool fNull = false;
};

// The four switches of the element reader.
struct TFEAElementOptions {
  bool fCopy = false;         // private objects instead of the feature set's
  bool fDuplicates = false;   // a bracketed class may hold a glyph twice
  bool fClass0 = false;       // @class0 allowed
  bool fClassRefs = true;     // @name allowed
};

class TFEAParser : public TAbstractOTLFParser<TFEAToken> {
public:
  TFEAParser(TTokenList<TFEAToken>* aTokens, TCompilerOutput<TFEAToken>* aOutput);
  ~TFEAParser() override;

  std::string ClassName() const override { return "TFEAParser"; }

  // The base path of include files: a folder (with or without a trailing
  // separator) or a file in the folder.
  const std::string& FEAPath() const { return fFEAPath; }
  void SetFEAPath(const std::string& aPath) { fFEAPath = aPath; }
  // The font whose tables, axes and masters table, conditionset and
  // variation statements use; nil leaves table blocks without effect.
  TFontContainer* FontContainer() const { return fFontContainer; }
  void SetFontContainer(TFontContainer* aFontContainer);
  // The size of the compiled text in bytes, which the budgets grow with.
  void SetSourceSize(int64_t aBytes) { fSourceSize = aBytes; }
  // Off: an include statement is a located error and no file is opened.
  void SetFollowIncludes(bool aFollow) { fFollowIncludes = aFollow; }

  const TLanguageSystems& LanguageSystems() const { return fLanguageSystems; }

protected:
  bool DoParseFeatureSet(TTokenList<TFEAToken>* aTokens, TOpenTypeFeatureSet* aFeatureSet) override;
  bool DoParseLookup(TTokenList<TFEAToken>* aTokens, TAbstractFeatureSetLookup*& aLookup) override;
  TFEAToken* GetCurrentToken() const override { return fWalker.Pivot(); }
  TGlyphContainer* FindGlyph(const std::string& aName) override;
  void FinalChecks() override;

  TFEAToken* Pivot() const { return fWalker.Pivot(); }
  bool PivotIs(TFEATokenType aType) const { return Pivot()->TokenType() == aType; }
  TFEAToken* PeekToken() const { return fWalker.PeekNextToken(); }
  // Onto the next token; "Unexpected EOF" on the end of the data.
  void Advance() { fWalker.NextCheckEOF(); }
  [[noreturn]] void Unexpected() const { fErrors->RaiseUnExpectError(Pivot()); }
  [[noreturn]] void Error(const std::string& aMessage) const { fErrors->RaiseSyntaxError(Pivot(), aMessage); }
  [[noreturn]] void NotSupportedYet() const;
  // A hint with loUnknownTagIsHint, else a warning.
  void TagNotice(const TFEAToken* aToken, const std::string& aMessage) const;

  // --- statements (the pivot is their first token; they end on their last)
  // One statement at document level.
  virtual void ParseStatement();
  void ParseLanguageSystem();
  void ParseScript();
  void ParseLanguage();
  void ParseInclude();
  void ParseAnonymousBlock();
  // From the pivot before "{" to the ";" after "}" tag on one line.
  void SkipBlock(const std::string& aTag);
  // The next token as a script or language tag.
  uint32_t ReadScriptTag();
  uint32_t ReadLanguageTag();
  // The rule targets of the feature and lookup blocks forget their lookups.
  virtual void ForgetActiveLookups() {}

  // --- glyphs and classes
  static std::string StripEscape(const std::string& aText);
  std::string GetTokenName() const { return StripEscape(Pivot()->Text()); }
  // Not empty; ".notdef", ".null" (after a warning when aWarn) or a name
  // that begins with neither "." nor a digit.
  bool IsValidGlyphName(const std::string& aName, bool aWarn = true) const;
  bool FindGlyphByDefinition(const std::string& aText, TGlyphContainer*& aGlyph) const;
  // The glyph at the pivot (joining hyphenated pieces when that names a
  // glyph, the pivot then on the last piece) and the name used; nil after
  // the not-found report.
  TGlyphContainer* ParseGlyphReference(std::string* aUsedName = nullptr);
  // The glyph's shared single class, or a private one with aCopy.
  bool ParseGlyph(bool aCopy, TFEAElement& aElement);
  std::string ParseClassName();
  // The named class after "@": the pivot is the name (or its quoted text).
  TGlyphClass* ParseClassReference(bool aForceError);
  // The glyphs from after "[" to "]" into aClass.
  void ParseClassBody(TGlyphClass& aClass, bool aEmptyTest, bool aDuplicates);
  bool ParseInlineClass(const TFEAElementOptions& aOptions, TFEAElement& aElement);
  // False when the element did not resolve (reported already); NULL gives
  // true with fNull set.
  bool ParseGlyphOrClass(const TFEAElementOptions& aOptions, TFEAElement& aElement);
  // Elements while the pivot can start one; false when one did not resolve.
  // The pivot ends on the first token after the sequence.
  bool ParseGlyphSequence(TGlyphClassReferenceList& aList, bool aDuplicates);
  void ParseGlyphClassDefinition();
  void ParseMarkClass();
  // A tag of at most four characters from the pivot.
  std::string ParseTag() const;

  // Adds aCount to the glyph work of this parse; a located error once it
  // passes the budget.
  void SpendGlyphWork(int64_t aCount);
  int64_t GlyphWorkBudget() const;

  TFEATokenWalker fWalker;
  TLanguageSystems fLanguageSystems;
  std::string fFEAPath;
  bool fIgnoreTables = true;
  TFontContainer* fFontContainer = nullptr;
  TFEAKeywords fProcessedKeywords;
  // Set by lookupflag; cleared by script statements.
  uint16_t fActiveFlags = 0;
  TGlyphClass* fActiveAttachClass = nullptr;
  TGlyphClass* fActiveFilterClass = nullptr;
  std::unique_ptr<TFeatureLookupProvider> fProvider;

private:
  friend class TFeatureLookupProvider;

  // A range from aFirst to aLast (both resolved) into aClass.
  void AddGlyphRange(TGlyphClass& aClass, const std::string& aFirst, const std::string& aLast, TFEAToken* aToken);
  void AddClassGlyphs(TGlyphClass& aClass, const TGlyphClass& aSource);
  // GetIsUnique of the class, looked at cheaply first.
  static bool HoldsUniqueGlyphs(TGlyphClass& aClass, std::string& aDuplicates);
  void MarkReferenced(TGlyphClass& aClass, TFEAToken* aToken);
  void RenameRedefinedClass(TGlyphClass& aClass, TFEAToken* aNameToken);
  // The path an include name resolves to; an internal error when no
  // candidate exists.
  std::string ResolveInclude(const std::string& aName, const TFEASource* aFrom) const;
  // The text of an include file, checked against the limits.
  std::string ReadIncludeText(const std::string& aPath, const TFEASource* aFrom, TFEAToken* aToken);
  static void RemoveComments(TTokenList<TFEAToken>& aTokens);

  int64_t fSourceSize = 0;
  bool fFollowIncludes = true;
  int64_t fIncludedBytes = 0;
  int64_t fGlyphWork = 0;
  std::vector<std::unique_ptr<TFEASource>> fSources;  // the include files the tokens point to
  std::unordered_map<std::string, int> fRedefinitions;  // the last number a redefined name was given
};

}  // namespace vf
