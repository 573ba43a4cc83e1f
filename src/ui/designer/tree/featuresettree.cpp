/*
 * Shows a feature set as a tree of views (scripts, features, lookups, variations) and carries out
 * the edits made there. fNodes holds the nodes with their focus, selection and expansion; the
 * model only wraps them for Qt, and fShowing keeps view signals from being written back while the
 * store is pushed to the view. Focus changes in the store reach FocusChanged, which reports the
 * active item. A structural edit changes fFeatureSet, calls Rebuild to renew the nodes and then
 * fires fOnOpenTypeDataChange, so node pointers taken before a Rebuild must not be used after it.
 */
#include "ui/designer/tree/featuresettree.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include <array>
#include <cstring>

#include "fontdata/opentypetags.h"
#include "foundation/appsettings.h"
#include "layout/opentypefeatureset.h"
#include "ui/designer/tree/featuresetitemdialogs.h"

namespace vf {

namespace {

// A function-local static: one provider serves all trees and can be set before the first tree
// exists.
std::function<QIcon(int)>& FeatureTreeIconProvider() {
  static std::function<QIcon(int)> provider;
  return provider;
}

// Separates the nodes of feature-set items from the category nodes, whose data is a view.
// GetActiveScript, CanDelete and the search in the Lookups category rely on the difference.
bool IsFeatureSetNode(const TFeatureTreeNode* aNode) { return NodeDataAs<TFeatureSetNode>(aNode) != nullptr; }

TLookupNodeData* LookupData(const TFeatureTreeNode* aNode) { return NodeDataAs<TLookupNodeData>(aNode); }
TFeatureNodeData* FeatureData(const TFeatureTreeNode* aNode) { return NodeDataAs<TFeatureNodeData>(aNode); }
TLanguageNodeData* LanguageData(const TFeatureTreeNode* aNode) { return NodeDataAs<TLanguageNodeData>(aNode); }
TScriptNodeData* ScriptData(const TFeatureTreeNode* aNode) { return NodeDataAs<TScriptNodeData>(aNode); }
TVariationNodeData* VariationData(const TFeatureTreeNode* aNode) { return NodeDataAs<TVariationNodeData>(aNode); }

// The -1 for a node that is no lookup appears in none of the lists given to KindIn, so the
// enabling tests need no separate check for other nodes.
int LookupKindNumber(const TFeatureTreeNode* aNode) {
  TLookupNodeData* data = LookupData(aNode);
  return data ? static_cast<int>(data->fLookup->GetLookupKind()) : -1;
}

bool KindIn(int aKind, std::initializer_list<int> aKinds) {
  for (int k : aKinds)
    if (k == aKind) return true;
  return false;
}

// The drag's payload: the tree that started it.
QByteArray TreeIdentity(const TVirtualKerningFeatureTree* aTree) {
  // The payload is the bytes of the address itself. IsOwnDrop only compares them; they are not
  // turned back into a pointer.
  const auto value = reinterpret_cast<quintptr>(aTree);
  return QByteArray(reinterpret_cast<const char*>(&value), sizeof(value));
}

}  // namespace

// --- the model

TFeatureSetTreeModel::TFeatureSetTreeModel(TFeatureTreeNodes& aNodes, QObject* aParent)
    : QAbstractItemModel(aParent), fNodes(aNodes) {}

// An index carries its node as a raw pointer, so nodes may be freed only inside a model reset,
// which makes Qt drop the indexes it holds.
TFeatureTreeNode* TFeatureSetTreeModel::NodeOf(const QModelIndex& aIndex) const {
  if (!aIndex.isValid()) return nullptr;
  return static_cast<TFeatureTreeNode*>(aIndex.internalPointer());
}

QModelIndex TFeatureSetTreeModel::IndexOf(const TFeatureTreeNode* aNode) const {
  // The root is the node without a parent; Qt stands for it with the invalid index, so it gets
  // none of its own.
  if (!aNode || !aNode->Parent()) return {};
  return createIndex(aNode->Index(), 0, const_cast<TFeatureTreeNode*>(aNode));
}

QModelIndex TFeatureSetTreeModel::index(int aRow, int aColumn, const QModelIndex& aParent) const {
  if (aColumn != 0 || aRow < 0) return {};
  // Qt asks for the top-level rows with an invalid parent, which maps to the hidden root here.
  const TFeatureTreeNode* parent = aParent.isValid() ? NodeOf(aParent) : &fNodes.Root();
  if (aParent.isValid() && aParent.column() != 0) return {};
  if (aRow >= parent->ChildCount()) return {};
  return createIndex(aRow, 0, parent->Child(aRow));
}

QModelIndex TFeatureSetTreeModel::parent(const QModelIndex& aChild) const {
  const TFeatureTreeNode* node = NodeOf(aChild);
  // A top-level node has the hidden root as its parent and must report an invalid index, or the
  // view would look for a row that it does not show.
  if (!node || !node->Parent() || node->Parent() == &fNodes.Root()) return {};
  return IndexOf(node->Parent());
}

int TFeatureSetTreeModel::rowCount(const QModelIndex& aParent) const {
  if (!aParent.isValid()) return fNodes.Root().ChildCount();
  if (aParent.column() != 0) return 0;
  return NodeOf(aParent)->ChildCount();
}

int TFeatureSetTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TFeatureSetTreeModel::data(const QModelIndex& aIndex, int aRole) const {
  const TFeatureTreeNode* node = NodeOf(aIndex);
  if (!node || !node->Data()) return {};
  if (aRole == Qt::DisplayRole) return QString::fromStdString(NodeDisplayText(*node));
  if (aRole == Qt::DecorationRole) {
    // A negative number means no icon. A missing provider gives a null icon, and both cases end as
    // an empty variant.
    const int image = node->Data()->GetIcon();
    if (image < 0) return {};
    const QIcon icon = TVirtualKerningFeatureTree::NodeIcon(image);
    return icon.isNull() ? QVariant() : QVariant(icon);
  }
  return {};
}

Qt::ItemFlags TFeatureSetTreeModel::flags(const QModelIndex& aIndex) const {
  const TFeatureTreeNode* node = NodeOf(aIndex);
  // The empty area accepts drops as far as Qt is concerned; dropEvent then finds no target node
  // and changes nothing.
  if (!node) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  // Lookups are the only nodes that can be dragged, which matches the checks in startDrag and
  // DropLookup.
  if (LookupData(node)) flags |= Qt::ItemIsDragEnabled;
  return flags;
}

QStringList TFeatureSetTreeModel::mimeTypes() const { return {QString::fromLatin1(kMimeType)}; }

QMimeData* TFeatureSetTreeModel::mimeData(const QModelIndexList&) const {
  auto* data = new QMimeData;
  // The indexes are ignored because the payload names only the tree; on a drop the dragged lookup
  // is read from the tree's selected node. The model must therefore be created with the tree as
  // its QObject parent. The qualified call is needed because parent(index) hides
  // QObject::parent().
  data->setData(QString::fromLatin1(kMimeType), TreeIdentity(qobject_cast<TVirtualKerningFeatureTree*>(QObject::parent())));
  return data;
}

void TFeatureSetTreeModel::NodeChanged(const TFeatureTreeNode* aNode) {
  const QModelIndex index = IndexOf(aNode);
  if (index.isValid()) emit dataChanged(index, index);
}

// --- the tree

void TVirtualKerningFeatureTree::SetIconProvider(std::function<QIcon(int)> aProvider) {
  FeatureTreeIconProvider() = std::move(aProvider);
}

QIcon TVirtualKerningFeatureTree::NodeIcon(int aIndex) {
  const auto& provider = FeatureTreeIconProvider();
  return provider ? provider(aIndex) : QIcon();
}

TVirtualKerningFeatureTree::TVirtualKerningFeatureTree(QWidget* aParent) : QTreeView(aParent) {
  // The tree as parent both owns the model and gives mimeData its identity.
  fModel = new TFeatureSetTreeModel(fNodes, this);
  setModel(fModel);
  setHeaderHidden(true);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  viewport()->setAcceptDrops(true);
  setDefaultDropAction(Qt::MoveAction);
  setDropIndicatorShown(false);  // the tree draws its own above/below mark
  setAutoScroll(true);
  setAutoExpandDelay(500);
  setContextMenuPolicy(Qt::CustomContextMenu);

  // Each change of the store's focus, whether from a click or from code, arrives at FocusChanged
  // by this one callback.
  fNodes.fOnFocusChanged = [this](TFeatureTreeNode* aNode) { FocusChanged(aNode); };
  // The user's opening and closing of branches is written to the node's flag. While fShowing is
  // set the change came from that flag, so it is not written back.
  connect(this, &QTreeView::expanded, this, [this](const QModelIndex& aIndex) {
    if (TFeatureTreeNode* node = fModel->NodeOf(aIndex); node && !fShowing) node->fExpanded = true;
  });
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& aIndex) {
    if (TFeatureTreeNode* node = fModel->NodeOf(aIndex); node && !fShowing) node->fExpanded = false;
  });
  // These connections must follow setModel, which gives the view a new selection model.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& aCurrent) { ViewCurrentChanged(aCurrent); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ViewSelectionChanged(); });

  auto scripts = std::make_unique<TScriptLangFeatLookView>();
  auto features = std::make_unique<TFeatureView>();
  auto lookups = std::make_unique<TLookupView>();
  auto variations = std::make_unique<TVariationsView>();
  // The plain pointers are taken before fViews receives the ownership; the view objects themselves
  // do not move, so the pointers stay valid as long as fViews keeps them.
  fScriptLangFeatLookView = scripts.get();
  fFeatureView = features.get();
  fLookupView = lookups.get();
  fVariationsView = variations.get();
  fViews.Add(std::move(scripts));
  fViews.Add(std::move(features));
  fViews.Add(std::move(lookups));
  fViews.Add(std::move(variations));
  TAppSettings& settings = AppSettings();
  // Whether each category is collapsed is carried from one tree to the next through the
  // application settings; the destructor writes the same four values.
  fScriptLangFeatLookView->fCollapsed = settings.OpenTypeDesignerCollapsedScripts;
  fFeatureView->fCollapsed = settings.OpenTypeDesignerCollapsedFeatures;
  fLookupView->fCollapsed = settings.OpenTypeDesignerCollapsedLookups;
  fVariationsView->fCollapsed = settings.OpenTypeDesignerCollapsedVariations;
}

TVirtualKerningFeatureTree::~TVirtualKerningFeatureTree() {
  // Runs while the nodes still exist and before the collapsed flags are copied to the settings.
  fViews.StoreNodeStates(false);
  TAppSettings& settings = AppSettings();
  settings.OpenTypeDesignerCollapsedScripts = fScriptLangFeatLookView->fCollapsed;
  settings.OpenTypeDesignerCollapsedFeatures = fFeatureView->fCollapsed;
  settings.OpenTypeDesignerCollapsedLookups = fLookupView->fCollapsed;
  settings.OpenTypeDesignerCollapsedVariations = fVariationsView->fCollapsed;
  // From here on the tree is being taken apart: without the callback, clearing the nodes cannot
  // call FocusChanged and through it the owner's handlers, and fShowing shuts out the view's
  // signals.
  fNodes.fOnFocusChanged = nullptr;
  fShowing = true;
  // The nodes are freed between begin and end of the reset, so the view holds no index to a freed
  // node afterwards.
  fModel->BeginReset();
  fNodes.Clear();
  fModel->EndReset();
}

// --- focus and selection between the store and the view

void TVirtualKerningFeatureTree::FocusChanged(TFeatureTreeNode* aNode) {
  // DoDelete moves the focus while the deleted item may still be the active one; no handler should
  // hear of that intermediate step.
  if (fInDelete) return;
  TLookupNodeData* lookupData = LookupData(aNode);
  TAbstractFeatureSetLookup* lookup = lookupData ? lookupData->fLookup : nullptr;
  if (lookup != fActiveLookup) {
    fActiveLookup = lookup;
    // An active item clears the other two without an event. Going from a feature to a lookup thus
    // fires only the lookup event, since fActiveFeature is already null when the feature is
    // compared below. Going from a lookup to a feature fires two: first the lookup event with
    // null, then the feature event.
    if (lookup) fActiveFeature = nullptr, fActiveVariation = nullptr;
    if (fOnLookupChange) fOnLookupChange(*this, lookup);
  }
  TFeatureNodeData* featureData = FeatureData(aNode);
  TOpenTypeFeature* feature = featureData ? featureData->fFeature : nullptr;
  if (feature != fActiveFeature) {
    fActiveFeature = feature;
    if (feature) fActiveLookup = nullptr, fActiveVariation = nullptr;
    if (fOnFeatureChange) fOnFeatureChange(*this, feature);
  }
  TVariationNodeData* variationData = VariationData(aNode);
  TOpenTypeFeatureVariation* variation = variationData ? variationData->fVariation : nullptr;
  // The variation is compared last, so a step from a feature to a variation first reports a null
  // feature and then the variation.
  if (variation != fActiveVariation) {
    fActiveVariation = variation;
    if (variation) fActiveLookup = nullptr, fActiveFeature = nullptr;
    if (fOnVariationChange) fOnVariationChange(*this, variation);
  }
}

void TVirtualKerningFeatureTree::ViewCurrentChanged(const QModelIndex& aCurrent) {
  // Without this check ShowNodeStates would feed its own change of the current index back into the
  // store.
  if (fShowing) return;
  fNodes.SetFocusedNode(fModel->NodeOf(aCurrent));
}

void TVirtualKerningFeatureTree::ViewSelectionChanged() {
  if (fShowing) return;
  const QModelIndexList rows = selectionModel()->selectedRows();
  // No row, or more than one, counts as no selection in the store.
  fNodes.SetSelectedNode(rows.size() == 1 ? fModel->NodeOf(rows.front()) : nullptr);
}

void TVirtualKerningFeatureTree::ShowExpanded(TFeatureTreeNode& aNode) {
  TFeatureTreeNodes::ForEachInSubtree(aNode, [this](TFeatureTreeNode& aEach) {
    // Leaves have nothing to expand and the root has no index; both are passed over.
    if (aEach.ChildCount() == 0 || !aEach.Parent()) return;
    const QModelIndex index = fModel->IndexOf(&aEach);
    // Only differences are applied, which spares the view needless layout work.
    if (isExpanded(index) != aEach.fExpanded) setExpanded(index, aEach.fExpanded);
  });
}

// Pushes expansion, focus and selection from the store to the view. It needs valid indexes, so it
// must not run between BeginReset and EndReset.
void TVirtualKerningFeatureTree::ShowNodeStates() {
  fShowing = true;
  for (int i = 0; i < fNodes.Root().ChildCount(); ++i) ShowExpanded(*fNodes.Root().Child(i));
  const QModelIndex focused = fModel->IndexOf(fNodes.FocusedNode());
  const QModelIndex selected = fModel->IndexOf(fNodes.SelectedNode());
  selectionModel()->clearSelection();
  // NoUpdate sets the current row without selecting it, because focus and selection are separate
  // in the store and the selected row is set by the next step.
  selectionModel()->setCurrentIndex(focused, QItemSelectionModel::NoUpdate);
  if (selected.isValid()) selectionModel()->select(selected, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  fShowing = false;
}

void TVirtualKerningFeatureTree::FocusNode(TFeatureTreeNode* aNode, bool aScroll) {
  fNodes.FocusAndSelect(aNode);
  // During a rebuild only the store is changed, as the model is in the middle of a reset; Rebuild
  // calls ShowNodeStates itself once the nodes are ready.
  if (fRebuilding) return;
  ShowNodeStates();
  if (aScroll && aNode) scrollTo(fModel->IndexOf(aNode), QAbstractItemView::PositionAtCenter);
}

TFeatureTreeNode* TVirtualKerningFeatureTree::FirstVisibleNode() {
  // The root's first child is a top-level node and so has no collapsed ancestor in the view.
  return fNodes.Root().FirstChild();
}

void TVirtualKerningFeatureTree::focusInEvent(QFocusEvent* aEvent) {
  QTreeView::focusInEvent(aEvent);
  viewport()->update();
}

void TVirtualKerningFeatureTree::focusOutEvent(QFocusEvent* aEvent) {
  QTreeView::focusOutEvent(aEvent);
  viewport()->update();
}

// --- queries

TAbstractFeatureSetLookup* TVirtualKerningFeatureTree::GetActiveLookup() const {
  // Follows the selected node, whereas fActiveLookup follows the focused one; the two can differ
  // when the view's current row is not selected.
  TLookupNodeData* data = LookupData(SelectedNode());
  return data ? data->fLookup : nullptr;
}

TOpenTypeFeature* TVirtualKerningFeatureTree::GetActiveFeature() const {
  TFeatureTreeNode* node = SelectedNode();
  if (TFeatureNodeData* data = FeatureData(node)) return data->fFeature;
  // For a selected lookup the feature is the one it is listed under. A lookup in the Lookups
  // category has no feature node above it and gives null.
  if (LookupData(node))
    if (TFeatureNodeData* data = FeatureData(node->Parent())) return data->fFeature;
  return nullptr;
}

TOpenTypeFeatureLanguage* TVirtualKerningFeatureTree::GetActiveLanguage() const {
  TFeatureTreeNode* node = SelectedNode();
  if (!node) return nullptr;
  const TFeatureTreeNode* languageNode = nullptr;
  // The language is the node itself, the parent of a feature or the grandparent of a lookup. In
  // the Features category the node found there holds no language, so the result is null.
  if (LanguageData(node)) languageNode = node;
  else if (FeatureData(node)) languageNode = node->Parent();
  else if (LookupData(node) && node->Parent()) languageNode = node->Parent()->Parent();
  TLanguageNodeData* data = LanguageData(languageNode);
  return data ? data->fLanguage : nullptr;
}

TOpenTypeFeatureScript* TVirtualKerningFeatureTree::GetActiveScript() const {
  const TFeatureTreeNode* node = SelectedNode();
  // Counts the steps from the selected node to its script: a lookup climbs past feature and
  // language to the script, which makes 3.
  int up = -1;
  if (ScriptData(node)) up = 0;
  else if (LanguageData(node)) up = 1;
  else if (FeatureData(node)) up = 2;
  else if (LookupData(node)) up = 3;
  if (up < 0) return nullptr;
  for (int i = 0; i < up; ++i) {
    node = node->Parent();
    // Stops at a category node. A lookup in the Features category reaches its feature on step one
    // and the category on step two, and so has no script.
    if (!IsFeatureSetNode(node)) return nullptr;
  }
  TScriptNodeData* data = ScriptData(node);
  return data ? data->fScript : nullptr;
}

std::string TVirtualKerningFeatureTree::PathByNode(const TFeatureTreeNode* aNode) {
  std::string path;
  // Climbs from the node and puts each text in front, leaving out the root: a node B below a
  // top-level A gives "B -#- " first and then "A -#- B -#- ". Siblings with equal texts get equal
  // paths.
  for (const TFeatureTreeNode* n = aNode; n && n->Parent(); n = n->Parent()) path = NodeDisplayText(*n) + " -#- " + path;
  return path;
}

// --- enabling

bool TVirtualKerningFeatureTree::CanAddItem() const { return SelectedNode() && !LookupData(SelectedNode()); }
bool TVirtualKerningFeatureTree::CanAddUnlinkedFeature() const {
  // A category node carries its view as data, so this holds only when the category itself is
  // selected, not one of its features.
  return SelectedNode() && SelectedNode()->Data() == fFeatureView;
}
bool TVirtualKerningFeatureTree::CanAddUnlinkedLookup() const {
  return SelectedNode() && SelectedNode()->Data() == fLookupView;
}
bool TVirtualKerningFeatureTree::CanAddVariation() const {
  return SelectedNode() && SelectedNode()->Data() == fVariationsView;
}
bool TVirtualKerningFeatureTree::CanAutoClass() const { return KindIn(LookupKindNumber(SelectedNode()), {1, 2, 3, 4, 11}); }
bool TVirtualKerningFeatureTree::CanAutoKern() const { return LookupKindNumber(SelectedNode()) == 2; }
bool TVirtualKerningFeatureTree::CanAutoName() const {
  return fFeatureSet && (fFeatureSet->fFeatures.Count() > 0 || fFeatureSet->fLookups.Count() > 0);
}
bool TVirtualKerningFeatureTree::CanBreakClass() const {
  return KindIn(LookupKindNumber(SelectedNode()), {1, 2, 3, 4, 6, 7, 11, 12, 13, 14});
}
bool TVirtualKerningFeatureTree::CanChangeTag() const {
  const TFeatureTreeNode* node = SelectedNode();
  return ScriptData(node) || LanguageData(node) || FeatureData(node);
}
bool TVirtualKerningFeatureTree::CanClearLookup() const { return LookupData(SelectedNode()) != nullptr; }
bool TVirtualKerningFeatureTree::CanDelete() const { return IsFeatureSetNode(SelectedNode()); }
bool TVirtualKerningFeatureTree::CanMoveUp() const {
  const TFeatureTreeNode* node = SelectedNode();
  // The sibling is the neighbour in the shown branch: under a feature that means the feature's own
  // lookups, not the whole list of the set.
  return (LookupData(node) || VariationData(node)) && node->PrevSibling();
}
bool TVirtualKerningFeatureTree::CanMoveDown() const {
  const TFeatureTreeNode* node = SelectedNode();
  return (LookupData(node) || VariationData(node)) && node->NextSibling();
}
bool TVirtualKerningFeatureTree::CanOpenInCodeEditor() const {
  TAbstractFeatureSetLookup* lookup = GetActiveLookup();
  return lookup && lookup->SubTables().Count() > 0;
}
bool TVirtualKerningFeatureTree::CanRename() const { return GetActiveLookup() || GetActiveFeature(); }
bool TVirtualKerningFeatureTree::CanRebuildLookup() const {
  TOpenTypeFeature* feature = GetActiveFeature();
  if (!feature) return false;
  const TFeatureTreeNode* node = SelectedNode();
  // A feature node qualifies by this tag alone; the tags below apply to a selected lookup under
  // its feature.
  if (FeatureData(node)) return feature->fTag == OTTag("ornm");
  if (!LookupData(node)) return false;
  static const std::array<uint32_t, 16> kTags = {
      OTTag("c2sc"), OTTag("smcp"), OTTag("c2pc"), OTTag("pcap"), OTTag("subs"), OTTag("sups"),
      OTTag("sinf"), OTTag("case"), OTTag("dnom"), OTTag("numr"), OTTag("nalt"), OTTag("curs"),
      OTTag("cpsp"), OTTag("init"), OTTag("medi"), OTTag("fina")};
  if (std::find(kTags.begin(), kTags.end(), feature->fTag) == kTags.end()) return false;
  const int kind = LookupKindNumber(node);
  // The tag decides which kind the lookup must have: 1 for cpsp, 7 for curs and 11 for the other
  // fourteen tags.
  if (feature->fTag == OTTag("cpsp")) return kind == 1;
  if (feature->fTag == OTTag("curs")) return kind == 7;
  return kind == 11;
}

// --- commands that the designer carries out

void TVirtualKerningFeatureTree::DoAutoKern() {
  // These commands hand over fActiveLookup, which is null when the focus is not on a lookup; the
  // handler must allow for that.
  if (fOnDoAutokern) fOnDoAutokern(fActiveLookup);
}
void TVirtualKerningFeatureTree::DoAutoClass() {
  if (fOnDoAutoClass) fOnDoAutoClass(fActiveLookup);
}
void TVirtualKerningFeatureTree::DoBreakClasses() {
  if (fOnDoBreakClasses) fOnDoBreakClasses(fActiveLookup);
}
void TVirtualKerningFeatureTree::DoClearLookup() {
  if (fOnDoClearLookup) fOnDoClearLookup(fActiveLookup);
}
void TVirtualKerningFeatureTree::DoOpenInCodeEditor() {
  if (fOnDoOpenInCodeEditor) fOnDoOpenInCodeEditor(fActiveLookup);
}
void TVirtualKerningFeatureTree::DoTrim() {
  if (fOnDoTrim) fOnDoTrim(fActiveLookup);
}
void TVirtualKerningFeatureTree::DoRebuildLookup() {
  // The feature is taken from the selection because FocusChanged sets fActiveFeature to null as
  // soon as a lookup has the focus. For a selected feature node the lookup may be null.
  if (fOnDoRebuildLookup) fOnDoRebuildLookup(GetActiveFeature(), fActiveLookup);
}
void TVirtualKerningFeatureTree::DoGenerateAndUpdate() {
  if (fOnDoGenerateAndUpdate) fOnDoGenerateAndUpdate(*this);
}

// --- structural commands

void TVirtualKerningFeatureTree::DoAutoClassAll() {
  if (!fFeatureSet) return;
  fFeatureSet->AutoClass();
  // The owner is told only after the rebuild, so its handler finds nodes that match the changed
  // data.
  Rebuild(fFeatureSet, true, false);
  if (fOnOpenTypeDataChange) fOnOpenTypeDataChange(*this);
}

void TVirtualKerningFeatureTree::DoBreakClassAll() {
  if (!fFeatureSet) return;
  fFeatureSet->BreakReferencedClasses();
  Rebuild(fFeatureSet, true, false);
  if (fOnOpenTypeDataChange) fOnOpenTypeDataChange(*this);
}

void TVirtualKerningFeatureTree::DoExpand() {
  if (TFeatureTreeNode* node = SelectedNode()) {
    // The flags are changed in the store, whole subtree included, and then shown; setting them in
    // the view alone would be undone by the next ShowNodeStates.
    TFeatureTreeNodes::SetSubtreeExpanded(*node, true);
    ShowNodeStates();
  }
}

void TVirtualKerningFeatureTree::DoCollapse() {
  if (TFeatureTreeNode* node = SelectedNode()) {
    TFeatureTreeNodes::SetSubtreeExpanded(*node, false);
    ShowNodeStates();
  }
}

// The node that takes the focus when this one goes: the previous sibling, else the next, else the
// parent. The hidden root is not offered, so a lone top-level node gives null.
TFeatureTreeNode* TVirtualKerningFeatureTree::NeighbourOf(TFeatureTreeNode* aNode) {
  if (!aNode) return nullptr;
  if (TFeatureTreeNode* prev = aNode->PrevSibling()) return prev;
  if (TFeatureTreeNode* next = aNode->NextSibling()) return next;
  return aNode->Parent() && aNode->Parent()->Parent() ? aNode->Parent() : nullptr;
}

void TVirtualKerningFeatureTree::DoDelete() {
  TFeatureTreeNode* node = SelectedNode();
  if (!fFeatureSet || !node || !node->Data()) return;
  bool deleted = false;
  if (TScriptNodeData* s = ScriptData(node)) {
    if (ConfirmDeleteScript(this)) fFeatureSet->DeleteScript(s->fScript), deleted = true;
  } else if (TLanguageNodeData* l = LanguageData(node)) {
    if (ConfirmDeleteLanguage(this)) fFeatureSet->DeleteLanguage(l->fLanguage), deleted = true;
  } else if (TFeatureNodeData* f = FeatureData(node)) {
    // With no language around the feature the dialog leaves out its first choice, so the answers
    // keep their meaning: 0 takes the feature out of this language, 1 out of all, 2 deletes it. A
    // cancelled dialog gives -1 and falls to default. Lookups work the same way with their
    // feature.
    switch (AskDeleteFeature(this, f->fLanguage == nullptr)) {
      case 0:
        if (f->fLanguage) f->fLanguage->RemoveFeature(f->fFeature), deleted = true;
        break;
      case 1: fFeatureSet->RemoveFeature(f->fFeature), deleted = true; break;
      case 2: fFeatureSet->DeleteFeature(f->fFeature), deleted = true; break;
      default: break;
    }
  } else if (TLookupNodeData* k = LookupData(node)) {
    switch (AskDeleteLookup(this, k->fFeature == nullptr)) {
      case 0:
        if (k->fFeature) k->fFeature->RemoveLookup(k->fLookup), deleted = true;
        break;
      case 1: fFeatureSet->RemoveLookup(k->fLookup), deleted = true; break;
      case 2: fFeatureSet->DeleteLookup(k->fLookup), deleted = true; break;
      default: break;
    }
  } else if (TVariationNodeData* v = VariationData(node)) {
    if (ConfirmDeleteVariation(this)) fFeatureSet->DeleteVariation(v->fVariation), deleted = true;
  }
  if (!deleted) return;
  // The item may be gone while its node still stands. The focus moves to a neighbour before
  // Rebuild stores the node states, so that the state kept is not that of the removed node.
  fInDelete = true;
  try {
    TFeatureTreeNode* focused = fNodes.FocusedNode() ? fNodes.FocusedNode() : node;
    fNodes.FocusAndSelect(NeighbourOf(focused));
    fFeatureSet->UpdateReferenceCounters();
  } catch (...) {
    // Without this reset an exception would leave FocusChanged switched off for the rest of the
    // tree's life.
    fInDelete = false;
    throw;
  }
  fInDelete = false;
  Rebuild(fFeatureSet, true, false);
  fFeatureSet->UpdateReferenceCounters();
  if (fOnOpenTypeDataChange) fOnOpenTypeDataChange(*this);
}

void TVirtualKerningFeatureTree::DoCleanup() {
  if (!fFeatureSet) return;
  // Moves the focus off a lookup that nothing refers to before CleanUp runs. fInDelete is not set
  // here, so the owner hears of the new active item at once.
  if (fActiveLookup && fActiveLookup->fRefCount == 0 && fNodes.FocusedNode()) {
    TFeatureTreeNode* neighbour = NeighbourOf(fNodes.FocusedNode());
    fNodes.FocusAndSelect(neighbour);
  }
  fFeatureSet->CleanUp();
  fFeatureSet->UpdateReferenceCounters();
  Rebuild(fFeatureSet, true, true);
  // Rebuild clears fActiveLookup without an event when no node has the focus, so the owner is told
  // here.
  if (!fNodes.FocusedNode()) {
    fActiveLookup = nullptr;
    if (fOnLookupChange) fOnLookupChange(*this, nullptr);
  }
  if (fOnOpenTypeDataChange) fOnOpenTypeDataChange(*this);
}

void TVirtualKerningFeatureTree::DoDuplicateLookup() {
  TAbstractFeatureSetLookup* lookup = GetActiveLookup();
  if (!fFeatureSet || !lookup) return;
  // The surroundings are read from the selected node now, because the rebuild below replaces the
  // nodes.
  TOpenTypeFeature* feature = GetActiveFeature();
  TOpenTypeFeatureScript* script = GetActiveScript();
  TOpenTypeFeatureLanguage* language = GetActiveLanguage();
  TAbstractFeatureSetLookup* copy = fFeatureSet->CloneLookup(*lookup);
  // The copy joins the same feature; a lookup chosen in the Lookups category is copied without
  // being linked to one.
  if (feature) feature->fLookups.Add(copy);
  Rebuild(fFeatureSet, true, false);
  fFeatureSet->UpdateReferenceCounters();
  // The copy has a node only after the rebuild. Outside the Scripts category there is no script or
  // language to search by, so the copy is focused in the Lookups category instead.
  if (script && language)
    SetActiveLookup(script->fTag, language->fTag, feature, copy);
  else
    SetActiveLookupInLookupsCategory(copy);
  if (fOnOpenTypeDataChange) fOnOpenTypeDataChange(*this);
}

void TVirtualKerningFeatureTree::MoveLookup(int aDirection) {
  TFeatureTreeNode* node = SelectedNode();
  if (!fFeatureSet || !node) return;
  if (TLookupNodeData* k = LookupData(node)) {
    auto& lookups = fFeatureSet->fLookups;
    const int from = lookups.IndexOf(k->fLookup);
    if (from < 0) return;
    // In the Lookups category the nodes stand for the set's whole list, so one step is one index.
    // From index 0 upwards gives -1, which ValidIndex refuses.
    if (!k->fFeature) {
      const int to = from + aDirection;
      if (!lookups.ValidIndex(to)) return;
      lookups.Move(from, to);
    } else {
      // A feature shows only some of the set's lookups, so the target is the shown neighbour's
      // index in the set's list. If a feature shows the lookups at 2 and 5, moving the first down
      // calls Move(2, 5); a step to 3 would leave the order under the feature as it was.
      TLookupNodeData* other = LookupData(aDirection < 0 ? node->PrevSibling() : node->NextSibling());
      if (!other) return;
      const int to = lookups.IndexOf(other->fLookup);
      if (to < 0) return;
      lookups.Move(from, to);
    }
  } else if (TVariationNodeData* v = VariationData(node)) {
    auto& variations = fFeatureSet->fVariations;
    const int from = variations.IndexOf(v->fVariation);
    const int to = from + aDirection;
    if (from < 0 || !variations.ValidIndex(to)) return;
    variations.Move(from, to);
  } else {
    return;
  }
  Rebuild(fFeatureSet, true, false);
  if (fOnOpenTypeDataChange) fOnOpenTypeDataChange(*this);
}

void TVirtualKerningFeatureTree::DoMoveUp() { MoveLookup(-1); }
void TVirtualKerningFeatureTree::DoMoveDown() { MoveLookup(1); }

void TVirtualKerningFeatureTree::DropLookup(TFeatureTreeNode* aTarget, Qt::DropAction aEffect) {
  // The payload does not name the lookup, so the selected node is taken as the dragged one; the
  // selection must not change between startDrag and the drop.
  TFeatureTreeNode* dragged = SelectedNode();
  TLookupNodeData* draggedData = LookupData(dragged);
  if (!fFeatureSet || !draggedData || !aTarget) return;
  TAbstractFeatureSetLookup* lookup = draggedData->fLookup;
  TFeatureNodeData* sourceData = FeatureData(dragged->Parent());
  TOpenTypeFeature* source = sourceData ? sourceData->fFeature : nullptr;
  TLookupNodeData* targetLookup = LookupData(aTarget);
  // A drop on a lookup counts as a drop into the feature that lists it. A target outside any
  // feature leaves target null.
  TFeatureTreeNode* featureNode = targetLookup ? aTarget->Parent() : aTarget;
  TFeatureNodeData* targetData = FeatureData(featureNode);
  TOpenTypeFeature* target = targetData ? targetData->fFeature : nullptr;
  if (aEffect == Qt::CopyAction) {
    // AddUnique keeps a feature from listing the same lookup twice.
    if (target) target->fLookups.AddUnique(lookup);
  } else if (aEffect == Qt::MoveAction) {
    // Within one feature only the order changes. With a different target the lookup leaves its
    // source, even when the target is no feature, in which case it is linked nowhere new.
    if (source != target) {
      if (source) source->fLookups.RemoveAll(lookup);
      if (target) target->fLookups.AddUnique(lookup);
    }
    // A drop on a lookup also sets the order in the set's list: a lookup at 6 dropped on one at 2
    // calls Move(6, 2). This order is shared by all features that use these lookups.
    if (targetLookup) {
      auto& lookups = fFeatureSet->fLookups;
      const int from = lookups.IndexOf(lookup);
      const int to = lookups.IndexOf(targetLookup->fLookup);
      if (from >= 0 && to >= 0 && from != to) lookups.Move(from, to);
    }
  } else {
    return;
  }
  Rebuild(fFeatureSet, true, false);
  fFeatureSet->UpdateReferenceCounters();
  if (fOnOpenTypeDataChange) fOnOpenTypeDataChange(*this);
}

// --- drag and drop

bool TVirtualKerningFeatureTree::IsOwnDrop(const QMimeData* aData) const {
  return aData && aData->data(QString::fromLatin1(TFeatureSetTreeModel::kMimeType)) == TreeIdentity(this);
}

void TVirtualKerningFeatureTree::startDrag(Qt::DropActions aSupportedActions) {
  // Drags start from the selected node, because DropLookup reads the lookup from there.
  if (!LookupData(SelectedNode())) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(fModel->mimeData({}));
  // The result is not needed: a drop on this tree has already changed the feature set in dropEvent
  // when exec returns.
  drag->exec(aSupportedActions & (Qt::CopyAction | Qt::MoveAction), Qt::MoveAction);
}

void TVirtualKerningFeatureTree::dragEnterEvent(QDragEnterEvent* aEvent) {
  if (IsOwnDrop(aEvent->mimeData())) {
    aEvent->acceptProposedAction();
  } else {
    aEvent->ignore();
  }
}

TVirtualKerningFeatureTree::TDropMark TVirtualKerningFeatureTree::DropMarkAt(const QPoint& aPos) const {
  const QModelIndex index = indexAt(aPos);
  if (!fModel->NodeOf(index)) return TDropMark::dmNowhere;
  const QRect row = visualRect(index);
  // Example: a row from y 20 to 37 has its centre at 28, so 27 marks above and 28 below. The mark
  // is only drawn; the drop goes by the node under the pointer, whichever half was hit.
  return aPos.y() < row.center().y() ? TDropMark::dmAbove : TDropMark::dmBelow;
}

void TVirtualKerningFeatureTree::dragMoveEvent(QDragMoveEvent* aEvent) {
  // The base class does the scrolling and the delayed expanding. It may also refuse the event, so
  // the tree's own drags are accepted again at the end.
  QTreeView::dragMoveEvent(aEvent);
  const QPoint pos = aEvent->position().toPoint();
  const TDropMark mark = IsOwnDrop(aEvent->mimeData()) ? DropMarkAt(pos) : TDropMark::dmNowhere;
  const QRect row = mark == TDropMark::dmNowhere ? QRect() : visualRect(indexAt(pos));
  // Repaints only when the mark or its row changes, not on each mouse move.
  if (mark != fDropMark || row != fDropRow) {
    fDropMark = mark;
    fDropRow = row;
    viewport()->update();
  }
  if (IsOwnDrop(aEvent->mimeData())) aEvent->accept();
}

void TVirtualKerningFeatureTree::dragLeaveEvent(QDragLeaveEvent* aEvent) {
  QTreeView::dragLeaveEvent(aEvent);
  fDropMark = TDropMark::dmNowhere;
  viewport()->update();
}

void TVirtualKerningFeatureTree::paintEvent(QPaintEvent* aEvent) {
  QTreeView::paintEvent(aEvent);
  // The line is drawn after the base class has painted, so the rows do not cover it.
  if (fDropMark == TDropMark::dmNowhere) return;
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
  const int y = fDropMark == TDropMark::dmAbove ? fDropRow.top() : fDropRow.bottom();
  painter.drawLine(fDropRow.left(), y, viewport()->width(), y);
}

void TVirtualKerningFeatureTree::dropEvent(QDropEvent* aEvent) {
  if (!IsOwnDrop(aEvent->mimeData())) {
    aEvent->ignore();
    return;
  }
  TFeatureTreeNode* target = fModel->NodeOf(indexAt(aEvent->position().toPoint()));
  // Ctrl copies, anything else moves (what the drag allows).
  Qt::DropAction effect = aEvent->dropAction();
  const Qt::DropActions possible = aEvent->possibleActions();
  // Ctrl has effect only if the drag allows copying. If neither action is possible the event's own
  // action stays, and DropLookup ignores all but copy and move.
  if ((aEvent->modifiers() & Qt::ControlModifier) && (possible & Qt::CopyAction))
    effect = Qt::CopyAction;
  else if (possible & Qt::MoveAction)
    effect = Qt::MoveAction;
  aEvent->setDropAction(Qt::CopyAction);  // the drag's source removes nothing
  aEvent->accept();
  fDropMark = TDropMark::dmNowhere;
  viewport()->update();
  // The base dropEvent is not called, so the view's drag state has to be ended here.
  setState(NoState);
  if (target) DropLookup(target, effect);
}

// --- rebuild and states

void TVirtualKerningFeatureTree::Rebuild(TOpenTypeFeatureSet* aFeatureSet, bool aStoreStates, bool aScrollIntoView) {
  // Holds back painting until nodes, states and scroll position fit together again.
  setUpdatesEnabled(false);
  fRebuilding = true;
  // The model reset loses the scroll position, so it is kept here and put back after the states
  // are shown.
  const int offsetX = horizontalScrollBar()->value();
  const int offsetY = verticalScrollBar()->value();
  fFeatureSet = aFeatureSet;
  // Signals that the view sends during the reset must not overwrite the focus and expansion that
  // are being rebuilt.
  fShowing = true;
  fModel->BeginReset();
  fViews.RebuildNodes(fNodes, fFeatureSet, aStoreStates);
  fModel->EndReset();
  fShowing = false;
  fRebuilding = false;
  // Comes after EndReset, since the new nodes have usable indexes only then, and before the scroll
  // bars are set, since their range depends on which branches are open.
  ShowNodeStates();
  horizontalScrollBar()->setValue(offsetX);
  verticalScrollBar()->setValue(offsetY);
  // When asked for, this overrides the restored offset and centres the focused row.
  if (aScrollIntoView && fNodes.FocusedNode())
    scrollTo(fModel->IndexOf(fNodes.FocusedNode()), QAbstractItemView::PositionAtCenter);
  // The old lookup may no longer exist, so it is not kept as active. No event is fired here; a
  // caller that needs one must send it, as DoCleanup does.
  if (!fNodes.FocusedNode()) fActiveLookup = nullptr;
  setUpdatesEnabled(true);
  if (fOnRebuildDone) fOnRebuildDone(*this);
}

void TVirtualKerningFeatureTree::RestoreNodeStates() {
  fViews.RestoreNodeStates();
  // Only the focus is remembered, so the selection is made to follow it.
  fNodes.SetSelectedNode(fNodes.FocusedNode());
  if (!fRebuilding) ShowNodeStates();
}

void TVirtualKerningFeatureTree::SuggestFocus(TOpenTypeFeatureScript* aScript, TOpenTypeFeatureLanguage* aLanguage,
                                              TOpenTypeFeature* aFeature, TAbstractFeatureSetLookup* aLookup,
                                              TOpenTypeFeatureVariation* aVariation) {
  // All views are prepared first, then one gets the suggestion: the first argument that is set
  // decides, in the order script, feature, lookup. With none of them the variations view gets
  // aVariation, even if it is null.
  for (int i = 0; i < fViews.Count(); ++i) fViews[i]->ForceFocus();
  if (aScript)
    fScriptLangFeatLookView->SuggestFocus(aScript, aLanguage, aFeature, aLookup);
  else if (aFeature)
    fFeatureView->SuggestFocus(aFeature, aLookup);
  else if (aLookup)
    fLookupView->SuggestFocus(aLookup);
  else
    fVariationsView->SuggestFocus(aVariation);
}

bool TVirtualKerningFeatureTree::SetActiveLookup(uint32_t aScript, uint32_t aLanguage, TOpenTypeFeature* aFeature,
                                                 TAbstractFeatureSetLookup* aLookup) {
  // The search targets are kept in the fTmp fields, which the walk's callback reads. Returning
  // true goes on with the walk, false ends it at the match.
  fTmpScript = aScript;
  fTmpLanguage = aLanguage;
  fTmpFeature = aFeature;
  fTmpLookup = aLookup;
  TFeatureTreeNode* found = nullptr;
  if (aFeature) {
    fNodes.Walk([&](TFeatureTreeNode& aNode) {
      TLookupNodeData* k = LookupData(&aNode);
      // The same lookup can hang under several features, languages and scripts, so the whole chain
      // above it must match. Lookup and feature are compared by address, language and script by
      // tag. Each level is checked before the next parent is asked for.
      if (!k || k->fLookup != fTmpLookup) return true;
      TFeatureTreeNode* f = aNode.Parent();
      TFeatureNodeData* fd = FeatureData(f);
      if (!fd || fd->fFeature != fTmpFeature) return true;
      TLanguageNodeData* ld = LanguageData(f->Parent());
      if (!ld || ld->fLanguage->fTag != fTmpLanguage) return true;
      TScriptNodeData* sd = ScriptData(f->Parent()->Parent());
      if (!sd || sd->fScript->fTag != fTmpScript) return true;
      found = &aNode;
      return false;
    });
  }
  // Without a feature, or when no chain matches, the lookup's node in the Lookups category is used
  // instead.
  if (found)
    FocusNode(found);
  else
    SetActiveLookupInLookupsCategory(aLookup);
  // True whether or not a node was found; callers cannot tell from it that the focus moved.
  return true;
}

void TVirtualKerningFeatureTree::SetActiveLookupInLookupsCategory(TAbstractFeatureSetLookup* aLookup) {
  fTmpLookup = aLookup;
  TFeatureTreeNode* found = nullptr;
  fNodes.Walk([&](TFeatureTreeNode& aNode) {
    TLookupNodeData* k = LookupData(&aNode);
    // A lookup whose parent is itself a feature-set item stands under a feature; it is passed
    // over, which leaves the node directly below the category.
    if (!k || k->fLookup != fTmpLookup || IsFeatureSetNode(aNode.Parent())) return true;
    found = &aNode;
    return false;
  });
  if (found) FocusNode(found);
}

bool TVirtualKerningFeatureTree::SetActiveFeature(uint32_t aScript, uint32_t aLanguage, TOpenTypeFeature* aFeature) {
  fTmpScript = aScript;
  fTmpLanguage = aLanguage;
  fTmpFeature = aFeature;
  TFeatureTreeNode* found = nullptr;
  fNodes.Walk([&](TFeatureTreeNode& aNode) {
    TFeatureNodeData* fd = FeatureData(&aNode);
    if (!fd || fd->fFeature != fTmpFeature) return true;
    TLanguageNodeData* ld = LanguageData(aNode.Parent());
    if (!ld || ld->fLanguage->fTag != fTmpLanguage) return true;
    TScriptNodeData* sd = ScriptData(aNode.Parent()->Parent());
    if (!sd || sd->fScript->fTag != fTmpScript) return true;
    found = &aNode;
    return false;
  });
  // With no match the focus stays where it was, yet the result is still true.
  if (found) FocusNode(found);
  return true;
}

bool TVirtualKerningFeatureTree::SetActiveLanguage(uint32_t aScript, uint32_t aLanguage) {
  fTmpScript = aScript;
  fTmpLanguage = aLanguage;
  TFeatureTreeNode* found = nullptr;
  fNodes.Walk([&](TFeatureTreeNode& aNode) {
    TLanguageNodeData* ld = LanguageData(&aNode);
    if (!ld || ld->fLanguage->fTag != fTmpLanguage) return true;
    TScriptNodeData* sd = ScriptData(aNode.Parent());
    if (!sd || sd->fScript->fTag != fTmpScript) return true;
    found = &aNode;
    return false;
  });
  if (found) FocusNode(found);
  return true;
}

bool TVirtualKerningFeatureTree::SetActiveVariation(TOpenTypeFeatureVariation* aVariation) {
  fTmpVariation = aVariation;
  if (!aVariation) return false;
  TFeatureTreeNode* found = nullptr;
  fNodes.Walk([&](TFeatureTreeNode& aNode) {
    TVariationNodeData* vd = VariationData(&aNode);
    if (!vd || vd->fVariation != fTmpVariation) return true;
    found = &aNode;
    return false;
  });
  if (found) FocusNode(found);
  // Unlike the other SetActive methods this one tells whether the node was found.
  return found != nullptr;
}

void TVirtualKerningFeatureTree::SelectFirstLookup() {
  TFeatureTreeNode* found = nullptr;
  fNodes.Walk([&](TFeatureTreeNode& aNode) {
    // Lookups that are not visible are skipped, so the first one in walk order that passes is
    // taken without opening a branch.
    if (!LookupData(&aNode) || !TFeatureTreeNodes::IsVisible(aNode)) return true;
    found = &aNode;
    return false;
  });
  if (found) FocusNode(found);
}

void TVirtualKerningFeatureTree::ForceSelection(int aType) {
  static const std::array<const char*, 4> kTags = {"kern", "cpsp", "mark", "case"};
  // The valid range is 1 to 4, one above the array index: type 2 reads kTags[1], which is "cpsp".
  // The view node is missing until the Scripts view has been built.
  if (aType < 1 || aType > 4 || !fScriptLangFeatLookView->fViewNode) return;
  // Looks only in the first language of the first script, not through the whole tree.
  TFeatureTreeNode* script = fScriptLangFeatLookView->fViewNode->FirstChild();
  TFeatureTreeNode* language = script ? script->FirstChild() : nullptr;
  if (!language) return;
  const uint32_t tag = OTTag(kTags[static_cast<size_t>(aType - 1)]);
  for (int i = 0; i < language->ChildCount(); ++i) {
    TFeatureNodeData* fd = FeatureData(language->Child(i));
    if (!fd || fd->fFeature->fTag != tag) continue;
    // The first feature with the tag ends the search, even if it has no lookup; the focus then
    // stays unchanged.
    if (TFeatureTreeNode* lookup = language->Child(i)->FirstChild()) {
      FocusNode(lookup, false);
      viewport()->update();
    }
    return;
  }
}

void TVirtualKerningFeatureTree::ReplaceLookup(TAbstractFeatureSetLookup* aLookupOld,
                                               TAbstractFeatureSetLookup* aLookupNew) {
  // Swapped without an event, because the same node stays active and only its object changes.
  if (fActiveLookup == aLookupOld) fActiveLookup = aLookupNew;
  fNodes.Walk([&](TFeatureTreeNode& aNode) {
    // The walk goes on after a match, since one lookup can have several nodes and each would
    // otherwise keep the old pointer. The nodes are changed in place, so focus, expansion and
    // scroll position need no restoring.
    if (TLookupNodeData* k = LookupData(&aNode); k && k->fLookup == aLookupOld) {
      k->ReplaceLookup(aLookupNew);
      fModel->NodeChanged(&aNode);
    }
    return true;
  });
}

void TVirtualKerningFeatureTree::StoreState() {
  // The place is kept as text rather than as a node pointer, so it can still be found after the
  // nodes were renewed.
  fStoredStatePath = PathByNode(SelectedNode());
  fStoredStateOffsetY = verticalScrollBar()->value();
}

void TVirtualKerningFeatureTree::RestoreState() {
  TFeatureTreeNode* found = nullptr;
  if (!fStoredStatePath.empty()) {
    fNodes.Walk([&](TFeatureTreeNode& aNode) {
      // The first node with the stored path wins; a renamed item no longer matches.
      if (PathByNode(&aNode) != fStoredStatePath) return true;
      found = &aNode;
      return false;
    });
  }
  if (found) {
    // Focuses without scrolling, because the stored offset is set afterwards.
    FocusNode(found, false);
  } else {
    // With nothing stored or nothing found the owner is told that no lookup is active, even if
    // none was before.
    fActiveLookup = nullptr;
    if (fOnLookupChange) fOnLookupChange(*this, nullptr);
  }
  verticalScrollBar()->setValue(fStoredStateOffsetY);
}

}  // namespace vf
