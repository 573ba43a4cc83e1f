/*
 * Shows the categories as a Qt tree and turns selection, menu clicks and drops into calls on the
 * owner's handlers and on the selection helper. The frame owns the category manager; a model
 * mirrors its categories as nodes, a delegate paints name, progress and tag mark, and the view
 * passes drag events back to the frame. Rows exist only after Initialize has built the model. A
 * recalculation first renews the counts, then hides or shows rows, then moves the focus off a
 * hidden row. Which rows are collapsed is kept in the application settings by display name.
 */
#include "ui/overview/categorytree.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "font/glyphcontainer.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "foundation/colorhelpers.h"
#include "foundation/rounding.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/categories.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/glyphlistview.h"

namespace vf {

namespace {

// One provider serves all frames, and the local static makes it exist from the first call on,
// whatever the order of start-up. Until one is set the function is empty, so callers must test it
// before calling.
std::function<QIcon(int)>& CategoryIconProvider() {
  static std::function<QIcon(int)> provider;
  return provider;
}

// Quotes are needed wherever ReadCollapsedCategories would otherwise end or lose the name: at
// blanks, control characters and the separator, and for an empty name. The cast to unsigned char
// keeps the bytes of UTF-8 letters, which can be negative as char, from passing for control
// characters.
bool NeedsCategoryQuotes(const std::string& aName) {
  return aName.empty() || aName.find_first_of(" \"|") != std::string::npos ||
         std::any_of(aName.begin(), aName.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

QString CategoryText(const std::string& aText) { return QString::fromStdString(aText); }

// The glyph drops a category takes.
bool TakesGlyphDrop(const TAbstractCategory& aCategory) {
  // This list has to match the branches in TFrameCategory::DropData. A category named only here
  // would show an accepting cursor and then refuse the drop; one named only there would be refused
  // during the drag.
  return dynamic_cast<const TExportCategory*>(&aCategory) || dynamic_cast<const TTagCategoryNone*>(&aCategory) ||
         dynamic_cast<const TTagCategory*>(&aCategory) || dynamic_cast<const TGlyphOpenTypeTypeCategory*>(&aCategory);
}

}  // namespace

// Joins the names with '|' in the set's sorted order, so the same set gives the same text. The
// names Export and No Tag become Export|"No Tag", quoted because of the space.
std::string CollapsedCategoriesText(const std::set<std::string>& aNames) {
  std::string text;
  for (const std::string& name : aNames) {
    // Testing the text so far is enough to find the first name: even an empty name has left its
    // two quotes behind.
    if (!text.empty()) text += '|';
    if (!NeedsCategoryQuotes(name)) {
      text += name;
      continue;
    }
    text += '"';
    for (char c : name) {
      // A quote inside a quoted name is written twice, so that the reader can tell it from the
      // closing one.
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

// Reads back what CollapsedCategoriesText writes and is lenient with other text. Blanks outside
// quotes part names just as '|' does, so an unquoted No Tag gives the two names No and Tag. A
// missing closing quote makes the rest of the text one name.
std::set<std::string> ReadCollapsedCategories(const std::string& aText) {
  std::set<std::string> names;
  size_t i = 0;
  const size_t n = aText.size();
  while (i < n) {
    while (i < n && static_cast<unsigned char>(aText[i]) <= ' ') ++i;
    if (i >= n) break;
    std::string name;
    if (aText[i] == '"') {
      ++i;
      while (i < n) {
        if (aText[i] == '"') {
          // Two quotes in a row stand for one quote in the name, and reading goes on. A single
          // quote, or one at the very end of the text, closes the name.
          if (i + 1 < n && aText[i + 1] == '"') {
            name += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        name += aText[i++];
      }
      // Anything up to the next separator belongs to the name.
      while (i < n && aText[i] != '|' && static_cast<unsigned char>(aText[i]) > ' ') name += aText[i++];
    } else {
      while (i < n && aText[i] != '|' && static_cast<unsigned char>(aText[i]) > ' ') name += aText[i++];
    }
    // Empty names are dropped, so doubled separators such as a||b do no harm. The empty name
    // written as two quotes is therefore not read back.
    if (!name.empty()) names.insert(name);
    while (i < n && static_cast<unsigned char>(aText[i]) <= ' ') ++i;
    // Steps over one separator if there is one. This also moves the loop on when a separator comes
    // first and no name was read.
    if (i < n && aText[i] == '|') ++i;
  }
  return names;
}

// ---- the model: one row per category that is not a virtual group

class TCategoryTreeModel final : public QAbstractItemModel {
public:
  // Each node is held by a unique_ptr, so its address stays the same while the child lists grow.
  // That matters because model indexes and fNodes keep plain pointers to nodes. The category is
  // nullptr for the root node alone.
  struct TNode {
    TAbstractCategory* fCategory = nullptr;
    TNode* fParent = nullptr;
    int fRow = 0;
    std::vector<std::unique_ptr<TNode>> fChildren;
  };
  static constexpr int kProgressRole = Qt::UserRole + 1;
  static constexpr int kCategoryRole = Qt::UserRole + 2;

  explicit TCategoryTreeModel(QObject* aParent) : QAbstractItemModel(aParent) {}

  void Build(TAbstractCategory& aRoot) {
    // The calls for begin and end of the reset must enclose the whole exchange, because the old
    // nodes are destroyed in between. Indexes fetched before Build point to dead nodes afterwards
    // and have to be fetched again.
    beginResetModel();
    fRoot = std::make_unique<TNode>();
    fNodes.clear();
    AddChildren(*fRoot, aRoot);
    endResetModel();
  }

  QModelIndex index(int aRow, int aColumn, const QModelIndex& aParent) const override {
    const TNode* parent = NodeOf(aParent);
    // Qt may ask for rows that do not exist; an invalid index is the answer it expects. Without
    // the range check the vector would be read past its end.
    if (!parent || aColumn != 0 || aRow < 0 || aRow >= static_cast<int>(parent->fChildren.size())) return {};
    return createIndex(aRow, 0, parent->fChildren[static_cast<size_t>(aRow)].get());
  }
  QModelIndex parent(const QModelIndex& aChild) const override {
    if (!aChild.isValid()) return {};
    const TNode* node = static_cast<const TNode*>(aChild.internalPointer());
    TNode* parent = node->fParent;
    // The root node is not a row of its own. Its children must report an invalid parent, which is
    // how Qt marks the top level.
    if (!parent || parent == fRoot.get()) return {};
    return createIndex(parent->fRow, 0, parent);
  }
  int rowCount(const QModelIndex& aParent) const override {
    const TNode* node = NodeOf(aParent);
    return node ? static_cast<int>(node->fChildren.size()) : 0;
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  QVariant data(const QModelIndex& aIndex, int aRole) const override {
    TAbstractCategory* category = CategoryOf(aIndex);
    if (!category) return {};
    switch (aRole) {
      case Qt::DisplayRole: return CategoryText(category->DisplayName());
      case kProgressRole: return CategoryText(category->DisplayProgress());
      case Qt::DecorationRole:
        if (CategoryIconProvider())
          if (QIcon icon = CategoryIconProvider()(TFrameCategory::IconIndexOf(*category)); !icon.isNull()) return icon;
        return {};
      default: return {};
    }
  }
  Qt::ItemFlags flags(const QModelIndex& aIndex) const override {
    if (!aIndex.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
  }

  TAbstractCategory* CategoryOf(const QModelIndex& aIndex) const {
    return aIndex.isValid() ? static_cast<const TNode*>(aIndex.internalPointer())->fCategory : nullptr;
  }
  // Searches row by row. The result is invalid for a category without a row, such as a virtual
  // group, and callers rely on testing for that.
  QModelIndex IndexOf(const TAbstractCategory& aCategory) const {
    for (const TNode* node : fNodes)
      if (node->fCategory == &aCategory) return createIndex(node->fRow, 0, const_cast<TNode*>(node));
    return {};
  }
  // Every row in tree order.
  const std::vector<TNode*>& Nodes() const { return fNodes; }
  QModelIndex IndexOfNode(TNode* aNode) const { return createIndex(aNode->fRow, 0, aNode); }

private:
  // An invalid index stands for the invisible root, as is the custom in Qt models. This lets index
  // and rowCount treat the top level like any other.
  const TNode* NodeOf(const QModelIndex& aIndex) const {
    if (!aIndex.isValid()) return fRoot.get();
    return static_cast<const TNode*>(aIndex.internalPointer());
  }
  void AddChildren(TNode& aParentNode, TAbstractCategory& aParent) {
    TCategoryList& list = aParent.SubCategories();
    for (int i = 0; i < list.Count(); ++i) {
      TAbstractCategory& category = list[i];
      // A virtual group gets no row; its children are attached to the current parent in its place.
      // With children A, a virtual group holding B and C, and then D, the parent gets the rows A
      // 0, B 1, C 2 and D 3.
      if (category.HasFlag(cfVirtual)) {
        AddChildren(aParentNode, category);
        continue;
      }
      auto node = std::make_unique<TNode>();
      node->fCategory = &category;
      node->fParent = &aParentNode;
      // The row is the number of children added so far, so it has to be taken before the push.
      node->fRow = static_cast<int>(aParentNode.fChildren.size());
      TNode& added = *node;
      aParentNode.fChildren.push_back(std::move(node));
      // Entered before its own children, which puts fNodes in the order of the rows from top to
      // bottom. Finding the default category depends on that order when more than one qualifies.
      fNodes.push_back(&added);
      AddChildren(added, category);
    }
  }

  std::unique_ptr<TNode> fRoot = std::make_unique<TNode>();
  std::vector<TNode*> fNodes;
};

// ---- painting of one row

class TCategoryTreeDelegate final : public QStyledItemDelegate {
public:
  TCategoryTreeDelegate(TFrameCategory& aFrame, TCategoryTreeModel& aModel, QObject* aParent)
      : QStyledItemDelegate(aParent), fFrame(aFrame), fModel(aModel) {}

  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QStyleOptionViewItem option(aOption);
    initStyleOption(&option, aIndex);
    TAbstractCategory* category = fModel.CategoryOf(aIndex);
    auto* tag = dynamic_cast<TTagCategory*>(category);
    // A tag category without an entry has no colour to paint, so it is drawn like an ordinary row.
    // The later use of TagEntry() relies on this check.
    if (tag && !tag->TagEntry()) tag = nullptr;
    // A tag's mark stands where the other rows have their icon: the style
    // keeps the icon's room for the decoration flag alone. (A blank pixmap
    // made here would leave a new entry in the global pixmap cache on every
    // paint.)
    if (tag) {
      option.features |= QStyleOptionViewItem::HasDecoration;
      option.decorationSize = fFrame.Tree().iconSize();
      option.icon = QIcon();
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Background, selection and icon as the style draws them; the texts are ours.
    const QString name = option.text;
    // With the text emptied, the style draws background, selection and icon but no name. The name
    // has to be saved first, as it is drawn further down in the width that the progress text
    // leaves.
    option.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &option, aPainter, widget);
    if (!category) return;

    QRect content = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    content.adjust(3, 0, -3, 0);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    aPainter->save();
    aPainter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    aPainter->setFont(option.font);
    const QFontMetrics metrics(option.font);
    QRect nameRect = content;
    if (content.right() + 1 >= TFrameCategory::kProgressMinRight) {
      const QString progress = fModel.data(aIndex, TCategoryTreeModel::kProgressRole).toString();
      if (!progress.isEmpty()) {
        // With content.right() at 199 and a text 30 wide, the progress takes the columns 162 to
        // 197 and the name may reach up to 161. The two therefore never overlap, and the progress
        // keeps its width while a long name is cut with an ellipsis.
        const int width = metrics.horizontalAdvance(progress);
        const QRect progressRect(QPoint(content.right() + 1 - width - 8, content.top()),
                                 QPoint(content.right() - 2, content.bottom()));
        aPainter->drawText(progressRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                           metrics.elidedText(progress, Qt::ElideRight, progressRect.width()));
        nameRect.setRight(content.right() - width - 8);
      }
    }
    aPainter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       metrics.elidedText(name, Qt::ElideRight, std::max(0, nameRect.width())));
    if (tag) PaintTagMark(*aPainter, content, option.decorationSize.height(), tag->TagEntry()->TagColor());
    aPainter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QSize size = QStyledItemDelegate::sizeHint(aOption, aIndex);
    size.setHeight(std::max(size.height(), fNodeHeight));
    return size;
  }
  void SetNodeHeight(int aValue) { fNodeHeight = aValue; }

private:
  // A grey bar and a triangle in the tag colour, left of the text.
  static void PaintTagMark(QPainter& aPainter, const QRect& aContent, int aIconHeight, TAlphaColor aColor) {
    // The sizes follow the icon height. For a height of 16 the triangle side b is 8, the bar width
    // c is 2, the gap e is 1 and the margin f is 5. The mark then starts 16 to the left of the
    // text and its tip ends 5 before it.
    const int h = aIconHeight;
    // Rounding first and doubling afterwards makes the side even, so the tip lies exactly halfway
    // between the two corners.
    const int b = 2 * Round32((h + 4) * 0.22);
    const int c = Round32((h + 24) / 20.0);
    const int e = Round32(h / 16.0);
    const int f = (e + h + c - b) / 2;
    const int y0 = aContent.center().y() - h / 2;
    const int barLeft = aContent.left() - f - b - c - e;
    aPainter.setRenderHint(QPainter::Antialiasing, true);
    aPainter.fillRect(QRect(barLeft, y0 + e, c, h - 3 * e), Qt::gray);
    const int x1 = barLeft + c + e;
    QPainterPath triangle;
    triangle.moveTo(x1, y0 + e);
    triangle.lineTo(x1, y0 + e + b);
    triangle.lineTo(x1 + b, y0 + e + b / 2.0);
    triangle.closeSubpath();
    // Red, green and blue sit in the three low bytes from high to low: 0xFF8000 gives 255, 128 and
    // 0. The top byte is ignored, so the triangle is painted opaque.
    aPainter.fillPath(triangle, QColor((aColor >> 16) & 0xFF, (aColor >> 8) & 0xFF, aColor & 0xFF));
    aPainter.setPen(Qt::gray);
    aPainter.drawPath(triangle);
  }

  TFrameCategory& fFrame;
  TCategoryTreeModel& fModel;
  int fNodeHeight = 18;
};

// ---- the tree control: drops go to the frame

class TCategoryTreeView final : public QTreeView {
public:
  TCategoryTreeView(TFrameCategory& aFrame, QWidget* aParent) : QTreeView(aParent), fFrame(aFrame) {}

protected:
  void dragEnterEvent(QDragEnterEvent* aEvent) override { Judge(*aEvent); }
  void dragMoveEvent(QDragMoveEvent* aEvent) override { Judge(*aEvent); }
  void dropEvent(QDropEvent* aEvent) override {
    // Asks the frame itself and does not call the base class, so Qt's own drop handling in the
    // model takes no part. The target is nullptr when the drop lands below the last row.
    TAbstractCategory* target = fFrame.CategoryAt(aEvent->position().toPoint());
    if (aEvent->mimeData() && fFrame.DropData(*aEvent->mimeData(), target)) {
      // The action is fixed to copy because a move would tell the source of the drag that it may
      // remove what was dragged.
      aEvent->setDropAction(Qt::CopyAction);
      aEvent->accept();
    } else {
      aEvent->ignore();
    }
  }

private:
  // Serves entering and moving alike, since the enter event derives from the move event. It is
  // asked again at each move, because the answer depends on the row under the pointer.
  void Judge(QDragMoveEvent& aEvent) {
    TAbstractCategory* target = fFrame.CategoryAt(aEvent.position().toPoint());
    if (aEvent.mimeData() && fFrame.AcceptsDrop(*aEvent.mimeData(), target)) {
      aEvent.setDropAction(Qt::CopyAction);
      aEvent.accept();
    } else {
      aEvent.ignore();
    }
  }

  TFrameCategory& fFrame;
};

// ---- the frame

TFrameCategory::TFrameCategory(QWidget* aOwner) : QWidget(aOwner), fCatMgr(std::make_unique<TCategoryManager>()) {
  BuildCategoryTree(*fCatMgr);
  fCatMgr->SetOnChange([this](TCategoryManager&, TAbstractCategory& aCategory) { CategoryRequest(aCategory); });

  fModel = new TCategoryTreeModel(this);
  fTree = new TCategoryTreeView(*this, this);
  fTree->setObjectName(QStringLiteral("vstTree"));
  fTree->setFrameShape(QFrame::NoFrame);
  fTree->setHeaderHidden(true);
  fTree->setModel(fModel);
  auto* delegate = new TCategoryTreeDelegate(*this, *fModel, fTree);
  fTree->setItemDelegate(delegate);
  fTree->setSelectionMode(QAbstractItemView::SingleSelection);
  fTree->setSelectionBehavior(QAbstractItemView::SelectRows);
  fTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  fTree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  fTree->setRootIsDecorated(true);
  fTree->setIndentation(18);
  // Lets the view measure one row and use that height for the rest, so the delegate must not give
  // single rows a different height.
  fTree->setUniformRowHeights(true);
  fTree->setAcceptDrops(true);
  fTree->viewport()->setAcceptDrops(true);
  fTree->setDropIndicatorShown(false);
  fTree->setDragDropMode(QAbstractItemView::DropOnly);
  fTree->setAutoExpandDelay(500);
  fTree->setContextMenuPolicy(Qt::CustomContextMenu);
  fTree->setIconSize(QSize(16, 16));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(fTree);

  fPopup = new QMenu(this);
  QAction* add = fPopup->addAction(QStringLiteral("&Add Character(s)..."));
  add->setObjectName(QStringLiteral("miAddCharacters"));
  QAction* complete = fPopup->addAction(QStringLiteral("&Complete Category"));
  complete->setObjectName(QStringLiteral("miCompleteCategory"));
  connect(add, &QAction::triggered, this, [this] { PopupClicked(TCategoryPopupAction::cpaAddCharacters); });
  connect(complete, &QAction::triggered, this, [this] { PopupClicked(TCategoryPopupAction::cpaCompleteCategory); });
  connect(fPopup, &QMenu::aboutToShow, this, [this] { PopupAboutToShow(); });
  connect(fTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    // A right click selects the row under it first.
    const QModelIndex index = fTree->indexAt(aPos);
    if (index.isValid()) SelectAndFocus(index);
    fPopup->popup(fTree->viewport()->mapToGlobal(aPos));
  });
  connect(fTree, &QTreeView::expanded, this, [this](const QModelIndex&) { StoreColCat(); });
  connect(fTree, &QTreeView::collapsed, this, [this](const QModelIndex&) { StoreColCat(); });
  // The selection model is created by setModel, so this connection has to come after that call.
  // Giving the view another model later would need the connection to be made again.
  connect(fTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& aCurrent, const QModelIndex&) { FocusChanged(aCurrent); });
  // Comes last because it needs both the view and its delegate in place. A screen that reports no
  // resolution is treated as 96.
  ReinitDPIAwareness(logicalDpiY() > 0 ? logicalDpiY() : 96);
}

// The manager is a member and is destroyed before Qt deletes the child widgets, so view and model
// outlive the categories for a moment. Without a model the view has no rows left to ask about.
TFrameCategory::~TFrameCategory() {
  // The tree's rows point into the manager: drop them first.
  fTree->setModel(nullptr);
  // The callback holds a pointer to this frame and must not be called while the frame is being
  // taken down.
  fCatMgr->SetOnChange(nullptr);
}

QTreeView& TFrameCategory::Tree() const { return *fTree; }

void TFrameCategory::SetIconProvider(std::function<QIcon(int aIndex)> aProvider) {
  CategoryIconProvider() = std::move(aProvider);
}

// A kind of value 3 gives 162; the remainder keeps the result between 159 and 286. A category
// without an image kind gets 199.
int TFrameCategory::IconIndexOf(const TAbstractCategory& aCategory) {
  const int kind = static_cast<int>(aCategory.ImageIndex());
  return kind == static_cast<int>(TCategoryImageIndex::ciiNone) ? 199 : 159 + kind % 128;
}

void TFrameCategory::Initialize() { BuildTreeView(); }

void TFrameCategory::BuildTreeView() {
  fCollapsed = ReadCollapsedCategories(AppSettings().OverviewColCat);
  // Expanding rows below emits the signals that lead to StoreColCat. Without this flag the first
  // of them would clear fCollapsed while the loop is still reading it, and a half restored tree
  // would be written to the settings.
  fSkipStoreColCat = true;
  fTree->setUpdatesEnabled(false);
  fModel->Build(fCatMgr->RootItem());
  fDefaultCategory = nullptr;
  for (const TCategoryTreeModel::TNode* node : fModel->Nodes())
    if (node->fCategory->IsDefaultCategory()) {
      fDefaultCategory = node->fCategory;
      break;
    }
  UpdateTreeVisibility();
  // Rows are open unless their name is listed, so an empty setting opens the whole tree and a
  // category new to the tree starts expanded.
  for (TCategoryTreeModel::TNode* node : fModel->Nodes())
    if (!node->fChildren.empty())
      fTree->setExpanded(fModel->IndexOfNode(node), fCollapsed.count(node->fCategory->DisplayName()) == 0);
  fTree->setUpdatesEnabled(true);
  fSkipStoreColCat = false;
}

void TFrameCategory::UpdateTreeVisibility() {
  for (TCategoryTreeModel::TNode* node : fModel->Nodes()) {
    const QModelIndex index = fModel->IndexOfNode(node);
    const bool hidden = !node->fCategory->Visible();
    // Compared first, so that the view lays itself out again only for rows whose state really
    // changes.
    if (fTree->isRowHidden(index.row(), index.parent()) != hidden) fTree->setRowHidden(index.row(), index.parent(), hidden);
  }
  // New counts change the texts without a change signal from the model, so the visible rows have
  // to be repainted even if none was hidden or shown.
  fTree->viewport()->update();
}

// Gathers the set anew from the view instead of changing one entry. Names from the setting that no
// longer have a row drop out here, and two parents with the same display name share one entry.
void TFrameCategory::StoreColCat() {
  if (fSkipStoreColCat) return;
  fCollapsed.clear();
  for (TCategoryTreeModel::TNode* node : fModel->Nodes())
    if (!node->fChildren.empty() && !fTree->isExpanded(fModel->IndexOfNode(node)))
      fCollapsed.insert(node->fCategory->DisplayName());
  AppSettings().OverviewColCat = CollapsedCategoriesText(fCollapsed);
}

QModelIndex TFrameCategory::IndexOfCategory(const TAbstractCategory& aCategory) const {
  return fModel->IndexOf(aCategory);
}

// Looks at the row itself, not at its parents: a row below a collapsed or hidden parent still
// counts as shown.
bool TFrameCategory::CategoryShown(const TAbstractCategory& aCategory) const {
  const QModelIndex index = fModel->IndexOf(aCategory);
  return index.isValid() && !fTree->isRowHidden(index.row(), index.parent());
}

TAbstractCategory* TFrameCategory::CategoryAt(const QPoint& aPos) const {
  return fModel->CategoryOf(fTree->indexAt(aPos));
}

TAbstractCategory* TFrameCategory::GetSelectedCategory() const {
  const QModelIndexList selected = fTree->selectionModel()->selectedRows();
  return selected.isEmpty() ? nullptr : fModel->CategoryOf(selected.first());
}

TAbstractCategory* TFrameCategory::GetGlyphsCategory() const {
  TCategoryList& top = fCatMgr->RootItem().SubCategories();
  for (int i = 0; i < top.Count(); ++i)
    if (dynamic_cast<TAllGlyphCategory*>(&top[i])) return &top[i];
  return nullptr;
}

void TFrameCategory::ReinitDPIAwareness(int aCurrentPPI) {
  // The cast is unchecked and rests on the constructor having installed this delegate. Another
  // delegate on the tree would have to be handled here too.
  auto* delegate = static_cast<TCategoryTreeDelegate*>(fTree->itemDelegate());
  delegate->SetNodeHeight(ScaleValueForPPI(16, aCurrentPPI) + 2);
  fTree->setIconSize(QSize(ScaleValueForPPI(16, aCurrentPPI), ScaleValueForPPI(16, aCurrentPPI)));
  // The view does not notice a new height in the delegate. At 144 pixels per inch the icons grow
  // from 16 to 24 and the rows to 26, which takes effect with this new layout.
  fTree->doItemsLayout();
}

void TFrameCategory::StyleChanged() {
  QPalette palette = fTree->palette();
  palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
  palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
  fTree->setPalette(palette);
  fTree->viewport()->update();
}

// Looks for a visible sibling below the row, nearest first, then above it. With rows 0 to 4 and
// row 2 to be replaced, a hidden row 3 leads to 4; if 4 is hidden too, row 1 is next. With no
// visible sibling the default category is used, or an invalid index if there is none.
QModelIndex TFrameCategory::ReplacementOf(const QModelIndex& aIndex) const {
  const QModelIndex parent = aIndex.parent();
  const int rows = fModel->rowCount(parent);
  for (int row = aIndex.row() + 1; row < rows; ++row)
    if (!fTree->isRowHidden(row, parent)) return fModel->index(row, 0, parent);
  for (int row = aIndex.row() - 1; row >= 0; --row)
    if (!fTree->isRowHidden(row, parent)) return fModel->index(row, 0, parent);
  return fDefaultCategory ? fModel->IndexOf(*fDefaultCategory) : QModelIndex();
}

void TFrameCategory::SelectAndFocus(const QModelIndex& aIndex) {
  if (!aIndex.isValid()) return;
  fTree->selectionModel()->select(aIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Qt sends no signal when the current row is set to itself, so the handler is called directly in
  // that case. Either way OnCatChange is told once, which callers use to have the glyph list
  // filled again.
  if (fTree->currentIndex() == aIndex)
    FocusChanged(aIndex);
  else
    fTree->selectionModel()->setCurrentIndex(aIndex, QItemSelectionModel::NoUpdate);
}

void TFrameCategory::RecalculateCategories(TFontContainer& aFontContainer, bool aFull) {
  fCatMgr->RecalculateCategories(aFontContainer, aFull);
  const QModelIndex focused = fTree->currentIndex();
  UpdateTreeVisibility();
  ShowAfterRecalculation(focused);
}

void TFrameCategory::ShowAfterRecalculation(const QModelIndex& aFocused) {
  QModelIndex show;
  if (!aFocused.isValid()) {
    const QModelIndex first = fModel->index(0, 0, {});
    // The search starts below the given row, so with nothing focused yet the first visible top row
    // after row 0 is taken.
    if (first.isValid()) show = ReplacementOf(first);
  } else if (fTree->isRowHidden(aFocused.row(), aFocused.parent())) {
    // Hiding a row does not take it out of the selection. It is deselected here because
    // SelectAndFocus does nothing, and so clears nothing, when no replacement is found.
    fTree->selectionModel()->select(aFocused, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    show = ReplacementOf(aFocused);
  } else {
    show = aFocused;
  }
  SelectAndFocus(show);
}

TAbstractCategory* TFrameCategory::RecalculateCategoriesForChangedGlyphs(
    TFontContainer& aFontContainer, const std::vector<TGlyphContainer*>& aGlyphs,
    const std::function<void()>& aBeforeShow) {
  // Two outcomes follow. If the focused row is still visible, its category is returned and
  // OnCatChange is not called, so the caller has to refresh its list itself. Otherwise the focus
  // moves, the handler reports the new category, and nullptr is returned.
  fCatMgr->RecalculateCategoriesForChangedGlyphs(aFontContainer, aGlyphs);
  const QModelIndex focused = fTree->currentIndex();
  UpdateTreeVisibility();
  if (focused.isValid() && !fTree->isRowHidden(focused.row(), focused.parent())) {
    if (TAbstractCategory* category = fModel->CategoryOf(focused)) {
      fTree->selectionModel()->select(focused, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      return category;
    }
  }
  // Runs before the focus moves, so the caller can get ready before OnCatChange reaches it from
  // within the next call.
  if (aBeforeShow) aBeforeShow();
  ShowAfterRecalculation(focused);
  return nullptr;
}

void TFrameCategory::FocusCategory(TAbstractCategory& aCategory) { SelectAndFocus(fModel->IndexOf(aCategory)); }

void TFrameCategory::FocusChanged(const QModelIndex& aCurrent) {
  TAbstractCategory* category = fModel->CategoryOf(aCurrent);
  if (category && OnCatChange) OnCatChange(*this, *category);
}

void TFrameCategory::CategoryRequest(TAbstractCategory& aCategory) {
  // The requested category may have just become visible, so the rows are brought up to date before
  // one of them is selected.
  UpdateTreeVisibility();
  const QModelIndex index = fModel->IndexOf(aCategory);
  if (!index.isValid()) return;
  SelectAndFocus(index);
}

void TFrameCategory::PopupAboutToShow() {
  // Stays true when nothing is selected or no handler is set. The handler is asked once, for
  // completing the category, and its answer is applied to both menu entries.
  bool enabled = true;
  if (TAbstractCategory* category = GetSelectedCategory(); category && OnCategoryPopupInit)
    OnCategoryPopupInit(*this, *category, TCategoryPopupAction::cpaCompleteCategory, enabled);
  for (QAction* action : fPopup->actions()) action->setEnabled(enabled);
}

void TFrameCategory::PopupClicked(TCategoryPopupAction aAction) {
  TAbstractCategory* category = GetSelectedCategory();
  if (category && OnCategoryPopupClick) OnCategoryPopupClick(*this, *category, aAction);
}

bool TFrameCategory::AcceptsDrop(const QMimeData& aData, TAbstractCategory* aTarget) const {
  // Files are welcome anywhere, even below the last row, so the target is not looked at. Whether
  // any of them is local is decided at the drop. Dragged glyphs are recognised by the owner's own
  // list being in a drag, not by the kind of data.
  if (aData.hasUrls()) return true;
  return fOwnerFrame && fOwnerFrame->GlyphListDragging() && aTarget && TakesGlyphDrop(*aTarget);
}

bool TFrameCategory::DropData(const QMimeData& aData, TAbstractCategory* aTarget) {
  if (aData.hasUrls()) {
    std::vector<std::string> files;
    // Web addresses and the like are skipped. If nothing local is left the drop is refused,
    // although the drag was accepted until then.
    for (const QUrl& url : aData.urls())
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    if (files.empty()) return false;
    if (DragFontFiles) DragFontFiles(nullptr, files);
    return true;
  }
  // The conditions are tested again because this is a separate call and the pointers are used
  // below.
  if (!aTarget || !fOwnerFrame || !fOwnerFrame->GlyphListDragging()) return false;
  TFontOverViewFrmSelectionHelper* helper = fOwnerFrame->CategorySelectionHelper();
  if (!helper) return false;
  if (auto* exportCategory = dynamic_cast<TExportCategory*>(aTarget)) {
    // Starts from the option of the row: a drop on the eoWeb row passes 3 to IncludeExports.
    int32_t tag = 0;
    switch (exportCategory->ExportOption()) {
      case TGlyphExportOption::eoNone: tag = 1; break;
      case TGlyphExportOption::eoDesktop: tag = 2; break;
      case TGlyphExportOption::eoWeb: tag = 3; break;
      default: tag = 0; break;
    }
    helper->IncludeExports(tag);
  } else if (dynamic_cast<TTagCategoryNone*>(aTarget)) {
    // The index -1 stands for no tag. The other tag branch passes the index of its row, which is
    // the only difference between them.
    helper->Tag(-1, false, TSelectionTarget::stGlyphs);
  } else if (auto* tag = dynamic_cast<TTagCategory*>(aTarget)) {
    helper->Tag(tag->TagIndex(), false, TSelectionTarget::stGlyphs);
  } else if (auto* type = dynamic_cast<TGlyphOpenTypeTypeCategory*>(aTarget)) {
    helper->SetType(type->GlyphOpenTypeType());
  } else {
    return false;
  }
  return true;
}

}  // namespace vf
