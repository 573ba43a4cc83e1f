/*
 * Store remembers a glyph pointer and a distance instead of an item number, and Restore searches
 * the items anew for that glyph, then clears both the landmark and the focus request for the next
 * round.
 */
#include "ui/overview/fontoverviewposition.h"

#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"

namespace vf {

namespace {

TGlyphContainer* GlyphAtItem(const TGlyphListView& aList, int aItem) {
  TAbstractRowData* data = aList.GetRowData(aItem);
  return data ? data->GlyphContainer() : nullptr;
}

// The item at the view's top-left, else the first item reaching into view.
int TopLeftItem(const TGlyphListView& aList) {
  const int item = aList.GetItemNear(0, 0);
  if (item >= 0) return item;
  for (int i = 0; i < aList.ItemCount(); ++i)
    if (aList.IsItemInView(i, true)) return i;
  return -1;
}

}  // namespace

void TFontOverViewFrmPositionHelper::Store(bool aStoreFocus) {
  // Only ever raised here, so a later Store(false) does not cancel a pending request; Restore
  // does.
  if (aStoreFocus) fFocusStore = true;
  fOffset = 0;
  fStored = nullptr;
  const int start = TopLeftItem(fListView);
  if (start < 0) return;
  int found = -1;
  for (int i = start; i < fListView.ItemCount() && found < 0; ++i)
    if (!fListView.Selected(i)) found = i;
  // Reached without a find only if everything from the start down is selected; this walks upwards,
  // nearest item first.
  for (int i = start - 1; i >= 0 && found < 0; --i)
    if (!fListView.Selected(i)) found = i;
  if (found < 0) return;
  // With the view at 500 and the item's top at 480 this gives 20.
  fOffset = fListView.VerticalOffset() - fListView.GetItemRect(found).top();
  fStored = GlyphAtItem(fListView, found);
}

void TFontOverViewFrmPositionHelper::Restore() {
  if (fStored) {
    for (int i = 0; i < fListView.ItemCount(); ++i)
      if (GlyphAtItem(fListView, i) == fStored) {
        fListView.ForceNodeIntoViewByPosition(i, 0, fOffset);
        break;
      }
  }
  if (fFocusStore) {
    const int first = fListView.FirstSelected();
    if (first >= 0) {
      fListView.ScrollNodeIntoView(first);
      if (fListView.FocusedItem() < 0) {
        // Taken after the scroll above, so focusing cannot undo it.
        const int offset = fListView.VerticalOffset();
        fListView.SetFocusedItem(first);
        fListView.SetVerticalOffset(offset);
        fListView.SetAnchorItem(first);
      }
    }
  }
  fStored = nullptr;
  fFocusStore = false;
}

}  // namespace vf
