// TPolyPolyGon: contours flattened into integer polygons (one array of points,
// polygon after polygon, and one array of point counts) under a viewing
// transform, and the bounds of a flattened contour. Curves are subdivided only
// where a chord is longer than one device unit (times the scale) and not
// where three points lie on a line.
#pragma once

#include <cstdint>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TContour;

class TPolyPolyGon {
public:
  static constexpr int32_t kBufferGrowth = 5000;

  TPolyPolyGon() { SetBufferSize(0); }
  ~TPolyPolyGon() { Clear(); }
  TPolyPolyGon(const TPolyPolyGon&) = delete;
  TPolyPolyGon& operator=(const TPolyPolyGon&) = delete;

  void Clear();
  // Appends the contour, read as quadratic, as one polygon (none when it
  // flattens into fewer than two points).
  void AddOutlines(const TContour& TheContour, double Scale);
  // Repeats the first stored point at the end of the last polygon.
  void CloseOutline();
  // The box of the flattened contour in contour units (Top holds the smaller
  // Y), without rounding; switches to exact coordinates for later calls too.
  TDoubleRect CalculateBoundingRect(const TContour& TheContour);
  int32_t NumberOfPolygons() const { return NumberOfContours; }

  bool CalculateExactBounding = false;
  bool StartCalculateBoundingRect = false;
  int32_t FBufferSize = 0;
  int32_t NumberOfPoints = 0;
  int32_t NumberOfContours = 0;
  int32_t tmpNumberOfPoints = 0;
  TCoordinatePoint PreviousPoint;
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
  double MinScale = 1.0;
  std::vector<TIntPoint> PolysArray;
  std::vector<int32_t> PolyCountsArray;
  TIntPoint Origin;
  double Scale = 1;
  int32_t OffsetX = 0, OffsetY = 0;
  double xscale = 1, yscale = 1;
  double scale01 = 0, scale10 = 0;
  TIntRect DestRect;

  // --- steps
  void SetBufferSize(int32_t n);
  TCoordinatePoint TransformPoint(const TCoordinatePoint& p) const;
  void AddDevicePoint(double x, double y);
  void LineTo(const TCoordinatePoint& p);
  void QuadraticTo(const TCoordinatePoint& aControl, const TCoordinatePoint& aEnd, double aScale);
  void AddQuadratic(const TCoordinatePoint& P0, const TCoordinatePoint& P1, const TCoordinatePoint& P2, double s);
  static TCoordinatePoint QuadraticPoint(const TCoordinatePoint& P0, const TCoordinatePoint& P1,
                                         const TCoordinatePoint& P2, double t);
  static double DeviceDistance(const TCoordinatePoint& a, const TCoordinatePoint& b);
  void BoundsLineTo(const TCoordinatePoint& p);
  void BoundsQuadraticTo(const TCoordinatePoint& aControl, const TCoordinatePoint& aEnd);
  void IncludeInBounds(const TCoordinatePoint& aDevice);

private:
  struct TQuadratic {
    TCoordinatePoint P0, P1, P2;
  };
  void FlattenQuadraticPart(const TQuadratic& q, double s, double t, double h, const TCoordinatePoint& L,
                            const TCoordinatePoint& R, int aDepth);
  void BoundsFlattenQuadraticPart(const TQuadratic& q, double t, double h, const TCoordinatePoint& L,
                                  const TCoordinatePoint& R);
  template <class TLine, class TQuad>
  void Walk(const TContour& c, TLine aLineTo, TQuad aQuadraticTo);
};

}  // namespace vf
