/*
 * Turns outlines into pixel grids and edge lists so that tests can judge shapes by their filled
 * area instead of their points. Contours are flattened into directed chords, each pixel row
 * collects its crossings with those chords, and a running winding count decides which spans are
 * filled. Two outlines to be compared go through one grid, so equal cell indexes mean equal
 * places. The crossing count skips the grid and tests finer chords pair by pair. Glyph outlines
 * come from text, either passed in or printed by a Python script.
 */
#include "rasteroracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "glyphpointstext.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf::test {

namespace {

// The direction from the first end to the second matters: it gives a crossing its winding sign.
struct TEdge {
  double X0, Y0, X1, Y1;
};

TCoordinatePoint Lerp(const TCoordinatePoint& a, const TCoordinatePoint& b, double t) {
  return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
}

// Curves become 16 (quadratic) or 24 (cubic) chords, or with aTolerance as
// many as keep every chord within that distance of its curve.
int Pieces(double aTolerance, int aFixed, double aBend) {
  if (aTolerance <= 0) return aFixed;
  // A curve whose second derivative is at most aBend strays at most aBend / (8 n²) from n equal
  // chords. With aBend 400 and a tolerance of 0.5 that gives sqrt(100) = 10 pieces. A straight
  // curve has no bend and still needs one piece.
  return std::max(1, int(std::ceil(std::sqrt(aBend / (8 * aTolerance)))));
}

// The length of the second difference, zero when b is midway between a and c. Twice this is the
// second derivative of a quadratic; for a cubic, six times the larger of its two values is an
// upper bound.
double Bend(const TCoordinatePoint& a, const TCoordinatePoint& b, const TCoordinatePoint& c) {
  return std::hypot(a.X - 2 * b.X + c.X, a.Y - 2 * b.Y + c.Y);
}

void Flatten(const TContour& c, std::vector<TEdge>& aEdges, double aTolerance = 0) {
  const int n = c.Count();
  if (n < 2) return;
  // Points with the implied on-curve points of quadratic contours made explicit.
  std::vector<std::pair<TCoordinatePoint, bool>> pts;
  const bool quadratic = c.BezierCurve() == TBezierCurve::bcQuadraticTTF;
  for (int i = 0; i < n; ++i) {
    const TTrueTypePoint* p = c[i];
    const TTrueTypePoint* q = c[(i + 1) % n];
    pts.emplace_back(p->Coordinate, p->OnCurve);
    // After this no two off-curve points of a quadratic contour are neighbours, which the step of
    // two further down relies on.
    if (quadratic && !p->OnCurve && !q->OnCurve) pts.emplace_back(Lerp(p->Coordinate, q->Coordinate, 0.5), true);
  }
  // The walk needs a known on-curve point to begin with; a cubic contour that has none adds no
  // edges.
  int start = 0;
  while (start < int(pts.size()) && !pts[start].second) ++start;
  if (start == int(pts.size())) return;
  const int m = int(pts.size());
  std::vector<TCoordinatePoint> line;
  line.push_back(pts[start].first);
  // k runs up to m inclusive, so the walk comes back to the start and closes the outline, whether
  // or not the contour is marked closed. At each turn line.back() is the on-curve point before
  // index start + k.
  for (int k = 1; k <= m;) {
    const auto& p = pts[(start + k) % m];
    if (p.second) {
      line.push_back(p.first);
      ++k;
      continue;
    }
    const TCoordinatePoint a = line.back();
    if (quadratic) {
      const TCoordinatePoint b = p.first, e = pts[(start + k + 1) % m].first;
      const int pieces = Pieces(aTolerance, 16, 2 * Bend(a, b, e));
      for (int s = 1; s <= pieces; ++s) {
        const double t = double(s) / pieces;
        line.push_back(Lerp(Lerp(a, b, t), Lerp(b, e, t), t));
      }
      k += 2;
    } else {
      // An off-curve point of a cubic contour is taken as the first of a pair, followed by the
      // second handle and the end point.
      const TCoordinatePoint b = p.first, cc = pts[(start + k + 1) % m].first, e = pts[(start + k + 2) % m].first;
      const int pieces = Pieces(aTolerance, 24, 6 * std::max(Bend(a, b, cc), Bend(b, cc, e)));
      for (int s = 1; s <= pieces; ++s) {
        const double t = double(s) / pieces;
        const TCoordinatePoint ab = Lerp(a, b, t), bc = Lerp(b, cc, t), cd = Lerp(cc, e, t);
        line.push_back(Lerp(Lerp(ab, bc, t), Lerp(bc, cd, t), t));
      }
      k += 3;
    }
  }
  for (size_t i = 0; i + 1 < line.size(); ++i)
    aEdges.push_back({line[i].X, line[i].Y, line[i + 1].X, line[i + 1].Y});
}

// Widens the box it is given. Off-curve points count too, and as a curve stays within the hull of
// its control points, the flattened chords fit in the box.
void Box(const TContourRefs& aContours, double& l, double& b, double& r, double& t) {
  for (const TContour* c : aContours)
    for (int i = 0; i < c->Count(); ++i) {
      const TCoordinatePoint& p = (*c)[i]->Coordinate;
      l = std::min(l, p.X);
      r = std::max(r, p.X);
      b = std::min(b, p.Y);
      t = std::max(t, p.Y);
    }
}

// Pixel centres at (aLeft + (x + 0.5) * aScale, aBottom + (y + 0.5) * aScale),
// filled where aSelect accepts the winding count (clockwise +1).
void Rasterize(const TContourRefs& aContours, double aLeft, double aBottom, int aWidth, int aHeight, double aScale,
               const std::function<bool(int)>& aSelect, TRaster& aOut) {
  aOut.Left = int(aLeft);
  aOut.Bottom = int(aBottom);
  aOut.Width = aWidth;
  aOut.Height = aHeight;
  aOut.Cells.assign(size_t(aWidth) * aHeight, 0);
  std::vector<TEdge> edges;
  for (const TContour* c : aContours) Flatten(*c, edges);
  std::vector<std::vector<std::pair<double, int>>> rows(size_t(std::max(aHeight, 0)));
  for (const TEdge& e : edges) {
    // Rows whose centre line y satisfies (Y0 <= y) != (Y1 <= y).
    const double lo = std::min(e.Y0, e.Y1), hi = std::max(e.Y0, e.Y1);
    // The range is one row wider on each side than computed, so rounding cannot lose a row; the
    // test in the loop decides. For an edge from Y 2.2 to 4.7 at scale 1 and bottom 0, rows 1 to 5
    // are tried and 2, 3 and 4 are kept.
    const int first = std::max(0, int(std::ceil((lo - aBottom) / aScale - 0.5)) - 1);
    const int last = std::min(aHeight - 1, int(std::floor((hi - aBottom) / aScale - 0.5)) + 1);
    for (int row = first; row <= last; ++row) {
      const double y = aBottom + (row + 0.5) * aScale;
      // An end exactly on the centre line belongs to one side only, so a path passing through a
      // vertex there is counted once. Horizontal edges always drop out, which keeps the division
      // below from having a zero divisor.
      if ((e.Y0 <= y) == (e.Y1 <= y)) continue;
      const double x = e.X0 + (y - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0);
      // An edge running down adds 1 and one running up subtracts 1, so a simple box whose left
      // side runs up has -1 inside.
      rows[row].emplace_back(x, e.Y1 < e.Y0 ? 1 : -1);
    }
  }
  for (int row = 0; row < aHeight; ++row) {
    auto& crossings = rows[row];
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    // The count holds from one crossing to the next. After the last one a closed outline is back
    // at zero, so no span starts there.
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].second;
      if (!aSelect(winding)) continue;
      // Only pixels whose centre lies in the span are filled: crossings at 2.3 and 5.6 fill pixels
      // 2 to 5 at scale 1 and left 0. Both ends are inclusive, so an empty span exactly at 2.5
      // still fills pixel 2.
      const int from = std::max(0, int(std::ceil((crossings[k].first - aLeft) / aScale - 0.5)));
      const int to = std::min(aWidth - 1, int(std::floor((crossings[k + 1].first - aLeft) / aScale - 0.5)));
      for (int x = from; x <= to; ++x) aOut.Cells[size_t(row) * aWidth + x] = 1;
    }
  }
}

bool NonZero(int w) { return w != 0; }

// aA filled where aSelect accepts its winding count, aB by the non-zero
// rule, both over the union of their boxes with a margin of two pixels.
void RasterizeBoth(const TContourRefs& aA, const std::function<bool(int)>& aSelect, const TContourRefs& aB,
                   double aScale, TRaster& aRa, TRaster& aRb) {
  double l = 1e300, b = 1e300, r = -1e300, t = -1e300;
  Box(aA, l, b, r, t);
  Box(aB, l, b, r, t);
  // The box is still inside out when neither side has a point, and both rasters are then empty.
  if (l > r) {
    aRa = aRb = TRaster{};
    return;
  }
  // Both rasters get the same corner and size, because the comparisons go by cell index alone. The
  // margin leaves empty pixels around the shapes for the neighbour tests.
  const double left = std::floor(l) - 2 * aScale, bottom = std::floor(b) - 2 * aScale;
  const int width = int(std::ceil((r - left) / aScale)) + 3, height = int(std::ceil((t - bottom) / aScale)) + 3;
  Rasterize(aA, left, bottom, width, height, aScale, aSelect, aRa);
  Rasterize(aB, left, bottom, width, height, aScale, NonZero, aRb);
}

}  // namespace

bool TRaster::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return false;
  return Cells[size_t(y) * Width + x] != 0;
}

int TRaster::Filled() const { return int(std::count(Cells.begin(), Cells.end(), 1)); }

// The result only borrows the contours, so aContours must outlive it.
TContourRefs Refs(const std::vector<std::unique_ptr<TContour>>& aContours) {
  TContourRefs r;
  for (const auto& c : aContours) r.push_back(c.get());
  return r;
}

void RasterizePair(const TContourRefs& aA, const TContourRefs& aB, TRaster& aRa, TRaster& aRb) {
  RasterizeBoth(aA, NonZero, aB, 1.0, aRa, aRb);
}

// Both rasters must come from one grid. Where one is solid and the other has a hole of 3 by 3
// pixels, just the middle pixel counts; a gap two pixels wide counts nothing.
int InteriorDifferences(const TRaster& aA, const TRaster& aB) {
  auto uniform = [](const TRaster& r, int x, int y) {
    const bool v = r.At(x, y);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (r.At(x + dx, y + dy) != v) return false;
    return true;
  };
  int n = 0;
  for (int y = 0; y < aA.Height; ++y)
    for (int x = 0; x < aA.Width; ++x)
      if (aA.At(x, y) != aB.At(x, y) && uniform(aA, x, y) && uniform(aB, x, y)) ++n;
  return n;
}

int FilledArea(const TContourRefs& aContours) {
  TRaster a, b;
  // The empty second outline adds nothing to the box, and with pixels of one unit the number
  // filled is the area.
  RasterizePair(aContours, {}, a, b);
  return a.Filled();
}

void RasterizeOperation(const TContourRefs& aOperands, TMSIOperation aOperation, const TContourRefs& aResult,
                        double aUnitsPerPixel, TRaster& aExpected, TRaster& aGot) {
  std::function<bool(int)> select = NonZero;
  // Operands have to run the same way round: +1 and -1 cancel to 0 where they overlap, and that
  // area would be missing from the expected raster.
  if (aOperation == TMSIOperation::opIntersection) select = [](int w) { return w >= 2 || w <= -2; };
  if (aOperation == TMSIOperation::opExclusion) select = [](int w) { return w == 1 || w == -1; };
  RasterizeBoth(aOperands, select, aResult, aUnitsPerPixel, aExpected, aGot);
}

void WindingSigns(const TContourRefs& aContours, double aUnitsPerPixel, int& aPositive, int& aNegative) {
  TRaster positive, negative, none;
  RasterizeBoth(aContours, [](int w) { return w > 0; }, {}, aUnitsPerPixel, positive, none);
  RasterizeBoth(aContours, [](int w) { return w < 0; }, {}, aUnitsPerPixel, negative, none);
  // Only pixels whose neighbours all share their sign: a span of no width
  // through a pixel centre (where two edges meet on a row) fills a lone pixel.
  auto interior = [](const TRaster& r) {
    int n = 0;
    for (int y = 0; y < r.Height; ++y)
      for (int x = 0; x < r.Width; ++x) {
        bool all = true;
        for (int dy = -1; dy <= 1 && all; ++dy)
          for (int dx = -1; dx <= 1 && all; ++dx) all = r.At(x + dx, y + dy);
        n += all;
      }
    return n;
  };
  aPositive = interior(positive);
  aNegative = interior(negative);
}

int CrossingEdges(const TContourRefs& aContours, bool aCountTouches) {
  struct TPiece {
    TEdge E;
    int Contour, Index, Count;
  };
  std::vector<TPiece> pieces;
  for (int ci = 0; ci < int(aContours.size()); ++ci) {
    std::vector<TEdge> edges;
    Flatten(*aContours[ci], edges, 0.0005);
    // The index and the edge count let the pair test recognise neighbouring edges of one contour.
    for (int i = 0; i < int(edges.size()); ++i) pieces.push_back({edges[i], ci, i, int(edges.size())});
  }
  auto minX = [](const TEdge& e) { return std::min(e.X0, e.X1); };
  // With the pieces in order of their left ends, the inner loop can stop at the first one that
  // starts to the right of edge a.
  std::sort(pieces.begin(), pieces.end(), [&](const TPiece& a, const TPiece& b) { return minX(a.E) < minX(b.E); });
  auto side = [](double ax, double ay, double bx, double by, double px, double py) {
    // The cross product is the edge length times the distance from its line, so scaling the limit
    // by the length makes any point within 1e-7 units count as on the line.
    const double c = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    const double scale = std::hypot(bx - ax, by - ay) * 1e-7;
    return c > scale ? 1 : (c < -scale ? -1 : 0);
  };
  int n = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const TEdge& a = pieces[i].E;
    const double maxX = std::max(a.X0, a.X1);
    for (size_t j = i + 1; j < pieces.size() && minX(pieces[j].E) <= maxX; ++j) {
      const TEdge& b = pieces[j].E;
      if (pieces[i].Contour == pieces[j].Contour) {
        const int d = std::abs(pieces[i].Index - pieces[j].Index);
        // Neighbours share an end and would show up as touches; the second condition covers the
        // first and last edge, which meet where the contour closes.
        if (d <= 1 || d == pieces[i].Count - 1) continue;
      }
      if (std::max(a.Y0, a.Y1) < std::min(b.Y0, b.Y1) || std::max(b.Y0, b.Y1) < std::min(a.Y0, a.Y1)) continue;
      const int s1 = side(a.X0, a.Y0, a.X1, a.Y1, b.X0, b.Y0), s2 = side(a.X0, a.Y0, a.X1, a.Y1, b.X1, b.Y1);
      const int s3 = side(b.X0, b.Y0, b.X1, b.Y1, a.X0, a.Y0), s4 = side(b.X0, b.Y0, b.X1, b.Y1, a.X1, a.Y1);
      // A true crossing has the ends of each edge strictly on opposite sides of the other.
      if (s1 * s2 < 0 && s3 * s4 < 0) ++n;
      // A touch: an end on the other edge, or a stretch both share (their
      // boxes overlap, so collinear edges share a piece).
      else if (aCountTouches && s1 * s2 <= 0 && s3 * s4 <= 0) ++n;
    }
  }
  return n;
}

std::vector<TGlyphOutline> ParseGlyphs(const std::string& aText) {
  std::istringstream in(aText);
  std::vector<TGlyphOutline> glyphs;
  for (auto& [name, contours] : ParseGlyphPointsText(in)) glyphs.push_back({name, std::move(contours)});
  return glyphs;
}

std::vector<TGlyphOutline> ReadGlyphs(const std::string& aFont, int aStride) {
  const TProcessResult r = RunProcess({DebianPython(), FixturePath("geometry_glyphpoints.py"), aFont,
                                       std::to_string(aStride)});
  // A failed run marks the test as failed but does not stop it: the caller gets an empty list, so
  // a loop over the glyphs does nothing.
  EXPECT_EQ(r.ExitCode, 0) << aFont;
  return r.ExitCode == 0 ? ParseGlyphs(r.Output) : std::vector<TGlyphOutline>{};
}

}  // namespace vf::test
