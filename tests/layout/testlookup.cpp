/*
 * Writes and reads the glyph pairs of the test subtable and registers the two test kinds. Both
 * stream methods run the inherited part first, then handle a pair count followed by two font glyph
 * indexes for each pair.
 */
#include "testlookup.h"

#include "layout/layoutfont.h"

namespace vf::test {

void TTestLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetLookupSub::SaveToProjectStreamVX14(aStream);
  const ILayoutFont& font = *fFeatureSet->fLayoutFont;
  WriteInteger(aStream, GetItemCount());
  for (auto& [from, to] : fPairs) {
    WriteInteger(aStream, font.GlyphIndex(from));
    WriteInteger(aStream, font.GlyphIndex(to));
  }
}

void TTestLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetLookupSub::LoadFromProjectStreamVX13(aStream, aVersion);
  const ILayoutFont& font = *fFeatureSet->fLayoutFont;
  fPairs.clear();
  for (int32_t n = ReadInteger(aStream); n > 0; --n) {
    // The first index is read in a statement of its own: as arguments of one call the two reads
    // would have no fixed order, and the pair could come out swapped.
    TGlyphContainer* from = font.Glyph(ReadInteger(aStream));
    fPairs.emplace_back(from, font.Glyph(ReadInteger(aStream)));
  }
}

void RegisterTestLookups() {
  TOpenTypeFeatureSet::RegisterLookupClass(TLookupKind::lkSingleSubstitution, [](TOpenTypeFeatureSet* aSet) {
    return std::make_unique<TTestLookup<TLookupKind::lkSingleSubstitution>>(aSet);
  });
  TOpenTypeFeatureSet::RegisterLookupClass(TLookupKind::lkCursiveAttachment, [](TOpenTypeFeatureSet* aSet) {
    return std::make_unique<TTestLookup<TLookupKind::lkCursiveAttachment>>(aSet);
  });
}

}  // namespace vf::test
