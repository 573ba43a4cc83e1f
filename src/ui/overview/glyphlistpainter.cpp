#include "ui/overview/glyphlistpainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <unordered_set>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "foundation/charactermappings.h"
#include "foundation/colorhelpers.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "platform/drawing.h"
#include "platform/fontfaces.h"
#include "ui/overview/glyphlistview.h"
#include "ui/overview/resultset.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// The 28 characters whose height is the caption strip's (the 22nd is one backslash).
constexpr const char* kCaptionMeasureText = "1!_{]bdpqXHQPDByYjWgq\\|~',./";
constexpr TAlphaColor kCellOpaqueBlack = 0xFF000000u, kCellOpaqueWhite = 0xFFFFFFFFu;

TAlphaColor CellARGB(const QColor& aColor) { return aColor.rgba(); }
QColor CellQColor(TAlphaColor aColor) { return QColor::fromRgba(aColor); }
QColor CellRgb(int r, int g, int b) { return QColor(r, g, b); }

QColor CellMix(const QColor& a, const QColor& b, int aPercentA) {
  return CellQColor(BlendARGB(CellARGB(a) | kCellOpaqueBlack, CellARGB(b) | kCellOpaqueBlack, aPercentA));
}

QColor CellLighten(const QColor& aColor, int aAmount) {
  return QColor(std::min(255, aColor.red() + aAmount), std::min(255, aColor.green() + aAmount),
                std::min(255, aColor.blue() + aAmount));
}

// Brightens a colour of luminance at most 128 by the amount, else darkens it.
QColor CellShiftForContrast(const QColor& aColor, int aAmount) {
  const TColor shifted = ShiftColorForContrast(RGBToColor(static_cast<uint8_t>(aColor.red()),
                                                          static_cast<uint8_t>(aColor.green()),
                                                          static_cast<uint8_t>(aColor.blue())),
                                               aAmount);
  return QColor(RedOf(shifted), GreenOf(shifted), BlueOf(shifted));
}

int CellRoundHalfEven(double aValue) { return static_cast<int>(std::nearbyint(aValue)); }

// Runs aDraw on a thread of Qt's global pool while this thread waits, and
// hands back what it raised. Qt's raster engine spreads the spans of every
// larger fill over that pool unless the fill runs on one of the pool's own
// threads; for cell-sized bitmaps waking the pool costs more than it saves
// (a quarter of a cell's time). Only one thread works at a time, so the font
// model is read as on the main thread.
void DrawCellOnPoolThread(const std::function<void()>& aDraw) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (!pool || pool->maxThreadCount() < 1 || pool->contains(QThread::currentThread())) {
    aDraw();
    return;
  }
  QSemaphore done;
  std::exception_ptr error;
  pool->start([&] {
    try {
      aDraw();
    } catch (...) {
      error = std::current_exception();
    }
    done.release();
  });
  done.acquire();
  if (error) std::rethrow_exception(error);
}

}  // namespace

TGlyphListViewPainter::TGlyphListViewPainter(TGlyphListView& aListView)
    : fListView(aListView),
      fFontCharacterMappings(std::make_unique<TFontCharacterMappings>()),
      fPaintBitmap(std::make_unique<TBitmap>()) {}

TGlyphListViewPainter::~TGlyphListViewPainter() = default;

TAlphaColor TGlyphListViewPainter::ContrastLineColor(TAlphaColor aBackground) {
  // ARGBBlackOrWhite answers black for a dark colour; the line must stand out.
  return ARGBBlackOrWhite(aBackground) == kCellOpaqueBlack ? kCellOpaqueWhite : kCellOpaqueBlack;
}

void TGlyphListViewPainter::SetSampleFont(const std::string& aValue) {
  if (aValue == fSampleFont) return;
  fSampleFont = aValue;
  fSampleFace.reset();
  InvalidateCells();
  fFontCharacterMappings->GetFontDataMappings(aValue, false, false);
  std::string fileName, error;
  int faceIndex = 0;
  if (FindInstalledFontFace(aValue, false, false, fileName, faceIndex))
    fSampleFace = TFreeTypeFace::Open(fileName, faceIndex, error);
  InvalidateGlobalHeight();
}

void TGlyphListViewPainter::InvalidateCells() {
  fCells.clear();
  fOlderCells.clear();
}

void TGlyphListViewPainter::InvalidateCellsOf(const std::vector<TGlyphContainer*>& aGlyphs) {
  fFirstPaint = true;
  const std::unordered_set<const TGlyphContainer*> changed(aGlyphs.begin(), aGlyphs.end());
  const auto stale = [&](const TCellKey& aKey) {
    const TGlyphContainer* glyph = aKey.Row->RowData().GlyphContainer();
    if (!glyph || changed.count(glyph)) return true;
    TGlyphLayers& layers = glyph->Layers();
    for (int32_t i = 0; i < layers.Count(); ++i) {
      const TGlyphType type = layers[i].Outline().GlyphType();
      if (type == TGlyphType::gtComposite || type == TGlyphType::gtHybrid) return true;
    }
    return false;
  };
  for (auto* cells : {&fCells, &fOlderCells})
    for (auto it = cells->begin(); it != cells->end();) it = stale(it->first) ? cells->erase(it) : std::next(it);
}

bool TGlyphListViewPainter::SetSampleFontFile(const std::string& aFileName, int aFaceIndex, std::string& aError) {
  fSampleFont = aFileName;
  fSampleFace.reset();
  InvalidateCells();
  InvalidateGlobalHeight();
  if (fFontCharacterMappings->GetFontDataMappingsFromFile(aFileName, aFaceIndex) != TFontCharacterMappings::kSucceeded) {
    aError = "The font file \"" + aFileName + "\" has no readable character map";
    return false;
  }
  fSampleFace = TFreeTypeFace::Open(aFileName, aFaceIndex, aError);
  return fSampleFace != nullptr;
}

const QFont& TGlyphListViewPainter::CaptionFont() {
  if (!fCaptionFont) {
    QFont font = fListView.font();
    font.setPixelSize(std::max(1, CellRoundHalfEven(QFontMetrics(fListView.font()).height() * 0.9)));
    fCaptionFont = std::make_unique<QFont>(font);
    fCaptionMetrics = std::make_unique<QFontMetrics>(font);
  }
  return *fCaptionFont;
}

int TGlyphListViewPainter::CaptionHeight() {
  if (fCaptionHeight == 0) {
    const QFont font = CaptionFont();
    const int height = QFontMetrics(font).boundingRect(QString::fromLatin1(kCaptionMeasureText)).height();
    fCaptionHeight = (height > 0 ? height : font.pixelSize()) + 2;
  }
  return fCaptionHeight;
}

bool TGlyphListViewPainter::SystemStyle() const {
  // The light standard look; the dark theme is "another style".
  return fListView.palette().color(QPalette::Base).lightness() >= 128;
}

TGlyphListViewPainter::TCellState TGlyphListViewPainter::CellState(int aItem) const {
  if (!fListView.Selected(aItem)) return csNormal;
  return fListView.hasFocus() ? csSelectedFocused : csSelected;
}

void TGlyphListViewPainter::ItemImageDraw(QPainter& aPainter, const QRect& R, int aItem, bool aFirstColumn) {
  TRow* row = fListView.Row(aItem);
  if (!row) return;
  ++fPaintedCells;
  const TCellState state = CellState(aItem);
  aPainter.setFont(fListView.font());
  DrawItem(aPainter, R, state, *row);
  if (fListView.CaptionsVisible()) DrawCaption(aPainter, R, state, aItem);
  DrawTagBar(aPainter, R, *row);
  const int left = R.x(), top = R.y(), right = R.x() + R.width(), bottom = R.y() + R.height();
  const QPalette& palette = fListView.palette();
  // Note band.
  TGlyphContainer* glyph = row->RowData().GlyphContainer();
  if (glyph && !glyph->fGlyphNote.empty()) {
    const int ch = CaptionHeight();
    const QRect band(left, bottom - ch, R.width(), ch);
    aPainter.fillRect(band, palette.color(QPalette::Button));
    aPainter.setPen(palette.color(QPalette::Text));
    aPainter.setFont(CaptionFont());
    DrawCellText(aPainter, band, 2, glyph->fGlyphNote, -1, 2);
  }
  // Grid lines: the first column closes its left edge; the others stand on
  // their neighbour's right edge.
  aPainter.setPen(QPen(CellRgb(153, 153, 153), 0));
  if (aFirstColumn) {
    const QPoint points[] = {{left, bottom}, {right - 1, bottom}, {right - 1, top}, {left, top}, {left, bottom}};
    aPainter.drawPolyline(points, 5);
  } else {
    const QPoint points[] = {{left, bottom}, {right - 1, bottom}, {right - 1, top}, {left - 1, top}};
    aPainter.drawPolyline(points, 4);
  }
  if (aItem == fListView.FocusedItem() && fListView.hasFocus()) {
    QRect focus(left > 0 ? left - 1 : left, top, 0, 0);
    focus.setRight(right - 1);
    focus.setBottom(bottom);
    focus.adjust(1, 1, -1, -1);
    QPen pen(palette.color(QPalette::Text), 0, Qt::DotLine);
    aPainter.setPen(pen);
    aPainter.setBrush(Qt::NoBrush);
    aPainter.drawRect(focus.adjusted(0, 0, -1, -1));
  }
}

void TGlyphListViewPainter::DrawItem(QPainter& aPainter, const QRect& R, TCellState aState, TRow& aRow) {
  const double ratio = aPainter.device() ? aPainter.device()->devicePixelRatioF() : 1.0;
  QPoint at;
  if (const QImage* image = CellImage(R, aState, aRow, ratio, at)) aPainter.drawImage(at, *image);
}

void TGlyphListViewPainter::PrepareCells(const std::vector<std::pair<int, QRect>>& aCells, double aRatio) {
  DrawCellOnPoolThread([&] {
    QPoint at;
    for (const auto& [item, rect] : aCells)
      if (TRow* row = fListView.Row(item)) CellImage(rect, CellState(item), *row, aRatio, at);
  });
}

const QImage* TGlyphListViewPainter::CellImage(const QRect& R, TCellState aState, TRow& aRow, double aRatio,
                                               QPoint& aAt) {
  TFontContainer* font = fListView.FontContainer();
  TGlyphContainer* glyph = aRow.RowData().GlyphContainer();
  if (!font || !glyph) return nullptr;
  if (fFirstPaint) {
    fFirstPaint = false;
    fUnitsPerEm = static_cast<uint16_t>(std::clamp(font->GlobalMetrics().fUnitsPerEm, 1, 65535));
    fPaletteIndex = fListView.PaletteIndex();
    fGlyphDrawMode = fListView.GlyphDrawMode();
    fGlyphOutlineMode = fListView.GlyphOutlineMode();
    fFilledOutlines = fListView.FilledOutlines();
    const TFontPalette* palette = font->DrawingPalette(fPaletteIndex);
    fColorBackground = palette ? palette->BackgroundColor : kCellOpaqueWhite;
  }
  const TAppSettings& settings = AppSettings();
  const bool forceLight = settings.ForceLightGlyphBackground;
  const QPalette& palette = fListView.palette();
  QRect A = R;
  if (fListView.CaptionsVisible()) A.setTop(A.top() + CaptionHeight());
  const double s = A.height() * (0.65 / fListView.GridZoomFactor()) / fUnitsPerEm;
  double x0 = A.width() / 2;
  const double y0 = CellRoundHalfEven(A.height() * 0.7);
  if (!glyph->fGlyphNote.empty()) A.setBottom(A.bottom() - CaptionHeight());
  if (A.width() <= 0 || A.height() <= 0) return nullptr;
  aAt = A.topLeft();
  const double ratio = aRatio;
  const TCellKey key{&aRow, aState, A.width(), A.height(), static_cast<int>(std::lround(ratio * 100))};
  auto cached = fCells.find(key);
  if (cached == fCells.end()) {
    auto older = fOlderCells.find(key);
    if (older != fOlderCells.end()) {
      cached = fCells.emplace(key, std::move(older->second)).first;
      fOlderCells.erase(older);
    }
  }
  if (cached != fCells.end()) return &cached->second;
  fPaintBitmap->SetSize(static_cast<int32_t>(std::ceil(A.width() * ratio)),
                        static_cast<int32_t>(std::ceil(A.height() * ratio)));

  const TGlyphDrawMode mode = glyph->ModeNormalized(fGlyphDrawMode);
  const auto* colorRow = dynamic_cast<const TRowColorGlyphData*>(&aRow.RowData());
  TAlphaColor background;
  switch (aState) {
    case csSelectedFocused:
      background = SystemStyle() ? CellARGB(CellRgb(209, 230, 252))
                                 : (forceLight ? 0xFF4C63B1u : CellARGB(palette.color(QPalette::Highlight)));
      break;
    case csSelected:
      background = forceLight ? 0xFFBDDEFAu : CellARGB(CellMix(palette.color(QPalette::Highlight), palette.color(QPalette::Base), 45));
      break;
    default:
      if (mode == TGlyphDrawMode::gdmMonochrome && !colorRow)
        background = forceLight ? kCellOpaqueWhite : CellARGB(palette.color(QPalette::Base));
      else
        background = fColorBackground;
  }
  const TAlphaColor glyphTag =
      glyph->TagObject().GetAvailable() ? BlendARGB(glyph->TagObject().GetTagColor() | kCellOpaqueBlack, background, 25) : background;

  std::unique_ptr<TLayerInstance> instance = glyph->Layers().InstanceNeededEx(fListView.LayerInstance().Layer());
  if (!instance) return nullptr;
  TGlyphLayerNew& layer = instance->Layer();
  const TAlphaColor layerTag = layer.IsMaster() && layer.TagObject().GetAvailable()
                                   ? BlendARGB(layer.TagObject().GetTagColor() | kCellOpaqueBlack, background, 25)
                                   : 0;
  bool missing = false;
  if (!layer.Outline().HasOutlines() && aRow.RowData().GetMissingOutlines())
    missing = mode == TGlyphDrawMode::gdmMonochrome || !aRow.RowData().HasColor();

  TOutlineDrawOptions o;
  font->InitOutlineDrawOptions(o, fListView.PPI(), false, fFilledOutlines, fGlyphOutlineMode, fGlyphDrawMode);
  switch (fOpenContours) {
    case TOpenContours::ocClose: o.OpenContourMode = TOpenContourMode::ocmClose; break;
    case TOpenContours::ocExclude: o.OpenContourMode = TOpenContourMode::ocmExclude; break;
    default: o.OpenContourMode = TOpenContourMode::ocmOpen; break;
  }
  o.FillBackground = true;
  o.BackgroundColor = background;
  bool anyLayerTag = false;
  for (int32_t i = 0; i < glyph->Layers().Count() && !anyLayerTag; ++i)
    anyLayerTag = glyph->Layers().Items(i).TagObject().GetAvailable();
  o.IncludeLayerTag = anyLayerTag;
  o.GlyphTagColor = glyphTag;
  o.LayerTagColor = layerTag;
  o.ShowMetrics = true;
  o.AdvanceWidth = static_cast<int32_t>(std::lround(layer.Metrics().ValueAW()));
  const TSlantData slant = font->SlantData(fListView.LayerInstance().Layer());
  o.SlantOffset = slant.SlantOffset;
  o.SlantAngle = slant.SlantAngle;
  if (colorRow) {
    const TFontPalette* drawing = font->DrawingPalette(fPaletteIndex);
    o.FillColor = drawing ? drawing->GetColor(static_cast<int32_t>(colorRow->PaletteEntryIndex())) : kCellOpaqueBlack;
  } else {
    switch (aState) {
      case csNormal: o.FillColor = forceLight ? kCellOpaqueBlack : CellARGB(palette.color(QPalette::Text)); break;
      case csSelectedFocused:
        o.FillColor = SystemStyle() ? kCellOpaqueBlack
                                    : (forceLight ? kCellOpaqueWhite : CellARGB(palette.color(QPalette::HighlightedText)));
        break;
      case csSelected: o.FillColor = forceLight ? 0xFF1A1838u : CellARGB(palette.color(QPalette::Text)); break;
    }
  }
  if (!fFilledOutlines) {
    o.DrawLine = true;
    o.LineColor = CellARGB(palette.color(QPalette::Text));
  } else if (ARGBDistance(o.FillColor, background) < 50) {
    o.DrawLine = true;
    o.LineColor = ContrastLineColor(background);
  } else {
    o.DrawLine = false;
  }
  o.PaletteIndex = fPaletteIndex;
  if (settings.GlyphFillApplyAll) {
    o.DrawLine = true;
    o.FillColor = ColorWithAlpha(o.FillColor & 0xFFFFFFu, settings.GlyphFillAlpha);
    o.FillOutline = settings.FilledOutline;
  } else {
    o.FillOutline = fFilledOutlines;
  }
  const TDoubleRect box = layer.BoundingBoxByMode(fGlyphDrawMode);
  x0 -= s * (box.Left + box.Right) / 2;
  TOutlinePositionScaleTransformData t;
  t.Layer = fListView.LayerInstance().Layer();
  t.Origin = {static_cast<float>(x0 * ratio), static_cast<float>(y0 * ratio)};
  t.Scale = s * ratio;
  DrawCellOnPoolThread([&] {
    layer.DrawAlpha(*fPaintBitmap, o, t);
    instance.reset();
    if (missing && fListView.ShowSamples()) DrawSample(*fPaintBitmap, aState, aRow, CellRoundHalfEven(y0 * ratio), ratio);
  });
  const QImage image(reinterpret_cast<const uchar*>(fPaintBitmap->ScanLine(0)), fPaintBitmap->Width(),
                     fPaintBitmap->Height(), fPaintBitmap->BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  QImage shown = image.copy();
  shown.setDevicePixelRatio(ratio);
  if (fCells.size() >= fCellCacheCapacity) {
    fOlderCells = std::move(fCells);
    fCells.clear();
  }
  return &fCells.insert_or_assign(key, std::move(shown)).first->second;
}

bool TGlyphListViewPainter::DrawSample(TBitmap& aBitmap, TCellState aState, TRow& aRow, int aBaseline,
                                       double aPixelRatio) {
  if (!fListView.ShowSamples() || !fSampleFace) return false;
  TGlyphContainer* glyph = aRow.RowData().GlyphContainer();
  int64_t codePoint = aRow.RowData().GetCodePoint();
  if (codePoint == -1 && glyph) codePoint = glyph->fFallbackCodePoint;
  if (codePoint == -1) return false;
  int32_t glyphIndex = fFontCharacterMappings->GetGlyphIndexFromStream(codePoint).GlyphIndex;
  if (glyphIndex < 0) glyphIndex = fFontCharacterMappings->GetGlyphIndexFromStream(U'?').GlyphIndex;
  if (glyphIndex < 0) return false;
  const TAlphaColor color = aState == csSelectedFocused ? 0xFFC0C0C0u : 0xFFD8D8D8u;
  const int pixelHeight = CellRoundHalfEven(aBitmap.Height() / aPixelRatio * 0.7 * aPixelRatio);
  if (!fSampleFace->DrawGlyph(aBitmap, static_cast<uint32_t>(glyphIndex), pixelHeight, aBitmap.Width() / 2, aBaseline,
                              color))
    return false;
  ++fDrawnSamples;
  return true;
}

std::string TGlyphListViewPainter::CaptionText(int aItem) const {
  std::string text = "<empty>";
  if (fOnGetText) fOnGetText(aItem, text);
  TRow* row = fListView.Row(aItem);
  TGlyphContainer* glyph = row ? row->RowData().GlyphContainer() : nullptr;
  if (glyph) {
    const TGlyphExportOptions options = glyph->ExportOptions();
    if (!options.Contains(TGlyphExportOption::eoAll)) {
      if (options.Contains(TGlyphExportOption::eoDesktop)) text = "(d) " + text;
      if (options.Contains(TGlyphExportOption::eoWeb)) text = "(w) " + text;
      if (options.Contains(TGlyphExportOption::eoNone)) text = "(x) " + text;
    }
  }
  return text;
}

QColor TGlyphListViewPainter::CaptionBaseColor(int aItem, TCellState aState) const {
  TRow* row = fListView.Row(aItem);
  if (row) {
    TGlyphContainer* glyph = row->RowData().GlyphContainer();
    TCharacterContainer* character = row->RowData().GetCharacterContainer();
    if ((character && character->IsUndefined()) || (glyph && !glyph->Layers().CompatibleLayers()))
      return CellRgb(221, 102, 88);
  }
  const QPalette& palette = fListView.palette();
  QColor base = SystemStyle() ? CellRgb(168, 191, 255) : CellMix(palette.color(QPalette::Button), palette.color(QPalette::Dark), 80);
  if (aState == csSelectedFocused) base = CellShiftForContrast(base, 20);
  if (aState == csSelected) base = CellShiftForContrast(base, 10);
  return base;
}

void TGlyphListViewPainter::DrawCaption(QPainter& aPainter, const QRect& R, TCellState aState, int aItem) {
  const int ch = CaptionHeight();
  const QRect strip(R.x(), R.y(), R.width(), ch);
  const QPalette& palette = fListView.palette();
  const QColor base = CaptionBaseColor(aItem, aState);
  const bool error = base == CellRgb(221, 102, 88);
  const QColor topColor = CellLighten(base, 20);
  const QColor textColor = error ? QColor(Qt::white) : palette.color(QPalette::Text);
  QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
  gradient.setColorAt(0, topColor);
  gradient.setColorAt(1, base);
  aPainter.fillRect(strip, gradient);
  aPainter.setPen(QPen(CellRgb(153, 153, 153), 0));
  aPainter.drawLine(R.x(), R.y() + ch, R.x() + R.width() - 1, R.y() + ch);
  aPainter.setFont(CaptionFont());
  aPainter.setPen(textColor);
  const QRect textRect = strip.adjusted(2, 1, -2, 0);
  DrawCellText(aPainter, textRect, 2, CaptionText(aItem), 0, 0);
}

void TGlyphListViewPainter::DrawTagBar(QPainter& aPainter, const QRect& R, TRow& aRow) {
  TGlyphContainer* glyph = aRow.RowData().GlyphContainer();
  if (!glyph || !glyph->TagObject().GetAvailable()) return;
  const QColor tag = CellQColor(glyph->TagObject().GetTagColor() | kCellOpaqueBlack);
  const int ch = CaptionHeight();
  const int top = R.y() + ch + 1, bottom = R.y() + ch + ScaleValueForPPI(3, fListView.PPI());
  const QRect bar(R.x(), top, R.width(), std::max(1, bottom - top));
  QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
  gradient.setColorAt(0, CellLighten(tag, 14));
  gradient.setColorAt(1, tag);
  aPainter.fillRect(bar, gradient);
}

void TGlyphListViewPainter::DrawCellText(QPainter& aPainter, const QRect& aRect, int aAlignment,
                                         const std::string& aText, int aVInset, int aHInset) {
  const QRect rect = aRect.adjusted(aHInset, aVInset, -aHInset, -aVInset);
  const Qt::Alignment horizontal = aAlignment == 1 ? Qt::AlignRight : aAlignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
  const QFontMetrics& metrics = fCaptionMetrics && aPainter.font() == *fCaptionFont ? *fCaptionMetrics : aPainter.fontMetrics();
  const QString text =
      metrics.elidedText(QString::fromStdString(aText), Qt::ElideRight, std::max(0, rect.width()));
  aPainter.drawText(rect, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

}  // namespace vf
