/*
 * Moves the points of a contour by an affine transform and reads or writes them in two fixed-size
 * stream forms. Each loader takes its whole record in one read before it assigns a field, so a
 * truncated stream leaves the point as it was. The working flags are neither stored nor reset.
 */
#include "geometry/truetypepoint.h"

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"

namespace vf {

void TTrueTypePoint::Transform(double aCompOffsetX, double aCompOffsetY, double aCompXScale, double aCompYScale,
                               double aCompScale01, double aCompScale10, bool) {
  // Both results need both old values, so they are copied before X is overwritten.
  const double x = Coordinate.X, y = Coordinate.Y;
  Coordinate.X = x * aCompXScale + y * aCompScale10 + aCompOffsetX;
  Coordinate.Y = x * aCompScale01 + y * aCompYScale + aCompOffsetY;
}

void TTrueTypePoint::TransMatrix(const TCM& aTransformationMatrix) {
  Coordinate = TransformPointByCM(aTransformationMatrix, Coordinate);
}

void TTrueTypePoint::SaveToProjectStream(TStream& aStream) const {
  WriteBigEndianWord(aStream, OnCurve ? 1 : 0);
  WriteDouble(aStream, Coordinate.X);
  WriteDouble(aStream, Coordinate.Y);
}

void TTrueTypePoint::LoadFromProjectStream(TStream& aStream) {
  uint8_t buffer[18];
  aStream.ReadBuffer(buffer, sizeof buffer);  // all or nothing
  TReadOnlyMemoryStream s(buffer, sizeof buffer);
  // A word other than 1 reads as off-curve, whereas the compact form takes every nonzero byte as
  // on-curve.
  OnCurve = ReadBigEndianWord(s) == 1;
  Coordinate.X = ReadDouble(s);
  Coordinate.Y = ReadDouble(s);
}

void TTrueTypePoint::SaveToStream(TStream& aStream) const {
  WriteDouble(aStream, Coordinate.X);
  WriteDouble(aStream, Coordinate.Y);
  WriteByte(aStream, OnCurve ? 1 : 0);
}

void TTrueTypePoint::LoadFromStream(TStream& aStream) {
  uint8_t buffer[17];
  aStream.ReadBuffer(buffer, sizeof buffer);
  TReadOnlyMemoryStream s(buffer, sizeof buffer);
  Coordinate.X = ReadDouble(s);
  Coordinate.Y = ReadDouble(s);
  OnCurve = ReadByte(s) != 0;
}

}  // namespace vf
