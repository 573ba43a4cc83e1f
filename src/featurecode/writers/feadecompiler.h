// TFEADecompiler: writes a feature set as an FEA feature file that our FEA
// reader (and, for fonts without variable values, other FEA compilers) read
// back.
//
// Usage analysis decides where each lookup goes: a lookup used in exactly
// one place is written inline there (as bare rules when it is the only
// lookup of its list, else as a named block), a lookup used in several
// places, nowhere, as a nested lookup or by a feature variation is written
// once in "Global lookup definitions" and referred to by name. Lookups that
// every language system of a feature uses are written once at the top of the
// feature; a language that holds all of its script's default-language
// lookups includes them, any other excludes them.
//
// What the reader could not read back is left out or commented out with a
// warning (Warnings()): empty named classes and the rules that use them,
// values of a master without a named location, lookups of an unknown kind or
// unresolved extension lookups (written as a block holding a comment).
//
// FEA has one mark class per anchor class, while a subtable of the model may
// attach only some of the marks of an anchor class: such a set of marks is
// written as a mark class of its own ("top_1"), once for all subtables that
// attach it. An FEA mark lookup gives each mark one class, and a ligature
// substitution takes two glyphs at least: a mark lookup whose subtables give
// a mark two classes is written as several lookups, one per run of subtables
// without such a clash, and a ligature lookup's ligatures of one glyph as a
// single substitution lookup after it; every reference names all of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "featurecode/writers/abstractdecompiler.h"
#include "layout/featuresetlookup.h"
#include "layout/opentypefeature.h"

namespace vf {

class TAnchorClass;
class TFontContainer;
class TFontMaster;
class TGlyphClass;
class TGlyphContainer;
class TGlyphClassReferenceList;
class TGPOSMarkToXXXLookupSub;
class TGPOSValueLayers;
class TVarAnchorLayers;
class TContextRule;
class TAbstractContextBaseLookupSub;

enum class TLookupExposure : uint8_t { leStandalone, leInlineSingle, leInlineMultiple };

class TScriptLanguageUsage : public TObjectEx {
public:
  TScriptLanguageUsage(uint32_t aScript, uint32_t aLanguage)
      : fScript(aScript), fLanguage(aLanguage), fIsDefault(aLanguage == 0) {}
  std::string ClassName() const override { return "TScriptLanguageUsage"; }
  uint32_t fScript;
  uint32_t fLanguage;
  TLookupList fLookups;
  bool fIsDefault;
  bool fIncludeDefault = true;
  void ReferenceLookups();
};

class TScriptLanguageUsageList {
public:
  std::vector<std::unique_ptr<TScriptLanguageUsage>> fItems;
  TScriptLanguageUsage* Find(uint32_t aScript, uint32_t aLanguage) const;
  TScriptLanguageUsage& Force(uint32_t aScript, uint32_t aLanguage);
  // Scripts DFLT, latn, then the others by tag; the default language first,
  // then the languages by tag.
  void SortByFea();
  void CalcIncludeDefault();
};

class TFeatureUsage : public TObjectEx {
public:
  explicit TFeatureUsage(uint32_t aTag) : fFeature(aTag) {}
  std::string ClassName() const override { return "TFeatureUsage"; }
  uint32_t fFeature;
  TScriptLanguageUsageList fUsageList;
  TLookupList fMutualLookups;
  int fLowestLookupId = -1;
  // Set when the lookups common to all language systems at the top and each
  // language's own below would read back in another order, or lose the
  // common ones in a language that excludes its script's default ones: the
  // feature is then written language by language, each with all its
  // lookups in their order (fByLanguage), in an order of languages that
  // names the lookups first in the order of the lookup list as far as it
  // can.
  bool fByLanguage = false;
  std::vector<std::pair<TScriptLanguageUsage*, TLookupList>> fByLanguageLists;
  void IncludeLookup(const TOpenTypeFeatureLanguage& aLanguage, TAbstractFeatureSetLookup* aLookup);
  void CalcUsage(const TLanguageSystems& aLanguageSystems);
  void ReferenceLookups();

private:
  void CheckByLanguage(std::vector<std::pair<TScriptLanguageUsage*, TLookupList>> aFull);
};

class TFeatureLanguageUsageList {
public:
  std::vector<std::unique_ptr<TFeatureUsage>> fItems;
  TFeatureUsage& ForceFeature(uint32_t aTag);
  void AddLookupUsage(uint32_t aTag, const TOpenTypeFeatureLanguage& aLanguage, TAbstractFeatureSetLookup* aLookup);
  void SortByLookupId();
  void CalcUsage(const TLanguageSystems& aLanguageSystems);
  void ReferenceLookups();
};

struct TFontLocation {
  std::string fName;
  std::string fLocation;
  TFontMaster* fMaster = nullptr;
};

class TFontLocations {
public:
  std::vector<TFontLocation> fItems;
  void AddLocation(const std::string& aName, const std::string& aLocation, TFontMaster* aMaster);
  // "UNKNOWN" for a master without a location.
  std::string ByMaster(const TFontMaster* aMaster) const;
  TFontMaster* ByName(const std::string& aName) const;
  bool HasName(const std::string& aName) const;
  // The name, or the name followed by 1, 2, 3 ..., the first not yet used.
  std::string ForceUnique(const std::string& aName) const;
  void PrettySort();
};

class TFEADecompiler : public TAbstractOpenTypeDecompiler {
public:
  TFEADecompiler(TOpenTypeFeatureSet* aFeatureSet, const std::string& aFontName, const std::string& aCopyright);
  ~TFEADecompiler() override;
  std::string ClassName() const override { return "TFEADecompiler"; }

  TFeatureLanguageUsageList& FeaturesAll() { return fFeaturesAll; }
  TLookupList& GlobalLookups() { return fGlobalLookups; }

  // A name as FEA text: a keyword (in any letter case) behind a backslash,
  // anything else trimmed with blanks as "_".
  static std::string EscapeName(const std::string& aText);
  std::string ClassReference(const TGlyphClass& aClass, bool aForce) const;
  std::string ClassContentText(const TGlyphClass& aClass) const;

  // --- the pieces the Glyphs source writer asks for
  void GlyphsPrepare();
  void GlyphsDecompileLanguagesystems(std::string& aCode);
  // The named locations the variable values of the other pieces refer to;
  // empty for a font of one master, which has no such values.
  void GlyphsDecompileLocations(std::string& aCode);
  void GlyphsDecompileGlobalClasses(std::string& aCode);
  void GlyphsDecompileGlobalMarks(std::string& aCode);
  void GlyphsDecompileGlobalLookups(std::string& aCode);
  void GlyphsDecompileFeature(TFeatureUsage& aFeatureUsage, std::string& aCode);
  void GlyphsDecompileClass(const TGlyphClass& aClass, std::string& aName, std::string& aCode) const;

protected:
  void EndLookup(TAbstractFeatureSetLookup& aLookup) override;
  void BeginLookup(TAbstractFeatureSetLookup& aLookup) override;
  void BeginSubTable(TAbstractFeatureSetLookup& aLookup, TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void EndSubTable(TAbstractFeatureSetLookup& aLookup, TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  bool WriteLookupDirect(TAbstractFeatureSetLookup& aLookup) override;
  void WriteSinglePos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WritePairPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteCursivePos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteMarkPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteContextPos(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteSimpleSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteAlternateSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteContextSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteReverseSubst(TAbstractFeatureSetLookupSub& aSubTable, int aIndex) override;
  void WriteFeatureSet() override;

private:
  void PrepareUsage();
  void AddGlobalLookup(TAbstractFeatureSetLookup* aLookup);
  // FEA compilers build the lookups in the order the text defines them:
  // the standalone lookups stand in lookup order, each after the lookups it
  // calls, and a lookup that would be defined inline out of that order is
  // made standalone.
  void OrderLookupDefinitions();
  void BuildLocations();
  void WriteHeader();
  void WriteHeading(const std::string& aTitle);
  void WriteLocations();
  void WriteLanguageSystems();
  std::string LanguageSystemText(const TOpenTypeFeatureLanguage& aLanguage) const;
  void WriteGlobalClasses();
  void WriteMarkClasses();
  void WriteMarkClass(TAnchorClass& aAnchorClass);
  void WriteGlobalLookups();
  // Our reader puts the lookups in the order the feature blocks first name
  // them: the features are written in blocks, a feature in several where
  // its lookups and another's alternate, so that they name the lookups in
  // the order of the lookup list (each feature's lookups in its own order).
  struct TFeatureBlock {
    TFeatureUsage* fUsage = nullptr;
    std::vector<const TAbstractFeatureSetLookup*> fLookups;  // the lookups it writes
    bool fAll = false;                                      // every lookup of the feature
    bool fFirst = true;                                     // the first block of its feature
  };
  void PlanFeatureBlocks();
  // The lookups the body of a feature names, in writing order.
  static std::vector<TAbstractFeatureSetLookup*> BodyLookups(const TFeatureUsage& aUsage);
  // aLookups without the lookups the block being written leaves to others.
  TLookupList InBlock(const TLookupList& aLookups) const;
  void WriteFeatures();
  void WriteFeatureBody(TFeatureUsage& aUsage);
  void WriteFeatureByLanguage(TFeatureUsage& aUsage);
  void WriteFeatureParameters(uint32_t aTag);
  void WriteNameRecord(const std::string& aKeyword, int32_t aLanguageID, const std::string& aText);
  void SwitchScript(uint32_t aScript);
  void CloseScript();
  void WriteLookupList(const TLookupList& aLookups);
  // One lookup of the model as the FEA lookups it is written as.
  struct TFEALookupPart {
    std::string fName;
    int fFirst = 0, fLast = 0;  // the subtables it holds
    // 0 every item, 1 the items but ligatures of one glyph, 2 only those.
    int fLigatures = 0;
  };
  const std::vector<TFEALookupPart>& LookupParts(TAbstractFeatureSetLookup& aLookup);
  void WriteLookupParts(TAbstractFeatureSetLookup& aLookup);
  bool InPart(int aSubTable) const;
  // The marks the subtable attaches, by anchor class in order of first use,
  // each with the FEA mark class that holds exactly them.
  struct TFEAMarkGroup {
    const TAnchorClass* fAnchorClass = nullptr;
    std::vector<const TGlyphContainer*> fMarks;
    std::string fClassName;  // without "@", escaped
  };
  std::vector<TFEAMarkGroup> MarkGroups(const TGPOSMarkToXXXLookupSub& aSubTable);
  // The mark-to-ligature statements of a subtable: one per ligature, with
  // every mark class at each of its components, since FEA compilers take a
  // later statement for a ligature in place of an earlier one.
  void WriteLigatureMarks(const TGPOSMarkToXXXLookupSub& aSubTable, const std::vector<TFEAMarkGroup>& aGroups);
  // The mark classes of marks that subtables attach without the rest of
  // their anchor class's marks; aLookup alone, or every lookup when nil.
  void WriteSubsetMarkClasses(TAbstractFeatureSetLookup* aLookup);
  const std::vector<const TGlyphContainer*>* GlobalMarkClass(const TAnchorClass* aAnchorClass) const;
  std::string UniqueLookupName(const std::string& aBase);
  void WriteVariations();
  void WriteGDEF();
  void WriteLookupFlags(const TAbstractFeatureSetLookup& aLookup);
  void ResetActiveFlags();
  // A statement line; commented out (with a warning) when it names an empty
  // class.
  void WriteStatement(const std::string& aText);
  void WriteContextStatement(const TAbstractContextBaseLookupSub& aSub, const TContextRule& aRule,
                             const char* aKeyword);
  // Class 0 of a class-based rule of aSub at a backtrack (aKind 0), input (1)
  // or lookahead (2) position: the glyphs of the font in none of the classes
  // of that class definition (the classes the subtable's rules name there and
  // its exclusion classes), as a glyph list in brackets. FEA has no class 0,
  // so the rule names these glyphs; "[]" when every glyph is in a class.
  std::string Class0Text(const TAbstractContextBaseLookupSub& aSub, int aKind);
  std::string GlyphListText(const std::vector<TGlyphContainer*>& aGlyphs) const;
  std::string ClassText(const TGlyphClass* aClass);
  std::string ValueText(const TGPOSValueLayers& aValue);
  std::string VariableList(const TGPOSValueLayers& aValue, int aField);
  std::string AnchorText(const TVarAnchorLayers& aLayers, int aComponent);
  // The entry of a master in a variable list: " @name:"; false (with a
  // warning) when the master has no named location.
  bool LocationPrefix(const TFontMaster* aMaster, std::string& aText);
  TFontContainer* Font() const;
  bool IsEmptyNamedClass(const TGlyphClass* aClass) const;

  TFontLocations fLocations;
  TLanguageSystems fLanguageSystems;
  TFeatureLanguageUsageList fFeaturesAll;
  std::vector<uint32_t> fFeaturesGPOS;
  std::vector<uint32_t> fFeaturesGSUB;
  TLookupList fLookupsGSUB;
  TLookupList fLookupsGPOS;
  TLookupList fGlobalLookups;
  std::vector<TFeatureBlock> fFeatureBlocks;
  const TFeatureBlock* fBlock = nullptr;  // the block being written; nil: the whole feature
  uint32_t fActiveFeature = 0;
  bool fIsVertical = false;
  TLookupExposure fInline = TLookupExposure::leStandalone;
  // The flags the reader has in force; cFlagsUnknown when readers differ.
  static constexpr uint16_t cFlagsUnknown = 0xFFFF;
  uint16_t fActiveFlags = 0;
  const TGlyphClass* fActiveFilterClass = nullptr;
  std::vector<const TAnchorClass*> fActiveMarkClasses;
  // The glyphs of each written mark class, by anchor class.
  std::vector<std::pair<const TAnchorClass*, std::vector<const TGlyphContainer*>>> fMarkClassGlyphs;
  struct TSubsetMarkClass {
    const TAnchorClass* fAnchorClass;
    std::vector<const TGlyphContainer*> fMarks;  // in glyph order
    std::string fName;
    bool fWritten = false;
  };
  std::vector<TSubsetMarkClass> fSubsetMarkClasses;
  std::map<const TAbstractFeatureSetLookup*, std::vector<TFEALookupPart>> fLookupParts;
  std::vector<std::string> fPartNames;
  const TFEALookupPart* fPart = nullptr;
  // Where the subtable being written starts, and whether a subtable of the
  // lookup block before it wrote rules: a break goes between two subtables
  // that write rules.
  size_t fSubTableStart = 0;
  std::string fSubTableIndent;
  bool fSubTableRules = false;
  uint32_t fCurrentScript = 0;
  bool fScriptOpen = false;
  bool fLanguageOpen = false;  // a language statement since the script statement
  bool fLocationsBuilt = false;
  bool fStatementUsesEmptyClass = false;
  // Class0Text per subtable and kind, as the rules of one subtable share it.
  std::map<std::pair<const TAbstractContextBaseLookupSub*, int>, std::string> fClass0Texts;
};

}  // namespace vf
