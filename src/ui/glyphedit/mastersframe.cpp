/*
 * Shows the masters of the active font or glyph as tree rows and runs the commands on them.
 * SetData stores the active objects, then RebuildRows collects one entry per master in
 * fFontMastersEx and adds sorted rows that hold the entry's index, which RowAt follows back.
 * Presses on eye, lock and colour cells reach HandleCellPress and change the master; a selection
 * reaches SelectionChanged and, later, OnShowMaster. Selections made by the code itself run while
 * fUpdateStatusVariationCoordinates is not idle, so they are not taken for the user's. Entries
 * point to masters they do not own.
 */
#include "ui/glyphedit/mastersframe.h"

#include <QAction>
#include <QColorDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "outline/anchorlayers.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/activeforminfo.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Indexes into the shared image list.
constexpr int kMastersEyeImage = 225;
constexpr int kMastersWarningImage = 226;
constexpr int kMastersLockImage = 227;

// Holds the row's index into fFontMastersEx. It differs from the row number because the rows are
// sorted and the entries are not.
constexpr int kMastersRowRole = Qt::UserRole + 1;

// Drops the alpha byte: 0x80FF4000 becomes red 255, green 64, blue 0.
QColor MastersOpaqueColor(TAlphaColor aColor) {
  return QColor::fromRgb((aColor >> 16) & 0xFF, (aColor >> 8) & 0xFF, aColor & 0xFF);
}

}  // namespace

// The tree: presses on the eye, lock and colour cells go to the panel and
// never select; the cells of those columns are drawn by the panel.
class TMastersTree : public QTreeWidget {
public:
  TMastersTree(TFrameMasters& aFrame, QWidget* aParent) : QTreeWidget(aParent), fFrame(aFrame) {}

protected:
  // Returns true when the cell belongs to the panel, and the callers then skip the base handler
  // that would select the row. With aAct false the event is swallowed without acting, so one click
  // does not switch a flag twice.
  bool CellPress(QMouseEvent* aEvent, bool aAct) {
    const QModelIndex index = indexAt(aEvent->position().toPoint());
    if (!index.isValid()) return false;
    const int column = index.column();
    if (column != TFrameMasters::kColumnVisible && column != TFrameMasters::kColumnLocked &&
        column != TFrameMasters::kColumnColor)
      return false;
    if (aAct) fFrame.HandleCellPress(indexOfTopLevelItem(itemFromIndex(index)), column);
    aEvent->accept();
    return true;
  }
  void mousePressEvent(QMouseEvent* aEvent) override {
    // Other buttons go straight to the base class because the test stops before CellPress.
    if (aEvent->button() != Qt::LeftButton || !CellPress(aEvent, true)) QTreeWidget::mousePressEvent(aEvent);
  }
  void mouseReleaseEvent(QMouseEvent* aEvent) override {
    // The base class never saw the press on these cells, so it must not get the release either.
    if (aEvent->button() != Qt::LeftButton || !CellPress(aEvent, false)) QTreeWidget::mouseReleaseEvent(aEvent);
  }
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override {
    // Qt sends the second press of a fast pair as a double click. Acting on it keeps quick clicks
    // from getting lost: two of them switch the eye off and on again.
    if (aEvent->button() != Qt::LeftButton || !CellPress(aEvent, true)) QTreeWidget::mouseDoubleClickEvent(aEvent);
  }

private:
  TFrameMasters& fFrame;
};

namespace {

// Draws the eye, the lock and the colour circle of a row.
class TMastersCellDelegate : public QStyledItemDelegate {
public:
  TMastersCellDelegate(TFrameMasters& aFrame, QObject* aParent) : QStyledItemDelegate(aParent), fFrame(aFrame) {}

  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QStyleOptionViewItem option = aOption;
    initStyleOption(&option, aIndex);
    const TFontMasterEx* row = fFrame.RowAt(aIndex.row());
    const int column = aIndex.column();
    if (!row || (column != TFrameMasters::kColumnVisible && column != TFrameMasters::kColumnLocked &&
                 column != TFrameMasters::kColumnColor))
      return QStyledItemDelegate::paint(aPainter, option, aIndex);
    // With text and icon removed the style draws just the background and the selection; the mark
    // is painted on top afterwards.
    option.text.clear();
    option.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &option, aPainter, widget);
    const QRect cell = option.rect.adjusted(0, 0, -1, -1);
    // Images are at most 16 pixels and shrink in lower rows. A cell 20 high gives side 16 with 2
    // pixels above it.
    const int side = std::min(cell.height(), 16);
    const TFontMaster& master = *row->FontMaster;
    // The painter is shared with the other cells, so pen, brush and render hint have to be
    // restored. A hidden or unlocked master draws no mark but still passes the restore below.
    aPainter->save();
    aPainter->setRenderHint(QPainter::Antialiasing);
    if (column == TFrameMasters::kColumnVisible && master.Visible()) {
      fFrame.EyeImage().paint(aPainter, QRect(cell.left() + 1, cell.top() + (cell.height() - side) / 2, side, side));
    } else if (column == TFrameMasters::kColumnLocked && master.Locked()) {
      fFrame.LockImage().paint(aPainter, QRect(cell.center().x() - side / 2, cell.top() + (cell.height() - side) / 2, side, side));
    } else if (column == TFrameMasters::kColumnColor) {
      const QPointF centre = QRectF(cell).center();
      // The circle is half as high as the cell: height 20 gives radius 5 and a circle 10 across,
      // moved down by one pixel.
      const double radius = cell.height() / 4.0;
      aPainter->setPen(QPen(Qt::black, 1));
      aPainter->setBrush(MastersOpaqueColor(master.Color()));
      aPainter->drawEllipse(QRectF(centre.x() - radius, centre.y() - radius + 1, 2 * radius, 2 * radius));
    }
    aPainter->restore();
  }

private:
  TFrameMasters& fFrame;
};

}  // namespace

// ---- TFontMastersEx ----

bool TFontMastersEx::FindByMaster(const TBaseLayer* aLayer, TFontMasterEx*& aRow) const {
  // Compares addresses, so a layer that is not itself a listed master finds nothing. On failure
  // aRow is null, and callers can test either result.
  for (const auto& row : fItems)
    if (row->FontMaster == aLayer) {
      aRow = row.get();
      return true;
    }
  aRow = nullptr;
  return false;
}

bool TFontMastersEx::FindByTuple(const TVarTuple& aTuple, TFontMasterEx*& aRow) const {
  // When masters share the same coordinates, the first in entry order wins, which need not be the
  // first row shown.
  for (const auto& row : fItems)
    if (row->FontMaster->GetTuple().Equals(aTuple)) {
      aRow = row.get();
      return true;
    }
  aRow = nullptr;
  return false;
}

// Outline layers and anchors of one master meet in the same entry through this method. The entries
// are held by unique_ptr, so a returned reference stays valid while the list grows.
TFontMasterEx& TFontMastersEx::ForceByMaster(TFontMaster* aMaster) {
  TFontMasterEx* row = nullptr;
  if (FindByMaster(aMaster, row)) return *row;
  fItems.push_back(std::make_unique<TFontMasterEx>());
  fItems.back()->FontMaster = aMaster;
  return *fItems.back();
}

void TFontMastersEx::AddOutline(TGlyphLayerMaster& aOutlineLayer) {
  // A layer without a master gets no row. A second layer of the same master would replace the
  // first.
  if (TFontMaster* master = aOutlineLayer.Master()) ForceByMaster(master).OutlineLayer = &aOutlineLayer;
}

void TFontMastersEx::AddAnchor(TFontMaster* aMaster) {
  if (aMaster) ForceByMaster(aMaster).HasAnchors = true;
}

// Builds the letters in a fixed order, with related issues sharing one: a contour mismatch
// together with a glyph mismatch gives a single M, and a node type issue with a contour start
// issue gives "NS". No issues give an empty string, which RebuildRows relies on to leave out the
// warning icon.
std::string CompatibilityIssueCodes(TInterpolationIssues aIssues, TInterpolationIssuesExtended aExtended) {
  using I = TLayerCompatibilityIssue;
  using E = TLayerCompatibilityIssueExtended;
  std::string codes;
  if (aIssues.Contains(I::lciOutlines)) codes += 'O';
  if (aIssues.Contains(I::lciOutlineContourMismatch) || aIssues.Contains(I::lciOutlineGlyphMismatch)) codes += 'M';
  if (aIssues.Contains(I::lciOutlineContourFlavour)) codes += 'F';
  if (aIssues.Contains(I::lciOutlineNodeType)) codes += 'N';
  if (aIssues.Contains(I::lciOutlineGlyphMatrix)) codes += 'T';
  if (aExtended.Contains(E::lciOutlineContourDirection)) codes += 'D';
  if (aExtended.Contains(E::lciOutlineContourStart)) codes += 'S';
  if (aExtended.Contains(E::lciOutlineAngles)) codes += 'C';
  if (aExtended.Contains(E::lciOutlineContourSwapped) || aExtended.Contains(E::lciOutlineGlyphSwapped)) codes += 'W';
  if (aExtended.Contains(E::lciAnchors)) codes += 'A';
  return codes;
}

// ---- TFrameMasters ----

TFrameMasters::TFrameMasters(QWidget* aParent) : TToolPanelFrame(aParent, "FrameMasters1", std::string()) {
  QVBoxLayout* layout = UseWholeFrame();
  tbMasters = new QToolBar(this);
  tbMasters->setObjectName(QStringLiteral("tbMasters"));
  tbMasters->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto action = [this](const char* aName, const char* aCaption, const char* aHint, const char* aImage,
                       bool aCheckable) { return NewPanelAction(aName, aCaption, aHint, aImage, aCheckable); };
  acMasterInterpolate = action("acMasterInterpolate", "Interpolate", "Re-interpolate", "Refresh", false);
  acMasterAddLayer = action("acMasterAddLayer", "Add Layer", "Add outline layer", "Plus", false);
  acMasterDeleteLayer = action("acMasterDeleteLayer", "Delete Layer", "Delete glyph outline layer", "Minus", false);
  acMasterEditAcrossLayers =
      action("acMasterEditAcrossLayers", "Edit Across Layers", "Edit across layers", "Share", true);
  acMasterShowCompatibility =
      action("acMasterShowCompatibility", "Show Compatibility", "Show compatibility issues", "Warn", true);
  acMasterCompOffset = action("acMasterCompOffset", "Offset Masters", "Use offset", "", true);
  acMasterCompShowAllMasters = action("acMasterCompShowAllMasters", "Show All Masters", "Show all masters", "", true);
  acMasterCompShowIncompatible =
      action("acMasterCompShowIncompatible", "Show Incompatible Masters", "Show incompatible masters", "", true);
  acMasterCompShowAllConnections =
      action("acMasterCompShowAllConnections", "Show All Connections", "Show all connections", "", true);
  acMasterMakeCompatible =
      action("acMasterMakeCompatible", "Make Compatible", "Auto fix interpolation issues", "Wizard", false);

  fAddLayerMenu = new QMenu(this);
  fAddLayerMenu->setObjectName(QStringLiteral("pmAddLayer"));
  acMasterAddLayer->setMenu(fAddLayerMenu);
  // The menu stays empty here; the callback receives it each time just before it opens.
  connect(fAddLayerMenu, &QMenu::aboutToShow, this, [this] {
    if (OnFillAddLayerMenu) OnFillAddLayerMenu(*fAddLayerMenu);
  });
  fCompatibilityMenu = new QMenu(this);
  fCompatibilityMenu->setObjectName(QStringLiteral("pmShowCompatibility"));
  for (QAction* a : {acMasterCompOffset, acMasterCompShowAllMasters, acMasterCompShowIncompatible,
                     acMasterCompShowAllConnections})
    fCompatibilityMenu->addAction(a);
  acMasterShowCompatibility->setMenu(fCompatibilityMenu);

  // Runs after the menus are attached, because the popup mode depends on them. A click on Add
  // Layer opens its menu at once, while Show Compatibility switches on a click and opens its
  // options from the arrow.
  for (QAction* a : {acMasterInterpolate, acMasterAddLayer, acMasterDeleteLayer, acMasterEditAcrossLayers,
                     acMasterShowCompatibility, acMasterMakeCompatible}) {
    tbMasters->addAction(a);
    if (a->menu())
      if (auto* button = qobject_cast<QToolButton*>(tbMasters->widgetForAction(a)))
        button->setPopupMode(a == acMasterAddLayer ? QToolButton::InstantPopup : QToolButton::MenuButtonPopup);
  }
  layout->addWidget(tbMasters);

  vstMasters = new TMastersTree(*this, this);
  vstMasters->setObjectName(QStringLiteral("vstMasters"));
  vstMasters->setColumnCount(kColumnCount);
  vstMasters->setHeaderHidden(true);
  vstMasters->setRootIsDecorated(false);
  vstMasters->setSelectionMode(QAbstractItemView::SingleSelection);
  // A view does not take ownership of its delegate, so the tree is also given as the parent that
  // deletes it.
  vstMasters->setItemDelegate(new TMastersCellDelegate(*this, vstMasters));
  vstMasters->setTextElideMode(Qt::ElideRight);
  QHeaderView* header = vstMasters->header();
  // The name column takes the spare width; otherwise the last column, the issues, would stretch as
  // well.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(kColumnName, QHeaderView::Stretch);
  for (int column : {kColumnVisible, kColumnLocked, kColumnColor}) {
    header->setSectionResizeMode(column, QHeaderView::Fixed);
    vstMasters->setColumnWidth(column, 22);
  }
  header->setSectionResizeMode(kColumnIssues, QHeaderView::Fixed);
  vstMasters->setColumnWidth(kColumnIssues, 64);
  layout->addWidget(vstMasters, 1);
  // This signal also fires for selections made by code, which SelectionChanged filters out by the
  // update status.
  connect(vstMasters, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });

  // Wraps a manager command in a slot that goes through RunCommand, so the checks and the
  // selection sync happen before it.
  auto synchronised = [this](bool (TTrueTypeFontManager::*aCommand)()) {
    return [this, aCommand] { RunCommand(aCommand); };
  };
  connect(acMasterInterpolate, &QAction::triggered, this, synchronised(&TTrueTypeFontManager::ActionFontMastersInterpolate));
  connect(acMasterDeleteLayer, &QAction::triggered, this, synchronised(&TTrueTypeFontManager::ActionFontMastersDeleteLayer));
  connect(acMasterMakeCompatible, &QAction::triggered, this,
          synchronised(&TTrueTypeFontManager::ActionFontMastersMakeCompatible));
  // The triggered signal comes from the user and not from setChecked, so UpdateActions can set the
  // check marks without starting these slots.
  connect(acMasterEditAcrossLayers, &QAction::triggered, this, [this](bool aChecked) {
    AppSettings().EditAcrossLayers = aChecked;
    if (OnRefreshActiveFont) OnRefreshActiveFont();
  });
  auto toggle = [this](TCompatibilityOption aOption) {
    return [this, aOption] {
      if (OnToggleCompatibility) OnToggleCompatibility(aOption);
      // Qt has already flipped the check mark by now; this sets it back to what the project's
      // options really say.
      UpdateActions();
    };
  };
  connect(acMasterShowCompatibility, &QAction::triggered, this, toggle(TCompatibilityOption::copVisible));
  connect(acMasterCompOffset, &QAction::triggered, this, toggle(TCompatibilityOption::copOffset));
  connect(acMasterCompShowAllMasters, &QAction::triggered, this, toggle(TCompatibilityOption::copAllMasters));
  connect(acMasterCompShowIncompatible, &QAction::triggered, this, toggle(TCompatibilityOption::copIncompatible));
  connect(acMasterCompShowAllConnections, &QAction::triggered, this,
          toggle(TCompatibilityOption::copAllConnections));
  UpdateActions();
}

TFrameMasters::~TFrameMasters() = default;

QTreeWidget* TFrameMasters::Tree() const { return vstMasters; }

void TFrameMasters::SetImages(const std::function<QIcon(const std::string& aImageName)>& aByName,
                              const std::function<QIcon(int aImageIndex)>& aByIndex) {
  TToolPanelFrame::SetImages(aByName, aByIndex);
  fEyeImage = ImageByIndex(kMastersEyeImage);
  fLockImage = ImageByIndex(kMastersLockImage);
  // The warning icons are stored in the items, so new images need new rows. Without active data
  // this just leaves an empty, disabled panel.
  RebuildRows();
}

// Keeps the address of aInfo, which must therefore outlive its use here. The kind of change is
// ignored: each call rebuilds all rows. The actions follow last because they depend on the row
// count and the selection.
void TFrameMasters::SetData(TActiveFormInfo& aInfo, TModelChanges) {
  CountSetData();
  fActiveFormInfo = &aInfo;
  fFrameGlyph = aInfo.IsGlyph() ? aInfo.FrameGlyph() : nullptr;
  fFontManager = aInfo.FontManager();
  fGlyph = fFontManager ? aInfo.SelectedGlyph() : nullptr;
  RebuildRows();
  UpdateActions();
}

void TFrameMasters::RebuildRows() {
  // The earlier status is put back at the end instead of plain idle, so a rebuild inside another
  // guarded update does not lift that guard too soon.
  const TUpdateStatus kept = fUpdateStatusVariationCoordinates;
  fUpdateStatusVariationCoordinates = TUpdateStatus::usUpdatingUI;
  vstMasters->setUpdatesEnabled(false);
  // The rows go before the entries, so that no row is left with an index into a cleared list.
  vstMasters->clear();
  fFontMastersEx.Clear();
  const bool active = fActiveFormInfo && fActiveFormInfo->IsAvailable() && fFontManager;
  setEnabled(active);
  if (active) {
    TFontContainer& font = fFontManager->FontContainer();
    TFontMasters& masters = font.FontMasters();
    // The font view lists all masters, even those without a layer; otherwise a master appears only
    // when the glyph has an outline layer or existing anchors for it.
    if (fActiveFormInfo->IsFont())
      for (int m = 0; m < masters.Count(); ++m) fFontMastersEx.ForceByMaster(&masters.Get(m));
    if (fGlyph) {
      TGlyphLayers& layers = fGlyph->Layers();
      // The layers' issues against the default master are brought up to date.
      layers.InterpolationIssues();
      layers.InterpolationIssuesExtended();
      for (int32_t l = 0; l < layers.Count(); ++l) fFontMastersEx.AddOutline(layers.Items(l));
      TVarAnchorSetList* sets = nullptr;
      if (font.GlyphAnchors().FindByGlyph(fGlyph, sets) && sets)
        for (int32_t s = 0; s < sets->Count(); ++s) {
          const TVarAnchorLayers& anchorLayers = (*sets)[s].Layers();
          for (int32_t l = 0; l < anchorLayers.Count(); ++l)
            if (anchorLayers[l].Anchors().ContainsExistingAnchors()) fFontMastersEx.AddAnchor(anchorLayers[l].Master());
        }
    }
  }
  // Rows show ordered by their masters: coordinates, then name.
  std::vector<int> order(static_cast<size_t>(fFontMastersEx.Count()));
  for (int i = 0; i < fFontMastersEx.Count(); ++i) order[static_cast<size_t>(i)] = i;
  // Sorts indexes and leaves the entries in place: if entry 1 belongs before entry 0, the order
  // becomes 1, 0. Masters that compare equal keep the order in which they were added.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    return fFontMastersEx[a].FontMaster->Compare(*fFontMastersEx[b].FontMaster) < 0;
  });
  const QIcon warning = ImageByIndex(kMastersWarningImage);
  for (int index : order) {
    const TFontMasterEx& row = fFontMastersEx[index];
    auto* item = new QTreeWidgetItem(vstMasters);
    item->setData(0, kMastersRowRole, index);
    item->setText(kColumnName, QString::fromStdString(NameText(row)));
    item->setToolTip(kColumnName, item->text(kColumnName));
    if (row.FontMaster->IsPrimary()) {
      QFont bold = vstMasters->font();
      bold.setBold(true);
      item->setFont(kColumnName, bold);
    }
    const std::string issues = IssuesText(row);
    item->setText(kColumnIssues, QString::fromStdString(issues));
    // The test for an outline layer keeps the warning away from the "(+)" text, which is no issue.
    if (row.OutlineLayer && !issues.empty()) item->setIcon(kColumnIssues, warning);
  }
  vstMasters->setUpdatesEnabled(true);
  fUpdateStatusVariationCoordinates = kept;
}

// Turns a row number into its entry, or null when the row does not exist or its index is out of
// range. The pointer is good until the next RebuildRows.
TFontMasterEx* TFrameMasters::RowAt(int aNode) const {
  QTreeWidgetItem* item = vstMasters->topLevelItem(aNode);
  if (!item) return nullptr;
  const int index = item->data(0, kMastersRowRole).toInt();
  return index >= 0 && index < fFontMastersEx.Count() ? &fFontMastersEx[index] : nullptr;
}

std::string TFrameMasters::NameText(const TFontMasterEx& aRow) const {
  std::string name = aRow.FontMaster->GetName();
  TFontMasters* masters = aRow.FontMaster->Owner();
  // With a single master the suffix would tell nothing, so it is left out.
  if (masters && masters->Count() > 1 && masters->DefaultMaster() == aRow.FontMaster) name += " (default)";
  return name;
}

std::string TFrameMasters::IssuesText(const TFontMasterEx& aRow) const {
  // Letters name the issues of the outline layer and an empty text means it has none. In the glyph
  // view "(+)" marks a master without an outline layer.
  if (aRow.OutlineLayer)
    return CompatibilityIssueCodes(aRow.OutlineLayer->CompatibilityIssues(),
                                   aRow.OutlineLayer->CompatibilityIssuesExtended());
  return fActiveFormInfo && fActiveFormInfo->IsGlyph() ? "(+)" : "";
}

// Returns whether the press was on one of the panel's cells and row, not whether anything changed:
// a cancelled colour choice still returns true, but skips the dirty mark and the repaints.
bool TFrameMasters::HandleCellPress(int aNode, int aColumn) {
  TFontMasterEx* row = RowAt(aNode);
  if (!row || (aColumn != kColumnVisible && aColumn != kColumnLocked && aColumn != kColumnColor)) return false;
  TFontMaster& master = *row->FontMaster;
  bool changed = true;
  if (aColumn == kColumnVisible) {
    master.SetVisible(!master.Visible());
  } else if (aColumn == kColumnLocked) {
    master.SetLocked(!master.Locked());
  } else {
    TAlphaColor color = master.Color();
    if (OnPickColor) {
      changed = OnPickColor(color);
    } else {
      const QColor chosen = QColorDialog::getColor(MastersOpaqueColor(color), this);
      // The dialog returns an invalid colour when it is cancelled.
      changed = chosen.isValid();
      if (changed) color = static_cast<TAlphaColor>(chosen.rgb());
    }
    // Forces full opacity whatever the picker delivered: 0x00336699 is stored as 0xFF336699.
    if (changed) master.SetColor(color | 0xFF000000u);
  }
  if (!changed) return true;
  // The flags live in the project file but outside the history: the project
  // must still ask to be saved.
  if (fFontManager) fFontManager->Project().FontDirtyChanged(true);
  if (OnRepaintGlyphWindows) OnRepaintGlyphWindows();
  // The delegate reads the flags from the master while painting, so a repaint is enough and the
  // selection survives.
  vstMasters->viewport()->update();
  return true;
}

void TFrameMasters::SelectionChanged() {
  // Selections set by RebuildRows, LayerChanged or TupleChanged stop here; without this they would
  // ask for the master to be shown again.
  if (fUpdateStatusVariationCoordinates != TUpdateStatus::usIdle) return;
  if (!fActiveFormInfo || !fActiveFormInfo->IsAvailable()) return;
  const QList<QTreeWidgetItem*> selected = vstMasters->selectedItems();
  if (selected.isEmpty()) return;
  TFontMasterEx* row = RowAt(vstMasters->indexOfTopLevelItem(selected.first()));
  // The interpolate action depends on how many rows are selected, so the actions are updated even
  // when the row has no entry.
  UpdateActions();
  if (!row) return;
  // Showing the master refills this tree: not while the tree is still
  // handling the click.
  TFontMaster* master = row->FontMaster;
  QMetaObject::invokeMethod(
      this,
      [this, master] {
        // Looks the master up again by address, so one that has left the list meanwhile is never
        // dereferenced. With the panel as context object, the call is dropped if the panel is
        // destroyed first.
        TFontMasterEx* shown = nullptr;
        if (OnShowMaster && fFontMastersEx.FindByMaster(master, shown)) OnShowMaster(*shown->FontMaster);
      },
      Qt::QueuedConnection);
}

// Makes the tree follow a layer chosen elsewhere. A null instance, or a layer that is not a listed
// master, leaves no row selected.
void TFrameMasters::LayerChanged(const TBaseLayerInstance* aLayer) {
  fUpdateStatusVariationCoordinates = TUpdateStatus::usUpdatingUI;
  TFontMasterEx* row = nullptr;
  const TBaseLayer* layer = aLayer ? aLayer->Layer() : nullptr;
  int node = -1;
  if (layer && fFontMastersEx.FindByMaster(layer, row))
    for (int i = 0; i < vstMasters->topLevelItemCount(); ++i)
      if (RowAt(i) == row) node = i;
  vstMasters->clearSelection();
  if (node >= 0) vstMasters->topLevelItem(node)->setSelected(true);
  fUpdateStatusVariationCoordinates = TUpdateStatus::usIdle;
  UpdateActions();
}

// Does the same for a position in the design space: coordinates that match no master, such as a
// point between two of them, clear the selection.
void TFrameMasters::TupleChanged(const TVarTuple& aTuple) {
  fUpdateStatusVariationCoordinates = TUpdateStatus::usUpdatingUI;
  TFontMasterEx* row = nullptr;
  int node = -1;
  if (fFontMastersEx.FindByTuple(aTuple, row))
    for (int i = 0; i < vstMasters->topLevelItemCount(); ++i)
      if (RowAt(i) == row) node = i;
  vstMasters->clearSelection();
  if (node >= 0) vstMasters->topLevelItem(node)->setSelected(true);
  fUpdateStatusVariationCoordinates = TUpdateStatus::usIdle;
  UpdateActions();
}

// Returns the neighbour of the selected row in the shown order without selecting it; the caller
// has to act on the result. Without a selection it returns the first row's master in either
// direction, and null for an empty tree.
TFontMaster* TFrameMasters::LayerChange(TLayerChange aLayerChange) {
  const int count = vstMasters->topLevelItemCount();
  if (count == 0) return nullptr;
  int node = 0;
  const QList<QTreeWidgetItem*> selected = vstMasters->selectedItems();
  if (!selected.isEmpty()) {
    node = vstMasters->indexOfTopLevelItem(selected.first());
    // Wraps at both ends. With 4 rows, next from row 3 gives 4 % 4 = 0, and back from row 0 gives
    // (0 + 3) % 4 = 3. Adding count first avoids the negative remainder that -1 % 4 has in C++.
    node = aLayerChange == TLayerChange::lcNext ? (node + 1) % count : (node + count - 1) % count;
  }
  UpdateActions();
  TFontMasterEx* row = RowAt(node);
  return row ? row->FontMaster : nullptr;
}

bool TFrameMasters::IsVariableFont() const { return fFontManager && fFontManager->FontContainer().IsVariable(); }

void TFrameMasters::RunCommand(bool (TTrueTypeFontManager::*aCommand)()) {
  if (!fActiveFormInfo || !fFontManager) return;
  // The selection is synchronised first so that the command works on the current one. The
  // command's own result is not used.
  fActiveFormInfo->SyncActiveSelection();
  (fFontManager->*aCommand)();
}

void TFrameMasters::UpdateActions() {
  // This setting belongs to the program and not to a font, so it is shown even when no font is
  // active; the compatibility marks below need a project.
  acMasterEditAcrossLayers->setChecked(AppSettings().EditAcrossLayers);
  if (fFontManager) {
    const TCompatibilityOptions options = fFontManager->Project().ShowCompatibility();
    acMasterShowCompatibility->setChecked(options.Contains(TCompatibilityOption::copVisible));
    acMasterCompOffset->setChecked(options.Contains(TCompatibilityOption::copOffset));
    acMasterCompShowAllMasters->setChecked(options.Contains(TCompatibilityOption::copAllMasters));
    acMasterCompShowIncompatible->setChecked(options.Contains(TCompatibilityOption::copIncompatible));
    acMasterCompShowAllConnections->setChecked(options.Contains(TCompatibilityOption::copAllConnections));
  }
  // Counts the rows in the tree, so the rows have to be rebuilt before this is called.
  const int rows = vstMasters->topLevelItemCount();
  if (!fGlyph) {
    for (QAction* a : {acMasterInterpolate, acMasterAddLayer, acMasterDeleteLayer, acMasterMakeCompatible})
      a->setEnabled(false);
  } else if (IsVariableFont()) {
    // Interpolating needs exactly one selected row as its target.
    acMasterInterpolate->setEnabled(vstMasters->selectedItems().size() == 1);
    for (QAction* a : {acMasterAddLayer, acMasterDeleteLayer, acMasterMakeCompatible}) a->setEnabled(true);
  } else {
    acMasterInterpolate->setEnabled(false);
    acMasterMakeCompatible->setEnabled(false);
    // A font that is not variable can add a layer only while no row exists, and can delete one
    // only while another remains: with 1 row both are disabled, with 2 deleting is enabled.
    acMasterAddLayer->setEnabled(rows == 0);
    acMasterDeleteLayer->setEnabled(rows > 1);
  }
}

void TFrameMasters::StyleChanged() {
  ApplyToolbarStyle(tbMasters);
  // The eye, lock and colour marks are painted by the delegate, so the tree has to be repainted to
  // follow the new style.
  vstMasters->viewport()->update();
}

}  // namespace vf
