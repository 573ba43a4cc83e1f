// The data every node of the feature-set tree carries: one object per node
// that names the feature-set item the node stands for (or the category),
// gives the node's text and its image in the shared 16-pixel icon list.
// Node data only refers to feature-set items; it owns nothing. The tree
// frees a node's data with the node, except the views (TRootCategoryNodeData),
// which the view list owns. Plain C++: the node-state logic is tested
// without a screen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/lookuptypes.h"
#include "foundation/objectex.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TOpenTypeFeature;
class TOpenTypeFeatureLanguage;
class TOpenTypeFeatureScript;
class TOpenTypeFeatureSet;
class TOpenTypeFeatureVariation;

// The images of the tree in the program's shared 16-pixel icon list.
inline constexpr int kFeatureTreeImageScript = 180;
inline constexpr int kFeatureTreeImageLanguage = 181;
inline constexpr int kFeatureTreeImageFeature = 182;
inline constexpr int kFeatureTreeImageLookup = 183;
inline constexpr int kFeatureTreeImageVariation = 196;

// The image of a lookup of that kind: 184 to 195 for the named GPOS and
// GSUB kinds, 183 for every other kind (reverse chaining, extension, the
// placeholder kinds).
int LookupKindImageIndex(TLookupKind aKind);

class TAbstractNodeData : public TObjectEx {
public:
  virtual int GetIcon() const = 0;
  virtual std::string GetDisplayName() const = 0;
};

class TCategoryNodeData : public TAbstractNodeData {
public:
  std::string fName;
  int GetIcon() const override { return -1; }
  std::string GetDisplayName() const override { return fName; }
};

// The data of a category node: the view that builds the category.
class TRootCategoryNodeData : public TCategoryNodeData {};

// The common base of the nodes that stand for a feature-set item.
class TFeatureSetNode : public TAbstractNodeData {};

class TScriptNodeData : public TFeatureSetNode {
public:
  explicit TScriptNodeData(TOpenTypeFeatureScript* aScript) : fScript(aScript) {}
  TOpenTypeFeatureScript* fScript;
  int GetIcon() const override { return kFeatureTreeImageScript; }
  std::string GetDisplayName() const override;
};

class TLanguageNodeData : public TFeatureSetNode {
public:
  explicit TLanguageNodeData(TOpenTypeFeatureLanguage* aLanguage) : fLanguage(aLanguage) {}
  TOpenTypeFeatureLanguage* fLanguage;
  int GetIcon() const override { return kFeatureTreeImageLanguage; }
  std::string GetDisplayName() const override;
};

class TFeatureNodeData : public TFeatureSetNode {
public:
  TFeatureNodeData(TOpenTypeFeatureLanguage* aLanguage, TOpenTypeFeature* aFeature)
      : fFeature(aFeature), fLanguage(aLanguage) {}
  TOpenTypeFeature* fFeature;
  // The language the node stands under; none in the Features view.
  TOpenTypeFeatureLanguage* fLanguage;
  int GetIcon() const override { return kFeatureTreeImageFeature; }
  std::string GetDisplayName() const override;
};

class TLookupNodeData : public TFeatureSetNode {
public:
  TLookupNodeData(TOpenTypeFeatureSet* aFeatureSet, TOpenTypeFeature* aFeature, TAbstractFeatureSetLookup* aLookup)
      : fLookup(aLookup), fFeatureSet(aFeatureSet), fFeature(aFeature) {}
  TAbstractFeatureSetLookup* fLookup;
  // Set only for the nodes of the Lookups view.
  TOpenTypeFeatureSet* fFeatureSet;
  // The feature the node stands under; none in the Lookups view.
  TOpenTypeFeature* fFeature;
  int GetIcon() const override;
  std::string GetDisplayName() const override;
  void ReplaceLookup(TAbstractFeatureSetLookup* aLookupNew) { fLookup = aLookupNew; }
};

class TVariationNodeData : public TFeatureSetNode {
public:
  explicit TVariationNodeData(TOpenTypeFeatureVariation* aVariation) : fVariation(aVariation) {}
  TOpenTypeFeatureVariation* fVariation;
  int GetIcon() const override { return kFeatureTreeImageVariation; }
  std::string GetDisplayName() const override;
};

// One node of the feature-set tree: its data, its children in order and
// whether it is shown expanded. The store below owns the nodes; a node owns
// its data unless the data is a view (TRootCategoryNodeData).
class TFeatureTreeNode {
public:
  TFeatureTreeNode* Parent() const { return fParent; }
  // The position among the parent's children.
  int Index() const { return fIndex; }
  int ChildCount() const { return static_cast<int>(fChildren.size()); }
  TFeatureTreeNode* Child(int aIndex) const { return fChildren[static_cast<size_t>(aIndex)].get(); }
  TFeatureTreeNode* FirstChild() const { return fChildren.empty() ? nullptr : fChildren.front().get(); }
  TFeatureTreeNode* PrevSibling() const;
  TFeatureTreeNode* NextSibling() const;
  TAbstractNodeData* Data() const { return fData; }
  // The number of parents up to the invisible root (0 for the root).
  int Level() const;

  bool fExpanded = false;

private:
  friend class TFeatureTreeNodes;
  TFeatureTreeNode* fParent = nullptr;
  int fIndex = 0;
  std::vector<std::unique_ptr<TFeatureTreeNode>> fChildren;
  TAbstractNodeData* fData = nullptr;
  std::unique_ptr<TAbstractNodeData> fOwnedData;
};

// The nodes of the tree with its focused and selected node (single
// selection: at most one), without a screen. Focusing a node calls
// fOnFocusChanged (the tree's focus-change hook).
class TFeatureTreeNodes {
public:
  TFeatureTreeNodes();
  ~TFeatureTreeNodes();
  TFeatureTreeNodes(const TFeatureTreeNodes&) = delete;
  TFeatureTreeNodes& operator=(const TFeatureTreeNodes&) = delete;

  // The invisible root; the category nodes are its children.
  TFeatureTreeNode& Root() { return fRoot; }
  const TFeatureTreeNode& Root() const { return fRoot; }
  // A new last child of aParent (the root when none) that owns aData.
  TFeatureTreeNode* AddChild(TFeatureTreeNode* aParent, std::unique_ptr<TAbstractNodeData> aData);
  // A new last child whose data is a view, which the node does not own.
  TFeatureTreeNode* AddChild(TFeatureTreeNode* aParent, TRootCategoryNodeData* aView);
  // Frees every node (and the data the nodes own); nothing is focused.
  void Clear();
  int NodeCount() const { return fNodeCount; }

  TFeatureTreeNode* FocusedNode() const { return fFocused; }
  // Focuses the node (none: nothing) and fires the focus change when the
  // focus moves.
  void SetFocusedNode(TFeatureTreeNode* aNode);
  TFeatureTreeNode* SelectedNode() const { return fSelected; }
  void SetSelectedNode(TFeatureTreeNode* aNode) { fSelected = aNode; }
  // Focused and selected.
  void FocusAndSelect(TFeatureTreeNode* aNode) {
    SetFocusedNode(aNode);
    fSelected = aNode;
  }

  // Every ancestor of the node is expanded.
  static bool IsVisible(const TFeatureTreeNode& aNode);
  // Every node of the subtree, aNode first, in display order.
  template <class Op>
  static void ForEachInSubtree(TFeatureTreeNode& aNode, Op aOp) {
    aOp(aNode);
    for (int i = 0; i < aNode.ChildCount(); ++i) ForEachInSubtree(*aNode.Child(i), aOp);
  }
  // Every node in display order (the root left out); aOp returns false to
  // stop the walk, which then returns false.
  template <class Op>
  bool Walk(Op aOp) {
    for (int i = 0; i < fRoot.ChildCount(); ++i)
      if (!WalkFrom(*fRoot.Child(i), aOp)) return false;
    return true;
  }
  // Feature nodes sharing a parent, put in natural order of their labels;
  // every other node keeps its place.
  void SortFeatureNodes();
  // Expands or collapses the node's whole subtree.
  static void SetSubtreeExpanded(TFeatureTreeNode& aNode, bool aExpanded);

  std::function<void(TFeatureTreeNode* aNode)> fOnFocusChanged;

private:
  template <class Op>
  static bool WalkFrom(TFeatureTreeNode& aNode, Op& aOp) {
    if (!aOp(aNode)) return false;
    for (int i = 0; i < aNode.ChildCount(); ++i)
      if (!WalkFrom(*aNode.Child(i), aOp)) return false;
    return true;
  }
  TFeatureTreeNode* Attach(TFeatureTreeNode* aParent, std::unique_ptr<TFeatureTreeNode> aNode);
  void SortChildren(TFeatureTreeNode& aNode);

  TFeatureTreeNode fRoot;
  TFeatureTreeNode* fFocused = nullptr;
  TFeatureTreeNode* fSelected = nullptr;
  int fNodeCount = 0;
};

// The node's data as that kind of node data; none for another kind.
template <class T>
T* NodeDataAs(const TFeatureTreeNode* aNode) {
  return aNode ? dynamic_cast<T*>(aNode->Data()) : nullptr;
}

}  // namespace vf
