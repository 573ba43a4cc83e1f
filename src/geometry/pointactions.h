// The constraints and position changes that a move of selected contour points
// may carry. Passed between editor and model as a 16-bit word, bit n holding
// the member of ordinal n.
#pragma once

#include <cstdint>

#include "foundation/enumset.h"

namespace vf {

enum class TPointAction : uint8_t {
  paKeepG1,             // a smooth join stays smooth; a moved on-curve point takes its handles along
  paKeepC1,             // a symmetric join stays symmetric; a moved on-curve point takes its handles along
  paKeepOnInLine,       // handles change only their length (cubic contours)
  paMoveForceG1,        // a moved handle makes its join smooth
  paMoveForceC1,        // a moved handle makes its join symmetric
  paSetForceG1,         // nearly straight joins at or next to selected points become smooth
  paForceAlign,         // nearly straight joins close to an axis snap onto it
  paSetForceHarmonize,  // not used by the point move
  paSetForceRound,      // selected points end on whole units
  paSet,                // a selected on-curve point leaves its handles where they are
  paSetPosX,            // the X offset is the new X position
  paSetPosY,            // the Y offset is the new Y position
  paSetOnCurve,         // selected off-curve points become (or retract into) on-curve points
  paSetOffCurve         // selected on-curve points become off-curve (quadratic contours)
};
using TPointActions = TSet<TPointAction>;

inline TPointActions PointActionsFromWord(uint16_t aWord) { return TPointActions::FromBits(aWord); }
inline uint16_t PointActionsToWord(TPointActions aActions) { return static_cast<uint16_t>(aActions.Bits()); }

}  // namespace vf
