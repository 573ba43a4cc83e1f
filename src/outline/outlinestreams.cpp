// The stream forms of an outline: TrueType glyf records, the composite data of
// the WOFF2 glyf transform, the project forms old and new, and the universal form.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "fontdata/fontinfo.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/glyfflags.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/rounding.h"
#include "outline/glyfrecords.h"
#include "outline/outlinebase.h"

namespace vf {

namespace {

using namespace glyf;  // the flag bits

// Drops the fraction, then limits to the 16-bit range: 40000 gives 32767. The value must be finite
// and fit in 64 bits, or the first cast is undefined; RoundClamp sees to both.
int16_t ClampSmallInt(double v) {
  return static_cast<int16_t>(std::clamp<int64_t>(static_cast<int64_t>(v), -32768, 32767));
}

// Infinities and NaN become 0. The first clamp keeps huge values within reach of the rounding and
// still outside 16 bits, so 1e12 becomes 40000 and then 32767.
int16_t RoundClamp(double v) {
  if (!std::isfinite(v)) return 0;
  return ClampSmallInt(RoundHalfEven(std::clamp(v, -40000.0, 40000.0)));
}

// Copies up to aLength instruction bytes; when fewer remain they are skipped.
void ReadInstructions(TStream& s, TMemoryStream& aTarget, uint16_t aLength) {
  // Too few bytes leave aTarget as it was and the stream at its end.
  if (s.Remaining() < aLength) {
    s.Seek(0, TSeekOrigin::soEnd);
    return;
  }
  // Cleared before the test for zero, so that a length of 0 leaves no instructions from before.
  aTarget.Clear();
  if (aLength == 0) return;
  if (const uint8_t* direct = s.DirectBytes()) {
    // Straight from the bytes of a memory stream, without a copy between.
    const int64_t at = s.Position();
    aTarget.WriteBuffer(direct + at, aLength);
    // The bytes were taken past the stream, so its position has to be moved by hand.
    s.Seek(aLength, TSeekOrigin::soCurrent);
    return;
  }
  std::vector<uint8_t> bytes(aLength);
  s.ReadBuffer(bytes.data(), aLength);
  aTarget.WriteBuffer(bytes.data(), aLength);
}

// The working arrays of the simple-glyph reader, kept per thread so that a
// font's glyphs reuse them instead of allocating them glyph by glyph.
struct TSimpleGlyfScratch {
  // The index of the last point of each contour, as the record gives it.
  std::vector<uint16_t> EndPts;
  // One flag a point with the repeats written out; its size is the number of points read.
  std::vector<uint8_t> Flags;
  // Absolute coordinates, already summed up from the stored differences.
  std::vector<int32_t> Xs, Ys;
  // The points of the contour being handed over, overwritten by the next one.
  std::vector<TTrueTypePoint> Points;
  std::vector<uint8_t> Bytes;  // the point data of a stream without bytes in memory
};

// There is one scratch for each thread, so what a glyph left here lasts until the next simple
// glyph is read on that thread.
TSimpleGlyfScratch& SimpleGlyfScratch() {
  thread_local TSimpleGlyfScratch scratch;
  return scratch;
}

// The point data of a simple glyph from the bytes aData[aPos, aSize):
// flags with their repeats, then the x coordinates of all points, then the
// y coordinates. aPos ends after the last byte read; a read past the end
// raises EReadError with aPos where that read began and the values read
// before it kept. aBase is the position of aData[0] in the stream, for the
// warnings.
void DecodeGlyfPointData(const uint8_t* aData, int64_t aSize, int64_t& aPos, int64_t aBase, uint16_t aNumberOfPoints,
                         std::vector<uint8_t>& aFlags, std::vector<int32_t>& aXs, std::vector<int32_t>& aYs) {
  int64_t pos = aPos;
  const size_t n = aNumberOfPoints;
  // The raise leaves the function, and the code after each call counts on that. aPos is set first
  // because the caller learns from it where the data broke off.
  const auto fail = [&] {
    aPos = pos;
    TStream::RaiseReadError();
  };
  aFlags.resize(n);
  uint8_t* flags = aFlags.data();
  size_t read = 0;
  while (read < n) {
    if (pos >= aSize) {
      aFlags.resize(read);
      fail();
    }
    const uint8_t flag = aData[pos++];
    flags[read++] = flag;
    if (flag & kRepeatFlag) {
      if (pos >= aSize) {
        aFlags.resize(read);
        fail();
      }
      // The flag itself is already stored, so the count tells only the further copies.
      size_t count = aData[pos++];
      // With 5 points, 3 flags stored and a count of 4, the sum 7 is too large and the count is
      // cut to 2. Without the cut the memset would write past the list.
      if (read + count > n) {
        TWarningCollector::AddFmt("Invalid repeat count in glyf data! Pos %d", {aBase + pos});
        count = n - read;
      }
      std::memset(flags + read, flag, count);
      read += count;
    }
  }
  // A short value is one byte whose sign comes from the second bit. Without the short bit, the
  // second bit means no change and takes no bytes, and its absence means a signed word. The
  // differences +10, none and -5 (0xFFFB) give 10, 10, 5.
  const auto readAxis = [&](uint8_t aShort, uint8_t aSameOrPositive, std::vector<int32_t>& aValues) {
    aValues.resize(n);
    int32_t* values = aValues.data();
    int32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t flag = flags[i];
      if (flag & aShort) {
        if (pos >= aSize) {
          // Keeps the i values that were read, so the caller can tell how far this axis got.
          aValues.resize(i);
          fail();
        }
        const int32_t b = aData[pos++];
        v += (flag & aSameOrPositive) ? b : -b;
      } else if (!(flag & aSameOrPositive)) {
        if (aSize - pos < 2) {
          aValues.resize(i);
          fail();
        }
        v += static_cast<int16_t>((aData[pos] << 8) | aData[pos + 1]);
        pos += 2;
      }
      values[i] = v;
    }
  };
  // Both axes advance the same pos, so x has to be read before y.
  readAxis(kXShortVector, kXIsSameOrPositive, aXs);
  readAxis(kYShortVector, kYIsSameOrPositive, aYs);
  aPos = pos;
}

// Calls aRange(first, last) for each contour of the decoded points in
// aScratch, with the indexes of its first and last point. A contour ends at
// its end point, at the latest at the last point read, and holds at least
// one point; the last contour takes the rest.
template <class F>
void ForEachGlyfContourRange(const TSimpleGlyfScratch& aScratch, F aRange) {
  const std::vector<uint16_t>& endPts = aScratch.EndPts;
  const size_t total = aScratch.Flags.size();
  // End points {3, 2, 9} with 8 points give 0 to 3, 4 to 4 and 5 to 7: an end point before the
  // start of its contour is raised to that start, and the last contour ignores its own. With no
  // points there are no calls.
  for (size_t contour = 0, first = 0; first < total; ++contour) {
    size_t last = total - 1;
    if (contour + 1 < endPts.size()) last = std::min(last, std::max<size_t>(first, endPts[contour]));
    aRange(first, last);
    first = last + 1;
  }
}

// Calls aAdd(points, count) for each contour, its points in one block of
// their number.
template <class F>
void ForEachGlyfContour(TSimpleGlyfScratch& aScratch, F aAdd) {
  std::vector<TTrueTypePoint>& points = aScratch.Points;
  ForEachGlyfContourRange(aScratch, [&](size_t aFirst, size_t aLast) {
    // The block is used again for each contour, so aAdd has to take what it needs before it
    // returns.
    points.resize(aLast - aFirst + 1);
    for (size_t i = aFirst; i <= aLast; ++i)
      points[i - aFirst] = TTrueTypePoint(TCoordinatePoint{double(aScratch.Xs[i]), double(aScratch.Ys[i])},
                                          (aScratch.Flags[i] & kOnCurvePoint) != 0);
    aAdd(points.data(), static_cast<int32_t>(points.size()));
  });
}

void AddGlyfContours(TSimpleGlyfScratch& aScratch, TOutlineElements& aTarget) {
  ForEachGlyfContour(aScratch, [&](const TTrueTypePoint* aPoints, int32_t aCount) {
    aTarget.AddPath(TBezierCurve::bcQuadraticTTF)->Contour().AddPoints(aPoints, aCount);
  });
}

// Big-endian, so the bytes 0x01 0x2C give 300. The caller has to make sure that both bytes are
// there.
uint16_t WordAt(const uint8_t* aData, int64_t aAt) {
  return static_cast<uint16_t>((aData[aAt] << 8) | aData[aAt + 1]);
}

// Decodes the simple glyph record at aData[aStart, aSize) into aScratch as
// LoadFromGlyfStream reads it from a memory stream of those bytes. Answers
// false wherever that read goes another way: not a simple glyph, a header,
// end point list or instructions cut short, no points, or point data cut
// short. aEndPos is where the point data ends.
bool DecodeSimpleGlyfRecord(const uint8_t* aData, int64_t aSize, int64_t aStart, TSimpleGlyfScratch& aScratch,
                            int64_t& aInstructionsAt, uint16_t& aInstructionLength, int64_t& aEndPos) {
  // Ten bytes hold the contour count and the four sides of the box. A start beyond the end gives a
  // negative difference and fails here as well.
  if (aStart < 0 || aSize - aStart < 10) return false;
  const int16_t numberOfContours = static_cast<int16_t>(WordAt(aData, aStart));
  if (numberOfContours < 1) return false;
  int64_t pos = aStart + 10;
  // Checked before the list is sized, so that every end point read below lies within the data.
  if (aSize - pos < 2 * static_cast<int64_t>(numberOfContours)) return false;
  aScratch.EndPts.resize(static_cast<size_t>(numberOfContours));
  for (uint16_t& e : aScratch.EndPts) {
    e = WordAt(aData, pos);
    pos += 2;
  }
  // The points are counted from the last end point; 65535 wraps to 0 here and is turned down as
  // having no points.
  const uint16_t numberOfPoints = static_cast<uint16_t>(aScratch.EndPts.back() + 1);
  if (numberOfPoints == 0 || aSize - pos < 2) return false;
  aInstructionLength = WordAt(aData, pos);
  pos += 2;
  if (aSize - pos < aInstructionLength) return false;
  aInstructionsAt = pos;
  pos += aInstructionLength;
  // Emptied first, so that data cut short does not leave values of the previous glyph in the
  // lists.
  aScratch.Flags.clear();
  aScratch.Xs.clear();
  aScratch.Ys.clear();
  try {
    DecodeGlyfPointData(aData, aSize, pos, 0, numberOfPoints, aScratch.Flags, aScratch.Xs, aScratch.Ys);
  } catch (const EReadError&) {
    // The lists may be partly filled and the instruction outputs set by now; a caller may use them
    // only after true. aEndPos is set on success alone.
    return false;
  }
  aEndPos = pos;
  return true;
}

}  // namespace

// The box of a glyph record rounds its sides as the points are rounded, so
// that it is the box of the points written (a renderer places the glyph by
// xMin against the side bearing, which is rounded the same way).
void TOutlineBase::WriteGlyfHeader(TStream& s, int16_t aNumberOfContours) {
  const TDoubleRect& box = BoundingBox();
  WriteBigEndianSmallInt(s, aNumberOfContours);
  WriteBigEndianSmallInt(s, RoundClamp(box.Left));
  // Top holds yMin and Bottom yMax, so the sides go out as xMin, yMin, xMax, yMax.
  WriteBigEndianSmallInt(s, RoundClamp(box.Top));
  WriteBigEndianSmallInt(s, RoundClamp(box.Right));
  WriteBigEndianSmallInt(s, RoundClamp(box.Bottom));
}

// --- glyf reading

void TOutlineBase::LoadFromGlyfStream(TStream& s, int32_t aGlyphId, int64_t aStartPos, int64_t aEndPos) {
  Clear();
  // Reading the contour count moves the stream by two bytes. LoadSimpleGlyf goes back to the start
  // and reads it again, while LoadCompositeGlyf goes on from there.
  s.SetPosition(aStartPos);
  const int16_t numberOfContours = ReadBigEndianSmallInt(s);
  if (numberOfContours >= 1)
    LoadSimpleGlyf(s, aStartPos);
  else if (numberOfContours == -1)
    LoadCompositeGlyf(s);
  else
    TWarningCollector::AddFmt("Unexpected number of contours %d in glyph %d", {numberOfContours, aGlyphId});
  // Tested after reading, from where the stream stands, so both loaders have to leave it right
  // behind the last byte they used. A glyph that ran over loses its elements.
  if (s.Position() > aEndPos) {
    Built()->Clear();
    TWarningCollector::AddFmt("Invalid outline data, as it exceeds boundary %d, %d", {s.Position(), aEndPos});
  }
}

void TOutlineBase::LoadSimpleGlyf(TStream& s, int64_t aStart) {
  s.SetPosition(aStart);
  const int16_t numberOfContours = ReadBigEndianSmallInt(s);
  fBoxes.BoundingBoxPoint.Left = ReadBigEndianSmallInt(s);
  fBoxes.BoundingBoxPoint.Top = ReadBigEndianSmallInt(s);
  fBoxes.BoundingBoxPoint.Right = ReadBigEndianSmallInt(s);
  fBoxes.BoundingBoxPoint.Bottom = ReadBigEndianSmallInt(s);
  // A count the stream cannot hold is refused before the list is filled.
  if (s.Remaining() < 2 * static_cast<int64_t>(numberOfContours)) throw EReadError("Stream read error");
  TSimpleGlyfScratch& scratch = SimpleGlyfScratch();
  std::vector<uint16_t>& endPts = scratch.EndPts;
  endPts.resize(numberOfContours);
  for (uint16_t& e : endPts) e = ReadBigEndianWord(s);
  // The count is at least 1 when LoadFromGlyfStream calls, which back() relies on. An end point of
  // 65535 wraps to 0 points and raises.
  const uint16_t numberOfPoints = static_cast<uint16_t>(endPts.back() + 1);
  if (numberOfPoints == 0) RaiseFontExceptionFmt("Simple Glyph with %d number of points", {0});
  ReadInstructions(s, fInstructionStream, ReadBigEndianWord(s));

  std::vector<uint8_t>& flags = scratch.Flags;
  flags.clear();
  std::vector<int32_t>& xs = scratch.Xs;
  std::vector<int32_t>& ys = scratch.Ys;
  xs.clear();
  ys.clear();
  // A memory stream's bytes are read in place; from another stream the
  // most the point data can take (two bytes a flag, two a coordinate) is
  // copied once.
  const uint8_t* data = s.DirectBytes();
  int64_t base = 0, size = s.Size(), pos = s.Position();
  // For the copied bytes, pos counts from the start of the buffer and base from the start of the
  // stream. With bytes in memory base is 0 and pos is the stream position itself.
  if (!data) {
    base = pos;
    size = std::min<int64_t>(s.Remaining(), 6 * static_cast<int64_t>(numberOfPoints));
    scratch.Bytes.resize(static_cast<size_t>(size));
    s.ReadBuffer(scratch.Bytes.data(), static_cast<size_t>(size));
    data = scratch.Bytes.data();
    pos = 0;
  }
  try {
    DecodeGlyfPointData(data, size, pos, base, numberOfPoints, flags, xs, ys);
    // The copy may have taken more than the points used, so the stream is put back to the end of
    // the point data.
    s.SetPosition(base + pos);
  } catch (const EReadError&) {
    s.SetPosition(base + pos);
    TWarningCollector::AddFmt("Truncated point data in glyf data! Pos %d", {s.Position()});
  }
  // What was read stays: points without a coordinate keep the last one read.
  xs.resize(flags.size(), xs.empty() ? 0 : xs.back());
  ys.resize(flags.size(), ys.empty() ? 0 : ys.back());

  AddGlyfContours(scratch, *Built());
  // One notification after the last contour covers them all.
  Built()->NotifyChanged();
}

// --- simple glyf records read straight from the table's bytes

bool TGlyfRecordCheck::Check(const uint8_t* aData, int64_t aSize, int64_t aStart, int64_t aEnd, bool aBoxes,
                             double aAngle) {
  // Decodes into the scratch shared by the thread, then takes from it either the counts alone or
  // the boxes too. A record ending beyond aEnd fails like one that cannot be decoded, and
  // InstructionsAt and InstructionLength count only after true.
  TSimpleGlyfScratch& scratch = SimpleGlyfScratch();
  int64_t endPos = 0;
  if (!DecodeSimpleGlyfRecord(aData, aSize, aStart, scratch, InstructionsAt, InstructionLength, endPos) ||
      endPos > aEnd)
    return false;
  Facts = TPendingOutlineFacts{};
  Facts.Points = static_cast<int32_t>(scratch.Flags.size());
  if (!aBoxes) {
    // The ranges alone give the number of contours, without building any points.
    ForEachGlyfContourRange(scratch, [&](size_t, size_t) { ++Facts.Contours; });
    // NaN equals no number, so comparing it with an angle fails and these facts do not pass for
    // ones with boxes.
    Facts.Angle = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // The contour objects are kept from call to call, and used counts those filled this time. The
  // pool grows only when a record has more contours than any before it.
  size_t used = 0;
  ForEachGlyfContour(scratch, [&](const TTrueTypePoint* aPoints, int32_t aCount) {
    if (used == fContours.size()) fContours.push_back(std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF));
    TContour& c = *fContours[used++];
    c.Clear();
    c.AddPoints(aPoints, aCount);
  });
  // Takes just the first used contours; the pool may hold further ones with points of an earlier
  // record.
  fList.clear();
  for (size_t i = 0; i < used; ++i) fList.push_back(fContours[i].get());
  Facts.Contours = static_cast<int32_t>(used);
  Facts.Boxes = TOutlineContours::CalcBoundings(fList, aAngle);
  Facts.Angle = aAngle;
  return true;
}

TGlyfRecordCheck::TGlyfRecordCheck() = default;
TGlyfRecordCheck::~TGlyfRecordCheck() = default;

// Adds to what aTarget already holds, and adds nothing if the record cannot be decoded as a whole.
// It sends no change notification itself.
void ReadSimpleGlyfContours(const uint8_t* aData, int64_t aSize, int64_t aStart, TOutlineElements& aTarget) {
  TSimpleGlyfScratch& scratch = SimpleGlyfScratch();
  int64_t instructionsAt = 0, endPos = 0;
  uint16_t instructionLength = 0;
  if (DecodeSimpleGlyfRecord(aData, aSize, aStart, scratch, instructionsAt, instructionLength, endPos))
    AddGlyfContours(scratch, aTarget);
}

// The component records as ReadGlyfComponentRecord reads them: flags, glyph
// index, two arguments of a byte or a word each, then one, two or four
// scale values (the first of the flags that name them).
bool ScanGlyfComposite(const uint8_t* aData, int64_t aSize, int64_t aStart, TGlyfComposite& aScan) {
  // Moved out and back around the reset, so that the list keeps its capacity from scan to scan.
  std::vector<uint16_t> glyphs = std::move(aScan.Glyphs);
  glyphs.clear();
  aScan = TGlyfComposite{};
  aScan.Glyphs = std::move(glyphs);
  // False means that the record is not a composite, whose contour count is -1 (0xFFFF). Past this
  // line the answer is true even for a record cut short; Whole tells whether its end was reached.
  if (aStart < 0 || aSize - aStart < 10 || WordAt(aData, aStart) != 0xFFFF) return false;
  int64_t pos = aStart + 10;
  uint16_t flags = 0;
  do {
    if (aSize - pos < 4) return true;
    flags = WordAt(aData, pos);
    // The list is still empty at the first component only, so the two First facts are set once.
    if (aScan.Glyphs.empty()) {
      aScan.FirstUsesMetrics = (flags & kUseMyMetrics) != 0;
      const bool words = (flags & kArg1And2AreWords) != 0;
      // Any byte other than zero means a move, so the sign need not be decoded. When the arguments
      // are cut short, it counts as no offset.
      const bool offset = words ? (aSize - pos >= 8 && (WordAt(aData, pos + 4) != 0 || WordAt(aData, pos + 6) != 0))
                                : (aSize - pos >= 6 && (aData[pos + 4] != 0 || aData[pos + 5] != 0));
      // Holds for a plain shift alone: arguments that are offsets, not both zero, and no scale of
      // any kind.
      aScan.FirstMoved = offset && (flags & kArgsAreXYValues) &&
                         !(flags & (kWeHaveAScale | kWeHaveAnXAndYScale | kWeHaveATwoByTwo));
    }
    aScan.Glyphs.push_back(WordAt(aData, pos + 2));
    aScan.PointMatched = aScan.PointMatched || !(flags & kArgsAreXYValues);
    // Flags and glyph index take 4 bytes and the arguments 4 or 2, so a record with words and a
    // single scale is 4 + 4 + 2 = 10 bytes long.
    pos += 4 + ((flags & kArg1And2AreWords) ? 4 : 2);
    if (flags & kWeHaveAScale) {
      pos += 2;
    } else if (flags & kWeHaveAnXAndYScale) {
      pos += 4;
    } else if (flags & kWeHaveATwoByTwo) {
      // These values are read and so are checked beforehand; the other scales are only stepped
      // over, and the test after them is enough.
      if (aSize - pos < 8) return true;
      // In F2Dot14 the value 16384 is 1, so this is the test of ReadGlyfComponentRecord on the raw
      // words: anything but 0, 1 and -1 is rare.
      const auto rare = [](int16_t aValue) { return aValue != 0 && aValue != 16384 && aValue != -16384; };
      aScan.RareScale = aScan.RareScale || rare(static_cast<int16_t>(WordAt(aData, pos + 2))) ||
                        rare(static_cast<int16_t>(WordAt(aData, pos + 4)));
      pos += 8;
    }
    if (pos > aSize) return true;
  } while (flags & kMoreComponents);
  // The flags are those of the last component, which tell whether instructions follow.
  if (flags & kWeHaveInstructions) {
    if (aSize - pos < 2) return true;
    // Length and position are set before it is known that the bytes are all there; Whole stays
    // false if they are not.
    aScan.InstructionLength = WordAt(aData, pos);
    aScan.InstructionsAt = pos + 2;
    pos += 2;
    if (aSize - pos < aScan.InstructionLength) return true;
    pos += aScan.InstructionLength;
  }
  aScan.Whole = true;
  aScan.End = pos;
  return true;
}

void ReadGlyfComponents(const uint8_t* aData, int64_t aSize, int64_t aStart, std::span<TGlyphAccess* const> aGlyphs,
                        TOutlineElements& aTarget) {
  TReadOnlyMemoryStream s(aData, aSize);
  // Skips the contour count and the box without looking at them, so the caller has to know already
  // that the record is a composite.
  s.SetPosition(aStart + 10);
  uint16_t flags;
  size_t i = 0;
  do {
    TCompositeMember& member = aTarget.AddComponent()->Component();
    flags = ReadGlyfComponentRecord(s, member);
    // The glyphs are matched to the components by their order; components beyond the end of the
    // list get null.
    member.SetGlyphRef(i < aGlyphs.size() ? aGlyphs[i] : nullptr);
    ++i;
  } while (flags & kMoreComponents);
}

void ReadGlyfFirstComponent(const uint8_t* aData, int64_t aSize, int64_t aStart, std::span<TGlyphAccess* const> aGlyphs,
                            TCompositeMember& aMember) {
  TReadOnlyMemoryStream s(aData, aSize);
  s.SetPosition(aStart + 10);
  // The record reader leaves alone the fields that a record does not carry, such as the scale, so
  // the member has to start from its defaults.
  aMember = TCompositeMember{};
  ReadGlyfComponentRecord(s, aMember);
  aMember.SetGlyphRef(aGlyphs.empty() ? nullptr : aGlyphs[0]);
}

// Reads one component and leaves the stream at the next. The flags are returned because the caller
// needs them to see whether more components or instructions follow.
uint16_t ReadGlyfComponentRecord(TStream& s, TCompositeMember& m) {
  const uint16_t flags = ReadBigEndianWord(s);
  m.GlyphIndexOrg = ReadBigEndianWord(s);
  m.AreXYValues = (flags & kArgsAreXYValues) != 0;
  int32_t arg1, arg2;
  if (flags & kArg1And2AreWords) {
    // Offsets are signed and point numbers are not. In the byte form below, 0xFE is -2 as an
    // offset and 254 as a point number.
    arg1 = m.AreXYValues ? ReadBigEndianSmallInt(s) : ReadBigEndianWord(s);
    arg2 = m.AreXYValues ? ReadBigEndianSmallInt(s) : ReadBigEndianWord(s);
  } else {
    arg1 = m.AreXYValues ? static_cast<int8_t>(ReadByte(s)) : ReadByte(s);
    arg2 = m.AreXYValues ? static_cast<int8_t>(ReadByte(s)) : ReadByte(s);
  }
  if (m.AreXYValues) {
    m.offsetX = arg1;
    m.offsetY = arg2;
  } else {
    m.Match1 = static_cast<uint16_t>(arg1);
    m.Match2 = static_cast<uint16_t>(arg2);
    TWarningCollector::Add("no flagXYValues");
  }
  m.UseRound = (flags & kRoundXYToGrid) != 0;
  m.UseMetrics = (flags & kUseMyMetrics) != 0;
  m.OverlapCompound = (flags & kOverlapCompound) != 0;
  m.ScaledComponentOffset = (flags & kScaledComponentOffset) != 0;
  m.UnscaledComponentOffset = (flags & kUnscaledComponentOffset) != 0;
  // At most one scale form is read, with the single scale first. Without one, the member keeps the
  // scale it came with.
  if (flags & kWeHaveAScale) {
    m.xScale = m.yScale = ReadBigEndianF2Dot14(s);
  } else if (flags & kWeHaveAnXAndYScale) {
    m.xScale = ReadBigEndianF2Dot14(s);
    m.yScale = ReadBigEndianF2Dot14(s);
  } else if (flags & kWeHaveATwoByTwo) {
    m.xScale = ReadBigEndianF2Dot14(s);
    m.scale01 = ReadBigEndianF2Dot14(s);
    m.scale10 = ReadBigEndianF2Dot14(s);
    m.yScale = ReadBigEndianF2Dot14(s);
    if ((m.scale01 != 0 && std::fabs(m.scale01) != 1) || (m.scale10 != 0 && std::fabs(m.scale10) != 1))
      TWarningCollector::AddFmt("Composite glyph member with rare scale (%.2f, %.2f)", {m.scale01, m.scale10});
  }
  return flags;
}

void TOutlineBase::LoadCompositeGlyf(TStream& s) {
  // The stream stands right behind the contour count, which LoadFromGlyfStream has read.
  fBoxes.BoundingBoxPoint.Left = ReadBigEndianSmallInt(s);
  fBoxes.BoundingBoxPoint.Top = ReadBigEndianSmallInt(s);
  fBoxes.BoundingBoxPoint.Right = ReadBigEndianSmallInt(s);
  fBoxes.BoundingBoxPoint.Bottom = ReadBigEndianSmallInt(s);
  uint16_t flags;
  // The test comes after the record, so a composite has at least one component.
  do {
    flags = ReadGlyfComponentRecord(s, Built()->AddComponent()->Component());
  } while (flags & kMoreComponents);
  // Looks at the flags of the last record, where SaveCompositeGlyf sets the bit.
  if (flags & kWeHaveInstructions) ReadInstructions(s, fInstructionStream, ReadBigEndianWord(s));
}

// --- glyf writing

void TOutlineBase::SaveToStreamTTF(TStream& s, bool aHasOverlap, bool aIncludeHinting, bool) {
  // The header holds either a number of contours or -1 for components, so an outline with both
  // raises. An empty outline writes no bytes at all.
  switch (GlyphType()) {
    case TGlyphType::gtSimple:
      SaveSimpleGlyf(s, aHasOverlap, aIncludeHinting);
      break;
    case TGlyphType::gtComposite:
      SaveCompositeGlyf(s, true, aHasOverlap, aIncludeHinting);
      break;
    case TGlyphType::gtHybrid:
      RaiseFontException("Glyph with both contours and composite glyph members not supported");
    case TGlyphType::gtEmpty:
      break;
  }
}

void TOutlineBase::SaveSimpleGlyf(TStream& s, bool aHasOverlap, bool aIncludeHinting) {
  const TElementContours& contours = Built()->OutlineContours();
  // The count is stored as a signed word, in which a larger number would read as negative.
  if (contours.size() > 32767) RaiseFontExceptionFmt("Simple Glyph with %d number of contours", {contours.size()});
  const TDoubleRect& box = BoundingBox();
  int32_t total = 0;
  for (const TContour* c : contours) {
    total += c->Count();
    // Tested after every contour, so the sum stops soon after the limit that the 16-bit end points
    // set.
    if (total > 65535) RaiseFontExceptionFmt("Simple Glyph with %d number of points", {total});
  }
  const bool instructions = aIncludeHinting && fInstructionStream.Size() > 0;
  const size_t instructionBytes = instructions ? static_cast<size_t>(fInstructionStream.Size()) : 0;
  const size_t points = static_cast<size_t>(total);

  // The record is put together in buffers of the thread, kept from glyph to
  // glyph, and written in one piece: the flags as they are found first, then
  // packed into the record, the coordinates each at most two bytes.
  thread_local std::vector<uint8_t> flags, coordinates;
  flags.resize(points);
  coordinates.resize(4 * points);
  // The first half is for x and the second for y. With at most two bytes a value, x cannot run
  // into y.
  uint8_t* const xStart = coordinates.data();
  uint8_t* const yStart = xStart + 2 * points;
  uint8_t* x = xStart;
  uint8_t* y = yStart;
  // Writes one difference and sets its flag bits, the reverse of readAxis: 0 takes no byte, -40
  // the byte 40 with the short bit only, and 300 the two bytes 0x01 0x2C.
  const auto delta = [](int32_t d, uint8_t aShort, uint8_t aSame, uint8_t& aFlag, uint8_t*& aBytes) {
    if (d == 0) {
      aFlag |= aSame;
    } else if (d >= -255 && d <= 255) {
      aFlag |= aShort;
      if (d > 0) aFlag |= aSame;
      *aBytes++ = static_cast<uint8_t>(d > 0 ? d : -d);
    } else {
      *aBytes++ = static_cast<uint8_t>((d >> 8) & 0xFF);
      *aBytes++ = static_cast<uint8_t>(d & 0xFF);
    }
  };
  // The differences are between rounded positions, so rounding errors do not add up: 0.6, 1.2, 1.8
  // become 1, 1, 2 and are stored as 1, 0, 1. The last point carries over from one contour to the
  // next.
  int32_t lastX = 0, lastY = 0;
  size_t at = 0;
  for (const TContour* c : contours)
    for (int32_t i = 0; i < c->Count(); ++i) {
      const TTrueTypePoint* p = c->Items(i);
      const int32_t px = RoundClamp(p->Coordinate.X), py = RoundClamp(p->Coordinate.Y);
      uint8_t flag = p->OnCurve ? kOnCurvePoint : 0;
      // The overlap bit goes on the first flag of the glyph alone.
      if (at == 0 && aHasOverlap) flag |= kOverlapSimple;
      delta(px - lastX, kXShortVector, kXIsSameOrPositive, flag, x);
      delta(py - lastY, kYShortVector, kYIsSameOrPositive, flag, y);
      lastX = px;
      lastY = py;
      flags[at++] = flag;
    }

  thread_local std::vector<uint8_t> record;
  const size_t xBytes = static_cast<size_t>(x - xStart), yBytes = static_cast<size_t>(y - yStart);
  // Sized for two bytes a flag, more than the packing needs; the length written at the end is
  // taken from out.
  record.resize(10 + 2 * contours.size() + 2 + instructionBytes + 2 * points + xBytes + yBytes);
  uint8_t* out = record.data();
  const auto put16 = [&out](int32_t aValue) {
    *out++ = static_cast<uint8_t>((aValue >> 8) & 0xFF);
    *out++ = static_cast<uint8_t>(aValue & 0xFF);
  };
  put16(static_cast<int16_t>(contours.size()));
  // The box of the points as written (WriteGlyfHeader).
  put16(RoundClamp(box.Left));
  put16(RoundClamp(box.Top));
  put16(RoundClamp(box.Right));
  put16(RoundClamp(box.Bottom));
  // Stores the index of each contour's last point, so contours of 4 and 3 points give 3 and 6.
  int32_t end = 0;
  for (const TContour* c : contours) {
    end += c->Count();
    put16(end - 1);
  }
  put16(static_cast<int32_t>(instructionBytes));
  if (instructionBytes > 0) {
    std::memcpy(out, fInstructionStream.Memory(), instructionBytes);
    out += instructionBytes;
  }
  // Five equal flags become the flag with the repeat bit and a 4. A run stops at 256, since the
  // count of further copies has to fit in a byte.
  for (size_t i = 0; i < points;) {
    size_t run = 1;
    while (i + run < points && flags[i + run] == flags[i] && run < 256) ++run;
    if (run == 1) {
      *out++ = flags[i];
    } else {
      *out++ = flags[i] | kRepeatFlag;
      *out++ = static_cast<uint8_t>(run - 1);
    }
    i += run;
  }
  // Without bytes the pointer may be null, which memcpy must not be given even for a length of 0.
  if (xBytes > 0) std::memcpy(out, xStart, xBytes);
  out += xBytes;
  if (yBytes > 0) std::memcpy(out, yStart, yBytes);
  out += yBytes;
  s.WriteBuffer(record.data(), static_cast<size_t>(out - record.data()));
}

void WriteGlyfComponentRecord(TStream& s, const TCompositeMember& m, uint16_t aFlags) {
  // The caller decides only these three bits, which depend on the place in the glyph; the others
  // are worked out from the member.
  uint16_t flags = aFlags & (kMoreComponents | kWeHaveInstructions | kOverlapCompound);
  int32_t arg1, arg2;
  if (m.AreXYValues) {
    // XY offsets
    flags |= kArgsAreXYValues;
    arg1 = static_cast<int32_t>(RoundDouble(m.offsetX));
    arg2 = static_cast<int32_t>(RoundDouble(m.offsetY));
    // Both arguments share one size, so offsets of 300 and 5 are both written as words.
    if (!FitsShortInt(arg1) || !FitsShortInt(arg2)) flags |= kArg1And2AreWords;
  } else {
    // A point-matched placement stays one: written as offsets it would move.
    arg1 = m.Match1;
    arg2 = m.Match2;
    if (arg1 > 255 || arg2 > 255) flags |= kArg1And2AreWords;
  }
  if (m.UseRound) flags |= kRoundXYToGrid;
  // The smallest form that holds the scale is chosen: none for 1 and 1, one value for 0.5 and 0.5,
  // two for 0.5 and 1, and four as soon as a cross term differs from 0.
  const bool twoByTwo = !FuzzyEqual(m.scale01, 0) || !FuzzyEqual(m.scale10, 0);
  if (twoByTwo)
    flags |= kWeHaveATwoByTwo;
  else if (!(m.xScale == 1 && m.yScale == 1))
    flags |= m.xScale == m.yScale ? kWeHaveAScale : kWeHaveAnXAndYScale;
  if (m.UseMetrics) flags |= kUseMyMetrics;
  if (m.ScaledComponentOffset) flags |= kScaledComponentOffset;
  if (m.UnscaledComponentOffset) flags |= kUnscaledComponentOffset;
  WriteBigEndianWord(s, flags);
  // A member tied to a glyph takes that glyph's present index; otherwise the index it was read
  // with is written.
  WriteBigEndianWord(s, m.fGlyph ? static_cast<uint16_t>(m.fGlyph->GetGlyphIndex()) : m.GlyphIndexOrg);
  if (flags & kArg1And2AreWords) {
    // The cast keeps the bits of a negative offset, so -2 goes out as 0xFFFE.
    WriteBigEndianWord(s, static_cast<uint16_t>(arg1));
    WriteBigEndianWord(s, static_cast<uint16_t>(arg2));
  } else {
    WriteByte(s, static_cast<uint8_t>(arg1));
    WriteByte(s, static_cast<uint8_t>(arg2));
  }
  if (flags & kWeHaveATwoByTwo) {
    // The cross terms stand between the two scales, in the order in which ReadGlyfComponentRecord
    // reads them.
    WriteBigEndianF2Dot14(s, m.xScale);
    WriteBigEndianF2Dot14(s, m.scale01);
    WriteBigEndianF2Dot14(s, m.scale10);
    WriteBigEndianF2Dot14(s, m.yScale);
  } else if (flags & kWeHaveAScale) {
    WriteBigEndianF2Dot14(s, m.xScale);
  } else if (flags & kWeHaveAnXAndYScale) {
    WriteBigEndianF2Dot14(s, m.xScale);
    WriteBigEndianF2Dot14(s, m.yScale);
  }
}

void TOutlineBase::SaveCompositeGlyf(TStream& s, bool aWithHeader, bool aHasOverlap, bool aIncludeHinting) {
  if (aWithHeader) WriteGlyfHeader(s, -1);
  const TOutlineComponents& members = Built()->OutlineComponents();
  const bool instructions = aIncludeHinting && fInstructionStream.Size() > 0;
  for (int32_t i = 0; i < members.Count(); ++i) {
    // For three members, the first two announce another one, the last may announce instructions,
    // and the overlap bit is on the first alone.
    uint16_t more = 0;
    if (i + 1 < members.Count()) more |= kMoreComponents;
    if (i + 1 == members.Count() && instructions) more |= kWeHaveInstructions;
    if (i == 0 && aHasOverlap) more |= kOverlapCompound;
    WriteGlyfComponentRecord(s, *members[i], more);
  }
  // The length and the instructions are written only together with the header, while the last
  // record carries its flag in either form.
  if (aWithHeader && instructions) {
    WriteBigEndianWord(s, static_cast<uint16_t>(fInstructionStream.Size()));
    s.WriteBuffer(fInstructionStream.Memory(), static_cast<size_t>(fInstructionStream.Size()));
  }
}

void TOutlineBase::WOFF2ForceBoundingBox(int16_t axMin, int16_t ayMin, int16_t axMax, int16_t ayMax) {
  fBoxes.BoundingBoxPoint = {static_cast<double>(axMin), static_cast<double>(ayMin), static_cast<double>(axMax),
                  static_cast<double>(ayMax)};
  // Both marks are cleared along with the box, or it would still count as outdated.
  fBoundingBoxesOutdated = fInkBoxesOutdated = false;
}

// --- project forms

void TOutlineBase::PreciseSaveToStreamEx(TStream& s) {
  // Elements first and hinting after them, the order in which PreciseLoadFromStreamEx reads from
  // version 9 on.
  Built()->SaveToStreamEx(s);
  SaveHintingDataToStream(s);
}

void TOutlineBase::PreciseLoadFromStreamEx(TStream& s, uint32_t aVersion) {
  // Leaves before the Clear and Changed of this method; the older forms below go through both.
  if (aVersion >= 9) {
    Built()->LoadFromStreamEx(s);
    LoadHintingDataFromStream(s);
    return;
  }
  Clear();
  // 1 stands for contours and 2 for components; with another value the outline stays empty.
  const uint8_t kind = ReadByte(s);
  if (kind == 1) {
    if (aVersion >= 7) {
      fBoxes.BoundingBoxPoint = ReadDoubleRect(s);
      fBoxes.BoundingBoxInk = ReadDoubleRect(s);
      fBoxes.BoundingBoxOn = ReadDoubleRect(s);
      fBoxes.BoundingBoxRevSlanted = ReadDoubleRect(s);
      // Limits the byte to 2, so that a larger one does not become a value outside the range.
      fHasOverlap2 = static_cast<THasOverlap>(std::min<uint8_t>(ReadByte(s), 2));
      // A single stored byte sets both marks.
      fBoundingBoxesOutdated = fInkBoxesOutdated = ReadByte(s) != 0;
    }
    const int16_t contours = ReadBigEndianSmallInt(s);
    if (contours < 1) RaiseFontExceptionFmt("Simple Glyph with %d number of contours", {contours});
    // Before version 7 the one box stands behind the contour count, not in front of it.
    if (aVersion < 7) fBoxes.BoundingBoxPoint = ReadDoubleRect(s);
    for (int16_t i = 0; i < contours; ++i) {
      auto contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
      contour->LoadFromProjectStream(s, aVersion);
      Built()->AddPath(std::move(contour));
    }
    if (aVersion >= 7) {
      // Runs from the end, so that a deletion does not shift the elements still to be checked.
      for (int32_t i = Built()->Count() - 1; i >= 0; --i)
        if (Built()->Items(i)->IsInvalid()) Built()->Delete(i);
      LoadHintingDataFromStream(s);
    } else {
      // The older form holds a length and plain instruction bytes in place of the hinting data.
      ReadInstructions(s, fInstructionStream, ReadBigEndianWord(s));
    }
  } else if (kind == 2) {
    const int16_t contours = ReadBigEndianSmallInt(s);
    if (contours != -1) RaiseFontExceptionFmt("Composite Glyph with %d number of contours", {contours});
    fBoxes.BoundingBoxPoint = ReadDoubleRect(s);
    const uint16_t members = ReadBigEndianWord(s);
    // Stops when the stream is used up, even if the count promises more members.
    for (uint16_t i = 0; i < members && s.Remaining() > 0; ++i)
      Built()->AddComponent()->Component().LoadFromStream(s);
    ReadInstructions(s, fInstructionStream, ReadBigEndianWord(s));
    InitCompositeConnections();
  }
  Changed();
}

void TOutlineBase::LoadFromProjectStream(TStream& s, uint32_t aVersion) {
  Clear();
  // Kind is a word and the counts are 32 bits wide here, against a byte and 16 bits in
  // PreciseLoadFromStreamEx.
  const uint16_t kind = ReadBigEndianWord(s);
  if (kind == 1) {
    fBoxes.BoundingBoxPoint = ReadDoubleRect(s);
    const uint32_t contours = ReadBigEndianCardinal(s);
    // A count larger than the number of bytes left is refused before the loop starts.
    if (contours < 1 || contours > s.Remaining())
      RaiseFontExceptionFmt("Simple Glyph with %d number of contours", {contours});
    for (uint32_t i = 0; i < contours; ++i) {
      auto contour = std::make_unique<TContour>(TBezierCurve::bcQuadraticTTF);
      contour->LoadFromProjectStream(s, aVersion);
      Built()->AddPath(std::move(contour));
    }
    LoadHintingDataFromStream(s);
    // The byte is not used, but it has to be taken so that the stream stands behind the outline.
    if (aVersion > 3) ReadByte(s);
  } else if (kind == 2) {
    fBoxes.BoundingBoxPoint = ReadDoubleRect(s);
    const uint32_t members = ReadBigEndianCardinal(s);
    for (uint32_t i = 0; i < members && s.Remaining() > 0; ++i)
      Built()->AddComponent()->Component().LoadFromStream(s);
    LoadHintingDataFromStream(s);
  }
  Changed();
}

// --- universal form

void TOutlineBase::SaveToUniversalStream(TStream& s) {
  // LoadFromUniversalStream depends on this order, as the elements are read before the hinting.
  Built()->SaveToStreamUniversal(s);
  SaveHintingDataToStream(s);
}

void TOutlineBase::LoadFromUniversalStream(TStream& s, double aScale) {
  Clear();
  Built()->LoadFromStreamUniversal(s);
  // A factor within 0.0001 of 1 is left out, so 1.00005 changes nothing. Scaling comes before the
  // hinting is read, which therefore loads as it was stored.
  if (std::fabs(aScale - 1) > 1e-4) ScaleOutline(aScale);
  LoadHintingDataFromStream(s);
}

}  // namespace vf
