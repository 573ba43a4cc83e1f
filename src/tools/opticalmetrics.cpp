/*
 * Finds kerning values by measuring how far apart two glyphs look. A glyph is drawn once into a
 * bitmap and reduced to its leftmost and rightmost ink pixel per row; a pair is then measured at a
 * series of trial gaps until a weighted mean of nearest-edge distances settles at the target
 * fFaultFactor1. TOpticalMetrics caches rasters by glyph and results by glyph pair, and a changed
 * setting drops the pairs but keeps the rasters. Measuring writes its matches into the cached
 * rasters and drawing uses one shared bitmap, so one object cannot serve two threads at once.
 */
#include "tools/opticalmetrics.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "outline/compositemember.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

int32_t RoundToInt(double x) { return static_cast<int32_t>(RoundHalfEven(x)); }

// Ink: the pixel composited over white is darker than 200.
bool IsInk(uint32_t aPixel) {
  // Alpha is the top byte. The luminance weights add up to 256, so white stays 255. Opaque black
  // gives 255 - 254 = 1 and is ink; a fully transparent pixel gives 255 and is not, whatever its
  // colour.
  const int32_t a = static_cast<int32_t>(aPixel >> 24), r = (aPixel >> 16) & 0xFF, g = (aPixel >> 8) & 0xFF,
                b = aPixel & 0xFF;
  const int32_t luminance = (r * 61 + g * 174 + b * 21) / 256;
  return 255 - ((255 - luminance) * a / 256) < 200;
}

void SetBitmapSize(TBitmap& aBitmap, int32_t aWidth, int32_t aHeight) {
  // The product is taken in 64 bits, as two large int32_t sizes could overflow before the
  // comparison.
  if (aWidth <= 0 || aHeight <= 0 || int64_t(aWidth) * aHeight > TBitmap::kMaxPixels)
    throw EOpticalMetricsError(SafeFormat("A glyph raster of %d by %d pixels is too large.", {aWidth, aHeight}));
  aBitmap.SetSize(aWidth, aHeight);
}

// The blocks of kEdgeBlockSize consecutive edges of a profile.
constexpr size_t kEdgeBlockSize = 8;

// Last is inclusive: 20 edges give the blocks 0..7, 8..15 and 16..19, and an empty profile gives
// none. Build lists edges by rising row, so the blocks rise in Y too, which the binary search in
// NearestEdge relies on.
TEdgeBlockList MakeEdgeBlocks(const TSideCoordinateList& aEdges) {
  TEdgeBlockList blocks;
  for (size_t first = 0; first < aEdges.size(); first += kEdgeBlockSize) {
    TEdgeBlock b;
    b.First = first;
    b.Last = std::min(aEdges.size(), first + kEdgeBlockSize) - 1;
    b.MinX = b.MaxX = aEdges[first].Coordinate.X;
    b.MinY = b.MaxY = aEdges[first].Coordinate.Y;
    for (size_t k = first; k <= b.Last; ++k) {
      const TRasterPoint& c = aEdges[k].Coordinate;
      b.MinX = std::min(b.MinX, c.X);
      b.MaxX = std::max(b.MaxX, c.X);
      b.MinY = std::min(b.MinY, c.Y);
      b.MaxY = std::max(b.MaxY, c.Y);
    }
    blocks.push_back(b);
  }
  return blocks;
}

// The nearest edge of aOthers to the edge at aIndex of aOwn, over squared
// distances, ties to the lower index; -1 when aOthers is empty. aOwnIsRight
// tells which list holds the first glyph's right profile: the distance is
// always taken from the right-profile edge r to the left-profile edge l as
// (l.X - r.X) + aWidth + aGap and r.Y - l.Y. The block holding aOwn's row
// goes first; a block whose bounds alone are farther than the best match is
// skipped. The bounds are computed with the same arithmetic as the
// distances, so the result is as over every edge.
int32_t NearestEdge(const TSideCoordinateList& aOwn, size_t aIndex, const TSideCoordinateList& aOthers,
                    const TEdgeBlockList& aBlocks, bool aOwnIsRight, double aWidth, double aGap, double& aBest) {
  const TRasterPoint& p = aOwn[aIndex].Coordinate;
  // Both directions give the same dx for the same two edges. With a right edge at x 50, a left
  // edge at x 1, width 50 and gap -2, dx is (1 - 50) + 50 - 2 = -1 whichever of them is aOwn.
  auto dxOf = [&](int32_t aOtherX) {
    return aOwnIsRight ? (aOtherX - p.X) + aWidth + aGap : (p.X - aOtherX) + aWidth + aGap;
  };
  int32_t match = -1;
  double best = 0;
  auto scan = [&](const TEdgeBlock& b) {
    if (match >= 0) {
      // dx grows with the left edge's x and shrinks with the right edge's.
      double lo = dxOf(b.MinX), hi = dxOf(b.MaxX);
      if (lo > hi) std::swap(lo, hi);
      // The smallest possible |dx| within the block: 0 when the range spans zero, otherwise the
      // end nearer to zero.
      const double bx = lo > 0 ? lo : hi < 0 ? -hi : 0.0;
      const double by = p.Y < b.MinY ? b.MinY - p.Y : p.Y > b.MaxY ? p.Y - b.MaxY : 0;
      // The test is strict because a block whose bound equals the best distance may still hold a
      // tie with a lower index.
      if (bx * bx + by * by > best) return;
    }
    for (size_t j = b.First; j <= b.Last; ++j) {
      const TRasterPoint& o = aOthers[j].Coordinate;
      const double dx = dxOf(o.X);
      const double dy = aOwnIsRight ? p.Y - o.Y : o.Y - p.Y;
      const double d2 = dx * dx + dy * dy;
      // The starting block is scanned out of turn, so indexes do not arrive in rising order and
      // ties must be settled explicitly.
      if (match < 0 || d2 < best || (d2 == best && static_cast<int32_t>(j) < match)) {
        best = d2;
        match = static_cast<int32_t>(j);
      }
    }
  };
  if (aBlocks.empty()) return -1;
  // Finds the first block that ends at or below this row in the bitmap; a row past the last block
  // uses the last one. A good first match lets the bounds test skip more of the others.
  const auto start = std::lower_bound(aBlocks.begin(), aBlocks.end(), p.Y,
                                      [](const TEdgeBlock& b, int32_t y) { return b.MaxY < y; });
  const size_t s = std::min(static_cast<size_t>(start - aBlocks.begin()), aBlocks.size() - 1);
  scan(aBlocks[s]);
  for (size_t k = 0; k < aBlocks.size(); ++k)
    if (k != s) scan(aBlocks[k]);
  // Left unwritten when there is no match, so callers must test for -1 before using it.
  aBest = best;
  return match;
}

struct TBand {
  int32_t Count = 0;
  double Sum = 0;
  double Average() const { return Count ? Sum / Count : 0; }
};

}  // namespace

// Keeps the closest match so far, and the earlier one on a tie. Matches of a previous measurement
// would win here too, which is why MeasureAt resets the edges first.
void TEdgeInfo::ProcessMatch(const TEdgeInfo& aOther, double aDistance) {
  if (CloseBy.Found && !(aDistance < CloseBy.Distance)) return;
  CloseBy.Found = true;
  CloseBy.Coordinate = aOther.Coordinate;
  CloseBy.Distance = aDistance;
}

// --- TCharacterRaster

TCharacterRaster::TCharacterRaster(int32_t aGlyphIndex, int32_t aUnitsPerEm)
    : fGlyphIndex(aGlyphIndex), fUnitsPerEm(aUnitsPerEm) {}

void TCharacterRaster::Clear() {
  fExtremesLeft.clear();
  fExtremesRight.clear();
}

void TCharacterRaster::PrepareOutline(TFontContainer& aFontContainer, const TBaseLayer* aLayer, TBitmap& aBitmap,
                                      int32_t aHeight, double aScaleFactor) {
  if (fGlyphIndex < 0) {
    // A negative glyph index stands for a solid box: each row gets its edges at columns 0 and 99.
    SetBitmapSize(aBitmap, 100, aHeight);
    aBitmap.Fill(0xFF000000);
    Build(aBitmap);
    return;
  }
  TGlyphContainer& glyph = *aFontContainer.Items(fGlyphIndex);
  std::unique_ptr<TLayerInstance> instance = glyph.Layers().InstanceNeededEx(aLayer);
  TPathData closed, open;
  double xMin = 0;
  // Kept in font units. It stays 0 for a glyph without an instance or without ink.
  fOutlineWidth = 0;
  if (instance) {
    TOutlineBase& outline = instance->Layer().Outline();
    const TDoubleRect ink = outline.BoundingBoxInk();
    if (ink.Right > ink.Left) {
      xMin = ink.Left;
      fOutlineWidth = ink.Right - ink.Left;
    }
    const double s = aScaleFactor;
    // Moves the ink's left side to about column 1: with xMin 50 and scale 0.1 the origin is 1 - 5
    // = -4, and 50 lands on 5 - 4 = 1. The negative scale in the matrix turns the font's upward y
    // into downward rows.
    const double originX = 1 - RoundHalfEven(xMin * s), baseline = RoundHalfEven(0.75 * aHeight);
    const TCM toPixels{s, 0, originX, 0, -s, baseline, 0, 0, 1};
    outline.Elements().AddToPath(closed, open, toPixels, TOutlineDrawOptions{});
  }
  // Leaves a margin around the ink: a width of 500 at scale 0.1 gives 52, hence 53 columns. An
  // empty glyph still gets 4 columns, and a very wide one is cut off at 2001.
  const int32_t n = std::clamp(RoundToInt(fOutlineWidth * aScaleFactor) + 2, 3, 2000);
  SetBitmapSize(aBitmap, n + 1, aHeight);
  {
    // The inner block ends the scene and frees the canvas before Build reads the pixels.
    std::unique_ptr<TCanvas> canvas = CreateCanvas(aBitmap);
    TCanvasScene scene(*canvas);
    canvas->Clear(0xFFFFFFFF);
    // Only the closed contours are filled; the open ones gathered above add no ink.
    canvas->FillPath(closed, TFillRule::frNonZero, 0xFF000000);
  }
  Build(aBitmap);
}

void TCharacterRaster::Build(const TBitmap& aBitmap) {
  fCharWidth = aBitmap.Width();
  fActualHeight = aBitmap.Height();
  fSideCoordinatesLeft.clear();
  fSideCoordinatesRight.clear();
  for (int32_t row = 0; row < fActualHeight; ++row) {
    const uint32_t* line = aBitmap.ScanLine(row);
    int32_t first = -1, last = -1;
    for (int32_t col = 0; col < fCharWidth; ++col)
      if (IsInk(line[col])) {
        if (first < 0) first = col;
        last = col;
      }
    // Rows without ink are left out, so an index into the profiles is not a row number. The two
    // lists still match index for index.
    if (first < 0) continue;
    fSideCoordinatesLeft.push_back({{first, row}, {}});
    fSideCoordinatesRight.push_back({{last, row}, {}});
  }
  // Blocks refer to edges by index and must be made again whenever the profiles change.
  fBlocksLeft = MakeEdgeBlocks(fSideCoordinatesLeft);
  fBlocksRight = MakeEdgeBlocks(fSideCoordinatesRight);
  fSymmetric = 0;
  const size_t rows = fSideCoordinatesLeft.size();
  if (rows == 0 || fUnitsPerEm <= 0) return;
  double mean = 0;
  // Left plus right is twice the centre of a row, so a shape that mirrors about a vertical axis
  // has the same sum in each row.
  for (size_t i = 0; i < rows; ++i) mean += fSideCoordinatesLeft[i].Coordinate.X + fSideCoordinatesRight[i].Coordinate.X;
  mean /= static_cast<double>(rows);
  double squares = 0;
  for (size_t i = 0; i < rows; ++i) {
    const double d = fSideCoordinatesLeft[i].Coordinate.X + fSideCoordinatesRight[i].Coordinate.X - mean;
    squares += d * d;
  }
  // The score falls with the standard deviation of those sums. At 1000 units per em a deviation of
  // 0.5 pixels gives 0.995, which is kept; 2 pixels give 0.98, which becomes 0.
  const double score = 1 - std::sqrt(squares / static_cast<double>(rows)) * 10 / fUnitsPerEm;
  fSymmetric = score < 0.99 ? 0 : score;
}

// Places aChar to the right of this glyph at aGap pixels and matches the facing profiles in both
// directions. The result grows with the distance of the close edges and shrinks as more of the
// height takes part.
TCharacterRaster::TMeasure TCharacterRaster::MeasureAt(TCharacterRaster& aChar, double aScaleFactor, double aGap) {
  TSideCoordinateList& right = fSideCoordinatesRight;
  TSideCoordinateList& left = aChar.fSideCoordinatesLeft;
  // Rasters are reused between trial gaps and pairs, so old matches have to go first.
  for (TEdgeInfo& e : right) e.Reset();
  for (TEdgeInfo& e : left) e.Reset();
  const double w = fOutlineWidth * aScaleFactor;
  // Nearest matches on squared distances; the roots are taken afterwards.
  double dmin2 = 1234567.0 * 1234567.0;
  for (size_t i = 0; i < right.size(); ++i) {
    double best = 0;
    const int32_t match = NearestEdge(right, i, left, aChar.fBlocksLeft, true, w, aGap, best);
    if (match < 0) continue;
    right[i].ProcessMatch(left[static_cast<size_t>(match)], std::sqrt(best));
    dmin2 = std::min(dmin2, best);
  }
  // This pass need not update dmin2: the smallest distance between the two profiles is the same
  // from either side.
  for (size_t j = 0; j < left.size(); ++j) {
    double best = 0;
    const int32_t match = NearestEdge(left, j, right, fBlocksRight, false, w, aGap, best);
    if (match >= 0) left[j].ProcessMatch(right[static_cast<size_t>(match)], std::sqrt(best));
  }
  const double dmin = std::sqrt(dmin2);

  int32_t count = 0;
  TBand band[4];
  auto visit = [&](const TEdgeInfo& e) {
    if (!e.CloseBy.Found) return;
    const double d = e.CloseBy.Distance;
    if (e.FoundBetween(0, dmin + 18)) ++count;
    if (d >= dmin && d <= dmin + 15) {
      ++band[0].Count;
      // The weight rises from 0.7 at dmin to 1.1 halfway and falls back to 0.7 at dmin + 15. With
      // dmin 10, an edge at 17.5 adds 1.1 * 17.5 = 19.25.
      band[0].Sum += (0.7 + 0.4 * std::sin(std::numbers::pi * (d - dmin) / 15)) * d;
    }
    if (e.FoundBetween(dmin, dmin + 3)) ++band[1].Count, band[1].Sum += d;
    if (e.FoundBetween(dmin + 3, dmin + 6)) ++band[2].Count, band[2].Sum += d;
    if (e.FoundBetween(dmin + 6, dmin + 9)) ++band[3].Count, band[3].Sum += d;
  };
  for (const TEdgeInfo& e : right) visit(e);
  for (const TEdgeInfo& e : left) visit(e);
  TMeasure m;
  // Without close edges, as when either glyph has no ink, this returns before the division by
  // fActualHeight.
  if (count == 0) return m;
  double average = band[0].Average();
  // Two glyphs that come near each other in few places have their average lowered. With 20 edges
  // in band 0, 5 in bands 1 and 2 and 2 in band 3, both tests hold (5 < 6 and 7 < 8), leaving
  // 0.9025 of it.
  if (band[1].Count + band[2].Count < 0.3 * band[0].Count) average *= 0.95;
  if (band[1].Count + band[2].Count + band[3].Count < 0.4 * band[0].Count) average *= 0.95;
  m.Found = true;
  // The count covers both profiles. At a height of 200, 100 close edges divide by 1.0 and 300
  // divide by 2.0.
  m.Value = average / (static_cast<double>(count) / fActualHeight + 0.5);
  return m;
}

// Searches for the gap by halving steps. A factor of 20 gives steps of 20, 10, 5 and so on down to
// about 0.0195, which is 11 measurements and an offset within 40 pixels either way.
TPairMetrics TCharacterRaster::CalculateOpticalDistance(TCharacterRaster& aChar, double aScaleFactor,
                                                        double aFaultFactor1) {
  double offset = 0, step = aFaultFactor1;
  TMeasure m;
  do {
    m = MeasureAt(aChar, aScaleFactor, offset - 2);
    // A value above the target means the pair looks too loose, so the gap shrinks; a lower one
    // widens it. A pair without a measurement also moves closer.
    if (m.Found && m.Value > aFaultFactor1) offset -= step;
    else if (m.Found) offset += step;
    else offset -= step;
    step /= 2;
  } while (step >= 0.01);
  TPairMetrics result;
  result.Found = m.Found;
  // Turns pixels back into font units: an offset of -3.2 at scale 0.1 is a kern of -32.
  result.KernValue = m.Found ? RoundToInt(offset / aScaleFactor) : 0;
  return result;
}

// --- TOpticalMetrics

TOpticalMetrics::TOpticalMetrics(TFontContainer& aFontContainer, const TBaseLayer* aLayer)
    : fFontContainer(aFontContainer), fLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  // Must come before SetRasterHeight, which divides by the units per em.
  if (aFontContainer.GlobalMetrics().fUnitsPerEm <= 0)
    throw EOpticalMetricsError(SafeFormat("The font's units per em (%d) cannot be measured optically.",
                                          {aFontContainer.GlobalMetrics().fUnitsPerEm}));
  fLayerInstance->SetLayer(aLayer ? const_cast<TBaseLayer*>(aLayer) : aFontContainer.FontMasters().DefaultMaster());
  SetRasterHeight(kRasterHeight);
}

TOpticalMetrics::~TOpticalMetrics() = default;

void TOpticalMetrics::Clear() {
  fCharacterRasterObjectList.clear();
  fRasterIndex.clear();
  ClearPairs();
}

// The index holds plain pointers to pairs owned by the list, so both are emptied together. Pairs
// handed out earlier become invalid, also when a setter calls this.
void TOpticalMetrics::ClearPairs() {
  fKerningPairs.clear();
  fPairIndex.clear();
}

// Without a handler the answer is to carry on.
bool TOpticalMetrics::StopRequested() const {
  bool stop = false;
  if (fCheckTerminatedEvent) fCheckTerminatedEvent(const_cast<TOpticalMetrics*>(this), stop);
  return stop;
}

void TOpticalMetrics::SetRasterHeight(int32_t) {
  fBitmapHeight = kRasterHeight;
  // The em takes half the raster height. With the baseline at three quarters of it, 1.5 em fit
  // above the baseline and 0.5 em below.
  fScaleFactor = kRasterHeight * 0.5 / fFontContainer.GlobalMetrics().fUnitsPerEm;
}

void TOpticalMetrics::SetUpemPerc(double aValue) {
  // Clamped before the comparison, so setting 0.7 twice stores 0.5 once and the second call keeps
  // the cached pairs.
  aValue = std::clamp(aValue, 0.05, 0.5);
  if (aValue == fUpemPerc) return;
  fUpemPerc = aValue;
  ClearPairs();
}

void TOpticalMetrics::SetMarginPerc(double aValue) {
  aValue = std::max(aValue, 0.03);
  if (aValue == fMarginPerc) return;
  fMarginPerc = aValue;
  ClearPairs();
}

// This is both the target and the first step of the search, so earlier results no longer hold. The
// rasters do not depend on it.
void TOpticalMetrics::SetFaultFactor1(double aValue) {
  if (aValue == fFaultFactor1) return;
  fFaultFactor1 = aValue;
  ClearPairs();
}

void TOpticalMetrics::SetFaultFactor2(double aValue) {
  if (aValue == fFaultFactor2) return;
  fFaultFactor2 = aValue;
  ClearPairs();
}

TCharacterRaster* TOpticalMetrics::RasterOf(int32_t aGlyphIndex) const {
  const auto found = fRasterIndex.find(aGlyphIndex);
  return found == fRasterIndex.end() ? nullptr : found->second;
}

// Index -1 is skipped and gets no raster, so RasterOf returns nullptr for it.
void TOpticalMetrics::BuildChar(int32_t aGlyphIndex) {
  if (aGlyphIndex == -1 || RasterOf(aGlyphIndex)) return;
  fFontContainer.Items(aGlyphIndex);  // the range error, before anything is cached
  auto raster = std::make_unique<TCharacterRaster>(aGlyphIndex, fFontContainer.GlobalMetrics().fUnitsPerEm);
  // The bitmap is scratch space overwritten by the next glyph; the raster keeps just the profiles
  // taken from it. If this throws, nothing has been cached.
  raster->PrepareOutline(fFontContainer, fLayerInstance->Layer(), fBitmap, fBitmapHeight, fScaleFactor);
  fRasterIndex.emplace(aGlyphIndex, raster.get());
  // Moving the unique_ptr leaves the raster at its address, so the pointer in the index stays
  // valid as the list grows.
  fCharacterRasterObjectList.push_back(std::move(raster));
}

TKernPair* TOpticalMetrics::CachedPair(int32_t aGlyphIndex1, int32_t aGlyphIndex2) const {
  const auto found = fPairIndex.find(PairKey(aGlyphIndex1, aGlyphIndex2));
  return found == fPairIndex.end() ? nullptr : found->second;
}

// The returned pair belongs to this object and lasts until the pairs are cleared. With an index of
// -1 the pair is stored without being measured.
TKernPair* TOpticalMetrics::KernValueOfGlyphIndexes(int32_t aGlyphIndex1, int32_t aGlyphIndex2,
                                                    int32_t aUnicodeValue1, int32_t aUnicodeValue2) {
  BuildChar(aGlyphIndex1);
  BuildChar(aGlyphIndex2);
  TCharacterRaster *left = RasterOf(aGlyphIndex1), *right = RasterOf(aGlyphIndex2);
  auto pair = std::make_unique<TKernPair>();
  pair->CodePointLeft = aUnicodeValue1;
  pair->CodePointRight = aUnicodeValue2;
  pair->GlyphIndexLeft = aGlyphIndex1;
  pair->GlyphIndexRight = aGlyphIndex2;
  if (left && right) {
    // A cached pair keeps the code points of its first request, which may differ from those passed
    // now.
    if (TKernPair* cached = CachedPair(aGlyphIndex1, aGlyphIndex2)) return cached;
    const TPairMetrics m = left->CalculateOpticalDistance(*right, fScaleFactor, fFaultFactor1);
    pair->Found = m.Found;
    pair->Value = m.Found ? m.KernValue : 0;
  }
  // The first pair of the two glyphs answers later asks.
  fPairIndex.emplace(PairKey(aGlyphIndex1, aGlyphIndex2), pair.get());
  fKerningPairs.push_back(std::move(pair));
  return fKerningPairs.back().get();
}

// Returns nullptr when either character has no glyph or, with base metrics in use, no master on
// the measured layer.
TKernPair* TOpticalMetrics::KernValueOfChars(int32_t aUnicodeValue1, int32_t aUnicodeValue2) {
  TCharacterContainer* c1 = fFontContainer.CharacterByCodepoint(aUnicodeValue1);
  TCharacterContainer* c2 = fFontContainer.CharacterByCodepoint(aUnicodeValue2);
  TGlyphContainer* g1 = c1 ? c1->Glyph() : nullptr;
  TGlyphContainer* g2 = c2 ? c2->Glyph() : nullptr;
  if (!g1 || !g2) return nullptr;
  if (fUseBaseGlyphMetrics) {
    TGlyphLayerMaster* l1 = g1->Layers().FindByLayer(fLayerInstance->Layer());
    TGlyphLayerMaster* l2 = g2->Layers().FindByLayer(fLayerInstance->Layer());
    if (!l1 || !l2) return nullptr;
    // Gives the glyph of the first component in element order, or nullptr for an outline without
    // one; the composite itself is then measured.
    auto firstMember = [](TGlyphLayerMaster& aLayer) -> TGlyphContainer* {
      for (int32_t i = 0; i < aLayer.Outline().Elements().Count(); ++i)
        if (const TOutlineComponent* c = aLayer.Outline().Elements().Items(i)->AsComponent())
          return dynamic_cast<TGlyphContainer*>(c->Component().fGlyph);
      return nullptr;
    };
    // The facing sides decide: the left glyph is replaced by its base for its right side, the
    // right glyph for its left side.
    if (l1->Metrics().UseBaseRight())
      if (TGlyphContainer* base = firstMember(*l1)) g1 = base;
    if (l2->Metrics().UseBaseLeft())
      if (TGlyphContainer* base = firstMember(*l2)) g2 = base;
  }
  // Looked up after the replacement, so composites that share a base glyph also share its result.
  if (TKernPair* cached = CachedPair(g1->GlyphIndex(), g2->GlyphIndex())) return cached;
  return KernValueOfGlyphIndexes(g1->GlyphIndex(), g2->GlyphIndex(), aUnicodeValue1, aUnicodeValue2);
}

}  // namespace vf
