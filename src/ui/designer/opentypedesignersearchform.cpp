/*
 * Keeps a result tree in step with the explorer model behind it. An edit of the search text
 * reaches FillExplorer() through UpdateExplorer(); it has the model search again, mirrors the
 * nodes as tree items through AddExplorerNode() and lets DoFilter() hide lookups. Tree items carry
 * raw pointers to model nodes, so the items must be cleared before the model is updated or
 * cleared. Two flags steer the control flow: fFilling mutes focus signals during a rebuild, and
 * fJumping blocks UpdateExplorer() while the jump callback runs.
 */
#include "ui/designer/opentypedesignersearchform.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "layout/featuresetexplorer.h"
#include "layout/featuresetlookup.h"
#include "project/truetypefontmanager.h"
#include "ui/designer/tree/featuresettree.h"
#include "ui/overview/formposition.h"

namespace vf {

namespace {

constexpr const char* kSearchPositionKey = "OTLE";
constexpr int kExplorerNodeRole = Qt::UserRole + 1;

std::string SearchPositionKey() { return std::string(kPositionKeyBase) + kSearchPositionKey; }

}  // namespace

TOpenTypeDesignerSearchForm::TOpenTypeDesignerSearchForm(QWidget* aOwner, TOpenTypeFeatureSet& aFeatureSet,
                                                         TTrueTypeFontManager& aFontManager)
    : TQSBaseForm(aOwner),
      fFontManager(aFontManager),
      fFeatureSet(aFeatureSet),
      fOpenTypeExplorer(std::make_unique<TOTLFExplorerRoot>(&aFontManager.FontContainer(), &aFeatureSet)) {
  setObjectName("OpenTypeDesignerSearchForm");
  setWindowTitle("OpenType Explorer");
  // A tool window over its owner, never modal.
  setModal(false);
  setWindowFlag(Qt::Tool, aOwner != nullptr);
  setSizeGripEnabled(true);
  resize(480, 560);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tbMain = new QToolBar(this);
  tbMain->setObjectName("tbMain");
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  edSearch = new QComboBox(tbMain);
  edSearch->setObjectName("edSearch");
  edSearch->setEditable(true);
  edSearch->setInsertPolicy(QComboBox::InsertAtTop);
  edSearch->setMinimumContentsLength(14);
  edSearch->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  edSearch->lineEdit()->setPlaceholderText("Glyph name or @class");
  edSearch->lineEdit()->setClearButtonEnabled(true);
  tbMain->addWidget(edSearch);
  tbMain->addSeparator();
  // The signal handler reads the tree and all three toggles, so no action may be switched before
  // the constructor has created them all.
  auto toggle = [this](const char* aName, const char* aCaption, const char* aHint) {
    auto* action = new QAction(aCaption, this);
    action->setObjectName(aName);
    action->setToolTip(aHint);
    action->setCheckable(true);
    tbMain->addAction(action);
    connect(action, &QAction::toggled, this, [this] { DoFilter(); });
    return action;
  };
  acFilterGSUB = toggle("acFilterGSUB", "Filter GSUB", "Filter excluding GSUB");
  acFilterGPOS = toggle("acFilterGPOS", "Filter GPOS", "Filter excluding GPOS");
  acFilterContext = toggle("acFilterContext", "Filter Context", "Filter excluding Contextual");
  layout->addWidget(tbMain);
  vstExplorer = new QTreeWidget(this);
  vstExplorer->setObjectName("vstExplorer");
  vstExplorer->setColumnCount(1);
  vstExplorer->setHeaderHidden(true);
  vstExplorer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  vstExplorer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  vstExplorer->setUniformRowHeights(true);
  layout->addWidget(vstExplorer, 1);

  connect(edSearch, &QComboBox::editTextChanged, this, [this] { UpdateExplorer(); });
  connect(vstExplorer, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aCurrent) {
    // Focus changes made by a rebuild, or while a jump is running, are not the user's choice and
    // must not start another jump.
    if (fFilling || fJumping || !aCurrent) return;
    const TOTLFExplorerBase* node = ExplorerNodeOf(aCurrent);
    if (!node || !fExplorerDataOnSelectItem) return;
    // A jump edits nothing: the result stays as it is (and its nodes alive)
    // while the designer shows the item.
    fJumping = true;
    try {
      fExplorerDataOnSelectItem(node);
    } catch (...) {
      // Left set after an exception, the flag would make UpdateExplorer() return at once from then
      // on.
      fJumping = false;
      throw;
    }
    fJumping = false;
  });
  RestoreFormPosition(*this, SearchPositionKey());
}

TOpenTypeDesignerSearchForm::~TOpenTypeDesignerSearchForm() { StoreFormPosition(*this, SearchPositionKey()); }

// An item without stored data gives 0 and thus a null node. The node belongs to the explorer
// model, so the result must not be kept past its next Clear() or Update().
const TOTLFExplorerBase* TOpenTypeDesignerSearchForm::ExplorerNodeOf(const QTreeWidgetItem* aItem) {
  return aItem ? reinterpret_cast<const TOTLFExplorerBase*>(aItem->data(0, kExplorerNodeRole).value<quintptr>())
               : nullptr;
}

void TOpenTypeDesignerSearchForm::UpdateExplorer() {
  if (fJumping) return;
  if (isVisible()) {
    FillExplorer();
    return;
  }
  // Hidden: no rebuild, but no node may outlive what it points at.
  fFilling = true;
  vstExplorer->clear();
  fOpenTypeExplorer->Clear();
  fFilling = false;
}

void TOpenTypeDesignerSearchForm::FillExplorer() {
  // The focused node's place, found again in the new result.
  std::vector<int> path;
  // Row indexes are collected from the focused item upwards, each put in front, so the path reads
  // from the top: the third child of the second top-level item gives {1, 2}.
  for (QTreeWidgetItem* item = vstExplorer->currentItem(); item; item = item->parent())
    path.insert(path.begin(), item->parent() ? item->parent()->indexOfChild(item)
                                             : vstExplorer->indexOfTopLevelItem(item));
  fFilling = true;
  vstExplorer->setUpdatesEnabled(false);
  vstExplorer->clear();
  fOpenTypeExplorer->SetSearchString(edSearch->currentText().toStdString());
  fOpenTypeExplorer->Update();
  for (const auto& node : fOpenTypeExplorer->Items()) AddExplorerNode(node.get(), nullptr);
  QTreeWidgetItem* current = nullptr;
  // Follows the path as deep as the new tree allows. With {1, 2} and a second top-level item that
  // now has two children, child(2) is null and the parent at row 1 gets the focus.
  for (size_t i = 0; i < path.size(); ++i) {
    const int row = path[i];
    QTreeWidgetItem* next = i == 0 ? vstExplorer->topLevelItem(row) : current->child(row);
    if (!next) break;
    current = next;
  }
  if (current) vstExplorer->setCurrentItem(current);
  vstExplorer->setUpdatesEnabled(true);
  fFilling = false;
  // Fresh items start out visible, so the toggles have to be applied after each rebuild.
  DoFilter();
  vstExplorer->expandAll();
}

// Children are added in model order, depth first, which keeps the row numbers remembered by
// FillExplorer() comparable between two results. A negative icon index means no icon.
void TOpenTypeDesignerSearchForm::AddExplorerNode(const TOTLFExplorerBase* aNode, QTreeWidgetItem* aParent) {
  QTreeWidgetItem* item = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(vstExplorer);
  item->setText(0, QString::fromStdString(aNode->DisplayName()));
  item->setData(0, kExplorerNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(aNode)));
  const int image = aNode->GetIcon();
  if (image >= 0) item->setIcon(0, TVirtualKerningFeatureTree::NodeIcon(image));
  if (const auto* group = dynamic_cast<const TOTLFExplorerGroup*>(aNode))
    for (const auto& child : group->Items()) AddExplorerNode(child.get(), item);
}

void TOpenTypeDesignerSearchForm::DoFilter() {
  vstExplorer->setUpdatesEnabled(false);
  // Sets the flag in both directions, so switching a toggle off shows its lookups again. Only
  // lookup nodes are hidden themselves; their children vanish with them, and other nodes stay even
  // if all lookups below them are hidden.
  for (QTreeWidgetItemIterator it(vstExplorer); *it; ++it) {
    bool hidden = false;
    if (const auto* lookup = dynamic_cast<const TOTLFExplorerLookup*>(ExplorerNodeOf(*it)); lookup && lookup->fLookup) {
      const TAbstractFeatureSetLookup& l = *lookup->fLookup;
      hidden = (acFilterGSUB->isChecked() && l.IsGSUB()) || (acFilterGPOS->isChecked() && l.IsGPOS()) ||
               (acFilterContext->isChecked() && l.IsChainedContext());
    }
    (*it)->setHidden(hidden);
  }
  vstExplorer->setUpdatesEnabled(true);
}

void TOpenTypeDesignerSearchForm::showEvent(QShowEvent* aEvent) {
  TQSBaseForm::showEvent(aEvent);
  FillExplorer();
}

}  // namespace vf
