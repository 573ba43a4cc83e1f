// A lookup kind for the tests: each subtable holds glyph pairs and, applied
// at a run index, replaces a listed glyph by its partner.
#pragma once

#include <utility>
#include <vector>

#include "foundation/stream.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphpositioning.h"
#include "layout/opentypefeatureset.h"

namespace vf::test {

class TTestLookupSub : public TAbstractFeatureSetLookupSub {
public:
  using TAbstractFeatureSetLookupSub::TAbstractFeatureSetLookupSub;

  std::vector<std::pair<TGlyphContainer*, TGlyphContainer*>> fPairs;
  int fFullCount = -1;
  std::vector<int> fAlternates;  // the alternate index of every application

  void BreakClass(TGlyphClass*) override {}
  void RemoveClass(TGlyphClass*) override {}
  int GetItemCount() const override { return static_cast<int>(fPairs.size()); }
  int GetFullItemCount() const override { return fFullCount; }
  bool GetEmpty() const override { return fPairs.empty(); }
  bool ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) override {
    TGlyphPositioning* p = aSegment.Items(aIndex);
    for (auto& [from, to] : fPairs)
      if (p->fGlyph == from) {
        p->fGlyph = to;
        fAlternates.push_back(aAlternateIndex);
        return true;
      }
    return false;
  }
  bool Matches(const TAbstractFeatureSetLookupSub& aOther) const override {
    return fPairs == static_cast<const TTestLookupSub&>(aOther).fPairs;
  }
  void AssignVX14(const TAbstractFeatureSetObject& aSource) override {
    TAbstractFeatureSetLookupSub::AssignVX14(aSource);
    fPairs = static_cast<const TTestLookupSub&>(aSource).fPairs;
  }
  // The glyph pairs as indexes into fGlyphs of the test font.
  void SaveToProjectStreamVX14(TStream& aStream) override;
  void LoadFromProjectStreamVX13(TStream& aStream, int aVersion) override;
};

template <TLookupKind Kind>
class TTestLookup : public TAbstractFeatureSetLookup {
public:
  using TAbstractFeatureSetLookup::TAbstractFeatureSetLookup;
  TLookupKind GetLookupKind() const override { return Kind; }
  std::unique_ptr<TAbstractFeatureSetLookupSub> CreateSubTable() override {
    return std::make_unique<TTestLookupSub>(fFeatureSet, this);
  }
};

// Registers the test kinds: single substitution and cursive attachment.
void RegisterTestLookups();

}  // namespace vf::test
