/*
 * Carries the overview list's selection to the font manager and keeps it across changes to the
 * list. The commands first copy the selected rows' glyph indexes and the font's layer instance
 * into the manager, then call the manager's action, which takes its targets from there. The
 * selecting methods work the other way, on the list alone, inside a bracket that groups their
 * notifications. Store, StoreEmpty and ReverseSync fill a store of glyph pointers that Restore
 * turns back into selected items and then empties.
 */
#include "ui/overview/fontoverviewselection.h"

#include <unordered_set>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "project/clipboardaccess.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "ui/overview/categorycatalogue.h"
#include "ui/overview/categorytree.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Holds back the list's selection notifications until it ends.
class TSelectionBracket {
public:
  explicit TSelectionBracket(TGlyphListView& aList) : fList(aList) { fList.BeginUpdate(); }
  // Runs on every way out of the scope, so each BeginUpdate gets its EndUpdate.
  ~TSelectionBracket() { fList.EndUpdate(); }
  // A copy would call EndUpdate a second time for a single BeginUpdate.
  TSelectionBracket(const TSelectionBracket&) = delete;
  TSelectionBracket& operator=(const TSelectionBracket&) = delete;

private:
  TGlyphListView& fList;
};

// Gives null both for an item without row data and for a row without a glyph, so callers need one
// check only.
TGlyphContainer* GlyphOfItem(const TGlyphListView& aList, int aItem) {
  TAbstractRowData* data = aList.GetRowData(aItem);
  return data ? data->GlyphContainer() : nullptr;
}

}  // namespace

TFontOverViewFrmSelectionHelper::TFontOverViewFrmSelectionHelper(TFrameCategory* aFrameCategory,
                                                                 TTrueTypeFontManager* aFontManager,
                                                                 TGlyphListView* aListView)
    : fFrameCategory(aFrameCategory), fFontManager(aFontManager), fListView(aListView) {}

TFontOverViewFrmSelectionHelper::~TFontOverViewFrmSelectionHelper() = default;

// Reads the list as it stands, without the rebuild that SyncNeeded does.
int TFontOverViewFrmSelectionHelper::Count() const { return fListView ? fListView->SelectedCount() : 0; }

void TFontOverViewFrmSelectionHelper::SyncNeeded() {
  if (!fFontManager || !fListView) return;
  // The rebuild comes before the selection is read, so the item numbers and rows used below belong
  // to the same state of the list.
  fListView->Rebuild();
  TSelectedGlyphList& selected = fFontManager->SelectedGlyphList();
  selected.Clear();
  // Rows without a glyph are passed over, so the manager may end up with fewer entries than
  // Count() reports, or with none.
  for (int item : fListView->SelectedItems())
    if (TGlyphContainer* glyph = GlyphOfItem(*fListView, item)) selected.SetSelected(glyph->GlyphIndex(), true);
  fFontManager->SelectedLayerInstance().Assign(fFontManager->FontContainer().LayerInstance());
}

// True means that the manager's selection was refreshed, not that it holds anything; an empty
// selection still lets the command through.
bool TFontOverViewFrmSelectionHelper::Synced() {
  if (!fFontManager || !fListView) return false;
  SyncNeeded();
  return true;
}

// ---- clipboard

void TFontOverViewFrmSelectionHelper::Cut() {
  if (Synced()) fFontManager->CutSelectedGlyphs();
}

void TFontOverViewFrmSelectionHelper::Copy() {
  if (Synced()) fFontManager->CopySelectedGlyphs();
}

void TFontOverViewFrmSelectionHelper::Paste() {
  IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
  if (!clipboard || !fFontManager || !fListView) return;
  bool glyphs = false, contours = false;
  // The clipboard is only probed here and closed again before the manager pastes. If it cannot be
  // opened, both flags stay false.
  if (clipboard->Open()) {
    glyphs = clipboard->HasFormat(kMimeGlyphData);
    // Glyph data takes precedence: when both formats are present, contours stays false.
    contours = !glyphs && clipboard->HasFormat(kMimeContourData);
    clipboard->Close();
  }
  if (glyphs) {
    SyncNeeded();
    fFontManager->PasteSelectedGlyphs(false);
  } else if (contours) {
    // Contours go into the selected glyphs once the controller pastes
    // contours into a glyph selection; until then they add nothing.
    SyncNeeded();
  } else if (Count() == 1) {
    // An outline from the clipboard's image, PDF, EPS or SVG waits for the
    // controller's clipboard import; the selection is synced for it.
    SyncNeeded();
  }
}

// Accepts glyph data only and differs from Paste in the flag handed to the manager; with other
// content the selection is not even synced.
void TFontOverViewFrmSelectionHelper::PasteSpecial() {
  IClipboardAccess* clipboard = TTrueTypeFontManager::Clipboard();
  if (!clipboard || !fFontManager || !fListView) return;
  bool glyphs = false;
  if (clipboard->Open()) {
    glyphs = clipboard->HasFormat(kMimeGlyphData);
    clipboard->Close();
  }
  if (glyphs) {
    SyncNeeded();
    fFontManager->PasteSelectedGlyphs(true);
  }
}

void TFontOverViewFrmSelectionHelper::Delete() {
  if (Synced()) fFontManager->DeleteSelectedGlyphs();
}

// Fills the manager's character list instead of its glyph list, so it does its own rebuild and
// does not go through SyncNeeded.
void TFontOverViewFrmSelectionHelper::CharacterDelete() {
  if (!fFontManager || !fListView) return;
  fListView->Rebuild();
  TCharacterRange& characters = fFontManager->SelectedCharacterList();
  characters.clear();
  TFontContainer& font = fFontManager->FontContainer();
  for (int item : fListView->SelectedItems()) {
    TAbstractRowData* data = fListView->GetRowData(item);
    if (!data) continue;
    // A row's own character wins over its glyph. If a glyph has two code points, a row with a
    // character adds just that one, while a row with only the glyph adds both, provided the font
    // has a character for each.
    if (TCharacterContainer* character = data->GetCharacterContainer()) {
      characters.push_back(character);
    } else if (TGlyphContainer* glyph = data->GlyphContainer()) {
      for (int32_t codePoint : glyph->CodePoints())
        if (TCharacterContainer* character = font.CharacterByCodepoint(codePoint)) characters.push_back(character);
    }
  }
  fFontManager->DeleteSelectedCharacters();
}

// ---- selection of the list

void TFontOverViewFrmSelectionHelper::SelectAll() {
  if (!fListView) return;
  TSelectionBracket bracket(*fListView);
  for (int i = 0; i < fListView->ItemCount(); ++i) fListView->SetSelected(i, true);
}

void TFontOverViewFrmSelectionHelper::DeselectSelection() {
  if (!fListView) return;
  TSelectionBracket bracket(*fListView);
  fListView->ClearSelection();
}

void TFontOverViewFrmSelectionHelper::Invert() {
  if (!fListView) return;
  TSelectionBracket bracket(*fListView);
  // Each item is read and written in the same step, so it flips exactly once.
  for (int i = 0; i < fListView->ItemCount(); ++i) fListView->SetSelected(i, !fListView->Selected(i));
}

void TFontOverViewFrmSelectionHelper::SelectComposites() {
  if (!fListView) return;
  TSelectionBracket bracket(*fListView);
  for (int i = 0; i < fListView->ItemCount(); ++i) {
    TAbstractRowData* data = fListView->GetRowData(i);
    // Writes every item, so the former selection is replaced, not extended; rows without data end
    // up deselected.
    fListView->SetSelected(i, data && data->MasterOutlineType() == TGlyphType::gtComposite);
  }
}

void TFontOverViewFrmSelectionHelper::SelectTaggedGlyphs(int aTagIndex) {
  if (!fListView) return;
  TSelectionBracket bracket(*fListView);
  for (int i = 0; i < fListView->ItemCount(); ++i) {
    TAbstractRowData* data = fListView->GetRowData(i);
    // The type is tested first because the tag data counts as an index only for ttIndex; an equal
    // number under another tag type must not match.
    fListView->SetSelected(i, data && data->GlyphTagType() == TTagType::ttIndex && data->GlyphTagData() == aTagIndex);
  }
}

void TFontOverViewFrmSelectionHelper::SelectGlyph(TGlyphContainer& aGlyph) {
  if (!fListView) return;
  if (fFrameCategory) {
    TAbstractCategory* glyphs = fFrameCategory->GetGlyphsCategory();
    // The category is switched before the loop walks the items, and only if another one is
    // selected.
    if (glyphs && fFrameCategory->GetSelectedCategory() != glyphs) glyphs->NeedExecute();
  }
  TSelectionBracket bracket(*fListView);
  int first = -1;
  for (int i = 0; i < fListView->ItemCount(); ++i) {
    const bool shows = GlyphOfItem(*fListView, i) == &aGlyph;
    fListView->SetSelected(i, shows);
    // A glyph may show in several items: if 4 and 9 both show it, both are selected and 4 gets the
    // focus. If none does, the selection ends up empty and the focus stays where it was.
    if (shows && first < 0) first = i;
  }
  if (first >= 0) {
    fListView->SetFocusedItem(first);
    fListView->SetAnchorItem(first);
    fListView->ScrollNodeIntoView(first);
  }
}

// ---- commands

void TFontOverViewFrmSelectionHelper::MakeGlyphsEmpty() {
  // The sync happens inside the condition, so the manager's lists are filled before the action
  // reads them. The commands below rely on the same order.
  if (Synced()) fFontManager->ActionGlyphMakeEmpty(TSelectionTarget::stGlyphs);
}

void TFontOverViewFrmSelectionHelper::GlyphsDecompose() {
  if (Synced()) fFontManager->ActionGlyphDecompose(TSelectionTarget::stGlyphs);
}

void TFontOverViewFrmSelectionHelper::CompleteComposites(TCompleteCompositesAction aMode) {
  if (Synced()) fFontManager->CompleteComposites(aMode);
}

void TFontOverViewFrmSelectionHelper::CompositesAutoAttach(bool aActivate) {
  if (Synced()) fFontManager->CompositesAutoAttach(aActivate);
}

void TFontOverViewFrmSelectionHelper::ContoursOperation(TMSIOperation aOperation) {
  // Unlike the neighbouring commands, this one targets all layers, not stGlyphs.
  if (Synced()) fFontManager->ContoursOperation(aOperation, TSelectionTarget::stAllLayers, true);
}

void TFontOverViewFrmSelectionHelper::OptimizeContours() {
  if (Synced()) fFontManager->OptimizeContours();
}

void TFontOverViewFrmSelectionHelper::SelectedGlyphsConvertGlyphOutlines(TBezierCurve aConvertTo) {
  if (Synced()) fFontManager->ActionConvertCurves(aConvertTo, TSelectionTarget::stGlyphs);
}

void TFontOverViewFrmSelectionHelper::CustomFormula() {
  if (Synced()) fFontManager->CustomFormula();
}

void TFontOverViewFrmSelectionHelper::Transform() {
  if (Synced()) fFontManager->Transform();
}

void TFontOverViewFrmSelectionHelper::Colorize() {
  if (Synced()) fFontManager->ActionGlyphColorize();
}

void TFontOverViewFrmSelectionHelper::ColrToMono() {
  if (Synced()) fFontManager->ActionGlyphCOLRtoMono();
}

void TFontOverViewFrmSelectionHelper::ColrToSvg() {
  if (Synced()) fFontManager->ActionGlyphCOLRtoSVG();
}

void TFontOverViewFrmSelectionHelper::Decolorize() {
  if (Synced()) fFontManager->ActionGlyphDecolorize();
}

void TFontOverViewFrmSelectionHelper::CustomTagColor(TAlphaColor aTagColor, TSelectionTarget aTarget) {
  if (Synced()) fFontManager->ActionGlyphTagCustom(aTagColor, aTarget);
}

void TFontOverViewFrmSelectionHelper::Tag(int32_t aTag, bool aToggle, TSelectionTarget aTarget) {
  if (Synced()) fFontManager->ActionGlyphTagIndex(aTag, aToggle, aTarget);
}

void TFontOverViewFrmSelectionHelper::IncludeExports(int32_t aTag) {
  if (Synced()) fFontManager->ActionGlyphExportChange(aTag);
}

void TFontOverViewFrmSelectionHelper::SetType(TGlyphOpenTypeType aType) {
  if (Synced()) fFontManager->ActionGlyphType(aType);
}

void TFontOverViewFrmSelectionHelper::ShowInsertGlyphs() {
  if (Synced()) fFontManager->ShowInsertGlyphs();
}

void TFontOverViewFrmSelectionHelper::AddCompositeGlyphMember() {
  if (Synced()) fFontManager->ShowAddCompositeGlyphMember();
}

void TFontOverViewFrmSelectionHelper::ImportImage() {
  // The count is tested first, so with no item or several selected the list is neither rebuilt nor
  // synced.
  if (Count() == 1 && Synced()) fFontManager->ImportImage();
}

void TFontOverViewFrmSelectionHelper::SetAsMask() {
  if (Synced()) fFontManager->ActionOutlineSetAsMask(TSelectionTarget::stGlyphs);
}

void TFontOverViewFrmSelectionHelper::ClearMask() {
  if (Synced()) fFontManager->ActionOutlineClearMask(TSelectionTarget::stGlyphs);
}

void TFontOverViewFrmSelectionHelper::SwapWithMask() {
  if (Synced()) fFontManager->ActionOutlineSwapWithMask(TSelectionTarget::stGlyphs);
}

// Takes its targets from the caller, not from the list: the given indexes replace the manager's
// selection, the list's own selection stays untouched, and no list is needed.
bool TFontOverViewFrmSelectionHelper::ImportFromFiles(const std::vector<int32_t>& aGlyphIndexes,
                                                      const std::vector<std::string>& aFileNames) {
  if (!fFontManager) return false;
  TSelectedGlyphList& selected = fFontManager->SelectedGlyphList();
  selected.Clear();
  for (int32_t index : aGlyphIndexes) selected.SetSelected(index, true);
  fFontManager->SelectedLayerInstance().Assign(fFontManager->FontContainer().LayerInstance());
  return fFontManager->ActionOutlineImportFromFiles(aFileNames, false, true);
}

// ---- store and restore

void TFontOverViewFrmSelectionHelper::Store(bool aStoreFocused) {
  // The first Store wins until Restore: a nested call must not overwrite the selection saved by
  // the outer one.
  if (fIsStored || !fListView) return;
  fIsStored = true;
  for (int item : fListView->SelectedItems())
    if (TGlyphContainer* glyph = GlyphOfItem(*fListView, item)) fSelectStore.push_back(glyph);
  const int focused = fListView->FocusedItem();
  // The focus is kept only if the focused item is also selected; otherwise Restore falls back to
  // the first selected item.
  fFocusedStore = aStoreFocused && fListView->Selected(focused) ? GlyphOfItem(*fListView, focused) : nullptr;
}

// Adds to the store even if it is already filled: two stored glyphs and three passed give five
// entries. Duplicates do no harm, as Restore puts them into a set.
void TFontOverViewFrmSelectionHelper::Store(const std::vector<TGlyphContainer*>& aGlyphs) {
  fIsStored = true;
  fSelectStore.insert(fSelectStore.end(), aGlyphs.begin(), aGlyphs.end());
}

// Marks an empty selection as stored, so a following Store(bool) is ignored and Restore deselects
// everything unless glyphs are added meanwhile.
void TFontOverViewFrmSelectionHelper::StoreEmpty() { fIsStored = true; }

// Replaces whatever was stored with the manager's selection; the list itself changes only at the
// next Restore.
void TFontOverViewFrmSelectionHelper::ReverseSync() {
  fSelectStore.clear();
  fFocusedStore = nullptr;
  fIsStored = true;
  if (!fFontManager) return;
  TFontContainer& font = fFontManager->FontContainer();
  for (int32_t index : fFontManager->SelectedGlyphList().Indexes())
    if (font.ValidGlyphId(index)) fSelectStore.push_back(font.Items(index));
}

void TFontOverViewFrmSelectionHelper::Restore() {
  if (fListView) {
    // The stored pointers are only compared, never followed, and the set saves a search through
    // the store for each item.
    const std::unordered_set<const TGlyphContainer*> selected(fSelectStore.begin(), fSelectStore.end());
    TSelectionBracket bracket(*fListView);
    int focused = -1;
    for (int i = 0; i < fListView->ItemCount(); ++i) {
      TGlyphContainer* glyph = GlyphOfItem(*fListView, i);
      fListView->SetSelected(i, glyph && selected.count(glyph) > 0);
      if (focused < 0 && fFocusedStore && glyph == fFocusedStore) focused = i;
    }
    // May still be negative if nothing is selected, and is then passed on as it is.
    if (focused < 0) focused = fListView->FirstSelected();
    // Focusing must not scroll: the position helper places the list.
    const int offset = fListView->VerticalOffset();
    fListView->SetFocusedItem(focused);
    fListView->SetVerticalOffset(offset);
    fListView->SetAnchorItem(focused);
  }
  // Emptied even without a list, so that the next Store starts afresh.
  fSelectStore.clear();
  fFocusedStore = nullptr;
  fIsStored = false;
}

}  // namespace vf
