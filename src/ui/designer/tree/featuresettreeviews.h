// The four views of the feature-set tree: each builds one category node
// (Scripts, Features, Lookups, Variations) and its subtree from the feature
// set, and remembers across a rebuild which of its nodes were collapsed or
// expanded and which had the focus. A view is itself the data of its
// category node. Views never change the feature set. Plain C++ over the node
// store, so that the state logic is tested without a screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/designer/tree/featuresetnodestates.h"
#include "ui/designer/tree/featuresettreenodes.h"

namespace vf {

class TFeatureSetTreeView : public TRootCategoryNodeData {
public:
  // The tree node the category node is added under (the root).
  TFeatureTreeNode* fRootNode = nullptr;
  TFeatureTreeNodes* fTreeView = nullptr;
  TOpenTypeFeatureSet* fFeatureSet = nullptr;
  // The category node of the last build.
  TFeatureTreeNode* fViewNode = nullptr;
  // A focus suggested from outside wins over the remembered one.
  bool fForceFocus = false;
  bool fCollapsed = false;
  // The category node itself had the focus.
  bool fSelfFocus = false;

  virtual void BuildNodes() = 0;
  virtual void ClearFocus() = 0;
  virtual void ResetStates();
  virtual void RestoreStates() {}
  virtual void StoreNodeState(TFeatureTreeNode& aNode) = 0;

  void ForceFocus() {
    fForceFocus = true;
    ClearFocus();
  }
  void Rebuild(TFeatureTreeNodes& aTree, TOpenTypeFeatureSet& aFeatureSet, TFeatureTreeNode* aNode);
  void StoreNodeStates(bool aRecursive);

protected:
  // The category node under the root, expanded unless fCollapsed.
  TFeatureTreeNode* AddCategoryNode();
  // Focuses the node while the view builds (through the focus-change hook).
  void Focus(TFeatureTreeNode* aNode) { fTreeView->SetFocusedNode(aNode); }
  bool IsTreeFocus(const TFeatureTreeNode& aNode) const { return fTreeView->FocusedNode() == &aNode; }
};

// Scripts: script, language, feature, lookup. Its state list holds the
// collapsed nodes.
class TScriptLangFeatLookView : public TFeatureSetTreeView {
public:
  TScriptLangFeatLookView() { fName = "Scripts"; }
  TNodeStateList fStates;
  void SuggestFocus(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage, TOpenTypeFeature* aFeature,
                    TAbstractFeatureSetLookup* aLookup) {
    fStates.SetFocused(aScript, aLanguage, aFeature, aLookup);
  }
  void BuildNodes() override;
  void ClearFocus() override { fStates.SetFocused(nullptr, nullptr, nullptr, nullptr); }
  void ResetStates() override;
  void StoreNodeState(TFeatureTreeNode& aNode) override;
};

// Features: feature, lookup. Its state list holds the expanded features.
class TFeatureView : public TFeatureSetTreeView {
public:
  TFeatureView() { fName = "Features"; }
  TNodeStateList fStates;
  void SuggestFocus(TOpenTypeFeature* aFeature, TAbstractFeatureSetLookup* aLookup) {
    fStates.SetFocused(nullptr, nullptr, aFeature, aLookup);
  }
  void BuildNodes() override;
  void ClearFocus() override { fStates.SetFocused(nullptr, nullptr, nullptr, nullptr); }
  void ResetStates() override;
  void StoreNodeState(TFeatureTreeNode& aNode) override;
};

// Lookups: the lookup list.
class TLookupView : public TFeatureSetTreeView {
public:
  TLookupView() { fName = "Lookups"; }
  TAbstractFeatureSetLookup* fFocused = nullptr;
  void SuggestFocus(TAbstractFeatureSetLookup* aLookup) { fFocused = aLookup; }
  void BuildNodes() override;
  void ClearFocus() override { fFocused = nullptr; }
  void StoreNodeState(TFeatureTreeNode& aNode) override;
};

// Variations: the feature variation list.
class TVariationsView : public TFeatureSetTreeView {
public:
  TVariationsView() { fName = "Variations"; }
  TOpenTypeFeatureVariation* fFocused = nullptr;
  void SuggestFocus(TOpenTypeFeatureVariation* aVariation) { fFocused = aVariation; }
  void BuildNodes() override;
  void ClearFocus() override { fFocused = nullptr; }
  void StoreNodeState(TFeatureTreeNode& aNode) override;
};

// The views in the order of their category nodes.
class TFeatureSetTreeViewList {
public:
  void Add(std::unique_ptr<TFeatureSetTreeView> aView) { fItems.push_back(std::move(aView)); }
  int Count() const { return static_cast<int>(fItems.size()); }
  TFeatureSetTreeView* operator[](int aIndex) const { return fItems[static_cast<size_t>(aIndex)].get(); }
  void ResetNodeStates();
  void RestoreNodeStates();
  void StoreNodeStates(bool aRecursive);
  // The part of the tree's rebuild that needs no screen: the snapshot of the
  // states (of every node with aStoreStates), new nodes for aFeatureSet (none
  // for no set) after the set is put in order (scripts and their languages
  // by name, each feature's lookups in lookup-list order), the restored
  // states with the focused node selected, and the feature nodes in natural
  // order.
  void RebuildNodes(TFeatureTreeNodes& aNodes, TOpenTypeFeatureSet* aFeatureSet, bool aStoreStates);

private:
  std::vector<std::unique_ptr<TFeatureSetTreeView>> fItems;
};

// The node's text, empty when fetching it fails.
std::string NodeDisplayText(const TFeatureTreeNode& aNode);

}  // namespace vf
