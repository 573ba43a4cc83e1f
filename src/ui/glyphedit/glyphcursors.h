// The glyph editor's mouse cursors by number: the program's own drawn
// cursors (5 and 7 to 24, and the glyph cursor), the standard shapes
// (negative numbers) and 0 for the default arrow. The tools pick them by
// number through the window's SetCanvasCursor.
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QPoint>

namespace vf {

// The numbers of the program's own cursors.
enum TGlyphCursor : int {
  crQsZoomIn = 5,
  crQsSelectContour = 7,
  crQsSelectPoint = 8,
  crQsMoveContour = 9,
  crQsMovePoint = 10,
  crQsRotate = 11,
  crQsAddContour = 12,
  crQsGuidelineRotate = 13,
  crQsDuplicate = 14,
  crQsFreehand = 15,
  crQsMeasure = 16,
  crQsZoomOut = 17,
  crQsKnife = 18,
  crQsNewRectangle = 19,
  crQsNewEllipse = 20,
  crQsFreeDraw = 21,
  crQsFreeDrawBusy = 22,
  crQsPaintBucket = 23,
  crQsSegment = 24,
};

// The logical size of a drawn cursor.
inline constexpr int kGlyphCursorSize = 32;

// Whether aCursor is one of the drawn cursors above.
bool IsDrawnGlyphCursor(int aCursor);
// The drawn cursor's image at aDevicePixelRatio (kGlyphCursorSize logical
// pixels square), and its hot spot in logical pixels; a null pixmap and
// (0, 0) for other numbers.
QPixmap GlyphCursorPixmap(int aCursor, qreal aDevicePixelRatio);
QPoint GlyphCursorHotSpot(int aCursor);
// The cursor of number aCursor: drawn ones at aDevicePixelRatio, -6 ... -22
// the standard size, split, hand and size-all shapes, the glyph cursor, and
// the arrow for 0 and every unknown number. A ratio of 0 takes the
// application's. Drawn cursors are made once per ratio and kept for the run.
QCursor GlyphCursor(int aCursor, qreal aDevicePixelRatio = 0);

}  // namespace vf
