// The arithmetic of the designer's glyph edit area, without widgets: the
// view mapping between font units and the picture's pixels under the zoom
// factor z (pixels per font unit) and the two scroll positions, the drag
// states, and a drag's movement in font units.
//
// With W and H the picture's size, the scroll offsets in font units are
// sx = (horizontal position - W / 2) / z and sy = (vertical position - H / 2)
// / z; font y grows upwards, canvas y downwards. Rounding is to the nearest
// integer, halves to even.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

namespace vf {

// The drag states of the edit area, in declaration order from 0. The mark
// page moves its mark glyph with the left-placement pair of states.
enum class TUserActionKerning : uint8_t {
  UA_KerningNone,
  UA_KerningMoveLeftAdvanceStart,
  UA_KerningMoveLeftAdvanceStarted,
  UA_KerningMoveLeftPlacementStart,
  UA_KerningMoveLeftPlacementStarted,
  UA_KerningMoveRightAdvanceStart,
  UA_KerningMoveRightAdvanceStarted,
  UA_KerningMoveRightPlacementStart,
  UA_KerningMoveRightPlacementStarted,
  UA_MarkMoveAnchorStart,
  UA_MarkMoveAnchorStarted,
  UA_Kerning_Bla
};

// A Start state's Started state; every other state is its own.
TUserActionKerning StartedState(TUserActionKerning aState);
bool IsStartState(TUserActionKerning aState);

inline int EditAreaRound(double aValue) { return static_cast<int>(std::nearbyint(aValue)); }

struct TEditAreaView {
  double Zoom = 1;  // z, kept within 0.001 .. 10 by the zoom controls
  int Width = 0, Height = 0;
  int ScrollX = 0, ScrollY = 0;  // the scroll bars' positions

  double OffsetX() const { return (ScrollX - Width / 2.0) / Zoom; }
  double OffsetY() const { return (ScrollY - Height / 2.0) / Zoom; }
  // The canvas point of the font point (x, y).
  std::pair<int, int> ToCanvas(double aX, double aY) const {
    return {EditAreaRound((aX - OffsetX()) * Zoom), -EditAreaRound((OffsetY() + aY) * Zoom)};
  }
  // The font point of the canvas point.
  std::pair<double, double> ToFont(double aCanvasX, double aCanvasY) const {
    return {OffsetX() + aCanvasX / Zoom, -aCanvasY / Zoom - OffsetY()};
  }
  // A canvas point relative to a painted glyph origin, in font units.
  std::pair<double, double> RelativeToOrigin(double aCanvasX, double aCanvasY, double aOriginX, double aOriginY) const {
    return {(aCanvasX - aOriginX) / Zoom, -(aCanvasY - aOriginY) / Zoom};
  }
  // The scroll positions that put the font point in the middle.
  std::pair<int, int> CenterOn(double aX, double aY) const { return {EditAreaRound(aX * Zoom), EditAreaRound(-aY * Zoom)}; }
};

// The zoom factor of the zoom reset: the em fills half of a picture aHeight
// pixels high, to two decimals, within the zoom controls' limits (a picture
// too small for 0.01 gets the least factor, never 0).
double EditAreaResetZoom(int aHeight, int aUnitsPerEm);

// A drag's movement in font units from the mouse-down point: dx and dy
// rounded; with Shift the smaller movement is dropped (dx when |dy| > |dx|).
std::pair<int, int> EditAreaDragDelta(int aStartX, int aStartY, int aX, int aY, double aZoom, bool aShift);
// The pointer left the threshold square (more than aDragDist pixels away in
// X or in Y).
inline bool EditAreaPastThreshold(int aStartX, int aStartY, int aX, int aY, int aDragDist) {
  return std::abs(aX - aStartX) > aDragDist || std::abs(aY - aStartY) > aDragDist;
}

}  // namespace vf
