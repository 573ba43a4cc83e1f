// All anchors of a font, owned by its feature set.
//
// TGlyphAnchors keeps one TAnchorContainer per glyph that has anchors; a
// container holds one TVarAnchorSet per (anchor class, mark flag), and each
// set its positions per master (TVarAnchorLayers). A base glyph carries a
// base set per class (one anchor per ligature component), a mark glyph a
// mark set; the cursive entry/exit class carries entry sets (mark flag true)
// and exit sets (mark flag false). Editors, the layout compilers, readers and
// writers, the composite positioner and the shaper all go through this unit:
// it is the one owner of anchor types and anchor look-ups.
//
// The feature set, the font's glyph list and its design space sit above this
// library; the anchors reach them through TAnchorFont.
//
// Ids in streams: a glyph by its index in the font's glyph list, an anchor
// class by its position in the anchor-class list (-1 for the entry/exit
// class), a master by its position in the master list. Writers renumber the
// class list first. Readers check every count against the bytes that remain;
// a glyph, class or master index outside its list raises
// EArgumentOutOfRangeException.
//
// Stream forms (integers int32 little-endian, Booleans one byte):
//   project:  containers, per container its glyph index and its sets (set
//             count, per set class id, mark flag and layers in project form)
//   undo of deleted glyphs: count, count x (glyph index, sets)
//   undo of deleted masters: count, count x (glyph index, class id, mark flag,
//             layers)
//   universal (one glyph, by name and location): set count, per set a
//             cursive flag, the class name unless cursive (UTF-16 with its
//             int32 length), the mark flag, the layer count and per layer the
//             master's location and the layer's universal form
//   universal instance: set count, per set cursive flag, name, mark flag and
//             the universal form of the set's anchors at one location
//
// Containers are found through a map from glyph to container; the list keeps
// their order (creation order until SortEx).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fontdata/anchors.h"
#include "foundation/bulkmemory.h"
#include "foundation/objectex.h"
#include "outline/anchorclasses.h"
#include "outline/anchorlayers.h"
#include "outline/glyphaccess.h"
#include "outline/layerselection.h"

namespace vf {

class TAnchorContainer;
class TBaseGlyphLayer;
class TGlyphAnchors;
class TGlyphLayerMaster;
class TGlyphLayers;

enum class TAnchorType : uint8_t { atEntry, atExit, atBase, atMark };

// The type of a set of that class and mark flag.
TAnchorType AnchorTypeOf(const TAnchorClass& aAnchorClass, bool aMark);
// -1 for the entry/exit class, else the class's id.
int32_t AnchorClassId(const TAnchorClass& aAnchorClass);

// What the anchors use of the feature set that owns them and of its font.
class TAnchorFont {
public:
  virtual ~TAnchorFont() = default;
  virtual TAnchorClassList& AnchorClasses() = 0;
  virtual TFontAccess& Glyphs() = 0;
  virtual TLayerDesignSpace& DesignSpace() = 0;
  // The glyph's layout type as used, and its used ligature component count.
  virtual TGlyphOpenTypeType UsedOpenTypeType(TGlyphAccess& aGlyph) = 0;
  virtual int32_t LigatureComponentCountUsed(TGlyphAccess& aGlyph) = 0;
  // Reports a change of the glyph's anchors.
  virtual void AnchorsChanged(TGlyphAccess& aGlyph) = 0;
  // The glyph's master layers; nullptr when it has none.
  virtual TGlyphLayers* GlyphLayers(TGlyphAccess& aGlyph) = 0;
};

class TVarAnchorSetList;

class TVarAnchorSet : public TObjectEx {
public:
  VF_BULK_ALLOCATED
  TVarAnchorSet(TVarAnchorSetList* aParent, TAnchorClass* aAnchorClass, bool aMark);
  std::string ClassName() const override { return "TVarAnchorSet"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TVarAnchorSetList* Parent() const { return fParent; }
  TAnchorClass* AnchorClass() const { return fAnchorClass; }
  void SetAnchorClass(TAnchorClass* aValue) { fAnchorClass = aValue; }
  bool Mark() const { return fMark; }
  TVarAnchorLayers& Layers() { return fAnchorsLayers; }
  const TVarAnchorLayers& Layers() const { return fAnchorsLayers; }
  TAnchorType AnchorType() const { return AnchorTypeOf(*fAnchorClass, fMark); }
  // "Entry", "Exit", "Base" or "Mark".
  std::string AnchorClassTypeName() const { return fAnchorClass->TypeName(fMark); }

  // The anchor at the component of exactly that layer's stored entry (no
  // default-master substitution); nullptr without an entry; a component
  // beyond the entry's anchors raises EArgumentOutOfRangeException.
  TOTGPOSAnchor* FindAnchor(int32_t aIndex, const TBaseLayer* aLayer) const;
  // 1, or the used ligature component count for a base set of a ligature.
  int32_t UsedAnchorCount() const;

private:
  TVarAnchorSetList* fParent;
  bool fMark;
  TVarAnchorLayers fAnchorsLayers;
  TAnchorClass* fAnchorClass;
};

class TVarAnchorSetList : public TObjectEx {
public:
  explicit TVarAnchorSetList(TAnchorContainer* aParent) : fParent(aParent) {}
  TVarAnchorSetList(const TVarAnchorSetList&) = delete;
  TVarAnchorSetList& operator=(const TVarAnchorSetList&) = delete;
  std::string ClassName() const override { return "TVarAnchorSetList"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TAnchorContainer* Parent() const { return fParent; }
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TVarAnchorSet& operator[](int32_t aIndex) const;
  TVarAnchorSet* Find(const TAnchorClass* aAnchorClass, bool aMark) const;
  TVarAnchorSet& Force(TAnchorClass* aAnchorClass, bool aMark);
  void Delete(int32_t aIndex);
  void Clear() { fItems.clear(); }
  bool HasMarkAnchors() const;
  // From the last set to the first: layers compacted, sets left without layers removed.
  void Compact();
  // The master's entries removed from every set, then compacted.
  void DeleteLayer(const TFontMaster* aMaster);
  // Sets of another font's list, classes matched by name (created when
  // missing), masters by position.
  void Assign(const TVarAnchorSetList& aSource);
  void Merge(const TVarAnchorSetList& aSource);
  // By class id, the base or exit set before the mark or entry set of a class.
  void SortByAnchorClass();
  void SaveToProjectStream(TStream& aStream) const;
  // Forces each set read and reads its layers into it.
  void LoadFromProjectStream(TStream& aStream);

private:
  TGlyphAnchors& Anchors() const;
  TAnchorContainer* fParent;
  std::vector<std::unique_ptr<TVarAnchorSet>> fItems;
};

class TAnchorContainer : public TObjectEx {
public:
  VF_BULK_ALLOCATED
  TAnchorContainer(TGlyphAnchors* aAnchors, TGlyphAccess* aGlyph);
  std::string ClassName() const override { return "TAnchorContainer"; }
  TGlyphAnchors& Anchors() const { return *fAnchors; }
  TGlyphAccess* Glyph() const { return fGlyph; }
  TVarAnchorSetList& Sets() { return fVarAnchorSetList; }
  const TVarAnchorSetList& Sets() const { return fVarAnchorSetList; }

private:
  TGlyphAnchors* fAnchors;
  TGlyphAccess* fGlyph;
  TVarAnchorSetList fVarAnchorSetList;
};

// Anchor sets referred to, not owned; entries may be nullptr.
class TVarAnchorSetRefList : public std::vector<TVarAnchorSet*> {
public:
  using std::vector<TVarAnchorSet*>::vector;
  bool SameEx(const TVarAnchorSetRefList& aOther) const;
};

class TGlyphAnchors : public TObjectEx {
public:
  explicit TGlyphAnchors(TAnchorFont& aFont) : fFont(aFont) {}
  ~TGlyphAnchors() override;
  TGlyphAnchors(const TGlyphAnchors&) = delete;
  TGlyphAnchors& operator=(const TGlyphAnchors&) = delete;
  std::string ClassName() const override { return "TGlyphAnchors"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TAnchorFont& Font() const { return fFont; }
  TLayerDesignSpace& DesignSpace() const { return fFont.DesignSpace(); }
  TAnchorClassList& AnchorClasses() const { return fFont.AnchorClasses(); }
  // -1 is the entry/exit class; an id outside the list raises EArgumentOutOfRangeException.
  TAnchorClass& AnchorClassById(int32_t aId) const;

  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TAnchorContainer& operator[](int32_t aIndex) const;
  void Clear();

  // --- glyph containers
  TAnchorContainer* ByGlyph(const TGlyphAccess* aGlyph) const;
  int32_t IndexOfGlyph(const TGlyphAccess* aGlyph) const;
  bool FindByGlyph(const TGlyphAccess* aGlyph, TVarAnchorSetList*& aVarAnchorSetList) const;
  TVarAnchorSetList& ForceByGlyph(TGlyphAccess* aGlyph);
  void DeleteByGlyph(const TGlyphAccess* aGlyph);
  // Compacts the glyph's sets and drops its container when none is left.
  void CompactGlyph(const TGlyphAccess* aGlyph);
  void CompactAll();

  // --- anchor sets (aMark false: base or exit; true: mark or entry)
  TVarAnchorSet* FindAnchorSet(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass, bool aMark) const;
  TVarAnchorSet* FindAnchorSet(TBaseGlyphLayer& aGlyphLayer, int32_t aAnchorClassId, bool aMark) const;
  TVarAnchorSet* FindAnchorSetBase(const TGlyphAccess* aGlyph, const TAnchorClass* aClass) const {
    return FindAnchorSet(aGlyph, aClass, false);
  }
  TVarAnchorSet* FindAnchorSetMark(const TGlyphAccess* aGlyph, const TAnchorClass* aClass) const {
    return FindAnchorSet(aGlyph, aClass, true);
  }
  TVarAnchorSet* FindAnchorSetEntry(const TGlyphAccess* aGlyph) const {
    return FindAnchorSet(aGlyph, &AnchorClasses().EntryExitClass(), true);
  }
  TVarAnchorSet* FindAnchorSetExit(const TGlyphAccess* aGlyph) const {
    return FindAnchorSet(aGlyph, &AnchorClasses().EntryExitClass(), false);
  }
  TVarAnchorSet& ForceAnchorSet(TGlyphAccess* aGlyph, TAnchorClass* aAnchorClass, bool aMark);
  TVarAnchorSet& ForceAnchorSetEntry(TGlyphAccess* aGlyph) {
    return ForceAnchorSet(aGlyph, &AnchorClasses().EntryExitClass(), true);
  }
  TVarAnchorSet& ForceAnchorSetExit(TGlyphAccess* aGlyph) {
    return ForceAnchorSet(aGlyph, &AnchorClasses().EntryExitClass(), false);
  }
  bool GlyphHasMarkAnchors(const TGlyphAccess* aGlyph) const;

  // --- anchors (a missing layer is the font's default master)
  // The stored anchor (possibly a null one); nullptr when container, set or
  // entry is missing or the component is outside the entry's anchors.
  TOTGPOSAnchor* FindAnchor(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass, bool aMark,
                            int32_t aComponentIndex, const TBaseLayer* aLayer = nullptr) const;
  TOTGPOSAnchor* FindAnchor(const TGlyphAccess* aGlyph, int32_t aAnchorClassId, bool aMark, int32_t aComponentIndex,
                            const TBaseLayer* aLayer = nullptr) const;
  TOTGPOSAnchor* FindEntry(const TGlyphAccess* aGlyph, const TBaseLayer* aLayer = nullptr) const;
  TOTGPOSAnchor* FindExit(const TGlyphAccess* aGlyph, const TBaseLayer* aLayer = nullptr) const;
  TOTGPOSAnchorList* FindAnchors(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass, bool aMark,
                                 const TBaseLayer* aLayer = nullptr) const;
  TOTGPOSAnchorList* FindBaseAnchors(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass,
                                     const TBaseLayer* aLayer = nullptr) const {
    return FindAnchors(aGlyph, aAnchorClass, false, aLayer);
  }
  // Creates container, set, master entry (not interpolated) and anchor as needed.
  TOTGPOSAnchor& ForceAnchor(TGlyphAccess* aGlyph, TAnchorClass* aAnchorClass, bool aMark, int32_t aComponentIndex,
                             TFontMaster* aMaster);
  TOTGPOSAnchor& ForceAnchor(TGlyphLayerMaster& aGlyphLayer, TAnchorClass* aAnchorClass, bool aMark,
                             int32_t aComponentIndex);
  TOTGPOSAnchorList& ForceAnchors(TGlyphAccess* aGlyph, TAnchorClass* aAnchorClass, bool aMark, TFontMaster* aMaster);
  TOTGPOSAnchor& ForceEntry(TGlyphAccess* aGlyph, TFontMaster* aLayer);
  TOTGPOSAnchor& ForceExit(TGlyphAccess* aGlyph, TFontMaster* aLayer);
  // The set's anchors at the layer; an empty handle when glyph or set is missing.
  std::unique_ptr<TVarAnchorLayerInstance> InstanceNeededEx(const TGlyphAccess* aGlyph,
                                                            const TAnchorClass* aAnchorClass, bool aMark,
                                                            const TBaseLayer* aLayer) const;
  std::unique_ptr<TVarAnchorLayerInstance> InstanceNeededEntry(const TGlyphAccess* aGlyph,
                                                               const TBaseLayer* aLayer) const;
  std::unique_ptr<TVarAnchorLayerInstance> InstanceNeededExit(const TGlyphAccess* aGlyph,
                                                              const TBaseLayer* aLayer) const;
  // The component's anchor of the layer's entry becomes null; then the glyph
  // is compacted and its change reported. Nothing without the entry.
  void DeleteAnchor(TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass, bool aMark, int32_t aComponentIndex,
                    const TBaseLayer* aActiveLayer = nullptr);
  void ReferenceAnchor(const TGlyphAccess* aGlyph, const TAnchorClass* aAnchorClass, bool aMark,
                       int32_t aComponentIndex);
  void ClearReferences();
  void ClearInternalFlags();
  void LockAnchors(const TGlyphAccess* aGlyph, bool aLock);
  // The glyph's anchors in the layer's stored entries; locked ones stay.
  void TransMatrix(const TGlyphAccess* aGlyph, const TBaseLayer* aLayer, const TCM& aMatrix);
  void RemoveInheritedAnchors(const TGlyphAccess* aGlyph);
  // True when an existing anchor of the glyph at the layer's location lies
  // in the rectangle; with a selection list, every hit is added to it.
  bool AnchorsInRectangle(TBaseGlyphLayer& aGlyphLayer, TDoubleRect aRect, TAnchorSelection* aAnchors) const;
  // Drops the selected anchors that do not exist in that layer.
  void ValidateSelection(TGlyphAccess* aGlyph, const TBaseLayer* aLayer) const;

  // --- classes and masters across all glyphs
  void DeleteClassReferences(const TAnchorClass* aClass);
  // The sets of aClass go; only the glyphs that held one are compacted
  // (where every glyph's anchors are compact already, the same result as
  // DeleteClassReferences without a walk of every glyph's anchors).
  void DeleteClassSets(const TAnchorClass* aClass);
  // Sets of aFrom switch to aTo; per glyph and mark flag the last set of aTo wins.
  void ReplaceAnchorClass(const TAnchorClass* aAnchorClassFrom, TAnchorClass* aAnchorClassTo);
  void DeleteMaster(const TFontMaster* aFontMaster);
  void DeleteVarLayers();
  void ForceDefault(TFontMaster* aMaster);
  void ForceIntersections();
  void Reinterpolate(TFontMaster* aFontMaster);
  void CollectMasters(const TGlyphAccess* aGlyph, std::vector<TFontMaster*>& aFontMasters) const;
  void DeleteMarkedGlyphs();
  // Copies master aSrcMaster of another font's anchors into aDstMaster,
  // glyphs matched by name, classes by name.
  void ImportMaster(TFontMaster* aDstMaster, const TGlyphAnchors& aSource, const TBaseLayer* aSrcMaster);

  // --- copy and order
  // Glyphs matched by index, classes by name, masters by position.
  void Assign(const TGlyphAnchors& aSource);
  void Merge(const TGlyphAnchors& aSource);
  // Containers by glyph index, sets by class id (SortByAnchorClass).
  void SortEx();

  // --- composite auto-attach (offsets in font units)
  void AssignKnownBaseMarks(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo, int32_t aComponentIndex,
                            double aOffsetX, double aOffsetY, TFontMaster* aMaster);
  void AssignKnownCursiveExit(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo, double aOffsetX,
                              double aOffsetY, TFontMaster* aLayer);
  void AssignKnownCursiveEntry(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo, double aOffsetX,
                               double aOffsetY, TFontMaster* aLayer);
  void AssignKnownMarkMarksCool(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo,
                                const TAnchorClass* aAnchorClass, int32_t aComponentIndex);
  // The most important class with a mark set on the mark glyph and a base
  // set on the base glyph; nullptr when there is none.
  TAnchorClass* GetBestMarkAnchorClass(int32_t aMasterCodePoint, const TGlyphAccess* aGlyphBase,
                                       const TGlyphAccess* aGlyphMark);
  TMarkAnchorClasses GetMarkAnchorClassesFallback(const TGlyphAccess* aGlyph) const;

  // --- streams
  void SaveToProjectStream(TStream& aStream) const;
  // Clears first.
  void LoadFromStreamVX14(TStream& aStream);
  void SaveToUndoStream(TStream& aStream) const;
  void LoadFromUndoStream(TStream& aStream);
  void SaveToUndoStreamMasters(TStream& aStream) const;
  void LoadFromUndoStreamMasters(TStream& aStream);
  void SaveToUniversalStream(TStream& aStream, const TGlyphAccess* aGlyph) const;
  // Replaces the glyph's anchors; masters are found by location, and made
  // when the font has none there.
  void LoadFromUniversalStream(TStream& aStream, TGlyphAccess* aGlyph, double aScale);
  void SaveToUniversalStreamInstance(TStream& aStream, const TGlyphAccess* aGlyph,
                                     const TBaseLayer* aBaseLayer) const;
  // Replaces the glyph's anchors in that master.
  void LoadFromUniversalStreamInstance(TStream& aStream, TGlyphAccess* aGlyph, double aScale,
                                       TFontMaster* aBaseLayer);

  // A stream count of items of at least aMinItemSize bytes, checked against
  // the bytes that remain.
  int32_t ReadCount(TStream& aStream, int aMinItemSize, const char* aWhat) const;
  // The glyph of a stream's glyph index.
  TGlyphAccess* GlyphByIndex(int32_t aIndex) const;
  // The entry/exit class, or the class of that name (created when missing).
  TAnchorClass& ClassByName(bool aCursive, const std::string& aName) const;

private:
  const TBaseLayer* LayerOrDefault(const TBaseLayer* aLayer) const;
  // A universal set's cursive flag, class name and mark flag.
  TAnchorClass& ReadSetHeader(TStream& aStream, bool& aMark) const;
  void ApplyToSets(const std::function<void(TVarAnchorSet&)>& aAction);
  void CompactAt(int32_t aIndex);
  // Copies aSource to aTarget as an auto-attached anchor moved by the offsets.
  static void AttachAnchor(TOTGPOSAnchor& aTarget, TOTGPOSAnchor& aSource, double aOffsetX, double aOffsetY);
  void AssignKnownCursive(const TGlyphAccess* aGlyphFrom, TGlyphAccess* aGlyphTo, double aOffsetX, double aOffsetY,
                          TFontMaster* aLayer, bool aEntry);

  TAnchorFont& fFont;
  std::vector<std::unique_ptr<TAnchorContainer>> fItems;
  std::unordered_map<const TGlyphAccess*, TAnchorContainer*> fByGlyph;
};

}  // namespace vf
