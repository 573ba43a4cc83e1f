// Keeps the overview list's scroll position around a rebuild, anchored on a
// glyph: the first unselected item from the top-left of the view (selected
// items may vanish or move in the rebuild; an unselected one is the steadier
// landmark) and how far the view's top lay from it.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/objectex.h"

namespace vf {

class TGlyphContainer;
class TGlyphListView;

class TFontOverViewFrmPositionHelper : public TObjectEx {
public:
  explicit TFontOverViewFrmPositionHelper(TGlyphListView& aGlyphListView) : fListView(aGlyphListView) {}
  std::string ClassName() const override { return "TFontOverViewFrmPositionHelper"; }

  // aStoreFocus: Restore also scrolls the selection into view.
  void Store(bool aStoreFocus);
  void Restore();
  TGlyphContainer* StoredGlyph() const { return fStored; }
  int32_t StoredOffset() const { return fOffset; }

private:
  TGlyphListView& fListView;
  bool fFocusStore = false;
  TGlyphContainer* fStored = nullptr;
  int32_t fOffset = 0;
};

}  // namespace vf
