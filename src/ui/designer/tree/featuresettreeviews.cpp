/*
 * Rebuilds the category nodes of the feature-set tree while keeping the user's place in it.
 * RebuildNodes drives the order: old states are cleared, a snapshot is read from the nodes still
 * in the tree, the tree is emptied, and each view then builds its subtree and applies the snapshot
 * as it goes. States are matched by object pointers, not by names or positions, so a renamed or
 * moved item keeps its state. fViewNode tells a view whether it has nodes to read, and fForceFocus
 * keeps the snapshot from overwriting a suggested focus.
 */
#include "ui/designer/tree/featuresettreeviews.h"

#include <exception>

#include "foundation/format.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// The script of a script node. The tuples of the node states are taken from
// the nodes alone, never from the items: before a rebuild the snapshot also
// walks nodes whose items were just deleted.
TOpenTypeFeatureScript* ScriptOfNode(const TFeatureTreeNode* aNode) {
  // Callers pass a null parent when the chain of nodes is too short, and the node may be of
  // another kind, so both cases have to end as a null script.
  auto* data = NodeDataAs<TScriptNodeData>(aNode);
  return data ? data->fScript : nullptr;
}

TOpenTypeFeatureLanguage* LanguageOfNode(const TFeatureTreeNode* aNode) {
  auto* data = NodeDataAs<TLanguageNodeData>(aNode);
  return data ? data->fLanguage : nullptr;
}

TOpenTypeFeature* FeatureOfNode(const TFeatureTreeNode* aNode) {
  auto* data = NodeDataAs<TFeatureNodeData>(aNode);
  return data ? data->fFeature : nullptr;
}

}  // namespace

std::string NodeDisplayText(const TFeatureTreeNode& aNode) {
  if (!aNode.Data()) return {};
  // An exception derived from std::exception becomes an empty text; anything else passes through
  // to the caller.
  try {
    return aNode.Data()->GetDisplayName();
  } catch (const std::exception&) {
    return {};
  }
}

// --- the base

void TFeatureSetTreeView::ResetStates() {
  // With no nodes from an earlier build there is nothing to take a new snapshot from, so the
  // values already held, such as a suggested focus, are kept for the coming build.
  if (!fViewNode) return;
  fCollapsed = false;
  fSelfFocus = false;
  if (!fForceFocus) ClearFocus();
}

void TFeatureSetTreeView::Rebuild(TFeatureTreeNodes& aTree, TOpenTypeFeatureSet& aFeatureSet,
                                  TFeatureTreeNode* aNode) {
  fTreeView = &aTree;
  fFeatureSet = &aFeatureSet;
  fRootNode = aNode;
  BuildNodes();
  // A suggested focus counts for one build; after it the next snapshot may record the focus again.
  fForceFocus = false;
}

void TFeatureSetTreeView::StoreNodeStates(bool aRecursive) {
  if (!fViewNode) return;
  fSelfFocus = fTreeView->FocusedNode() == fViewNode && !fForceFocus;
  fCollapsed = !fViewNode->fExpanded;
  // Without aRecursive just the category's own state is kept, and the nodes below come back in
  // their default state.
  if (aRecursive) TFeatureTreeNodes::ForEachInSubtree(*fViewNode, [this](TFeatureTreeNode& aNode) { StoreNodeState(aNode); });
}

TFeatureTreeNode* TFeatureSetTreeView::AddCategoryNode() {
  // The node gets the view itself as a raw pointer, while the nodes below it are handed their data
  // as unique_ptr. The view therefore has to outlive this node.
  fViewNode = fTreeView->AddChild(fRootNode, this);
  fViewNode->fExpanded = !fCollapsed;
  return fViewNode;
}

// --- Scripts

void TScriptLangFeatLookView::ResetStates() {
  if (!fViewNode) return;
  TFeatureSetTreeView::ResetStates();
  fStates.Clear();
}

void TScriptLangFeatLookView::BuildNodes() {
  TFeatureTreeNode* category = AddCategoryNode();
  auto& scripts = fFeatureSet->fScripts;
  for (const auto& script : scripts.Items()) {
    TFeatureTreeNode* scriptNode = fTreeView->AddChild(category, std::make_unique<TScriptNodeData>(script.get()));
    // An entry in fStates means collapsed here, so a script without one, such as a new script,
    // starts expanded. Nulls fill the levels below the node: (script, null, null) is the script
    // itself, (script, language, null) one of its languages.
    scriptNode->fExpanded = !fStates.Exists(script.get(), nullptr, nullptr);
    if (fStates.IsFocused(script.get(), nullptr, nullptr, nullptr)) Focus(scriptNode);
    auto addLanguage = [&](TOpenTypeFeatureLanguage* aLanguage) {
      TFeatureTreeNode* languageNode = fTreeView->AddChild(scriptNode, std::make_unique<TLanguageNodeData>(aLanguage));
      languageNode->fExpanded = !fStates.Exists(script.get(), aLanguage, nullptr);
      if (fStates.IsFocused(script.get(), aLanguage, nullptr, nullptr)) Focus(languageNode);
      for (TOpenTypeFeature* feature : aLanguage->fFeatures) {
        TFeatureTreeNode* featureNode =
            fTreeView->AddChild(languageNode, std::make_unique<TFeatureNodeData>(aLanguage, feature));
        featureNode->fExpanded = !fStates.Exists(script.get(), aLanguage, feature);
        if (fStates.IsFocused(script.get(), aLanguage, feature, nullptr)) Focus(featureNode);
        for (TAbstractFeatureSetLookup* lookup : feature->fLookups) {
          TFeatureTreeNode* lookupNode =
              fTreeView->AddChild(featureNode, std::make_unique<TLookupNodeData>(nullptr, feature, lookup));
          lookupNode->fExpanded = true;
          // The same lookup can hang under several features, so its focus is matched by the whole
          // path.
          if (fStates.IsFocused(script.get(), aLanguage, feature, lookup)) Focus(lookupNode);
        }
      }
    };
    // The default language is held apart from fLanguages and may be absent. If present, it is the
    // script's first child.
    if (script->fDefaultLanguage) addLanguage(script->fDefaultLanguage.get());
    for (const auto& language : script->fLanguages.Items()) addLanguage(language.get());
  }
  fName = SafeFormat("Scripts (%d)", {scripts.Count()});
}

void TScriptLangFeatLookView::StoreNodeState(TFeatureTreeNode& aNode) {
  const bool focused = IsTreeFocus(aNode);
  if (aNode.fExpanded && !focused) return;
  TOpenTypeFeatureScript* script = nullptr;
  TOpenTypeFeatureLanguage* language = nullptr;
  TOpenTypeFeature* feature = nullptr;
  TAbstractFeatureSetLookup* lookup = nullptr;
  // A node's data holds only part of its path, so the rest is read from its ancestors. For a
  // lookup node the parent gives the feature, the grandparent the language and the
  // great-grandparent the script.
  if (auto* s = NodeDataAs<TScriptNodeData>(&aNode)) {
    script = s->fScript;
  } else if (auto* l = NodeDataAs<TLanguageNodeData>(&aNode)) {
    language = l->fLanguage;
    script = ScriptOfNode(aNode.Parent());
  } else if (auto* f = NodeDataAs<TFeatureNodeData>(&aNode)) {
    language = LanguageOfNode(aNode.Parent());
    script = aNode.Parent() ? ScriptOfNode(aNode.Parent()->Parent()) : nullptr;
    feature = f->fFeature;
  } else if (auto* k = NodeDataAs<TLookupNodeData>(&aNode)) {
    const TFeatureTreeNode* parent = aNode.Parent();
    const TFeatureTreeNode* grandparent = parent ? parent->Parent() : nullptr;
    const TFeatureTreeNode* greatGrandparent = grandparent ? grandparent->Parent() : nullptr;
    script = ScriptOfNode(greatGrandparent);
    language = LanguageOfNode(grandparent);
    feature = FeatureOfNode(parent);
    lookup = k->fLookup;
  }
  if (!aNode.fExpanded) fStates.Add(script, language, feature);
  // fForceFocus holds back the focus only; the collapsed state above is recorded either way.
  if (focused && !fForceFocus) fStates.SetFocused(script, language, feature, lookup);
}

// --- Features

void TFeatureView::ResetStates() {
  if (!fViewNode) return;
  TFeatureSetTreeView::ResetStates();
  fStates.Clear();
}

void TFeatureView::BuildNodes() {
  TFeatureTreeNode* category = AddCategoryNode();
  auto& features = fFeatureSet->fFeatures;
  for (const auto& feature : features.Items()) {
    TFeatureTreeNode* featureNode =
        fTreeView->AddChild(category, std::make_unique<TFeatureNodeData>(nullptr, feature.get()));
    // The opposite of the Scripts view: an entry means expanded, so features without one start
    // collapsed and a first build shows the bare feature list.
    featureNode->fExpanded = fStates.Exists(nullptr, nullptr, feature.get());
    if (fStates.IsFocused(nullptr, nullptr, feature.get(), nullptr)) Focus(featureNode);
    for (TAbstractFeatureSetLookup* lookup : feature->fLookups) {
      TFeatureTreeNode* lookupNode =
          fTreeView->AddChild(featureNode, std::make_unique<TLookupNodeData>(nullptr, feature.get(), lookup));
      lookupNode->fExpanded = true;
      if (fStates.IsFocused(nullptr, nullptr, feature.get(), lookup)) Focus(lookupNode);
    }
  }
  fName = SafeFormat("Features (%d)", {features.Count()});
}

void TFeatureView::StoreNodeState(TFeatureTreeNode& aNode) {
  if (IsTreeFocus(aNode) && !fForceFocus) {
    if (auto* f = NodeDataAs<TFeatureNodeData>(&aNode)) {
      fStates.SetFocused(nullptr, nullptr, f->fFeature, nullptr);
    } else if (auto* k = NodeDataAs<TLookupNodeData>(&aNode)) {
      fStates.SetFocused(nullptr, nullptr, FeatureOfNode(aNode.Parent()), k->fLookup);
    }
  }
  if (auto* f = NodeDataAs<TFeatureNodeData>(&aNode); f && aNode.fExpanded)
    fStates.Add(nullptr, nullptr, f->fFeature);
}

// --- Lookups

void TLookupView::BuildNodes() {
  TFeatureTreeNode* category = AddCategoryNode();
  auto& lookups = fFeatureSet->fLookups;
  for (const auto& lookup : lookups.Items()) {
    TFeatureTreeNode* node =
        fTreeView->AddChild(category, std::make_unique<TLookupNodeData>(fFeatureSet, nullptr, lookup.get()));
    node->fExpanded = true;
    // fFocused is compared but not dereferenced, so it may point to a lookup that has been deleted
    // since the snapshot.
    if (fFocused == lookup.get()) Focus(node);
  }
  fName = SafeFormat("Lookups (%d)", {lookups.Count()});
  if (fSelfFocus) Focus(category);
}

void TLookupView::StoreNodeState(TFeatureTreeNode& aNode) {
  if (!IsTreeFocus(aNode) || fForceFocus) return;
  if (auto* k = NodeDataAs<TLookupNodeData>(&aNode)) fFocused = k->fLookup;
}

// --- Variations

void TVariationsView::BuildNodes() {
  TFeatureTreeNode* category = AddCategoryNode();
  auto& variations = fFeatureSet->fVariations;
  for (const auto& variation : variations.Items()) {
    TFeatureTreeNode* node = fTreeView->AddChild(category, std::make_unique<TVariationNodeData>(variation.get()));
    node->fExpanded = true;
    if (fFocused == variation.get()) Focus(node);
  }
  fName = SafeFormat("Variations (%d)", {variations.Count()});
  if (fSelfFocus) Focus(category);
}

void TVariationsView::StoreNodeState(TFeatureTreeNode& aNode) {
  if (!IsTreeFocus(aNode) || fForceFocus) return;
  if (auto* v = NodeDataAs<TVariationNodeData>(&aNode)) fFocused = v->fVariation;
}

// --- the list

void TFeatureSetTreeViewList::ResetNodeStates() {
  for (auto& view : fItems) view->ResetStates();
}

void TFeatureSetTreeViewList::RestoreNodeStates() {
  for (auto& view : fItems) view->RestoreStates();
}

void TFeatureSetTreeViewList::StoreNodeStates(bool aRecursive) {
  for (auto& view : fItems) view->StoreNodeStates(aRecursive);
}

void TFeatureSetTreeViewList::RebuildNodes(TFeatureTreeNodes& aNodes, TOpenTypeFeatureSet* aFeatureSet,
                                           bool aStoreStates) {
  // The reset comes first because storing only adds to the state lists. Both steps work on the old
  // nodes, so they have to precede Clear.
  ResetNodeStates();
  StoreNodeStates(aStoreStates);
  aNodes.Clear();
  // Clear has removed the nodes these pointers refer to. Null also makes ResetStates and
  // StoreNodeStates return early, so after a rebuild with no feature set the last snapshot is
  // still there for the next build.
  for (auto& view : fItems) view->fViewNode = nullptr;
  if (!aFeatureSet) return;
  // Nodes are added in the order of the set's containers, so the set is sorted before the views
  // run.
  aFeatureSet->fScripts.SortByName();
  aFeatureSet->fScripts.SortScriptLanguagesByName();
  aFeatureSet->ForceFeatureLookupOrder();
  for (auto& view : fItems) view->Rebuild(aNodes, *aFeatureSet, &aNodes.Root());
  if (aStoreStates) {
    RestoreNodeStates();
    aNodes.SetSelectedNode(aNodes.FocusedNode());
  }
  aNodes.SortFeatureNodes();
}

}  // namespace vf
