// The aalt feature's collection: per input glyph the distinct glyphs it may
// become, in the order they were met, gathered from the aalt block's own
// rules and from the single and alternate substitutions of the lookups of
// the features the block names (and of the lookups their contextual rules
// call, to a depth of ten).
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

namespace vf {

class TAbstractFeatureSetLookup;
class TGlyphContainer;
class TGSUBSimpleItem;

struct TAaltGroup {
  TGlyphContainer* fInput = nullptr;
  std::vector<TGlyphContainer*> fOutput;
};

class TAaltGroups {
public:
  // Glyph i of the entry's first input class gets glyph i of each output
  // class (glyph 0 of a shorter class), unless it has that output already.
  void ProcessEntry(const TGSUBSimpleItem& aEntry);
  // The single and alternate entries of every listed lookup, in order, and
  // of the lookups their contextual rules call.
  void ProcessLookups();
  void AddLookup(TAbstractFeatureSetLookup* aLookup);

  const std::vector<std::unique_ptr<TAaltGroup>>& Groups() const { return fGroups; }
  const std::vector<TAbstractFeatureSetLookup*>& LookupList() const { return fLookupList; }

private:
  void ProcessLookup(const TAbstractFeatureSetLookup& aLookup, int aDepth);
  TAaltGroup& ForceGroup(TGlyphContainer* aInput);

  std::vector<std::unique_ptr<TAaltGroup>> fGroups;
  std::unordered_map<const TGlyphContainer*, TAaltGroup*> fIndex;
  std::vector<TAbstractFeatureSetLookup*> fLookupList;  // not owned
};

}  // namespace vf
