/*
 * Turns a bitmap into closed quadratic contours in glyph coordinates. One grid is rewritten stage
 * by stage: grey levels, then 0 for ink and 255 for paper, then 1 for ink and 0 for paper, then
 * ink with corner flags added, so the stages depend on the order in which Run calls them. Walking
 * the flagged corners yields polygons, which become fitted curves or plain pixel outlines and are
 * then cleaned up, scaled and placed. Init keeps its error for Perform to raise; the preview runs
 * the first stages on its own grid.
 */
#include "interchange/bitmaptocontours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "fontdata/geometryhelpers.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "geometry/intersecting.h"
#include "platform/drawing.h"

namespace vf {

namespace {

// Grid codes after the threshold, and the corner flags of an ink cell.
constexpr int32_t kTracePaper = 255;
// Separate bits above bit 0, so a cell holds 1 for ink plus its flags: 171 with all four, and
// still 1, hence ink, once the walk has taken them off.
constexpr int32_t kFlagTopLeft = 2, kFlagTopRight = 8, kFlagBottomRight = 32, kFlagBottomLeft = 128;
// Indexed by the state of the boundary walk, clockwise on the screen from the top left corner. The
// order must match the cases in FollowBoundaries.
constexpr std::array<int32_t, 4> kStateFlags = {kFlagTopLeft, kFlagTopRight, kFlagBottomRight, kFlagBottomLeft};

// The curve-fit limits.
constexpr double kFitMaxAverageError = 0.45;
constexpr double kFitMaxErrorBase = 1.45;
constexpr double kFitMaxErrorRun = 500;
constexpr double kFitErrorRunReset = 0.1;
constexpr double kFitMinStep = 0.2;
constexpr double kFitNoDistance = 9999999;
constexpr int32_t kFitMaxCurveSteps = 1000;

// The remainder of a negative number is negative in C++, so the count is added: index -1 of 5
// becomes 4. The count must be above zero.
int64_t Wrap(int64_t aIndex, int64_t aCount) {
  const int64_t r = aIndex % aCount;
  return r < 0 ? r + aCount : r;
}

[[noreturn]] void RaiseTooComplex() { throw ETraceError(kImageTooComplexText); }

// The grey level of a premultiplied pixel laid over white.
int32_t GreyOf(uint32_t aPixel) {
  // The colour is divided by alpha first, then its distance from white is scaled by alpha. The
  // weights 61, 174 and 21 add up to 256, so opaque white stays 255; opaque black gives 255 - 255
  // * 255 / 256 = 1.
  const uint32_t a = aPixel >> 24;
  if (a == 0) return 255;
  auto plain = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  const uint32_t r = plain(aPixel >> 16 & 0xFF), g = plain(aPixel >> 8 & 0xFF), b = plain(aPixel & 0xFF);
  const uint32_t l = (61 * r + 174 * g + 21 * b) / 256;
  return static_cast<int32_t>(255 - (255 - l) * a / 256);
}

struct TCurveFit {
  bool Accepted = false;
  bool Line = false;
  TCoordinatePoint Control;
};

// Fits one quadratic through the polygon points from aStart to aEnd (indexes
// that may run past the end; aEnd > aStart) within the limits above.
class TSegmentFitter {
public:
  TSegmentFitter(const std::vector<TIntPoint>& aPolygon, int32_t aSmoothFilter)
      : fPolygon(aPolygon), fCount(static_cast<int64_t>(aPolygon.size())), fMaxError(aSmoothFilter / 4.0 + kFitMaxErrorBase) {}

  // Searches for the control point with the smallest average error: it starts at the polygon point
  // farthest from the chord and tries eight neighbours at a step that halves each round. The other
  // two limits do not steer the search and are only checked on the winner.
  TCurveFit Fit(int64_t aStart, int64_t aEnd) {
    fStart = aStart;
    fEnd = aEnd;
    const TCoordinatePoint s = At(aStart), e = At(aEnd);
    // Neighbouring points have nothing between them: the edge joining them
    // is exact.
    if (Wrap(aEnd - aStart, fCount) == 1) return {true, true, s};
    double farthest = 0;
    TCoordinatePoint far = s;
    VisitInner([&](int64_t, const TCoordinatePoint& q) {
      const double d = TIntersecting::DistancePointToLine(q, {s, e});
      if (d > farthest) {
        farthest = d;
        far = q;
      }
    });
    // With every inner point on the chord a straight line is exact, so no search is needed.
    if (!(farthest > 0)) return {true, true, {std::nearbyint(s.X), std::nearbyint(s.Y)}};
    TCoordinatePoint start{std::nearbyint(far.X), std::nearbyint(far.Y)};
    // For ends 9 points apart the step starts at 5 and goes through 2.5, 1.25, 0.625 and 0.3125;
    // the next value is below 0.2, so the search ends after five rounds of eight trials.
    double step = static_cast<double>(Wrap(aEnd - aStart, fCount) + 1) / 2;
    TEvaluation best = Evaluate(start, std::numeric_limits<double>::infinity());
    TCoordinatePoint bestPoint = start;
    static constexpr std::array<std::array<int, 2>, 8> kOffsets{
        {{1, 1}, {0, 1}, {1, 0}, {-1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}}};
    while (step >= kFitMinStep) {
      // The centre stays fixed for the whole round, so the eight trials keep their places around
      // it even when one of them has already become the best.
      const TCoordinatePoint from = bestPoint;
      for (const auto& o : kOffsets) {
        const TCoordinatePoint candidate{from.X + o[0] * step, from.Y + o[1] * step};
        const TEvaluation trial = Evaluate(candidate, best.AverageError);
        // An abandoned trial holds only a partial sum, so its average must not be compared.
        if (!trial.Abandoned && trial.AverageError < best.AverageError) {
          best = trial;
          bestPoint = candidate;
        }
      }
      step /= 2;
    }
    const bool accepted =
        best.AverageError <= kFitMaxAverageError && best.MaxError <= fMaxError && best.MaxErrorRun <= kFitMaxErrorRun;
    return {accepted, best.Line, best.Control};
  }

private:
  struct TEvaluation {
    bool Abandoned = false;  // its average error reached the limit it was given
    double AverageError = 0;
    double MaxError = 0;
    double MaxErrorRun = 0;
    bool Line = false;
    TCoordinatePoint Control;
  };

  TCoordinatePoint At(int64_t aIndex) const {
    const TIntPoint& p = fPolygon[static_cast<size_t>(Wrap(aIndex, fCount))];
    return {static_cast<double>(p.X), static_cast<double>(p.Y)};
  }

  // The points after the start up to the end (the end at least two points
  // on). aVisit gets the step from the start (1 for the first) and the point.
  template <class TVisit>
  void VisitInner(TVisit&& aVisit) const {
    // The end is compared after wrapping, so a segment that returns to its start visits all other
    // points once. With neighbouring ends the test would first succeed a full turn later, which is
    // why Fit returns early for them.
    const int64_t end = Wrap(fEnd, fCount);
    int64_t k = 1;
    do {
      aVisit(k, At(fStart + k));
      ++k;
    } while (Wrap(fStart + k, fCount) != end);
  }

  // The errors of the control point; abandoned as soon as its average error
  // can no longer come below aLimit (the weighted errors only add up).
  TEvaluation Evaluate(const TCoordinatePoint& aControl, double aLimit) const {
    const TCoordinatePoint s = At(fStart), e = At(fEnd);
    TEvaluation r;
    // Keeping the control point inside the box of the two ends keeps the curve there too, without
    // bulges past either end. The search may wander outside; such candidates are judged, and
    // returned, by their clamped position.
    r.Control = {std::clamp(aControl.X, std::min(s.X, e.X), std::max(s.X, e.X)),
                 std::clamp(aControl.Y, std::min(s.Y, e.Y), std::max(s.Y, e.Y))};
    const TCoordinatePoint c = r.Control;
    // When the ends share an X or Y, the clamp forces the control point onto that line, so the
    // segment is reported as a line and needs no off-curve point.
    r.Line = (c.X == s.X && c.X == e.X) || (c.Y == s.Y && c.Y == e.Y);
    const double length = CoordinateDistance(s, c) + CoordinateDistance(c, e);
    // The number of parameter steps grows with the length of the control polygon: a length of 20
    // gives (20 + 20) * 5 + 1 = 201 steps, and from about 180 on the cap of 1000 holds.
    const double w = std::min<double>(kFitMaxCurveSteps, (std::nearbyint(length) + 20) * 5 + 1);
    auto curve = [&](double u) {
      const double v = 1 - u;
      return TCoordinatePoint{v * v * s.X + 2 * u * v * c.X + u * u * e.X, v * v * s.Y + 2 * u * v * c.Y + u * u * e.Y};
    };
    auto distance2 = [](const TCoordinatePoint& a, const TCoordinatePoint& b) {
      return (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y);
    };
    // A difference of zero stands for a full turn, not for an empty segment.
    const int64_t span = Wrap(fEnd - fStart, fCount) == 0 ? fCount : Wrap(fEnd - fStart, fCount);
    const int64_t visited = span - 1;
    // The weighted sum is divided by the square of the span, so long segments are judged more
    // mildly than by a plain mean.
    const double denominator = static_cast<double>((visited + 1) * (visited + 1));
    double t = 0, sum = 0, run = 0;
    r.MaxError = -1;
    VisitInner([&](int64_t k, const TCoordinatePoint& q) {
      if (r.Abandoned) return;
      // The search for the nearest curve point resumes at the parameter found for the previous
      // polygon point and stops as soon as the distance no longer falls. The parameters therefore
      // follow the order of the polygon, and one pass along the curve serves all points.
      double best = kFitNoDistance, bestU = -1, u = t;
      bool taken = false;
      while (u <= 1) {
        const double d = distance2(q, curve(u));
        if (!(d < best)) break;
        best = d;
        bestU = u;
        taken = true;
        u += 1 / w;
      }
      if (!taken && u > 1) throw ETraceError("Curve parameter search passed the end of the curve");
      t = bestU;
      const double error = distance2(q, curve(t));
      // Adds up the errors of consecutive points and starts again at a point close to the curve:
      // errors of 0.5, 0.5, 0.05 and 0.5 give a longest run of 1.0.
      run = error < kFitErrorRunReset ? 0 : run + error;
      r.MaxErrorRun = std::max(r.MaxErrorRun, run);
      r.MaxError = std::max(r.MaxError, error);
      double weighted = error;
      // Points near the ends weigh more, so that the curve leaves and arrives in the right
      // direction. With a span of 4 and an error of 1 at each inner point the sum is 3 + 2 + 3 = 8
      // and the average 8 / 16 = 0.5, above the limit of 0.45. In a span of 3 both factors apply
      // to both points.
      if (k == 1 || k == span - 1) weighted *= 3;
      if (k == 2 || k == span - 2) weighted *= 2;
      sum += weighted;
      if (sum / denominator >= aLimit) r.Abandoned = true;
    });
    r.AverageError = sum / denominator;
    return r;
  }

  // Held by reference: the polygon must outlive the fitter and keep its points.
  const std::vector<TIntPoint>& fPolygon;
  const int64_t fCount;
  const double fMaxError;
  int64_t fStart = 0, fEnd = 0;
};

}  // namespace

TBitmapTracer::TBitmapTracer(TBitmap aBitmap, const TBitmapTraceOptions& aOptions)
    : TBitmapToContours(std::move(aBitmap), aOptions) {}

// --- preparation

std::unique_ptr<TDynamicIntegerArray> TBitmapTracer::ReadGrid(int32_t& aWidth, int32_t& aHeight,
                                                              std::string& aError) const {
  // Without a grid the size stays zero. An empty image, or one that scales to less than a pixel,
  // returns null without an error; only an oversized one fills aError.
  aWidth = aHeight = 0;
  const TBitmap& source = FConversionBitmapOrg;
  if (source.IsEmpty()) return nullptr;
  // Halves round to even, the default rounding direction.
  const double width = std::nearbyint(source.Width() * fOptions.fResize);
  const double height = std::nearbyint(source.Height() * fOptions.fResize);
  if (!(width >= 1) || !(height >= 1)) return nullptr;
  // Checked in floating point before the casts below, so a huge scale cannot overflow the
  // integers.
  if (width * height > static_cast<double>(kMaxTracePixels)) {
    aError = SafeFormat("The image is too large to trace at this size (%.0f by %.0f pixels; at most %d pixels).",
                        {width, height, kMaxTracePixels});
    return nullptr;
  }
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  TBitmap scaled;
  const TBitmap* image = &source;
  if (w != source.Width() || h != source.Height()) {
    scaled.SetSize(w, h);
    // The scene and the canvas end with this block, before the scaled pixels are read below.
    const std::unique_ptr<TCanvas> canvas = CreateCanvas(scaled);
    const TCanvasScene scene(*canvas);
    if (scene.Begun())
      canvas->DrawBitmap(source, 0, 0, static_cast<float>(w), static_cast<float>(h), true);
    image = &scaled;
  }
  auto grid = std::make_unique<TDynamicIntegerArray>(h, w, 0);
  // Cells outside the grid read as 0, which is paper once Smooth has run. The corner flags and the
  // boundary walk rely on this at the image edge and make no range checks of their own.
  grid->SetAllowOutOfBoundingBox(true);
  grid->SetOutOfBoundingValue(0);
  const bool invert = fOptions.fInvertBitmap;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* row = image->ScanLine(y);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t grey = GreyOf(row[x]);
      grid->SetValue(y, x, invert ? 255 - grey : grey);
    }
  }
  aWidth = w;
  aHeight = h;
  return grid;
}

// Can be called again: it drops the former grid and error first. Standard exceptions are turned
// into a stored message, so nothing is raised until Perform.
void TBitmapTracer::Init() {
  fInitialized = true;
  fInitError.clear();
  fGrid.reset();
  fWidth = fHeight = 0;
  try {
    fGrid = ReadGrid(fWidth, fHeight, fInitError);
  } catch (const std::bad_alloc&) {
    fGrid.reset();
    fInitError = kImageTooComplexText;
  } catch (const std::exception& e) {
    fGrid.reset();
    fInitError = e.what();
  }
  if (!fGrid) fWidth = fHeight = 0;
}

// --- ink and paper

void TBitmapTracer::Threshold(TDynamicIntegerArray& aGrid) const {
  const int32_t t = std::clamp(fOptions.fThreshold, 0, 255);
  // The grid already holds inverted levels, so the limit is mirrored to keep the same pixels as
  // ink. With a threshold of 100, a grey of 180 is paper normally and 75 against a limit of 155,
  // hence ink, when inverted; a grey of exactly 100 is ink both ways.
  const int32_t limit = fOptions.fInvertBitmap ? 255 - t : t;
  for (int y = 0; y < aGrid.Rows(); ++y)
    for (int x = 0; x < aGrid.Columns(); ++x) aGrid.SetValue(y, x, aGrid.GetValue(y, x) > limit ? kTracePaper : 0);
}

void TBitmapTracer::Smooth(TDynamicIntegerArray& aGrid) const {
  const int w = aGrid.Columns(), h = aGrid.Rows();
  // Even without smoothing the codes must change from 0 and 255 to 1 for ink and 0 for paper,
  // which the later stages expect.
  if (fOptions.fSmoothFilter <= 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) aGrid.SetValue(y, x, aGrid.GetValue(y, x) != kTracePaper ? 1 : 0);
    return;
  }
  static constexpr std::array<int, 9> kSmooth{1, 2, 1, 2, 5, 2, 1, 2, 1};
  static constexpr std::array<int, 25> kSuper{1, 2, 4, 2, 1, 2, 4, 6, 4, 2, 4, 6, 8, 6, 4, 2, 4, 6, 4, 2, 1, 2, 4, 2, 1};
  const int r = fOptions.fSmoothFilter == 1 ? 1 : 2;
  const int side = 2 * r + 1;
  const int* weights = r == 1 ? kSmooth.data() : kSuper.data();
  int sum = 0;
  for (int i = 0; i < side * side; ++i) sum += weights[i];
  // The paper cells (1) of the rows around the one being written, outside
  // cells counting as paper; the grid is rewritten in place, each row once
  // the rows it depends on are held here.
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(side), std::vector<uint8_t>(static_cast<size_t>(w + 2 * r)));
  // Maps a row to its place in the ring of buffers; the second remainder makes the rows above the
  // image, which have negative numbers, work too.
  auto slot = [side](int y) { return static_cast<size_t>(((y % side) + side) % side); };
  auto load = [&](int y) {
    std::vector<uint8_t>& row = rows[slot(y)];
    std::fill(row.begin(), row.end(), 1);
    if (y < 0 || y >= h) return;
    for (int x = 0; x < w; ++x) row[static_cast<size_t>(x + r)] = aGrid.GetValue(y, x) == kTracePaper ? 1 : 0;
  };
  for (int y = -r; y <= r; ++y) load(y);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int paper = 0;
      for (int dy = 0; dy < side; ++dy) {
        const uint8_t* row = rows[slot(y - r + dy)].data() + x;
        const int* weight = weights + dy * side;
        for (int dx = 0; dx < side; ++dx) paper += weight[dx] * row[dx];
      }
      // A cell becomes paper when the weighted share of paper around it exceeds 94 of 255. With
      // the 3 by 3 weights, which add up to 17, a lone ink cell has 12 parts paper, 180, and
      // vanishes; a lone paper cell has 5, 75, and is filled; the ink cell at a square corner has
      // 7, 105, and is cut off.
      aGrid.SetValue(y, x, 255 * paper / sum > 94 ? 0 : 1);
    }
    // Takes the place of the topmost row, which is no longer needed. The row read here lies below
    // those rewritten so far, so it still has its thresholded values.
    load(y + r + 1);
  }
}

// Grows the ink by one cell per pass for a positive fErode and thins it for a negative one,
// looking at all eight neighbours. Zero makes no pass.
void TBitmapTracer::InkFilter(TDynamicIntegerArray& aGrid) const {
  const int w = aGrid.Columns(), h = aGrid.Rows();
  // Passes beyond the grid's size change nothing more.
  const int64_t passes = std::min<int64_t>(std::llabs(static_cast<int64_t>(fOptions.fErode)), int64_t{std::max(w, h)} + 2);
  const bool grow = fOptions.fErode > 0;
  const int32_t kind = grow ? 1 : 0;
  // Whether each cell of the three rows around the one being written is of
  // the chosen kind; cells outside the grid are not.
  std::array<std::vector<uint8_t>, 3> rows;
  for (auto& row : rows) row.assign(static_cast<size_t>(w + 2), 0);
  auto slot = [](int y) { return static_cast<size_t>(((y % 3) + 3) % 3); };
  auto load = [&](int y) {
    std::vector<uint8_t>& row = rows[slot(y)];
    std::fill(row.begin(), row.end(), 0);
    if (y < 0 || y >= h) return;
    // When thinning, paper is the marked kind. Cells beyond the image are not marked, so ink
    // touching the image edge is not worn away from that side.
    for (int x = 0; x < w; ++x) row[static_cast<size_t>(x + 1)] = aGrid.GetValue(y, x) == kind ? 1 : 0;
  };
  for (int64_t pass = 0; pass < passes; ++pass) {
    // Each pass starts from the result of the one before, so the buffers are filled afresh.
    load(-1);
    load(0);
    load(1);
    for (int y = 0; y < h; ++y) {
      const uint8_t* above = rows[slot(y - 1)].data();
      const uint8_t* here = rows[slot(y)].data();
      const uint8_t* below = rows[slot(y + 1)].data();
      for (int x = 0; x < w; ++x) {
        const bool marked = above[x] | above[x + 1] | above[x + 2] | here[x] | here[x + 2] | below[x] | below[x + 1] |
                            below[x + 2];
        if (grow) {
          if (marked) aGrid.SetValue(y, x, 1);
        } else {
          // Here the neighbours alone decide: one paper cell among the eight makes the cell paper,
          // none makes it ink.
          aGrid.SetValue(y, x, marked ? 0 : 1);
        }
      }
      // Overwrites the row above the current one. It must wait until the current row is finished,
      // because that row still reads it.
      load(y + 2);
    }
  }
}

// --- polygons

void TBitmapTracer::SetVertexFlags() {
  TDynamicIntegerArray& g = *fGrid;
  // Flags are only added to ink cells, so testing for 0 stays right while the grid is being
  // rewritten.
  auto paper = [&g](int y, int x) { return g.GetValue(y, x) == 0; };
  for (int y = 0; y < fHeight; ++y)
    for (int x = 0; x < fWidth; ++x) {
      if (g.GetValue(y, x) <= 0) continue;
      const bool up = paper(y - 1, x), down = paper(y + 1, x), left = paper(y, x - 1), right = paper(y, x + 1);
      int32_t v = 1;
      // A corner lies on the boundary when at least one of the other three cells that meet there
      // is paper. An inner ink cell stays 1, a cell with paper only in the row above gets 1 + 2 +
      // 8 = 11, and a lone pixel gets 171.
      if (paper(y - 1, x - 1) || left || up) v += kFlagTopLeft;
      if (up || paper(y - 1, x + 1) || right) v += kFlagTopRight;
      if (left || paper(y + 1, x - 1) || down) v += kFlagBottomLeft;
      if (down || paper(y + 1, x + 1) || right) v += kFlagBottomRight;
      g.SetValue(y, x, v);
    }
}

// Scans for ink with corner flags left and walks each boundary with the ink on its right, so
// outlines run clockwise on the screen and holes the other way. Each corner passed loses its flag,
// which keeps the scan from tracing it again. Ink cells that touch only diagonally are not joined.
void TBitmapTracer::FollowBoundaries() {
  TDynamicIntegerArray& g = *fGrid;
  auto ink = [&g](int y, int x) { return g.GetValue(y, x) >= 1; };
  // A corner where ink and paper meet diagonally: the boundary passes it
  // twice, in one polygon or in two.
  auto pinch = [&ink](const TIntPoint& c) {
    // The four cells around the corner: a and d lie on one diagonal, b and l on the other.
    const bool a = ink(c.Y - 1, c.X - 1), b = ink(c.Y - 1, c.X), l = ink(c.Y, c.X - 1), d = ink(c.Y, c.X);
    return a == d && b == l && a != b;
  };
  int64_t points = 0;
  // Every corner of every pixel is passed at most once by a sound walk.
  const int64_t maxSteps = 4 * int64_t{fWidth} * fHeight + 8;
  // Unlike a scan that leaves out the last row and column, every pixel may
  // start a polygon, so shapes touching the right or bottom edge are traced.
  for (int y = 0; y < fHeight; ++y)
    for (int x = 0; x < fWidth; ++x) {
      const int32_t value = g.GetValue(y, x);
      if (value <= 1) continue;
      const int start = (value & kFlagTopLeft) ? 0 : (value & kFlagTopRight) ? 1 : (value & kFlagBottomLeft) ? 3 : 2;
      TPolygon polygon;
      std::vector<int64_t> pinches;
      int px = x, py = y, state = start;
      for (int64_t steps = 0;; ++steps) {
        if (steps > maxSteps) RaiseTooComplex();
        // States 1 and 2 are the right corners of the pixel, states 2 and 3 the lower ones. A lone
        // pixel at (0, 0) gives (0, 0), (1, 0), (1, 1) and (0, 1), then returns to state 0 and
        // closes.
        const TIntPoint corner{px + (state == 1 || state == 2 ? 1 : 0), py + (state >= 2 ? 1 : 0)};
        if (polygon.empty() || (corner != polygon.back() && corner != polygon.front())) {
          // The index is taken before the corner is appended, so it is the one the corner will
          // have.
          if (pinch(corner)) pinches.push_back(static_cast<int64_t>(polygon.size()));
          polygon.push_back(corner);
        }
        // The walk ends only at the same pixel in the same state, since a pixel can be passed at
        // several of its corners. The size test lets the first step through.
        if (px == x && py == y && state == start && polygon.size() > 1) break;
        const int32_t rest = g.GetValue(py, px) - kStateFlags[static_cast<size_t>(state)];
        g.SetValue(py, px, rest);
        switch (state) {
          case 0:
            // Stepping to the neighbour changes pixel and state but not the place: the top left
            // corner here is the bottom left corner of the cell above. The test against the last
            // point therefore stores it only once.
            if (ink(py - 1, px)) --py, state = 3;
            else state = 1;
            break;
          case 1:
            if (ink(py, px + 1)) ++px, state = 0;
            else state = 2;
            break;
          case 2:
            if (ink(py + 1, px)) ++py, state = 1;
            else state = 3;
            break;
          default:
            if (ink(py, px - 1)) --px, state = 2;
            else state = 0;
            break;
        }
        if (rest < 1) break;
      }
      points += static_cast<int64_t>(polygon.size());
      // Limits the memory for noisy images; the exception gives up the whole trace, not just this
      // polygon.
      if (points > kMaxTracedPoints || static_cast<int64_t>(fPolygons.size()) >= kMaxTracedContours) RaiseTooComplex();
      fPolygons.push_back(std::move(polygon));
      fPinches.push_back(std::move(pinches));
    }
}

void TBitmapTracer::FilterPolygons() {
  // A negative maximum counts as 0 and drops every polygon.
  const size_t most = static_cast<size_t>(std::max(fOptions.fMaximumPointsInCountour, 0));
  size_t kept = 0;
  for (size_t i = 0; i < fPolygons.size(); ++i) {
    if (fPolygons[i].size() < kMinimumPointsInContour || fPolygons[i].size() > most) continue;
    if (kept != i) {
      // Pinch indexes belong to the polygon at the same position, so both lists are compacted
      // together.
      fPolygons[kept] = std::move(fPolygons[i]);
      fPinches[kept] = std::move(fPinches[i]);
    }
    ++kept;
  }
  fPolygons.resize(kept);
  fPinches.resize(kept);
}

// Chooses the points where curves must end. For each axis it goes through the runs of equal
// coordinates and looks at those that are long or form an extreme, together with the lengths of
// the runs on either side. Short neighbours put the marks close to the ends of the run, long ones
// move them inwards.
void TBitmapTracer::MarkSegmentEnds(const TPolygon& aPolygon, std::vector<char>& aMarks) const {
  const int64_t n = static_cast<int64_t>(aPolygon.size());
  aMarks.assign(static_cast<size_t>(n), 0);
  for (const bool vertical : {false, true}) {
    auto at = [&](int64_t i) {
      const TIntPoint& p = aPolygon[static_cast<size_t>(Wrap(i, n))];
      return vertical ? p.Y : p.X;
    };
    auto mark = [&](int64_t i) { aMarks[static_cast<size_t>(Wrap(i, n))] = 1; };
    int64_t stop = -1;
    // The loop has to begin at the start of a run; otherwise the run across index 0 would be
    // measured in two pieces.
    for (int64_t k = 0; k < n && stop < 0; ++k)
      if (at(k) != at(k - 1)) stop = k;
    if (stop < 0) continue;
    int64_t i = stop;
    for (int64_t guard = 0; guard <= 2 * n; ++guard) {
      if (at(i) == at(i - 1)) {
        ++i;
      } else {
        int64_t e = i;
        while (e - i < n && at(e + 1) == at(i)) ++e;
        const int64_t j = e + 1, length = Wrap(e - i, n);
        // The coordinate is the same on both sides of the run, so the boundary turns back here: an
        // extreme on this axis.
        const bool bump = at(i - 1) == at(j);
        if (length > 3 || bump) {
          int64_t p = 1, q = 1;
          while (p < n && at(i - 1 - p) == at(i - 1)) ++p;
          while (q < n && at(j + q) == at(j)) ++q;
          // The top side of a 10 by 10 square has 11 points of equal Y, so length is 10. Only one
          // point on either side has the next Y, so p and q are 1, a and b are 0, and the marks
          // fall on the two corners.
          const int64_t a = 3 * (p - 1) / 2, b = 3 * (q - 1) / 2;
          if (bump || static_cast<double>(p) / length < 0.2 || static_cast<double>(q) / length < 0.2) {
            // The two marks would cross in so short a run, so one takes their place. Here a + b
            // exceeds length and cannot be zero.
            if (length < a + b) {
              mark(i + (3 * length * p / 2) / (a + b));
            } else {
              mark(i + a);
              mark(e - b);
            }
          }
        }
        i = j;
      }
      if (Wrap(i, n) == stop) break;
    }
  }
}

// Splits each polygon at its marked points and covers every piece with as few accepted curves as
// the search finds. A piece that fails is shortened, and the rest is tried again from the new end.
// The polygons are consumed.
void TBitmapTracer::FitCurves() {
  int64_t all = 0;
  for (const TPolygon& p : fPolygons) all += static_cast<int64_t>(p.size());
  fContours.Clear();
  int64_t finished = 0;
  std::vector<char> marks;
  bool stopped = false;
  for (size_t index = 0; index < fPolygons.size() && !stopped; ++index) {
    const TPolygon& polygon = fPolygons[index];
    const int64_t n = static_cast<int64_t>(polygon.size());
    MarkSegmentEnds(polygon, marks);
    // The curves pass through the corners where two passes of the boundary
    // touch, so that neither pass cuts across the other there.
    for (const int64_t pinch : fPinches[index]) marks[static_cast<size_t>(pinch)] = 1;
    int64_t first = 0;
    while (first < n && !marks[static_cast<size_t>(first)]) ++first;
    if (first == n) first = 0;
    // A polygon with a single segment end gets a second one across from it,
    // so that every segment has two distinct ends.
    marks[static_cast<size_t>(first)] = 1;
    if (std::count(marks.begin(), marks.end(), 1) < 2) marks[static_cast<size_t>(Wrap(first + n / 2, n))] = 1;
    TSegmentFitter fitter(polygon, fOptions.fSmoothFilter);
    auto contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    int64_t s = first;
    do {
      // Runs past n without wrapping, so that end stays above s as the fitter requires.
      int64_t end = s + 1;
      while (!marks[static_cast<size_t>(Wrap(end, n))]) ++end;
      const bool atMark = Wrap(end, n) != first;
      const int64_t f = Wrap(end - s + 1, n);
      TCurveFit best = fitter.Fit(s, end);
      int64_t bestEnd = end;
      if (!best.Accepted) {
        // Halves the distance to find a long accepted piece. For s = 0 and end = 16 the first try
        // ends at 8 and the following steps are 4, 2, 1 and 1, forward after an accepted fit and
        // back after a rejected one.
        int64_t h = f < 3 ? 0 : f / 2;
        int64_t e = end - h;
        TCurveFit latest = fitter.Fit(s, e);
        best = latest;
        bestEnd = e;
        while (h > 0) {
          const int64_t step = (h + 1) / 2;
          h -= step;
          if (!latest.Accepted && e != s + 1)
            e -= step;
          else
            e += step;
          latest = fitter.Fit(s, e);
          // The remaining steps cannot undo the last forward step, so a later accepted end is not
          // a shorter one.
          if (latest.Accepted) {
            best = latest;
            bestEnd = e;
          }
        }
      }
      const TIntPoint& start = polygon[static_cast<size_t>(s)];
      if (best.Accepted || atMark) contour->AddNewPoint(start.X, start.Y, true);
      // Only the start and the control point are added; the end is the start of the next piece, or
      // of the contour itself after the last one.
      if (best.Accepted && !best.Line) contour->AddNewCoordinatePoint(best.Control, false);
      // May stop short of the mark; the next round then looks for the same mark from here.
      s = Wrap(bestEnd, n);
      if (s != first) {
        // Fitting covers 11 to 99 percent by points: with half of all points done it reports 11 +
        // 44 = 55.
        UpdateProgress("Retrieving Contours",
                       11 + static_cast<int>(std::lround(88.0 * static_cast<double>(finished + Wrap(s - first, n)) /
                                                         static_cast<double>(all))));
        // Leaves an incomplete contour behind. Run asks again after this method and returns before
        // cleaning up or placing it.
        if (StopRequested()) {
          stopped = true;
          break;
        }
      }
    } while (s != first);
    finished += n;
    if (contour->Count() > 0) fContours.Add(std::move(contour));
  }
  fPolygons.clear();
  fPinches.clear();
}

void TBitmapTracer::MakePixelContours() {
  fContours.Clear();
  for (const TPolygon& polygon : fPolygons) {
    auto contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
    const size_t n = polygon.size();
    // Points inside a straight run add nothing; the clean-up would drop them.
    for (size_t i = 0; i < n; ++i) {
      const TIntPoint& a = polygon[(i + n - 1) % n];
      const TIntPoint& p = polygon[i];
      const TIntPoint& b = polygon[(i + 1) % n];
      // The walk stores a point at each pixel step, so a 10 by 10 square arrives with 40 points
      // and leaves with its 4 corners.
      if (n > 2 && ((a.X == p.X && p.X == b.X) || (a.Y == p.Y && p.Y == b.Y))) continue;
      contour->AddNewPoint(p.X, p.Y, true);
    }
    if (contour->Count() > 0) fContours.Add(std::move(contour));
  }
  fPolygons.clear();
  fPinches.clear();
}

// Scales first, then mirrors Y, because image rows count downwards and glyph coordinates upwards,
// and shifts the chosen anchor of the box to fGlyphPosition.
void TBitmapTracer::PlaceContours() {
  const double m = fOptions.fMultiplier;
  fContours.TransMatrix({m, 0, 0, 0, m, 0, 0, 0, 1});
  const TDoubleRect box = fContours.CalculateContourVisualBoundings();
  // Stored before the mirroring and the shift, so it is in scaled image coordinates.
  CountoursBoundingRectangle = box;
  const double height = fHeight * m;
  double left, right, bottom, top;
  if (fOptions.fBitmapPositionType != 0) {
    left = std::min(box.Left, box.Right);
    right = std::max(box.Left, box.Right);
    // The larger image Y is the lower edge on the screen, so it gives the smaller height above the
    // bottom of the image.
    bottom = height - std::max(box.Top, box.Bottom);
    top = height - std::min(box.Top, box.Bottom);
  } else {
    left = 0;
    right = (fWidth - 1) * m;
    bottom = 0;
    top = (fHeight - 1) * m;
  }
  const int32_t origin = std::clamp(fOptions.fBitmapPositionOrigin, 0, 8);
  // The remainder picks left, centre or right and the quotient top, middle or bottom: origin 6 is
  // the bottom left.
  const double x = std::array<double, 3>{left, (left + right) / 2, right}[static_cast<size_t>(origin % 3)];
  const double y = std::array<double, 3>{top, (top + bottom) / 2, bottom}[static_cast<size_t>(origin / 3)];
  // With a height of 100, a lowest image Y edge at 90 and a bottom anchor, y is 10; for a glyph
  // position of 0 that edge lands at 0 + 100 - 10 - 90 = 0.
  fContours.TransMatrix({1, 0, fOptions.fGlyphPosition.X - x, 0, -1, fOptions.fGlyphPosition.Y + height - y, 0, 0, 1});
}

// --- the run

bool TBitmapTracer::StopRequested() { return Aborted() || Terminated(); }

void TBitmapTracer::Run() {
  UpdateProgress("Start Generating", 0);
  // An empty image has no grid and no error, so the run ends without contours.
  if (!fGrid) return;
  UpdateProgress("Analyze Image", 1);
  if (StopRequested()) return;
  UpdateProgress("Smooth Image", 3);
  Threshold(*fGrid);
  Smooth(*fGrid);
  if (StopRequested()) return;
  UpdateProgress("Erode or Dilate", 5);
  InkFilter(*fGrid);
  if (StopRequested()) return;
  UpdateProgress("Retrieving Contours", 7);
  SetVertexFlags();
  if (StopRequested()) return;
  UpdateProgress("Retrieving Contours", 8);
  FollowBoundaries();
  // The polygons hold all that is needed from here on, so the memory is released before the
  // fitting. Another run needs Init first.
  fGrid.reset();
  if (StopRequested()) return;
  if (fOptions.fPixelTrace) {
    // Pixel outlines skip the point limits, so even the smallest shapes are kept.
    MakePixelContours();
  } else {
    FilterPolygons();
    UpdateProgress("Retrieving Contours", 9);
    if (StopRequested()) return;
    FitCurves();
  }
  if (StopRequested()) return;
  UpdateProgress("Clean up contours", 99);
  fContours.RemoveRedundantPoints(true, true, 0, 0);
  if (StopRequested()) return;
  UpdateProgress("Calculate Glyph Coordinates", 100);
  PlaceContours();
}

void TBitmapTracer::Perform() {
  // Started without the progress dialog, which prepares the image first.
  if (!fInitialized) Init();
  if (!fInitError.empty()) throw ETraceError(fInitError);
  try {
    Run();
  } catch (const EProgressThreadAborted&) {
    // A cancelled job is not a failure and must reach the caller unchanged.
    throw;
  } catch (...) {
    // Whatever failed (the curve search, memory), the contours so far are
    // no result: the job ends in the error state with the message.
    fGrid.reset();
    fPolygons.clear();
    fPinches.clear();
    try {
      // Reporting may fail as well; that exception is swallowed so that the one raised below still
      // gets out.
      UpdateProgress(kImageTooComplexText, 100, true);
    } catch (...) {
    }
    RaiseTooComplex();
  }
}

void TBitmapTracer::ExecuteWithoutMultiThreadingEx() {
  // Prepares the image every time, whereas Perform on its own reuses a grid that is already there.
  Init();
  Perform();
}

// Shows the ink as the tracer would see it, after smoothing and erosion, without touching fGrid.
// The returned bitmap is a member that the next call overwrites.
const TBitmap& TBitmapTracer::PreviewContours() {
  int32_t w = 0, h = 0;
  std::string error;
  std::unique_ptr<TDynamicIntegerArray> grid = ReadGrid(w, h, error);
  if (!error.empty()) throw ETraceError(error);
  // Done before the test for a grid, so an empty image gives a preview of size zero and not the
  // former picture.
  fPreview.SetSize(w, h);
  if (!grid) return fPreview;
  Threshold(*grid);
  Smooth(*grid);
  InkFilter(*grid);
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = fPreview.ScanLine(y);
    for (int32_t x = 0; x < w; ++x) row[x] = grid->GetValue(y, x) == 1 ? 0xFF000000u : 0xFFFFFFFFu;
  }
  return fPreview;
}

}  // namespace vf
