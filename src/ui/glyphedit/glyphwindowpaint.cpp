// What the glyph window's controller hands its painter before every frame
// besides the view itself: the drag, the freehand drawing, the background
// image and the preview run's script and language; and the window's reads of
// the drawing state.
#include "geometry/contour.h"
#include "layout/opentypefeature.h"
#include "platform/drawing.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/freedraw.h"
#include "ui/glyphedit/glypheditcommon.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/glypheditpainter.h"

namespace vf {

void TControllerGlyph::FillPainterInputs() {
  TGlyphEditPainterBase* p = fGlyphEditPainter;
  if (!p) return;
  p->fDragData = fDragData.get();
  p->fFreeDrawLayer = fFreeDrawLayer.get();
  p->fScriptLanguageInfo =
      fControllerFontActions ? fControllerFontActions->GetScriptLanguageInfo() : TScriptLanguageInfo{};
  // The image is copied only when it changed since the last frame.
  const bool background = fBackgroundVisible && !fBackgroundDisplay->IsEmpty();
  if (background && fBackgroundGenerationPainted != fBackgroundGeneration) {
    p->fBitmapBackgroundFMX = *fBackgroundDisplay;
    fBackgroundGenerationPainted = fBackgroundGeneration;
  }
  p->fBackgroundVisible = background;
  p->fBackgroundPos = {static_cast<double>(fBackgroundXPos), static_cast<double>(fBackgroundYPos)};
  p->fBackgroundScale = fBackgroundScale;
}

int32_t TControllerGlyph::NewContourPointCount() const {
  return fNewTrueTypeContour ? fNewTrueTypeContour->Count() : 0;
}

void TControllerGlyph::DragMoveTo(const TCoordinatePoint& aPointUnits) {
  fDragData->MoveTo(aPointUnits);
  if (fControllerGlyphActions) fControllerGlyphActions->InvalidateCanvas();
}

}  // namespace vf
