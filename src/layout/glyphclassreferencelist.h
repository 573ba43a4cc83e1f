// TGlyphClassReferenceList: a non-owning list of glyph classes (the classes
// of a GSUB item, a context rule, a class's sub-classes). It may hold the
// class list's class 0, which stands for any glyph in none of the other
// classes. Stored as a count and the classes' identifiers (-1: class 0).
#pragma once

#include <string>

#include "layout/glyphclass.h"

namespace vf {

extern template class TFeatureSetReferenceList<TGlyphClass>;
class TGlyphClassReferenceList : public TFeatureSetReferenceList<TGlyphClass> {
public:
  explicit TGlyphClassReferenceList(TOpenTypeFeatureSet* aFeatureSet);
  ~TGlyphClassReferenceList() override;

  // The position of the first member with the same glyphs in the same order,
  // else aClass appended and its new position.
  int AddUnique(TGlyphClass* aClass);
  int FindEqualClass(const TGlyphClass& aClass) const;
  TGlyphClass* FindClassByGlyph(const TGlyphContainer* aGlyph) const;
  bool Matches(const TGlyphClassReferenceList& aList) const;
  // A member other than class 0 holds the glyph.
  bool ContainsGlyph(const TGlyphContainer* aGlyph) const;
  // Class 0 holds what neither this list nor aIncludes holds.
  bool ClassContainsGlyph(int aIndex, const TGlyphClassReferenceList* aIncludes, const TGlyphContainer* aGlyph) const;
  // The first member's primary glyph; the list must not be empty.
  TGlyphContainer* FirstGlyph() const;
  int FirstGlyphIndex() const;
  int GetTotalGlyphCount() const;
  // The members' flags, plus kgfMarkedForDeletionFull when every member is
  // marked for deletion (an empty list: that flag alone).
  TGlyphClassFlags GetFlags() const;
  void GetFlatClass(TGlyphClass& aClass, bool aUniqueOnly) const;
  void ReferenceClasses(bool aIncludeSingle);
  // The corresponding classes of this feature set (by position).
  void AssignVX14(const TGlyphClassReferenceList& aSource);
  void DeleteMarkedGlyphs();
  bool Deleting() const;
  std::string Description() const;
  std::string DescriptionRev() const;
  // By primary glyph index, then the first largest class moved to the front.
  void Sort4PairAdjustmentFormat2();
  void SortByGlyphName();

  void LoadFromProjectStream(TStream& aStream, int aVersion) override;
  // The members marked for deletion: their positions and identifiers.
  void SaveToUndoStream(TStream& aStream) override;
  void LoadFromUndoStream(TStream& aStream) override;
};

}  // namespace vf
