/*
 * Gathers for each input glyph the distinct glyphs that can replace it. Entries come in directly
 * through ProcessEntry, or from lookups queued with AddLookup and walked by ProcessLookups.
 * Outputs are appended as they are met, so the order of these calls sets the order of the
 * alternates.
 */
#include "featurecode/fea/aaltgroups.h"

#include <algorithm>

#include "layout/featuresetlookup.h"
#include "layout/lookups/contextlookupbase.h"
#include "layout/lookups/gsubsimplelookupsub.h"

namespace vf {

namespace {

// Nested lookups are followed this deep below a listed lookup.
constexpr int cMaxAaltNesting = 10;

}  // namespace

TAaltGroup& TAaltGroups::ForceGroup(TGlyphContainer* aInput) {
  // The index points at the group objects themselves. They are allocated singly, so these pointers
  // and the returned reference stay valid when fGroups grows.
  if (const auto found = fIndex.find(aInput); found != fIndex.end()) return *found->second;
  fGroups.push_back(std::make_unique<TAaltGroup>());
  TAaltGroup& group = *fGroups.back();
  group.fInput = aInput;
  fIndex.emplace(aInput, &group);
  return group;
}

void TAaltGroups::ProcessEntry(const TGSUBSimpleItem& aEntry) {
  if (aEntry.Input().Count() == 0 || !aEntry.Input()[0]) return;
  const TGlyphClass& input = *aEntry.Input()[0];
  for (size_t i = 0; i < input.fGlyphs.size(); ++i) {
    TAaltGroup& group = ForceGroup(input.fGlyphs[i]);
    for (const TGlyphClass* output : aEntry.Output()) {
      if (!output || output->fGlyphs.empty()) continue;
      // Example: input class a b c with output class x y gives a to x, b to y and c to x. An
      // output class of one glyph thus serves every input glyph.
      TGlyphContainer* glyph = output->fGlyphs[i < output->fGlyphs.size() ? i : 0];
      if (std::find(group.fOutput.begin(), group.fOutput.end(), glyph) == group.fOutput.end())
        group.fOutput.push_back(glyph);
    }
  }
}

void TAaltGroups::AddLookup(TAbstractFeatureSetLookup* aLookup) {
  if (std::find(fLookupList.begin(), fLookupList.end(), aLookup) == fLookupList.end()) fLookupList.push_back(aLookup);
}

void TAaltGroups::ProcessLookup(const TAbstractFeatureSetLookup& aLookup, int aDepth) {
  for (const auto& sub : aLookup.fSubTables->Items()) {
    if (const auto* simple = dynamic_cast<const TAbstractGSUBSimpleLookupSub*>(sub.get())) {
      for (const auto& entry : simple->Items().Items()) {
        const TGSUBSimpleItemType kind = entry->ItemType();
        if (kind == TGSUBSimpleItemType::sitSingle || kind == TGSUBSimpleItemType::sitAlternate) ProcessEntry(*entry);
      }
    } else if (const auto* context = dynamic_cast<const TAbstractContextBaseLookupSub*>(sub.get())) {
      // The limit also ends the recursion when a rule calls its own lookup, directly or through
      // others. A lookup reached at depth ten still gives its simple entries; only its contextual
      // subtables are passed over.
      if (aDepth >= cMaxAaltNesting) continue;
      for (const auto& rule : context->fRules.Items())
        for (const auto& call : rule->fSubstTables.Items())
          if (call->fTable) ProcessLookup(*call->fTable, aDepth + 1);
    }
  }
}

void TAaltGroups::ProcessLookups() {
  for (const TAbstractFeatureSetLookup* lookup : fLookupList) ProcessLookup(*lookup, 0);
}

}  // namespace vf
