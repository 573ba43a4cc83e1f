/*
 * Shows the selected glyph's anchors as tree rows and turns selections, in-place edits and
 * commands into calls on the glyph and the font manager. SetData stores the form info and, given a
 * manager, glyph and base layer, calls Rebuild, which fills fView and the tree. Rows hold keys
 * (class id, side, component) instead of pointers; EntrySet and EntryAnchor look the live anchor
 * up again on demand. fAnchorUpdateCount is above zero during the panel's own changes, so the
 * signals these cause are ignored. A typed coordinate goes from the delegate through NodeEdited to
 * a queued ApplyChangeAnchor.
 */
#include "ui/glyphedit/anchormanagerframe.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/anchors.h"
#include "layout/opentypefeatureset.h"
#include "outline/anchorlayers.h"
#include "outline/glyphanchors.h"
#include "outline/layerselection.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Indexes into the shared image list.
constexpr int kAnchorMissingImage = 220;
// The four images for an existing anchor combine two properties: placed by hand or automatically,
// and referenced or not. Rebuild picks among them.
constexpr int kAnchorManualImage = 221;
constexpr int kAnchorManualUsedImage = 222;
constexpr int kAnchorAutoImage = 223;
constexpr int kAnchorAutoUsedImage = 224;

// The item's index into fView. It needs a role of its own because Qt::UserRole in the same column
// already holds the image index that NodeImageIndex returns.
constexpr int kAnchorEntryRole = Qt::UserRole + 1;

// A whole decimal number (an optional sign, digits, blanks around); false for
// anything else.
bool ParseAnchorCoordinate(const std::string& aText, int32_t& aValue) {
  // Works on the trimmed range between the first and last non-blank character; a text of blanks
  // alone has none and is refused. aValue is written only on success.
  const size_t first = aText.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = aText.find_last_not_of(" \t");
  const char* begin = aText.data() + first;
  const char* end = aText.data() + last + 1;
  // std::from_chars takes a minus sign but no plus, so the plus is skipped by hand. A lone "+"
  // leaves an empty range, which from_chars reports as an error.
  if (*begin == '+') ++begin;
  int32_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // An overflow of int32_t sets error, and trailing characters leave stop before end: "12a" stops
  // at the "a" and is refused rather than read as 12.
  if (error != std::errc() || stop != end) return false;
  aValue = value;
  return true;
}

// The in-place editor's text goes to the panel, never into the tree.
class TAnchorEditDelegate : public QStyledItemDelegate {
public:
  TAnchorEditDelegate(TAnchorManagerFrame& aFrame, QObject* aParent) : QStyledItemDelegate(aParent), fFrame(aFrame) {}
  void setModelData(QWidget* aEditor, QAbstractItemModel*, const QModelIndex& aIndex) const override {
    // The model is left alone on purpose: a cell's text changes when Rebuild fills the row from
    // the font, so a refused edit leaves the old number showing.
    if (auto* edit = qobject_cast<QLineEdit*>(aEditor))
      fFrame.NodeEdited(aIndex.row(), aIndex.column(), edit->text().toStdString());
  }

private:
  TAnchorManagerFrame& fFrame;
};

}  // namespace

// The tree: a cell opens its editor only where the panel allows it.
class TAnchorTree : public QTreeWidget {
public:
  TAnchorTree(TAnchorManagerFrame& aFrame, QWidget* aParent) : QTreeWidget(aParent), fFrame(aFrame) {}

protected:
  // Item flags apply to a whole row, so Rebuild marks every row editable and the choice by column
  // and anchor falls here. A call with NoEditTriggers opens no editor and goes to the base class
  // unchecked.
  bool edit(const QModelIndex& aIndex, EditTrigger aTrigger, QEvent* aEvent) override {
    if (aTrigger != QAbstractItemView::NoEditTriggers && aIndex.isValid() &&
        !fFrame.CanEditNode(aIndex.row(), aIndex.column()))
      return false;
    return QTreeWidget::edit(aIndex, aTrigger, aEvent);
  }

private:
  TAnchorManagerFrame& fFrame;
};

// Builds the actions, toolbar, popup menu and tree, then connects them. The toolbar and the popup
// share the same QAction objects, so one enabled state from UpdateActions serves both. The object
// names are set for lookup by name.
TAnchorManagerFrame::TAnchorManagerFrame(QWidget* aParent)
    : TToolPanelFrame(aParent, "AnchorManagerFrame1", std::string()) {
  QVBoxLayout* layout = UseWholeFrame();
  tbMain = new QToolBar(this);
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto action = [this](const char* aName, const char* aCaption, const char* aHint, const char* aImage) {
    return NewPanelAction(aName, aCaption, aHint, aImage);
  };
  acAddAnchor = action("acAddAnchor", "&Add", "Add anchor", "Plus");
  acDeleteAnchor = action("acDeleteAnchor", "&Delete", "Delete anchor", "Minus");
  acEdit = action("acEdit", "&Edit", "", "Anchor-Edit");
  acAnchorManager = action("acAnchorManager", "Anchor Manager", "Anchor manager", "Anchor-Manager");
  acAnchorsShow = action("acAnchorsShow", "Show Anchors", "Show Anchors", "HTML-Anchor");
  acAnchorsLock = action("acAnchorsLock", "Lock Anchors", "Lock Anchors", "Anchor-Lock");
  tbMain->addAction(acAddAnchor);
  tbMain->addAction(acDeleteAnchor);
  tbMain->addAction(acEdit);
  // The toolbar's edit button names itself; the popup item does not.
  if (QWidget* button = tbMain->widgetForAction(acEdit)) button->setToolTip(QStringLiteral("Edit Anchor"));
  tbMain->addSeparator();
  tbMain->addAction(acAnchorManager);
  tbMain->addSeparator();
  tbMain->addAction(acAnchorsShow);
  tbMain->addAction(acAnchorsLock);
  layout->addWidget(tbMain);

  pmPopupmenu = new QMenu(this);
  pmPopupmenu->setObjectName(QStringLiteral("pmPopupmenu"));
  pmPopupmenu->addAction(acAddAnchor);
  pmPopupmenu->addAction(acDeleteAnchor);
  pmPopupmenu->addSeparator();
  pmPopupmenu->addAction(acEdit);

  vstAnchors = new TAnchorTree(*this, this);
  vstAnchors->setObjectName(QStringLiteral("vstAnchors"));
  vstAnchors->setColumnCount(kColumnCount);
  vstAnchors->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("X"), QStringLiteral("Y")});
  vstAnchors->headerItem()->setTextAlignment(kColumnX, Qt::AlignRight | Qt::AlignVCenter);
  vstAnchors->headerItem()->setTextAlignment(kColumnY, Qt::AlignRight | Qt::AlignVCenter);
  vstAnchors->setRootIsDecorated(false);
  vstAnchors->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstAnchors->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
  vstAnchors->setItemDelegate(new TAnchorEditDelegate(*this, vstAnchors));
  vstAnchors->setContextMenuPolicy(Qt::CustomContextMenu);
  // The widths are meant for 96 dpi and are scaled with integer division: at 144 dpi the Type
  // column gets 45 * 144 / 96 = 67 pixels. A reported resolution of zero falls back to 96.
  const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  const int widths[kColumnCount] = {125, 45, 55, 55};
  for (int column = 0; column < kColumnCount; ++column)
    vstAnchors->setColumnWidth(column, widths[column] * ppi / 96);
  // The name takes what the panel has beyond the four widths.
  vstAnchors->header()->setStretchLastSection(false);
  vstAnchors->header()->setMinimumSectionSize(24);
  // In Stretch mode the header sets this section's size itself, which overrides the width given to
  // the name column in the loop above.
  vstAnchors->header()->setSectionResizeMode(kColumnName, QHeaderView::Stretch);
  layout->addWidget(vstAnchors, 1);
  // The actions are brought up to date first, because the glyph's anchor selection may have
  // changed since they were last set.
  connect(vstAnchors, &QWidget::customContextMenuRequested, this, [this](const QPoint& aPos) {
    UpdateActions();
    pmPopupmenu->popup(vstAnchors->viewport()->mapToGlobal(aPos));
  });
  connect(vstAnchors, &QTreeWidget::itemSelectionChanged, this, [this] { TreeSelectionChanged(); });

  // Wraps a command so that it runs only outside the panel's own updates and with a manager and a
  // selected glyph at hand. The objects are fetched when the action fires, not when it is
  // connected, so a command works on whatever SetData gave last.
  auto command = [this](auto aRun) {
    return [this, aRun] {
      if (fAnchorUpdateCount > 0 || !fActiveFormInfo) return;
      TTrueTypeFontManager* manager = fActiveFormInfo->FontManager();
      TGlyphContainer* glyph = manager ? fActiveFormInfo->SelectedGlyph() : nullptr;
      if (glyph) aRun(*manager, *glyph);
    };
  };
  connect(acAddAnchor, &QAction::triggered, this, command([this](TTrueTypeFontManager& aManager, TGlyphContainer& aGlyph) {
            if (TBaseLayerInstance* instance = fActiveFormInfo->LayerInstance())
              if (TBaseLayer* layer = instance->Layer()) aManager.ShowAddAnchor(aGlyph, *layer, {0, 0});
          }));
  // Only the glyph and the master are handed over, not the tree's rows. TreeSelectionChanged has
  // by then carried the tree's choice into the glyph's anchor selection.
  connect(acDeleteAnchor, &QAction::triggered, this,
          command([this](TTrueTypeFontManager& aManager, TGlyphContainer& aGlyph) {
            if (TFontMaster* master = ActiveMaster()) aManager.DeleteAnchors(aGlyph, *master);
          }));
  // Not wrapped in command, since the method makes the same checks itself and also needs a master
  // layer.
  connect(acEdit, &QAction::triggered, this, [this] { EditAnchorOfFocusedNode(); });
  connect(acAnchorManager, &QAction::triggered, this,
          command([](TTrueTypeFontManager& aManager, TGlyphContainer&) { aManager.ShowAnchorManager(); }));
  // The handlers are optional, and calling an empty std::function would throw, so both this and
  // the lock action test theirs first.
  connect(acAnchorsShow, &QAction::triggered, this, [this] {
    if (OnShowAnchors) OnShowAnchors();
  });
  connect(acAnchorsLock, &QAction::triggered, this, [this] {
    if (OnLockAnchors) OnLockAnchors();
  });
  // No form info is set yet, so this disables every action and the frame itself until SetData
  // brings a glyph.
  UpdateActions();
}

TAnchorManagerFrame::~TAnchorManagerFrame() = default;

QTreeWidget* TAnchorManagerFrame::Tree() const { return vstAnchors; }

// Keeps a pointer to aInfo, not a copy, so the object must stay alive as long as the panel may use
// it. Rebuild dereferences the manager and the glyph without a test; the condition here is what
// makes that valid.
void TAnchorManagerFrame::SetData(TActiveFormInfo& aInfo, bool aSelectionChangeOnly) {
  CountSetData();
  fActiveFormInfo = &aInfo;
  fCurrentCounter = aInfo.Counter();
  if (aInfo.FontManager() && aInfo.SelectedGlyph() && aInfo.BaseLayer()) {
    Rebuild(aSelectionChangeOnly);
    return;
  }
  // The counter is raised so that a selection signal from emptying the tree is not taken for a
  // user's choice and written to the glyph.
  ++fAnchorUpdateCount;
  Clear();
  UpdateActions();
  --fAnchorUpdateCount;
}

// Both go together: tree items store indexes into fView, and Rebuild compares the two sizes to
// decide whether the rows can be kept.
void TAnchorManagerFrame::Clear() {
  vstAnchors->clear();
  fView.clear();
}

bool TAnchorManagerFrame::OnMasterLayer() const { return ActiveMaster() != nullptr; }

// Null stands for three cases: no form info, no base layer, or a layer that is not a master.
// Adding, deleting and editing are offered only when this returns a master.
TFontMaster* TAnchorManagerFrame::ActiveMaster() const {
  if (!fActiveFormInfo) return nullptr;
  const TBaseLayer* layer = fActiveFormInfo->BaseLayer();
  return layer && layer->IsMaster() ? &layer->AsMaster() : nullptr;
}

// Finds the set by class id and side among those of the currently selected glyph. Searching each
// time means a row whose set has since been removed gives null instead of a stale pointer.
TVarAnchorSet* TAnchorManagerFrame::EntrySet(const TAnchorViewEntry& aEntry) const {
  TTrueTypeFontManager* manager = fActiveFormInfo ? fActiveFormInfo->FontManager() : nullptr;
  TGlyphContainer* glyph = manager ? fActiveFormInfo->SelectedGlyph() : nullptr;
  if (!glyph) return nullptr;
  TVarAnchorSetList* sets = nullptr;
  if (!manager->FontContainer().GlyphAnchors().FindByGlyph(glyph, sets) || !sets) return nullptr;
  for (int32_t s = 0; s < sets->Count(); ++s) {
    TVarAnchorSet& set = (*sets)[s];
    if (set.AnchorClass() && set.AnchorClass()->fId == aEntry.AnchorClassIndex && set.Mark() == aEntry.Mark)
      return &set;
  }
  return nullptr;
}

// Resolves the row's key down to the anchor at the active base layer and copies out what the panel
// shows. aAnchor is left as it was when the result is false.
bool TAnchorManagerFrame::EntryAnchor(const TAnchorViewEntry& aEntry, TShownAnchor& aAnchor) const {
  TVarAnchorSet* set = EntrySet(aEntry);
  const TBaseLayer* layer = fActiveFormInfo ? fActiveFormInfo->BaseLayer() : nullptr;
  if (!set || !layer) return false;
  // The instance is owned here and released on return, so the values are copied and no pointer to
  // the anchor leaves the method.
  const std::unique_ptr<TVarAnchorLayerInstance> instance = set->Layers().InstanceNeededEx(layer);
  const TOTGPOSAnchor* anchor = instance ? instance->Anchors().FindAnchor(aEntry.ComponentIndex) : nullptr;
  if (!AnchorExists(anchor)) return false;
  aAnchor.X = anchor->fXCoord;
  aAnchor.Y = anchor->fYCoord;
  aAnchor.AutoAttached = anchor->GetAutoAttach();
  aAnchor.Referenced = anchor->fRefCount > 0;
  // An instance that owns its layer is shown as interpolated; Rebuild marks such a row with "
  // (+)".
  aAnchor.Interpolated = instance->OwnsLayer();
  return true;
}

// Maps a tree position to its entry through the index stored in the item, because the rows are
// sorted and fView is not. The pointer is valid until fView is next cleared or refilled.
const TAnchorViewEntry* TAnchorManagerFrame::EntryAt(int aNode) const {
  QTreeWidgetItem* item = vstAnchors->topLevelItem(aNode);
  if (!item) return nullptr;
  const int index = item->data(0, kAnchorEntryRole).toInt();
  return index >= 0 && index < static_cast<int>(fView.size()) ? &fView[static_cast<size_t>(index)] : nullptr;
}

// Fills the rows anew unless a selection-only call can keep them, then copies the glyph's anchor
// selection into the tree. It needs a manager and a selected glyph, which SetData has checked.
void TAnchorManagerFrame::Rebuild(bool aSelectionOnly) {
  // A call that arrives while one of the panel's own updates is running must not delete the items
  // that update is working on.
  if (fAnchorUpdateCount > 0) return;
  ++fAnchorUpdateCount;
  vstAnchors->setUpdatesEnabled(false);
  TTrueTypeFontManager& manager = *fActiveFormInfo->FontManager();
  TGlyphContainer& glyph = *fActiveFormInfo->SelectedGlyph();
  TFontContainer& font = manager.FontContainer();
  // Even a selection-only call builds everything when the tree and fView differ in size, since the
  // stored indexes could not be relied on then.
  if (!aSelectionOnly || vstAnchors->topLevelItemCount() != static_cast<int>(fView.size())) {
    Clear();
    // Comes before any row is built, because the choice of image below depends on each anchor's
    // fRefCount.
    font.GetFeatureSet().UpdateReferenceAnchorCounters();
    const TBaseLayer* layer = fActiveFormInfo->BaseLayer();
    TVarAnchorSetList* sets = nullptr;
    if (font.GlyphAnchors().FindByGlyph(&glyph, sets) && sets)
      for (int32_t s = 0; s < sets->Count(); ++s) {
        TVarAnchorSet& set = (*sets)[s];
        // The class id is part of a row's key, so a set without a class cannot be listed.
        if (!set.AnchorClass()) continue;
        const std::unique_ptr<TVarAnchorLayerInstance> instance = set.Layers().InstanceNeededEx(layer);
        if (!instance) continue;
        const TOTGPOSAnchorList& anchors = instance->Anchors();
        // Components without an anchor are skipped but keep their number: with anchors at 0 and 2
        // only, the entries carry 0 and 2, which FindAnchor needs later.
        for (int32_t k = 0; k < anchors.Count(); ++k)
          if (AnchorExists(anchors.FindAnchor(k))) fView.push_back({set.AnchorClass()->fId, set.Mark(), k});
      }
    // Nodes are ordered by class, then the base side before the mark side,
    // then by component.
    std::vector<int> order(fView.size());
    // Indexes are sorted instead of the entries, so fView keeps the order of collection. Entries
    // (class 5, mark, 0), (class 5, base, 1) and (class 2, base, 0) give the order 2, 1, 0.
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
      const TAnchorViewEntry& x = fView[static_cast<size_t>(a)];
      const TAnchorViewEntry& y = fView[static_cast<size_t>(b)];
      if (x.AnchorClassIndex != y.AnchorClassIndex) return x.AnchorClassIndex < y.AnchorClassIndex;
      // The sides differ here, so x goes first exactly when it is the base side.
      if (x.Mark != y.Mark) return !x.Mark;
      return x.ComponentIndex < y.ComponentIndex;
    });
    for (int index : order) {
      const TAnchorViewEntry& entry = fView[static_cast<size_t>(index)];
      auto* item = new QTreeWidgetItem(vstAnchors);
      // Ties the row to its entry; EntryAt reads the index back whatever position the row has.
      item->setData(0, kAnchorEntryRole, index);
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      item->setTextAlignment(kColumnX, Qt::AlignRight | Qt::AlignVCenter);
      item->setTextAlignment(kColumnY, Qt::AlignRight | Qt::AlignVCenter);
      TVarAnchorSet* set = EntrySet(entry);
      TShownAnchor anchor;
      // An entry that cannot be resolved still gets a row, with the missing image and blank texts,
      // so the row count stays equal to fView's size.
      if (!set || !EntryAnchor(entry, anchor)) {
        item->setData(kColumnName, Qt::UserRole, kAnchorMissingImage);
        item->setIcon(kColumnName, ImageByIndex(kAnchorMissingImage));
        continue;
      }
      std::string name = set->AnchorClass()->fName;
      // The first component shows the bare class name. Component 2 of a class named "top" at an
      // interpolated location reads "top 2 (+)".
      if (entry.ComponentIndex > 0) name += " " + std::to_string(entry.ComponentIndex);
      if (anchor.Interpolated) name += " (+)";
      item->setText(kColumnName, QString::fromStdString(name));
      item->setText(kColumnType, QString::fromStdString(set->AnchorClassTypeName()));
      item->setText(kColumnX, QString::number(anchor.X));
      item->setText(kColumnY, QString::number(anchor.Y));
      const int image = anchor.AutoAttached ? (anchor.Referenced ? kAnchorAutoUsedImage : kAnchorAutoImage)
                                            : (anchor.Referenced ? kAnchorManualUsedImage : kAnchorManualImage);
      item->setData(kColumnName, Qt::UserRole, image);
      item->setIcon(kColumnName, ImageByIndex(image));
    }
  }
  // This direction goes from glyph to tree. The counter is still raised, so the signals from
  // setSelected do not come back through TreeSelectionChanged.
  const TAnchorSelection& selection = glyph.GetAnchorSelection();
  for (int node = 0; node < vstAnchors->topLevelItemCount(); ++node) {
    const TAnchorViewEntry* entry = EntryAt(node);
    vstAnchors->topLevelItem(node)->setSelected(
        entry && selection.AnchorSelectionExists(entry->AnchorClassIndex, entry->Mark, entry->ComponentIndex));
  }
  vstAnchors->setUpdatesEnabled(true);
  // UpdateActions does not look at the counter, so it may run before the counter is lowered.
  UpdateActions();
  --fAnchorUpdateCount;
}

std::string TAnchorManagerFrame::NodeText(int aNode, int aColumn) const {
  QTreeWidgetItem* item = vstAnchors->topLevelItem(aNode);
  return item ? item->text(aColumn).toStdString() : std::string();
}

// Reads the number stored beside the icon, as a QIcon does not tell which image it was made from.
// A position without a row gives -1.
int TAnchorManagerFrame::NodeImageIndex(int aNode) const {
  QTreeWidgetItem* item = vstAnchors->topLevelItem(aNode);
  return item ? item->data(kColumnName, Qt::UserRole).toInt() : -1;
}

// Carries the tree's selection to the glyph, the reverse of the last step in Rebuild. Signals
// caused by the panel itself are dropped by the counter.
void TAnchorManagerFrame::TreeSelectionChanged() {
  if (fAnchorUpdateCount > 0 || !fActiveFormInfo) return;
  TTrueTypeFontManager* manager = fActiveFormInfo->FontManager();
  TGlyphContainer* glyph = manager ? fActiveFormInfo->SelectedGlyph() : nullptr;
  if (!glyph) return;
  std::vector<TAnchorSelectionItem> chosen;
  for (int node = 0; node < vstAnchors->topLevelItemCount(); ++node)
    if (vstAnchors->topLevelItem(node)->isSelected())
      if (const TAnchorViewEntry* entry = EntryAt(node))
        chosen.push_back({entry->AnchorClassIndex, entry->Mark, entry->ComponentIndex});
  TAnchorSelection& selection = glyph->GetAnchorSelection();
  // Sorted copies are compared, so a mere difference in order does not count as a change. Equal
  // selections skip the notification, which keeps tree and glyph from answering each other without
  // end.
  std::vector<TAnchorSelectionItem> sortedChosen = chosen, sortedNow = selection.Items();
  std::sort(sortedChosen.begin(), sortedChosen.end());
  std::sort(sortedNow.begin(), sortedNow.end());
  if (sortedChosen != sortedNow) {
    // AnchorSelectionChanged may lead back to this panel; with the counter raised, Rebuild then
    // returns at once and the user's selection in the tree stays as it is.
    ++fAnchorUpdateCount;
    TFontContainer& font = manager->FontContainer();
    font.BeginUpdate();
    try {
      selection.ClearItems();
      for (const TAnchorSelectionItem& item : chosen)
        selection.AddSelection(item.AnchorClassIndex, item.Mark, item.ComponentIndex);
      glyph->AnchorSelectionChanged();
    } catch (...) {
      // The font's update bracket and the counter must both be closed on failure too. A counter
      // left above zero would make the panel ignore everything that follows.
      font.EndUpdate();
      --fAnchorUpdateCount;
      throw;
    }
    font.EndUpdate();
    --fAnchorUpdateCount;
  }
  UpdateActions();
}

// Allows a cell only in the X or Y column, on a master layer, for an anchor that exists and is not
// attached automatically. The tree asks before opening an editor, and NodeEdited asks again when
// the text arrives.
bool TAnchorManagerFrame::CanEditNode(int aNode, int aColumn) const {
  if (aColumn != kColumnX && aColumn != kColumnY) return false;
  if (fAnchorUpdateCount > 0 || !OnMasterLayer()) return false;
  const TAnchorViewEntry* entry = EntryAt(aNode);
  TShownAnchor anchor;
  return entry && EntryAnchor(*entry, anchor) && !anchor.AutoAttached;
}

bool TAnchorManagerFrame::NodeEdited(int aNode, int aColumn, const std::string& aText) {
  if (!CanEditNode(aNode, aColumn)) return false;
  // CanEditNode has just found this entry and its anchor, so neither lookup needs another test.
  const TAnchorViewEntry& entry = *EntryAt(aNode);
  TShownAnchor anchor;
  EntryAnchor(entry, anchor);
  int32_t x = anchor.X, y = anchor.Y;
  int32_t value = 0;
  // Text that is no number changes nothing and ends in the comparison below. For an anchor at
  // (120, 700), " 650 " typed in the Y column gives (120, 650), while "abc" leaves (120, 700) and
  // returns false.
  if (ParseAnchorCoordinate(aText, value)) (aColumn == kColumnX ? x : y) = value;
  if (x == anchor.X && y == anchor.Y) return false;
  fChangeAnchor = {fActiveFormInfo->SelectedGlyph(), ActiveMaster(), entry.AnchorClassIndex, entry.Mark,
                   entry.ComponentIndex, x, y};
  // The call waits for the event loop because the tree is still closing its editor; a rebuild
  // caused by the change would delete the item being edited. With this as context, the call is
  // dropped if the panel is destroyed first.
  QMetaObject::invokeMethod(this, [this] { ApplyChangeAnchor(); }, Qt::QueuedConnection);
  return true;
}

void TAnchorManagerFrame::ApplyChangeAnchor() {
  // The slot is copied and emptied before anything else, so a change is applied once; a queued
  // call that finds the slot empty does nothing.
  const TChangeAnchor change = fChangeAnchor;
  fChangeAnchor = {};
  if (!change.Glyph || !change.Master || !fActiveFormInfo) return;
  TTrueTypeFontManager* manager = fActiveFormInfo->FontManager();
  // The panel may show another glyph by now; the edit was for this one.
  if (!manager || fActiveFormInfo->SelectedGlyph() != change.Glyph) return;
  // This runs from the event loop, through which an exception must not pass, so a failure ends
  // here.
  try {
    manager->ModifyAnchor(*change.Glyph, *change.Master, change.AnchorClassIndex, change.Mark, change.ComponentIndex,
                          change.X, change.Y);
  } catch (...) {
    // The anchor keeps its old position.
  }
}

// Works on the tree's current item, which Qt tracks apart from the selection. The same conditions
// as for in-place editing hold, except for the column.
void TAnchorManagerFrame::EditAnchorOfFocusedNode() {
  if (fAnchorUpdateCount > 0 || !OnMasterLayer()) return;
  QTreeWidgetItem* focused = vstAnchors->currentItem();
  const TAnchorViewEntry* entry = focused ? EntryAt(vstAnchors->indexOfTopLevelItem(focused)) : nullptr;
  TShownAnchor anchor;
  if (!entry || !EntryAnchor(*entry, anchor) || anchor.AutoAttached) return;
  TTrueTypeFontManager* manager = fActiveFormInfo->FontManager();
  TGlyphContainer* glyph = manager ? fActiveFormInfo->SelectedGlyph() : nullptr;
  if (!glyph) return;
  // entry points into fView, which SetData may clear during the call when no glyph is left, so the
  // key is copied first.
  const TAnchorViewEntry kept = *entry;
  ++fAnchorUpdateCount;
  try {
    manager->EditAnchor(*glyph, *ActiveMaster(), kept.AnchorClassIndex, kept.Mark, kept.ComponentIndex, anchor.X,
                        anchor.Y);
  } catch (...) {
    // Lowered before the exception goes on, or the panel would stay deaf to later selections and
    // edits.
    --fAnchorUpdateCount;
    throw;
  }
  --fAnchorUpdateCount;
  vstAnchors->viewport()->update();
}

// Sets the enabled states from the form info and the glyph's own anchor selection. Without a glyph
// the whole frame is disabled, which also stops input to the tree.
void TAnchorManagerFrame::UpdateActions() {
  const bool glyph = fActiveFormInfo && fActiveFormInfo->FontManager() && fActiveFormInfo->SelectedGlyph();
  if (!glyph) {
    for (QAction* a : {acAddAnchor, acDeleteAnchor, acEdit, acAnchorManager, acAnchorsShow, acAnchorsLock})
      a->setEnabled(false);
    setEnabled(false);
    return;
  }
  const bool master = OnMasterLayer();
  const int selected = fActiveFormInfo->SelectedGlyph()->GetAnchorSelection().Count();
  acAddAnchor->setEnabled(master);
  acDeleteAnchor->setEnabled(master && selected > 0);
  // Editing takes exactly one anchor, deleting takes one or more, and adding needs no selection;
  // all three need a master layer.
  acEdit->setEnabled(master && selected == 1);
  for (QAction* a : {acAnchorManager, acAnchorsShow, acAnchorsLock}) a->setEnabled(true);
  setEnabled(true);
}

void TAnchorManagerFrame::StyleChanged() {
  ApplyToolbarStyle(tbMain);
  vstAnchors->viewport()->update();
}

}  // namespace vf
