/*
 * Builds and orders a hierarchy of owned nodes under a hidden root, where each node knows its
 * parent and its position among its siblings. Both AddChild forms end in Attach, which sets the
 * links that the sibling, level and visibility queries read. Texts and lookup images are fetched
 * from the feature-set items at each call, so an item must still exist when its node is asked.
 * Sorting moves the owning pointers and not the nodes, so the focused and selected nodes stay
 * valid.
 */
#include "ui/designer/tree/featuresettreenodes.h"

#include <algorithm>
#include <utility>

#include "layout/featuresetnaming.h"
#include "layout/opentypefeatureset.h"

namespace vf {

int LookupKindImageIndex(TLookupKind aKind) {
  switch (aKind) {
    case TLookupKind::lkSingleAdjustment: return 184;
    case TLookupKind::lkPairAdjustment: return 185;
    case TLookupKind::lkMarkToBase: return 186;
    case TLookupKind::lkMarkToMark: return 187;
    case TLookupKind::lkMarkToLigature: return 188;
    case TLookupKind::lkCursiveAttachment: return 189;
    case TLookupKind::lkChainedContextPositioning: return 190;
    case TLookupKind::lkSingleSubstitution: return 191;
    case TLookupKind::lkMultipleSubstitution: return 192;
    case TLookupKind::lkAlternate: return 193;
    case TLookupKind::lkLigature: return 194;
    case TLookupKind::lkChainingContext: return 195;
    default: return kFeatureTreeImageLookup;
  }
}

std::string TScriptNodeData::GetDisplayName() const { return fScript->DisplayNameEx(); }
std::string TLanguageNodeData::GetDisplayName() const { return fLanguage->DisplayName(); }
std::string TFeatureNodeData::GetDisplayName() const { return fFeature->DisplayNameEx(); }
int TLookupNodeData::GetIcon() const { return LookupKindImageIndex(fLookup->GetLookupKind()); }
std::string TLookupNodeData::GetDisplayName() const { return fLookup->DisplayNameEx(); }
std::string TVariationNodeData::GetDisplayName() const { return fVariation->DisplayNameEx(); }

// --- nodes

TFeatureTreeNode* TFeatureTreeNode::PrevSibling() const {
  // The root also has index 0, but it is the missing parent that rules it out in NextSibling.
  if (!fParent || fIndex == 0) return nullptr;
  return fParent->Child(fIndex - 1);
}

TFeatureTreeNode* TFeatureTreeNode::NextSibling() const {
  if (!fParent || fIndex + 1 >= fParent->ChildCount()) return nullptr;
  return fParent->Child(fIndex + 1);
}

// A category node gives 1, since only the root lies above it, and its direct children give 2.
int TFeatureTreeNode::Level() const {
  int level = 0;
  for (const TFeatureTreeNode* n = fParent; n; n = n->fParent) ++level;
  return level;
}

TFeatureTreeNodes::TFeatureTreeNodes() { fRoot.fExpanded = true; }

TFeatureTreeNodes::~TFeatureTreeNodes() { Clear(); }

TFeatureTreeNode* TFeatureTreeNodes::Attach(TFeatureTreeNode* aParent, std::unique_ptr<TFeatureTreeNode> aNode) {
  TFeatureTreeNode* parent = aParent ? aParent : &fRoot;
  aNode->fParent = parent;
  // Taken before the push, so the count of existing children is the new node's position: the third
  // child gets 2.
  aNode->fIndex = parent->ChildCount();
  parent->fChildren.push_back(std::move(aNode));
  ++fNodeCount;
  return parent->fChildren.back().get();
}

TFeatureTreeNode* TFeatureTreeNodes::AddChild(TFeatureTreeNode* aParent, std::unique_ptr<TAbstractNodeData> aData) {
  auto node = std::make_unique<TFeatureTreeNode>();
  // The plain pointer must be read before the move on the next line empties aData.
  node->fData = aData.get();
  node->fOwnedData = std::move(aData);
  return Attach(aParent, std::move(node));
}

TFeatureTreeNode* TFeatureTreeNodes::AddChild(TFeatureTreeNode* aParent, TRootCategoryNodeData* aView) {
  auto node = std::make_unique<TFeatureTreeNode>();
  node->fData = aView;
  return Attach(aParent, std::move(node));
}

void TFeatureTreeNodes::Clear() {
  // Both pointers are dropped before the nodes are freed, and directly, so fOnFocusChanged isn't
  // called here.
  fFocused = nullptr;
  fSelected = nullptr;
  fRoot.fChildren.clear();
  fNodeCount = 0;
}

void TFeatureTreeNodes::SetFocusedNode(TFeatureTreeNode* aNode) {
  if (aNode == fFocused) return;
  fFocused = aNode;
  if (fOnFocusChanged) fOnFocusChanged(aNode);
}

bool TFeatureTreeNodes::IsVisible(const TFeatureTreeNode& aNode) {
  // The loop stops short of the root, so the root's own flag is not consulted; a category node is
  // thus visible, while the root itself gives false.
  for (const TFeatureTreeNode* n = aNode.Parent(); n && n->Parent(); n = n->Parent())
    if (!n->fExpanded) return false;
  return aNode.Parent() != nullptr;
}

void TFeatureTreeNodes::SetSubtreeExpanded(TFeatureTreeNode& aNode, bool aExpanded) {
  ForEachInSubtree(aNode, [&](TFeatureTreeNode& aEach) { aEach.fExpanded = aExpanded; });
}

void TFeatureTreeNodes::SortFeatureNodes() { SortChildren(fRoot); }

void TFeatureTreeNodes::SortChildren(TFeatureTreeNode& aNode) {
  auto& children = aNode.fChildren;
  // Children of one parent are of one kind; only feature nodes are ordered.
  const bool features = children.size() > 1 && std::all_of(children.begin(), children.end(), [](const auto& aChild) {
                          return dynamic_cast<TFeatureNodeData*>(aChild->fData) != nullptr;
                        });
  if (features) {
    std::vector<std::pair<std::string, std::unique_ptr<TFeatureTreeNode>>> labelled;
    labelled.reserve(children.size());
    // Each label is computed once here, not at every comparison, and before its node leaves the
    // child list.
    for (auto& child : children) labelled.emplace_back(child->fData->GetDisplayName(), std::move(child));
    // Stable, so features with equal labels keep the order in which they were added.
    std::stable_sort(labelled.begin(), labelled.end(),
                     [](const auto& a, const auto& b) { return NaturalCompareStr(a.first, b.first) < 0; });
    for (size_t i = 0; i < labelled.size(); ++i) {
      children[i] = std::move(labelled[i].second);
      // The index must follow the new place, or PrevSibling and NextSibling would step to the
      // wrong node.
      children[i]->fIndex = static_cast<int>(i);
    }
  }
  for (auto& child : children) SortChildren(*child);
}

}  // namespace vf
