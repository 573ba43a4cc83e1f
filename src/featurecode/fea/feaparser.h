// TFEAParser: reads FEA text, as the FEA tokenizer made it, either as a whole
// document into a new feature set or as exactly one lookup block into the
// font's own set. The parser base (featurecode/otlfparserbase.h) frames the
// parse and runs the post-passes; this class reads the statements.
//
// Built so far: the document loop and its dispatch, the languagesystem,
// script and language statements, include files, anonymous blocks (skipped
// with a warning), glyph references, bracketed classes with ranges, named
// class definitions and the rule elements and sequences the rule readers
// use (feaglyphs.cpp); numbers, anchors, value records, locations and name
// records, the named anchors, value records and locations, and mark classes
// (feaparservalues.cpp); feature and lookup blocks with lookup references,
// lookupflag, subtable and the aalt feature, and the lookups they prepare
// for rules (feaparserblocks.cpp); the substitution and positioning rules
// (feaparserrules.cpp) and their placing into lookups and subtables
// (feaactivelookup.cpp); the size feature's parameters, stylistic-set names,
// character-variant parameters, condition sets and variation blocks
// (feaparserparams.cpp); and the table blocks (feaparsertables.cpp), whose
// font-wide values are staged with the compilation.
//
// Values and anchors are kept per master. A location names a master of the
// font, which the compilation stages (font/stagedlayoutdata.h) when the font
// has none there yet; one compilation stages at most cMaxFEANewMasters.
//
// Limits, so that hostile text costs time and memory in proportion to its
// size and the font's glyph count: include files are regular files of at
// most cMaxFEAIncludeSize bytes, all included text together at most that
// plus twice the compiled text, nested at most cMaxFEAIncludeDepth deep and
// never including a file that is already open on the include chain; the
// glyphs that class bodies, class copies and ranges add count against a
// budget of 64 per byte of text, 64 per glyph of the font and 4M, and a
// range that alone would pass it is refused before it runs. The entries
// the rules expand to (the product of their class sizes) count against a
// second budget of the same size. Passing a limit is a located error.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "featurecode/fea/aaltgroups.h"
#include "featurecode/fea/activelookupdata.h"
#include "featurecode/fea/feaconditions.h"
#include "featurecode/fea/featablevalues.h"
#include "featurecode/fea/feavalues.h"
#include "featurecode/fea/featokenizer.h"
#include "featurecode/fea/featurelookupprovider.h"
#include "featurecode/otlfparserbase.h"
#include "foundation/flathashindex.h"
#include "variation/dslocation.h"

namespace vf {

class TAxisValue;
class TContextRule;
class TFontMaster;
class TGlyphClassReferenceList;
class TGPOSPair;
class TGPOSSingle;
class TGSUBSimpleItem;
class TNameInfoList;
class TVariationAxis;

inline constexpr int64_t cMaxFEAIncludeSize = int64_t{64} << 20;
inline constexpr int cMaxFEAIncludeDepth = 32;
// The masters one compilation may add to the font through its locations.
inline constexpr int cMaxFEANewMasters = 64;
inline constexpr const char* kFEAObsoletePlatform =
    "Ignoring obsolete name platform; only Windows platform (3) is used";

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
  // aTokens as a TFEATokenizer without comments made them (the compiler's).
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
  const TAnchorDefs& AnchorDefs() const { return fAnchorDefs; }
  const TValueRecordDefs& ValueRecordDefs() const { return fValueRecordDefs; }
  const TDSLocations& LocationDefs() const { return fLocationDefs; }

protected:
  bool DoParseFeatureSet(TTokenList<TFEAToken>* aTokens, TOpenTypeFeatureSet* aFeatureSet) override;
  bool DoParseLookup(TTokenList<TFEAToken>* aTokens, TAbstractFeatureSetLookup*& aLookup) override;
  TFEAToken* GetCurrentToken() const override { return fWalker.Pivot(); }
  // While the tokens are read as they are parsed, a copy that the list keeps
  // until it is cleared; the token itself otherwise.
  TFEAToken* KeepToken(TFEAToken* aToken) override;
  // A pair's token comes from fPairTokens: pairs carry no compiler data.
  TFEAToken* PairDeclToken(const TGPOSPair& aPair) override;
  // Between two statements (the pivot on the last token of the one before):
  // the tokens before the pivot are freed when the list is read as it is
  // parsed. Only kept copies may be held across it.
  void ReleaseTokens();
  TGlyphContainer* FindGlyph(const std::string& aName) override;
  void FinalChecks() override;

  TFEAToken* Pivot() const { return fWalker.Pivot(); }
  bool PivotIs(TFEATokenType aType) const { return Pivot()->TokenType() == aType; }
  TFEAToken* PeekToken() const { return fWalker.PeekNextToken(); }
  // Onto the next token; "Unexpected EOF" on the end of the data.
  void Advance() { fWalker.NextCheckEOF(); }
  [[noreturn]] void Unexpected() const { fErrors->RaiseUnExpectError(Pivot()); }
  [[noreturn]] void Error(const std::string& aMessage) const { fErrors->RaiseSyntaxError(Pivot(), aMessage); }
  // A hint with loUnknownTagIsHint, else a warning.
  void TagNotice(const TFEAToken* aToken, const std::string& aMessage) const;

  // --- statements (the pivot is their first token; they end on their last)
  // One statement at document level.
  virtual void ParseStatement();
  void ParseLanguageSystem();
  // The language system of a languagesystem statement at aToken.
  void RegisterLanguageSystem(TFEAToken* aToken, uint32_t aScriptTag, uint32_t aLanguageTag,
                              const std::string& aScriptText, const std::string& aLanguageText);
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
  void ForgetActiveLookups();
  // The active lookup flags and classes cleared.
  void ClearActiveFlags();

  // --- glyphs and classes
  static std::string StripEscape(std::string_view aText);
  // The text without the backslash that may escape it.
  static std::string_view StripEscapeView(std::string_view aText) {
    return !aText.empty() && aText[0] == '\\' ? aText.substr(1) : aText;
  }
  std::string GetTokenName() const { return StripEscape(Pivot()->Text()); }
  // Not empty; ".notdef", ".null" (after a warning when aWarn) or a name
  // that begins with neither "." nor a digit.
  bool IsValidGlyphName(std::string_view aName, bool aWarn = true) const;
  // The glyph a name or code point notation stands for in the font; a text
  // found once is found again from the parser's own index.
  bool FindGlyphByDefinition(std::string_view aText, TGlyphContainer*& aGlyph);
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
  // The same as a private copy, a glyph allowed twice.
  bool ParseElementCopy(TFEAElement& aElement);
  // Elements while the pivot can start one; false when one did not resolve.
  // The pivot ends on the first token after the sequence. aCount, when
  // given, receives the number of elements the text holds, resolved or not.
  bool ParseGlyphSequence(TGlyphClassReferenceList& aList, bool aDuplicates, int* aCount = nullptr);
  void ParseGlyphClassDefinition();
  void ParseMarkClass();
  // A tag of at most four characters from the pivot.
  std::string ParseTag() const;

  // --- numbers, anchors, value records, locations, names (feaparservalues.cpp)
  // The pivot's text begins with "-" or a digit.
  bool IsNumberStart() const;
  // "(", a dash without a blank after it, or a digit.
  bool IsValueStart() const;
  // A signed decimal integer from the pivot on: a dash without a blank
  // after it makes it negative, "$name" is 0 after a warning; the pivot
  // ends on the number.
  int32_t ParseSignedValue(int32_t aMin, int32_t aMax);
  int16_t ParseInteger() { return static_cast<int16_t>(ParseSignedValue(-32768, 32767)); }
  // An unsigned number: "0x" hexadecimal, a leading "0" octal, else
  // decimal; the pivot moves past it.
  uint32_t ParseNumber(uint32_t aMin, uint32_t aMax);
  // A decimal number with "." as the separator from the pivot on: a dash
  // without a blank after it negates it; the pivot ends on the number.
  double ParseDecimalNumber();
  // The same, with a warning (the value kept) outside aLower..aUpper.
  double ParseBoundedNumber(double aLower, double aUpper);
  // A size in decipoints at the pivot: "10.0" is ten times the point size
  // (rounded, halves to even), "100" decipoints as written.
  uint16_t ParseDecipoints();
  // A code point at the pivot, decimal or "0x" hexadecimal.
  uint32_t ParseCodePoint();
  // "<anchor ...>" from "<" to ">".
  void ParseAnchor(TVarAnchorLayers& aLayers);
  // The inside of an anchor; NULL and named anchors only when aNamedAllowed.
  void ParseAnchorContent(TVarAnchorLayers& aLayers, bool aNamedAllowed);
  // X and Y, plain or per location; X alone with aXOnly.
  void ParseAnchorCoordinates(TVarAnchorLayers& aLayers, bool aXOnly);
  void ParseAnchorDef();
  // A value record in any form, from its first token to its last.
  void ParseValueRecord(TGPOSValueLayers& aValues);
  void ParseValueRecordDef();
  // "tag=value unit, ..." from the first tag to the last value.
  std::unique_ptr<TDSLocation> ParseLocation();
  void ParseLocationDef();
  // The named location at the pivot.
  TDSLocation& FindLocation();
  // The metric value of a table statement, from the pivot on the
  // statement's name to its ";": a plain integer for every master (the
  // staged ones too), or "(" items ")" per location. aStore receives each
  // master and its value, in the text's order; it is not called while
  // tables are ignored (no font container), and no master is named then.
  void ParseMetricValue(const std::function<void(TFontMaster&, int16_t)>& aStore);
  // One axis value with its unit suffix from the pivot on (the tag of the
  // result stays empty).
  TAxisValue ParseAxisValue();
  // The master a location names: the font's, or one staged for the font.
  TFontMaster* MasterAt(const TDSLocation& aLocation, const TFEAToken* aToken);
  TFontMaster* DefaultMaster() const;
  // Empty value and anchor lists over the compiled set's font.
  std::unique_ptr<TGPOSValueLayers> NewValueLayers() const;
  std::unique_ptr<TVarAnchorLayers> NewAnchorLayers();
  // Where anchors of glyphs go: the staging store, else the font's own.
  TGlyphAnchors& AnchorStore() const;
  // The numbers and text of a name record, from the pivot after its name
  // id to the ";".
  void ParseNameRecord(TFEANameRecord& aRecord);
  // From the pivot on the keyword before a name record to its ";": false,
  // after the obsolete-platform warning, for a record of a platform other
  // than 3.
  bool ParseWindowsName(TFEANameRecord& aRecord);
  // A quoted name string with its four-digit escapes decoded.
  std::string ParseNameString(uint32_t aPlatform);
  // The anchor of one glyph's mark or base side (component aComponent)
  // stored; a second anchor warns unless it equals the first and aQuiet.
  void SetGlyphAnchor(TGlyphContainer* aGlyph, TAnchorClass* aAnchorClass, bool aMark, int32_t aComponent,
                      const TVarAnchorLayers& aLayers, bool aQuiet);

  // --- feature and lookup blocks (feaparserblocks.cpp)
  void ParseFeatureBlock();
  // The statements of a feature (or variation) body, from the pivot after
  // "{" to the closing "}".
  void ParseFeatureBody(bool aVariation);
  // One statement of a feature body at the pivot.
  void ParseFeatureStatement(bool aVariation);
  void ParseAaltBody(TFEAToken* aTagToken);
  void ParseAaltRule();
  // The identifier statements of a feature body: featureNames and
  // cvParameters blocks of the features that take them.
  void ParseFeatureIdentifier(uint32_t aFeatureTag);
  // A lookup block or, with ";" after the label, a lookup reference.
  void ParseLookupBlock();

  // --- feature parameters, condition sets, variations (feaparserparams.cpp)
  // The font whose axes conditions and STAT values name.
  TFontContainer* AxisFont() const;
  TVariationAxis* FindAxis(const std::string& aTag) const;
  // The parameter record of that name, made with its type when missing; it
  // becomes the current block's record.
  TFeatureParam& FeatureParamFor(TFEAToken* aToken, const std::string& aName, TFeatureParamType aType);
  // After a block's "}" (the pivot): its ";", or a warning and the token
  // left for the next statement.
  void ExpectBlockEnd(const char* aWhat);
  // From the pivot after "{" of the size feature to its "}".
  void ParseSizeBody(TFEAToken* aTagToken);
  // "{" name statements "}" from the pivot before "{"; platform 3 names go
  // to aNames with aNameId.
  void ParseNamesBlock(TNameInfoList& aNames, int32_t aNameId);
  void ParseFeatureNames(uint32_t aFeatureTag);
  void ParseCVParameters(uint32_t aFeatureTag);
  void ParseConditionSet();
  void ParseVariation();

  // --- table blocks (feaparsertables.cpp)
  void ParseTable();
  // Table values are staged for the font only with a font container and a
  // staging store.
  bool StoresTables() const { return !fIgnoreTables && fStaged; }
  void StageFontValue(const std::string& aKey, std::function<void(TFontContainer&)> aApply);
  TFEATableStaging& TableStaging();
  // After a statement's last token (the pivot): its ";", or a warning and
  // the token left for the next statement.
  void ExpectStatementEnd(const char* aWhat);
  // One statement of a table body at the pivot; aTable is the tag.
  void ParseHeadStatement(const std::string& aTable);
  void ParseMetricStatement(const std::string& aTable);
  void ParseNameStatement(const std::string& aTable);
  void ParseOS2Statement(const std::string& aTable);
  void ParseGDEFStatement(const std::string& aTable);
  void ParseSTATStatement(const std::string& aTable);
  // A name id at the pivot: "0x" hexadecimal, a leading "0" octal, else
  // decimal, 0..65535; the pivot moves past it.
  int32_t ParseNameId();
  void ParseGlyphClassDef();
  void ParseLigatureCarets();
  void BeginSTAT();
  void ParseSTATNames(TFEANames& aNames);
  TFEATableStaging::TElided* ElidedStaging();
  void ParseSTATAxisValue();
  void ParseLookupFlag();
  void ParseSubtable();
  // A statement that feature and lookup bodies share (class definitions,
  // named values, mark classes, include, lookupflag, subtable and the
  // rules); false, with the pivot unmoved, for any other.
  bool ParseBlockStatement();
  // The substitution and positioning rules (feaparserrules.cpp).
  // aStatement is the rule's first token (enum, ignore, pos, rsub, sub and
  // their long forms); the pivot is on it, after ignore on the pos or sub
  // keyword that follows. A rule ends with the pivot on its ";".
  virtual void ParseRule(TFEAToken* aStatement);
  void ParseSubstitution();
  // After "from": the alternates of the one element of aInput.
  std::unique_ptr<TGSUBSimpleItem> ParseAlternates(const TGlyphClassReferenceList& aInput);
  // From the first "'" of a substitution; aSequence was read before it.
  void ParseContextSubstitution(const TGlyphClassReferenceList& aSequence, bool aComplete);
  void ParseIgnore(TLookupContextType aTable);
  void ParseReverseSubstitution();
  void ParsePosition();
  void ParseEnumPosition();
  void ParsePairOrSingle(TFEAToken* aKeywordToken, bool aEnumerated);
  // From the first "'" of a positioning rule.
  void ParseContextPosition(const TGlyphClassReferenceList& aSequence, bool aComplete);
  void ParseCursive();
  void ParseMarkAttachment(TFEAToken* aKeywordToken);
  // A context rule over aSequence: its last element the first input, the
  // elements before it the backtrack (nearest first).
  std::unique_ptr<TContextRule> NewContextRule(const TGlyphClassReferenceList& aSequence, TFEAToken* aToken,
                                               bool aComplete);
  // A lookup reference inside a contextual rule, checked against the table.
  TAbstractFeatureSetLookup* ParseContextLookupReference(TLookupContextType aTable);

  // --- placing rules into lookups (feaactivelookup.cpp)
  // Each makes sure aData's current subtable is of the kind the rule needs,
  // else prepares a new lookup of that kind; aToken is the rule's token.
  void ForceSimpleLookup(TActiveLookupData& aData, const TGSUBSimpleItem& aEntry, TFEAToken* aToken);
  void ForceContextLookup(TActiveLookupData& aData, TLookupContextType aTable, TFEAToken* aToken);
  void ForceReverseLookup(TActiveLookupData& aData, TFEAToken* aToken);
  void ForceSingleLookup(TActiveLookupData& aData, TFEAToken* aToken);
  // The pair subtable of aData, prepared when there is none.
  TGPOSPairLookupSub* ForcePairLookup(TActiveLookupData& aData, TFEAToken* aToken);
  void ForceCursiveLookup(TActiveLookupData& aData, TFEAToken* aToken);
  void ForceMarkToBaseLookup(TActiveLookupData& aData, TFEAToken* aToken);
  void ForceMarkToLigatureLookup(TActiveLookupData& aData, TFEAToken* aToken);
  void ForceMarkToMarkLookup(TActiveLookupData& aData, TFEAToken* aToken);
  // A new lookup for a rule: in a named lookup block that already has its
  // lookup, a rule of another kind is refused.
  void PrepareRuleLookup(TActiveLookupData& aData, std::unique_ptr<TAbstractFeatureSetLookup> aLookup,
                         TFEAToken* aToken);
  void AddSimple(TFEAToken* aToken, std::unique_ptr<TGSUBSimpleItem> aEntry);
  // The entry added to the helper lookups; the lookup that performs it.
  TAbstractFeatureSetLookup* AddHelperSimple(TFEAToken* aToken, std::unique_ptr<TGSUBSimpleItem> aEntry);
  void AddContextRule(std::unique_ptr<TContextRule> aRule, TLookupContextType aTable, TFEAToken* aToken);
  void AddContextRuleWithStatements(std::unique_ptr<TContextRule> aRule, TLookupContextType aTable,
                                    TFEAToken* aToken);
  void AppendMarkedOrLookAhead(TContextRule& aRule, TGlyphClassReferenceList& aSequence);
  void AddSingle(TFEAToken* aToken, TGlyphClass* aClass, const TGPOSValueLayers& aValues);
  // The value added to the helper lookups; the lookup that applies it.
  TAbstractFeatureSetLookup* AddHelperSingle(TFEAToken* aToken, TGlyphClass* aClass, const TGPOSValueLayers& aValues);
  // The pair's values are taken from aFirstValues and aSecondValues, which
  // may be left empty.
  void AddPair(TFEAToken* aToken, TGlyphClass* aFirst, TGlyphClass* aSecond, TGPOSValueLayers& aFirstValues,
               TGPOSValueLayers& aSecondValues, bool aEnumerated);
  TEntryFitValue HasSimpleInputConflict(const TActiveLookupData& aData, const TGSUBSimpleItem& aEntry) const;
  TEntryFitValue HasMarkToConflict(const TActiveLookupData& aData, const TGlyphClass& aMark) const;
  // Counts the entries a rule expands to against the budget of the parse.
  void SpendRuleEntries(const TGlyphClassReferenceList& aClasses, TFEAToken* aToken);
  // The next token as a feature tag.
  uint32_t ReadFeatureTag();
  // The temporary name of an in-line lookup just added to the feature set.
  std::string InlineLookupName() const;
  // A new lookup for aData: its subtable closed, the lookup added with the
  // active flags and filter class, named by the block label (else with a
  // temporary in-line name), its first subtable started, attached to the
  // current feature unless aData is in context.
  TAbstractFeatureSetLookup* PrepareLookup(TActiveLookupData& aData, std::unique_ptr<TAbstractFeatureSetLookup> aLookup,
                                           TFEAToken* aRuleToken);
  void StartSubtable(TActiveLookupData& aData, TFEAToken* aHintToken);
  void CloseSubtable(TActiveLookupData& aData);
  void AddToLookupOrder(const TAbstractFeatureSetLookup& aLookup);
  // After a label "lookup": the lookup of that name (a lookup reference in
  // a rule); "lookup \"%s\" is not declared" when there is none.
  TAbstractFeatureSetLookup* ParseLookupReference();
  // The aalt feature's single and alternate lookups filled and attached.
  void AssembleAalt();
  bool InNamedLookup() const { return fActiveLookup.fLookupToken != nullptr; }
  // False for a lookup a reference attaches to no feature: the placeholder
  // of an empty lookup block, or a contextual lookup whose table is not
  // known yet.
  static bool Attachable(const TAbstractFeatureSetLookup& aLookup);
  // Inside a lookup block (named, or the single lookup being compiled).
  bool fInLookupBlock = false;
  // Inside a variation block's body, which declares no language systems.
  bool fInVariation = false;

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
  TActiveLookupData fActiveLookup{false};
  TActiveLookupData fHelperLookup{true};
  TAnchorDefs fAnchorDefs;
  TValueRecordDefs fValueRecordDefs;
  TDSLocations fLocationDefs;
  TConditionSets fConditionSets;
  std::unique_ptr<TFEATableStaging> fTableStaging;
  // The aalt block: the features it names, the groups it collects, its
  // feature and its two lookups.
  std::vector<uint32_t> fAaltFeatures;
  TAaltGroups fAaltGroups;
  TOpenTypeFeature* fOpenTypeFeatureAalt = nullptr;
  TAbstractFeatureSetLookup* fLookupAaltSingle = nullptr;
  TAbstractFeatureSetLookup* fLookupAaltAlternate = nullptr;
  TAbstractFeatureSetLookupSub* fLookupAaltSingleSub = nullptr;
  TAbstractFeatureSetLookupSub* fLookupAaltAlternateSub = nullptr;
  TFEAToken* fAaltToken = nullptr;
  // The first lookup prepared in the current lookup block.
  TAbstractFeatureSetLookup* fBlockLookup = nullptr;
  // The names in the lookup order list.
  std::unordered_set<std::string> fLookupOrderNames;

  // What the duplicate and overlap tests of one subtable look up, so that a
  // rule costs constant time beside the entries of real classes: entries
  // of single-glyph classes by their classes, the others listed in order.
  struct TSubtableIndex {
    // The key of a pair of classes in fGlyphPairs. Addresses share their
    // low bits: mixed, so that the slots spread.
    static uint64_t PairKey(const TGlyphClass* aFirst, const TGlyphClass* aSecond) {
      uint64_t h = reinterpret_cast<uintptr_t>(aFirst) * 0x9E3779B97F4A7C15ull;
      h ^= reinterpret_cast<uintptr_t>(aSecond) + (h >> 29);
      h *= 0xBF58476D1CE4E5B9ull;
      return h ^ (h >> 32);
    }
    // A pair's PairKey, from its classes (defined where the index is used).
    struct TPairKeyOf {
      uint64_t operator()(const TGPOSPair& aPair) const;
    };
    // The first pair of each two single-glyph classes, by PairKey; a flat
    // table of the pairs alone, as a kerning file adds one entry per pair.
    TFlatHashIndex<const TGPOSPair, TPairKeyOf> fGlyphPairs;
    // While the glyph pairs come in strictly rising order of their glyph
    // indexes none can equal an earlier one: they wait here, outside the
    // table, until a pair breaks the order (a kerning file sorted by glyphs
    // never builds the table).
    std::vector<const TGPOSPair*> fRisingGlyphPairs;
    uint64_t fLastGlyphOrder = 0;
    bool fGlyphPairsRising = true;
    // The first pair of the two single-glyph classes; nil when there is none.
    // aOrder is the order of the two classes by their glyph indexes (read
    // only while the pairs rise).
    const TGPOSPair* FindGlyphPair(const TGlyphClass* aFirst, const TGlyphClass* aSecond, uint64_t aOrder);
    // aPair, of the two classes, is the first of them: FindGlyphPair
    // answered nil for them.
    void AddGlyphPair(const TGlyphClass* aFirst, const TGlyphClass* aSecond, const TGPOSPair* aPair, uint64_t aOrder);
    // The waiting glyph pairs into the table; the order no longer counts.
    void IndexRisingGlyphPairs();
    std::vector<const TGPOSPair*> fClassPairs;
    // The duplicate test over fClassPairs; the overlap tests of a glyph pair
    // over fClassPairs, and of a class pair over all pairs of the subtable.
    TPairMatchIndex fClassPairMatches;
    TPairOverlapIndex fClassPairOverlaps;
    TPairOverlapIndex fPairOverlaps;
    std::unordered_map<const TGlyphClass*, const TGPOSSingle*> fGlyphSingles;
    std::vector<const TGPOSSingle*> fClassSingles;
    std::unordered_set<const TGlyphClass*> fBases;
  };
  // A rule asks for its subtable's index a few times: the last answer is
  // remembered (the map's entries stay where they are until erased).
  TSubtableIndex& IndexOf(const TAbstractFeatureSetLookupSub* aSub) {
    if (aSub != fIndexedSub || !fIndexed) {
      fIndexed = &fSubtableIndex[aSub];
      fIndexedSub = aSub;
    }
    return *fIndexed;
  }
  void EraseIndexOf(const TAbstractFeatureSetLookupSub* aSub) {
    fSubtableIndex.erase(aSub);
    fIndexed = nullptr;
    fIndexedSub = nullptr;
  }
  std::unordered_map<const TAbstractFeatureSetLookupSub*, TSubtableIndex> fSubtableIndex;
  const TAbstractFeatureSetLookupSub* fIndexedSub = nullptr;
  TSubtableIndex* fIndexed = nullptr;
  // The entries the rules expanded to so far, against GlyphWorkBudget.
  int64_t fRuleEntries = 0;

private:
  friend class TFeatureLookupProvider;

  // A range from aFirst to aLast (both resolved) onto aGlyphs.
  void AddGlyphRange(std::vector<TGlyphContainer*>& aGlyphs, const std::string& aFirst, const std::string& aLast,
                     TFEAToken* aToken);
  void AddClassGlyphs(std::vector<TGlyphContainer*>& aGlyphs, const TGlyphClass& aSource);
  // GetIsUnique of the class, looked at cheaply first.
  static bool HoldsUniqueGlyphs(TGlyphClass& aClass, std::string& aDuplicates);
  void MarkReferenced(TGlyphClass& aClass, TFEAToken* aToken);
  // The anchor coordinate of aMaster's layer.
  void SetAnchorCoordinate(TVarAnchorLayers& aLayers, TFontMaster* aMaster, bool aY, int16_t aValue);
  // One per-location item's value: an integer or the four-value form.
  void ParseMasterValue(TGPOSValueLayers& aValues, TFontMaster* aMaster, bool aVertical);
  // The four values of "<" ... ">" after "<", for aMaster alone or (nil)
  // with per-location components.
  void ParseFourValues(TGPOSValueLayers& aValues, TFontMaster* aMaster);
  bool VerticalFeature() const;
  // From "{" of a lookup block to its ";".
  void ParseLookupBody(TFEAToken* aLabelToken, const std::string& aLabel);
  void ParseLookupStatement();
  // The class after UseMarkFilteringSet or MarkAttachmentType; nil when a
  // bracketed class kept no glyph.
  TGlyphClass* ParseLookupFlagClass();
  // One of the aalt feature's lookups, with its subtable.
  TAbstractFeatureSetLookup* NewAaltLookup(std::unique_ptr<TAbstractFeatureSetLookup> aLookup, TFEAToken* aTagToken,
                                           TAbstractFeatureSetLookupSub*& aSub);
  void RenameRedefinedClass(TGlyphClass& aClass, TFEAToken* aNameToken);
  // The path an include name resolves to; an internal error when no
  // candidate exists.
  std::string ResolveInclude(const std::string& aName, const TFEASource* aFrom) const;
  // The text of an include file, checked against the limits.
  std::string ReadIncludeText(const std::string& aPath, const TFEASource* aFrom, TFEAToken* aToken);

  int64_t fSourceSize = 0;
  bool fFollowIncludes = true;
  // The last token KeepToken copied and its copy; forgotten at every
  // release, as a freed token's address comes again.
  const TFEAToken* fKeptFrom = nullptr;
  TFEAToken* fKept = nullptr;
  int64_t fIncludedBytes = 0;
  int64_t fGlyphWork = 0;
  std::vector<TGlyphContainer*> fBodyGlyphs;  // the class body being read
  // The texts the font's glyph look-up answered during this parse, with
  // their glyphs, for the font fFoundFont.
  struct TFoundGlyph {
    std::string fText;
    TGlyphContainer* fGlyph;
    // The glyph's single-glyph class as ForceByGlyph answered while the
    // class list's look-up epoch was fSingleEpoch.
    mutable TGlyphClass* fSingle = nullptr;
    mutable uint64_t fSingleEpoch = 0;
  };
  // The entry of the last glyph FindGlyphByDefinition found.
  const TFoundGlyph* fLastFound = nullptr;
  // ForceByGlyph of the feature set's classes, remembered for the glyphs
  // the parse found by their texts.
  TGlyphClass* SingleClassOf(TGlyphContainer* aGlyph);
  static uint64_t FoundGlyphKey(std::string_view aText);
  std::deque<TFoundGlyph> fFoundGlyphs;  // never moved: the index points at them
  TFlatHashIndex<const TFoundGlyph> fFoundGlyphIndex;
  const TFontContainer* fFoundFont = nullptr;
  // The glyph sequence of a pair or single rule, reused from rule to rule
  // while no other rule of that kind is being read.
  std::unique_ptr<TGlyphClassReferenceList> fPairSequence;
  bool fPairSequenceInUse = false;
  // Where each pair of the parse was declared, in the order the pairs were
  // made: a kerning file makes one a rule, and only the warnings of the pair
  // checks look one up, through fPairTokenIndex (positions in fPairTokens),
  // which holds the first fPairTokensIndexed of them. The keyword token of
  // a list read as it is parsed is kept as its place and keyword alone and
  // made again, a kept copy, when a warning asks for it; any other token is
  // kept at once.
  struct TPairToken {
    const TGPOSPair* fPair;
    TFEAToken* fToken;  // kept, or nil until made again
    const TFEASource* fSource;
    int32_t fLine;
    uint32_t fCol;
    TFEAKeyword fKeyword;
  };
  std::deque<TPairToken> fPairTokens;  // never moved as it grows
  std::unordered_map<const TGPOSPair*, size_t> fPairTokenIndex;
  size_t fPairTokensIndexed = 0;
  void RememberPairToken(const TGPOSPair* aPair, TFEAToken* aToken);
  void ClearPairTokens();
  std::vector<std::unique_ptr<TFEASource>> fSources;  // the include files the tokens point to
  std::unordered_map<std::string, int> fRedefinitions;  // the last number a redefined name was given
  // The glyphs of each mark class, for adding glyphs once each.
  std::unordered_map<const TGlyphClass*, std::unordered_set<const TGlyphContainer*>> fMarkClassGlyphs;
};

}  // namespace vf
