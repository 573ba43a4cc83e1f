#include "rasteroracle.h"

#include <algorithm>
#include <cmath>

namespace vf::test {

namespace {

struct TEdge {
  double X0, Y0, X1, Y1;
};

TCoordinatePoint Lerp(const TCoordinatePoint& a, const TCoordinatePoint& b, double t) {
  return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
}

void Flatten(const TContour& c, std::vector<TEdge>& aEdges) {
  const int n = c.Count();
  if (n < 2) return;
  // Points with the implied on-curve points of quadratic contours made explicit.
  std::vector<std::pair<TCoordinatePoint, bool>> pts;
  const bool quadratic = c.BezierCurve() == TBezierCurve::bcQuadraticTTF;
  for (int i = 0; i < n; ++i) {
    const TTrueTypePoint* p = c[i];
    const TTrueTypePoint* q = c[(i + 1) % n];
    pts.emplace_back(p->Coordinate, p->OnCurve);
    if (quadratic && !p->OnCurve && !q->OnCurve) pts.emplace_back(Lerp(p->Coordinate, q->Coordinate, 0.5), true);
  }
  int start = 0;
  while (start < int(pts.size()) && !pts[start].second) ++start;
  if (start == int(pts.size())) return;
  const int m = int(pts.size());
  std::vector<TCoordinatePoint> line;
  line.push_back(pts[start].first);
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
      for (int s = 1; s <= 16; ++s) {
        const double t = s / 16.0;
        line.push_back(Lerp(Lerp(a, b, t), Lerp(b, e, t), t));
      }
      k += 2;
    } else {
      const TCoordinatePoint b = p.first, cc = pts[(start + k + 1) % m].first, e = pts[(start + k + 2) % m].first;
      for (int s = 1; s <= 24; ++s) {
        const double t = s / 24.0;
        const TCoordinatePoint ab = Lerp(a, b, t), bc = Lerp(b, cc, t), cd = Lerp(cc, e, t);
        line.push_back(Lerp(Lerp(ab, bc, t), Lerp(bc, cd, t), t));
      }
      k += 3;
    }
  }
  for (size_t i = 0; i + 1 < line.size(); ++i)
    aEdges.push_back({line[i].X, line[i].Y, line[i + 1].X, line[i + 1].Y});
}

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

void Rasterize(const TContourRefs& aContours, int aLeft, int aBottom, int aWidth, int aHeight, TRaster& aOut) {
  aOut.Left = aLeft;
  aOut.Bottom = aBottom;
  aOut.Width = aWidth;
  aOut.Height = aHeight;
  aOut.Cells.assign(size_t(aWidth) * aHeight, 0);
  std::vector<TEdge> edges;
  for (const TContour* c : aContours) Flatten(*c, edges);
  std::vector<std::pair<double, int>> crossings;
  for (int row = 0; row < aHeight; ++row) {
    const double y = aBottom + row + 0.5;
    crossings.clear();
    for (const TEdge& e : edges) {
      if ((e.Y0 <= y) == (e.Y1 <= y)) continue;
      const double x = e.X0 + (y - e.Y0) * (e.X1 - e.X0) / (e.Y1 - e.Y0);
      crossings.emplace_back(x, e.Y1 > e.Y0 ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].second;
      if (winding == 0) continue;
      const int from = std::max(0, int(std::ceil(crossings[k].first - aLeft - 0.5)));
      const int to = std::min(aWidth - 1, int(std::floor(crossings[k + 1].first - aLeft - 0.5)));
      for (int x = from; x <= to; ++x) aOut.Cells[size_t(row) * aWidth + x] = 1;
    }
  }
}

}  // namespace

bool TRaster::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return false;
  return Cells[size_t(y) * Width + x] != 0;
}

int TRaster::Filled() const { return int(std::count(Cells.begin(), Cells.end(), 1)); }

TContourRefs Refs(const std::vector<std::unique_ptr<TContour>>& aContours) {
  TContourRefs r;
  for (const auto& c : aContours) r.push_back(c.get());
  return r;
}

void RasterizePair(const TContourRefs& aA, const TContourRefs& aB, TRaster& aRa, TRaster& aRb) {
  double l = 1e300, b = 1e300, r = -1e300, t = -1e300;
  Box(aA, l, b, r, t);
  Box(aB, l, b, r, t);
  if (l > r) {
    aRa = aRb = TRaster{};
    return;
  }
  const int left = int(std::floor(l)) - 2, bottom = int(std::floor(b)) - 2;
  const int width = int(std::ceil(r)) - left + 3, height = int(std::ceil(t)) - bottom + 3;
  Rasterize(aA, left, bottom, width, height, aRa);
  Rasterize(aB, left, bottom, width, height, aRb);
}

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
  RasterizePair(aContours, {}, a, b);
  return a.Filled();
}

}  // namespace vf::test
