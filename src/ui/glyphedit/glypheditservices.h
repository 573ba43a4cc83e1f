// What the shell calls of the glyph editor and its tool panels: the tool
// states and selection modes of a glyph window, the glyph cursor, the
// off-screen drawing module with its indicator images and the helper that
// enables a control with everything inside it.
#pragma once

#include <QCursor>
#include <QImage>
#include <QObject>

#include <cstdint>
#include <vector>

#include "fontdata/fontdatatypes.h"

class QPainter;
class QRect;
class QWidget;

namespace vf {

// Enables or disables aControl and every control inside it (nothing for null).
void EnableControlTree(QWidget* aControl, bool aEnabled);
// Checks or unchecks every check box inside aControl, aControl included when
// it is one (nothing for null).
void SetCheckBoxesCheckedRecursive(QWidget* aControl, bool aChecked);

// The tool states (TGlyphMode), selection modes (TElementSelectionMode) and
// the align and distribute actions are the font model's types.
enum class TInitialZoomMode : uint8_t { IZM_ZoomIn, IZM_ZoomOut };

// The program's own cursor number of the glyph cursor.
inline constexpr int crGlyph = 235;
// The program's own cursor of number aCursor (crGlyph: an arrow with a glyph
// box beside it, hot spot at the arrow's tip; the glyph editor's cursors of
// ui/glyphedit/glyphcursors.h); the arrow for any other number.
QCursor ProgramCursor(int aCursor);

// The point, anchor and metrics marks of the glyph editor, by image index
// (anchor, selected anchor, point with an issue, point with a warning,
// first and last point, on-curve, off-curve and smooth points and their
// selected forms, movable metric lines, locked and linked metric lines),
// painted into aRect; nothing for an index without a mark.
void PaintIndicator(QPainter& aPainter, const QRect& aRect, int aIndex);
inline constexpr int kIndicatorImageCount = 19;
inline constexpr int kIndicatorImageSize = 32;

// The data module of the off-screen drawing engine. It holds the indicator
// images the glyph painter draws from; one exists per process, owned by the
// object given at creation (the application object).
class TDMFMX : public QObject {
  Q_OBJECT
public:
  explicit TDMFMX(QObject* aOwner);
  ~TDMFMX() override;
  TDMFMX(const TDMFMX&) = delete;
  TDMFMX& operator=(const TDMFMX&) = delete;

  // The module of this process, or null before it was created.
  static TDMFMX* Instance();

  // The indicator images at kIndicatorImageSize pixels, premultiplied ARGB;
  // those without a mark are transparent.
  std::vector<QImage> ilIndicators;
};

}  // namespace vf
