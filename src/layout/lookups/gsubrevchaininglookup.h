// Reverse chaining contextual single substitution (GSUB lookup type 8). Each
// subtable holds one context rule: its backtrack and lookahead classes are
// the context and its nested records point at single substitution lookups,
// whose covered glyphs are the input and whose mappings are the
// substitutions. The lookup runs from the end of the glyph run.
//
// Writing collects the mappings into a flat list (PrepareForExport, on the
// copy that is written) and drops the records; reading puts the subtable's
// substitutions into a new single substitution lookup of the feature set
// that the rule's one record points at.
//
// The unit also holds the tag helpers of the compilers and tag dialogs.
#pragma once

#include <memory>
#include <string>

#include "fontdata/tag.h"
#include "layout/featuresetlookup.h"
#include "layout/lookups/contextrule.h"
#include "layout/lookups/gsubsimpleitem.h"

namespace vf {

class TOpenTypeCoverageTable;

// A class for the glyphs of a coverage read from a font: the single-glyph
// class for one glyph, else a class of source gcsFont registered with the
// feature set's classes (named uniquely when new).
TGlyphClass* ClassFromCoverage(TOpenTypeFeatureSet& aFeatureSet, const TOpenTypeCoverageTable& aCoverage);

class TGSUBRevChainingContextLookupSub : public TAbstractFeatureSetLookupSub {
public:
  TGSUBRevChainingContextLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent);
  ~TGSUBRevChainingContextLookupSub() override;

  std::unique_ptr<TContextRule> fRule;
  bool fPreparedForExport = false;
  // Null until built when the feature set has no font yet.
  std::unique_ptr<TFlatItemList> fList;
  TContextFlags fFlags;

  TContextRule& Rule() const { return *fRule; }

  // Before export: no records; afterwards: no context.
  bool GetEmpty() const override;
  int GetItemCount() const override { return fRule->GetItemCount(); }
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override;
  void BreakClass(TGlyphClass*) override {}
  // A context class removed clears the rule.
  void RemoveClass(TGlyphClass* aClass) override;
  void CalculateDeletionFlags() override;
  void DeleteMarkedGlyphs() override;
  void ReferenceClasses(bool aIncludeSingle) override;
  void ReferenceLookups(bool aIncludeRev) override;
  void ReplaceLookups(const TLookupReplacements& aMap) override;
  void ResolveReferences(const TLookupList* aLookups) override;
  void BuildExplorer(TOTLFExplorerGroup& aGroup, const TGlyphContainer* aGlyph, const TGlyphClass* aGlyphClass) override;
  bool UsesLookup(const TAbstractFeatureSetLookup* aLookup) const { return fRule->UsesLookup(aLookup); }

  // The flat list rebuilt and the records dropped.
  void PrepareForExport();
  // The mappings of the nested single substitutions, first mapping of a
  // glyph winning, by glyph index.
  void BuildFlatList();

  void AssignVX14(const TAbstractFeatureSetObject& aSource) override;
  void Clear() override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  void SaveToUndoStream(TStream& aStream) override { SaveToProjectStreamVX14(aStream); }
  void LoadFromUndoStream(TStream& aStream) override;
  void LoadFromFontStream(TStream& aStream) override;
  // Writes the flat list; call PrepareForExport first.
  void SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) override;

private:
  void ReadContextClasses(TStream& aStream, int64_t aStart, TGlyphClassReferenceList& aTarget);
  void AddSubstitutions(const TOpenTypeCoverageTable& aCoverage, const std::vector<uint16_t>& aSubstitutes);
};

class TGSUBRevChainingContextLookup : public TAbstractFeatureSetLookup {
public:
  using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;

  TLookupKind GetLookupKind() const override { return TLookupKind::lkReverseChainingContext; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TGSUBRevChainingContextLookupSub>(fFeatureSet, this);
  }
  int GetItemCount() const override { return -1; }
  bool IsRunModeReverse() const override { return true; }

  TGSUBRevChainingContextLookupSub& RevSubTable(int aIndex) const;
  void DeleteMarkedGlyphs() override;
  void RemoveLookup(TAbstractFeatureSetLookup* aLookup) override;
  // The filter class, then per subtable marked for deletion its position
  // and undo form.
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;
  // Every subtable prepared for export (on the copy that is written).
  void SaveToInternalStream();
};

// z followed by a digit or z, then two digits (z001, zz01).
bool IsPlaceholderTag(const TTag& aTag);
// At most 4 characters, not blank, printable ASCII only.
bool IsValidTagString(const std::string& aText);
// A valid text padded with blanks; false leaves aTag unchanged.
bool TryStrToTag(const std::string& aText, TTag& aTag);

}  // namespace vf
