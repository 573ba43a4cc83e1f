// Outline streams: project and universal forms byte for byte, glyf writing
// rules, and damaged glyf data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fontdata/fontdatatypes.h"
#include "fontdata/streamprimitives.h"
#include "support/fixtures.h"
#include "support/glyfdata.h"
#include "support/peers.h"
#include "testfont.h"

namespace vf::test {
namespace {

// Saves outlines through the project, universal and glyf writers, loads the bytes back and
// compares bytes or points. Comparing a second save with the first shows up any field the loader
// loses, without naming the fields. Saving leaves a stream at its end, so it has to be set back to
// 0 before it is loaded. Damaged records are put together by hand with Be16 and operator+.
// GlyfReadResult turns the outcome of a read into text, so that a memory stream, a plain stream
// and the separate decoder ReferenceGlyfPoints can be held against each other.
std::vector<uint8_t> OutlineStreamBytes(TMemoryStream& s) { return s.Bytes(); }

// A font of three glyphs: "a" (two contours, instructions), "b" (a component
// of "a", scaled and moved, reversed) and "c" (empty).
struct Fixture {
  // Comes first because the initialisers of the glyph pointers call Add on it. Their order gives
  // "a", "b" and "c" the indexes 0, 1 and 2.
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TTestGlyph* b = font.Add("b");
  TTestGlyph* c = font.Add("c");
  Fixture() {
    TContour& outer = a->fOutline->Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
    outer.AddNewPointDouble(0, 0, true);
    // A fractional coordinate, which a form that stores whole units would lose.
    outer.AddNewPointDouble(100.5, 0, false);
    outer.AddNewPointDouble(100, 700, true);
    // An open cubic contour next to the closed quadratic one: curve kind and closed state have to
    // be kept for each contour.
    TContour& open = a->fOutline->Elements().AddPath(TBezierCurve::bcCubicCFF)->Contour();
    open.SetClosed(false);
    open.AddNewPointDouble(10, 10, true);
    open.AddNewPointDouble(20, 30, false);
    open.AddNewPointDouble(40, 30, false);
    open.AddNewPointDouble(50, 10, true);
    const uint8_t code[] = {0xB0, 0x01, 0x2C};
    a->fOutline->InstructionStream().WriteBuffer(code, sizeof code);
    TCompositeMember& m = b->fOutline->Elements().AddComponent()->Component();
    m.SetGlyph(a);
    // The third column holds the offset, 30 and -20.75, the latter again not a whole number.
    m.SetMatrix({0.5, 0.25, 30, 0, 0.5, -20.75, 0, 0, 1});
    m.OppositeDirection = true;
  }
};

TEST(OutlineStreams, ProjectFormRoundTripsByteForByte) {
  Fixture f;
  for (TTestGlyph* g : {f.a, f.b, f.c}) {
    TMemoryStream first;
    g->fOutline->PreciseSaveToStreamEx(first);
    first.SetPosition(0);
    TTestGlyph* copy = f.font.Add(g->fName + ".copy");
    // The 9 is the block version; OlderProjectForms passes 8 and 6 for the older layouts.
    copy->fOutline->PreciseLoadFromStreamEx(first, 9);
    // The loader must take exactly what the writer put down, or whatever follows in a project
    // would be read from the wrong place.
    EXPECT_EQ(first.Position(), first.Size());
    TMemoryStream second;
    copy->fOutline->PreciseSaveToStreamEx(second);
    EXPECT_EQ(OutlineStreamBytes(first), OutlineStreamBytes(second)) << g->fName;
  }
  // The component came back linked to "a", with its matrix and direction.
  const TCompositeMember& m = f.font.Glyph(4)->fOutline->Elements().OutlineComponents()[0][0];
  // The copies follow "a", "b" and "c" as glyphs 3 to 5, so glyph 4 is the copy of "b". Its link
  // goes to "a" itself, not to "a.copy".
  EXPECT_EQ(m.fGlyph, f.a);
  EXPECT_EQ(m.GetMatrix(), (TCM{0.5, 0.25, 30, 0, 0.5, -20.75, 0, 0, 1}));
  EXPECT_TRUE(m.OppositeDirection);
}

TEST(OutlineStreams, UniversalFormFindsComponentsByNameInAnotherFont) {
  Fixture f;
  TMemoryStream first;
  f.b->fOutline->SaveToUniversalStream(first);
  // Another font where "a" sits at another index.
  TTestFont other;
  // Pushes "a" to index 1, so a link made by the old index 0 would land on "x".
  other.Add("x");
  TTestGlyph* a = other.Add("a");
  TTestGlyph* target = other.Add("b");
  first.SetPosition(0);
  // A second argument this close to 1 must leave the data alone: the bytes saved below have to
  // match the first ones exactly.
  target->fOutline->LoadFromUniversalStream(first, 1.00005);
  const TOutlineComponents& members = target->fOutline->Elements().OutlineComponents();
  ASSERT_EQ(members.Count(), 1);
  EXPECT_EQ(members[0]->fGlyph, a);
  // The member takes the index "a" has in this font, no longer the 0 of the source font.
  EXPECT_EQ(members[0]->GlyphIndexOrg, 1);
  TMemoryStream second;
  target->fOutline->SaveToUniversalStream(second);
  EXPECT_EQ(OutlineStreamBytes(first), OutlineStreamBytes(second));
  // A font without "a" drops the component, with its data consumed.
  TTestFont lacking;
  TTestGlyph* lone = lacking.Add("b");
  first.SetPosition(0);
  lone->fOutline->LoadFromUniversalStream(first, 1);
  EXPECT_TRUE(lone->fOutline->IsEmpty());
  // The dropped member's fields are read all the same, so the stream stands where the next record
  // would begin.
  EXPECT_EQ(first.Position(), first.Size());
}

TEST(OutlineStreams, UnknownElementTypeIsRefusedKeepingEarlierElements) {
  Fixture f;
  TMemoryStream s;
  // Announces two elements: a valid path under type byte 0, then one with the type byte 7, which
  // the loader does not know.
  WriteInteger(s, 2);
  WriteByte(s, 0);
  f.a->fOutline->Elements()[0]->SaveToStream(s);
  WriteByte(s, 7);
  // Some data after the unknown type, so the refusal comes from the type and not from the end of
  // the stream.
  WriteInteger(s, 0);
  s.SetPosition(0);
  TOutlineElements& list = f.c->fOutline->Elements();
  try {
    list.LoadFromStreamEx(s);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unexpected element type");
  }
  // The load is not undone on failure; the path read before the bad type stays in the list.
  EXPECT_EQ(list.Count(), 1);
}

// --- glyf writing rules

std::vector<uint8_t> SimpleGlyf(const std::vector<std::pair<double, double>>& aPoints, bool aOnCurve = true) {
  TOutlineBase o(nullptr);
  TContour& c = o.Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour();
  for (auto [x, y] : aPoints) c.AddNewPointDouble(x, y, aOnCurve);
  TMemoryStream s;
  o.SaveToStreamTTF(s, false, true, false);
  return s.Bytes();
}

TEST(OutlineStreams, SimpleGlyphFlagsRunsAndDeltas) {
  // 300 equal points: one flag run of 256 and one of 44.
  std::vector<std::pair<double, double>> same(300, {0, 0});
  std::vector<uint8_t> g = SimpleGlyf(same);
  // Ten header bytes, one end point word and the instruction length, which is 0.
  const size_t flagsAt = 10 + 2 + 2;
  // Two pairs of flag and count, and no coordinate bytes at all, since each point equals the one
  // before it and the first equals the origin.
  EXPECT_EQ(g.size(), flagsAt + 4);
  EXPECT_EQ(g[flagsAt], 0x01 | 0x08 | 0x10 | 0x20);
  // The count tells how often the flag is repeated after its first use, so 255 stands for 256
  // points and 43 below for 44.
  EXPECT_EQ(g[flagsAt + 1], 255);
  EXPECT_EQ(g[flagsAt + 3], 43);
  TOutlineBase back(nullptr);
  TReadOnlyMemoryStream in(g.data(), static_cast<int64_t>(g.size()));
  back.LoadFromGlyfStream(in, 0, 0, static_cast<int64_t>(g.size()));
  EXPECT_EQ(back.NumberOfPoints(), 300);

  // x delta 255 is a byte, 256 a word; equal x writes no byte; 40000 is clamped.
  g = SimpleGlyf({{255, 0}, {255, 0}, {511, 0}, {40000, 0}});
  const uint8_t* flags = &g[flagsAt];
  // 0x12 picks the two x bits. Both set means one byte with a positive sign, enough for the delta
  // of 255 from the origin.
  EXPECT_EQ(flags[0] & 0x12, 0x12);
  // 0x10 without 0x02 means the same x as before, with nothing stored.
  EXPECT_EQ(flags[1] & 0x12, 0x10);
  // Neither bit: a signed word, as 511 - 255 = 256 no longer fits a byte. The fourth point has the
  // same flag and may be folded into a run, so only three flags are looked at.
  EXPECT_EQ(flags[2] & 0x12, 0x00);
  TReadOnlyMemoryStream in2(g.data(), static_cast<int64_t>(g.size()));
  back.LoadFromGlyfStream(in2, 0, 0, static_cast<int64_t>(g.size()));
  // The clamp applies to the coordinate, which leaves a delta of 32767 - 511 = 32256 that fits a
  // signed word. Loading again also replaced the 300 points of the first record.
  EXPECT_EQ(back.Elements().OutlineContours()[0]->Items(3)->Coordinate.X, 32767);
}

// The record's box is the box of its points as written, each rounded (halves
// to even): fractional outlines, as a transform leaves them, get no box a
// unit wider than their points.
TEST(OutlineStreams, SimpleGlyphBoxIsTheBoxOfItsRoundedPoints) {
  // In the first case x rounds to 11, 100 and 50, and y to -4, 20 and 700, so the box is 11, -4,
  // 100, 700. Rounding the box outwards instead would give 10, -4, 101, 701.
  const std::vector<std::vector<std::pair<double, double>>> cases = {
      {{10.6, -3.5}, {100.4, 20.5}, {50.5, 700.49}},
      {{-252.7, 0.2}, {-100.5, -0.5}, {45.5, 12.7}},
      {{0, 0}, {200, 0}, {200, 700}},
  };
  for (const auto& points : cases) {
    const std::vector<uint8_t> g = SimpleGlyf(points);
    TOutlineBase back(nullptr);
    TReadOnlyMemoryStream in(g.data(), static_cast<int64_t>(g.size()));
    back.LoadFromGlyfStream(in, 0, 0, static_cast<int64_t>(g.size()));
    // Starts with the limits the wrong way round, so that the first point sets all four.
    int xMin = 32767, yMin = 32767, xMax = -32768, yMax = -32768;
    const TContour* c = back.Elements().OutlineContours()[0];
    for (int32_t i = 0; i < c->Count(); ++i) {
      const int x = static_cast<int>(c->Items(i)->Coordinate.X), y = static_cast<int>(c->Items(i)->Coordinate.Y);
      xMin = std::min(xMin, x), xMax = std::max(xMax, x), yMin = std::min(yMin, y), yMax = std::max(yMax, y);
    }
    // Joins two big-endian bytes; the cast to a signed word brings back negative values such as
    // -253.
    const auto at = [&g](size_t aOffset) { return static_cast<int16_t>((g[aOffset] << 8) | g[aOffset + 1]); };
    // The box follows the contour count in the order xMin, yMin, xMax, yMax. A failure names its
    // case by the first x.
    EXPECT_EQ(at(2), xMin) << points[0].first;
    EXPECT_EQ(at(4), yMin) << points[0].first;
    EXPECT_EQ(at(6), xMax) << points[0].first;
    EXPECT_EQ(at(8), yMax) << points[0].first;
  }
}

// All bits of flagsSet must be set and all of flagsClear must be clear. Bits in neither are not
// looked at, so each row pins down only what it is about.
struct TMemberCase {
  double x, y, xScale, yScale, scale01;
  uint16_t flagsSet, flagsClear;
};

TEST(OutlineStreams, CompositeMemberFlags) {
  // The offsets 127 and -128 are the ends of a signed byte; 128 needs words, bit 0x0001. Equal
  // scales share one value under 0x0008, differing ones take two under 0x0040, and a value off the
  // diagonal needs the full matrix under 0x0080.
  const TMemberCase cases[] = {
      {127, -128, 1, 1, 0, 0x0002, 0x0001 | 0x0008 | 0x0040 | 0x0080},
      {128, 0, 1, 1, 0, 0x0003, 0x0008},
      {0, 0, 0.5, 0.5, 0, 0x0008, 0x0040 | 0x0080},
      {0, 0, 0.5, 1, 0, 0x0040, 0x0008 | 0x0080},
      {0, 0, 1, 1, 0.25, 0x0080, 0x0008 | 0x0040},
  };
  for (const TMemberCase& c : cases) {
    TOutlineBase o(nullptr);
    TCompositeMember& m = o.Elements().AddComponent()->Component();
    m.offsetX = c.x;
    m.offsetY = c.y;
    m.xScale = c.xScale;
    m.yScale = c.yScale;
    m.scale01 = c.scale01;
    TMemoryStream s;
    o.SaveToStreamTTF(s, false, true, false);
    const std::vector<uint8_t> g = s.Bytes();
    // The first member's flags come right after the ten header bytes.
    const uint16_t flags = static_cast<uint16_t>(g[10] << 8 | g[11]);
    EXPECT_EQ(flags & c.flagsSet, c.flagsSet) << c.x << " " << c.xScale;
    EXPECT_EQ(flags & c.flagsClear, 0) << c.x << " " << c.xScale;
  }
}

TEST(OutlineStreams, PointMatchedMembersStayPointMatched) {
  TOutlineBase o(nullptr);
  TCompositeMember& m = o.Elements().AddComponent()->Component();
  m.AreXYValues = false;
  m.Match1 = 3;
  // Too large for a byte, while 3 would fit one. Both numbers of a member share one size, so both
  // have to be written as words and read back as such.
  m.Match2 = 300;
  TMemoryStream s;
  o.SaveToStreamTTF(s, false, true, false);
  TOutlineBase back(nullptr);
  s.SetPosition(0);
  back.LoadFromGlyfStream(s, 0, 0, s.Size());
  const TCompositeMember& r = *back.Elements().OutlineComponents()[0];
  EXPECT_FALSE(r.AreXYValues);
  EXPECT_EQ(r.Match1, 3);
  EXPECT_EQ(r.Match2, 300);
}

TEST(OutlineStreams, HybridOutlineIsNotWritten) {
  Fixture f;
  // "b" already holds a component, so with a path added it is a hybrid. A glyf record holds either
  // contours or components, and the writer refuses the mix.
  f.b->fOutline->Elements().AddPath(TBezierCurve::bcQuadraticTTF)->Contour().AddNewPoint(1, 1, true);
  TMemoryStream s;
  EXPECT_THROW(f.b->fOutline->SaveToStreamTTF(s, false, true, false), FontException);
}

// --- damaged glyf data

std::vector<uint8_t> Be16(std::initializer_list<int> aValues) {
  std::vector<uint8_t> r;
  for (int v : aValues) {
    r.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    r.push_back(static_cast<uint8_t>(v & 0xFF));
  }
  return r;
}

// The left operand is taken by value and extended, so chained sums leave the shared header
// untouched.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Passes the whole buffer as the glyph's extent. The same outline may be loaded again and again,
// as each load replaces what the last one left.
void Load(TOutlineBase& o, const std::vector<uint8_t>& g) {
  TReadOnlyMemoryStream s(g.data(), static_cast<int64_t>(g.size()));
  o.LoadFromGlyfStream(s, 5, 0, static_cast<int64_t>(g.size()));
}

TEST(OutlineStreams, DamagedGlyfData) {
  // One contour whose last point is 3, so four points are expected. The instruction length is left
  // to each record below.
  const std::vector<uint8_t> header = Be16({1, 0, 0, 10, 10, /*endPts*/ 3});
  TOutlineBase o(nullptr);
  // A repeat running past the point count keeps the four points.
  Load(o, header + Be16({0}) + std::vector<uint8_t>{0x39, 9});
  // Flag 0x39 asks for 1 + 9 = 10 points, and the run is cut at 4. It also marks both coordinates
  // as unchanged, so no coordinate bytes are needed.
  EXPECT_EQ(o.NumberOfPoints(), 4);
  // Truncated flags keep the points whose flags were read.
  Load(o, header + Be16({0}) + std::vector<uint8_t>{0x31, 0x31});
  // Two flags for four points: the outline shrinks to the two that have one.
  EXPECT_EQ(o.NumberOfPoints(), 2);
  // Instructions running past the data are skipped.
  Load(o, header + Be16({200}) + std::vector<uint8_t>{0x31, 0x31});
  // The length claims 200 bytes where two are left.
  EXPECT_EQ(o.SizeOfInstructions(), 0);
  // numberOfContours -2: nothing read.
  Load(o, Be16({-2, 0, 0, 0, 0}));
  // The points of the earlier loads are gone too.
  EXPECT_TRUE(o.IsEmpty());
  // End points giving no points at all.
  EXPECT_THROW(Load(o, Be16({1, 0, 0, 0, 0, 0xFFFF, 0})), FontException);
}

// A stream that hands its bytes out through Read alone, as a file does:
// the reader's value-by-value path rather than its in-place one.
class TPlainStream : public TStream {
public:
  // Keeps a reference, not a copy: the vector has to outlive the stream.
  explicit TPlainStream(const std::vector<uint8_t>& aBytes) : fBytes(aBytes) {}
  int64_t Read(void* aBuffer, int64_t aCount) override {
    // Near the end this gives fewer bytes than asked for, and 0 once the position is at or past
    // the end. The count returned is how the reader learns of the cut.
    const int64_t n = std::clamp<int64_t>(Size() - fPos, 0, aCount);
    if (n > 0) std::memcpy(aBuffer, fBytes.data() + fPos, static_cast<size_t>(n));
    fPos += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override {
    const int64_t base = aOrigin == TSeekOrigin::soBeginning ? 0 : aOrigin == TSeekOrigin::soCurrent ? fPos : Size();
    // The position is not limited to the data; a later Read from beyond the end simply returns 0.
    return fPos = base + aOffset;
  }
  int64_t Size() override { return static_cast<int64_t>(fBytes.size()); }
  void SetSize(int64_t) override {}

private:
  const std::vector<uint8_t>& fBytes;
  int64_t fPos = 0;
};

// What reading a glyf record leaves: whether it raised, where the stream
// stopped, every contour's points and the instructions.
std::string GlyfReadResult(TStream& s) {
  TOutlineBase o(nullptr);
  std::string r;
  try {
    // An exception becomes part of the text instead of ending the helper, so the points read
    // before it are still listed and compared.
    o.LoadFromGlyfStream(s, 7, 0, s.Size());
  } catch (const std::exception& e) {
    r += std::string("raised: ") + e.what() + "\n";
  }
  // The position counts as part of the result: both kinds of stream have to stop at the same byte.
  r += "at " + std::to_string(s.Position()) + "\n";
  for (const TContour* c : o.Elements().OutlineContours()) {
    for (int32_t i = 0; i < c->Count(); ++i) {
      const TTrueTypePoint& p = *c->Items(i);
      // A plus marks a point on the curve, a minus one off it. ReferenceGlyfPoints prints the same
      // format, down to the digits.
      r += std::to_string(p.Coordinate.X) + "," + std::to_string(p.Coordinate.Y) + (p.OnCurve ? "+ " : "- ");
    }
    r += "|\n";
  }
  // This closing line also marks for PointsOf where the points end.
  return r + "instructions " + std::to_string(o.SizeOfInstructions());
}

// The contours of a simple glyph record decoded value by value as the
// format reads, point after point, keeping what was read before the data
// ends; empty when the header, end points or instruction length are cut.
std::string ReferenceGlyfPoints(const std::vector<uint8_t>& g) {
  size_t at = 0;
  const auto have = [&](size_t n) { return at + n <= g.size(); };
  // Does not check the bounds itself, so each call needs a have(2) or a wider check before it. The
  // value is unsigned; signed fields are cast by the caller.
  const auto word = [&] {
    const int v = (g[at] << 8) | g[at + 1];
    at += 2;
    return v;
  };
  if (!have(10)) return {};
  const int contours = static_cast<int16_t>(word());
  // Steps over the box, which plays no part in the points.
  at = 10;
  if (contours < 1 || !have(2 * static_cast<size_t>(contours))) return {};
  std::vector<int> ends;
  for (int i = 0; i < contours; ++i) ends.push_back(word());
  // The last end point alone gives the number of points, even when an earlier one is larger. The
  // sum wraps at 16 bits, so 0xFFFF gives 0 points.
  const size_t n = static_cast<uint16_t>(ends.back() + 1);
  if (n == 0 || !have(2)) return {};
  const size_t instructions = static_cast<size_t>(word());
  // Instructions longer than the data take up all the rest, which leaves no flags and so an empty
  // result.
  at = have(instructions) ? at + instructions : g.size();
  std::vector<uint8_t> flags;
  std::vector<int> xs, ys;
  while (flags.size() < n && have(1)) {
    const uint8_t f = g[at++];
    flags.push_back(f);
    if ((f & 0x08) == 0) continue;
    // A run whose count byte is cut off still gives the one point of its flag.
    if (!have(1)) break;
    // Limits the run to the points still missing, so flags never holds more than n entries.
    flags.insert(flags.end(), std::min<size_t>(g[at++], n - flags.size()), f);
  }
  const auto axis = [&](uint8_t aShort, uint8_t aSame, std::vector<int>& aValues) {
    int v = 0;
    // Coordinates are read only when all flags were there; after cut flags the points stay at 0.
    for (size_t i = 0; flags.size() == n && i < n; ++i) {
      if (flags[i] & aShort) {
        if (!have(1)) return;
        // For a one-byte delta the second bit is the sign: set adds the byte, clear subtracts it.
        v += (flags[i] & aSame) ? g[at] : -g[at];
        ++at;
      } else if (!(flags[i] & aSame)) {
        // With both bits clear the delta is a signed word. With only the second one set, nothing
        // is read and the value before is pushed again.
        if (!have(2)) return;
        v += static_cast<int16_t>(word());
      }
      aValues.push_back(v);
    }
  };
  axis(0x02, 0x10, xs);
  // The y values begin where the x values end, so they can only be found when all of x was read.
  if (xs.size() == n) axis(0x04, 0x20, ys);
  // Points past the cut repeat the last value read: 5 and 9 read for four points give 5, 9, 9, 9.
  // If nothing was read they are 0.
  xs.resize(flags.size(), xs.empty() ? 0 : xs.back());
  ys.resize(flags.size(), ys.empty() ? 0 : ys.back());
  std::string r;
  size_t contour = 0;
  for (size_t i = 0; i < flags.size(); ++i) {
    // Moves on by at most one contour per point. With the end points 5, 2, 9, points 0 to 5 go to
    // the first contour, point 6 alone to the second, as 7 is already past 2, and points 7 to 9 to
    // the third.
    if (i == 0 || (static_cast<int>(i) > ends[contour] && contour + 1 < ends.size())) {
      if (i > 0) {
        r += "|\n";
        ++contour;
      }
    }
    r += std::to_string(double(xs[i])) + "," + std::to_string(double(ys[i])) + ((flags[i] & 1) ? "+ " : "- ");
  }
  // Closes the last contour; with no points at all there is nothing to close.
  return flags.empty() ? r : r + "|\n";
}

// The contours part of GlyfReadResult.
std::string PointsOf(const std::string& aResult) {
  // Starts after the line with the position, which leaves out an exception noted before it.
  const size_t from = aResult.find('\n', aResult.find("at ")) + 1;
  return aResult.substr(from, aResult.rfind("instructions") - from);
}

TEST(OutlineStreams, MemoryAndPlainStreamsReadGlyfDataAlike) {
  // End points out of order, a run past the point count, and data cut in
  // the flags, the x and the y coordinates.
  const std::vector<uint8_t> tenPoints = std::vector<uint8_t>(10, 0x37) + std::vector<uint8_t>(20, 3);
  // In the first record each of the ten points moves by 3, 3. The second has a run asking for 21
  // points where the last end point allows 2, and three bytes for the four coordinates these need,
  // so it is short even when uncut.
  std::vector<std::vector<uint8_t>> records = {
      Be16({3, 0, 0, 10, 10, 5, 2, 9, 0}) + tenPoints,
      Be16({2, 0, 0, 10, 10, 2, 1, 0}) + std::vector<uint8_t>{0x3F, 20, 1, 2, 3},
      Be16({1, 0, 0, 10, 10, 3, 2, 0xAB, 0xCD}) + std::vector<uint8_t>{0x01, 0x00, 0x01, 0x00, 0x12, 5, 0x34},
  };
  const std::string path = SystemFont("truetype/dejavu/DejaVuSans.ttf");
  // Skipping leaves the test at once, so without the font the three records above are not checked
  // either.
  if (path.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const TGlyfData data = ReadGlyfData(path);
  for (size_t gid = 1, simple = 0; gid + 1 < data.Loca.size() && simple < 12; ++gid) {
    // Loca offsets count from the start of the glyf table; the difference to the next entry is the
    // length.
    const size_t start = data.GlyfOffset + data.Loca[gid], length = data.Loca[gid + 1] - data.Loca[gid];
    // Passes over empty and very short glyphs, and over composites, whose negative contour count
    // sets the top bit of the first byte.
    if (length < 12 || (data.Font[start] & 0x80) != 0) continue;
    ++simple;
    records.emplace_back(data.Font.begin() + static_cast<std::ptrdiff_t>(start),
                         data.Font.begin() + static_cast<std::ptrdiff_t>(start + length));
  }
  // Each record is tried at every length from the bare ten-byte header to the whole, so the end of
  // the data falls once into each field.
  for (size_t i = 0; i < records.size(); ++i)
    for (size_t cut = 10; cut <= records[i].size(); ++cut) {
      const std::vector<uint8_t> bytes(records[i].begin(), records[i].begin() + static_cast<std::ptrdiff_t>(cut));
      TReadOnlyMemoryStream memory(bytes.data(), static_cast<int64_t>(bytes.size()));
      TPlainStream plain(bytes);
      // Makes sure that the two streams really take different paths; if both offered direct bytes,
      // the comparison would prove nothing.
      ASSERT_NE(memory.DirectBytes(), nullptr);
      ASSERT_EQ(plain.DirectBytes(), nullptr);
      const std::string fromMemory = GlyfReadResult(memory);
      // The whole text has to agree: exception, position, points and instructions.
      EXPECT_EQ(fromMemory, GlyfReadResult(plain)) << "record " << i << " cut at " << cut;
      // Only the points are compared here, as the reference knows neither exceptions nor stream
      // positions.
      EXPECT_EQ(PointsOf(fromMemory), ReferenceGlyfPoints(bytes)) << "record " << i << " cut at " << cut;
      // The records from 3 on are whole glyphs of the font and must load without an exception. The
      // three made by hand are left out, as they are damaged even when uncut.
      if (cut == records[i].size() && i >= 3) { EXPECT_EQ(fromMemory.find("raised"), std::string::npos) << i; }
    }
}

TEST(OutlineStreams, DataPastTheGlyphEndEmptiesTheOutline) {
  const std::vector<uint8_t> g = Be16({1, 0, 0, 10, 10, 0, 0}) + std::vector<uint8_t>{0x37};
  TReadOnlyMemoryStream s(g.data(), static_cast<int64_t>(g.size()));
  TOutlineBase o(nullptr);
  // The end given is 14, one short of the stream, so the flag byte can be read but lies outside
  // the glyph. Where the data itself runs out, as in DamagedGlyfData, the points read so far stay;
  // here nothing does.
  o.LoadFromGlyfStream(s, 0, 0, static_cast<int64_t>(g.size()) - 1);
  EXPECT_TRUE(o.IsEmpty());
}

}  // namespace
}  // namespace vf::test

namespace vf::test {
namespace {

// Writes four doubles, 32 bytes, in the order the old blocks keep their boxes.
void WriteDoubleRect(TStream& s, const TDoubleRect& r) {
  for (double v : {r.Left, r.Top, r.Right, r.Bottom}) WriteDouble(s, v);
}

// Older project forms, written field by field as the old blocks stored them.
TEST(OutlineStreams, OlderProjectForms) {
  TTestFont font;
  TTestGlyph* a = font.Add("a");
  TContour square(TBezierCurve::bcQuadraticTTF);
  for (auto [x, y] : {std::pair{0, 0}, {0, 10}, {10, 10}, {10, 0}}) square.AddNewPoint(x, y, true);

  // Simple, block version 8: four boxes, overlap, outdated flag, contours, sized instructions.
  TMemoryStream simple;
  // The leading byte tells the kind of outline: 1 for simple here, 2 for the composite below.
  WriteByte(simple, 1);
  for (int i = 0; i < 4; ++i) WriteDoubleRect(simple, {0, 0, 10, 10});
  // The overlap byte, which comes back as hoYes below.
  WriteByte(simple, 1);
  WriteByte(simple, 0);
  WriteBigEndianSmallInt(simple, 1);
  square.SaveToProjectStream(simple);
  WriteBigEndianCardinal(simple, 2);
  WriteByte(simple, 0xB0);
  WriteByte(simple, 0x00);
  simple.SetPosition(0);
  a->fOutline->PreciseLoadFromStreamEx(simple, 8);
  // Ending exactly at the end shows that each of the old fields was taken with its right size.
  EXPECT_EQ(simple.Position(), simple.Size());
  EXPECT_EQ(a->fOutline->NumberOfPoints(), 4);
  EXPECT_EQ(a->fOutline->SizeOfInstructions(), 2);
  EXPECT_EQ(a->fOutline->fHasOverlap2, THasOverlap::hoYes);

  // Composite, block version 8: -1, box, member count, legacy member records, instructions.
  TMemoryStream composite;
  WriteByte(composite, 2);
  // Stands where a simple outline has its contour count; -1 marks a composite.
  WriteBigEndianSmallInt(composite, -1);
  WriteDoubleRect(composite, {0, 0, 10, 10});
  WriteBigEndianWord(composite, 1);
  // Old records link by index alone. 0 is "a", the first glyph added, which therefore has to be in
  // the font before this load.
  WriteBigEndianWord(composite, 0);  // glyph index
  for (uint8_t b : {1, 0, 0, 0, 1}) WriteByte(composite, b);
  // The fifth double, 25, comes back as offsetX.
  for (double v : {1.0, 1.0, 0.0, 0.0, 25.0, -5.0}) WriteDouble(composite, v);
  WriteBigEndianWord(composite, 0);
  WriteBigEndianWord(composite, 0);
  for (int i = 0; i < 3; ++i) WriteByte(composite, 0);
  WriteBigEndianWord(composite, 0);
  composite.SetPosition(0);
  TTestGlyph* b = font.Add("b");
  b->fOutline->PreciseLoadFromStreamEx(composite, 8);
  EXPECT_EQ(composite.Position(), composite.Size());
  const TCompositeMember& m = *b->fOutline->Elements().OutlineComponents()[0];
  EXPECT_EQ(m.fGlyph, a);
  EXPECT_TRUE(m.UseMetrics);
  EXPECT_EQ(m.offsetX, 25);
  // Counted through the link: the four points of the square loaded into "a" above.
  EXPECT_EQ(b->fOutline->NumberOfCompositePoints(), 4);

  // A simple glyph without contours is refused.
  TMemoryStream bad;
  WriteByte(bad, 1);
  // Nothing but the kind byte and a contour count of 0, which has to raise an exception instead of
  // giving an empty outline.
  WriteBigEndianSmallInt(bad, 0);
  bad.SetPosition(0);
  EXPECT_THROW(b->fOutline->PreciseLoadFromStreamEx(bad, 6), FontException);
}

}  // namespace
}  // namespace vf::test
