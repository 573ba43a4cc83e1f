/*
 * Draws the active subtable as a picture and turns mouse drags in it into new values.
 * ComposePicture picks a painter by lookup kind; the painters for adjustments, pairs and marks
 * also store the canvas origins of the glyphs and the anchor marker, which HitTest reads, so a hit
 * refers to the picture composed last. MouseDown records the action and the initial values,
 * MouseMove adds the total distance dragged to them and writes the result to the data inside an
 * update bracket, and MouseUp ends the action. Values are in font units with y upwards, while
 * mouse positions have y downwards.
 */
#include "ui/designer/editarea.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/gposvalues.h"
#include "foundation/appsettings.h"
#include "foundation/ui/qscpaintbox.h"
#include "layout/featuresetlookup.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gsubsimpleitem.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "platform/drawing.h"
#include "project/truetypefontmanager.h"
#include "outline/anchorlayers.h"
#include "outline/drawitdirect.h"
#include "outline/glyphanchors.h"
#include "ui/designer/activedata.h"
#include "ui/designer/activemarkdata.h"
#include "ui/designer/activesimpledata.h"
#include "ui/designer/activesingledata.h"
#include "ui/designer/designermarkpage.h"
#include "ui/designer/designersinglepage.h"
#include "ui/designer/opentypedesignerform.h"
#include "variation/baselayer.h"
#include "variation/layerinstance.h"

namespace vf {

// --- the arithmetic

TUserActionKerning StartedState(TUserActionKerning aState) {
  using A = TUserActionKerning;
  // A drag has two phases: a Start state after the press, and the matching Started state once the
  // pointer has passed the drag threshold. States outside this list come back unchanged, which
  // IsStartState relies on.
  switch (aState) {
    case A::UA_KerningMoveLeftAdvanceStart: return A::UA_KerningMoveLeftAdvanceStarted;
    case A::UA_KerningMoveLeftPlacementStart: return A::UA_KerningMoveLeftPlacementStarted;
    case A::UA_KerningMoveRightAdvanceStart: return A::UA_KerningMoveRightAdvanceStarted;
    case A::UA_KerningMoveRightPlacementStart: return A::UA_KerningMoveRightPlacementStarted;
    case A::UA_MarkMoveAnchorStart: return A::UA_MarkMoveAnchorStarted;
    default: return aState;
  }
}

bool IsStartState(TUserActionKerning aState) { return StartedState(aState) != aState; }

double EditAreaResetZoom(int aHeight, int aUnitsPerEm) {
  // The em takes half the height of the box, rounded to hundredths: 600 pixels and 1000 units give
  // 0.3. The inner max calls keep a negative height or zero units from spoiling the division, and
  // the clamp below lifts a result of 0 to the minimum zoom.
  const double zoom = std::nearbyint(std::max(0, aHeight) * 0.5 / std::max(1, aUnitsPerEm) * 100) / 100;
  return std::clamp(zoom, cMinZoomFactor, cMaxZoomFactor);
}

// Converts a pointer movement in pixels to font units; aZoom must not be 0. From (100, 100) to
// (130, 90) at zoom 0.5 the result is (60, -20), and with Shift (60, 0), since only the longer
// direction survives and a tie keeps x. The y part still points down, so callers that need an
// upward distance negate it.
std::pair<int, int> EditAreaDragDelta(int aStartX, int aStartY, int aX, int aY, double aZoom, bool aShift) {
  int dx = EditAreaRound((aX - aStartX) / aZoom);
  int dy = EditAreaRound((aY - aStartY) / aZoom);
  if (aShift) {
    if (std::abs(dy) > std::abs(dx))
      dx = 0;
    else
      dy = 0;
  }
  return {dx, dy};
}

// --- the anchor marker

bool TAnchorObject::HitTest(const QPointF& aPoint) const {
  if (!fVisible) return false;
  // The test covers a square with half side fSize, including its left and top edges but not its
  // right and bottom ones. With the centre at 50 and fSize 5, x hits from 45 up to just below 55.
  return aPoint.x() >= fPosition.x() - fSize && aPoint.x() < fPosition.x() + fSize && aPoint.y() >= fPosition.y() - fSize &&
         aPoint.y() < fPosition.y() + fSize;
}

void TAnchorObject::Draw(QPainter& aPainter) const {
  if (!fVisible) return;
  // Two bars form a cross: fSize is half their length and fWidth half their thickness.
  aPainter.fillRect(QRectF(fPosition.x() - fWidth, fPosition.y() - fSize, 2.0 * fWidth, 2.0 * fSize), fColor);
  aPainter.fillRect(QRectF(fPosition.x() - fSize, fPosition.y() - fWidth, 2.0 * fSize, 2.0 * fWidth), fColor);
}

// --- the edit area

namespace {

const QColor cBearingNavy(0, 0, 128);
const QColor cBearingGreen(0, 128, 0);
const QColor cBearingRed(255, 0, 0);
constexpr int cBarHeight = 8;

// These kinds share the mark data and the tsMarkToBase page. The list has to agree with the cases
// in ComposePicture and HitTest, or a kind could be drawn and hit but dragged as something else.
bool IsMarkKind(int aKind) { return aKind == 3 || aKind == 4 || aKind == 6 || aKind == 7; }

// A colour with zero alpha is taken as opaque: 0x00336699 becomes 0xFF336699, while 0x80336699
// keeps its alpha. A fully transparent colour therefore cannot be had through this function.
QColor AreaColor(uint32_t aArgb) { return QColor::fromRgba(aArgb | (aArgb >> 24 ? 0 : 0xFF000000u)); }

// The horizontal measures by which the painters place a glyph. Ink starting at 60 with a left side
// bearing of 50 gives an origin offset of 10, which shifts the bearing lines to fit the drawn
// outline.
struct TLayerShape {
  double InkLeft = 0;
  int LSB = 0, Advance = 0;
  double HorizontalOffset = 0;
  // The glyph origin offset: round(ink left) - left side bearing.
  int OriginOffset() const { return EditAreaRound(InkLeft) - LSB; }
};

TLayerShape ShapeOf(TBaseGlyphLayer& aLayer) {
  TLayerShape shape;
  const TDoubleRect box = aLayer.BoundingBoxByMode(TGlyphDrawMode::gdmMonochrome);
  shape.InkLeft = box.Left;
  shape.LSB = aLayer.Metrics().IntValueLSB();
  shape.Advance = aLayer.Metrics().IntValueAW();
  shape.HorizontalOffset = aLayer.Metrics().HorizontalOffset();
  return shape;
}

}  // namespace

TDesignerEditArea::TDesignerEditArea(TOpenTypeDesignerFrm& aForm, TQscPaintBox& aBox, QScrollBar& aHorizontal,
                                     QScrollBar& aVertical)
    : QObject(&aBox), fForm(aForm), fBox(aBox), fHorizontal(aHorizontal), fVertical(aVertical) {
  // The threshold is 4 pixels at 96 dpi and grows with the resolution, for example to 8 at 192
  // dpi.
  fDragDist = EditAreaRound(4 * Resolution() / 96);
  // Without tracking, Qt reports moves only while a button is down, and MouseMove could not change
  // the cursor over a draggable spot.
  fBox.setMouseTracking(true);
  fBox.OnPaint = [this](TQscPaintBox&, QPainter& aPainter) { Paint(aPainter); };
  fBox.OnMouseDown = [this](TQscPaintBox&, QMouseEvent& aEvent) { MouseDown(aEvent); };
  fBox.OnMouseMove = [this](TQscPaintBox&, QMouseEvent& aEvent) { MouseMove(aEvent); };
  fBox.OnMouseUp = [this](TQscPaintBox&, QMouseEvent&) { MouseUp(); };
  // Scrolling by the user repaints through the form. UpdateScrollRanges and CenterOn block this
  // signal while they set the bars.
  for (QScrollBar* bar : {&fHorizontal, &fVertical})
    connect(bar, &QScrollBar::valueChanged, this, [this] { fForm.ForceRepaintAll(false); });
}

TDesignerEditArea::~TDesignerEditArea() = default;

double TDesignerEditArea::Resolution() const { return fBox.logicalDpiX() > 0 ? fBox.logicalDpiX() : 96.0; }

// Returns 0 unless both a lookup and a subtable are active. The switches over the kind then take
// their default branch: nothing is painted, hit or editable.
int TDesignerEditArea::LookupKind() const {
  TAbstractFeatureSetLookup* lookup = fForm.ActiveLookup();
  return lookup && fForm.ActiveLookupSub() ? static_cast<int>(lookup->GetLookupKind()) : 0;
}

TEditAreaView TDesignerEditArea::View() const {
  TEditAreaView view;
  view.Zoom = fForm.ZoomFactor();
  view.Width = fBox.width();
  view.Height = fBox.height();
  view.ScrollX = fHorizontal.value();
  view.ScrollY = fVertical.value();
  return view;
}

QPointF TDesignerEditArea::Canvas(double aX, double aY) const {
  const auto [x, y] = View().ToCanvas(aX, aY);
  return QPointF(x, y);
}

void TDesignerEditArea::UpdateScrollRanges() {
  // The bars reach three ems to either side of zero at the current zoom: 1000 units at zoom 0.5
  // give -1500 to 1500. The cap of 1e8 keeps the conversion to int in range.
  const int upm = std::max(16, fForm.FontManager().FontContainer().GlobalMetrics().fUnitsPerEm);
  const int extent = static_cast<int>(std::min(1e8, std::ceil(upm * 3 * fForm.ZoomFactor())));
  for (QScrollBar* bar : {&fHorizontal, &fVertical}) {
    const QSignalBlocker block(bar);
    // Read before setRange, which may itself move the value when the range shrinks.
    const int value = bar->value();
    bar->setRange(-extent, extent);
    bar->setPageStep(std::max(1, bar == &fHorizontal ? fBox.width() : fBox.height()));
    bar->setValue(std::clamp(value, -extent, extent));
  }
}

void TDesignerEditArea::CenterOn(double aX, double aY) {
  const auto [x, y] = View().CenterOn(aX, aY);
  for (auto [bar, position] : {std::pair{&fHorizontal, x}, std::pair{&fVertical, y}}) {
    const QSignalBlocker block(bar);
    // A scroll bar clamps setValue to its range, so the range is widened first. With a maximum of
    // 1500 and a position of 1800 it grows to 1801. The min and max with 0 keep zero inside the
    // range.
    if (position > bar->maximum()) bar->setRange(std::min(0, bar->minimum()), position + 1);
    if (position < bar->minimum()) bar->setRange(position - 1, std::max(0, bar->maximum()));
    bar->setValue(position);
  }
  // The bars' signals were blocked above, so the repaint has to be asked for here.
  fBox.update();
}

void TDesignerEditArea::ZoomReset() {
  const int upm = std::max(1, fForm.FontManager().FontContainer().GlobalMetrics().fUnitsPerEm);
  fForm.BeginUpdate();
  try {
    // The zoom is set before centring because CenterOn works with the zoom the form has at that
    // moment. For 1000 units the centre is (333, 250), by integer division.
    fForm.SetZoomFactor(EditAreaResetZoom(fBox.height(), upm));
    CenterOn(upm / 3, upm / 4);
  } catch (...) {
    // The bracket must be closed on an exception too; otherwise the form would stay in its
    // updating state and Paint would keep showing the old picture.
    fForm.EndUpdate(false);
    throw;
  }
  fForm.EndUpdate(false);
}

void TDesignerEditArea::CenterToAnchor() {
  auto& data = static_cast<TActiveGPOSMarkData&>(fForm.Data(TOpenTypeDesignerFrm::tsMarkToBase));
  const TOTGPOSAnchor* anchor = data.ValueLeft();
  // Without an existing anchor on the first glyph the view stays where it is.
  if (!anchor || !anchor->Exists()) return;
  fForm.BeginUpdate();
  try {
    CenterOn(anchor->fXCoord, anchor->fYCoord);
  } catch (...) {
    fForm.EndUpdate(false);
    throw;
  }
  fForm.EndUpdate(false);
}

// Tells which coordinates of the first (aLeft) or second value may be dragged, as value-format
// bits. An installed fEditMask replaces the whole decision. A single adjustment ignores aLeft and
// asks its page, so picture and spin boxes agree; a pair allows all four bits or none, depending
// on whether that side is at a master. Mark kinds get 0 here, since HitTest rules their drags by
// the lock boxes instead.
uint16_t TDesignerEditArea::EditMask(bool aLeft) const {
  if (fEditMask) return fEditMask(aLeft);
  switch (LookupKind()) {
    case 1: {
      return static_cast<TDesignerSinglePage&>(fForm.Page(TOpenTypeDesignerFrm::tsSingle)).EditMask();
    }
    case 2: {
      auto& pair = static_cast<TActiveGPOSPairData&>(fForm.Data(TOpenTypeDesignerFrm::tsPair));
      return pair.ValidPair() && (aLeft ? pair.IsMasterLeft() : pair.IsMasterRight()) ? 0x000F : 0;
    }
    default: return 0;
  }
}

// --- pictures

void TDesignerEditArea::Paint(QPainter& aPainter) {
  // Inside an update bracket the last picture stands; the refresh at its end
  // repaints.
  if (!fForm.IsUpdating() || fPicture.isNull()) ComposePicture();
  aPainter.drawImage(0, 0, fPicture);
}

void TDesignerEditArea::ComposePicture() {
  ++fPaintCount;
  const double ratio = std::max(1.0, fBox.devicePixelRatioF());
  const int width = std::max(1, fBox.width()), height = std::max(1, fBox.height());
  // The image is sized in device pixels: a box of 400 by 300 at ratio 1.5 gives 600 by 450. With
  // the ratio set on the image, the painters below can go on using the box's logical coordinates.
  QImage image(static_cast<int>(std::lround(width * ratio)), static_cast<int>(std::lround(height * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(AreaColor(fForm.GUISettings().fBackground));
  {
    // The inner block ends the painter before the image is moved into fPicture; an image must not
    // be moved away while a painter is active on it.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    switch (LookupKind()) {
      case 1: PaintSingle(painter); break;
      case 2: PaintPair(painter); break;
      case 3:
      case 4:
      case 6:
      case 7: PaintMark(painter); break;
      case 11:
      case 12:
      case 13:
      case 14: PaintSimple(painter); break;
      default: break;
    }
  }
  fPicture = std::move(image);
}

void TDesignerEditArea::PaintGrid(QPainter& aPainter) {
  if (!fForm.GUISettings().fGridEnabled) return;
  const double resolution = Resolution();
  // Spacing follows the zoom but is doubled until it reaches 10 pixels at 96 dpi: zoom 0.1 gives
  // 2.5, then 5, then 10. The lower limit of 1 makes sure the doubling ends.
  double spacing = std::max(1.0, 25 * resolution / 96 * fForm.ZoomFactor());
  while (spacing < 10 * resolution / 96) spacing *= 2;
  aPainter.setPen(QPen(AreaColor(fForm.GUISettings().fGridColor), 0));
  const int width = fBox.width(), height = fBox.height();
  const double x0 = Canvas(0, 0).x();
  // fmod keeps the sign of x0, so the first position can be negative: -30 with spacing 25 starts
  // at -5. The test inside the loop skips that one, and lines stay aligned with the origin while
  // scrolling.
  for (double x = std::fmod(x0, spacing); x < width; x += spacing)
    if (x >= 0) aPainter.drawLine(QPointF(x, 0), QPointF(x, height));
  const double y0 = height - EditAreaRound(height * 0.25);
  for (double y = std::fmod(y0, spacing); y < height; y += spacing)
    if (y >= 0) aPainter.drawLine(QPointF(0, y), QPointF(width, y));
}

void TDesignerEditArea::PaintBaseline(QPainter& aPainter) {
  if (!fForm.GUISettings().fBaseLineEnabled) return;
  const QPointF origin = Canvas(0, 0);
  aPainter.setPen(QPen(AreaColor(fForm.GUISettings().fBaseLineColor), 0, Qt::DotLine));
  aPainter.drawLine(QPointF(0, origin.y()), QPointF(fBox.width(), origin.y()));
  aPainter.drawLine(QPointF(origin.x(), 0), QPointF(origin.x(), fBox.height()));
}

// Marks a glyph's advance between aX0 and aX1, and its adjusted end aX2. With an advance of 500
// from 0, an adjustment of 40 adds a green bar from 500 to 540, and one of -40 lays a red bar over
// 460 to 500. aTop picks the edge of the box, so that two neighbouring glyphs can have their bars
// apart. The label shows aAdvance as passed, without the adjustment.
void TDesignerEditArea::PaintBearings(QPainter& aPainter, double aX0, double aX1, double aX2, int aAdvance, bool aTop) {
  if (!fForm.GUISettings().fBearingsEnabled) return;
  const double x0 = Canvas(aX0, 0).x(), x1 = Canvas(aX1, 0).x(), x2 = Canvas(aX2, 0).x();
  const int height = fBox.height();
  aPainter.setPen(QPen(cBearingNavy, 0, Qt::DotLine));
  aPainter.drawLine(QPointF(x0, 0), QPointF(x0, height));
  aPainter.drawLine(QPointF(x2, 0), QPointF(x2, height));
  const double top = aTop ? 0 : height - cBarHeight;
  aPainter.fillRect(QRectF(std::min(x0, x1), top, std::abs(x1 - x0), cBarHeight), cBearingNavy);
  if (aX2 != aX1)
    aPainter.fillRect(QRectF(std::min(x1, x2), top, std::abs(x2 - x1), cBarHeight),
                      aX2 > aX1 ? cBearingGreen : cBearingRed);
  const QString label = QStringLiteral(" %1 ").arg(aAdvance);
  const QFontMetrics metrics(aPainter.font());
  const int labelWidth = metrics.horizontalAdvance(label);
  // The label clears the 8 pixel bar: it starts at 9 from the top edge, or ends 9 above the lower
  // bar. Filling its box with the background keeps lines already drawn from running through the
  // digits.
  const int y = aTop ? 9 : static_cast<int>(top) - 9 - metrics.height();
  const QRectF box((x0 + x1) / 2 - labelWidth / 2.0, y, labelWidth, metrics.height());
  aPainter.fillRect(box, AreaColor(fForm.GUISettings().fBackground));
  aPainter.setPen(cBearingNavy);
  aPainter.drawText(box, Qt::AlignCenter, label);
}

// Draws one outline into a transparent bitmap of the full picture size and lays that over the
// picture, so earlier drawing shows around it. aOrigin is in logical canvas coordinates. A line
// colour of 0 means black, and a fill colour of 0 means the fill colour from the settings.
void TDesignerEditArea::PaintLayer(QPainter& aPainter, TBaseGlyphLayer& aLayer, const QPointF& aOrigin,
                                   uint32_t aLineColor, uint32_t aFillColor) {
  const double ratio = aPainter.device()->devicePixelRatioF();
  const int width = aPainter.device()->width(), height = aPainter.device()->height();
  TBitmap bitmap(std::max(1, width), std::max(1, height));
  bitmap.Fill(0);
  TOutlineDrawOptions options;
  fForm.FontManager().InitOutlineDrawOptions(options, EditAreaRound(Resolution()), false);
  const TAppSettings& s = AppSettings();
  options.FillOutline = s.OTDFillGlyphOutlines;
  options.FillColor = aFillColor ? aFillColor : static_cast<uint32_t>(s.OTDGlyphFillColor);
  options.DrawLine = true;
  options.LineColor = aLineColor ? aLineColor : 0xFF000000u;
  options.FillBackground = false;
  TOutlinePositionScaleTransformData transform;
  transform.Layer = fForm.LayerInstance().Layer();
  // The bitmap counts device pixels, so both origin and scale are multiplied by the ratio. At
  // ratio 2 an origin of (100, 50) becomes (200, 100).
  transform.Origin = {static_cast<float>(aOrigin.x() * ratio), static_cast<float>(aOrigin.y() * ratio)};
  transform.Scale = fForm.ZoomFactor() * ratio;
  aLayer.DrawAlpha(bitmap, options, transform);
  // This QImage uses the bitmap's memory without copying it, so the bitmap has to live until
  // drawImage has run.
  QImage glyph(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
               bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  glyph.setDevicePixelRatio(ratio);
  aPainter.drawImage(0, 0, glyph);
}

void TDesignerEditArea::PaintSingle(QPainter& aPainter) {
  auto& data = static_cast<TActiveGPOSSingleData&>(fForm.Data(TOpenTypeDesignerFrm::tsSingle));
  TBaseGlyphLayer* layer = data.GlyphLayer();
  if (!data.ValidSingle() || !layer) return;
  // A local copy lets the drawing go on when the layer has no value; the copy then stays as
  // constructed.
  TOTGPOSValue value;
  if (TOTGPOSValue* shown = data.Value()) value.Assign(*shown);
  const TLayerShape shape = ShapeOf(*layer);
  const int o = shape.OriginOffset();
  PaintGrid(aPainter);
  // The third position is the adjusted end: offset 10, advance 500 and an X advance of 30 give 10,
  // 510 and 540. Placement does not move these marks; it shifts only the outline below.
  PaintBearings(aPainter, o, o + shape.Advance, o + shape.Advance + value.fXAdvance, shape.Advance, true);
  PaintBaseline(aPainter);
  // Kept in a field because HitTest needs the origin at which the outline was really drawn.
  fGlyphLeftOriginCanvas = Canvas(value.fXPlacement, value.fYPlacement);
  PaintLayer(aPainter, *layer, fGlyphLeftOriginCanvas);
}

void TDesignerEditArea::PaintPair(QPainter& aPainter) {
  auto& data = static_cast<TActiveGPOSPairData&>(fForm.Data(TOpenTypeDesignerFrm::tsPair));
  TBaseGlyphLayer* left = data.LayerLeft();
  TBaseGlyphLayer* right = data.LayerRight();
  if (!data.ValidPair() || !left || !right) return;
  TOTGPOSValue vl, vr;
  if (TOTGPOSValue* v = data.ValueLeft()) vl.Assign(*v);
  if (TOTGPOSValue* v = data.ValueRight()) vr.Assign(*v);
  const TLayerShape l = ShapeOf(*left), r = ShapeOf(*right);
  // p0 to p1 is the left glyph's own advance and p2 its adjusted end, where the right glyph's bar
  // begins; p3 and p4 do the same for the right glyph. With zero offsets, advances 600 and 500 and
  // a left adjustment of -50, they are 0, 600, 550, 1050 and, without a right adjustment, 1050.
  const double p0 = l.OriginOffset(), p1 = p0 + l.Advance, p2 = p1 + vl.fXAdvance,
               p3 = l.Advance + vl.fXAdvance + r.Advance, p4 = p3 + vr.fXAdvance;
  PaintGrid(aPainter);
  // The top bar belongs to the pair's first glyph.
  if (!data.RightToLeft()) {
    PaintBearings(aPainter, p0, p1, p2, l.Advance, true);
    PaintBearings(aPainter, p2, p3, p4, r.Advance, false);
  } else {
    PaintBearings(aPainter, p2, p3, p4, r.Advance, true);
    PaintBearings(aPainter, p0, p1, p2, l.Advance, false);
  }
  PaintBaseline(aPainter);
  fGlyphLeftOriginCanvas = Canvas(vl.fXPlacement, vl.fYPlacement);
  // The right glyph starts after the left advance plus its adjustment, then takes its own
  // placement. The left glyph's placement is left out, since it moves the left outline alone and
  // not the pen.
  fGlyphRightOriginCanvas =
      Canvas(vl.fXAdvance + l.Advance - EditAreaRound(r.HorizontalOffset) + vr.fXPlacement, vr.fYPlacement);
  PaintLayer(aPainter, *left, fGlyphLeftOriginCanvas);
  PaintLayer(aPainter, *right, fGlyphRightOriginCanvas);
}

void TDesignerEditArea::PaintMark(QPainter& aPainter) {
  auto& data = static_cast<TActiveGPOSMarkData&>(fForm.Data(TOpenTypeDesignerFrm::tsMarkToBase));
  TBaseGlyphLayer* left = data.LayerLeft();
  TBaseGlyphLayer* right = data.LayerRight();
  // Hidden first, so that an early return leaves no marker for HitTest to find.
  fAnchorObject.fVisible = false;
  if (!left || !right) {
    aPainter.fillRect(QRectF(0, 0, fBox.width(), fBox.height()), Qt::white);
    return;
  }
  double ax = 0, ay = 0, bx = 0, by = 0;
  const TOTGPOSAnchor* a = data.ValueLeft();
  const TOTGPOSAnchor* b = data.ValueRight();
  // The coordinates are used only when both anchors exist. If either is missing all four stay 0
  // and the two glyphs are drawn unattached, from the same origin.
  if (a && b && a->Exists() && b->Exists()) ax = a->fXCoord, ay = a->fYCoord, bx = b->fXCoord, by = b->fYCoord;
  const TLayerShape l = ShapeOf(*left), r = ShapeOf(*right);
  const double o = l.OriginOffset();
  const int kind = LookupKind();
  PaintGrid(aPainter);
  PaintBearings(aPainter, o, o + l.Advance, o + l.Advance, l.Advance, true);
  // Kind 7 also gets bearings for the second glyph, in the bottom bar, starting where joining the
  // anchors puts it.
  if (kind == 7) {
    const double x0 = o + ax - bx;
    PaintBearings(aPainter, x0, x0 + r.Advance, x0 + r.Advance, r.Advance, false);
  }
  PaintBaseline(aPainter);
  const bool rtlCursive = kind == 7 && (data.Flags() & cLookupFlagRightToLeft) != 0;
  // Both branches make the anchors meet; they differ in which glyph leaves the baseline. With ay
  // 100 and by 30 the second glyph is normally raised by 70. In the right-to-left cursive case the
  // second glyph stays at 0 and the first is lowered by 70, so that its anchor comes to 30 as
  // well.
  fGlyphLeftOriginCanvas = rtlCursive ? Canvas(o, by - ay) : Canvas(o, 0);
  fGlyphRightOriginCanvas = rtlCursive ? Canvas(o + ax - bx, 0) : Canvas(o + ax - bx, ay - by);
  PaintLayer(aPainter, *left, fGlyphLeftOriginCanvas);
  TVarAnchorLayerInstance* leftAnchors = data.AnchorLayerLeft();
  TGlyphAnchors* anchors = data.Anchors();
  TBaseLayer* layer = fForm.LayerInstance().Layer();
  const int components = std::max(1, data.ComponentCount());
  // The existing anchors of the first glyph's components.
  auto componentAnchor = [&](int aIndex) -> const TOTGPOSAnchor* {
    const TOTGPOSAnchor* anchor = leftAnchors ? leftAnchors->Anchors().FindAnchor(aIndex) : nullptr;
    return anchor && anchor->Exists() ? anchor : nullptr;
  };
  // The cloud shows the other marks of the second glyph's group at the existing anchors of the
  // first glyph. Marks without an existing anchor or an outline for this layer are skipped, and so
  // is the active mark, which is drawn later in full.
  if (fForm.GUISettings().fAnchorCloudEnabled && leftAnchors && anchors && data.GroupRight() && data.AnchorClass()) {
    // The setting supplies only the colour; alpha is fixed at 0x20, so overlapping marks remain
    // visible through each other.
    const uint32_t cloud = (fForm.GUISettings().fAnchorCloudColor & 0x00FFFFFFu) | 0x20000000u;
    TGlyphClass* marks = data.GroupRight();
    for (int i = 0; i < marks->Count(); ++i) {
      TGlyphContainer* glyph = marks->Glyph(i);
      if (!glyph || glyph == data.GlyphRight()) continue;
      std::unique_ptr<TVarAnchorLayerInstance> mark = anchors->InstanceNeededEx(glyph, data.AnchorClass(), true, layer);
      const TOTGPOSAnchor* g = mark ? mark->Anchors().FindAnchor(0) : nullptr;
      if (!g || !g->Exists()) continue;
      std::unique_ptr<TLayerInstance> outline = ActiveOutlineInstance(glyph, layer);
      if (!outline) continue;
      for (int k = 0; k < components; ++k)
        if (const TOTGPOSAnchor* ak = componentAnchor(k))
          PaintLayer(aPainter, outline->Layer(), Canvas(o + ak->fXCoord - g->fXCoord, ak->fYCoord - g->fYCoord),
                     0xFF000080u, cloud);
    }
  }
  // For kind 6 the active mark is repeated in grey at the other components' anchors. The component
  // being edited is left out because the mark is drawn there next, on top of these copies.
  if (kind == 6 && b && b->Exists())
    for (int k = 0; k < components; ++k)
      if (const TOTGPOSAnchor* ak = componentAnchor(k); ak && k != data.ComponentIndex())
        PaintLayer(aPainter, *right, Canvas(o + ak->fXCoord - bx, ak->fYCoord - by), 0xFFC0C0C0u, 0xFFC0C0C0u);
  PaintLayer(aPainter, *right, fGlyphRightOriginCanvas);
  fAnchorObject.fPosition = Canvas(o + ax, ay);
  fAnchorObject.fVisible = true;
  fAnchorObject.Draw(aPainter);
}

void TDesignerEditArea::PaintSimple(QPainter& aPainter) {
  auto& data = static_cast<TActiveGSUBSimpleData&>(fForm.Data(TOpenTypeDesignerFrm::tsSimple));
  TGSUBSimpleItem* item = data.SelectedItem();
  if (!item) return;
  const int kind = LookupKind();
  // Yields null for a null class or one without a primary glyph; add then leaves that position out
  // of the row instead of reserving a gap.
  auto primary = [](TGlyphClass* aClass) -> TGlyphContainer* {
    TGlyphContainer* glyph = nullptr;
    return aClass && aClass->TryGetPrimaryGlyph(glyph) ? glyph : nullptr;
  };
  std::vector<TGlyphContainer*> inputs, outputs;
  TGlyphClassReferenceList& in = *item->fInput;
  TGlyphClassReferenceList& out = *item->fOutput;
  auto add = [&](std::vector<TGlyphContainer*>& aRow, TGlyphClass* aClass) {
    if (TGlyphContainer* g = primary(aClass)) aRow.push_back(g);
  };
  // A single substitution shows the page's pair of glyphs, an alternate one
  // the page's output glyph; the others their classes' primary glyphs.
  if (kind == 11) {
    if (data.GlyphInput()) inputs.push_back(data.GlyphInput());
  } else if (in.Count() > 0) {
    add(inputs, in.Items(0));
  }
  // Kind 14 has several inputs, so the classes after the first follow here; kind 12 has several
  // outputs. The remaining branches show at most one glyph on each side.
  if (kind == 14)
    for (int i = 1; i < in.Count(); ++i) add(inputs, in.Items(i));
  if (kind == 12) {
    for (int i = 0; i < out.Count(); ++i) add(outputs, out.Items(i));
  } else if (kind == 11 || kind == 13) {
    if (data.GlyphOutput()) outputs.push_back(data.GlyphOutput());
  } else if (out.Count() > 0) {
    add(outputs, out.Items(0));
  }
  TBaseLayer* layerBase = fForm.LayerInstance().Layer();
  // Keeps the layer instance alive from measuring to the final PaintLayer calls, so bars and
  // outlines use the same data.
  struct TPlaced {
    std::unique_ptr<TLayerInstance> Instance;
    TLayerShape Shape;
  };
  auto instances = [&](const std::vector<TGlyphContainer*>& aRow) {
    std::vector<TPlaced> placed;
    for (TGlyphContainer* g : aRow)
      if (auto instance = g->Layers().InstanceNeededEx(layerBase)) {
        // Measured before the instance is moved away in the next statement.
        TLayerShape shape = ShapeOf(instance->Layer());
        placed.push_back({std::move(instance), shape});
      }
    return placed;
  };
  std::vector<TPlaced> ins = instances(inputs), outs = instances(outputs);
  const double resolution = Resolution();
  const int upm = std::max(1, fForm.FontManager().FontContainer().GlobalMetrics().fUnitsPerEm);
  // g is the gap between the rows and c the unit of the arrow. For 1000 units per em at 96 dpi
  // they are 400 and 10.
  const double g = EditAreaRound(upm * 0.4) * resolution / 96, c = EditAreaRound(upm / 100.0) * resolution / 96;
  double win = 0, wout = 0;
  for (const TPlaced& p : ins) win += p.Shape.Advance;
  for (const TPlaced& p : outs) wout += p.Shape.Advance;
  const bool rtl = (fForm.ActiveLookup()->Flags() & cLookupFlagRightToLeft) != 0;
  double outStart = 0, inStart = 0, arrowAt = 0;
  if (!rtl) {
    const double firstLsb = outs.empty() ? 0 : std::min(0, outs.front().Shape.LSB);
    // The outputs start at 0 and the inputs end at l - g. With 1000 units, 96 dpi and no negative
    // bearing, l is -100 and the inputs end at -500; the arrow then spans -380 to -60, inside the
    // gap. A first output that reaches further left than -100 pushes the inputs and arrow left
    // with it.
    const double l = std::min(firstLsb, -EditAreaRound(upm * 0.1) * resolution / 96);
    inStart = l - g - win;
    arrowAt = l - g;
  } else {
    // Right to left, the rows are reversed and the inputs stand to the right of the outputs, with
    // the gap g after the outputs' total width. The arrow starts from that width and points left.
    std::reverse(ins.begin(), ins.end());
    std::reverse(outs.begin(), outs.end());
    inStart = g + wout;
    arrowAt = wout;
  }
  // Bars, alternately top and bottom, for every glyph of both rows.
  PaintGrid(aPainter);
  // The counter runs on from the inputs to the outputs, so top and bottom go on alternating across
  // the gap.
  int bar = 0;
  for (auto [row, start] : {std::pair{&ins, inStart}, std::pair{&outs, outStart}}) {
    double pen = start;
    for (const TPlaced& p : *row) {
      const double x0 = pen + p.Shape.OriginOffset();
      PaintBearings(aPainter, x0, x0 + p.Shape.Advance, x0 + p.Shape.Advance, p.Shape.Advance, bar++ % 2 == 0);
      pen += p.Shape.Advance;
    }
  }
  PaintBaseline(aPainter);
  // The arrow, seven points in font units 24c above the baseline.
  const double a = arrowAt;
  const double right[][2] = {{a + 12 * c, 20 * c}, {a + 32 * c, 20 * c}, {a + 32 * c, 14 * c}, {a + 44 * c, 24 * c},
                             {a + 32 * c, 34 * c}, {a + 32 * c, 28 * c}, {a + 12 * c, 28 * c}};
  const double left[][2] = {{a + 36 * c, 20 * c}, {a + 16 * c, 20 * c}, {a + 16 * c, 14 * c}, {a + 4 * c, 24 * c},
                            {a + 16 * c, 34 * c}, {a + 16 * c, 28 * c}, {a + 36 * c, 28 * c}};
  QPolygonF arrow;
  for (const auto& point : rtl ? left : right) arrow << Canvas(point[0], point[1]);
  aPainter.setPen(Qt::NoPen);
  aPainter.setBrush(cBearingNavy);
  aPainter.drawPolygon(arrow);
  // The second pass repeats the pen positions of the bars, so each outline stands over its own
  // bar. Painting outlines last keeps them above the grid, bars and arrow.
  for (auto [row, start] : {std::pair{&ins, inStart}, std::pair{&outs, outStart}}) {
    double pen = start;
    for (TPlaced& p : *row) {
      PaintLayer(aPainter, p.Instance->Layer(), Canvas(pen, 0));
      pen += p.Shape.Advance;
    }
  }
}

// --- the mouse

TUserActionKerning TDesignerEditArea::HitTest(const QPointF& aPoint, Qt::KeyboardModifiers aModifiers) {
  using A = TUserActionKerning;
  TBaseLayer* layer = fForm.LayerInstance().Layer();
  // Only a master layer can be dragged, whatever the lookup kind.
  if (!layer || !layer->IsMaster()) return A::UA_KerningNone;
  const TEditAreaView view = View();
  const bool ctrl = aModifiers & Qt::ControlModifier;
  // Converts the pointer to font units relative to the origin where the outline was painted, then
  // asks the layer. A missing layer counts as no hit.
  auto onOutline = [&](TBaseGlyphLayer* aLayer, const QPointF& aOrigin) {
    if (!aLayer) return false;
    const auto [x, y] = view.RelativeToOrigin(aPoint.x(), aPoint.y(), aOrigin.x(), aOrigin.y());
    return aLayer->OutlineAtPos(TCoordinatePoint{x, y});
  };
  switch (LookupKind()) {
    case 1: {
      auto& data = static_cast<TActiveGPOSSingleData&>(fForm.Data(TOpenTypeDesignerFrm::tsSingle));
      if (!data.ValidSingle() || !onOutline(data.GlyphLayer(), fGlyphLeftOriginCanvas)) return A::UA_KerningNone;
      const uint16_t mask = EditMask(true);
      // Ctrl asks for a placement drag and needs at least one placement bit. Without such a bit
      // the press falls through to an advance drag, if that is allowed.
      if (ctrl && (mask & (cEditXPlacement | cEditYPlacement))) return A::UA_KerningMoveLeftPlacementStart;
      if (mask & cEditXAdvance) return A::UA_KerningMoveLeftAdvanceStart;
      return A::UA_KerningNone;
    }
    case 2: {
      auto& data = static_cast<TActiveGPOSPairData&>(fForm.Data(TOpenTypeDesignerFrm::tsPair));
      if (!data.ValidPair()) return A::UA_KerningNone;
      const bool rtl = data.RightToLeft();
      // A basic pair can be dragged from anywhere in the box: neither the outlines nor the mask
      // are consulted. The reading direction decides which side's advance changes.
      if (data.IsBasic()) return rtl ? A::UA_KerningMoveRightAdvanceStart : A::UA_KerningMoveLeftAdvanceStart;
      const uint16_t left = EditMask(true), right = EditMask(false);
      // The left outline is tested first and wins where the two overlap. Without a placement drag
      // it makes no difference which glyph was grabbed: the left advance changes in left-to-right
      // text and the right advance in right-to-left text.
      const bool onLeft = onOutline(data.LayerLeft(), fGlyphLeftOriginCanvas);
      if (onLeft && ctrl && (left & (cEditXPlacement | cEditYPlacement))) return A::UA_KerningMoveLeftPlacementStart;
      if (!onLeft) {
        if (!onOutline(data.LayerRight(), fGlyphRightOriginCanvas)) return A::UA_KerningNone;
        if (ctrl && (right & (cEditXPlacement | cEditYPlacement))) return A::UA_KerningMoveRightPlacementStart;
      }
      if (!rtl && (left & cEditXAdvance)) return A::UA_KerningMoveLeftAdvanceStart;
      if (rtl && (right & cEditXAdvance)) return A::UA_KerningMoveRightAdvanceStart;
      return A::UA_KerningNone;
    }
    case 3:
    case 4:
    case 6:
    case 7: {
      auto& data = static_cast<TActiveGPOSMarkData&>(fForm.Data(TOpenTypeDesignerFrm::tsMarkToBase));
      auto& page = static_cast<TDesignerMarkPage&>(fForm.Page(TOpenTypeDesignerFrm::tsMarkToBase));
      if (!data.ValueLeft() || !data.ValueRight()) return A::UA_KerningNone;
      // The second glyph is tested before the marker, so it takes the press where they overlap.
      // Its drag reuses the left placement state, which MouseMove reads differently for mark
      // kinds. A locked second anchor rules this drag out, and a locked first anchor rules out the
      // marker's.
      if (!page.cbAnchorSecondLock->isChecked() && onOutline(data.LayerRight(), fGlyphRightOriginCanvas))
        return A::UA_KerningMoveLeftPlacementStart;
      if (page.cbAnchorFirstLock->isChecked()) return A::UA_KerningNone;
      return fAnchorObject.HitTest(aPoint) ? A::UA_MarkMoveAnchorStart : A::UA_KerningNone;
    }
    default: return A::UA_KerningNone;
  }
}

void TDesignerEditArea::MouseDown(QMouseEvent& aEvent) {
  // A click leaves no control of the window with the focus.
  if (QWidget* focused = fForm.focusWidget()) focused->clearFocus();
  // A further press during a drag is ignored, so the start point and initial values stay those of
  // the first one.
  if (fUserAction != TUserActionKerning::UA_KerningNone || aEvent.button() != Qt::LeftButton) return;
  const TUserActionKerning hit = HitTest(aEvent.position(), aEvent.modifiers());
  if (hit == TUserActionKerning::UA_KerningNone) return;
  fUserAction = hit;
  fStartPoint = aEvent.position().toPoint();
  const bool placement = hit == TUserActionKerning::UA_KerningMoveLeftPlacementStart ||
                         hit == TUserActionKerning::UA_KerningMoveRightPlacementStart;
  const bool right = hit == TUserActionKerning::UA_KerningMoveRightAdvanceStart ||
                     hit == TUserActionKerning::UA_KerningMoveRightPlacementStart;
  const TOTGPOSValue* value = nullptr;
  if (LookupKind() == 1) {
    value = static_cast<TActiveGPOSSingleData&>(fForm.Data(TOpenTypeDesignerFrm::tsSingle)).Value();
  } else if (LookupKind() == 2) {
    auto& pair = static_cast<TActiveGPOSPairData&>(fForm.Data(TOpenTypeDesignerFrm::tsPair));
    value = right ? pair.ValueRight() : pair.ValueLeft();
  }
  // Both anchors are remembered, because dragging the marker can move the two together.
  if (IsMarkKind(LookupKind())) {
    auto& mark = static_cast<TActiveGPOSMarkData&>(fForm.Data(TOpenTypeDesignerFrm::tsMarkToBase));
    auto coords = [](const TOTGPOSAnchor* aAnchor) {
      return aAnchor ? std::pair<int, int>{aAnchor->fXCoord, aAnchor->fYCoord} : std::pair<int, int>{0, 0};
    };
    fInitialKerningValueLeft = coords(mark.ValueLeft());
    fInitialKerningValueRight = coords(mark.ValueRight());
    return;
  }
  // A missing value leaves the defaults of a new TOTGPOSValue as the starting point of the drag.
  TOTGPOSValue initial;
  if (value) initial.Assign(*value);
  fInitialKerningValue = placement ? std::pair<int, int>{initial.fXPlacement, initial.fYPlacement}
                                   : std::pair<int, int>{initial.fXAdvance, initial.fYAdvance};
}

void TDesignerEditArea::MouseMove(QMouseEvent& aEvent) {
  using A = TUserActionKerning;
  const QPoint point = aEvent.position().toPoint();
  if (fUserAction == A::UA_KerningNone) {
    const Qt::CursorShape shape =
        HitTest(aEvent.position(), aEvent.modifiers()) != A::UA_KerningNone ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (fBox.cursor().shape() != shape) fBox.setCursor(shape);
    return;
  }
  // The distance is measured from the press and not from the last move, so rounding errors do not
  // add up and returning to the start restores the initial value.
  const auto [dx, dy] = EditAreaDragDelta(fStartPoint.x(), fStartPoint.y(), point.x(), point.y(), fForm.ZoomFactor(),
                                          aEvent.modifiers() & Qt::ShiftModifier);
  if (IsStartState(fUserAction)) {
    // Small movements of the hand during a click change nothing. Once the state is Started the
    // threshold is not tested again, so the pointer may come back close to the start.
    if (!EditAreaPastThreshold(fStartPoint.x(), fStartPoint.y(), point.x(), point.y(), fDragDist)) return;
    fUserAction = StartedState(fUserAction);
  }
  // GPOS coordinates are 16-bit signed numbers; clamping stops a long drag at the limit, where a
  // plain cast would wrap 32768 to -32768.
  auto clamp16 = [](int aValue) { return static_cast<int16_t>(std::clamp(aValue, -32768, 32767)); };
  const auto [ix, iy] = fInitialKerningValue;
  fForm.BeginUpdate();
  try {
    if (LookupKind() == 1) {
      auto& data = static_cast<TActiveGPOSSingleData&>(fForm.Data(TOpenTypeDesignerFrm::tsSingle));
      TOTGPOSValue v;
      if (TOTGPOSValue* shown = data.Value()) v.Assign(*shown);
      const bool rtl = (data.Flags() & cLookupFlagRightToLeft) != 0;
      const uint16_t mask = EditMask(true);
      if (fUserAction == A::UA_KerningMoveLeftAdvanceStarted) {
        v.fXAdvance = clamp16(ix + dx);
        // In a right-to-left lookup the X placement takes the same number as the advance: dragging
        // the advance to 40 sets both to 40.
        if (rtl) v.fXPlacement = v.fXAdvance;
      } else if (fUserAction == A::UA_KerningMoveLeftPlacementStarted) {
        // A coordinate outside the mask keeps its initial number. dy is subtracted because the
        // pointer's y grows downwards and the placement's upwards.
        v.fXPlacement = clamp16(mask & cEditXPlacement ? ix + dx : ix);
        v.fYPlacement = clamp16(mask & cEditYPlacement ? iy - dy : iy);
      }
      data.SetValueCoord(v.fXAdvance, v.fYAdvance, v.fXPlacement, v.fYPlacement);
    } else if (IsMarkKind(LookupKind())) {
      auto& data = static_cast<TActiveGPOSMarkData&>(fForm.Data(TOpenTypeDesignerFrm::tsMarkToBase));
      auto& page = static_cast<TDesignerMarkPage&>(fForm.Page(TOpenTypeDesignerFrm::tsMarkToBase));
      const auto [lx, ly] = fInitialKerningValueLeft;
      const auto [rx, ry] = fInitialKerningValueRight;
      // The mark is drawn at the first anchor minus its own, so its anchor has to move against the
      // pointer. Dragging 10 units right lowers the anchor's x from 100 to 90, and the glyph moves
      // 10 right; y has the opposite signs.
      if (fUserAction == A::UA_KerningMoveLeftPlacementStarted) {
        // The mark glyph follows the pointer.
        data.SetValueRightCoord(clamp16(rx - dx), clamp16(ry + dy));
      } else if (fUserAction == A::UA_MarkMoveAnchorStarted) {
        // Moving both anchors by the same amount leaves their difference, and so the mark's
        // position, unchanged. With the second anchor locked only the first moves, and the mark
        // glyph travels with it.
        data.SetValueLeftCoord(clamp16(lx + dx), clamp16(ly - dy));
        if (!page.cbAnchorSecondLock->isChecked()) data.SetValueRightCoord(clamp16(rx + dx), clamp16(ry - dy));
      }
    } else if (LookupKind() == 2) {
      auto& data = static_cast<TActiveGPOSPairData&>(fForm.Data(TOpenTypeDesignerFrm::tsPair));
      const bool right =
          fUserAction == A::UA_KerningMoveRightAdvanceStarted || fUserAction == A::UA_KerningMoveRightPlacementStarted;
      TOTGPOSValue v;
      // Starting from the present value carries coordinates that are not being dragged through the
      // setter unchanged.
      if (TOTGPOSValue* shown = right ? data.ValueRight() : data.ValueLeft()) v.Assign(*shown);
      const uint16_t mask = EditMask(!right);
      if (fUserAction == A::UA_KerningMoveLeftAdvanceStarted) {
        v.fXAdvance = clamp16(ix + dx);
      } else if (fUserAction == A::UA_KerningMoveRightAdvanceStarted) {
        v.fXAdvance = clamp16(ix + dx);
        if (data.RightToLeft()) v.fXPlacement = v.fXAdvance;
      } else {
        v.fXPlacement = clamp16(mask & cEditXPlacement ? ix + dx : ix);
        v.fYPlacement = clamp16(mask & cEditYPlacement ? iy - dy : iy);
      }
      if (right)
        data.SetValueRightCoord(v.fXAdvance, v.fYAdvance, v.fXPlacement, v.fYPlacement);
      else
        data.SetValueLeftCoord(v.fXAdvance, v.fYAdvance, v.fXPlacement, v.fYPlacement);
    }
  } catch (...) {
    fForm.EndUpdate(true);
    throw;
  }
  fForm.EndUpdate(true);
  fBox.update();
}

// There is nothing to commit here: each move has already written its value to the data.
void TDesignerEditArea::MouseUp() { fUserAction = TUserActionKerning::UA_KerningNone; }

}  // namespace vf
