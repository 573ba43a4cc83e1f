/*
 * Draws the rows of a glyph list and serves its key search and tooltips. A delegate passes each
 * row to the base painter, which has a subclass fetch the item into member fields, then draws
 * glyphs and caption into an off-screen image and copies that to the list. Hints and key search go
 * through the same fetch, so those fields hold just the item fetched last. Glyphs are rendered
 * once per colour, height and pixel ratio and kept as pictures. The subclasses cover a class, a
 * glyph, a kerning pair and a substitution, asking their owner for the data through callbacks.
 */
#include "ui/designer/glyphpainters.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "layout/glyphclass.h"
#include "layout/glyphclassreferencelist.h"
#include "layout/lookups/gpospairlookup.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinemetrics.h"
#include "platform/drawing.h"
#include "ui/designer/glyphlistbox.h"
#include "variation/baselayer.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Rounding to the nearest integer, halves away from zero.
int PainterRound(double aValue) { return static_cast<int>(std::lround(aValue)); }

// Reads the value as 0xAARRGGBB and keeps its alpha, which the plain QColor constructor would
// drop.
QColor PainterQColor(TAlphaColor aColor) { return QColor::fromRgba(aColor); }

// At most this many glyph pictures are kept; the store starts afresh beyond.
constexpr size_t cMaxGlyphPictures = 8192;

// The list's delegate: every row is the painter's.
class TGlyphPainterDelegate : public QAbstractItemDelegate {
public:
  // The list is the delegate's parent and deletes it if the painter has not done so first.
  TGlyphPainterDelegate(TAbstractGlyphPainter& aPainter, TGlyphListBox& aListBox)
      : QAbstractItemDelegate(&aListBox), fPainter(aPainter), fListBox(aListBox) {}
  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    fPainter.PaintItem(*aPainter, aOption.rect, aIndex.row(), aOption.state.testFlag(QStyle::State_Selected));
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The width follows the viewport; the height is the list's own setting, which the painter
    // later gets back as the row rectangle's height.
    return QSize(fListBox.viewport()->width(), fListBox.ItemHeight());
  }

private:
  TAbstractGlyphPainter& fPainter;
  TGlyphListBox& fListBox;
};

// Joins at most aCount names, fewer when the list is shorter. A null entry adds no name but keeps
// its separator.
std::string JoinClassNames(const TGlyphClassReferenceList& aList, int aCount, const char* aSeparator) {
  std::string text;
  for (int i = 0; i < std::min(aCount, aList.Count()); ++i) {
    if (i > 0) text += aSeparator;
    if (const TGlyphClass* c = aList.Items(i)) text += c->GetDisplayName();
  }
  return text;
}

}  // namespace

// --- TAbstractGlyphPainter

TAbstractGlyphPainter::TAbstractGlyphPainter(TGlyphListBox* aListBox, TFontContainer* aFont, TBaseLayer* aLayer)
    : fLayerInstance(std::make_unique<TBaseLayerInstance>()), fListBox(aListBox), fFontContainer(aFont) {
  // Both checks come before the pointers are first used below.
  if (!LogAssert(aListBox != nullptr, "aListBox is nil")) RaiseError("aListBox is nil");
  if (!LogAssert(aFont != nullptr, "aFont is nil")) RaiseError("aFont is nil");
  fLayerInstance->SetLayer(aLayer);
  fDelegate = new TGlyphPainterDelegate(*this, *aListBox);
  aListBox->setItemDelegate(fDelegate);
  aListBox->installEventFilter(this);
  // Key presses arrive at the list itself but tooltip requests at its viewport, so both are
  // filtered.
  aListBox->viewport()->installEventFilter(this);
  // A list that goes first leaves the painter without one.
  connect(aListBox, &QObject::destroyed, this, [this] {
    fListBox = nullptr;
    fDelegate = nullptr;
  });
}

TAbstractGlyphPainter::~TAbstractGlyphPainter() {
  if (!fListBox) return;
  // The list draws plainly again; the saved handler is not put back.
  fListBox->removeEventFilter(this);
  fListBox->viewport()->removeEventFilter(this);
  // The replacement goes in before the old delegate is deleted, so the list never points to a
  // deleted one. The view does not own its delegate, hence the list as parent.
  fListBox->setItemDelegate(new QStyledItemDelegate(fListBox));
  delete fDelegate;
}

void TAbstractGlyphPainter::SetShowCaption(bool aValue) {
  fShowCaption = aValue;
  if (fListBox) fListBox->InvalidateItems();
}

TBaseLayer* TAbstractGlyphPainter::Layer() const { return fLayerInstance->Layer(); }

void TAbstractGlyphPainter::SetLayer(TBaseLayer* aLayer) {
  fLayerInstance->SetLayer(aLayer);
  // The pictures show the old layer's outlines, and their key does not name the layer, so they
  // cannot be kept.
  fPictures.clear();
  if (fListBox) fListBox->InvalidateItems();
}

int TAbstractGlyphPainter::UnitsPerEm() const {
  // The floor of 16 keeps the division in GlyphScale away from zero.
  return std::max(16, fFontContainer->GlobalMetrics().fUnitsPerEm);
}

// Pixels per font unit, with the em taking 65% of the row height. A row of 36 and an em of 1000
// give 0.0234, so 700 units come to about 16 pixels.
double TAbstractGlyphPainter::GlyphScale() const { return fItemHeight * 0.65 / UnitsPerEm(); }

// Distance from the row's top to the baseline: 25 for a row of 36 (25.2 rounded).
int TAbstractGlyphPainter::Baseline() const { return PainterRound(fItemHeight * 0.7); }

TAlphaColor TAbstractGlyphPainter::Ink(TAlphaColor aColor) const {
  // A selected row has its own fixed background whatever the palette, so its colours stay as
  // given.
  if (!fDarkList || fSelectedItem) return aColor;
  // On a dark list the same meanings in colours that stand out from it.
  switch (aColor) {
    case cPainterBlack: return fTextColor.rgba();
    case cPainterRed: return 0xFFFF6060;
    case cPainterDarkGreen: return 0xFF5CD65C;
    case cPainterDarkBlue: return 0xFF7F9CFF;
    default: return aColor;
  }
}

// Draws one row. The height, ratio, colours and selection state set here are what GlyphScale,
// Baseline, Ink and GlyphPicture work from, so they must be in place before the DoDraw methods
// run.
void TAbstractGlyphPainter::PaintItem(QPainter& aPainter, const QRect& aRect, int aIndex, bool aSelected) {
  DoFetchItem(aIndex);
  fItemHeight = aRect.height();
  fRatio = aPainter.device() ? aPainter.device()->devicePixelRatioF() : 1.0;
  const QPalette& palette = fListBox->palette();
  const QColor window = palette.color(QPalette::Base);
  // The list counts as dark when the lightness of its base colour lies in the lower half of 0 to
  // 255.
  fDarkList = window.lightness() < 128;
  fTextColor = palette.color(QPalette::Text);
  fSelectedItem = aSelected;
  // The image is sized in device pixels: a row of 200 by 36 at a ratio of 1.5 needs 300 by 54. At
  // least one pixel each way keeps the image valid.
  const QSize device(std::max(1, PainterRound(aRect.width() * fRatio)), std::max(1, PainterRound(aRect.height() * fRatio)));
  if (fSmoothBitmap.size() != device) fSmoothBitmap = QImage(device, QImage::Format_ARGB32_Premultiplied);
  // Set before the painter opens, so that drawing below uses the row's logical coordinates.
  fSmoothBitmap.setDevicePixelRatio(fRatio);
  // The image is reused from row to row; filling it wipes the previous row.
  fSmoothBitmap.fill(aSelected ? PainterQColor(cPainterSelectedBack) : window);
  const QRect local(0, 0, aRect.width(), aRect.height());
  {
    // The inner block ends this painter before the image is drawn to the list.
    QPainter item(&fSmoothBitmap);
    item.setRenderHint(QPainter::Antialiasing);
    item.setRenderHint(QPainter::TextAntialiasing);
    // An item the fetch did not accept shows its background only.
    if (fValid) {
      try {
        DoDrawGlyphs(item, aIndex, aSelected, local);
      } catch (...) {
        // The item keeps its caption and background.
      }
      if (fShowCaption) DoDrawCaption(item, aIndex, local);
    }
  }
  // The image carries its ratio, so it covers the row's logical size again.
  aPainter.drawImage(aRect.topLeft(), fSmoothBitmap);
  // Runs last and so draws over the finished row.
  if (fOriginalPaint) fOriginalPaint(aPainter, aRect, aIndex);
}

// Measures a glyph on the painter's layer, in font units. A null glyph, or one without an instance
// for the layer, gives the default metrics.
TAbstractGlyphPainter::TGlyphMetrics TAbstractGlyphPainter::GlyphMetrics(TGlyphContainer* aGlyph) {
  TGlyphMetrics metrics;
  if (!aGlyph) return metrics;
  std::unique_ptr<TLayerInstance> instance = aGlyph->Layers().InstanceNeededEx(Layer());
  if (!instance) return metrics;
  TGlyphLayerNew& layer = instance->Layer();
  const TDoubleRect box = layer.BoundingBoxByMode(TGlyphDrawMode::gdmColorIfAvailable);
  metrics.InkLeft = box.Left;
  metrics.InkRight = box.Right;
  metrics.LSB = layer.Metrics().ValueLSB();
  metrics.Advance = layer.Metrics().ValueAW();
  return metrics;
}

// Returns the glyph's picture from the store, rendering it on first use, or null when the layer
// has no instance. The pointer lasts only until the store is cleared, which a later call may do,
// so use it at once.
const TAbstractGlyphPainter::TGlyphPicture* TAbstractGlyphPainter::GlyphPicture(TGlyphContainer* aGlyph,
                                                                                 TAlphaColor aColor) {
  const int deviceHeight = PainterRound(fItemHeight * fRatio);
  // The ratio enters the key as whole hundredths, 1.25 as 125, so no floating-point values are
  // compared. The colour is the one after Ink, so light, dark and selected rows find their own
  // pictures.
  const auto key = std::make_tuple(static_cast<const TGlyphContainer*>(aGlyph), aColor, fItemHeight,
                                   PainterRound(fRatio * 100));
  if (auto found = fPictures.find(key); found != fPictures.end()) return &found->second;
  if (fPictures.size() >= cMaxGlyphPictures) fPictures.clear();
  std::unique_ptr<TLayerInstance> instance = aGlyph->Layers().InstanceNeededEx(Layer());
  if (!instance) return nullptr;
  TGlyphLayerNew& layer = instance->Layer();
  const double scale = GlyphScale() * fRatio;
  const TDoubleRect box = layer.BoundingBoxByMode(TGlyphDrawMode::gdmColorIfAvailable);
  // The picture spans from the origin, or from the ink if that starts further left, to the right
  // end of the ink, with 2 pixels spare at each side for smoothed edges. At scale 0.0234, ink from
  // -50 to 600 gives left -4 and right 17, a width of 21.
  const int left = static_cast<int>(std::floor(std::min(box.Left, 0.0) * scale)) - 2;
  const int right = static_cast<int>(std::ceil(std::max(box.Right, box.Left) * scale)) + 2;
  const int width = std::clamp(right - left, 1, 8192);
  TBitmap bitmap(width, std::clamp(deviceHeight, 1, 8192));
  TOutlineDrawOptions options;
  fFontContainer->InitOutlineDrawOptions(options, PainterRound(96 * fRatio), false, true,
                                         TGlyphOutlineMode::gomFMX_Winding, TGlyphDrawMode::gdmColorIfAvailable);
  options.LineColor = cPainterBlack;
  options.PenWidth = 1.0f;
  // Only the filled shape is drawn, on a transparent background, so glyphs may overlap in a row.
  options.DrawLine = false;
  options.FillOutline = true;
  options.FillColor = aColor;
  options.FillBackground = false;
  TOutlinePositionScaleTransformData transform;
  transform.Layer = Layer();
  // Puts the glyph's origin -left pixels into the picture and its baseline where the row has it,
  // both in device pixels.
  transform.Origin = {static_cast<float>(-left), static_cast<float>(PainterRound(Baseline() * fRatio))};
  transform.Scale = scale;
  layer.DrawAlpha(bitmap, options, transform);
  TGlyphPicture picture;
  // This QImage only borrows the bitmap's memory, which goes when the method returns; copy() gives
  // the picture pixels of its own.
  picture.Image = QImage(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                         bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied)
                      .copy();
  picture.Image.setDevicePixelRatio(fRatio);
  // Kept in device pixels; DrawGlyph divides it by the ratio.
  picture.OriginX = -left;
  return &fPictures.insert_or_assign(key, std::move(picture)).first->second;
}

// Draws a glyph with its origin at aOriginX and its baseline at aBaselineY, both in the row's
// logical pixels. Nothing is drawn for a null glyph or one without a picture.
void TAbstractGlyphPainter::DrawGlyph(QPainter& aPainter, TGlyphContainer* aGlyph, int aOriginX, int aBaselineY,
                                      TAlphaColor aColor) {
  if (!aGlyph) return;
  const TGlyphPicture* picture = GlyphPicture(aGlyph, Ink(aColor));
  if (!picture) return;
  // The picture's baseline is the item's; other baselines shift it. Its
  // pixels meet the item's device pixels exactly.
  const double x = aOriginX - picture->OriginX / fRatio;
  const double y = aBaselineY - Baseline();
  aPainter.drawImage(QPointF(x, y), picture->Image);
}

void TAbstractGlyphPainter::DrawCaption(QPainter& aPainter, int aX, int aY, const std::string& aText,
                                        TAlphaColor aColor) {
  QFont font = fListBox->font();
  // A row of 36 gives text 10 pixels high (9.9 rounded).
  font.setPixelSize(std::max(1, PainterRound(fItemHeight * 0.275)));
  aPainter.setFont(font);
  aPainter.setPen(PainterQColor(Ink(aColor)));
  aPainter.setBackgroundMode(Qt::TransparentMode);
  const QFontMetrics metrics(font);
  // drawText expects the text's baseline, while aY is the top of the line, so the ascent is added.
  aPainter.drawText(QPoint(aX, aY + metrics.ascent()), QString::fromStdString(aText));
}

// Returns -1 when the glyph is null or has no code point of zero or above.
int32_t TAbstractGlyphPainter::LowestCodePoint(const TGlyphContainer* aGlyph) {
  if (!aGlyph) return -1;
  int32_t lowest = -1;
  for (int32_t code : aGlyph->CodePoints())
    if (code >= 0 && (lowest < 0 || code < lowest)) lowest = code;
  return lowest;
}

// A class answers to a key through its primary glyph, and that glyph through its lowest code point
// alone: one holding both U+0041 and U+0061 is found by "A", not by "a". System classes never
// match.
bool TAbstractGlyphPainter::ClassKeyMatch(const TGlyphClass* aClass, char32_t aChar) {
  if (!aClass || aClass->fSource == TGlyphClassSource::gcsSystem) return false;
  TGlyphContainer* glyph = nullptr;
  if (!aClass->TryGetPrimaryGlyph(glyph) || !glyph) return false;
  return LowestCodePoint(glyph) == static_cast<int32_t>(aChar);
}

// Black marks a class of a single glyph, red a larger one; a null class is red too.
TAlphaColor TAbstractGlyphPainter::ClassColor(const TGlyphClass* aClass) {
  return aClass && aClass->IsSingleClass() ? cPainterBlack : cPainterRed;
}

std::string TAbstractGlyphPainter::DoGetHint(int) { return {}; }
bool TAbstractGlyphPainter::DoKeyMatch(int, char32_t) { return false; }

std::string TAbstractGlyphPainter::ItemHint(int aIndex) {
  if (!fListBox || aIndex < 0 || aIndex >= fListBox->Count()) return {};
  // The fields may still hold another row from the last paint or search, so the item is fetched
  // again.
  DoFetchItem(aIndex);
  return fValid ? DoGetHint(aIndex) : std::string();
}

// Selects the first row matching a digit or a Latin letter and returns whether there was one. The
// search starts at the top each time, so repeating a key does not step on to the next match.
bool TAbstractGlyphPainter::KeyPressed(char32_t aChar) {
  const bool searchable = (aChar >= U'0' && aChar <= U'9') || (aChar >= U'A' && aChar <= U'Z') ||
                          (aChar >= U'a' && aChar <= U'z');
  if (!searchable || !fListBox) return false;
  for (int i = 0; i < fListBox->Count(); ++i) {
    DoFetchItem(i);
    if (fValid && DoKeyMatch(i, aChar)) {
      fListBox->SetItemIndex(i);
      // SetItemIndex raises no signal, so the click is sent by hand for the owner to learn of the
      // new item.
      fListBox->Click();
      return true;
    }
  }
  QApplication::beep();
  return false;
}

// Handles letter and digit keys and tooltip requests, returning true for those it consumes; other
// events go on to the list.
bool TAbstractGlyphPainter::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (!fListBox) return QObject::eventFilter(aWatched, aEvent);
  if (aWatched == fListBox && aEvent->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(aEvent);
    const QString text = key->text();
    // Ctrl and Alt combinations are left to shortcuts, and keys without a single character, such
    // as the arrows, to the list.
    if (text.size() == 1 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      const char32_t c = text.at(0).unicode();
      const bool searchable = (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
      if (searchable) {
        KeyPressed(c);
        // Consumed even when nothing matched, so that the view's own keyboard search does not run
        // as well.
        return true;
      }
    }
  } else if (aWatched == fListBox->viewport() && aEvent->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(aEvent);
    if (!fListBox->ShowHint()) return false;
    const int index = fListBox->ItemAtPos(help->pos());
    // Takes down the hint of the row the pointer has left before the new one is looked up.
    if (index != fOldIndex) QToolTip::hideText();
    fOldIndex = index;
    // Below the last row the index is -1, which gives an empty hint and so hides the tooltip.
    const std::string hint = ItemHint(index);
    if (hint.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), QString::fromStdString(hint), fListBox->viewport(),
                         fListBox->ItemRect(index));
    return true;
  }
  return QObject::eventFilter(aWatched, aEvent);
}

// --- TListBoxGlyphPainterSingleGroup

void TListBoxGlyphPainterSingleGroup::DoFetchItem(int aIndex) {
  // Cleared first, so that a row the callback declines, or a missing callback, does not show the
  // item before it. A null class reported as found is still valid; the methods below check for it.
  fValid = false;
  fGroup = nullptr;
  bool found = false;
  TGlyphClass* group = nullptr;
  if (OnGetSingleGroup) OnGetSingleGroup(*this, aIndex, group, found);
  if (found) {
    fGroup = group;
    fValid = true;
  }
}

void TListBoxGlyphPainterSingleGroup::DoDrawGlyphs(QPainter& aPainter, int, bool, const QRect&) {
  // A system class gets its caption but no glyph.
  if (!fGroup || fGroup->fSource == TGlyphClassSource::gcsSystem) return;
  TGlyphContainer* glyph = nullptr;
  if (!fGroup->TryGetPrimaryGlyph(glyph) || !glyph) return;
  const TGlyphMetrics m = GlyphMetrics(glyph);
  // Centres the ink on the middle of a square as wide as the row is high. With a row of 36 and ink
  // from 50 to 550 at 0.0234, half the sum is 7 pixels, so the origin is 18 - 7 = 11 and the ink
  // runs from about 12 to 24.
  const int originX = PainterRound(ItemHeight() / 2.0 - PainterRound((m.InkLeft + m.InkRight) * GlyphScale() / 2));
  DrawGlyph(aPainter, glyph, originX, Baseline(), ClassColor(fGroup));
}

void TListBoxGlyphPainterSingleGroup::DoDrawCaption(QPainter& aPainter, int, const QRect&) {
  if (!fGroup) return;
  // The caption starts just right of that square: at 40 across and 14 down for a row of 36.
  DrawCaption(aPainter, PainterRound(ItemHeight() * 1.1), PainterRound(ItemHeight() * 0.375), fGroup->GetDisplayName(),
              ClassColor(fGroup));
}

std::string TListBoxGlyphPainterSingleGroup::DoGetHint(int) { return fGroup ? fGroup->GetDisplayName() : std::string(); }

bool TListBoxGlyphPainterSingleGroup::DoKeyMatch(int, char32_t aChar) { return ClassKeyMatch(fGroup, aChar); }

// --- TListBoxGlyphPainterSingle

void TListBoxGlyphPainterSingle::DoFetchItem(int aIndex) {
  fValid = false;
  fGlyph = nullptr;
  fValue.Clear();
  // Without a callback the rows are the font's glyphs in font order, and the row number is the
  // glyph index.
  if (!OnGetSingle) {
    if (aIndex < 0 || aIndex >= fFontContainer->Count()) return;
    fGlyph = fFontContainer->Items(aIndex);
    fValid = fGlyph != nullptr;
    return;
  }
  bool found = false;
  TGlyphContainer* glyph = nullptr;
  TOTGPOSValue value;
  OnGetSingle(*this, aIndex, glyph, value, found);
  if (found) {
    fGlyph = glyph;
    fValue.Assign(value);
    fValid = true;
  }
}

void TListBoxGlyphPainterSingle::DoDrawGlyphs(QPainter& aPainter, int, bool, const QRect&) {
  if (!fGlyph) return;
  const TGlyphMetrics m = GlyphMetrics(fGlyph);
  const int originX = PainterRound(ItemHeight() / 2.0 - PainterRound((m.InkLeft + m.InkRight) * GlyphScale() / 2));
  DrawGlyph(aPainter, fGlyph, originX, Baseline(), cPainterBlack);
}

void TListBoxGlyphPainterSingle::DoDrawCaption(QPainter& aPainter, int, const QRect&) {
  if (!fGlyph) return;
  DrawCaption(aPainter, PainterRound(ItemHeight() * 1.1), PainterRound(ItemHeight() * 0.375), fGlyph->Name(),
              cPainterBlack);
}

std::string TListBoxGlyphPainterSingle::DoGetHint(int) { return fGlyph ? fGlyph->Name() : std::string(); }

bool TListBoxGlyphPainterSingle::DoKeyMatch(int, char32_t aChar) {
  return fGlyph && LowestCodePoint(fGlyph) == static_cast<int32_t>(aChar);
}

// --- TListBoxGlyphPainterPairGroup

void TListBoxGlyphPainterPairGroup::DoFetchItem(int aIndex) {
  fValid = false;
  fGPOSPair = nullptr;
  fRTL = false;
  bool found = false, rtl = false;
  TGPOSPair* pair = nullptr;
  if (OnGetPairGroup) OnGetPairGroup(*this, aIndex, pair, rtl, found);
  // A pair lacking either class is refused here, which is why the methods below use both classes
  // unchecked.
  if (found && pair && pair->fClassFirst && pair->fClassSecond) {
    fGPOSPair = pair;
    fRTL = rtl;
    fValid = true;
  }
}

// The adjustment of one side of the pair on the painter's layer, or a default value when there is
// no layer, no entry or no instance.
TOTGPOSValue TListBoxGlyphPainterPairGroup::SideValue(const TGPOSValueLayers& aLayers) const {
  TOTGPOSValue value;
  TBaseLayer* layer = Layer();
  if (!layer || aLayers.Count() == 0) return value;
  // Master layers are looked up as masters, other layers by their tuple. The value is copied out
  // because the instance ends with this method.
  std::unique_ptr<TGPOSLayerInstance> instance =
      layer->IsMaster() ? aLayers.InstanceNeededEx(&layer->AsMaster()) : aLayers.InstanceNeededEx(layer->GetTuple());
  if (instance && instance->fLayer) value.Assign(instance->fLayer->fValue);
  return value;
}

// Colours a pair by its kerning: green for closer, blue for wider, red for zero or for an
// adjustment that is not plain kerning.
TAlphaColor TListBoxGlyphPainterPairGroup::KerningColor(const TGPOSPair& aPair, bool aRightToLeft) {
  const TOTGPOSValue first = SideValue(*aPair.fLayersFirst), second = SideValue(*aPair.fLayersSecond);
  const TOTGPOSValue& left = aRightToLeft ? second : first;
  const TOTGPOSValue& right = aRightToLeft ? first : second;
  int k = 0;
  if (!aRightToLeft) {
    // Left to right, plain kerning is an advance change on the left glyph and nothing else: -40
    // gives green, but -40 together with a vertical placement leaves k at 0 and gives red.
    if (right.Empty() && !left.fXPlacement && !left.fYPlacement && !left.fYAdvance) k = left.fXAdvance;
  } else {
    // Right to left, the glyph on the right comes first and must carry the same amount as
    // placement and advance: -40 in both gives green, -40 in the advance alone gives red.
    if (left.Empty() && right.fXPlacement == right.fXAdvance && !right.fYPlacement && !right.fYAdvance)
      k = right.fXAdvance;
  }
  if (k < 0) return cPainterDarkGreen;
  if (k > 0) return cPainterDarkBlue;
  return cPainterRed;
}

void TListBoxGlyphPainterPairGroup::DoDrawGlyphs(QPainter& aPainter, int, bool, const QRect&) {
  if (!fGPOSPair) return;
  // From here on left and right mean places on the screen: right to left, the pair's second class
  // stands on the left.
  TGlyphClass* leftClass = fRTL ? fGPOSPair->fClassSecond : fGPOSPair->fClassFirst;
  TGlyphClass* rightClass = fRTL ? fGPOSPair->fClassFirst : fGPOSPair->fClassSecond;
  TGlyphContainer* leftGlyph = nullptr;
  TGlyphContainer* rightGlyph = nullptr;
  if (!leftClass->TryGetPrimaryGlyph(leftGlyph) || !leftGlyph) return;
  if (!rightClass->TryGetPrimaryGlyph(rightGlyph) || !rightGlyph) return;
  const TOTGPOSValue first = SideValue(*fGPOSPair->fLayersFirst), second = SideValue(*fGPOSPair->fLayersSecond);
  const TOTGPOSValue& leftValue = fRTL ? second : first;
  const TOTGPOSValue& rightValue = fRTL ? first : second;
  const double s = GlyphScale();
  const int h = ItemHeight(), baseline = Baseline();
  const TGlyphMetrics lm = GlyphMetrics(leftGlyph);
  // The left glyph starts at a margin of a fifth of the row height, corrected for ink that does
  // not begin at the side bearing, and then moves by its own placement.
  const int leftX = PainterRound(h * 0.2) - PainterRound(s * (lm.InkLeft - lm.LSB)) + PainterRound(s * leftValue.fXPlacement);
  // Font units count upwards and pixels downwards, so a positive placement is subtracted.
  const int leftY = baseline - PainterRound(s * leftValue.fYPlacement);
  // The right glyph starts where the left one's adjusted advance ends. With a row of 36, scale
  // 0.0234, an advance of 600 and kerning of -100 it lies at 7 + 14 - 2 = 19. The left glyph's
  // placement does not move it.
  const int rightX = PainterRound(h * 0.2) + PainterRound(s * lm.Advance) + PainterRound(s * leftValue.fXAdvance) +
                     PainterRound(s * rightValue.fXPlacement);
  const int rightY = baseline - PainterRound(s * rightValue.fYPlacement);
  const TAlphaColor color = KerningColor(*fGPOSPair, fRTL);
  DrawGlyph(aPainter, leftGlyph, leftX, leftY, color);
  DrawGlyph(aPainter, rightGlyph, rightX, rightY, color);
}

void TListBoxGlyphPainterPairGroup::DoDrawCaption(QPainter& aPainter, int, const QRect&) {
  if (!fGPOSPair) return;
  // Both names start at 1.6 row heights, 58 pixels for a row of 36, first class above second in
  // either direction.
  const int h = ItemHeight(), x = PainterRound(h * 1.6);
  DrawCaption(aPainter, x, PainterRound(h * 0.15), fGPOSPair->fClassFirst->GetDisplayName(),
              ClassColor(fGPOSPair->fClassFirst));
  DrawCaption(aPainter, x, PainterRound(h * 0.55), fGPOSPair->fClassSecond->GetDisplayName(),
              ClassColor(fGPOSPair->fClassSecond));
}

std::string TListBoxGlyphPainterPairGroup::DoGetHint(int) {
  if (!fGPOSPair) return {};
  return fGPOSPair->fClassFirst->GetDisplayName() + "\r\n" + fGPOSPair->fClassSecond->GetDisplayName();
}

bool TListBoxGlyphPainterPairGroup::DoKeyMatch(int, char32_t aChar) {
  // Only the pair's first class is searched, whichever side it is drawn on.
  return fGPOSPair && ClassKeyMatch(fGPOSPair->fClassFirst, aChar);
}

// --- TListBoxGlyphPainterSubSingle

void TListBoxGlyphPainterSubSingle::DoFetchItem(int aIndex) {
  fValid = false;
  // Either list may be null even for a valid item, so the methods below test each one before use.
  fGlyphClassRef1 = fGlyphClassRef2 = nullptr;
  fRightToLeft = false;
  bool found = false, rtl = false;
  TGlyphClassReferenceList* input = nullptr;
  TGlyphClassReferenceList* output = nullptr;
  if (OnGetSubSingle) OnGetSubSingle(*this, aIndex, input, output, rtl, found);
  if (found) {
    fGlyphClassRef1 = input;
    fGlyphClassRef2 = output;
    fRightToLeft = rtl;
    fValid = true;
  }
}

int TListBoxGlyphPainterSubSingle::DrawnInputs() const {
  const int count = fGlyphClassRef1 ? fGlyphClassRef1->Count() : 0;
  // Lookup type 14 draws its whole input list, the other types the first entry at most.
  return fLookupType == 14 ? count : std::min(count, 1);
}

int TListBoxGlyphPainterSubSingle::DrawnOutputs() const {
  const int count = fGlyphClassRef2 ? fGlyphClassRef2->Count() : 0;
  switch (fLookupType) {
    case 12: return count;
    // Type 13 draws no outputs; its caption lists their names instead.
    case 13: return 0;
    default: return std::min(count, 1);
  }
}

// Draws the class's primary glyph at the pen and moves the pen past it. A class without one draws
// nothing and leaves the pen where it was.
void TListBoxGlyphPainterSubSingle::DrawClassAtPen(QPainter& aPainter, TGlyphClass* aClass, int& aPen) {
  TGlyphContainer* glyph = nullptr;
  if (!aClass || !aClass->TryGetPrimaryGlyph(glyph) || !glyph) return;
  const double s = GlyphScale();
  const TGlyphMetrics m = GlyphMetrics(glyph);
  // Taking off the side bearing puts the start of the ink, not the origin, at the pen.
  DrawGlyph(aPainter, glyph, aPen - PainterRound(s * m.LSB), Baseline(), ClassColor(aClass));
  // Steps by the ink width and a gap of a tenth of an em: ink of 500 units at scale 0.0234 in an
  // em of 1000 moves the pen by 12 + 2 = 14 pixels.
  aPen += PainterRound(s * (m.InkRight - m.InkLeft)) + PainterRound(UnitsPerEm() * 0.1 * s);
}

// Draws an arrow 10 pixels long from aPen, centred on the row's height; its size does not follow
// the row.
void TListBoxGlyphPainterSubSingle::DrawArrow(QPainter& aPainter, int aPen, bool aRight) {
  const int a = aPen, m = ItemHeight() / 2;
  QPolygon arrow;
  if (aRight)
    arrow << QPoint(a, m - 1) << QPoint(a + 6, m - 1) << QPoint(a + 6, m - 3) << QPoint(a + 10, m)
          << QPoint(a + 6, m + 3) << QPoint(a + 6, m + 1) << QPoint(a, m + 1);
  else
    arrow << QPoint(a + 10, m - 1) << QPoint(a + 4, m - 1) << QPoint(a + 4, m - 3) << QPoint(a, m)
          << QPoint(a + 4, m + 3) << QPoint(a + 4, m + 1) << QPoint(a + 10, m + 1);
  const QColor ink = PainterQColor(Ink(cPainterBlack));
  aPainter.save();
  // Smoothing would blur the arrow's straight edges; the restore below turns it back on for
  // whatever is drawn next.
  aPainter.setRenderHint(QPainter::Antialiasing, false);
  aPainter.setPen(ink);
  aPainter.setBrush(ink);
  aPainter.drawPolygon(arrow);
  aPainter.restore();
}

void TListBoxGlyphPainterSubSingle::DoDrawGlyphs(QPainter& aPainter, int, bool, const QRect&) {
  const int start = PainterRound(ItemHeight() * 0.2);
  int pen = start;
  const int inputs = DrawnInputs(), outputs = DrawnOutputs();
  if (!fRightToLeft) {
    for (int i = 0; i < inputs; ++i) DrawClassAtPen(aPainter, fGlyphClassRef1->Items(i), pen);
    if (outputs > 0) {
      DrawArrow(aPainter, pen, true);
      // The arrow's 10 pixels and a gap of 4.
      pen += 14;
    }
    for (int i = 0; i < outputs; ++i) DrawClassAtPen(aPainter, fGlyphClassRef2->Items(i), pen);
  } else {
    // Right to left, the row is built from its left end, so the outputs come first and both lists
    // run backwards; read from the right, it starts with the first input.
    for (int i = outputs - 1; i >= 0; --i) DrawClassAtPen(aPainter, fGlyphClassRef2->Items(i), pen);
    if (inputs > 0) {
      DrawArrow(aPainter, pen, false);
      pen += 14;
    }
    for (int i = inputs - 1; i >= 0; --i) DrawClassAtPen(aPainter, fGlyphClassRef1->Items(i), pen);
  }
  // The pen already includes the left margin, so adding it once more leaves the same space after
  // the last glyph. DoDrawCaption reads this, so the glyphs must be drawn before the caption.
  fOffsetX = start + pen;
}

std::string TListBoxGlyphPainterSubSingle::InputText() const {
  if (!fGlyphClassRef1 || fGlyphClassRef1->Count() == 0) return "<empty>";
  // Names as many inputs as DrawnInputs lets the row show.
  return JoinClassNames(*fGlyphClassRef1, fLookupType == 14 ? fGlyphClassRef1->Count() : 1, " ");
}

std::string TListBoxGlyphPainterSubSingle::OutputText(bool aForHint) const {
  // An empty output of type 12 reads "<delete>" in the hint but "<empty>" in the row's caption.
  if (!fGlyphClassRef2 || fGlyphClassRef2->Count() == 0)
    return aForHint && fLookupType == 12 ? "<delete>" : "<empty>";
  switch (fLookupType) {
    case 12: return JoinClassNames(*fGlyphClassRef2, fGlyphClassRef2->Count(), " ");
    case 13: return JoinClassNames(*fGlyphClassRef2, fGlyphClassRef2->Count(), ", ");
    default: return JoinClassNames(*fGlyphClassRef2, 1, " ");
  }
}

void TListBoxGlyphPainterSubSingle::DoDrawCaption(QPainter& aPainter, int, const QRect&) {
  const int h = ItemHeight();
  // Captions line up in a column and move right only in rows whose glyphs reach past it. For a row
  // of 36 the column is at 72, at 108 for types 12 and 14, and at 45 for type 13.
  int least = 2 * h;
  if (fLookupType == 12 || fLookupType == 14) least = 3 * h;
  if (fLookupType == 13) least = PainterRound(1.25 * h);
  const int x = std::max(fOffsetX, least);
  DrawCaption(aPainter, x, PainterRound(h * 0.15), InputText(), cPainterBlack);
  DrawCaption(aPainter, x, PainterRound(h * 0.55), OutputText(false), cPainterBlack);
}

std::string TListBoxGlyphPainterSubSingle::DoGetHint(int) { return InputText() + "\r\n" + OutputText(true); }

bool TListBoxGlyphPainterSubSingle::DoKeyMatch(int, char32_t aChar) {
  if (!fGlyphClassRef1 || fGlyphClassRef1->Count() == 0) return false;
  // The first input class alone decides, even where several are drawn.
  return ClassKeyMatch(fGlyphClassRef1->Items(0), aChar);
}

}  // namespace vf
