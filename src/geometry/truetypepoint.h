// The points of an editable contour: a coordinate in font units, the on-curve
// flag and the working flags that the editing operations set and read. The
// flags are never stored; the two stream forms carry only coordinate and
// on-curve state.
#pragma once

#include <cstdint>

#include "fontdata/fontdatatypes.h"
#include "foundation/enumset.h"
#include "foundation/stream.h"

namespace vf {

enum class TTrueTypePointFlag : uint8_t {
  ttpfOriginal,         // existed before an operation that adds points
  ttpfPrevIsOff,        // on-curve point whose previous point is off-curve
  ttpfNextIsOff,        // on-curve point whose next point is off-curve
  ttpfMarkForDeletion,  // removed by the next deletion pass
  ttpfProcessed,        // temporary mark inside one operation
  ttpfVirtual,          // inserted by an operation, not drawn by the user
  ttpfExtendCorners,
  ttpfCornerStart,
  ttpfCornerEnd,
  ttpIsSmooth,
  ttpfSelected,
  ttpfG1,
  ttpfC1,
  ttpfC1BS,
  ttpfG1BS,
  ttpfAlign,
  ttpfCustom
};
// A contour holds millions of points in a large font: the flags take a 32-bit
// word, which keeps a point at 24 bytes.
using TTrueTypePointFlags = TSet<TTrueTypePointFlag, uint32_t>;
static_assert(static_cast<int>(TTrueTypePointFlag::ttpfCustom) < 32);

class TAbstractPoint {
public:
  TCoordinatePoint Coordinate;
  bool OnCurve = false;
};

class TTrueTypePoint : public TAbstractPoint {
public:
  TTrueTypePointFlags Flags;

  TTrueTypePoint() = default;
  TTrueTypePoint(const TCoordinatePoint& aCoordinate, bool aOnCurve) {
    Coordinate = aCoordinate;
    OnCurve = aOnCurve;
  }

  void Assign(const TTrueTypePoint& aPoint) { *this = aPoint; }
  // Same on-curve state and coordinates equal within 1e-7 per axis.
  bool IsEqual(const TTrueTypePoint& aPoint) const {
    return OnCurve == aPoint.OnCurve && Coordinate.IsEqual(aPoint.Coordinate);
  }

  void MarkForDeletion() { Flags.Include(TTrueTypePointFlag::ttpfMarkForDeletion); }
  void MarkProcessed() { Flags.Include(TTrueTypePointFlag::ttpfProcessed); }
  void MarkVirtual() { Flags.Include(TTrueTypePointFlag::ttpfVirtual); }
  void MarkReal() { Flags.Exclude(TTrueTypePointFlag::ttpfVirtual); }
  bool IsVirtual() const { return Flags.Contains(TTrueTypePointFlag::ttpfVirtual); }

  // The composite-glyph transform; aCompIs2By2 does not change the result.
  void Transform(double aCompOffsetX, double aCompOffsetY, double aCompXScale, double aCompYScale,
                 double aCompScale01, double aCompScale10, bool aCompIs2By2);
  void TransMatrix(const TCM& aTransformationMatrix);

  // Project form, 18 bytes: on-curve as a big-endian word (1 = on-curve), then
  // X and Y as native doubles. A truncated stream raises EReadError.
  void SaveToProjectStream(TStream& aStream) const;
  void LoadFromProjectStream(TStream& aStream);
  // Compact form, 17 bytes: X, Y as native doubles, then an on-curve byte.
  void SaveToStream(TStream& aStream) const;
  void LoadFromStream(TStream& aStream);
};

}  // namespace vf
