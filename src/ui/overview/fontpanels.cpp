/*
 * Runs a font's overview, a category tree beside a glyph list, together with the glyph windows
 * opened from it and the dock panel around it. Choosing a category executes it into a result set
 * that the list shows. Changes to the font arrive as events between BeginDispatch and EndDispatch:
 * the handlers gather flags, changed glyphs and the selection to restore, and EndDispatch answers
 * with either a repaint of the changed cells or one rebuild. The controller must be set before
 * Initialize, which starts the listening, and Detach must end it while the font still exists.
 * Questions, errors and saving go through one set of hooks shared by the panels.
 */
#include "ui/overview/fontpanels.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "font/fontcontainer.h"
#include "font/glyphlists.h"
#include "fontdata/namingrules.h"
#include "fontdata/numericlists.h"
#include "foundation/appsettings.h"
#include "foundation/colorhelpers.h"
#include "foundation/format.h"
#include "foundation/garbagecollector.h"
#include "foundation/snippets.h"
#include "foundation/unicodeblocks.h"
#include "layout/opentypefeature.h"
#include "project/clipboardaccess.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "project/vellumforgeproject.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/fontoverviewposition.h"
#include "ui/overview/fontoverviewselection.h"
#include "ui/overview/glyphlistsorter.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/glyphpopupmenu.h"
#include "ui/overview/resultset.h"
#include "ui/overview/searchhelper.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

const TSnippetRec sGlobalProjectSaveChanges{"GlobalProjectSaveChanges",
                                            "Do you want to save changes you made to project \u201c%s\u201d?"};

const TSnippetRec sOverviewDropIntoCell{"FontOverview.DropIntoCell",
                                         "You have to drop the image into a cell in order to import it."};
const TSnippetRec sOverviewTooManyImages{"FontOverview.TooManyImages",
                                         "The number of images exceeds the number of available cells."};
const TSnippetRec sOverviewUnreadableDrop{"FontOverview.UnreadableDrop",
                                          "\u201c%s\u201d is not a file that can be read; nothing was imported."};
const TSnippetRec sOverviewUnsupportedDrop{"FontOverview.UnsupportedDrop",
                                           "Only files can be dropped here; nothing was imported."};

using IE = TFontInvalidateEvent;

// Built on first use and shared by every panel, so replacing the hooks takes effect for panels
// that are already open. Callers test each hook before calling it, since an unset one is a normal
// state.
TFontPanelHooks& PanelHooks() {
  static TFontPanelHooks hooks;
  return hooks;
}

}  // namespace

// ---- TFrameFont ----

TFrameFont::TFrameFont(TDockPanelFont& aPanel) : QWidget(&aPanel), fPanel(aPanel) {
  setObjectName(QStringLiteral("FrameFont"));
  // Files and sample glyphs are dropped on the frame as a whole; dropEvent works out which cell of
  // the list lies under the pointer.
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fSplitter = new QSplitter(Qt::Horizontal, this);
  fSplitter->setObjectName(QStringLiteral("splCategory"));
  fSplitter->setChildrenCollapsible(true);
  fSplitter->setOpaqueResize(true);
  fFrameCategory = new TFrameCategory(fSplitter);
  fFrameCategory->setObjectName(QStringLiteral("FrameCategory1"));
  fFrameCategory->setMinimumWidth(0);
  fGlyphListView = new TGlyphListView(fSplitter);
  fGlyphListView->setObjectName(QStringLiteral("GlyphListView"));
  fSplitter->addWidget(fFrameCategory);
  fSplitter->addWidget(fGlyphListView);
  fSplitter->setStretchFactor(0, 0);
  fSplitter->setStretchFactor(1, 1);
  layout->addWidget(fSplitter);

  fFrameCategory->SetOwnerFrame(this);
  // Path of a category choice: the tree reports it here, CategoryChanged passes it to
  // ShowCategory, and that fills the list.
  fFrameCategory->OnCatChange = [this](TFrameCategory&, TAbstractCategory& aCategory) { CategoryChanged(aCategory); };
  fFrameCategory->DragFontFiles = [this](TObjectEx*, const std::vector<std::string>& aFiles) {
    // Tested when the files arrive and not when the callback is wired, because the handler may be
    // set long after construction.
    if (fDragFontFiles) fDragFontFiles(aFiles);
  };
  fFrameCategory->OnCategoryPopupInit = [](TFrameCategory&, TAbstractCategory& aCategory, TCategoryPopupAction aAction,
                                           bool& aEnabled) {
    auto* block = dynamic_cast<TUnicodeBlockCategory*>(&aCategory);
    // Leaves a menu action enabled only when it completes a Unicode block that is not complete
    // yet. For a category of another kind the cast gives null and the action is disabled.
    aEnabled = aAction == TCategoryPopupAction::cpaCompleteCategory && block && !block->Complete();
  };
  // Completing a Unicode block adds its missing characters; adding
  // characters opens the insert characters dialog at the block's first code
  // point.
  fFrameCategory->OnCategoryPopupClick = [this](TFrameCategory&, TAbstractCategory& aCategory,
                                                TCategoryPopupAction aAction) {
    auto* block = dynamic_cast<TUnicodeBlockCategory*>(&aCategory);
    if (!block || !fFontManager) return;
    if (aAction == TCategoryPopupAction::cpaCompleteCategory)
      fFontManager->CompleteUnicodeBlock(block->UnicodeBlock());
    else if (aAction == TCategoryPopupAction::cpaAddCharacters)
      fFontManager->ShowAddCharacter(block->UnicodeBlock().StartCode);
  };
  fGlyphListView->OnSelectionChanged = [this](TGlyphListView&) {
    if (OnGlyphSelectionChanged) OnGlyphSelectionChanged(*this);
  };
  fGlyphListView->OnZoomChanged = [this](TGlyphListView&) { GlyphListZoomChanged(); };
  fGlyphListView->OnKeyAction = [this](TGlyphListView&, int aKey, Qt::KeyboardModifiers aModifiers) {
    return GlyphListKey(aKey, aModifiers);
  };
  fGlyphListView->OnItemDoubleClick = [this](TGlyphListView&, int aItem) {
    TAbstractRowData* data = fGlyphListView->GetRowData(aItem);
    // The limit is tested before the window is asked for, so a double click at kMaxGlyphWindows
    // does nothing. OpenSelectedGlyphs keeps the same limit for the Enter key.
    if (data && data->GlyphContainer() && OnOpenGlyphWindow && fGlyphWindows.size() < size_t{kMaxGlyphWindows})
      OnOpenGlyphWindow(*this, data->GlyphContainer()->fGlyphIndex, 0);
  };
  fGlyphPopup = new TGlyphPopupMenu(*this);
  fGlyphListView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position comes in the coordinates of the scrolled area, so it is mapped through the
  // viewport and not through the list widget.
  connect(fGlyphListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& aPos) { fGlyphPopup->popup(fGlyphListView->viewport()->mapToGlobal(aPos)); });
  // Holds the tree within LimitTreeWidth while the splitter is dragged. What the tree loses or
  // gains is taken from the list, so the sum stays the same: sizes 500 and 700 with a limit of 400
  // become 400 and 800. The limited width is kept in the settings, where Initialize reads it.
  connect(fSplitter, &QSplitter::splitterMoved, this, [this](int, int) {
    QList<int> sizes = fSplitter->sizes();
    if (sizes.size() < 2) return;
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const int limited = LimitTreeWidth(sizes[0], width(), ppi);
    if (limited != sizes[0]) {
      sizes[1] += sizes[0] - limited;
      sizes[0] = limited;
      fSplitter->setSizes(sizes);
    }
    AppSettings().OverviewCategoryWidth = limited;
  });
  // There is no font yet, so this search helper gets a null one; Initialize replaces it with a
  // helper that knows the font.
  fSearchHelper = std::make_unique<TFontOverViewFrmSearchHelper>(
      TSearchOverview{fFrameCategory, fGlyphListView, nullptr});
}

TFrameFont::~TFrameFont() { Detach(); }

// Lets go of all that depends on the font or the controller. It can run more than once, since each
// step leaves its member empty or null: both the panel and the frame's destructor call it.
// Listening ends first, so that taking down the windows and helpers cannot bring in another
// dispatch.
void TFrameFont::Detach() {
  fAvailable = false;
  if (fListenedFont) {
    fListenedFont->RemoveListener(this);
    fListenedFont = nullptr;
  }
  // The glyph windows go first, last opened first, each with its page.
  while (!fGlyphWindows.empty()) {
    // The window leaves the vector before it is deleted, so a GlyphWindowClosed call during its
    // destruction finds nothing to erase and the vector never holds a dead pointer.
    TFrameGlyph* window = fGlyphWindows.back();
    fGlyphWindows.pop_back();
    QWidget* page = window->parentWidget();
    delete (page ? page : static_cast<QWidget*>(window));
  }
  // The helpers work on the list and the font and are dropped while both are still there; the list
  // then gives up its rows, which refer to the font's glyphs.
  fPosition.reset();
  fSelectionHelper.reset();
  fSearchHelper.reset();
  if (fGlyphListView) fGlyphListView->SetResultSet(nullptr);
}

// Null and a window that is already registered are ignored, so each window counts once towards
// kMaxGlyphWindows and is deleted once by Detach.
void TFrameFont::GlyphWindowOpened(TFrameGlyph* aFrameGlyph) {
  if (aFrameGlyph && std::find(fGlyphWindows.begin(), fGlyphWindows.end(), aFrameGlyph) == fGlyphWindows.end())
    fGlyphWindows.push_back(aFrameGlyph);
}

void TFrameFont::GlyphWindowClosed(TFrameGlyph* aFrameGlyph) {
  fGlyphWindows.erase(std::remove(fGlyphWindows.begin(), fGlyphWindows.end(), aFrameGlyph), fGlyphWindows.end());
}

void TFrameFont::CloseGlyphWindowsOfDeletedGlyphs() {
  // Collected first and closed in a second loop, because GlyphWindowClosed erases from
  // fGlyphWindows and would invalidate the iterator of the walk.
  std::vector<TFrameGlyph*> closing;
  for (TFrameGlyph* window : fGlyphWindows)
    if (TControllerGlyph* controller = window->Controller();
        controller && controller->InvalidateEvents().Contains(TGlyphInvalidateEvent::gieGlyphDeleted))
      closing.push_back(window);
  for (TFrameGlyph* window : closing) {
    GlyphWindowClosed(window);
    // The window may be on the stack of this dispatch (a deletion it
    // asked for): it goes once control is back in the event loop, and
    // shows nothing meanwhile.
    QWidget* page = window->parentWidget() ? window->parentWidget() : static_cast<QWidget*>(window);
    page->hide();
    page->deleteLater();
  }
}

void TFrameFont::InvalidateGlyphWindows() {
  ++fDispatchCounts.fGlyphWindowRepaints;
  for (TFrameGlyph* window : fGlyphWindows) window->update();
}

// With a handler set, the owner decides which windows to repaint; without one the frame repaints
// at least its own.
void TFrameFont::UpdateAllGlyphForms() {
  if (OnUpdateAllGlyphForms)
    OnUpdateAllGlyphForms(*this);
  else
    InvalidateGlyphWindows();
}

TScriptLanguageInfo TFrameFont::GetScriptLanguageInfo() {
  TScriptLanguageInfo info;
  if (OnGetScriptLanguageInfo) OnGetScriptLanguageInfo(*this, info);
  return info;
}

int32_t TFrameFont::AlternateIndex() { return OnGetAlternateIndex ? OnGetAlternateIndex(*this) : 0; }

void TFrameFont::ToggleShowMask() {
  if (OnToggleShowMask) OnToggleShowMask(*this);
}

// Gives the tree width to use for a wanted width: at most a third of the frame, at least 100, and
// 0 (collapsed) below half of that minimum. With a frame of 1200 and a scale of one, 450 becomes
// 400, 70 becomes 100, 49 becomes 0 and 300 stays. Both bounds are scaled for the screen's
// resolution.
int TFrameFont::LimitTreeWidth(int aWidth, int aFrameWidth, int aPPI) {
  const int lower = ScaleValueForPPI(100, aPPI);
  const int upper = ScaleValueForPPI(aFrameWidth / 3, aPPI);
  if (aWidth > upper) return upper;
  if (aWidth < lower) return aWidth < lower / 2 ? 0 : lower;
  return aWidth;
}

// Opens windows for the selected glyphs in selection order until kMaxGlyphWindows is reached. With
// room for three windows and five glyphs selected, the first three are opened, numbered 0, 1 and
// 2. The result is the number that had room.
int TFrameFont::OpenSelectedGlyphs() {
  if (!fFontManager || !fSelectionHelper || fGlyphListView->SelectedCount() == 0) return 0;
  fSelectionHelper->SyncNeeded();
  const TSelectedGlyphList& selection = fFontManager->SelectedGlyphList();
  std::vector<int32_t> glyphs;
  // The indexes are copied out before any window opens, so a handler that changes the controller's
  // selection cannot disturb the loop below.
  for (int32_t i = 0; i < selection.Count(); ++i) glyphs.push_back(selection.Items(i));
  // Taken once before the loop, because each opened window may register itself and change the size
  // of fGlyphWindows. The lower bound of 0 keeps the count from turning negative.
  const int room = std::max(0, kMaxGlyphWindows - static_cast<int>(fGlyphWindows.size()));
  const int count = std::min(static_cast<int>(glyphs.size()), room);
  if (OnOpenGlyphWindow)
    for (int i = 0; i < count; ++i) OnOpenGlyphWindow(*this, glyphs[static_cast<size_t>(i)], i);
  return count;
}

// Returns true when the key belongs to the overview, even if nothing could be done for want of a
// controller or helper; false leaves the key to the list.
bool TFrameFont::GlyphListKey(int aKey, Qt::KeyboardModifiers aModifiers) {
  // The keypad flag is removed so that Enter on the numeric keypad, which carries it, counts as a
  // key without modifiers.
  const Qt::KeyboardModifiers modifiers = aModifiers & ~Qt::KeypadModifier;
  if ((aKey == Qt::Key_Return || aKey == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
    OpenSelectedGlyphs();
    return true;
  }
  if (aKey == Qt::Key_Delete && modifiers == Qt::NoModifier) {
    if (fSelectionHelper) fSelectionHelper->Delete();
    return true;
  }
  if (aKey == Qt::Key_P && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier)) {
    if (!fFontManager || !fSelectionHelper) return true;
    fSelectionHelper->SyncNeeded();
    // Shift is passed on as a flag, and the handler decides what it means for the preview text.
    if (OnSetPreviewText)
      OnSetPreviewText(*this, modifiers == Qt::ShiftModifier, fFontManager->SelectedGlyphsPreviewText());
    return true;
  }
  return false;
}

// Answers by marking: the flag is cleared on all glyphs, set on the selected ones, and then each
// glyph is asked whether one of its components is marked. Clearing has to come first, since the
// marks stay set on return and those of an earlier call would otherwise count as selected.
bool TFrameFont::SelectedGlyphsUsedByOthers() {
  if (!fFontManager || !fSelectionHelper) return false;
  fSelectionHelper->SyncNeeded();
  TFontContainer& font = fFontManager->FontContainer();
  const TGlyphContainerFlags marked{TGlyphContainerFlag::gfUsedBy};
  for (int i = 0; i < font.Count(); ++i) font.Items(i)->DoFlagChange({}, marked);
  const TSelectedGlyphList& selection = fFontManager->SelectedGlyphList();
  for (int i = 0; i < selection.Count(); ++i)
    if (font.ValidGlyphId(selection.Items(i))) font.Items(selection.Items(i))->DoFlagChange(marked, {});
  for (int i = 0; i < font.Count(); ++i)
    if (font.Items(i)->ContainsMarkedComponent()) return true;
  return false;
}

// A negative result means that no glyph was chosen; otherwise the list moves to the chosen one.
void TFrameFont::ShowUsedBy() {
  if (!fFontManager || !fSelectionHelper) return;
  fSelectionHelper->SyncNeeded();
  const int32_t chosen = fFontManager->ShowUsedBy(fFontManager->SelectedGlyphList());
  if (chosen >= 0) SelectGlyph(chosen);
}

int TFrameFont::TabImageIndex() const {
  return fFontManager && fFontManager->Project().IsDirty() ? kModifiedFontImageIndex : -1;
}

void TFrameFont::SetSelectionHelper(std::unique_ptr<TFontOverViewFrmSelectionHelper> aHelper) {
  fSelectionHelper = std::move(aHelper);
}

// ---- what the main window's commands read and run ----

namespace {

// A frame without a helper, before Initialize or after Detach, counts as having nothing selected,
// which turns off the commands that depend on a selection.
int OverviewSelectedCount(const TFrameFont& aFrame) {
  return aFrame.SelectionHelper() ? aFrame.SelectionHelper()->Count() : 0;
}

bool OverviewClipboardHas(const char* aMimeType) {
  IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
  return clipboard && clipboard->HasFormat(aMimeType);
}

}  // namespace

bool TFrameFont::AllowCutAndCopyToClipboard() const { return OverviewSelectedCount(*this) > 0; }

// Needs a selection as well as a fitting format, because pasting acts on the selected glyphs.
// Special pasting below accepts glyph data alone.
bool TFrameFont::AllowPasteFromClipboard() const {
  return OverviewSelectedCount(*this) > 0 &&
         (OverviewClipboardHas(kMimeGlyphData) || OverviewClipboardHas(kMimeSVG) ||
          OverviewClipboardHas(kMimeInkscapeSVG) || OverviewClipboardHas(kMimePDF) || OverviewClipboardHas(kMimeEPS));
}

bool TFrameFont::AllowPasteSpecialFromClipboard() const {
  return OverviewSelectedCount(*this) > 0 && OverviewClipboardHas(kMimeGlyphData);
}

bool TFrameFont::AllowAddCompositeGlyphMember() const { return fFontManager && OverviewSelectedCount(*this) > 0; }

void TFrameFont::ShowInsertGlyphs() {
  if (fFontManager) fFontManager->ShowInsertGlyphs();
}

void TFrameFont::ShowAddCharacter(int32_t aCodepoint) {
  if (fFontManager) fFontManager->ShowAddCharacter(aCodepoint);
}

void TFrameFont::AddCompositeGlyphMember() {
  if (fFontManager && OverviewSelectedCount(*this) > 0) fFontManager->ShowAddCompositeGlyphMember();
}

namespace {

// Walks the list's items (all of them shown, in display order) from one end
// (aStep 1: the first, -1: the last).
int32_t OverviewNeighbourGlyph(const TFrameFont& aFrame, const TGlyphListView& aList, int32_t aIndex, int aStep) {
  // A glyph can have several rows, so after finding the glyph the inner loop skips further rows of
  // the same one. With rows for glyphs 5, 5, 7 and 9, the next after 5 is 7 and the one before 7
  // is 5. Before 5 there is none: the frame beeps and 5 itself is returned.
  const int count = aList.ItemCount();
  for (int i = aStep > 0 ? 0 : count - 1; i >= 0 && i < count; i += aStep) {
    const TRow* row = aList.Row(i);
    if (!row || row->GlyphIndex() != aIndex) continue;
    for (int next = i + aStep; next >= 0 && next < count; next += aStep)
      if (const TRow* other = aList.Row(next); other && other->GlyphIndex() != aIndex) return other->GlyphIndex();
    if (aFrame.OnBeep)
      aFrame.OnBeep(aFrame);
    else
      QApplication::beep();
    return aIndex;
  }
  // The list does not show this glyph, for instance because another category is chosen, so the
  // step is taken by glyph index: 12 gives 13 or 11.
  return aIndex + aStep;
}

}  // namespace

int32_t TFrameFont::NextGlyph(int32_t aIndex) const {
  return OverviewNeighbourGlyph(*this, *fGlyphListView, aIndex, 1);
}

int32_t TFrameFont::PreviousGlyph(int32_t aIndex) const {
  return OverviewNeighbourGlyph(*this, *fGlyphListView, aIndex, -1);
}

// Goes by the glyph's index in the font, as IsLastGlyph does, and not by the order of the list
// that NextGlyph and PreviousGlyph follow.
bool TFrameFont::IsFirstGlyph(int32_t aIndex) const { return aIndex <= 0; }

bool TFrameFont::IsLastGlyph(int32_t aIndex) const {
  return !fFontManager || aIndex >= fFontManager->FontContainer().Count() - 1;
}

void TFrameFont::PerformUndo(int aCount) {
  if (fFontManager) fFontManager->PerformUndo(aCount);
}

void TFrameFont::PerformRedo(int aCount) {
  if (fFontManager) fFontManager->PerformRedo(aCount);
}

bool TFrameFont::GlyphListDragging() const { return fGlyphListView && fGlyphListView->IsDragging(); }

// Prefers the focused item, but only while it is selected, since the focus can rest on an item
// outside the selection; otherwise the first selected item stands for the whole. Null when nothing
// is selected.
TGlyphContainer* TFrameFont::GetBestSelectedGlyph() const {
  if (!fGlyphListView || fGlyphListView->SelectedCount() == 0) return nullptr;
  const int focused = fGlyphListView->FocusedItem();
  const int item = fGlyphListView->Selected(focused) ? focused : fGlyphListView->FirstSelected();
  TAbstractRowData* data = fGlyphListView->GetRowData(item);
  return data ? data->GlyphContainer() : nullptr;
}

TGlyphContainer* TFrameFont::GetSingleSelectedGlyph() const {
  if (!fGlyphListView || fGlyphListView->SelectedCount() != 1) return nullptr;
  TAbstractRowData* data = fGlyphListView->GetRowData(fGlyphListView->FirstSelected());
  return data ? data->GlyphContainer() : nullptr;
}

void TFrameFont::Find(const std::string& aQuery, TSearchFields aFields, TSearchFlags aFlags, TSearchScope aScope,
                      TSearchPerformAction aAction) {
  if (fSearchHelper) fSearchHelper->Find(aQuery, aFields, aFlags, aScope, aAction);
}

void TFrameFont::ApplyOverviewSettings() {
  TGlyphListView& list = *fGlyphListView;
  const TAppSettings& settings = AppSettings();
  // The setters run inside one update bracket, so the list does not have to refresh after each of
  // them.
  list.BeginUpdate();
  list.StyleChanged();
  list.SetGridZoomFactor(settings.OverviewGridZoom);
  list.SetFontZoomFactor(settings.OverviewFontZoom);
  list.SetSampleFont(settings.OverviewSampleFont);
  list.SetShowSamples(settings.OverviewShowSample);
  list.SetAutoCaption(settings.GlyphCaptionAuto);
  // The settings reader keeps both within their enumerations.
  list.SetCaptionType(static_cast<TGlyphCaptionType>(settings.GlyphCaptionType));
  list.SetGlyphDrawMode(static_cast<TGlyphDrawMode>(settings.GlyphDrawMode));
  list.SetFilledOutlines(true);
  list.SetGlyphOutlineMode(settings.GlyphOutlineFillMode != 0 ? TGlyphOutlineMode::gomFMX_Alternate
                                                              : TGlyphOutlineMode::gomFMX_Winding);
  // The list can be set up before a controller is there; it then keeps its own value for open
  // contours.
  if (fFontManager) list.SetOpenContours(fFontManager->OpenContours());
  list.EndUpdate();
}

// The zoom is kept in the application's settings and not per frame. It is written before the event
// goes out, so that an overview refreshed by the handler reads the new factors in
// ApplyOverviewSettings.
void TFrameFont::GlyphListZoomChanged() {
  AppSettings().OverviewGridZoom = fGlyphListView->GridZoomFactor();
  AppSettings().OverviewFontZoom = fGlyphListView->FontZoomFactor();
  if (OnUpdateAllOverviewForms) OnUpdateAllOverviewForms(*this);
}

void TFrameFont::CategoryChanged(TAbstractCategory& aCategory) { ShowCategory(aCategory, nullptr); }

// Fills the list with a category's rows. aExecuted may bring rows that are already computed; when
// it is null or empty the category is executed here. A category without cfExecutable leaves the
// list as it is.
void TFrameFont::ShowCategory(TAbstractCategory& aCategory, std::unique_ptr<TResultSet> aExecuted) {
  // A new result set makes the sorter refresh for ieGlyphs needless, so a call from within a
  // dispatch takes that work away from EndDispatch.
  fInvalidateEvents.Exclude(IE::ieGlyphs);
  if (!aCategory.HasFlag(cfExecutable) || !fFontManager) return;
  auto set = aExecuted ? std::move(aExecuted) : std::make_unique<TResultSet>();
  const bool execute = set->Count() == 0;
  fGlyphListView->BeginUpdate();
  try {
    // If executing throws, the new set has not been handed over yet: the list keeps its old rows
    // and fShownCategory still names their category.
    if (execute) aCategory.Execute(*set, fFontManager->FontContainer());
    fGlyphListView->SetResultSet(std::move(set));
    fShownCategory = &aCategory;
    // Remembered so that EndDispatch can tell whether the list still shows this very set. A set
    // put in by other means, such as a search, has another generation.
    fShownGeneration = fGlyphListView->ResultSetGeneration();
  } catch (...) {
    // Closes the update bracket before the exception goes on; left open, the list would stay in
    // its updating state.
    fGlyphListView->EndUpdate();
    throw;
  }
  fGlyphListView->EndUpdate();
  // In a dispatch the helper restores the selection after the rebuild, so neither the first item
  // is selected nor the layer switched. Only a choice made outside a dispatch does that.
  if (fInDispatch) return;
  fGlyphListView->SelectFirst();
  if (auto* master = dynamic_cast<TMasterCategory*>(&aCategory); master && master->FontMaster() && OnLayerChanged) {
    TBaseLayerInstance layer;
    layer.SetLayer(master->FontMaster());
    OnLayerChanged(*this, layer);
  }
}

// ---- container events: collected during the dispatch, applied at its end

void TFrameFont::BeginDispatch(TFontContainerEventManager&) {
  // Marks the dispatch for ShowCategory and clears what the last one collected; flags left over
  // would cause a needless rebuild, and glyphs left over may no longer exist.
  fInDispatch = true;
  fInvalidateEvents = {};
  fChangedGlyphs.clear();
}

void TFrameFont::FontChanged(TFontContainerEventManager&, TFontChangeStates aStates) {
  using S = TFontChangeState;
  fInvalidateEvents |= TFontInvalidateEvents{IE::ieFont, IE::ieGlyphs, IE::ieMenuItems};
  if (aStates.Contains(S::fsOptions) || aStates.Contains(S::fsSettings)) fInvalidateEvents.Include(IE::ieCaption);
  // A change of any of these states can alter which categories exist or what they hold, so the
  // whole tree is recalculated. A change of the axes alone is not among them.
  for (S state : {S::fsSettings, S::fsEncoding, S::fsOpenTypeFeatures, S::fsOptions, S::fsValidation, S::fsMasters})
    if (aStates.Contains(state)) fInvalidateEvents.Include(IE::ieCategoriesFull);
  // The selected and the shown layer may refer to a master that has changed or gone, so both are
  // set again from the font's own instance at once, without waiting for EndDispatch.
  if ((aStates.Contains(S::fsMasters) || aStates.Contains(S::fsAxes)) && fFontManager) {
    const TBaseLayerInstance& layer = fFontManager->FontContainer().LayerInstance();
    fFontManager->SelectedLayerInstance().Assign(layer);
    fGlyphListView->SetLayerInstance(layer);
    fGlyphListView->Repaint();
  }
}

void TFrameFont::GlyphsInserted(TFontContainerEventManager&, const TGlyphContainerList& aGlyphs) {
  fInvalidateEvents |= TFontInvalidateEvents{IE::ieCategoriesFull, IE::ieGlyphSelection, IE::iePosition};
  // The inserted glyphs become the selection that is restored after the rebuild. The helper keeps
  // its first store, so this one holds against the general Store(true) in EndDispatch.
  if (fSelectionHelper) fSelectionHelper->Store(std::vector<TGlyphContainer*>(aGlyphs.begin(), aGlyphs.end()));
  if (fPosition) fPosition->Store(true);
}

void TFrameFont::GlyphsChanged(TFontContainerEventManager&, const TGlyphContainerList& aGlyphs) {
  // A glyph reported twice in one dispatch appears twice here. The pointers are used only for an
  // update in place, which a deletion in the same dispatch rules out through ieCategoriesFull.
  fChangedGlyphs.insert(fChangedGlyphs.end(), aGlyphs.begin(), aGlyphs.end());
  fInvalidateEvents |=
      TFontInvalidateEvents{IE::ieGlyphs, IE::ieGlyphsChange, IE::ieMenuItems, IE::ieCategoriesOutlines, IE::iePosition};
  if (fPosition) fPosition->Store(false);
}

void TFrameFont::GlyphsDeleted(TFontContainerEventManager&, const TGlyphContainerList&) {
  fInvalidateEvents |= TFontInvalidateEvents{IE::ieGlyphsChange, IE::ieCategoriesFull, IE::iePosition};
  // An empty selection is stored on purpose: the general store in EndDispatch would otherwise pick
  // up rows whose glyphs are gone.
  if (fSelectionHelper) fSelectionHelper->StoreEmpty();
  if (fPosition) fPosition->Store(false);
}

void TFrameFont::GlyphPropertiesChanged(TFontContainerEventManager&, const TGlyphContainerList&) {
  fInvalidateEvents |= TFontInvalidateEvents{IE::ieGlyphs, IE::ieCategoriesFull, IE::ieMenuItems, IE::iePosition};
  if (fPosition) fPosition->Store(false);
}

void TFrameFont::GlyphOutlineSelectionChanged(TFontContainerEventManager&, const TGlyphContainerList&) {
  fInvalidateEvents.Include(IE::ieElementSelection);
}

void TFrameFont::GlyphSyncSelection(TFontContainerEventManager&) {
  fInvalidateEvents.Include(IE::ieGlyphSelection);
  // Here the selection goes the other way, from the controller to the list; the list takes it over
  // when the rebuild restores the stored glyphs.
  if (fSelectionHelper) fSelectionHelper->ReverseSync();
}

void TFrameFont::EndDispatch(TFontContainerEventManager&) {
  // Resets the flag on every way out, exceptions included. It is declared before the update
  // bracket's guard and so destroyed after it: EndUpdate still runs with fInDispatch set, and a
  // category shown from there does not select its first item.
  struct TDispatchEnd {
    bool& fFlag;
    ~TDispatchEnd() { fFlag = false; }
  } dispatchEnd{fInDispatch};
  if (!fFontManager || !fSelectionHelper) return;
  // Comes before the repaint, so that a window whose glyph was deleted is hidden and out of the
  // vector and is not asked to draw.
  CloseGlyphWindowsOfDeletedGlyphs();
  // Any dispatch that changed glyphs repaints the glyph windows, whatever
  // else it changed.
  if (fInvalidateEvents.Contains(IE::ieGlyphsChange)) InvalidateGlyphWindows();
  if (fInvalidateEvents.Empty()) return;
  if (fInvalidateEvents == TFontInvalidateEvents{IE::ieGlyphSelection} && OnGlyphSelectionChanged) OnGlyphSelectionChanged(*this);
  // A change of selected outline elements alone touches no row, so it is reported without a
  // rebuild. Together with other events it falls through to the work below.
  if (fInvalidateEvents == TFontInvalidateEvents{IE::ieElementSelection}) {
    if (OnElementSelectionChanged) OnElementSelectionChanged(*this);
    return;
  }
  TGlyphListView& list = *fGlyphListView;
  // Read before anything can change the rows, because a rebuild may scroll the list; it is set
  // again once the selection is restored.
  const int offset = list.VerticalOffset();
  // Glyphs that changed and nothing else: when the shown category keeps its
  // rows, the list stays as it is and only their cells are drawn again.
  bool inPlace = OutlineChangeMayStayInPlace();
  // The bracket opens as late as possible, and once at most: an update in place does without it.
  // The selection is stored on opening, which has to happen while the old rows are still in the
  // list.
  bool inBracket = false;
  const auto beginRebuild = [&] {
    if (inBracket) return;
    inBracket = true;
    list.BeginUpdate();
    fSelectionHelper->Store(true);
  };
  // Refers to the flag and does not copy it, so it closes the bracket whenever it was opened by
  // then, on early returns and exceptions too.
  struct TBracketEnd {
    TGlyphListView& fList;
    bool& fOpen;
    ~TBracketEnd() {
      if (fOpen) fList.EndUpdate();
    }
  } bracketEnd{list, inBracket};
  // Added only after OutlineChangeMayStayInPlace has decided. That test does not allow this flag,
  // so setting it earlier would force a rebuild on every dispatch.
  fInvalidateEvents.Include(IE::ieGlyphSelection);
  if (!inPlace) beginRebuild();
  TFontContainer& font = fFontManager->FontContainer();
  // The full recalculation covers the one for outlines, so when both flags are set only the full
  // one runs.
  if (fInvalidateEvents.Contains(IE::ieCategoriesFull)) {
    ++fDispatchCounts.fFullRecalculations;
    fFrameCategory->RecalculateCategories(font, true);
  } else if (fInvalidateEvents.Contains(IE::ieCategoriesOutlines)) {
    ++fDispatchCounts.fOutlineRecalculations;
    if (!inPlace) {
      fFrameCategory->RecalculateCategories(font, false);
    } else if (TAbstractCategory* shown =
                   fFrameCategory->RecalculateCategoriesForChangedGlyphs(font, fChangedGlyphs, beginRebuild)) {
      // The recalculation executes the shown category again; the list keeps
      // its rows when that gives the same ones, which the category may know
      // without executing.
      auto* executable = dynamic_cast<TExecutableCategory*>(shown);
      // Three conditions let the list skip executing the category: it is the one shown last, the
      // list still holds the set it gave, and the category itself vouches that these glyphs do not
      // alter its rows.
      if (executable && shown == fShownCategory && fShownGeneration == list.ResultSetGeneration() &&
          executable->KeepsRowsAfterChangeOf(fChangedGlyphs)) {
        FinishOutlineChangeInPlace();
        return;
      }
      auto set = std::make_unique<TResultSet>();
      if (shown->HasFlag(cfExecutable)) shown->Execute(*set, font);
      // A category that cannot be executed has no rows to compare, and equal rows leave nothing to
      // exchange; either way repainting the changed cells is enough.
      if (!shown->HasFlag(cfExecutable) || SameRows(*set, list.ResultSet())) {
        if (set->Count() > 0) TGarbageCollector::Collect(std::move(set));
        FinishOutlineChangeInPlace();
        return;
      }
      // The order matters: the bracket stores the selection from the old rows before ShowCategory
      // replaces them. The rows just computed are handed over so that the category need not run a
      // second time.
      beginRebuild();
      ShowCategory(*shown, std::move(set));
    } else {
      inPlace = false;
    }
  }
  // Does nothing when the bracket is already open. It is needed for an update that began in place
  // but got no shown category back.
  beginRebuild();
  {
    // The steps build on one another: the sorter is refreshed before the rows are built, the
    // selection needs the new rows, the offset follows because restoring the selection may scroll,
    // and listeners are told once the list is complete.
    if (fInvalidateEvents.Contains(IE::ieGlyphs)) list.Sorter().Refresh();
    list.Rebuild();
    ++fDispatchCounts.fRebuilds;
    fSelectionHelper->Restore();
    list.SetVerticalOffset(offset);
    TModelChanges changes;
    if (fInvalidateEvents.Contains(IE::ieFont)) changes.Include(TModelChange::mcFontProperties);
    if (fInvalidateEvents.Contains(IE::ieMenuItems)) changes.Include(TModelChange::mcGlyph);
    if (!changes.Empty() && OnFontChanged) OnFontChanged(*this, changes);
    if (fInvalidateEvents.Contains(IE::ieCaption)) InvalidateCaption();
    if (fInvalidateEvents.Contains(IE::iePosition) && fPosition) fPosition->Restore();
  }
}

// Tells whether this dispatch changed outlines and nothing that could add, remove or move rows.
// For example, ieGlyphs with ieCategoriesOutlines and iePosition qualifies, while the same with
// ieCategoriesFull does not. It must be asked before EndDispatch adds ieGlyphSelection.
bool TFrameFont::OutlineChangeMayStayInPlace() const {
  const TFontInvalidateEvents allowed{IE::ieGlyphs,           IE::ieGlyphsChange, IE::ieMenuItems,
                                      IE::ieCategoriesOutlines, IE::iePosition,   IE::ieElementSelection};
  if (fChangedGlyphs.empty() || !fInvalidateEvents.Contains(IE::ieCategoriesOutlines) ||
      !(fInvalidateEvents - allowed).Empty())
    return false;
  // An order or grouping that follows the metrics can move the changed glyphs.
  const TGlyphListViewSorter& sorter = fGlyphListView->Sorter();
  const TSortColumn sort = sorter.SortColumn();
  const TGroupColumn group = sorter.GroupColumn();
  // Index, code point and name do not depend on the outline, so sorted by these the rows keep
  // their places.
  if (sort != TSortColumn::scGlyphIndex && sort != TSortColumn::scCodePoint && sort != TSortColumn::scGlyphName)
    return false;
  if (group != TGroupColumn::gcNone && group != TGroupColumn::gcDefaultGroup) return false;
  // The exact type is compared, because a derived comparer could order by something that follows
  // the outline. The null test comes first, as typeid of a dereferenced null pointer throws.
  return sorter.Comparer() && typeid(*sorter.Comparer()) == typeid(TGlyphListViewSortComparer);
}

// Compares two sets by content: caption, groups, and then the rows one by one in order. The same
// glyphs in another order count as different, since the list would have to move its cells. Without
// a shown set the answer is false, which leads to a rebuild.
bool TFrameFont::SameRows(const TResultSet& aSet, const TResultSet* aShown) {
  if (!aShown || aSet.Count() != aShown->Count() || aSet.Caption() != aShown->Caption()) return false;
  const auto& groups = aSet.Groups().Captions();
  const auto& shownGroups = aShown->Groups().Captions();
  if (groups.size() != shownGroups.size()) return false;
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].Id != shownGroups[i].Id || groups[i].Caption != shownGroups[i].Caption) return false;
  for (int i = 0; i < aSet.Count(); ++i) {
    const TRow& a = *aSet.Rows()[static_cast<size_t>(i)];
    const TRow& b = *aShown->Rows()[static_cast<size_t>(i)];
    const TAbstractRowData& da = a.RowData();
    const TAbstractRowData& db = b.RowData();
    // The type is compared too, because a row for a glyph and a row for a character may point at
    // the same glyph and still be drawn differently.
    if (a.GroupId() != b.GroupId() || da.GlyphContainer() != db.GlyphContainer() ||
        da.GetCharacterContainer() != db.GetCharacterContainer() || da.GetId() != db.GetId() ||
        typeid(da) != typeid(db))
      return false;
  }
  return true;
}

// Ends a dispatch without a rebuild. It passes on the glyph change and restores the position as
// EndDispatch does, but needs no selection restore because the rows, and with them the selection,
// were left alone.
void TFrameFont::FinishOutlineChangeInPlace() {
  ++fDispatchCounts.fInPlaceUpdates;
  fGlyphListView->RepaintGlyphs(fChangedGlyphs);
  TModelChanges changes;
  if (fInvalidateEvents.Contains(IE::ieMenuItems)) changes.Include(TModelChange::mcGlyph);
  if (!changes.Empty() && OnFontChanged) OnFontChanged(*this, changes);
  if (fInvalidateEvents.Contains(IE::iePosition) && fPosition) fPosition->Restore();
}

std::string TFrameFont::FontDisplayName() const {
  if (!fFontManager) return {};
  const std::string name = fFontManager->FontContainer().GetDisplayName();
  // A font without a display name is shown under its project's name; TabCaption builds on this and
  // adds a star while there are unsaved changes.
  return name.empty() ? fFontManager->Project().Name() : name;
}

std::string TFrameFont::TabCaption() const {
  std::string caption = FontDisplayName();
  if (fFontManager && fFontManager->Project().IsDirty()) caption += " *";
  return caption;
}

// Connects the frame to its controller's font; without a controller it does nothing. The helpers
// are created before the listener is added, because EndDispatch returns early without a selection
// helper. The categories are calculated last, when the list knows the font it is to show.
void TFrameFont::Initialize() {
  if (!fFontManager) return;
  TFontContainer& font = fFontManager->FontContainer();
  const int stored = AppSettings().OverviewCategoryWidth;
  const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  // A stored width below 250, including the 0 of a collapsed tree, opens at 250 scaled to the
  // screen: 180 gives 250 at a scale of one, while 320 is used as stored.
  const int treeWidth = stored < 250 ? ScaleValueForPPI(250, ppi) : stored;
  fSplitter->setSizes({treeWidth, std::max(1, width() - treeWidth)});
  ApplyOverviewSettings();
  // A helper that was set through SetSelectionHelper is kept; the other two helpers are made anew
  // for the current font.
  if (!fSelectionHelper)
    fSelectionHelper = std::make_unique<TFontOverViewFrmSelectionHelper>(fFrameCategory, fFontManager, fGlyphListView);
  fPosition = std::make_unique<TFontOverViewFrmPositionHelper>(*fGlyphListView);
  fSearchHelper = std::make_unique<TFontOverViewFrmSearchHelper>(TSearchOverview{fFrameCategory, fGlyphListView, &font});
  fAvailable = true;
  InvalidateCaption();
  // Calling Initialize again for the same font must not register a second time, or each event
  // would arrive twice. When the font has changed, the old one is left before the new one is
  // joined.
  if (fListenedFont != &font) {
    if (fListenedFont) fListenedFont->RemoveListener(this);
    font.AddListener(this);
    fListenedFont = &font;
  }
  fGlyphListView->AssignFont(&font);
  fFrameCategory->Initialize();
  fFrameCategory->RecalculateCategories(font, true);
}

void TFrameFont::UpdateTheOverview() {
  if (!fFontManager) return;
  ApplyOverviewSettings();
  fFrameCategory->StyleChanged();
}

void TFrameFont::InvalidateCaption() {
  if (OnCaptionChanged) OnCaptionChanged(*this);
}

void TFrameFont::InvalidateFontModified() { InvalidateCaption(); }

void TFrameFont::UpdateLayer(const TBaseLayerInstance& aLayer) {
  if (!fFontManager) return;
  TBaseLayerInstance& shown = fFontManager->FontContainer().LayerInstance();
  // The caller may pass the font's own instance; it then needs no assignment to itself, but the
  // list is still updated and repainted.
  if (&shown != &aLayer) shown.Assign(aLayer);
  fGlyphListView->SetLayerInstance(aLayer);
  fGlyphListView->Repaint();
}

void TFrameFont::UpdateTupleEx(const TVarTuple& aTuple) {
  if (!fFontManager) return;
  TBaseLayerInstance& shown = fFontManager->FontContainer().LayerInstance();
  // An unchanged location returns before the repaint, so repeated calls with the same tuple cost
  // little.
  if (shown.Layer() && shown.Layer()->GetTuple().Equals(aTuple)) return;
  shown.SetInstance(aTuple);
  fGlyphListView->SetLayerInstance(shown);
  fGlyphListView->Repaint();
}

void TFrameFont::SelectGlyph(int32_t aIndex) {
  if (!fFontManager || aIndex < 0 || aIndex >= fFontManager->FontContainer().Count()) return;
  // Glyph 17 is looked up as #17, by index and over the whole font, so that a glyph outside the
  // shown category can be found too.
  Find("#" + std::to_string(aIndex), sfiGlyphIndex, sflQueryChanged, TSearchScope::sscGlobal,
       TSearchPerformAction::spaFindFirst);
  // The panels and commands read the controller's selection.
  if (fSelectionHelper) fSelectionHelper->SyncNeeded();
}

// Asks about unsaved changes and tells whether the panel may close. Yes closes only if saving
// succeeds, No closes without saving, and Cancel keeps the panel open. With aForce there is no
// Cancel button and the panel closes whatever the answer or the result of saving.
bool TFrameFont::CheckFormClose(bool aForce) {
  bool close = true;
  if (fFontManager && fFontManager->Project().IsDirty()) {
    TVellumforgeProject& project = fFontManager->Project();
    std::string name = project.Name();
    // A project made from a font is asked about without the file extension: Sample.ttf becomes
    // Sample.
    if (project.State() == TVXProjectState::psProjectFromFont) name = std::filesystem::path(name).stem().string();
    const std::string question = FormatSnippet(sGlobalProjectSaveChanges, {name});
    const TMsgDlgButtons buttons = aForce ? TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}
                                          : TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
    // Without a question hook the answer counts as No, so closing goes on without saving.
    const TMsgDlgBtn answer = PanelHooks().fAsk ? PanelHooks().fAsk(question, buttons) : TMsgDlgBtn::mbNo;
    if (answer == TMsgDlgBtn::mbYes)
      close = PanelHooks().fSaveToProject ? PanelHooks().fSaveToProject(*this, false) : false;
    else
      close = answer == TMsgDlgBtn::mbNo;
    if (aForce) close = true;
  }
  if (close) fAvailable = false;
  return close;
}

namespace {

// A file name is put into the snippet's placeholder; without one the text is shown as it stands,
// so a snippet with a placeholder has to be given a name.
void OverviewDropError(const TSnippetRec& aSnippet, const std::string& aFileName = {}) {
  const std::string text = aFileName.empty() ? GetSnippetText(aSnippet) : FormatSnippet(aSnippet, {aFileName});
  if (PanelHooks().fError) PanelHooks().fError(text);
}

bool OverviewOpensFile(const std::string& aFileName) {
  return IsSupportedFontFile(aFileName) || TTrueTypeFontManager::IsProjectFileName(aFileName);
}

// A regular file that opens for reading.
bool OverviewReadableFile(const std::string& aFileName) {
  std::error_code error;
  // The overload with an error code turns a missing or inaccessible path into false, where the
  // other one would throw.
  if (!std::filesystem::is_regular_file(aFileName, error)) return false;
  std::ifstream in(aFileName, std::ios::binary);
  return in.good();
}

}  // namespace

// Whatever is not a font or project file is treated as an image for the cells from aItem on. A
// problem with the images returns early, so fonts dropped along with them are not opened either.
// Returns true only when images were imported.
bool TFrameFont::DropFiles(const std::vector<std::string>& aFiles, int aItem) {
  std::vector<std::string> fonts, images;
  for (const std::string& file : aFiles) (OverviewOpensFile(file) ? fonts : images).push_back(file);
  bool imported = false;
  if (!images.empty()) {
    // All images are checked before the selection is touched, so one unreadable file among several
    // stops the drop with nothing changed.
    for (const std::string& file : images)
      if (!OverviewReadableFile(file)) {
        OverviewDropError(sOverviewUnreadableDrop, file);
        return false;
      }
    TGlyphListView& list = *fGlyphListView;
    if (aItem < 0 || aItem >= list.ItemCount() || !fSelectionHelper) {
      OverviewDropError(sOverviewDropIntoCell);
      return false;
    }
    std::vector<int32_t> indexes;
    list.BeginUpdate();
    list.ClearSelection();
    // Each image takes one item, starting at the cell under the pointer. Three images dropped on
    // item 8 of a list of ten find only items 8 and 9, so the drop is refused below, with those
    // two left selected.
    for (int item = aItem; item < list.ItemCount() && indexes.size() < images.size(); ++item) {
      list.SetSelected(item, true);
      indexes.push_back(list.Row(item)->GlyphIndex());
    }
    list.EndUpdate();
    if (indexes.size() != images.size()) {
      OverviewDropError(sOverviewTooManyImages);
      return false;
    }
    imported = fSelectionHelper->ImportFromFiles(indexes, images);
  }
  // Fonts are opened only if no image was imported, so one drop does one of the two.
  if (!imported && !fonts.empty() && fDragFontFiles) fDragFontFiles(fonts);
  return imported;
}

bool TFrameFont::DropSampleGlyph(TGlyphContainer& aSample, int aItem) {
  TAbstractRowData* data = fGlyphListView->GetRowData(aItem);
  TGlyphLayerMaster* source = aSample.Layers().DefaultMaster();
  if (!fFontManager || !data || !data->GlyphContainer() || !source) return false;
  TGlyphContainer& target = *data->GlyphContainer();
  // The target's layer at the location the overview shows; a location
  // between masters gets an interpolated layer, freed right after.
  TLayerInstance layer(target.Layers(), fFontManager->FontContainer().LayerInstance().Layer());
  auto* master = dynamic_cast<TGlyphLayerMaster*>(&layer.Layer());
  // An interpolated layer belongs to the temporary instance and would vanish with it, contours and
  // all. The sample is therefore taken only where the overview shows a real master of the target.
  if (layer.OwnsLayer() || !master) return false;
  fFontManager->ReplaceContoursInGlyph(master, source, "Drag Sample");
  return true;
}

void TFrameFont::dragEnterEvent(QDragEnterEvent* aEvent) {
  // Always a copy; what cannot be used is told on the drop.
  aEvent->setDropAction(Qt::CopyAction);
  aEvent->accept();
}

void TFrameFont::dropEvent(QDropEvent* aEvent) {
  QWidget* viewport = fGlyphListView->viewport();
  // The event's position is relative to the frame, while cells are found in viewport coordinates,
  // which differ by the width of the tree and the splitter.
  const QPoint at = viewport->mapFrom(this, aEvent->position().toPoint());
  // The source is an object only for a drag from within the application, which is how a sample
  // glyph is told from files. This branch accepts the drop even when it misses a cell, so it is
  // never taken for a file drop.
  if (auto* sample = qobject_cast<TSampleGlyphListView*>(aEvent->source())) {
    aEvent->setDropAction(Qt::CopyAction);
    aEvent->accept();
    TAbstractRowData* dragged = sample->GetRowData(sample->FirstSelected());
    if (dragged && dragged->GlyphContainer() && viewport->rect().contains(at))
      DropSampleGlyph(*dragged->GlyphContainer(), fGlyphListView->GetItemAt(at.x(), at.y()));
    return;
  }
  std::vector<std::string> files;
  for (const QUrl& url : aEvent->mimeData()->urls())
    if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
  aEvent->setDropAction(Qt::CopyAction);
  aEvent->accept();
  if (files.empty()) {
    OverviewDropError(sOverviewUnsupportedDrop);
    return;
  }
  // Stays -1 when the drop misses the list, for example on the category tree; DropFiles refuses
  // images for that value.
  int item = -1;
  // Off the cells images cannot go anywhere; fonts still open.
  if (viewport->rect().contains(at)) item = fGlyphListView->GetItemAt(at.x(), at.y());
  DropFiles(files, item);
}

// ---- TDockPanelFont ----

TDockPanelFont::TDockPanelFont(QWidget* aOwner) : QWidget(aOwner) {
  setObjectName(QStringLiteral("DockPanelFont"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

TDockPanelFont::~TDockPanelFont() {
  // The controller may go with the panel's end: the overview lets go first.
  if (fFrameFont) fFrameFont->Detach();
  if (OnDestroy) OnDestroy(*this);
}

// The frame is made on first demand and reused afterwards, so SetFontManager may be called at any
// time. The panel passes its focus on to the frame.
TFrameFont& TDockPanelFont::CreateFrameFont() {
  if (!fFrameFont) {
    fFrameFont = new TFrameFont(*this);
    layout()->addWidget(fFrameFont);
    setFocusProxy(fFrameFont);
  }
  return *fFrameFont;
}

void TDockPanelFont::DestroyFrameFont() {
  if (!fFrameFont) return;
  TFrameFont* frame = fFrameFont;
  // Cleared before the teardown, so that a call arriving meanwhile finds a panel without a frame:
  // FontManager gives null and CanClose gives true.
  fFrameFont = nullptr;
  frame->Detach();
  delete frame;
}

TTrueTypeFontManager* TDockPanelFont::FontManager() const { return fFrameFont ? fFrameFont->fFontManager : nullptr; }

// Only stores the pointer, without taking ownership here; the overview shows the font once
// Initialize is called after it.
void TDockPanelFont::SetFontManager(TTrueTypeFontManager* aManager) { CreateFrameFont().fFontManager = aManager; }

bool TDockPanelFont::CanClose(bool aForce) { return !fFrameFont || fFrameFont->CheckFormClose(aForce); }

void TDockPanelFont::SetHooks(TFontPanelHooks aHooks) { PanelHooks() = std::move(aHooks); }

const TFontPanelHooks& TDockPanelFont::Hooks() { return PanelHooks(); }

// ---- TFontPanels ----

void TFontPanels::Remove(TDockPanelFont* aPanel) {
  // Takes the panel off the list without deleting it; a panel that is not listed changes nothing.
  fItems.erase(std::remove(fItems.begin(), fItems.end(), aPanel), fItems.end());
}

int TFontPanels::IndexOf(const TDockPanelFont* aPanel) const {
  const auto found = std::find(fItems.begin(), fItems.end(), aPanel);
  return found == fItems.end() ? -1 : static_cast<int>(found - fItems.begin());
}

void TFontPanels::UpdateFrameGlyphs() {
  // Panels without a frame are passed over, since the frame is made on demand and can be destroyed
  // before its panel.
  for (TDockPanelFont* panel : fItems)
    if (panel->FrameFont()) panel->FrameFont()->InvalidateGlyphWindows();
}

void TFontPanels::UpdateFrameFonts() {
  for (TDockPanelFont* panel : fItems)
    if (panel->FrameFont()) panel->FrameFont()->UpdateTheOverview();
}

}  // namespace vf
