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

namespace vf {

class TFontContainer;
class ILayoutFont;
class TScriptSegment;

// The current version of the feature set's project block.
inline constexpr int cFeatureSetStreamVersion = 12;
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
  void AssignVX14(const TOpenTypeFeatureSet& aSource);
  // As AssignVX14, but anchor classes and anchors are merged.
  void Merge(const TOpenTypeFeatureSet& aSource);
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
  void ResolveReferences(const TFeatureSetLookupList* aLookupList);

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

  // A new lookup of the kind, appended to the lookup list; kinds without a
  // registered lookup class raise "Unsupported lookup type %d".
  TAbstractFeatureSetLookup* AddLookup(TLookupKind aKind);

  using TLookupFactory = std::function<std::unique_ptr<TAbstractFeatureSetLookup>(TOpenTypeFeatureSet*)>;
  // The lookup classes register here, once at start-up, before any feature
  // set is used; the table is read-only afterwards.
  static void RegisterLookupClass(TLookupKind aKind, TLookupFactory aFactory);

private:
  // The registered optimizer's pass inside an update bracket.
  template <class Pass>
  void RunOptimizerPass(Pass aPass);
  void AssignLists(const TOpenTypeFeatureSet& aSource, bool aMerge);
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

// The debug trace of the layout code; it writes nothing in this build.
inline void OTLFDebugLogFmt(std::string_view, const TFormatArgs&) {}
inline void OTLFDebugLog(std::string_view) {}

}  // namespace vf
