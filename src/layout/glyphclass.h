// TGlyphClass: an ordered, named list of glyphs of the font; TGlyphClassList:
// the feature set's owning list of all classes.
//
// The layout model refers to glyphs only through classes; a single glyph is
// its automatic one-glyph class (source gcsSingle, a "single class"). The
// list finds or creates classes by glyph, index, name and content, gives
// generated classes unique names, keeps a per-glyph-index table of single
// classes while bulk readers run (the fast-id bracket), removes unreferenced
// classes and takes part in the two-phase deletion of glyphs and its undo.
//
// Glyphs belong to the font; a class holds plain pointers to them and reads
// them through the feature set's ILayoutFont.
//
// The list finds classes by name, by content and single classes by glyph
// through an index, so that readers that create a class per glyph or per
// class definition cost n log n rather than n squared. The index learns of
// classes added, removed and reordered through the list, and of a class's
// changes through its methods; code that writes a listed class's fName,
// fSource or fGlyphs directly calls Changed() after. Every answer of the
// index is checked against the class before it is given.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/classdefs.h"
#include "fontdata/fontdatatypes.h"
#include "layout/featuresetobject.h"

namespace vf {

class TGlyphContainer;
class ILayoutFont;
class TGlyphClassReferenceList;
class TGlyphClassList;
struct TGlyphClassIndex;
class TOpenTypeCoverageTable;
class TOTLFExplorerGroup;

enum class TGlyphClassSource : uint8_t { gcsUndefined, gcsAuto, gcsFont, gcsUser, gcsSingle, gcsGDEF, gcsSystem };
enum class TGlyphClassFlag : uint8_t { kgfMarkedForDeletion, kgfHasGlyphsDeleting, kgfMarkedForDeletionFull };
using TGlyphClassFlags = TSet<TGlyphClassFlag>;
enum class TClassUniqueState : uint8_t { cusUnknown, cusYes, cusNo };
enum class TGlyphClassCleanFlag : uint8_t { gcfSingleOnly, gcfDeleteMarked, gcfEmpty };
using TGlyphClassCleanFlags = TSet<TGlyphClassCleanFlag>;

class TGlyphClass : public TAbstractFeatureSetObject {
public:
  explicit TGlyphClass(TOpenTypeFeatureSet* aFeatureSet = nullptr,
                       TGlyphClassSource aSource = TGlyphClassSource::gcsUndefined);
  ~TGlyphClass() override;

  TGlyphClassFlags fFlags;
  // Classes named inside this class's definition while a compiler builds it.
  std::unique_ptr<TGlyphClassReferenceList> fSubClasses;
  TGlyphClassSource fSource;
  TClassUniqueState fUniqueState = TClassUniqueState::cusUnknown;
  // The glyphs in order (owned by the font).
  std::vector<TGlyphContainer*> fGlyphs;

  int Count() const { return static_cast<int>(fGlyphs.size()); }
  TGlyphContainer* Glyph(int aIndex) const;
  // The index of the first glyph; -1 for an empty class.
  int PrimaryGlyphIndex() const;
  bool IsSingleClass() const { return fSource == TGlyphClassSource::gcsSingle; }

  std::string GetDisplayName() const override;
  bool GetEmpty() const override { return fGlyphs.empty(); }
  void DoAssign(const TAbstractFeatureSetObject& aSource) override;
  void DoAssignByRef(const TAbstractFeatureSetObject& aSource) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
  void SaveToProjectStreamVX14(TStream& aStream) override;
  // The deleting glyphs: a count, then per glyph its position and its index.
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;

  // A single class of exactly this glyph (nil never matches).
  bool Matches(const TGlyphContainer* aGlyph) const;
  // The same glyphs in the same order.
  bool Matches(const TGlyphClass& aClass) const;
  bool OverlapsWith(const TGlyphClass& aClass) const;
  // Every glyph of aClass is also in this class.
  bool Contains(const TGlyphClass& aClass) const;
  bool ContainsGlyph(const TGlyphContainer* aGlyph) const;

  // An index the font rejects becomes 0.
  void AddGlyphByID(int aGlyphId);
  void AddGlyphByIDs(const TGlyphIdList& aGlyphs);
  void AddUniqueGlyphByID(int aGlyphId);
  void AddGlyph(TGlyphContainer* aGlyph);
  void AddByClass(const TGlyphClass& aClass);
  void AddUniqueByClass(const TGlyphClass& aClass);
  void AddUniqueByGlyph(TGlyphContainer* aGlyph);
  // Name and the glyphs of this feature set's font with the source glyphs'
  // indexes: copies a class between fonts.
  void AssignByValue(const TGlyphClass& aSource);

  // The glyph indexes, sorted ascending (repeats stay).
  void BuildCoverageTable(TOpenTypeCoverageTable& aCoverage) const;
  void BuildFromCoverageTable(const TGlyphIdList& aCoverage);
  void GetGlyphIdList(TGlyphIdList& aList) const;
  void GetRecursiveGlyphsList(std::vector<TGlyphContainer*>& aList) const { aList = fGlyphs; }
  bool TryGetPrimaryGlyph(TGlyphContainer*& aGlyph) const;

  // No glyph occurs twice; aInfo receives the name of a repeated glyph.
  bool GetIsUnique(std::string& aInfo);
  // Keeps the first occurrence of every glyph.
  void RemoveDupes();
  void SortByGlyphId();
  // By first code point; glyphs without code points last, in their order.
  void SortByCodePoint();
  // Sets aFlag on each of the first aCount glyphs (all with
  // MarkGlyphFlagsAll) that lacks it; answers how many were newly flagged.
  int MarkGlyphFlags(TGlyphContainerFlag aFlag, int aCount);
  int MarkGlyphFlagsAll(TGlyphContainerFlag aFlag) { return MarkGlyphFlags(aFlag, Count()); }
  // Every glyph's computed OpenType type, and its computed ligature
  // component count raised to at least aLigaCompCountCalc.
  void SetOTTypeCalc(TGlyphOpenTypeType aOTTypeCalc, int aLigaCompCountCalc);

  // Some glyph is about to be deleted.
  bool Deleting() const;
  // Adds kgfHasGlyphsDeleting, and kgfMarkedForDeletion when every glyph of
  // a non-empty class is deleting; never clears flags.
  void CalculateClassDeletionFlags();

  const ILayoutFont& Font() const;
  // The font for the passes that set glyph flags and computed types.
  ILayoutFont& MutableFont() const;

  // The name, source or glyphs were written directly: the list's index and
  // the cached uniqueness are dropped, and the stamps below change.
  void Changed();
  // A stamp that changes with every change of the class's source or glyphs
  // (every Changed), unique in the process: a class made later, even at the
  // same address, has another.
  uint64_t ChangeStamp() const { return fChangeStamp; }
  // Changes whenever any class of the process is made or changed: caches
  // built from classes compare it before they compare their classes.
  static uint64_t Generation();
  void SetName(const std::string& aName) override {
    fName = aName;
    Changed();
  }

private:
  friend class TGlyphClassList;
  friend struct TGlyphClassIndex;
  static uint64_t NewStamp();
  // The list's index has held the class; while it holds it (the same
  // epoch), the class's position in the list.
  bool fIndexed = false;
  uint32_t fIndexPosition = 0;
  uint64_t fIndexEpoch = 0;
  uint64_t fChangeStamp = NewStamp();
};

extern template class TFeatureSetObjectList<TGlyphClass>;
class TGlyphClassList : public TFeatureSetObjectList<TGlyphClass> {
public:
  explicit TGlyphClassList(TOpenTypeFeatureSet* aFeatureSet);
  ~TGlyphClassList() override;

  // The built-in class "class0": any glyph in no other class.
  std::unique_ptr<TGlyphClass> fClass0;
  int32_t fM2BBCounter = 0, fM2BMCounter = 0, fM2MBCounter = 0, fM2MMCounter = 0;

  TGlyphClass* Class0() const { return fClass0.get(); }
  // Index -1 gives class 0.
  TGlyphClass* GetItem(int aIndex) const { return aIndex == -1 ? fClass0.get() : (*this)[aIndex]; }
  // The class of this list at aClass's Id234 (class 0 for class 0).
  TGlyphClass* GetClass(const TGlyphClass* aClass) const;
  // The number of classes that are not single-glyph classes.
  int NonAutoCount() const;
  int CountNonSingleClasses() const { return NonAutoCount(); }
  // The total number of glyphs over all classes.
  int GetCount() const;

  TGlyphClass* GetClassByName(const std::string& aName) const;
  TGlyphClass* GetClassByFullName(const std::string& aName) const;
  TGlyphClass* GetClassByNameCI(const std::string& aName) const;
  bool FindByGlyph(const TGlyphContainer* aGlyph, TGlyphClass*& aClass) const;
  // While this answers the same non-zero value, FindByGlyph and ForceByGlyph
  // answer a glyph as they did before (classes were only added at the end):
  // a caller may remember their answers. 0 while no look-up index is built.
  uint64_t GlyphLookupEpoch() const;
  bool FindByGlyphId(int aGlyphId, TGlyphClass*& aClass) const;
  bool FindByGlyphName(const std::string& aGlyphName, TGlyphClass*& aClass) const;
  bool FindByClass(const TGlyphClass& aSearchClass, TGlyphClass*& aFoundClass) const;
  TGlyphClass* FindClassByGlyph(const TGlyphContainer* aGlyph) const;

  TGlyphClass* ForceByGlyph(TGlyphContainer* aGlyph);
  TGlyphClass* ForceByGlyphId(int aGlyphId);
  // A class (source gcsFont) of the indexes, through ForceByClass.
  bool ForceByGlyphIds(const TGlyphIdList& aGlyphIds, TGlyphClass*& aClass);
  // An existing non-single class with the same glyphs in the same order
  // replaces aClass (which is freed; false); otherwise aClass is appended.
  bool ForceByClass(std::unique_ptr<TGlyphClass> aClass, TGlyphClass*& aResult);
  bool ForceByGlyphName(const std::string& aGlyphName, TGlyphClass*& aGlyphClass);
  TGlyphClass* ForceByName(const std::string& aName);
  bool ForceFullByName(const std::string& aName, TGlyphClass*& aGlyphClass);
  // A new class of that source and name, not added to the list.
  std::unique_ptr<TGlyphClass> AddGlyphClass(TGlyphClassSource aSource, const std::string& aName) const;

  void CreateUniqueAutoClassName(TGlyphClass& aClass, const std::string& aPrefix);
  void CreateUniqueContextClassName(TGlyphClass& aClass);
  void CreateUniqueM2XClassName(TGlyphClass& aClass, bool aM2B, bool aBase);
  void ForceUniqueCI();
  void ForceValidNames();

  // The fast glyph-index bracket of bulk readers.
  void BeginFastGlyphId();
  void EndFastGlyphId();
  bool IsInFastGlyphId() const { return fSinglesInSync > 0; }
  void RebuildSingles();

  // Copies by value from a list of another font's feature set.
  void Assign(const TGlyphClassList& aSource);
  // Each source class into the class of its name, created when missing.
  void Merge(const TGlyphClassList& aSource);
  void RemoveUnreferenced(TGlyphClass* aGlyphClass);
  // A list that does not own its classes becomes the classes of aSource
  // whose reference count is above 0, in aSource's order.
  void AssignReferenced(const TGlyphClassList& aSource);
  void ReferenceClasses(bool aIncludeSingle);
  void CalculateClassDeletionFlags();
  void CleanClasses(TGlyphClassCleanFlags aCleanFlags);
  // One explorer class node per named class holding the glyph, in list order.
  void BuildExplorer(TOTLFExplorerGroup& aOTLFExplorerGroup, const TGlyphContainer* aGlyph) const;

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
  void SaveToProjectStream(TStream& aStream) override;
  // Glyph deletion: one record per class with deleting glyphs.
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;

  // Drops the index; the next look-up builds it again.
  void InvalidateIndex() const;

protected:
  void ItemAdded(TGlyphClass& aClass) override;
  void ItemsRemoved() override { InvalidateIndex(); }
  void ItemsReordered() override { InvalidateIndex(); }

private:
  bool NameTaken(const std::string& aName) const;
  void CreateUniqueName(TGlyphClass& aClass, const std::string& aPrefix, int32_t* aCounter);
  // Sets a class's name, keeping the index.
  void Rename(TGlyphClass& aClass, const std::string& aName);
  TGlyphClass* NewSingle(TGlyphContainer* aGlyph);
  // The index, built when it is not valid. Callers hold its lock.
  TGlyphClassIndex& Index() const;

  int32_t fSinglesInSync = 0;
  std::vector<TGlyphClass*> fSingles;
  std::unique_ptr<TGlyphClassIndex> fIndex;
};

}  // namespace vf
