// TAnchorManager: reads the anchor block of old project files, which kept the
// anchors beside the feature set: the old anchor-class list and a flat list
// of entries (glyph, class, mark flag, one anchor per ligature component).
// The entries become glyph anchors at the font's default master; the old form
// is never written.
//
// Block (integers int32 little-endian):
//   format (1 or 2), the legacy anchor-class list, entry count, entries
//   entry, format 1: glyph index, or -2 followed by the glyph index; the
//                    anchors as one Anchor table, or after -2 as a counted
//                    list of Anchor tables; class number; flags
//   entry, format 2: glyph index, the anchors as a counted list in the older
//                    project form, class number, flags
// Class number 0 is the cursive entry/exit class, k the class at k - 1 of the
// list just read; flag bit 0 marks a mark anchor (an entry anchor for the
// cursive class).
//
// The block is read and checked whole before anything changes: a bad format,
// a count beyond the bytes that remain, or a glyph or class outside its list
// raises and leaves the font's classes and anchors as they were. Replacing
// the class list drops the anchors still pointing at the classes it frees.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fontdata/anchors.h"
#include "foundation/objectex.h"

namespace vf {

class TAnchorClassList;
class TAnchorClassManagerEntries;
class TAnchorManager;
class TGlyphAccess;
class TGlyphAnchors;
class TStream;

class TAnchorClassManagerEntry : public TObjectEx {
public:
  TAnchorClassManagerEntry(TAnchorClassManagerEntries* aParent, TGlyphAccess* aGlyph, bool aMark,
                           TAnchorClass* aClass);
  TAnchorClassManagerEntry(TAnchorClassManagerEntries* aParent, TGlyphAccess* aGlyph, bool aMark, int16_t aX,
                           int16_t aY, TAnchorClass* aClass);
  // One anchor at aAnchor's coordinates, or at (0, 0) without one.
  TAnchorClassManagerEntry(TAnchorClassManagerEntries* aParent, TGlyphAccess* aGlyph, bool aMark,
                           const TOTGPOSAnchor* aAnchor, TAnchorClass* aClass);
  std::string ClassName() const override { return "TAnchorClassManagerEntry"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TGlyphAccess* Glyph() const { return fGlyph; }
  TAnchorClass* AnchorClass() const { return fClass; }
  bool Mark() const { return fMark; }
  TOTGPOSAnchorList& Anchors() { return fAnchors; }
  int32_t RefCount() const { return fRefCount; }
  int32_t Id() const { return fId; }
  void SetId(int32_t aValue) { fId = aValue; }

  // No existing anchor in the list.
  bool Empty() const { return !fAnchors.ContainsExistingAnchors(); }
  void DeleteAnchor(int32_t aAnchorIndex);
  void Reference() { ++fRefCount; }
  void ClearReferences() { fRefCount = 0; }
  void LockAnchors(bool aLock) { fAnchors.LockAnchors(aLock); }
  // From the last anchor to the first: an inherited anchor goes when it is
  // the last one, else it becomes a null anchor.
  void RemoveInheritedAnchors();

  // One entry of the block; aClasses is the class list just read.
  void LoadFromStreamVX13(TStream& aStream, int32_t aVersion, const TAnchorClassList& aClasses);
  void LoadFromStreamVX13V2(TStream& aStream, const TAnchorClassList& aClasses);
  void SetClass(TAnchorClass* aClass) { fClass = aClass; }

private:
  TGlyphAccess* ReadGlyph(TStream& aStream) const;
  void ReadClassAndFlags(TStream& aStream, const TAnchorClassList& aClasses);

  TGlyphAccess* fGlyph;
  TOTGPOSAnchorList fAnchors;
  bool fMark;
  TAnchorClassManagerEntries* fParent;
  int32_t fRefCount = 0;
  TAnchorClass* fClass;
  int32_t fId = 0;
};

class TAnchorClassManagerEntries : public TObjectEx {
public:
  explicit TAnchorClassManagerEntries(TAnchorManager* aParent) : fParent(aParent) {}
  std::string ClassName() const override { return "TAnchorClassManagerEntries"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TAnchorManager* Parent() const { return fParent; }
  int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
  TAnchorClassManagerEntry& operator[](int32_t aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  TAnchorClassManagerEntry& Add(std::unique_ptr<TAnchorClassManagerEntry> aEntry);
  void Clear() { fItems.clear(); }

  int32_t IndexOfEntry(const TGlyphAccess* aGlyph, bool aMark, const TAnchorClass* aClass) const;
  TAnchorClassManagerEntry* FindEntry(const TGlyphAccess* aGlyph, bool aMark, const TAnchorClass* aClass) const;
  void DeleteEntry(const TGlyphAccess* aGlyph, bool aMark, const TAnchorClass* aClass);
  void DeleteClassReferences(const TAnchorClass* aClass);
  void ClearReferences();
  void RebuildIds();

  // The entry count and the entries of the block; aClasses is the class list
  // the entries' class numbers refer to.
  void LoadFromStreamVX13(TStream& aStream, int32_t aVersion, const TAnchorClassList& aClasses);

private:
  TAnchorManager* fParent;
  std::vector<std::unique_ptr<TAnchorClassManagerEntry>> fItems;
};

class TAnchorManager : public TObjectEx {
public:
  explicit TAnchorManager(TGlyphAnchors& aAnchors);
  ~TAnchorManager() override;
  std::string ClassName() const override { return "TAnchorManager"; }
  TExceptionClass ExceptionClass() const override { return ExceptionClassOf<FontException>(); }

  TGlyphAnchors& GlyphAnchors() const { return fAnchors; }
  TAnchorClassManagerEntries& Entries() { return *fEntries; }
  void LoadFromStream(TStream& aStream);

  // Raises "Unsupported anchor format %.8x" unless the format is 1 or 2.
  void CheckFormat(int32_t aFormat) const;

private:
  // The read entries become the glyphs' anchors at the default master.
  void ConvertEntries(const TAnchorClassList& aReadClasses);

  TGlyphAnchors& fAnchors;
  std::unique_ptr<TAnchorClassManagerEntries> fEntries;
};

}  // namespace vf
