/*
 * Turns a tree node into a TDesignerTarget by following fParent up to the root and testing each
 * node's type with dynamic_cast. Both methods clear the record first, so fields without a matching
 * node stay null. Where a field is assigned without a test, a node higher up overwrites a lower
 * one.
 */
#include "ui/designer/designertarget.h"

#include "layout/featuresetexplorer.h"
#include "layout/otlfdebug.h"

namespace vf {

namespace {

// The trees show the shaped copy read-only; the designer edits that same
// copy, so the record hands its items back as editable ones.
template <class T>
T* DesignerTargetItem(const T* aItem) {
  return const_cast<T*>(aItem);
}

}  // namespace

void TDesignerTarget::FromDebugNode(const TOTLFDebugBase* aNode) {
  Clear();
  for (const TOTLFDebugBase* node = aNode; node; node = node->fParent) {
    if (const auto* variation = dynamic_cast<const TOTLFDebugVariation*>(node)) {
      Variation = DesignerTargetItem(variation->fVariation);
    } else if (const auto* data = dynamic_cast<const TOTLFDebugData*>(node)) {
      Script = DesignerTargetItem(data->fScript);
      Language = DesignerTargetItem(data->fLanguage);
    } else if (const auto* feature = dynamic_cast<const TOTLFDebugFeature*>(node)) {
      // The source feature stands in where a node has no target feature.
      Feature = DesignerTargetItem(feature->fTargetFeature ? feature->fTargetFeature : feature->fSourceFeature);
    } else if (const auto* lookup = dynamic_cast<const TOTLFDebugLookup*>(node)) {
      if (!Lookup) Lookup = DesignerTargetItem(lookup->fLookup);
    } else if (const auto* sub = dynamic_cast<const TOTLFDebugLookupSub*>(node)) {
      // Once Lookup is set, subtables higher up are ignored: the path subtable A, lookup B,
      // subtable C, lookup D ends with A and B.
      if (!Lookup && !LookupSub) LookupSub = DesignerTargetItem(sub->fLookupSub);
    }
  }
}

void TDesignerTarget::FromExplorerNode(const TOTLFExplorerBase* aNode) {
  Clear();
  for (const TOTLFExplorerBase* node = aNode; node; node = node->fParent) {
    if (const auto* lookup = dynamic_cast<const TOTLFExplorerLookup*>(node))
      Lookup = lookup->fLookup;
    else if (const auto* sub = dynamic_cast<const TOTLFExplorerLookupSub*>(node))
      LookupSub = sub->fLookupSub;
  }
}

}  // namespace vf
