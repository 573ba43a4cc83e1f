/*
 * Builds a tree of shaping steps from the complete run's debug trace and draws the break-point run
 * as an image with its glyph names below. Each tree item carries the address of its debug node,
 * and stepping, colouring and filtering all get back to the trace through it. A step action picks
 * a node and hands it to DoSetBreakPointAt, which asks the owner through a callback and then
 * recolours the tree from the nodes' states. Mouse input on the picture arrives through
 * eventFilter and ends in fFilterList, which both the tree's filter and the drawing read.
 */
#include "ui/designer/opentypedesignerproofingform.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "layout/otlfdebug.h"
#include "project/truetypefontmanager.h"
#include "ui/designer/tree/featuresettree.h"
#include "ui/overview/formposition.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Appended to kPositionKeyBase. The constructor and the destructor must build the same key, or the
// stored position is not found again.
constexpr const char* kProofingPositionKey = "OTLP";
// Item data role that holds the debug node's address. Roles from Qt::UserRole up are free for
// applications, so it does not collide with Qt's own text, icon and colour roles.
constexpr int kDebugNodeRole = Qt::UserRole + 1;
// Steps processed and the step at the break point.
const QColor kProcessedColor(166, 202, 240);
// Special Fill: bases and marks filled apart, half transparent.
constexpr TAlphaColor kSpecialFillBase = 0x8066C2A5;
constexpr TAlphaColor kSpecialFillMark = 0x808DA0CB;

int Scaled(int aPixels, double aPpi) { return static_cast<int>(std::lround(aPixels * aPpi / 96.0)); }

// Goes from the last top-level item down through each last child, which ends at the bottom row of
// an expanded tree. An empty tree gives nullptr.
QTreeWidgetItem* LastItem(QTreeWidget& aTree) {
  QTreeWidgetItem* item = aTree.topLevelItemCount() ? aTree.topLevelItem(aTree.topLevelItemCount() - 1) : nullptr;
  while (item && item->childCount()) item = item->child(item->childCount() - 1);
  return item;
}

// An item's own hidden flag says nothing about its ancestors, so the whole parent chain is
// checked: a child of a hidden item is not on screen either.
bool IsShown(const QTreeWidgetItem* aItem) {
  for (const QTreeWidgetItem* i = aItem; i; i = i->parent())
    if (i->isHidden()) return false;
  return true;
}

// The picture: shows the form's image and the frame being dragged; its
// mouse input goes to the form through the event filter.
class TProofingPicture : public QWidget {
public:
  TProofingPicture(QWidget* aParent, const QImage& aImage, const bool& aFraming, const QPoint& aStart,
                   const QPoint& aEnd)
      : QWidget(aParent), fImage(aImage), fFraming(aFraming), fStart(aStart), fEnd(aEnd) {
    // Without tracking, Qt sends move events only while a button is down, and the hover callback
    // would not run for a plain move.
    setMouseTracking(true);
    setMinimumHeight(40);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The image is null until the first PaintPreview. It carries its device pixel ratio, so
    // drawing it at (0, 0) fills the widget's logical size.
    if (!fImage.isNull()) painter.drawImage(0, 0, fImage);
    if (fFraming) {
      // A dotted frame, drawn so that it shows on every colour.
      painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      // Dragging up or to the left puts the end before the start; normalized() swaps the corners
      // so that the frame is still drawn.
      painter.drawRect(QRect(fStart, fEnd).normalized());
    }
  }

private:
  // These refer to the form's own fields. The form changes them and calls update(), and the next
  // paint sees the new values without any hand-over, so whatever is passed in must live as long as
  // the picture paints.
  const QImage& fImage;
  const bool& fFraming;
  const QPoint& fStart;
  const QPoint& fEnd;
};

}  // namespace

// Passed with IsActionNode as a plain function pointer to TreeNext and TreePrevious, hence static
// and without form state. A null node gives false, since dynamic_cast of null is null.
bool TOpenTypeDesignerProofingForm::IsLookupNode(const TOTLFDebugBase* aNode) {
  return dynamic_cast<const TOTLFDebugLookup*>(aNode) != nullptr;
}

bool TOpenTypeDesignerProofingForm::IsActionNode(const TOTLFDebugBase* aNode) {
  return dynamic_cast<const TOTLFDebugActionBase*>(aNode) != nullptr;
}

// The order matters: CreateControls must come first because the later steps use the controls, and
// LoadSettings follows RestoreFormPosition because it divides up the height the window has by
// then.
TOpenTypeDesignerProofingForm::TOpenTypeDesignerProofingForm(QWidget* aOwner, TBaseLayerInstance& aBaseLayerInstance,
                                                             TTrueTypeFontManager& aFontManager)
    : TQSBaseForm(aOwner), fBaseLayerInstance(aBaseLayerInstance), fFontManager(aFontManager) {
  setObjectName("OpenTypeDesignerProofingForm");
  setWindowTitle("Proofing");
  // A tool window over its owner, never modal.
  setModal(false);
  setWindowFlag(Qt::Tool, aOwner != nullptr);
  setSizeGripEnabled(true);
  resize(640, 700);
  CreateControls();
  RestoreFormPosition(*this, std::string(kPositionKeyBase) + kProofingPositionKey);
  LoadSettings();
  fDragDist = std::max(1, Scaled(3, logicalDpiX()));
}

// The settings are read off the controls here because the child widgets still exist in this body;
// Qt deletes them later, in the base class destructor.
TOpenTypeDesignerProofingForm::~TOpenTypeDesignerProofingForm() {
  StoreFormPosition(*this, std::string(kPositionKeyBase) + kProofingPositionKey);
  SaveSettings();
}

// Sets all control pointers, which have no initial value, and makes the signal connections last,
// so that setting the initial font size runs no handler.
void TOpenTypeDesignerProofingForm::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  splContent = new QSplitter(Qt::Vertical, this);
  splContent->setObjectName("splContent");
  splContent->setChildrenCollapsible(false);
  layout->addWidget(splContent);

  pnlProofing = new QWidget(splContent);
  pnlProofing->setObjectName("pnlProofing");
  auto* upper = new QVBoxLayout(pnlProofing);
  upper->setContentsMargins(0, 0, 0, 0);
  upper->setSpacing(0);
  tbMain = new QToolBar(pnlProofing);
  tbMain->setObjectName("tbMain");
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto action = [this](const char* aName, const QString& aText, const QString& aHint) {
    auto* a = new QAction(aText, this);
    a->setObjectName(aName);
    a->setToolTip(aHint);
    tbMain->addAction(a);
    return a;
  };
  acBreakpoint = action("acBreakpoint", "Selected", "Set the break point at the selected step");
  acRestart = action("acRestart", "Restart", "Set the break point at the first step");
  acPreviousLookup = action("acPreviousLookup", QString::fromUtf8("\u25C0 Lookup"), "Previous lookup");
  acPreviousMatch = action("acPreviousMatch", QString::fromUtf8("\u25C1 Item"), "Previous item");
  acNextMatch = action("acNextMatch", QString::fromUtf8("Item \u25B7"), "Next item");
  acNextLookup = action("acNextLookup", QString::fromUtf8("Lookup \u25B6"), "Next lookup");
  acComplete = action("acComplete", "Complete", "No break point: the text shaped to the end");
  tbMain->addSeparator();
  auto* spacer = new QWidget(tbMain);
  // The expanding spacer pushes Filter and Compact to the right end of the toolbar.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  tbMain->addWidget(spacer);
  acFilter = action("acFilter", "Filter", "Filter based on preview selection");
  acFilter->setCheckable(true);
  acCompact = action("acCompact", "Compact", "Leave out subtables, rules and information");
  acCompact->setCheckable(true);
  upper->addWidget(tbMain);
  vstProofing = new QTreeWidget(pnlProofing);
  vstProofing->setObjectName("vstProofing");
  vstProofing->setColumnCount(1);
  vstProofing->setHeaderHidden(true);
  vstProofing->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  vstProofing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  vstProofing->setUniformRowHeights(true);
  // Two filters are needed: key presses go to the tree widget itself, wheel events to its
  // viewport.
  vstProofing->installEventFilter(this);
  vstProofing->viewport()->installEventFilter(this);
  upper->addWidget(vstProofing);

  pnlPreview = new QWidget(splContent);
  pnlPreview->setObjectName("pnlPreview");
  auto* lower = new QVBoxLayout(pnlPreview);
  lower->setContentsMargins(0, 0, 0, 0);
  lower->setSpacing(2);
  tbPreview = new QToolBar(pnlPreview);
  tbPreview->setObjectName("tbPreview");
  tbPreview->setToolButtonStyle(Qt::ToolButtonTextOnly);
  seFontSize = new QSpinBox(tbPreview);
  seFontSize->setObjectName("seFontSize");
  seFontSize->setRange(4, 512);
  seFontSize->setValue(24);
  seFontSize->setMinimumWidth(Scaled(64, logicalDpiX()));
  tbPreview->addWidget(seFontSize);
  acSpecialFill = new QAction("Special Fill", this);
  acSpecialFill->setObjectName("acSpecialFill");
  acSpecialFill->setToolTip("Outlines stroked, bases and marks filled apart");
  acSpecialFill->setCheckable(true);
  tbPreview->addAction(acSpecialFill);
  lower->addWidget(tbPreview);
  imPreview = new TProofingPicture(pnlPreview, fImage, fPreviewRectStarted, fFilterPosStart, fFilterPosEnd);
  imPreview->setObjectName("imPreview");
  imPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  imPreview->installEventFilter(this);
  lower->addWidget(imPreview, 1);
  edPreviewOutput = new QLineEdit(pnlPreview);
  edPreviewOutput->setObjectName("edPreviewOutput");
  edPreviewOutput->setReadOnly(true);
  lower->addWidget(edPreviewOutput);
  // Extra height goes to the tree when the window grows, while the picture's part keeps its size.
  splContent->setStretchFactor(0, 1);
  splContent->setStretchFactor(1, 0);

  // With nothing selected this passes nullptr, which removes the break point just as Complete
  // does.
  connect(acBreakpoint, &QAction::triggered, this, [this] {
    const QList<QTreeWidgetItem*> selected = vstProofing->selectedItems();
    DoSetBreakPointAt(selected.isEmpty() ? nullptr : DebugNodeOf(selected.first()));
  });
  connect(vstProofing, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* aItem) { DoSetBreakPointAt(DebugNodeOf(aItem)); });
  connect(acRestart, &QAction::triggered, this, [this] {
    // The trace's root takes no node number: the first step is the first
    // numbered node.
    for (QTreeWidgetItemIterator it(vstProofing); *it; ++it)
      if (const TOTLFDebugBase* node = DebugNodeOf(*it); node && node->fInternalIndex >= 0) {
        DoSetBreakPointAt(node);
        return;
      }
  });
  connect(acPreviousLookup, &QAction::triggered, this, [this] { TreePrevious(&IsLookupNode); });
  connect(acPreviousMatch, &QAction::triggered, this, [this] { TreePrevious(&IsActionNode); });
  connect(acNextMatch, &QAction::triggered, this, [this] { TreeNext(&IsActionNode); });
  connect(acNextLookup, &QAction::triggered, this, [this] { TreeNext(&IsLookupNode); });
  connect(acComplete, &QAction::triggered, this, [this] { DoSetBreakPointAt(nullptr); });
  connect(acFilter, &QAction::toggled, this, [this] { DoFilter(); });
  // Compact decides which nodes get an item at all, so the tree is rebuilt; Filter only hides and
  // shows items that exist.
  connect(acCompact, &QAction::toggled, this, [this] { FillProofing(); });
  connect(acSpecialFill, &QAction::toggled, this, [this] { UpdatePreview(); });
  connect(seFontSize, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
  connect(vstProofing, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aItem) {
    // Clearing the tree and setting the current item from code also emit this signal. The flag
    // keeps those changes from reaching the owner as if the user had chosen an item.
    if (fFilling) return;
    if (const TOTLFDebugBase* node = DebugNodeOf(aItem))
      if (fDebugDataOnSelectItem) fDebugDataOnSelectItem(node);
  });
}

void TOpenTypeDesignerProofingForm::LoadSettings() {
  const TAppSettings& settings = AppSettings();
  // Without the blockers, each value set below would run its handler and refresh the tree or the
  // picture before the rest of the settings are in place.
  const QSignalBlocker blockFilter(acFilter), blockCompact(acCompact), blockFill(acSpecialFill),
      blockSize(seFontSize);
  acFilter->setChecked(settings.OpenTypeProofingFilter);
  acCompact->setChecked(settings.OpenTypeProofingCompact);
  acSpecialFill->setChecked(settings.OpenTypeProofingSpecialFill);
  seFontSize->setValue(std::clamp(settings.OpenTypeProofingFontSize, 4, 512));
  // The picture's part never takes more than half the window.
  const int preview = std::clamp(settings.OpenTypeProofingPreviewHeight, 40, std::max(40, height() / 2));
  // Tree first, then picture. With a height of 700 and a stored 500, the picture gets 350 and the
  // tree 349. The inner max above keeps the upper bound at 40 or more, since std::clamp needs its
  // bounds in order even in a very low window.
  splContent->setSizes({std::max(1, height() - preview - 1), preview});
}

void TOpenTypeDesignerProofingForm::SaveSettings() {
  TAppSettings& settings = AppSettings();
  settings.OpenTypeProofingFilter = acFilter->isChecked();
  settings.OpenTypeProofingCompact = acCompact->isChecked();
  settings.OpenTypeProofingSpecialFill = acSpecialFill->isChecked();
  settings.OpenTypeProofingFontSize = seFontSize->value();
  // The height of the whole lower panel, toolbar and name line included, because that is the
  // splitter part LoadSettings sets.
  settings.OpenTypeProofingPreviewHeight = pnlPreview->height();
}

// --- the runs

void TOpenTypeDesignerProofingForm::UpdateGlyphRunComplete(TGlyphRun* aGlyphRunComplete) {
  fGlyphRunComplete = aGlyphRunComplete;
  FillProofing();
}

void TOpenTypeDesignerProofingForm::UpdateGlyphRunBreakPoint(TGlyphRun* aGlyphRunBreakpoint) {
  fGlyphRunBreakpoint = aGlyphRunBreakpoint;
  // The list points at glyphs of the run shown so far, so it is emptied before UpdatePreview
  // passes it to the drawing of the new one.
  fFilterList.clear();
  PaintNodeStates();
  UpdatePreview();
}

// --- the tree

const TOTLFDebugBase* TOpenTypeDesignerProofingForm::DebugNodeOf(const QTreeWidgetItem* aItem) {
  // currentItemChanged passes null when no item is current any more.
  if (!aItem) return nullptr;
  // The address was stored from a TOTLFDebugBase pointer and must be read back as that same type.
  // The item does not own the node, so the tree must be refilled when the trace is replaced.
  return reinterpret_cast<const TOTLFDebugBase*>(aItem->data(0, kDebugNodeRole).value<quintptr>());
}

void TOpenTypeDesignerProofingForm::FillProofing() {
  if (isVisible() && fGlyphRunComplete) FillTree();
}

void TOpenTypeDesignerProofingForm::FillTree() {
  fFilling = true;
  vstProofing->setUpdatesEnabled(false);
  vstProofing->clear();
  TOTLFDebugRoot& root = fGlyphRunComplete->DebugRoot();
  // Runs before any item is made: items keep bare node addresses, and changing the trace
  // afterwards could leave them stale.
  root.RemoveUnused();
  AddDebugNode(&root, nullptr);
  // Stepping backwards relies on this, because itemAbove passes over the children of collapsed
  // items.
  vstProofing->expandAll();
  PaintNodeStates();
  vstProofing->setUpdatesEnabled(true);
  fFilling = false;
  // New items all start out shown, so the filter has to be applied again; this also redraws the
  // picture.
  DoFilter();
}

// Adds the node and, recursively, its children. A node without an item of its own passes aParent
// on, so its children hang under the nearest ancestor that has one and no step is lost with it.
void TOpenTypeDesignerProofingForm::AddDebugNode(const TOTLFDebugBase* aDebug, QTreeWidgetItem* aParent) {
  bool ownNode = true;
  if (acCompact->isChecked()) {
    const auto* info = dynamic_cast<const TOTLFDebugInfo*>(aDebug);
    ownNode = !dynamic_cast<const TOTLFDebugLookupSub*>(aDebug) && !dynamic_cast<const TOTLFDebugContextRule*>(aDebug) &&
              !(info && info->fMessageType == TOTLFDebugMessageType::dmtInfo);
  } else if (dynamic_cast<const TOTLFDebugLookupSub*>(aDebug)) {
    const auto* lookup = dynamic_cast<const TOTLFDebugLookup*>(aDebug->fParent);
    // A subtable alone in its lookup adds nothing to the tree: with one subtable the actions hang
    // directly under the lookup, with two each subtable gets its own item.
    ownNode = !(lookup && lookup->Count() == 1);
  }
  QTreeWidgetItem* node = aParent;
  if (ownNode) {
    node = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(vstProofing);
    node->setText(0, QString::fromStdString(aDebug->DisplayName()));
    node->setData(0, kDebugNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(aDebug)));
    const int image = aDebug->GetIcon();
    // A negative icon number means the node has no icon.
    if (image >= 0) node->setIcon(0, TVirtualKerningFeatureTree::NodeIcon(image));
  }
  if (const auto* actions = dynamic_cast<const TOTLFDebugActions*>(aDebug))
    for (int i = 0; i < actions->Count(); ++i) AddDebugNode(actions->Items(i), node);
}

// Copies the break point state of each node into its item's colours. Processed steps get black
// text because their light blue stays the same in a dark theme; an empty brush gives the item back
// the view's own colours.
void TOpenTypeDesignerProofingForm::PaintNodeStates() {
  for (QTreeWidgetItemIterator it(vstProofing); *it; ++it) {
    const TOTLFDebugBase* node = DebugNodeOf(*it);
    const TBreakPointState state = node ? node->BreakPointState() : TBreakPointState::bpsNone;
    switch (state) {
      case TBreakPointState::bpsProcessed:
      case TBreakPointState::bpsAtBreakPoint:
        (*it)->setBackground(0, kProcessedColor);
        (*it)->setForeground(0, QColor(Qt::black));
        break;
      case TBreakPointState::bpsIgnored:
        (*it)->setBackground(0, palette().color(QPalette::Window));
        (*it)->setForeground(0, QBrush());
        break;
      case TBreakPointState::bpsNone:
        (*it)->setBackground(0, QBrush());
        (*it)->setForeground(0, QBrush());
        break;
    }
  }
}

// Sees only nodes that have an item, hidden ones included. If the node at the break point was left
// out by Compact, it is not found here.
QTreeWidgetItem* TOpenTypeDesignerProofingForm::BreakpointNode() const {
  for (QTreeWidgetItemIterator it(vstProofing); *it; ++it) {
    const TOTLFDebugBase* node = DebugNodeOf(*it);
    if (node && node->BreakPointState() == TBreakPointState::bpsAtBreakPoint) return *it;
  }
  return nullptr;
}

void TOpenTypeDesignerProofingForm::DoSetBreakPointAt(const TOTLFDebugBase* aDebugItem) {
  // Must come before the callback: the owner reshapes the break-point run there, and the picked
  // glyph pointers belong to its earlier shape.
  fFilterList.clear();
  if (fDebugDataOnSetBreakPoint) fDebugDataOnSetBreakPoint(aDebugItem);
  // With the picks gone there is nothing left to filter by, so all items are shown again, also
  // after a step that was chosen among the filtered ones.
  for (QTreeWidgetItemIterator it(vstProofing); *it; ++it) (*it)->setHidden(false);
  // Comes after the callback, which is where the owner moves the break point and the nodes' states
  // change.
  PaintNodeStates();
  vstProofing->viewport()->update();
}

// Searches in tree order from the item after the break point, or from the first item if there is
// none. With the items lookup A, action A1, lookup B and the break point at A1, the next lookup is
// B, and one more step removes the break point.
void TOpenTypeDesignerProofingForm::TreeNext(TDebugNodeKind aKind) {
  QTreeWidgetItem* start = BreakpointNode();
  QTreeWidgetItemIterator it(vstProofing);
  if (start) {
    while (*it && *it != start) ++it;
    // Leaves out the starting item itself; otherwise a step of the same kind would find it again
    // and never move on.
    if (*it) ++it;
  }
  for (; *it; ++it) {
    if (!IsShown(*it)) continue;
    const TOTLFDebugBase* node = DebugNodeOf(*it);
    if (node && aKind(node)) {
      fFilling = true;
      vstProofing->setCurrentItem(*it);
      fFilling = false;
      vstProofing->scrollToItem(*it);
      // The callback may lead to a refill of the tree, so the item and the iterator are not used
      // after this call.
      DoSetBreakPointAt(node);
      return;
    }
  }
  // Nothing further of this kind: the text is then shown shaped to the end.
  DoSetBreakPointAt(nullptr);
}

// The mirror of TreeNext, but with a different end: without a break point it starts at the last
// item, that one included, and if nothing is found the break point stays where it is.
void TOpenTypeDesignerProofingForm::TreePrevious(TDebugNodeKind aKind) {
  QTreeWidgetItem* start = BreakpointNode();
  QTreeWidgetItem* item = start ? vstProofing->itemAbove(start) : LastItem(*vstProofing);
  // itemAbove skips the children of collapsed nodes; the tree is expanded.
  for (; item; item = vstProofing->itemAbove(item)) {
    if (!IsShown(item)) continue;
    const TOTLFDebugBase* node = DebugNodeOf(item);
    if (node && aKind(node)) {
      fFilling = true;
      vstProofing->setCurrentItem(item);
      fFilling = false;
      vstProofing->scrollToItem(item);
      DoSetBreakPointAt(node);
      return;
    }
  }
}

void TOpenTypeDesignerProofingForm::DoFilter() {
  vstProofing->setUpdatesEnabled(false);
  // With nothing picked or Filter off the other branch shows everything, so a click on empty
  // ground brings the whole tree back.
  if (!fFilterList.empty() && acFilter->isChecked()) {
    for (QTreeWidgetItemIterator it(vstProofing); *it; ++it) (*it)->setHidden(true);
    for (const TGlyphPositioning* glyph : fFilterList) {
      for (QTreeWidgetItemIterator it(vstProofing); *it; ++it) {
        if (!glyph->fActions.Involve(DebugNodeOf(*it))) continue;
        // The ancestors are shown too, since an item under a hidden parent stays invisible. With
        // several glyphs the tree shows the union of their steps.
        for (QTreeWidgetItem* i = *it; i; i = i->parent()) i->setHidden(false);
      }
    }
  } else {
    for (QTreeWidgetItemIterator it(vstProofing); *it; ++it) (*it)->setHidden(false);
  }
  vstProofing->setUpdatesEnabled(true);
  // The picture is redrawn as well because the picked glyphs are passed to the drawing.
  UpdatePreview();
}

// --- picking glyphs

void TOpenTypeDesignerProofingForm::SetFilterFrom(const TGlyphPositioningList& aPicked, bool aAdd) {
  // An empty pick without Shift clears the list. With Shift, a glyph that is already in it is not
  // added twice and is not removed either.
  if (!aAdd) fFilterList.clear();
  for (const TGlyphPositioning* glyph : aPicked)
    if (std::find(fFilterList.begin(), fFilterList.end(), glyph) == fFilterList.end()) fFilterList.push_back(glyph);
  DoFilter();
}

void TOpenTypeDesignerProofingForm::PickAt(const QPoint& aPos, bool aAdd) {
  TGlyphPositioningList picked;
  if (fGlyphRunBreakpoint) {
    // Mouse positions are logical pixels, the run is laid out in device pixels: at a ratio of 2 a
    // click at (30, 20) looks for a glyph at (60, 40).
    const double ratio = DevicePixelRatio();
    if (TGlyphPositioning* glyph = fGlyphRunBreakpoint->GlyphAtPos(aPos.x() * ratio, aPos.y() * ratio, false))
      picked.push_back(glyph);
  }
  SetFilterFrom(picked, aAdd);
}

void TOpenTypeDesignerProofingForm::PickInFrame(const QPoint& aStart, const QPoint& aEnd, bool aAdd) {
  TGlyphPositioningList picked;
  if (fGlyphRunBreakpoint) {
    const double ratio = DevicePixelRatio();
    const QRect frame = QRect(aStart, aEnd).normalized();
    // QRect's right() and bottom() are the last pixels inside, so 1 is added before scaling. A
    // frame from (10, 10) to (19, 29) at a ratio of 2 becomes left 20, top 20, right 40, bottom
    // 60.
    const TIntRect rect{static_cast<int32_t>(std::lround(frame.left() * ratio)),
                        static_cast<int32_t>(std::lround(frame.top() * ratio)),
                        static_cast<int32_t>(std::lround((frame.right() + 1) * ratio)),
                        static_cast<int32_t>(std::lround((frame.bottom() + 1) * ratio))};
    fGlyphRunBreakpoint->AddGlyphsInRect(rect, picked);
  }
  SetFilterFrom(picked, aAdd);
}

// Tells a click from a frame with two flags: fPreviewRectStart means the left button went down
// with Filter on, fPreviewRectStarted that the mouse has since moved far enough for a frame. The
// cast relies on eventFilter passing only press, move and release events.
void TOpenTypeDesignerProofingForm::PictureMouse(QEvent* aEvent) {
  auto* mouse = static_cast<QMouseEvent*>(aEvent);
  const QPoint pos = mouse->position().toPoint();
  switch (aEvent->type()) {
    case QEvent::MouseButtonPress:
      // A click leaves no control focused.
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
      if (mouse->button() == Qt::LeftButton && acFilter->isChecked()) {
        fPreviewRectStart = true;
        fFilterPosStart = fFilterPosEnd = pos;
      }
      break;
    case QEvent::MouseMove:
      if (fPreviewRectStart && (mouse->buttons() & Qt::LeftButton)) {
        // With a drag distance of 3, a move from x 100 to 103 still counts as a click, and 104
        // starts the frame. Once started it stays a frame, even if the mouse comes back.
        if (!fPreviewRectStarted && (std::abs(pos.x() - fFilterPosStart.x()) > fDragDist ||
                                     std::abs(pos.y() - fFilterPosStart.y()) > fDragDist))
          fPreviewRectStarted = true;
        if (fPreviewRectStarted) {
          fFilterPosEnd = pos;
          imPreview->update();
        }
      } else if (fGlyphRunBreakpoint && fOnHoverGlyph) {
        fOnHoverGlyph(*imPreview, pos.x(), pos.y(), *fGlyphRunBreakpoint);
      }
      break;
    case QEvent::MouseButtonRelease:
      if (mouse->button() == Qt::LeftButton && fPreviewRectStart) {
        const bool add = mouse->modifiers() & Qt::ShiftModifier;
        const bool framed = fPreviewRectStarted;
        // Reset before picking, because the picture reads fPreviewRectStarted when it paints and
        // would go on drawing the frame; the value still needed is kept in framed.
        fPreviewRectStart = fPreviewRectStarted = false;
        if (framed)
          PickInFrame(fFilterPosStart, pos, add);
        else
          PickAt(pos, add);
        imPreview->update();
      }
      break;
    default:
      break;
  }
}

// --- the picture

double TOpenTypeDesignerProofingForm::DevicePixelRatio() const { return std::max(1.0, imPreview->devicePixelRatioF()); }

void TOpenTypeDesignerProofingForm::UpdatePreview() {
  if (isVisible()) PaintPreview();
}

void TOpenTypeDesignerProofingForm::PaintPreview() {
  if (QApplication::closingDown() || imPreview->width() <= 0 || imPreview->height() <= 0 ||
      splContent->sizes().value(1) <= 0)
    return;
  const double ppi = logicalDpiX();
  const double ratio = DevicePixelRatio();
  // The bitmap is made in device pixels so that it stays sharp: a picture 300 wide at a ratio of
  // 1.5 gets 450.
  const int width = static_cast<int>(std::lround(imPreview->width() * ratio));
  const int height = static_cast<int>(std::lround(imPreview->height() * ratio));
  TBitmap bitmap(width, height);
  // This grey is what the picture shows while there is no break-point run.
  bitmap.Fill(0xFFC0C0C0);
  std::string output;
  if (fGlyphRunBreakpoint) {
    TOutlineDrawOptions options;
    fFontManager.InitOutlineDrawOptions(options, static_cast<int32_t>(std::lround(ppi)), false);
    const QColor window = palette().color(QPalette::Window);
    // The glyphs in black on a light window; on a dark one in the window's
    // text colour, so that they stay readable.
    const TAlphaColor text = window.lightness() >= 128 ? 0xFF000000u : (palette().color(QPalette::WindowText).rgba() | 0xFF000000u);
    TGlyphRunColors colors;
    colors.TextColor = text;
    colors.HighlightColor = 0xFFFF0000;
    if (acSpecialFill->isChecked()) {
      options.DrawLine = true;
      options.LineColor = text;
      options.GlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
      colors.DistinguishMarks = true;
      colors.BaseColor = kSpecialFillBase;
      colors.MarkColor = kSpecialFillMark;
    } else {
      options.DrawLine = false;
    }
    options.FillOutline = true;
    options.FillBackground = true;
    options.BackgroundColor = window.rgba() | 0xFF000000u;

    const int margin = static_cast<int>(std::lround(Scaled(10, ppi) * ratio));
    const TIntRect rect{margin, margin, width - margin, height};
    const TPointF origin{static_cast<float>(margin), static_cast<float>(margin)};
    // At least 1, as the scale below divides by it.
    const int upm = std::max(1, fFontManager.FontContainer().LayoutFont().UnitsPerEm());
    // Device pixels per font unit, from a size in points of 1/72 inch. Size 24 with 1000 units per
    // em at 96 ppi and a ratio of 1 gives 0.032, so an em is 32 pixels high; at a ratio of 2 it is
    // 64.
    const double scale = std::round(seFontSize->value()) * 96.0 / (upm * 72.0) * ppi / 96.0 * ratio;
    TGlyphRun& run = *fGlyphRunBreakpoint;
    // The layout must come before the drawing and use the same scale. PickAt and PickInFrame
    // convert to device pixels to match these positions.
    run.CalcPositions(rect, origin, options.GlyphDrawMode, false, true, true, TWritingMode::wmHorizontalTB, true,
                      false, scale);
    DrawGlyphRunOnBitmap(bitmap, run, &fFilterList, colors, options, scale);
    for (int i = 0; i < run.Count(); ++i) {
      const TScriptSegment& segment = *run.Items(i);
      // Glyph names run together with a slash before each, such as /A/B.
      for (int g = 0; g < segment.Count(); ++g) output += "/" + segment.Items(g)->GlyphName();
    }
  }
  const QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                     bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  // A QImage made over a foreign buffer does not own it, and bitmap ends with this function, so
  // the pixels are copied. The ratio set next brings 450 pixels back to a logical width of 300.
  fImage = image.copy();
  fImage.setDevicePixelRatio(ratio);
  imPreview->update();
  edPreviewOutput->setText(QString::fromStdString(output));
}

// --- events

void TOpenTypeDesignerProofingForm::showEvent(QShowEvent* aEvent) {
  TQSBaseForm::showEvent(aEvent);
  FillProofing();
  // FillTree has already filtered if there is a complete run. Without one FillProofing does
  // nothing, and this call still gets the picture drawn.
  DoFilter();
}

void TOpenTypeDesignerProofingForm::changeEvent(QEvent* aEvent) {
  TQSBaseForm::changeEvent(aEvent);
  // The colours of the steps and the picture's background follow the theme.
  if (aEvent->type() == QEvent::PaletteChange) {
    PaintNodeStates();
    UpdatePreview();
  }
}

void TOpenTypeDesignerProofingForm::wheelEvent(QWheelEvent* aEvent) {
  if (aEvent->modifiers() & Qt::ControlModifier) {
    // One point per wheel event, however large its turn. The spin box holds the value within 4 and
    // 512, and its change signal redraws the picture, so nothing is redrawn at either limit.
    seFontSize->setValue(seFontSize->value() + (aEvent->angleDelta().y() > 0 ? 1 : -1));
    aEvent->accept();
    return;
  }
  TQSBaseForm::wheelEvent(aEvent);
}

// Returning true ends the event here, false or the base class lets it go on to the widget. Space
// is kept from the tree so that it only sets the break point.
bool TOpenTypeDesignerProofingForm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == imPreview) {
    switch (aEvent->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease:
        PictureMouse(aEvent);
        return true;
      case QEvent::Resize:
        // The image is drawn for one exact size, so a resize needs a new one; the event still goes
        // on to the picture.
        UpdatePreview();
        break;
      case QEvent::Wheel:
        if (static_cast<QWheelEvent*>(aEvent)->modifiers() & Qt::ControlModifier) {
          wheelEvent(static_cast<QWheelEvent*>(aEvent));
          return true;
        }
        break;
      default:
        break;
    }
  } else if (aWatched == vstProofing->viewport() && aEvent->type() == QEvent::Wheel &&
             (static_cast<QWheelEvent*>(aEvent)->modifiers() & Qt::ControlModifier)) {
    // Ctrl and the wheel size the picture anywhere in the window.
    wheelEvent(static_cast<QWheelEvent*>(aEvent));
    return true;
  } else if (aWatched == vstProofing && aEvent->type() == QEvent::KeyPress &&
             static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Space) {
    acBreakpoint->trigger();
    return true;
  }
  return TQSBaseForm::eventFilter(aWatched, aEvent);
}

}  // namespace vf
