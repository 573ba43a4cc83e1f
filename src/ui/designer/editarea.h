// TDesignerEditArea: the glyph picture that the single, pair, mark and
// simple substitution pages share (the paint box pbKerningMark with its two
// scroll bars). It shows the selected item's glyphs of the designer's layer,
// placed by their values or anchors, over the optional grid, baseline and
// side-bearing bars, and edits values and anchors by dragging on the three
// positioning pages. Every picture is composed in one off-screen image and
// copied in one go, and none is painted while the designer is inside an
// update bracket, so a burst of edits gives one repaint.
//
// Drags edit only where the pages allow it: on a master, with the value
// edits the page enables (EditMask), and never from a plain click (the
// pointer must leave a 4-pixel square first). The arithmetic lives in
// editareaview.h.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>

#include <cstdint>
#include <functional>
#include <utility>

#include "ui/designer/editareaview.h"

class QMouseEvent;
class QPainter;
class QScrollBar;

namespace vf {

class TBaseGlyphLayer;
class TOpenTypeDesignerFrm;
class TQscPaintBox;

// The anchor marker of the mark page: a cross of two bars.
class TAnchorObject {
public:
  QColor fColor = Qt::red;
  QPointF fPosition;
  int fSize = 15;
  int fWidth = 1;
  bool fVisible = true;
  // Inside the square Position +- Size (right and bottom edges excluded).
  bool HitTest(const QPointF& aPoint) const;
  void Draw(QPainter& aPainter) const;
};

// OpenType value-format bits of the value edits a page enables.
inline constexpr uint16_t cEditXPlacement = 0x0001;
inline constexpr uint16_t cEditYPlacement = 0x0002;
inline constexpr uint16_t cEditXAdvance = 0x0004;
inline constexpr uint16_t cEditYAdvance = 0x0008;

class TDesignerEditArea : public QObject {
  Q_OBJECT
public:
  TDesignerEditArea(TOpenTypeDesignerFrm& aForm, TQscPaintBox& aBox, QScrollBar& aHorizontal, QScrollBar& aVertical);
  ~TDesignerEditArea() override;

  // The mapping of the picture as it is now.
  TEditAreaView View() const;
  // Centres the view on a font point (widening a bar's range when needed).
  void CenterOn(double aX, double aY);
  // The scroll ranges after a zoom or a resize (the positions are kept).
  void UpdateScrollRanges();
  // "Zoom Reset": the em fills half the picture's height, then the view is
  // centred on (units per em div 3, units per em div 4).
  void ZoomReset();
  // "Center to anchor" (the mark page's first anchor).
  void CenterToAnchor();

  // The value edits the page enables for the single value (aLeft) or a pair
  // side: a page sets it; without one every field of a value shown on a
  // master is enabled.
  std::function<uint16_t(bool aLeft)> fEditMask;

  // --- the mouse (the paint box's events)
  void MouseDown(QMouseEvent& aEvent);
  void MouseMove(QMouseEvent& aEvent);
  void MouseUp();
  // The drag the point would start with the modifiers, without starting it.
  TUserActionKerning HitTest(const QPointF& aPoint, Qt::KeyboardModifiers aModifiers);

  TUserActionKerning UserAction() const { return fUserAction; }
  const QImage& Picture() const { return fPicture; }
  int PaintCount() const { return fPaintCount; }
  QPointF GlyphLeftOriginCanvas() const { return fGlyphLeftOriginCanvas; }
  QPointF GlyphRightOriginCanvas() const { return fGlyphRightOriginCanvas; }
  int DragDistance() const { return fDragDist; }
  TAnchorObject& AnchorObject() { return fAnchorObject; }

private:
  void Paint(QPainter& aPainter);
  // The picture of the page shown, into fPicture.
  void ComposePicture();
  void PaintSingle(QPainter& aPainter);
  void PaintPair(QPainter& aPainter);
  void PaintSimple(QPainter& aPainter);
  void PaintMark(QPainter& aPainter);
  void PaintGrid(QPainter& aPainter);
  void PaintBaseline(QPainter& aPainter);
  // A side-bearing bar from the font x positions X0, X1, X2 with the label aw.
  void PaintBearings(QPainter& aPainter, double aX0, double aX1, double aX2, int aAdvance, bool aTop);
  // The layer at the canvas origin (pixels), in aColor (0: the options').
  void PaintLayer(QPainter& aPainter, TBaseGlyphLayer& aLayer, const QPointF& aOrigin, uint32_t aLineColor = 0,
                  uint32_t aFillColor = 0);
  QPointF Canvas(double aX, double aY) const;
  uint16_t EditMask(bool aLeft) const;
  double Resolution() const;
  int LookupKind() const;

  TOpenTypeDesignerFrm& fForm;
  TQscPaintBox& fBox;
  QScrollBar& fHorizontal;
  QScrollBar& fVertical;
  QImage fPicture;
  int fPaintCount = 0;
  QPointF fGlyphLeftOriginCanvas, fGlyphRightOriginCanvas;
  TUserActionKerning fUserAction = TUserActionKerning::UA_KerningNone;
  QPoint fStartPoint;
  std::pair<int, int> fInitialKerningValue{0, 0};
  std::pair<int, int> fInitialKerningValueLeft{0, 0};
  std::pair<int, int> fInitialKerningValueRight{0, 0};
  int fDragDist = 4;
  TAnchorObject fAnchorObject;
};

}  // namespace vf
