/*
 * Shows the colour layers of one glyph as list rows and keeps the row selection and the glyph's
 * own layer selection in step. SetData picks the glyph and hands it to the list view, which has
 * the category build the rows and then marks the rows of the selected layers. A selection change
 * by the user travels the other way, into the glyph, and afterwards the buttons are refreshed from
 * it. The flag fSelectionUpdating breaks the loop between the two directions. Edits go to the font
 * manager, addressed by glyph index.
 */
#include "ui/glyphedit/glyphmembersframe.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "font/colorglyphs.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "outline/layerselection.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/overview/glyphlistsorter.h"
#include "ui/overview/resultset.h"

namespace vf {

// ---- TGlyphMemberCategory ----

void TGlyphMemberCategory::Execute(TResultSet& aResultSet, TFontContainer*, TGlyphContainer* aGlyph) {
  // The glyph is recorded even when it is null, in which case the result set is left without rows.
  fGlyph = aGlyph;
  if (!aGlyph) return;
  const TColorGlyphs& layers = aGlyph->ColorGlyphs();
  // Layers are stored bottom first, so counting down puts the top-most in the first row.
  for (int32_t i = layers.Count() - 1; i >= 0; --i) {
    const TColorGlyph& layer = layers.Items(i);
    if (layer.fGlyph) TRow::Create(aResultSet, layer.fGlyph, static_cast<uint32_t>(layer.fPaletteEntryIndex));
  }
}

// ---- TGlyphMemberListView ----

TGlyphMemberListView::TGlyphMemberListView(QWidget* aParent) : TGlyphListView(aParent) {
  fMultiSelect = true;
  SetShowGroupHeaders(false);
  SetCaptionsVisible(false);
  SetShowSamples(false);
  SetZoomEnabled(false);
  // The selection code turns row positions into layer indexes by arithmetic alone, so the rows
  // have to stay in the order in which Execute created them.
  Sorter().SetComparer(nullptr);
  OnSelectionChanged = [this](TGlyphListView&) { SyncSelectionToGlyph(); };
}

void TGlyphMemberListView::NoFont() {
  // Raised while the list is emptied, so that a selection change reported on the way is not
  // written to a glyph.
  fSelectionUpdating = true;
  fGlyph = nullptr;
  SetResultSet(nullptr);
  AssignFont(nullptr);
  fSelectionUpdating = false;
}

// The glyph must not be null, because its colour glyphs are read below without a test; SetData
// calls NoFont instead when there is none.
void TGlyphMemberListView::SetGlyph(TFontContainer* aFontContainer, TOpenContours aOpenContours,
                                    TGlyphContainer* aGlyph) {
  AssignFont(aFontContainer);
  SetOpenContours(aOpenContours);
  fGlyph = aGlyph;
  fSelectionUpdating = true;
  auto rows = std::make_unique<TResultSet>();
  fCategory.Execute(*rows, aFontContainer, aGlyph);
  SetResultSet(std::move(rows));
  SelectFromGlyph();
  // The last entry of the glyph's selection gets the focus, which matches SyncSelectionToGlyph
  // adding the focused row last. With nothing selected, or an index outside the list, the focus
  // falls on row 0.
  const TElementSelection& selection = aGlyph->ColorGlyphs().ColorGlyphSelection();
  const int n = aGlyph->ColorGlyphs().Count();
  int focus = 0;
  if (!selection.Empty()) {
    const int item = n - 1 - selection.Item(selection.ItemCount() - 1).ElementIndex;
    if (item >= 0 && item < ItemCount()) focus = item;
  }
  if (ItemCount() > 0) SetFocusedItem(focus);
  fSelectionUpdating = false;
}

void TGlyphMemberListView::SelectFromGlyph() {
  if (!fGlyph) return;
  const TColorGlyphs& layers = fGlyph->ColorGlyphs();
  const int n = layers.Count();
  BeginUpdate();
  ClearSelection();
  for (const auto& entry : layers.ColorGlyphSelection().Items()) {
    // Rows run opposite to layer indexes. With 4 layers, layer 3 is row 0 and layer 0 is row 3.
    // Results outside the list are skipped.
    const int item = n - 1 - entry.ElementIndex;
    if (item >= 0 && item < ItemCount()) SetSelected(item, true);
  }
  EndUpdate();
}

void TGlyphMemberListView::SyncSelectionToGlyph() {
  // The flag stops the selection that SetGlyph is just restoring from being cleared and rebuilt
  // here.
  if (!FontContainer() || !fGlyph || fSelectionUpdating) return;
  const int n = fGlyph->ColorGlyphs().Count();
  TFontContainer& font = *FontContainer();
  font.BeginUpdate();
  TElementSelection& selection = fGlyph->ColorGlyphs().ColorGlyphSelection();
  selection.Clear();
  // The focused row is held back in the loop and added after the others, so that SetGlyph can find
  // it again as the last entry.
  const int focused = FocusedItem();
  for (int item : SelectedItems())
    if (item != focused) selection.AddSelection(n - 1 - item);
  if (Selected(focused)) selection.AddSelection(n - 1 - focused);
  font.EndUpdate();
}

// ---- TFrameGlyphMembers ----

TFrameGlyphMembers::TFrameGlyphMembers(QWidget* aParent)
    : TToolPanelFrame(aParent, "FrameGlyphMember1", std::string()) {
  QVBoxLayout* layout = UseWholeFrame();
  tbMain = new QToolBar(this);
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  pmPopupMenu = new QMenu(this);
  pmPopupMenu->setObjectName(QStringLiteral("pmPopupMenu"));
  // Each command gets a toolbar action and a menu twin with its own caption and mnemonic. The twin
  // only triggers the toolbar action, so the command is connected once, and it copies the enabled
  // state each time the menu is about to show.
  auto action = [this](const char* aName, const char* aCaption, const char* aMenuCaption) {
    auto* a = new QAction(QString::fromUtf8(aCaption), this);
    a->setObjectName(QString::fromLatin1(aName));
    tbMain->addAction(a);
    QAction* twin = pmPopupMenu->addAction(QString::fromUtf8(aMenuCaption));
    connect(twin, &QAction::triggered, a, &QAction::trigger);
    connect(pmPopupMenu, &QMenu::aboutToShow, twin, [a, twin] { twin->setEnabled(a->isEnabled()); });
    return a;
  };
  acAddMember = action("acAddMember", "&Add Member", "&Add Member");
  acDeleteMember = action("acDeleteMember", "&Delete Member", "&Delete Member");
  acMoveUp = action("acMoveUp", "Move &Up", "&Move Up");
  acMoveDown = action("acMoveDown", "Move D&own", "M&ove Down");
  layout->addWidget(tbMain);
  fListView = new TGlyphMemberListView(this);
  fListView->setObjectName(QStringLiteral("fListView"));
  fListView->SetCaptionsVisible(true);
  fListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& aPos) { pmPopupMenu->popup(fListView->mapToGlobal(aPos)); });
  layout->addWidget(fListView, 1);
  fListView->OnItemDoubleClick = [this](TGlyphListView&, int) {
    // Opening the selection is the glyph window's; it has no command for it yet.
  };
  // The list view's own handler has to run first: it writes the selection into the glyph, and
  // UpdateButtons reads it from there.
  auto previous = fListView->OnSelectionChanged;
  fListView->OnSelectionChanged = [this, previous](TGlyphListView& aSender) {
    if (previous) previous(aSender);
    UpdateButtons();
  };
  // The manager and the glyph are looked up when the action fires, not when it is connected, so a
  // later SetData takes effect. A command without either does nothing, which also means that the
  // bodies below can use fActiveFormInfo without a test.
  auto command = [this](auto aRun) {
    return [this, aRun] {
      TTrueTypeFontManager* manager = fActiveFormInfo ? fActiveFormInfo->FontManager() : nullptr;
      if (manager && fGlyph) aRun(*manager, fGlyph->GlyphIndex());
    };
  };
  connect(acAddMember, &QAction::triggered, this, command([this](TTrueTypeFontManager& aManager, int32_t aIndex) {
            if (TBaseLayerInstance* layer = fActiveFormInfo->LayerInstance())
              aManager.ShowAddColorGlyphMember(*layer, aIndex);
          }));
  connect(acDeleteMember, &QAction::triggered, this, command([](TTrueTypeFontManager& aManager, int32_t aIndex) {
            aManager.DeleteSelectedColorGlyphs(aIndex);
          }));
  connect(acMoveUp, &QAction::triggered, this, command([](TTrueTypeFontManager& aManager, int32_t aIndex) {
            aManager.ColorGlyphOrder(aIndex, TOrderAction::oaBringForward);
          }));
  connect(acMoveDown, &QAction::triggered, this, command([](TTrueTypeFontManager& aManager, int32_t aIndex) {
            aManager.ColorGlyphOrder(aIndex, TOrderAction::oaSendBackward);
          }));
  UpdateButtons();
}

// Keeps a pointer to aInfo for later commands, so it must stay alive until another one is set. A
// glyph is taken only when there is a manager, which is why the manager needs no second test
// below.
void TFrameGlyphMembers::SetData(TActiveFormInfo& aInfo) {
  CountSetData();
  fActiveFormInfo = &aInfo;
  TTrueTypeFontManager* manager = aInfo.FontManager();
  fGlyph = manager ? aInfo.SelectedGlyph() : nullptr;
  if (fGlyph)
    fListView->SetGlyph(&manager->FontContainer(), manager->OpenContours(), fGlyph);
  else
    fListView->NoFont();
  UpdateButtons();
}

void TFrameGlyphMembers::StyleChanged() {
  ApplyToolbarStyle(tbMain);
  fListView->StyleChanged();
}

void TFrameGlyphMembers::UpdateButtons() {
  if (!fGlyph) {
    for (QAction* a : {acAddMember, acDeleteMember, acMoveUp, acMoveDown}) a->setEnabled(false);
    setEnabled(false);
    return;
  }
  const TColorGlyphs& layers = fGlyph->ColorGlyphs();
  const TElementSelection& selection = layers.ColorGlyphSelection();
  const int n = layers.Count();
  acAddMember->setEnabled(true);
  acDeleteMember->setEnabled(n > 0 && !selection.Empty());
  // Testing for exactly one entry first also protects Item(0) from an empty selection. With 3
  // layers, a single selected layer 2 can only move down, layer 0 only up and layer 1 both ways.
  const bool one = selection.ItemCount() == 1;
  acMoveUp->setEnabled(one && selection.Item(0).ElementIndex != n - 1);
  acMoveDown->setEnabled(one && selection.Item(0).ElementIndex != 0);
  setEnabled(true);
}

}  // namespace vf
