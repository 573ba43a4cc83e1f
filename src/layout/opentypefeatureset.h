// TOpenTypeFeatureSet: the whole layout model of one font. It owns the glyph
// classes, lookups, features, scripts, anchor classes, feature parameters and
// feature variations; items refer to one another by position in these lists
// (see featuresetobject.h), so every save, comparison and copy renumbers the
// lists first.
//
// The project block: an Int32 version (12 now), then a table of eight Int32
// section offsets counted from the table's first byte (0 for a section that
// is not written: its list is empty; the feature parameters are always
// written), then the sections in the table's order. Older blocks (versions 2
// to 11) read; every section reader checks its counts and identifiers.
//
// Shaping (shapingdriver.cpp): the set picks the script and language system
// of a segment and applies their features' lookups in fixed stages.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "fontdata/gposvalues.h"
#include "fontdata/lookuptypes.h"
#include "fontdata/opentypetags.h"
#include "foundation/format.h"
#include "foundation/objectex.h"
#include "layout/featureparams.h"
#include "layout/featuresetanchors.h"
#include "layout/featuresetlookup.h"
#include "layout/featurevariations.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/opentypefeature.h"
#include "outline/anchorclasses.h"
#include "foundation/streamversions.h"

namespace vf {

class TFontContainer;
class TFontMaster;
class TBaseLayer;
class TGlyphNameData;
class ILayoutFont;
class TScriptSegment;

// The pseudo feature tag that asks for the segment's normalization.
inline constexpr uint32_t cNormalizeFeatureTag = 0x01010101;

class TOpenTypeFeatureSet : public TObjectEx {
public:
  TOpenTypeFeatureSet();
  ~TOpenTypeFeatureSet() override;

  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<EFeatureSetException>(); }

  // The font whose masters, axes and variation store the values refer to
  // (not owned).
  TFontContainer* fFontContainer = nullptr;
  // The same font as GPOS value layers see it; the font container sets both
  // when it takes the feature set. The value layers of this feature set are
  // created with it.
  IGPOSValueFont* fValueFont = nullptr;
  // The same font as glyph classes see it.
  ILayoutFont* fLayoutFont = nullptr;

  // The per-glyph anchors, owned; none until the font gives the set its
  // anchor store.
  std::unique_ptr<IFeatureSetAnchors> fAnchors;
  TAnchorClassList fAnchorClasses{true};
  TGlyphClassList fGlyphClasses;
  TOpenTypeFeatureScriptList fScripts;
  // The features of the language systems.
  TOpenTypeFeatureList fFeatures;
  TFeatureSetLookupList fLookups;
  // Substitute features made while the set is split into GSUB and GPOS;
  // never stored.
  TOpenTypeFeatureList fVariationFeatures;
  TOpenTypeFeatureVariationList fVariations;
  // Reverse chaining lookups held apart while a compiler builds them.
  TFeatureSetLookupList fTempRevLookups;
  TFeatureParams fFeatureParams;
  // The mark attachment classes of GDEF in class-value order (entry 0 is
  // class 0) and its mark filtering sets in set order; not owned.
  TGlyphClassReferenceList fAttachClasses;
  TGlyphClassReferenceList fFilterClasses;

  TGlyphClassList& GlyphClasses() { return fGlyphClasses; }
  TFeatureSetLookupList& Lookups() { return fLookups; }
  TOpenTypeFeatureList& Features() { return fFeatures; }
  TOpenTypeFeatureScriptList& Scripts() { return fScripts; }
  TOpenTypeFeatureVariationList& Variations() { return fVariations; }
  TFeatureParams& FeatureParams() { return fFeatureParams; }
  TAnchorClassList& AnchorClasses() { return fAnchorClasses; }

  // The update bracket: reference counts are recounted when the outermost
  // bracket closes.
  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate();
  int UpdateCount() const { return fUpdateCount; }
  // Recounts now, or at the end of the open bracket.
  void Recount();

  // Counts the references of features (by the language systems and the
  // feature variations), lookups (by the features and the lookups they
  // call) and glyph anchors (by the lookups). Glyph classes are only reset:
  // the class clean-up counts them.
  void UpdateReferenceCounters();
  void UpdateReferenceAnchorCounters();
  void ClearReferences();

  // Renumbers scripts, features, lookups, glyph classes, anchor classes,
  // feature variations and the font's variation axes, so that identifiers
  // equal positions.
  void RebuildIds();

  // Empties lookups, parameters, features, scripts, variations, glyph
  // classes and the GDEF class lists; with aFull also the anchors and the
  // anchor classes.
  void Clear(bool aFull);
  // No scripts, features, lookups, glyph classes, GDEF classes or anchor
  // classes (anchors, parameters and variations do not count).
  bool IsEmpty() const;

  // Copies through the lists' own copies: the source's references become
  // this set's items at the same identifiers.
  virtual void AssignVX14(const TOpenTypeFeatureSet& aSource);
  // As AssignVX14, but anchor classes and anchors are merged.
  void Merge(const TOpenTypeFeatureSet& aSource);
  // AssignVX14 (aMerge: Merge) of a set that is given up: the same result,
  // but the pair records of its pair subtables move here instead of being
  // copied, which leaves those subtables of aSource empty.
  void TakeOver(TOpenTypeFeatureSet& aSource, bool aMerge);
  // While TakeOver runs: the set whose pair records are moved here.
  const TOpenTypeFeatureSet* TakesPairsOf() const { return fTakesPairsOf; }
  // The GDEF table of the set and its font at the stream's position; run
  // after GSUB and GPOS were written, which list the filter classes their
  // lookups use.
  void SaveToFontGDEFStream(TStream& aStream);

  // Section by section, the project forms of both sets compare equal byte
  // for byte.
  bool EqualContent(TOpenTypeFeatureSet& aSource);

  void LoadFromProjectStreamEx(TStream& aStream);
  void SaveToProjectStreamEx(TStream& aStream);
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion);
  void LoadFromProjectStreamVX14(TStream& aStream, int aVersion);
  void LoadFromProjectStreamRecent(TStream& aStream, int aVersion);
  // The version-12 table and sections, without the version.
  void SaveToProjectStreamRecent(TStream& aStream);
  // The sections of version 11 one after another.
  void SaveToProjectStream(TStream& aStream);

  // Glyph deletion: the classes, lookups and anchors touched by the glyphs
  // marked for deletion.
  void PrepareForGlyphDeletion();
  void SaveToUndoStream(TStream& aStream);
  void LoadFromUndoStream(TStream& aStream);
  // Masters added, removed or changed: the per-master values.
  void SaveToUndoStreamMasters(TStream& aStream);
  void LoadFromUndoStreamMasters(TStream& aStream);

  // The passes at load, compile, split and save time: the registered
  // optimizer's pass (featuresetoptimizer.h), each inside an update bracket
  // except CleanUp.
  void PrepareAfterLoad();
  void PrepareAfterCompile();
  void PrepareBeforeSplit();
  void CleanUp();
  // Features and scripts sorted by tag, then the optimizer's save pass.
  void OptimizeAfterGenerate();
  // As OptimizeAfterGenerate, then the variations' and lookups' preparation
  // for writing, and every list renumbered.
  void PrepareForSave();
  // Every lookup's own optimization, then a recount.
  void Optimize();
  // The stored lookup references of every lookup resolved against aLookupList.
  void ResolveReferences(const TLookupList* aLookupList);

  // --- shaping
  // Shapes the segment with the first script of its tag that has a default
  // language system, else the DFLT script.
  void ApplyToRun(TScriptSegment& aScriptSegment, const TOpenTypeFeatureTagRecList& aFeatureTags,
                  int aAlternateIndex, bool aLayoutMode);
  // Shapes the segment with that script and language system (either may
  // be nil).
  void ApplyToRunSL(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLang, TScriptSegment& aScriptSegment,
                    const TOpenTypeFeatureTagRecList& aFeatureTags, int aAlternateIndex, bool aLayoutMode);

  // GSUB and GPOS are read by the layout table reader; the set itself
  // reads nothing from a font stream.
  void LoadFromFontStream(TStream& aStream) { DoLoadFromFontStream(aStream); }
  virtual void DoLoadFromFontStream(TStream& aStream);
  // Writes the set as one GSUB or GPOS table at the stream's position (the
  // set holds the lookups of one table: a half of the split set). Prepares
  // the set for saving first (PrepareForSave).
  void SaveToFontStream(TStream& aStream);

  // A new lookup of the kind, not added to any list; kinds without a
  // registered lookup class raise "Unsupported Lookup type "%d"".
  std::unique_ptr<TAbstractFeatureSetLookup> CreateLookup(TLookupKind aKind);
  // A new lookup of the kind, appended to the lookup list.
  TAbstractFeatureSetLookup* AddLookup(TLookupKind aKind);
  template <class Lookup>
  Lookup* AddLookup() {
    return static_cast<Lookup*>(fLookups.Add(std::make_unique<Lookup>(this)));
  }

  using TLookupFactory = std::function<std::unique_ptr<TAbstractFeatureSetLookup>(TOpenTypeFeatureSet*)>;
  // The lookup classes register here, once at start-up, before any feature
  // set is used; the table is read-only afterwards.
  static void RegisterLookupClass(TLookupKind aKind, TLookupFactory aFactory);

  // --- editing (featuresetediting.cpp). "Delete" frees an item after every
  // reference to it is gone; "remove" drops the references only. Arguments
  // that are not found change nothing.

  // A new feature of the tag with an empty name, first in the feature list
  // or appended.
  TOpenTypeFeature* AddFeature(uint32_t aTag, bool aAtFront);
  TOpenTypeFeature* AddVarFeature(uint32_t aTag);
  // Appended, then the script list is sorted by tag.
  TOpenTypeFeatureScript* AddScript(uint32_t aTag);
  TOpenTypeFeatureLanguage* AddLanguage(TOpenTypeFeatureScript& aScript, uint32_t aTag);
  // Reverse chaining lookups of a compiler, held apart until they move
  // behind the other lookups in order.
  template <class Lookup>
  Lookup* AddTempRevLookup() {
    return static_cast<Lookup*>(fTempRevLookups.Add(std::make_unique<Lookup>(this)));
  }
  void MoveRevToActualLookups();
  // A copy of the lookup right after it (first when it is not in the list),
  // with a unique name.
  TAbstractFeatureSetLookup* CloneLookup(const TAbstractFeatureSetLookup& aLookup);
  // Every language system of every script references the feature unless
  // it already has a feature of the tag.
  void AddFeatureToAll(TOpenTypeFeature* aFeature);
  // The lookup joins the feature of the tag in every language system of the
  // script (created with its default language system when missing); with
  // aClear the feature's lookups are emptied first. A 'latn' lookup also
  // joins an existing 'DFLT' script.
  void AddLookupToFeature(uint32_t aScriptTag, uint32_t aFeatureTag, TAbstractFeatureSetLookup* aLookup, bool aClear);
  // The same for every script of the direction (0 left to right, 1 right to
  // left, 2 all); language systems without the tag share one new feature.
  void AddLookupToFeature(uint32_t aFeatureTag, TAbstractFeatureSetLookup* aLookup, int aDirection);
  void AddLookupToFeature(uint32_t aFeatureTag, TAbstractFeatureSetLookup* aLookup) {
    AddLookupToFeature(aFeatureTag, aLookup, 2);
  }
  // The first feature of the tag in that language system of the script;
  // the language system is created when missing.
  TOpenTypeFeature* FindFeature(uint32_t aScript, uint32_t aLanguage, uint32_t aFeatureTag);
  bool FeatureInRTL(const TOpenTypeFeature* aFeature) const;
  int GetMaxContext() const { return fLookups.GetMaxContext(); }

  void DeleteFeature(TOpenTypeFeature* aFeature);
  void RemoveFeature(TOpenTypeFeature* aFeature);
  void DeleteLanguage(TOpenTypeFeatureLanguage* aLanguage);
  void DeleteScript(TOpenTypeFeatureScript* aScript);
  void DeleteVariation(TOpenTypeFeatureVariation* aVariation);
  void RemoveLookup(TAbstractFeatureSetLookup* aLookup);
  void DeleteLookup(TAbstractFeatureSetLookup* aLookup);
  void DeleteLookup(const std::string& aLookupName);
  // Empty subtables, then lookups without subtables.
  void RemoveEmptyLookups();
  // aNew takes the place of aOld's first reference in every language system
  // (once per language system) and in the variations; aOld stays.
  void ReplaceFeature(TOpenTypeFeature* aOld, TOpenTypeFeature* aNew);
  // aNew takes aOld's place in every feature, with aSwap also in the
  // lookup list, with aRecursive also in the lookups that call aOld; aOld
  // stays in the lookup list.
  void ReplaceLookup(TAbstractFeatureSetLookup* aOld, TAbstractFeatureSetLookup* aNew, bool aRecursive, bool aSwap);
  // For every old lookup of the map, in one walk of the set: what
  // ReplaceLookup(old, new, true, false) and then RemoveLookup(old) do. The
  // old lookups are out of the lookup list already and no new one is an old
  // one of the map.
  void ReplaceLookups(const TLookupReplacements& aMap);
  // For classes other than single classes: the lookups stop using the
  // class, which is then deleted; or they use its glyphs instead.
  void RemoveClass(TGlyphClass* aClass);
  void BreakClass(TGlyphClass* aClass);
  void BreakReferencedClasses();
  void DeleteEmptyGlyphClasses();
  void DeleteAnchorClass(TAnchorClass* aClass);
  void RemoveAnchorClass(TAnchorClass* aClass);
  void ReplaceAnchorClass(TAnchorClass* aOld, TAnchorClass* aNew);

  // Masters and variation layers, in every lookup and in the glyph anchors.
  void ForceDefault(TFontMaster* aMaster);
  void ForceIntersections();
  // Also empties the feature variations.
  void DeleteVarLayers();
  void DeleteMaster(TFontMaster* aFontMaster);
  void Reinterpolate(TFontMaster* aFontMaster);
  // The anchors, and the values of the source's lookups in lookups of the
  // same name and kind, of aSrcMaster into aDstMaster.
  void ImportMaster(TFontMaster* aDstMaster, const TOpenTypeFeatureSet& aSrcFeatureSet, TBaseLayer* aSrcMaster);

  // Glyph deletion after PrepareForGlyphDeletion and the undo record.
  void DeleteMarkedGlyphs();
  // Flags the glyphs reached through GSUB and GPOS afresh.
  void MarkGlyphFlags(bool aRecalcOTType);

  void AutoClass() { fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.AutoClass(); }); }
  void CheckRanges() { fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.CheckRanges(); }); }
  void SortLookupItems() { fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.SortItems(); }); }
  // Each feature's lookups in lookup-list order.
  void ForceFeatureLookupOrder();
  void ForceValidNames();
  void CreatePrettyNamesEx(bool aForce, bool aSort);

  // Asks every lookup for glyph-name suggestions; the name suffix becomes
  // the preferred tag of the features that reach a suggesting lookup. True
  // when some lookup made a suggestion. Leaves the lookups' reference counts
  // as the last feature set them.
  bool GetSuggestedGlyphNameInfo(TGlyphNameData& aGlyphNameData);
  // The same for many glyphs at once, each answered exactly as the single
  // form would: the lookups are indexed by the glyphs they can make and the
  // features that reach each lookup are found once.
  void GetSuggestedGlyphNameInfos(const std::vector<TGlyphNameData*>& aGlyphNameDatas);
  // Appends every glyph some lookup can suggest a name for (more is
  // allowed, never less): data for other glyphs would stay unanswered.
  void AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const;

  // Variations whose conditions overlap are cut so that every part of the
  // design space gets the lookups of all variations that cover it; then
  // variations of equal conditions are joined.
  void SplitOverlappingVariations();

private:
  // The registered optimizer's pass inside an update bracket.
  template <class Pass>
  void RunOptimizerPass(Pass aPass);
  void AssignLists(const TOpenTypeFeatureSet& aSource, bool aMerge);
  const TOpenTypeFeatureSet* fTakesPairsOf = nullptr;
  // The debug line of one replacement, when debug messages are wanted.
  void LogReplacement(const TAbstractFeatureSetLookup& aOld, const TAbstractFeatureSetLookup& aNew) const;
  // Empties the lists that point into others (GDEF classes, scripts,
  // variations, features) and the lookups, holders before what they hold.
  void ClearReferringLists();
  bool HasAnchors() const { return fAnchors && !fAnchors->IsEmpty(); }
  // The anchors section of a block; a block that holds anchors cannot be
  // read without the font's anchor store.
  void LoadAnchors(TStream& aStream, int aVersion);
  // The anchors' part of an undo form; an Int32 0 without an anchor store.
  void WriteAnchorsUndo(TStream& aStream, void (IFeatureSetAnchors::*aWrite)(TStream&) const);
  void ReadAnchorsUndo(TStream& aStream, void (IFeatureSetAnchors::*aRead)(TStream&));

  int fUpdateCount = 0;
};

// The preferred of two feature tag texts as a glyph-name suffix: the first
// of a fixed list of common features, then ss01..ss99 style sets, then
// cv01..cv99 variants, that equals either; failing all, aCurrent.
std::string PreferredGlyphNameSuffix(const std::string& aCurrent, const std::string& aNew);

// The debug trace of the layout code; it writes nothing in this build.
inline void OTLFDebugLogFmt(std::string_view, const TFormatArgs&) {}
inline void OTLFDebugLog(std::string_view) {}

}  // namespace vf
