// TVOLTDecompiler: writes a feature set as VOLT project source, the flat
// list of glyph, script, group, lookup and anchor definitions that the VOLT
// compiler (featurecode/voltcompiler.h) reads back. A contextual lookup
// becomes one VOLT lookup per context rule, with the nested lookup's rules
// embedded in it, except that consecutive rules calling one lookup share a
// VOLT lookup (so that they still call one lookup when read back); lookups
// used only inside contextual lookups appear only there. Values and anchors are those of the default master.
//
// What VOLT cannot hold is written as a line starting "Bummer; " in its
// place. Names are written between double quotes as they are; a name that
// holds a double quote would end the quoted text early, so a definition
// naming one (and the feature references to a lookup that does) is written
// as a "Bummer; " line instead, with a warning. Feature parameters, feature
// variations, the ignore-ligatures flag and the exclusion classes of context
// subtables are not written.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "featurecode/writers/abstractdecompiler.h"
#include "fontdata/lookuptypes.h"

namespace vf {

class TContextRule;
class TFontContainer;
class TFontMaster;
class TGlyphClass;
class TGlyphContainer;
class TGPOSValueLayers;
class TGSUBSimpleItem;

class TVOLTDecompiler : public TAbstractOpenTypeDecompiler {
public:
  TVOLTDecompiler(TOpenTypeFeatureSet* aFeatureSet, const std::string& aFontName, const std::string& aCopyright);
  std::string ClassName() const override { return "TVOLTDecompiler"; }

protected:
  void BeginLookup(TAbstractFeatureSetLookup& aLookup) override;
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
  // One VOLT lookup of a contextual lookup: the rule it starts with, the
  // rules that continue it, its name.
  struct TRulePlan {
    const TContextRule* fRule = nullptr;
    bool fContinues = false;
    bool fNonMatchingException = false;
    std::string fName;
  };
  // Consecutive rules with context that call one lookup (at the first
  // input, over equal inputs) share a definition, whose body is written
  // once after its contexts.
  static bool CallsSameBody(const TContextRule& aPrevious, const TContextRule& aRule);
  // Computed once per lookup, so that references and definitions agree.
  const std::vector<TRulePlan>& PlanContextLookup(TAbstractFeatureSetLookup& aLookup);
  // The VOLT lookup names a feature's reference to aLookup gives.
  std::vector<std::string> VoltLookupNames(TAbstractFeatureSetLookup& aLookup);
  std::string SubTableLookupName(TAbstractFeatureSetLookup& aLookup, int aIndex) const;
  std::string LookupFlags(const TAbstractFeatureSetLookup& aLookup) const;
  void WriteGlyphs();
  void WriteScripts();
  void WriteGroups();
  void WriteLookups();
  void WriteAnchors();
  void WriteContextLookup(TAbstractFeatureSetLookup& aLookup);
  void WritePlainLookup(TAbstractFeatureSetLookup& aLookup);
  // The statements of one subtable of aLookup's kind.
  void WriteSubTableStatements(TAbstractFeatureSetLookup& aLookup, int aIndex);
  void WriteContextLines(const TContextRule& aRule, const char* aClause);
  // Of an item whose first input glyphs fAdmitted holds only in part, the
  // single substitution glyph by glyph for the glyphs it holds; false when
  // the item is no such single substitution.
  bool WriteAdmittedSingles(const TGSUBSimpleItem& aItem, TLookupKind aKind);
  // A name between double quotes; a name holding one marks the text being
  // written as faulty.
  std::string Quoted(const std::string& aName);
  // " GLYPH" or " GROUP" and the quoted name.
  std::string Reference(const TGlyphClass* aClass);
  std::string ValueText(const TGPOSValueLayers& aValues) const;
  TFontContainer* Font() const;
  // Writes what aWrite writes, or, when a name in it holds a double quote,
  // one "Bummer; " line about aWhat with a warning; true when written.
  template <class F>
  bool Guarded(const std::string& aWhat, F aWrite);

  int fSubIndex = 0;
  std::vector<std::string> fOrgClassNames;
  bool fNameFault = false;
  // While the substitution inside a context is written: the glyphs the
  // context's first input admits. A context applies its lookup only to
  // them, while a VOLT context takes its input from the substitutions
  // written inside it; so only what they reach is written.
  std::optional<std::unordered_set<const TGlyphContainer*>> fAdmitted;
  std::set<std::string> fUsedLookupNames;
  std::map<const TAbstractFeatureSetLookup*, std::vector<TRulePlan>> fPlans;
  // Lookups whose definitions name a name with a double quote.
  std::set<const TAbstractFeatureSetLookup*> fFaultyLookups;
};

}  // namespace vf
