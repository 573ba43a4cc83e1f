// How the glyph edit view fits a box: the zoom that shows a glyph or a
// selection in the view. The window keeps the zoom and clamps it to its
// limits; these give the value asked for.
#pragma once

namespace vf {

// The zoom when nothing can be measured (no width and no height).
inline constexpr double kFitEmptyZoom = 0.2;
// The zoom for a selection without extent (one point).
inline constexpr double kFitPointZoom = 5.0;
// The share of the view a fitted glyph fills.
inline constexpr double kFitGlyphFraction = 0.92;

// aZoom scaled so that a box of aWidth by aHeight units fills aFraction of a
// view of aViewWidth by aViewHeight units in the tighter direction;
// aEmptyZoom when the box has neither width nor height.
double FitBoxZoom(double aZoom, double aWidth, double aHeight, double aViewWidth, double aViewHeight,
                  double aFraction, double aEmptyZoom);

}  // namespace vf
