// TVirtualKerningFeatureTree: the navigation control of a feature set. It
// shows the set under the four category nodes its views build (Scripts,
// Features, Lookups, Variations), keeps the active lookup, feature or
// variation (the item of the focused node) and reports each change, answers
// the enabling questions of the features frame's commands and carries out the
// structural commands: delete, duplicate, move, clean-up, classes, and drag
// and drop of lookups. Every structural change is followed by a full rebuild
// that keeps the expanded, collapsed and focused nodes.
//
// The nodes live in a plain node store (featuresettreenodes.h); the control
// shows them through a Qt item model and keeps the store's expanded, focused
// and selected nodes equal to the view's. Single selection: every command
// works on the one selected node.
#pragma once

#include <QAbstractItemModel>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/designer/tree/featuresettreeviews.h"

class QIcon;

namespace vf {

class TVirtualKerningFeatureTree;

using TOnLookupChange = std::function<void(TVirtualKerningFeatureTree& aTree, TAbstractFeatureSetLookup* aLookup)>;
using TOnFeatureChange = std::function<void(TVirtualKerningFeatureTree& aTree, TOpenTypeFeature* aFeature)>;
using TOnVariationChange =
    std::function<void(TVirtualKerningFeatureTree& aTree, TOpenTypeFeatureVariation* aVariation)>;
using TOnLookupCommand = std::function<void(TAbstractFeatureSetLookup* aLookup)>;
using TOnDoRebuildLookup = std::function<void(TOpenTypeFeature* aFeature, TAbstractFeatureSetLookup* aLookup)>;
using TTreeNotify = std::function<void(TVirtualKerningFeatureTree& aTree)>;

// The item model over the tree's node store: one column, the node's text
// and image; lookup nodes can be dragged.
class TFeatureSetTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  static constexpr const char* kMimeType = "application/x-vellumforge-feature-tree-node";

  TFeatureSetTreeModel(TFeatureTreeNodes& aNodes, QObject* aParent);
  QModelIndex index(int aRow, int aColumn, const QModelIndex& aParent = {}) const override;
  QModelIndex parent(const QModelIndex& aChild) const override;
  int rowCount(const QModelIndex& aParent = {}) const override;
  int columnCount(const QModelIndex& aParent = {}) const override;
  QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& aIndex) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& aIndexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }

  QModelIndex IndexOf(const TFeatureTreeNode* aNode) const;
  TFeatureTreeNode* NodeOf(const QModelIndex& aIndex) const;
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  // The rows of the node changed their texts.
  void NodeChanged(const TFeatureTreeNode* aNode);

private:
  TFeatureTreeNodes& fNodes;
};

class TVirtualKerningFeatureTree : public QTreeView {
  Q_OBJECT
public:
  explicit TVirtualKerningFeatureTree(QWidget* aParent = nullptr);
  ~TVirtualKerningFeatureTree() override;

  // The node images by their index in the program's 16-pixel image list
  // (180 to 196); the shell sets the provider.
  static void SetIconProvider(std::function<QIcon(int aIndex)> aProvider);
  static QIcon NodeIcon(int aIndex);

  TOpenTypeFeatureSet* fFeatureSet = nullptr;
  TFeatureSetTreeViewList fViews;
  TScriptLangFeatLookView* fScriptLangFeatLookView = nullptr;
  TFeatureView* fFeatureView = nullptr;
  TLookupView* fLookupView = nullptr;
  TVariationsView* fVariationsView = nullptr;
  TAbstractFeatureSetLookup* fActiveLookup = nullptr;
  TOpenTypeFeature* fActiveFeature = nullptr;
  TOpenTypeFeatureVariation* fActiveVariation = nullptr;
  bool fInDelete = false;
  uint32_t fTmpScript = 0;
  uint32_t fTmpLanguage = 0;
  TOpenTypeFeature* fTmpFeature = nullptr;
  TAbstractFeatureSetLookup* fTmpLookup = nullptr;
  TOpenTypeFeatureVariation* fTmpVariation = nullptr;
  std::string fStoredStatePath;
  int fStoredStateOffsetY = 0;

  TOnLookupChange fOnLookupChange;
  TOnFeatureChange fOnFeatureChange;
  TOnVariationChange fOnVariationChange;
  TOnLookupCommand fOnDoAutokern;
  TOnLookupCommand fOnDoAutoClass;
  TOnLookupCommand fOnDoBreakClasses;
  TOnLookupCommand fOnDoClearLookup;
  TOnLookupCommand fOnDoOpenInCodeEditor;
  TOnLookupCommand fOnDoTrim;
  TOnDoRebuildLookup fOnDoRebuildLookup;
  TTreeNotify fOnOpenTypeDataChange;
  TTreeNotify fOnRebuildDone;
  TTreeNotify fOnDoGenerateAndUpdate;

  TFeatureTreeNodes& Nodes() { return fNodes; }
  TFeatureSetTreeModel& Model() const { return *fModel; }

  // --- queries over the one selected node
  TAbstractFeatureSetLookup* GetActiveLookup() const;
  TOpenTypeFeature* GetActiveFeature() const;
  TOpenTypeFeatureLanguage* GetActiveLanguage() const;
  TOpenTypeFeatureScript* GetActiveScript() const;
  // The labels from the category down to the node, each followed by " -#- ".
  static std::string PathByNode(const TFeatureTreeNode* aNode);

  // --- enabling tests
  bool CanAddItem() const;
  bool CanAddUnlinkedFeature() const;
  bool CanAddUnlinkedLookup() const;
  bool CanAddVariation() const;
  bool CanAutoClass() const;
  bool CanAutoKern() const;
  bool CanAutoName() const;
  bool CanBreakClass() const;
  bool CanChangeTag() const;
  bool CanClearLookup() const;
  bool CanDelete() const;
  bool CanMoveUp() const;
  bool CanMoveDown() const;
  bool CanOpenInCodeEditor() const;
  bool CanRename() const;
  bool CanRebuildLookup() const;

  // --- commands
  void DoAutoKern();
  void DoAutoClass();
  void DoBreakClasses();
  void DoClearLookup();
  void DoOpenInCodeEditor();
  void DoTrim();
  void DoRebuildLookup();
  void DoGenerateAndUpdate();
  void DoAutoClassAll();
  void DoBreakClassAll();
  void DoExpand();
  void DoCollapse();
  void DoDelete();
  void DoCleanup();
  void DoDuplicateLookup();
  void DoMoveUp();
  void DoMoveDown();
  // The drop of the selected lookup node onto aTarget with the effect
  // (copy or move); other effects change nothing.
  void DropLookup(TFeatureTreeNode* aTarget, Qt::DropAction aEffect);

  // --- selection and states
  void Rebuild(TOpenTypeFeatureSet* aFeatureSet, bool aStoreStates, bool aScrollIntoView);
  void SuggestFocus(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage, TOpenTypeFeature* aFeature,
                    TAbstractFeatureSetLookup* aLookup, TOpenTypeFeatureVariation* aVariation);
  bool SetActiveLookup(uint32_t aScript, uint32_t aLanguage, TOpenTypeFeature* aFeature,
                       TAbstractFeatureSetLookup* aLookup);
  bool SetActiveFeature(uint32_t aScript, uint32_t aLanguage, TOpenTypeFeature* aFeature);
  bool SetActiveLanguage(uint32_t aScript, uint32_t aLanguage);
  bool SetActiveVariation(TOpenTypeFeatureVariation* aVariation);
  void SetActiveLookupInLookupsCategory(TAbstractFeatureSetLookup* aLookup);
  void SelectFirstLookup();
  // 1 kern, 2 cpsp, 3 mark, 4 case.
  void ForceSelection(int aType);
  void ReplaceLookup(TAbstractFeatureSetLookup* aLookupOld, TAbstractFeatureSetLookup* aLookupNew);
  void StoreState();
  void RestoreState();
  void RestoreNodeStates();

  // The one selected node (none with no selection).
  TFeatureTreeNode* SelectedNode() const { return fNodes.SelectedNode(); }
  TFeatureTreeNode* FocusedNode() const { return fNodes.FocusedNode(); }
  // Focuses and selects the node, scrolled into view centred.
  void FocusNode(TFeatureTreeNode* aNode, bool aScroll = true);
  // The first node in display order whose ancestors are all expanded.
  TFeatureTreeNode* FirstVisibleNode();

  // Where a drop at aPos (viewport coordinates) is marked: nowhere off the
  // nodes, else above the node under it when aPos lies above the middle of
  // its row and below it otherwise, never onto it.
  enum class TDropMark { dmNowhere, dmAbove, dmBelow };
  TDropMark DropMarkAt(const QPoint& aPos) const;

protected:
  void startDrag(Qt::DropActions aSupportedActions) override;
  void dragEnterEvent(QDragEnterEvent* aEvent) override;
  void dragMoveEvent(QDragMoveEvent* aEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;
  void paintEvent(QPaintEvent* aEvent) override;
  void focusInEvent(QFocusEvent* aEvent) override;
  void focusOutEvent(QFocusEvent* aEvent) override;

private:
  void FocusChanged(TFeatureTreeNode* aNode);
  // The store's expanded, focused and selected nodes shown by the view.
  void ShowNodeStates();
  void ShowExpanded(TFeatureTreeNode& aNode);
  void ViewCurrentChanged(const QModelIndex& aCurrent);
  void ViewSelectionChanged();
  // Previous sibling, else next sibling, else parent.
  static TFeatureTreeNode* NeighbourOf(TFeatureTreeNode* aNode);
  bool IsOwnDrop(const QMimeData* aData) const;
  void MoveLookup(int aDirection);

  TFeatureTreeNodes fNodes;
  TFeatureSetTreeModel* fModel;
  // The view is being made to show the store: its signals change nothing.
  bool fShowing = false;
  bool fRebuilding = false;
  // The drop mark drawn while a drag is over the tree.
  TDropMark fDropMark = TDropMark::dmNowhere;
  QRect fDropRow;
};

}  // namespace vf
