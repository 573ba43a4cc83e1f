// The elements of an outline as drawing paths, and the glyph name composed
// from an outline's components.
#include "fontdata/geometryhelpers.h"
#include "fontdata/glyphnames.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/drawing.h"

namespace vf {

TPointF TransMatrixToPointF(const TCoordinatePoint& aPoint, const TCM& aMatrix) {
  return TransformPointByCM(aMatrix, aPoint).AsPointF();
}

namespace {

void MoveTo(TPathData& aPath, const TPointF& p) { aPath.MoveTo(p.X, p.Y); }
void LineTo(TPathData& aPath, const TPointF& p) { aPath.LineTo(p.X, p.Y); }

// Two off-curve points in a row imply an on-curve point halfway between them: (0, 0) and (10, 4)
// give (5, 2).
TPointF Mid(const TPointF& a, const TPointF& b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

// A quadratic contour walked backwards from its start point.
void AddQuadratic(TPathData& aPath, const std::vector<TPointF>& p, const std::vector<bool>& on) {
  const int32_t n = static_cast<int32_t>(p.size());
  int32_t index = n - 1;  // the point before the start
  // The start is the last point if that is on the curve, else the first, else the implied point
  // between the two. In the last two cases the last point is still to be drawn, so index stays at
  // n - 1.
  if (on[n - 1]) {
    MoveTo(aPath, p[n - 1]);
    index = n - 2;
  } else if (on[0]) {
    MoveTo(aPath, p[0]);
  } else {
    MoveTo(aPath, Mid(p[0], p[n - 1]));
  }
  // With on, off, on, off the path starts at p[0], curves over p[3] to p[2], then over p[1] back
  // to p[0], and index ends at -1.
  while (index >= 0) {
    if (on[index]) {
      LineTo(aPath, p[index]);
      --index;
      continue;
    }
    // Before point 0 comes the last point, so a control point at index 0 curves back to the start.
    const int32_t next = index > 0 ? index - 1 : n - 1;
    if (on[next]) {
      aPath.QuadCurveTo(p[index].X, p[index].Y, p[next].X, p[next].Y);
      // Control and end point are both used up; from index 0 this gives -2, which ends the loop
      // too.
      index -= 2;
    } else {
      const TPointF end = Mid(p[index], p[next]);
      aPath.QuadCurveTo(p[index].X, p[index].Y, end.X, end.Y);
      --index;
    }
  }
}

// A cubic contour walked forwards from its first on-curve point among the first two.
void AddCubic(TPathData& aPath, const std::vector<TPointF>& p, const std::vector<bool>& on) {
  const int32_t n = static_cast<int32_t>(p.size());
  int32_t index = 0;
  // Reads on[1] when the first point is off the curve, so the contour needs two points or more;
  // AddToPath draws a single point itself.
  if (on[0]) {
    MoveTo(aPath, p[0]);
    index = 1;
  } else if (on[1]) {
    MoveTo(aPath, p[1]);
    index = 2;
  } else {
    MoveTo(aPath, p[n - 1]);
  }
  while (index < n) {
    if (on[index]) {
      LineTo(aPath, p[index]);
      ++index;
      continue;
    }
    const TPointF& c1 = p[index];
    // The wrap lets the last curve end at the start: with a start at p[1], the last point and p[0]
    // are the controls and p[1] is the end.
    const TPointF& c2 = p[(index + 1) % n];
    const TPointF& end = p[(index + 2) % n];
    aPath.CurveTo(c1.X, c1.Y, c2.X, c2.Y, end.X, end.Y);
    index += 3;
  }
}

}  // namespace

void TOutlinePath::AddToPath(TPathData& aPathDataClosed, TPathData& aPathDataOpen, const TCM& aMatrix,
                             const TOutlineDrawOptions& aOutlineDrawOptions) const {
  const TContour& c = *fContour;
  const int32_t n = c.Count();
  if (n == 0) return;
  const bool closed = c.Closed() || aOutlineDrawOptions.OpenContourMode == TOpenContourMode::ocmClose;
  TPathData& path = closed ? aPathDataClosed : aPathDataOpen;
  // Scratch lists kept per thread for their capacity: a frame of the editor
  // converts its contours without allocating.
  thread_local std::vector<TPointF> points;
  thread_local std::vector<bool> on;
  points.resize(static_cast<size_t>(n));
  on.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    points[i] = TransMatrixToPointF(c[i]->Coordinate, aMatrix);
    on[i] = c[i]->OnCurve;
  }
  // A lone point becomes a line of zero length.
  if (n == 1) {
    MoveTo(path, points[0]);
    LineTo(path, points[0]);
  } else if (c.BezierCurve() == TBezierCurve::bcCubicCFF) {
    AddCubic(path, points, on);
  } else {
    AddQuadratic(path, points, on);
  }
  if (closed) path.ClosePath();
}

void TOutlineComponent::AddToPath(TPathData& aPathDataClosed, TPathData& aPathDataOpen, const TCM& aMatrix,
                                  const TOutlineDrawOptions& aOutlineDrawOptions) const {
  // The shared pointer holds the referenced outline while it is being decomposed.
  std::shared_ptr<TOutlineBase> outline = ReferencedOutline();
  if (!outline) return;
  // The contours go into a list of their own, so the matrix and the change of direction below
  // leave the referenced outline as it is.
  TOutlineElements decomposed(fParent ? fParent->fParent : nullptr);
  // A component too large to decompose draws as nothing.
  try {
    outline->Elements().Decompose(decomposed);
  } catch (const EDecompositionTooLarge&) {
    return;
  }
  // The member's own matrix moves the contours first; aMatrix follows when their points are
  // converted.
  decomposed.TransMatrix(fCompositeMember->GetMatrix());
  if (fCompositeMember->OppositeDirection)
    for (TContour* c : decomposed.OutlineContours()) c->ChangeDirection();
  decomposed.AddToPath(aPathDataClosed, aPathDataOpen, aMatrix, aOutlineDrawOptions);
}

void TOutlineElements::AddToPath(TPathData& aPathDataClosed, TPathData& aPathDataOpen, const TCM& aMatrix,
                                 const TOutlineDrawOptions& aOutlineDrawOptions) const {
  // A named local, so that it lasts until the loop over the elements is done.
  const TDecompositionBudget budget(fParent, false, true);
  for (const auto& element : fItems) element->AddToPath(aPathDataClosed, aPathDataOpen, aMatrix, aOutlineDrawOptions);
}

// Collects the names in element order, passing over contours and components without a glyph. With
// no name collected, or without a font, the answer is an empty string.
std::string TOutlineElements::GenerateGlyphName() const {
  std::vector<std::string> names;
  for (const auto& element : fItems) {
    const TOutlineComponent* component = element->AsComponent();
    if (!component || !component->Component().fGlyph) continue;
    TGlyphAccess* glyph = component->Component().fGlyph;
    names.push_back(GetGlyphNameForCodePoint(glyph->GetPreferredCodePoint(), glyph->GetGlyphName()));
  }
  if (names.empty()) return {};
  TFontAccess* font = GetFontContainer();
  return font ? font->ComposedGlyphName(names) : std::string();
}

}  // namespace vf
